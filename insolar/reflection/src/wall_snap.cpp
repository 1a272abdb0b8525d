// Snapping of the curtain-wall jigs, their glyphs, and the wall tests of the drawing command.
#include "insolar/reflection/wall_snap.h"

#include "insolar/shell/ucs_angle.h"
#include "nexcore/drawing.h"
#include "nexcore/entity_base.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/ge_poly.h"
#include "nexcore/kernel_globals.h"

#include "platform/host/aced.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/gi.h"

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

// This switch controls both the snap search in the jig's sampler and the drawing of the markers,
// which appear only when it is 1.
int g_bWallAutoSnap = 1;

namespace {

// A perpendicular foot wins over the nearest point only when the cursor's direction from the base
// is within this angle of the foot's direction.
constexpr double kPerpTolerance = 0.08726646259971647;   // 5 degrees
constexpr double kHalfTurn = 3.141592654589793;          // pi + 1e-9

/// Opens an entity of a selection for read; closes it when the holder goes.
struct OpenEntity {
    AcDbEntity* e = nullptr;
    // When the open fails, e stays null. Callers either check e or hand it to a cast.
    explicit OpenEntity(AcDbObjectId id) {
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) e = nullptr;
    }
    ~OpenEntity() {
        if (e) e->close();
    }
    OpenEntity(const OpenEntity&) = delete;
    OpenEntity& operator=(const OpenEntity&) = delete;
};

/// The kernel curve segment of a host line, arc or circle, or of a wall's base curve.
bool curve_segment_of(const AcDbEntity* e, QVGeCurveSegment& seg) {
    // Walls are tested before the host curve types, so a wall gives its base curve.
    if (const TDbWall* wall = TDbWall::cast(e)) {
        seg = wall->GetBaseCurve();
        return true;
    }
    if (const AcDbLine* line = AcDbLine::cast(e)) {
        seg = QVGeCurveSegment(line->startPoint(), line->endPoint());
        return true;
    }
    if (const AcDbArc* arc = AcDbArc::cast(e)) {
        // An arc is passed through QVGeArc to get the start, end and included angle that the
        // segment takes.
        const QVGeArc a(arc->center(), arc->radius(), arc->startAngle(), arc->endAngle());
        seg = QVGeCurveSegment(a.StartPoint(), a.EndPoint(), a.IncludedAngle());
        return true;
    }
    if (const AcDbCircle* circle = AcDbCircle::cast(e)) {
        seg = QVGeCircle(circle->center(), circle->radius());
        return true;
    }
    return false;
}

/// Step 7 and 8 of the search: the nearest point over `set`, then the perpendicular foot from
/// `base` on the curve found when the cursor points at it. `nearest` and `perp` are the kinds.
int nearest_or_perpendicular(const TPickEntSet& set, TADSGePoint3d& point, const TADSGePoint3d* base, int nearest,
                             int perp) {
    // The cursor is kept because SnapNearestPoint overwrites point, and the angle test needs the
    // cursor's direction from the base.
    const TADSGePoint3d cursor = point;
    AcDbObjectId found;
    if (!SnapNearestPoint(set, point, found)) return 0;
    int kind = nearest;
    if (!base) return kind;
    OpenEntity ent(found);
    if (!ent.e) return kind;
    // For walls, the perpendicular is tried only when the nearest hit is itself a wall.
    if (nearest == kSnapWallNearest && !TDbWall::cast(ent.e)) return kind;
    QVGeCurveSegment seg;
    if (!curve_segment_of(ent.e, seg)) return kind;
    TADSGePoint3d b = *base;
    // When the base point lies on the curve, there is no perpendicular to take, so the nearest
    // point stands.
    if (PtOnCurveSegment(b, seg) != 0) return kind;
    TADSGePoint3d foot;
    if (seg.ProjectToMe(b, foot) != RTNORM) return kind;
    const double alpha = acutAngle(b, cursor);
    const double beta = acutAngle(b, foot);
    double delta = NormalizeAngle(beta - alpha);
    // The difference is folded into 0 to π. For example, a raw −0.05 normalises to 2π − 0.05 ≈
    // 6.233, folds back to 0.05, and is under the 0.087 tolerance.
    if (delta > kHalfTurn) delta = 2 * std::numbers::pi - delta;
    // Only result 3 of PtOnCurveSegment counts here, although IsPointOnWall also accepts 1 and 2.
    if (PtOnCurveSegment(foot, seg) == 3 && delta < kPerpTolerance) {
        point = foot;
        kind = perp;
    }
    return kind;
}

/// The layer record of `e` when it opens: whether the layer is off or frozen.
bool layer_hidden(const AcDbEntity* e) {
    AcDbLayerTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, e->layerId(), AcDb::kForRead) != Acad::eOk) return false;   // taken as shown
    const bool hidden = rec->isOff() || rec->isFrozen();
    rec->close();
    return hidden;
}

}  // namespace

// --- The search ---------------------------------------------------------------------------------

XCurvePickSet::~XCurvePickSet() = default;

int FindWallSnapPoint(TADSGePoint3d& point, const TADSGePoint3d* base) {
    // The search box is a square of twice the aperture around the cursor, at the cursor's z. A
    // non-positive or NaN aperture finds nothing.
    const double a = VskExport::GetApertureWcs();
    if (!(a >= 1e-6)) return kSnapNone;
    const TADSGePoint3d lo(point.x - a, point.y - a, point.z), hi(point.x + a, point.y + a, point.z);
    const QVGeRectAngle box(lo, hi);

    XCurvePickSet walls;
    const bool have_walls = VskExport::GetSafeSelectionEx(walls, TDbWall::desc(), 0, lo, hi) == RTNORM;

    XCurvePickSet axes;
    bool have_axes = false;
    // Axes are lines, arcs and circles on the LAY_AXIS layer only. When that layer doesn't exist,
    // no axes take part.
    const AcDbObjectId axis_layer = VskExport::GetLayerIdFromString(LAY_AXIS);
    if (!axis_layer.isNull())
        have_axes = VskExport::GetSafeSelection(axes, lo, hi, L"LINE,ARC,CIRCLE", axis_layer) == RTNORM &&
                    axes.Length() > 0;

    // The kinds are tried in a fixed order: wall end, axis crossing, wall nearest or
    // perpendicular, then axis nearest or perpendicular. The first one found moves the point and
    // wins.
    if (have_walls && SnapWallEndPoint(walls, box, point)) return kSnapWallEnd;
    if (have_axes && SnapCurveIntersection(axes, point, &box)) return kSnapAxisCross;
    if (have_walls) {
        if (int kind = nearest_or_perpendicular(walls, point, base, kSnapWallNearest, kSnapWallPerp)) return kind;
    }
    if (have_axes) {
        if (int kind = nearest_or_perpendicular(axes, point, base, kSnapAxisNearest, kSnapAxisPerp)) return kind;
    }
    return kSnapNone;
}

bool SnapWallEndPoint(const TPickEntSet& walls, const QVGeRectAngle& box, TADSGePoint3d& point) {
    double best_d = std::numeric_limits<double>::infinity();
    TADSGePoint3d best;
    for (int i = 0; i < walls.Length(); ++i) {
        OpenEntity ent(walls[i].ObjectId());
        const TDbWall* wall = TDbWall::cast(ent.e);
        if (!wall) continue;
        const QVGeCurveSegment& base = wall->GetBaseCurve();
        for (TADSGePoint3d end : {base.StartPoint(), base.EndPoint()}) {
            // Each end is flattened to the cursor's z before the box test and the distance. On
            // equal distances, the earlier wall keeps the snap.
            end.z = point.z;
            if (!(box & end)) continue;
            const double d = end.Distance(point);
            if (d < best_d) {
                best_d = d;
                best = end;
            }
        }
    }
    // An infinite best distance means no end fell inside the box.
    if (!std::isfinite(best_d)) return false;
    point = best;
    return true;
}

bool SnapCurveIntersection(const TPickEntSet& curves, TADSGePoint3d& point, const QVGeRectAngle* box) {
    const int n = curves.Length();
    // A crossing needs at least two curves.
    if (n < 2) return false;
    std::vector<AcDbObjectId> ids;
    // The ids are copied first, and then every pair is opened: 5 curves give 10 pairs. The
    // crossings of all pairs build up in one array.
    for (int i = 0; i < n; ++i) ids.push_back(curves[i].ObjectId());
    AcGePoint3dArray crossings;
    for (int i = 0; i < n; ++i) {
        OpenEntity a(ids[static_cast<size_t>(i)]);
        if (!a.e || !AcDbCurve::cast(a.e)) continue;
        for (int j = i + 1; j < n; ++j) {
            OpenEntity b(ids[static_cast<size_t>(j)]);
            if (!b.e || !AcDbCurve::cast(b.e)) continue;
            a.e->intersectWith(b.e, AcDb::kOnBothOperands, crossings);
        }
    }
    double best_d = std::numeric_limits<double>::infinity();
    AcGePoint3d best;
    for (int k = 0; k < crossings.length(); ++k) {
        // Crossings outside the box are skipped when a box is given. Unlike the wall ends,
        // crossings are not flattened, so distance is measured in 3D.
        if (box && !(*box & TADSGePoint3d(crossings[k]))) continue;
        const double d = crossings[k].distanceTo(point);
        if (d < best_d) {
            best_d = d;
            best = crossings[k];
        }
    }
    if (!std::isfinite(best_d)) return false;
    point = best;
    return true;
}

bool SnapNearestPoint(const TPickEntSet& set, TADSGePoint3d& point, AcDbObjectId& entity) {
    // The view's transform from world to display coordinates.
    resbuf world{}, display{};
    world.restype = RTSHORT;
    world.resval.rint = 0;
    display.restype = RTSHORT;
    display.resval.rint = 2;
    ads_point origin = {0, 0, 0}, o{}, axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, ax[3]{};
    acedTrans(origin, &world, &display, 0, o);
    // Flag 1 marks the axes as displacements, so they are turned but not shifted by the origin.
    for (int k = 0; k < 3; ++k) acedTrans(axes[k], &world, &display, 1, ax[k]);
    AcGeMatrix3d view;
    for (int r = 0; r < 3; ++r) {
        // Column c holds the image of world axis c, and the fourth column holds the image of the
        // origin.
        for (int c = 0; c < 3; ++c) view.entry[r][c] = ax[c][r];
        view.entry[r][3] = o[r];
    }

    double best_d = std::numeric_limits<double>::infinity();
    TADSGePoint3d best;
    AcDbObjectId best_id;
    for (int i = 0; i < set.Length(); ++i) {
        const AcDbObjectId id = set[i].ObjectId();
        OpenEntity ent(id);
        if (!ent.e) continue;
        AcGePoint3dArray snaps;
        AcDbIntArray geom;
        // Entities that give no "near" snap points are skipped.
        if (ent.e->getOsnapPoints(AcDb::kOsModeNear, 0, point, AcGePoint3d(0, 0, 0), view, snaps, geom) != Acad::eOk)
            continue;
        for (int k = 0; k < snaps.length(); ++k) {
            TADSGePoint3d p = snaps[k];
            // Snap points are flattened to the cursor's z, so nearness is judged in plan.
            p.z = point.z;
            const double d = p.Distance(point);
            if (d < best_d) {
                best_d = d;
                best = p;
                best_id = id;
            }
        }
    }
    if (!std::isfinite(best_d)) return false;
    point = best;
    entity = best_id;
    return true;
}

// --- Glyphs -------------------------------------------------------------------------------------

int SnapKindToMarker(int kind) {
    // The values match the cases of DrawOsnapMarker's switch. Both nearest kinds share one glyph,
    // and so do both perpendicular kinds.
    switch (kind) {
        case kSnapWallEnd: return 1;
        case kSnapAxisCross: return 32;
        case kSnapWallNearest:
        case kSnapAxisNearest: return 512;
        case kSnapWallPerp:
        case kSnapAxisPerp: return 128;
        default: return 0;
    }
}

void DrawOsnapMarker(AcGiViewportDraw* vd, const TADSGePoint3d& point, int bits) {
    if (!vd) return;
    AcGePoint2d pixels;
    vd->viewport().getNumPixelsInUnitSquare(point, pixels);
    const double n = std::hypot(pixels.x, pixels.y);
    if (!(n > 0) || !std::isfinite(n)) return;
    // The glyph is 16 pixels wide in drawing units. For example, n = 4 pixels per unit gives s = 4
    // units, a half-size of 2, and a stroke offset w of 0.25.
    const double s = 16.0 / n;
    if (!(s >= 1e-6)) return;
    vd->subEntityTraits().setColor(2);
    const double w = 1.0 / n;
    // Every corner of the glyph is turned by the angle AngleOfUnitVector gives for 0.
    const double turn = AngleOfUnitVector(0.0);
    const double c = std::cos(turn), sn = std::sin(turn);
    auto at = [&](double dx, double dy) {
        return TADSGePoint3d(point.x + dx * c - dy * sn, point.y + dx * sn + dy * c, point.z);
    };
    const double h = s / 2;
    const TADSGePoint3d ll = at(-h, -h), lr = at(h, -h), ur = at(h, h), ul = at(-h, h);
    const TADSGePoint3d m1 = at(-h, 0), m2 = at(0, -h), p = at(0, 0);

    std::vector<std::pair<std::vector<TADSGePoint3d>, int>> strokes;   // nodes, closed
    switch (bits) {
        // The glyphs are: 1 a closed square, 32 an X, 128 an L with a small corner mark, and 512 a
        // closed bow-tie, since the nodes cross from ll to lr to ul to ur.
        case 1: strokes = {{{ll, lr, ur, ul}, 1}}; break;
        case 32: strokes = {{{ll, ur}, 0}, {{lr, ul}, 0}}; break;
        case 128: strokes = {{{ul, ll, lr}, 0}, {{m1, p, m2}, 0}}; break;
        case 512: strokes = {{{ll, lr, ul, ur}, 1}}; break;
        default: return;
    }
    QVGiWorldViewportDraw stream(vd);
    for (const auto& [nodes, closed] : strokes) {
        QVGePoly2D stroke(closed);
        for (const auto& q : nodes) stroke.AppendNode(q);
        // Each stroke is drawn twice, offset by w on either side, so it shows as a double line
        // about two pixels apart.
        for (double side : {-w, w}) {
            QVGePoly2D moved;
            stroke.QuickOffset(side, moved);
            std::vector<AcGePoint3d> pts;
            for (int k = 0; k < moved.Length(); ++k) pts.push_back(static_cast<const QVGePoly2D&>(moved)[k]);
            // An offset that leaves fewer than two points is not drawn.
            if (pts.size() >= 2) stream.Polyline(pts, moved.IsClosed());
        }
    }
}

XDbOsnapPoint::~XDbOsnapPoint() = default;

// Returning false makes the host call subViewportDraw, where the marker is sized in pixels.
bool XDbOsnapPoint::subWorldDraw(AcGiWorldDraw*) { return false; }

void XDbOsnapPoint::subViewportDraw(AcGiViewportDraw* vd) {
    if (!vd) return;
    if (IsRect == 1) {
        // The rectangle's corners are made in UCS and converted back to WCS, so its sides follow
        // the current UCS axes. The first point is repeated to close it.
        const TADSGePoint3d a = WcsToUcs(Corner, 0), b = WcsToUcs(Point, 0);
        std::vector<AcGePoint3d> ring = {UcsToWcs(a, 0), UcsToWcs(TADSGePoint3d(b.x, a.y, a.z), 0), UcsToWcs(b, 0),
                                         UcsToWcs(TADSGePoint3d(a.x, b.y, a.z), 0)};
        ring.push_back(ring.front());
        vd->geometry().polyline(static_cast<std::uint32_t>(ring.size()), ring.data());
    }
    if (g_bWallAutoSnap == 1) DrawOsnapMarker(vd, Point, MarkerBits);
}

TDbWallOsnapPoint::~TDbWallOsnapPoint() = default;

bool TDbWallOsnapPoint::subWorldDraw(AcGiWorldDraw*) { return false; }

void TDbWallOsnapPoint::subViewportDraw(AcGiViewportDraw* vd) {
    if (!vd) return;
    // The wall preview is drawn first and its marker on top.
    TDbCurveEntity::subViewportDraw(vd);
    if (g_bWallAutoSnap == 1) DrawOsnapMarker(vd, MarkerPoint, MarkerBits);
}

// --- Walls of the drawing -----------------------------------------------------------------------

bool IsPointOnWall(const TADSGePoint3d& point) {
    TPickEntSet walls;
    // Both wall classes are collected; when none are found, the point is on no wall.
    if (VskExport::GetEntByDxf(walls, L"VSK_WALL,VSK_CURTAIN_WALL", 1) != RTNORM) return false;
    for (int i = 0; i < walls.Length(); ++i) {
        OpenEntity ent(walls[i].ObjectId());
        const TDbWall* wall = TDbWall::cast(ent.e);
        if (!wall) continue;
        QVGeCurveSegment base = wall->GetBaseCurve();
        const int at = PtOnCurveSegment(point, base);
        if (at == 1 || at == 2 || at == 3) return true;
    }
    return false;
}

AcDbObjectId FindWallAtPoint(const TADSGePoint3d& point) {
    // Every entity in model space is scanned, not just those near the point, and the first
    // matching wall is returned.
    AcDbDatabase* db = nexcore::current_database();
    AcDbBlockTableRecord* ms = nullptr;
    if (!db || acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
    const std::vector<AcDbObjectId> ids = static_cast<const AcDbBlockTableRecord*>(ms)->host_entities();
    ms->close();
    const double reach = 10 * VskGeLib::_DIST_SNAP;
    for (AcDbObjectId id : ids) {
        OpenEntity ent(id);
        const TDbWall* wall = TDbWall::cast(ent.e);
        // Walls that are invisible or on an off or frozen layer are passed over.
        if (!wall || wall->visibility() != AcDb::kVisible || layer_hidden(wall)) continue;
        QVGeCurveSegment base = wall->GetBaseCurve();
        TADSGePoint3d foot;
        if (base.ProjectToMe(point, foot) != RTNORM || PtOnCurveSegment(foot, base) != 3) continue;
        const double d = base.GetDist2Me(point);
        // The distance from the base curve must fall in a band from −width(0) to width(1), widened
        // on each side by ten times _DIST_SNAP.
        if (-wall->GetWidth(0) - reach < d && d < wall->GetWidth(1) + reach) return id;
    }
    return AcDbObjectId();
}

int XCurvePickSet::SelectInWindow(const TADSGePoint3d& a, const TADSGePoint3d& b) {
    AcDbDatabase* db = nexcore::current_database();
    AcDbBlockTableRecord* ms = nullptr;
    if (!db || acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return RTERROR;
    const std::vector<AcDbObjectId> ids = static_cast<const AcDbBlockTableRecord*>(ms)->host_entities();
    ms->close();
    const QVGeRectAngle window(a, b);
    const TADSGePoint3d centre((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
    // The result stays RTNONE when no curve qualifies and turns to RTNORM at the first curve
    // added.
    int rc = RTNONE;
    for (AcDbObjectId id : ids) {
        OpenEntity ent(id);
        const AcDbCurve* curve = AcDbCurve::cast(ent.e);
        if (!curve || curve->visibility() != AcDb::kVisible) continue;
        if (DxfNames.Length() > 0) {
            const AcRxClass* cls = curve->isA();
            const wchar_t* dxf = cls ? cls->dxfName() : nullptr;
            // When DxfNames is set, only curves whose class DXF name is in it are kept; the match
            // ignores case.
            if (!dxf || DxfNames.IndexOf(dxf, /*no_case=*/true) < 0) continue;
        }
        if (layer_hidden(curve)) continue;
        if (LayerNames.Length() > 0 && LayerNames.IndexOf(curve->layer_name().c_str(), /*no_case=*/true) < 0) continue;
        AcGePoint3d closest;
        if (curve->getClosestPointTo(centre, closest, false) != Acad::eOk) continue;
        // A curve is taken only when its point closest to the window's centre lands inside the
        // window (result 3). Crossing the window elsewhere is not enough.
        if ((window & TADSGePoint3d(closest)) != 3) continue;
        *this += TEntitySet(id);
        rc = RTNORM;
    }
    return rc;
}

// Curtain-wall drawing: the command and its prompt loop over the panel's modes, the creation of one
// wall piece among the walls already drawn, and the small wall operations of the drawing tools.
#include "insolar/reflection/curtain_wall_draw.h"

#include "insolar/reflection/curtain_wall_data.h"
#include "insolar/reflection/glass_wall_draw_dlg.h"
#include "insolar/reflection/osnap_point_jig.h"
#include "insolar/reflection/wall_segment_jig.h"

#include "insolar/core/sun_building.h"
#include "nexcore/doc_data.h"
#include "nexcore/drawing.h"
#include "nexcore/entity_base.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/ge_poly.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/resource_scope.h"
#include "nexcore/selection.h"
#include "nexcore/wall.h"

#include "platform/host/aced.h"
#include "platform/host/acstatus.h"
#include "platform/host/dbents.h"
#include "platform/host/dbmain.h"
#include "platform/host/dwgview.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// Flag values for a curtain wall, and for one whose base curve runs against the direction that was
// drawn.
constexpr std::int32_t kCurtainWallFlag = TWallData::kCurtainWall;
constexpr std::int32_t kReversedCurtainWallFlag = TWallData::kCurtainWall | TWallData::kReversed;
// The default height when there is no panel: 24000 mm, scaled by unit_factor to 24 in a metre
// drawing.
constexpr double kDefaultHeightMm = 24000;
constexpr double kDefaultRadiusMm = 5000;
constexpr double kHeightTolerance = 1e-6;   // height ranges that only touch do not overlap
constexpr double kRadiusTolerance = 1e-6;   // a chord this much longer than the diameter still fits
constexpr double kBulgeTolerance = 1e-6;
// Extra reach, in millimetres, added around a new segment's box when looking for nearby walls (see
// CreateCurtainWalls).
constexpr double kWallSideReachMm = 1000;

constexpr const wchar_t* kStartPrompt = L"\n起点或 [参考点(R)]<退出>: ";
constexpr const wchar_t* kReferencePrompt = L"\n参考点<退出>:";
constexpr const wchar_t* kStartFromReferencePrompt = L"\n起点<退出>:";
constexpr const wchar_t* kNextPointPrompt = L"\n直墙下一点或 [弧墙(A)/矩形画墙(E)/闭合(C)/回退(U)]<另一段>: ";
constexpr const wchar_t* kArcEndPrompt = L"\n弧墙终点<取消>:";
constexpr const wchar_t* kArcPointPrompt = L"\n点取弧上任意点或 [半径(R)]<取消>:";
constexpr const wchar_t* kRadiusPrompt = L"\n半径<%.f>:";
constexpr const wchar_t* kCornerPrompt = L"\n另一个角点或 [直墙(L)/弧墙(A)]<取消>:";
constexpr const wchar_t* kOutlinePrompt = L"\n 请选择建筑轮廓线<取消>：";
constexpr const wchar_t* kRadiusTooSmall = L"半径值太小!";
constexpr const wchar_t* kThroughOpening = L"\n墙体不能穿越已经存在的门窗!";
constexpr const wchar_t* kOverlapsWall = L"\n不能与已有墙重叠!";
constexpr const wchar_t* kSelectWallsPrompt = L"\n选择墙体: ";

// Mode numbers are the panel's DrawMode values. Keyword numbers are 1-based positions in the
// keyword strings "A E C U" and "L A".
enum Mode { kStraight = 0, kArc = 1, kRectangle = 2, kOutline = 3 };
enum StraightKeyword { kKeyArc = 1, kKeyRect = 2, kKeyClose = 3, kKeyUndo = 4 };
enum CornerKeyword { kKeyStraight = 1, kKeyCornerArc = 2 };

// 0.001 in a metre drawing, so the millimetre constants above become metres; 1 otherwise.
double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

/// The arc radius the user gave last; until then 5 m in the current drawing's unit.
double g_lastRadius = 0;
// Only a positive radius counts as remembered, so 0 falls back to the default, e.g. 5 in a metre
// drawing.
double remembered_radius() { return g_lastRadius > 0 ? g_lastRadius : kDefaultRadiusMm * unit_factor(); }

/// Opens an object for one scope.
template <typename T>
struct Opened {
    T* p = nullptr;
    // An object that opens but is not a T is closed at once, so p is either null or the only open
    // handle, which the destructor closes. Copying is deleted so that close runs once.
    Opened(AcDbObjectId id, AcDb::OpenMode mode) {
        AcDbObject* obj = nullptr;
        if (acdbOpenObject(obj, id, mode) != Acad::eOk) return;
        p = T::cast(obj);
        if (!p) obj->close();
    }
    ~Opened() {
        if (p) p->close();
    }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
};

/// The curve of a host line, arc or circle.
bool axis_curve_of(AcDbObjectId id, QVGeCurveSegment& seg) {
    Opened<AcDbEntity> e(id, AcDb::kForRead);
    if (!e.p) return false;
    if (const AcDbLine* line = AcDbLine::cast(e.p)) {
        seg = QVGeCurveSegment(line->startPoint(), line->endPoint());
        return true;
    }
    if (const AcDbArc* arc = AcDbArc::cast(e.p)) {
        const QVGeArc a(arc->center(), arc->radius(), arc->startAngle(), arc->endAngle());
        seg = QVGeCurveSegment(a.StartPoint(), a.EndPoint(), a.IncludedAngle());
        return true;
    }
    if (const AcDbCircle* circle = AcDbCircle::cast(e.p)) {
        seg = QVGeCircle(circle->center(), circle->radius());
        return true;
    }
    return false;
}

/// Box of a segment in plan, arcs' extreme points included.
void segment_extents(const QVGeCurveSegment& seg, TADSGePoint3d& lo, TADSGePoint3d& hi) {
    QVGePoly2D path;
    seg.AsPoly2D(path);
    // When the extents cannot be taken, the box collapses to the segment's start point.
    if (!path.GetExtend(lo, hi)) lo = hi = seg.StartPoint();
}

/// Runs the host's UNDO with `option` ("MARK" or "BACK").
void undo(const wchar_t* option) { acedCommand(RTSTR, L"UNDO", RTSTR, option, 0); }

/// What the loop reads from the panel, or the defaults without one.
class PanelLink {
public:
    explicit PanelLink(CDrawGlassWallDlg* panel) : panel_(panel) {}

    // Without a panel the mode lives in mode_, starting straight; auto height is off and the
    // elevation is 0.
    int Mode() const { return panel_ ? panel_->DrawMode : mode_; }
    void SetMode(int mode) {
        if (panel_) {
            panel_->DrawMode = mode;
            // UpdateData(FALSE) pushes the new mode into the panel's controls.
            panel_->UpdateData(FALSE);
        } else {
            mode_ = mode;
        }
    }
    void SetSegmentJigActive(BOOL on) {
        if (panel_) panel_->SegmentJigActive = on;
    }
    BOOL AutoHeight() const { return panel_ ? panel_->AutoHeight : FALSE; }
    double Height() { return panel_ ? panel_->GetHeight() : kDefaultHeightMm * unit_factor(); }
    double Elevation() { return panel_ ? panel_->GetBaseElevation() : 0.0; }
    /// Reads the panel and gives new walls of the drawing half the window thickness on each side.
    void Read() {
        if (!panel_) return;
        panel_->UpdateData(TRUE);
        if (VeskoPerDocData* data = GetCurDocData()) {
            const double half = XDrawWallEdJig::HalfWindowThickness();
            data->SetNewWallWidth(0, half);
            data->SetNewWallWidth(1, half);
        }
    }
    /// Whether a cancel came from the user: the panel clears CancelEndsCommand before it cancels
    /// the prompt itself, and the flag is set again as soon as that cancel is seen.
    bool UserCancelled() {
        // Without a panel every cancel ends the prompt. A panel cancel resets the flag so that the
        // next Esc is treated as the user's.
        if (!panel_ || panel_->CancelEndsCommand) return true;
        panel_->CancelEndsCommand = TRUE;
        return false;
    }

private:
    CDrawGlassWallDlg* panel_;
    int mode_ = kStraight;
};

/// Makes the wall of `segment` with an undo mark that stays only when a wall came of it, so that
/// the chain's "U" takes back a point together with its wall.
int create_with_mark(const QVGeCurveSegment& segment, double height, double elevation, int reversed,
                     const CString& glass) {
    undo(L"MARK");
    const int rc = CreateCurtainWalls(segment, height, elevation, reversed, glass);
    if (rc != RTNORM) undo(L"BACK");   // nothing changed: this only drops the mark
    return rc;
}

/// The four sides of the rectangle with corners `a` and `b` (world), counter-clockwise in the UCS
/// from its lower left corner.
void create_rectangle(const TADSGePoint3d& a, const TADSGePoint3d& b, double height, double elevation,
                      const CString& glass) {
    // The rectangle is built in UCS coordinates so its sides follow the UCS axes. For a = (0,0)
    // and b = (10,5) the corners are (0,0), (10,0), (10,5), (0,5), each converted back to world.
    const QVGeRectAngle rect(WcsToUcs(a, 0), WcsToUcs(b, 0));
    const TADSGePoint3d corners[4] = {UcsToWcs(rect.GetLowLeft(), 0), UcsToWcs(rect.GetLowRight(), 0),
                                      UcsToWcs(rect.GetUpRight(), 0), UcsToWcs(rect.GetUpLeft(), 0)};
    // Each side's result is ignored, so a side that is refused (too short, or meeting an opening)
    // does not stop the others.
    for (int k = 0; k < 4; ++k)
        (void)CreateCurtainWalls(QVGeCurveSegment(corners[k], corners[(k + 1) % 4]), height, elevation, 0, glass);
}

/// The walls along the outline of the building or curve `entity`. False when it has no outline.
bool create_along_outline(const TEntitySet& entity, PanelLink& panel, const CString& glass) {
    TSunBuilding building;
    building.InitFromEntity(entity, 0);
    double height, elevation;
    if (panel.AutoHeight()) {
        height = building.Height;
        elevation = building.Elevation;
    } else {
        height = panel.Height();
        elevation = panel.Elevation();
    }
    QVGePoly2D outline;
    if (building.Outline.Length() >= 2 && building.Outline.IsClosed() && building.Height > VskGeLib::_DIST_SNAP) {
        outline = building.Outline;
    } else {
        Opened<AcDbEntity> e(entity.ObjectId(), AcDb::kForRead);
        if (e.p) outline = QVGePoly2D(e.p);
    }
    const int n = outline.Length();
    if (n < 2) return false;
    // A clockwise outline (positive path area) is turned round: outline walls run counter-clockwise.
    if (outline.IsClosed() && outline.PathArea() > 0) outline.Reverse();
    auto node = [&](int k) { return static_cast<const QVGePoly2D&>(outline)[k]; };
    // An arc edge whose end point is not the next node came out backwards, so its wall is flagged
    // as reversed. Straight edges never are. The elevation is reset here and set again by
    // CreateCurtainWalls.
    auto create_edge = [&](int k, const TADSGePoint3d& to) {
        QVGeCurveSegment seg;
        if (outline.Nth(k, seg) != RTNORM) return;
        seg.SetElevation(0);
        const int reversed = seg.EndPoint().Distance2d(to) > VskGeLib::_DIST_SNAP &&
                             std::fabs(seg.GetBulge()) > kBulgeTolerance;
        (void)CreateCurtainWalls(seg, height, elevation, reversed, glass);
    };
    for (int k = 0; k + 1 < n; ++k) create_edge(k, node(k + 1));
    // A closed outline also gets the edge from its last node back to node 0.
    if (outline.IsClosed()) create_edge(outline.TotalSegments() - 1, node(0));
    return true;
}

}  // namespace

// Without per-document data the minimum is 20 mm: 20, or 0.02 in a metre drawing.
double GetMinWallLength() {
    if (const VeskoPerDocData* data = GetCurDocData()) return data->GetMinWallLength();
    return 20 * unit_factor();
}

// Cuts the segment where it crosses existing walls and adds one curtain wall per piece that is
// long enough. It answers RTERROR when the segment is shorter than the minimum, runs through an
// opening (relation 2), or overlaps a wall (relation 3) whose height range meets its own.
// Otherwise it answers RTNORM, even if every piece was dropped.
int CreateCurtainWalls(QVGeCurveSegment segment, double height, double elevation, int reversed, CString glass) {
    segment.SetElevation(elevation);
    const double min_length = GetMinWallLength();
    if (segment.GetLength() < min_length) return RTERROR;

    TADSGePoint3d lo, hi;
    segment_extents(segment, lo, hi);
    // A crossing box finds a wall by its sides and ends: one whose body holds the whole segment has
    // none in a box that only just holds the segment. Reaching a metre further meets the sides of
    // every wall up to 2 m thick; walls the segment does not meet answer relation 0 below.
    const double grow = (g_nDistPrec + kWallSideReachMm) * unit_factor();
    // For example, in a millimetre drawing with g_nDistPrec 1 the box grows by 1001 on every side;
    // in a metre drawing the same sum is multiplied by 0.001.
    lo.x -= grow;
    lo.y -= grow;
    hi.x += grow;
    hi.y += grow;
    const double z0 = elevation, z1 = elevation + height;

    std::vector<AcDbObjectId> crossed;
    TPickEntSet around;
    if (VskExport::GetSafeSelection(around, lo, hi, L"VSK_WALL,VSK_CURTAIN_WALL") == RTNORM) {
        for (int i = 0; i < around.Length(); ++i) {
            const AcDbObjectId id = around[i].ObjectId();
            Opened<TDbWall> wall(id, AcDb::kForRead);
            if (!wall.p) continue;
            switch (wall.p->PosRelationWith(segment)) {
            case 1:
                crossed.push_back(id);
                break;
            case 2:
                acutPrintf(L"%ls", kThroughOpening);
                return RTERROR;
            case 3: {
                const double e = wall.p->GetElevation(), h = wall.p->GetHeight();
                // The two ranges are apart when the new bottom is at or above the wall's top, or
                // the new top is at or below its bottom. Example: a wall with e=0 and h=3000 and a
                // new range from 3000 gives 0 > -1e-6, so they are apart.
                const bool apart = z0 - (e + h) > -kHeightTolerance || z1 - e < kHeightTolerance;
                if (!apart) {
                    acutPrintf(L"%ls", kOverlapsWall);
                    return RTERROR;
                }
                break;
            }
            default:
                break;
            }
        }
    }

    // The cut points are kept sorted along the new segment, from start to end, following its arc
    // angle.
    TSortedVertexList cuts(segment.StartPoint(), segment.EndPoint(), segment.GetArcAngle());
    for (AcDbObjectId id : crossed) {
        Opened<TDbWall> wall(id, AcDb::kForWrite);
        if (!wall.p) continue;
        TADSGePoint3d p[2];
        TPickEntSet parts;
        // Divide splits the existing wall where the new segment meets it and gives back up to two
        // points. Only those for which PtOnCurveSegment answers 3 cut the new segment.
        const int n = wall.p->Divide(segment, p[0], p[1], parts);
        for (int k = 0; k < n && k < 2; ++k)
            if (PtOnCurveSegment(p[k], segment) == 3) cuts.Insert(p[k], 0);
    }

    QVGePoly2D pieces;
    cuts.AsPoly2D(pieces);
    const double half = XDrawWallEdJig::HalfWindowThickness();
    for (int k = 0; k < pieces.TotalSegments(); ++k) {
        QVGeCurveSegment piece;
        if (pieces.Nth(k, piece) != RTNORM) continue;
        piece.SetElevation(elevation);
        // Pieces shorter than the minimum are dropped; the negated >= also drops a length that
        // compares false.
        if (!(piece.GetLength() >= min_length)) continue;
        auto wall = std::make_unique<TDbWall>(piece.StartPoint(), piece.EndPoint(), piece.GetArcAngle());
        wall->SetBaseCurve(piece);
        wall->SetHeight(height);
        wall->SetWidth(0, half);
        wall->SetWidth(1, half);
        wall->SetWallFlag(reversed ? kReversedCurtainWallFlag : kCurtainWallFlag);
        if (!wall->IsWallValid()) continue;
        // A wall that is invalid or not added is still owned by the unique_ptr and is deleted at
        // the end of the iteration.
        if (wall->AddToMSpace(/*close=*/0).isNull()) continue;
        TDbWall* added = wall.release();   // the drawing owns it now
        InitLayer(LAY_CURTWALL, 1);
        added->setLayer(LAY_CURTWALL, /*doSubents=*/true, /*allowHiddenLayer=*/false);
        SetCurtainWallGlassType(added, glass);
        added->close();
    }
    return RTNORM;
}

// The outer loop asks for a start point (the outline mode needs none). The inner loop then grows a
// chain in the panel's current mode until it ends. A user cancel returns RTCAN; a failed reference
// pick or another answer at the start leaves the loop and returns RTNORM.
int DrawCurtainWallLoop(CDrawGlassWallDlg* panel_window) {
    PanelLink panel(panel_window);
    // The glass type is read for every wall: the panel may change it while a prompt waits.
    auto glass = [] { return g_strWallGlassType; };

    for (;;) {
        panel.SetSegmentJigActive(FALSE);
        TADSGePoint3d start;
        if (panel.Mode() != kOutline) {
            const int rc = DragOsnapPoint(nullptr, kStartPrompt, start, L"R");
            // The second point is picked from the reference point and converted from UCS to world.
            if (rc == RTKWORD) {
                ads_point reference, picked;
                if (acedGetPoint(nullptr, kReferencePrompt, reference) != RTNORM) break;
                if (acedGetPoint(reference, kStartFromReferencePrompt, picked) != RTNORM) break;
                start = UcsToWcs(TADSGePoint3d(picked[0], picked[1], picked[2]), 0);
            } else if (rc == RTCAN) {
                // A cancel made by the panel, such as a mode button, re-asks for the start so the
                // new mode applies.
                if (panel.UserCancelled()) return RTCAN;
                continue;
            } else if (rc != RTNORM) {
                break;
            }
        }

        // The chain holds the start and each end point whose wall was made. "U" pops the last one
        // together with its wall's undo mark.
        std::vector<TADSGePoint3d> chain{start};
        bool chain_ends = false;
        while (!chain_ends) {
            // Read runs every round so that mode and width changes on the panel reach the next
            // wall.
            panel.Read();
            const TADSGePoint3d last = chain.back();
            switch (panel.Mode()) {
            case kStraight: {
                panel.SetSegmentJigActive(TRUE);
                TADSGePoint3d end;
                int keyword = 0, on_wall = 0;
                const int rc = DragWallNextPoint(last, kNextPointPrompt, end, L"A E C U", &keyword, &on_wall);
                panel.Read();
                if (rc == RTNORM) {
                    // A pick within _DIST_SNAP of the last point makes nothing and keeps the chain
                    // going.
                    if (last.Distance(end) > VskGeLib::_DIST_SNAP) {
                        if (create_with_mark(QVGeCurveSegment(last, end), panel.Height(), panel.Elevation(), 0,
                                             glass()) == RTNORM) {
                            VeskoCmdReactor::UpdateCorners();
                            VeskoCmdReactor::ResetAll();
                            chain.push_back(end);
                        }
                        // A point on an existing wall ends the chain there.
                        if (on_wall) chain_ends = true;
                    }
                } else if (rc == RTCAN) {
                    // A cancel from the panel keeps the chain, and the next round asks again in
                    // the mode now set.
                    if (panel.UserCancelled()) chain_ends = true;
                } else if (rc == RTKWORD) {
                    if (keyword == kKeyArc) {
                        panel.SetMode(kArc);
                    } else if (keyword == kKeyRect) {
                        panel.SetMode(kRectangle);
                        if (chain.size() >= 2) chain_ends = true;   // else the start is the first corner
                    } else if (keyword == kKeyClose) {
                        const TADSGePoint3d& first = chain.front();
                        // Closing sets no undo mark and ends the chain only when the closing wall
                        // was made; a failure leaves the chain open for another answer.
                        if (last != first && last.Distance(first) > VskGeLib::_DIST_SNAP &&
                            CreateCurtainWalls(QVGeCurveSegment(last, first), panel.Height(), panel.Elevation(), 0,
                                               glass()) == RTNORM) {
                            VeskoCmdReactor::UpdateCorners();
                            VeskoCmdReactor::ResetAll();
                            chain_ends = true;
                        }
                    } else if (keyword == kKeyUndo) {
                        // UNDO BACK returns to the mark made with the last point's wall, so the
                        // point and its wall go together.
                        if (chain.size() >= 2) {
                            undo(L"BACK");
                            chain.pop_back();
                        }
                    }
                } else {
                    chain_ends = true;   // Enter: "<另一段>", a new chain
                }
                break;
            }
            case kArc: {
                panel.SetSegmentJigActive(FALSE);
                TADSGePoint3d end;
                int on_wall = 0;
                // The arc's end point is asked for first, dragged from the last chain point.
                const int rc_end = DragOsnapPoint(last, kArcEndPrompt, end, nullptr, nullptr, &on_wall);
                if (rc_end != RTNORM) {
                    if (rc_end == RTCAN) (void)panel.UserCancelled();
                    chain_ends = true;
                    break;
                }
                // ORTHOMODE is pushed to 0 here, so ortho does not bend the arc point being
                // dragged.
                TPushAcadVar<int, 0> ortho(L"ORTHOMODE", 0);
                // g_bRevWallFlag is cleared for this arc and restored on every path out of it
                // below.
                const int saved_rev = g_bRevWallFlag;
                g_bRevWallFlag = 0;
                panel.SetSegmentJigActive(FALSE);
                TADSGePoint3d on_arc;
                int keyword = 0;
                int rc = DragArcThroughPoint(last, end, kArcPointPrompt, on_arc, L"R", &keyword);
                QVGeCurveSegment curve;
                if (rc == RTNORM) {
                    QVGeArc arc;
                    // Three-point construction fails for collinear points, which makes the result
                    // an error.
                    if (arc.SetFrom3Points(last, on_arc, end)) {
                        curve = QVGeCurveSegment(arc.StartPoint(), arc.EndPoint(), arc.IncludedAngle());
                        // The arc came out running from the end back to the start.
                        if (curve.EndPoint().Distance2d(end) > VskGeLib::_DIST_SNAP) g_bRevWallFlag = 1;
                    } else {
                        rc = RTERROR;
                    }
                } else if (rc == RTKWORD) {
                    wchar_t prompt[128];
                    // The prompt shows the remembered radius with no decimals, e.g. "<5000>".
                    std::swprintf(prompt, std::size(prompt), kRadiusPrompt, remembered_radius());
                    double radius = remembered_radius();
                    const int rc_radius = DragArcRadius(last, end, prompt, &radius);
                    if (rc_radius == RTNORM && radius > 0) g_lastRadius = radius;
                    // RTNONE (Enter) accepts the default, which is the remembered radius.
                    if (rc_radius != RTNORM && rc_radius != RTNONE) {
                        // Esc at the radius ends the chain: there is no curve to build a wall on.
                        if (rc_radius == RTCAN) (void)panel.UserCancelled();
                        rc = rc_radius;
                    } else {
                        // The included angle is 2·asin(d / 2r). For d = 6000 and r = 5000 the
                        // ratio is 0.6, giving about 1.287 rad. The ratio is capped at 1, so a
                        // chord up to the tolerance longer than the diameter gives a half circle.
                        const double r = remembered_radius();
                        const double d = last.Distance2d(end);
                        if (d < 2 * r + kRadiusTolerance) {
                            const double ratio = std::min(1.0, d / 2 / r);
                            curve = QVGeCurveSegment(last, end, 2 * std::asin(ratio), 1);
                        } else {
                            acutPrintf(L"%ls", kRadiusTooSmall);
                            rc = RTERROR;
                        }
                    }
                } else if (rc == RTCAN) {
                    (void)panel.UserCancelled();
                }
                // RTKWORD reaching this point means the radius path built a curve.
                if (rc != RTNORM && rc != RTKWORD) {
                    g_bRevWallFlag = saved_rev;
                    chain_ends = true;
                    break;
                }
                panel.Read();
                // A curve whose end lies away from the picked end runs backwards, so the wall is
                // marked reversed.
                const int reversed = end.Distance2d(curve.EndPoint()) > VskGeLib::_DIST_SNAP ? 1 : 0;
                const int mode_during_arc = panel.Mode();
                if (create_with_mark(curve, panel.Height(), panel.Elevation(), reversed, glass()) == RTNORM)
                    chain.push_back(end);
                VeskoCmdReactor::UpdateCorners();
                VeskoCmdReactor::ResetAll();
                g_bRevWallFlag = saved_rev;
                // After an arc the next wall is straight, unless a mode was chosen on the panel while
                // the arc was asked for.
                panel.SetMode(mode_during_arc == kArc ? kStraight : mode_during_arc);
                if (on_wall) chain_ends = true;
                break;
            }
            case kRectangle: {
                panel.SetSegmentJigActive(TRUE);
                TADSGePoint3d corner = chain.front();
                int keyword = 0;
                // The chain's first point is the rectangle's fixed corner.
                const int rc = DragRectCorner(chain.front(), kCornerPrompt, corner, L"L A", &keyword);
                if (rc == RTNORM) {
                    panel.Read();
                    // The four sides get no undo mark, and the chain ends afterwards.
                    create_rectangle(chain.front(), corner, panel.Height(), panel.Elevation(), glass());
                    VeskoCmdReactor::UpdateCorners();
                    VeskoCmdReactor::ResetAll();
                    chain_ends = true;
                } else if (rc == RTKWORD) {
                    if (keyword == kKeyStraight) panel.SetMode(kStraight);
                    else if (keyword == kKeyCornerArc) panel.SetMode(kArc);
                } else if (rc == RTCAN) {
                    // A cancel from the panel keeps the chain, and the next round uses the mode
                    // now set.
                    if (panel.UserCancelled()) return RTCAN;
                } else {
                    chain_ends = true;
                }
                break;
            }
            case kOutline: {
                // The outline selection takes no keyword: a mode button must cancel it.
                panel.SetSegmentJigActive(FALSE);
                TEntitySet entity;
                TRBList filter;
                filter.Append(0, L"VSK_SLAB,LWPOLYLINE,POLYLINE,CIRCLE");
                const int rc = entity.FilterSelect(kOutlinePrompt, filter);
                if (rc == RTCAN) {
                    if (panel.UserCancelled()) return RTCAN;
                    chain_ends = true;
                } else if (rc != RTNORM) {
                    // Any other failure of the selection returns to the straight mode.
                    panel.SetMode(kStraight);
                    chain_ends = true;
                } else {
                    // After an outline's walls the chain does not end, so another outline is asked
                    // for.
                    if (!create_along_outline(entity, panel, glass())) {
                        chain_ends = true;
                        break;
                    }
                    VeskoCmdReactor::UpdateCorners();
                    VeskoCmdReactor::ResetAll();
                }
                break;
            }
            default:
                // An unknown mode is replaced by the straight mode.
                panel.SetMode(kStraight);
                break;
            }
        }
    }
    acedPostCommandPrompt();
    acedCommand(RTSTR, L".REDRAW", 0);
    return RTNORM;
}

// Runs the curtain-wall command with its modeless panel. The query-info switch of the document is
// off while the loop runs.
void DrawCurtainWalls() {
    TPushAcadVar<int, 0> echo(L"CMDECHO", 0);
    auto panel = std::make_unique<CDrawGlassWallDlg>(acedGetAcadFrame());
    {
        TResourceScope resources;
        if (!panel->Create(CDrawGlassWallDlg::IDD, acedGetAcadFrame())) return;
    }
    panel->ShowWindow(SW_SHOW);
    // Focus goes back to the drawing view so the command line gets the keys while the panel is
    // shown.
    if (CWnd* view = acedGetAcadDwgView()) view->SetFocus();
    int saved_switch = 0;
    const bool has_data = GetCurDocData() != nullptr;
    if (VeskoPerDocData* data = GetCurDocData()) {
        saved_switch = data->GetQueryInfoSwitch();
        data->SetQueryInfoSwitch(0);
    }
    (void)DrawCurtainWallLoop(panel.get());
    // UNDO BACK replaces the drawing's record with the drawing: the switch goes to the one now current.
    if (has_data)
        if (VeskoPerDocData* data = GetCurDocData()) data->SetQueryInfoSwitch(saved_switch);
    // The window is destroyed only if it still exists; the unique_ptr then deletes the panel
    // object.
    if (panel->m_hWnd) panel->DestroyWindow();
    VeskoCmdReactor::ResetAll();
}

// Flips the kEndFlag bit of each selected wall that has a term at either end. Walls with neither
// end a term are left unchanged.
void ToggleWallEndFlag() {
    TPickEntSet set;
    TRBList filter;
    filter.Append(0, L"VSK_WALL,VSK_CURTAIN_WALL");
    if (SelectEntities(kSelectWallsPrompt, set, filter) != RTNORM) return;
    for (int i = 0; i < set.Length(); ++i) {
        Opened<TDbWall> wall(set[i].ObjectId(), AcDb::kForWrite);
        if (!wall.p) continue;
        const std::int32_t flag = wall.p->GetWallFlag();
        if (wall.p->IsTermAt(0) || wall.p->IsTermAt(1)) wall.p->SetFlagData(flag ^ TWallData::kEndFlag);
    }
}

// Removes openings from `set` and adds the wall each one refers to. Openings with a null owner are
// simply removed, and an empty set is left as it is.
void ExpandOpeningSelection(TPickEntSet& set) {
    if (set.Length() == 0) return;
    TPickEntSet openings(set);
    openings.BaseFilter(L"VSK_OPENING");
    set -= openings;
    for (int i = 0; i < openings.Length(); ++i) {
        AcDbObjectId owner;
        {
            Opened<TDbOpening> opening(openings[i].ObjectId(), AcDb::kForRead);
            if (!opening.p) continue;
            owner = opening.p->refObject;
        }
        if (!owner.isNull()) set += TEntitySet(owner);
    }
}

// Finds the axis curves (lines, arcs and circles on the axis layer) crossing the window from
// corner1 to corner2. With one curve, `at` gets its first crossing with the segment's line. With
// more, only the first two curves are intersected, and `at` gets their first crossing. It answers
// RTERROR when no curve is found, a curve cannot be read, or they do not cross.
int PickAxisIntersection(const QVGeCurveSegment& segment, const TADSGePoint3d& corner1, const TADSGePoint3d& corner2,
                         TADSGePoint3d& at) {
    TRBList filter;
    filter.Append(0, L"LINE,ARC,CIRCLE").Append(8, LAY_AXIS);
    TPickEntSet set;
    if (set.Get(L"C", static_cast<const double*>(corner1), static_cast<const double*>(corner2), filter) != RTNORM ||
        set.Length() == 0)
        return RTERROR;
    QVGeCurveSegment first;
    if (!axis_curve_of(set[0].ObjectId(), first)) return RTERROR;
    TADSGePoint3d p1, p2;
    int found = 0;
    if (set.Length() == 1) {
        QVGeLine line(segment.StartPoint(), segment.EndPoint());
        line.SetLineFlag(1);
        found = first.Intersection(line, p1, p2);
    } else {
        QVGeCurveSegment second;
        if (!axis_curve_of(set[1].ObjectId(), second)) return RTERROR;
        found = first.Intersection(second, p1, p2);
    }
    if (found <= 0) return RTERROR;
    at = p1;
    return RTNORM;
}

// TSunCut: slab buildings lowered under the surfaces of sun cutters and light cones. The surface
// is a set of non-vertical 3D faces; along each outline edge its lowest point is at an end of the
// edge or where the edge's vertical plane crosses a face edge, so those points are all that is
// looked at.
#include "insolar/model/sun_cut.h"

#include "slab_making.h"

#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/shell/sun_config.h"

#include "nexcore/arch_entities.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_face.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/ge_region.h"
#include "nexcore/guards.h"
#include "nexcore/input.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/model_export.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"

#include "platform/host/aced.h"
#include "platform/host/dbents.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace insolar::model {

namespace {

/// Faces whose normal has less z than this are vertical: they hold no height over a plan point.
constexpr double kVerticalNormal = 1e-6;

/// The height of the plane through the face's first three corners above (x, y).
bool plane_height(const QVGe3DFace& face, double x, double y, double& z) {
    const TADSGePoint3d &p = face.GetVertex(0), &q = face.GetVertex(1), &r = face.GetVertex(2);
    const AcGeVector3d n = AcGeVector3d(q.x - p.x, q.y - p.y, q.z - p.z).crossProduct(AcGeVector3d(r.x - p.x, r.y - p.y, r.z - p.z));
    // A zero normal means collinear corners. The vertical test is relative to the normal's length,
    // so the test does not depend on the face's size.
    if (n.length() == 0 || std::fabs(n.z) < kVerticalNormal * n.length()) return false;
    // Solves n · (X − p) = 0 for z. Example: p (0,0,0), q (1,0,0), r (0,1,1) give n = (0,−1,1); at
    // (0, 0.5), z = 0 − (−1 × 0.5) / 1 = 0.5.
    z = p.z - (n.x * (x - p.x) + n.y * (y - p.y)) / n.z;
    return true;
}

}  // namespace

// A cutter face with what the queries reuse: its corner count, its outline in plan and its xy box.
struct TCutSurface::Face {
    QVGe3DFace face;
    int corners = 4;
    QVGePoly2D plan{1};
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    // The segment's box meets the face's box grown by tol; a point is tested as a segment of zero
    // length.
    bool Meets(double x0, double y0, double x1, double y1, double tol) const {
        return !(std::max(x0, x1) < minX - tol || std::min(x0, x1) > maxX + tol || std::max(y0, y1) < minY - tol ||
                 std::min(y0, y1) > maxY + tol);
    }
};

TCutSurface::TCutSurface(const TShadowSource& faces, bool boxFilter) : boxFilter_(boxFilter) {
    faces_.reserve(faces.Length());
    for (int i = 0; i < faces.Length(); ++i) {
        Face f;
        f.face = faces[i];
        f.face.MakeBetter();
        // A triangle uses three corners, so its repeated fourth corner adds no edge and no plan
        // node.
        f.corners = f.face.IsTriangle() ? 3 : 4;
        for (int k = 0; k < f.corners; ++k) {
            const TADSGePoint3d& v = f.face.GetVertex(k);
            f.plan.AppendNode(TADSGePoint3d(v.x, v.y, 0));
        }
        TADSGePoint3d lo, hi;
        faces[i].GetExtend(lo, hi);
        f.minX = lo.x, f.minY = lo.y, f.maxX = hi.x, f.maxY = hi.y;
        faces_.push_back(std::move(f));
    }
}

TCutSurface::~TCutSurface() = default;

bool TCutSurface::EndHeights(const TADSGePoint3d& a, const TADSGePoint3d& b, TADSGePoint3d& atStart,
                             TADSGePoint3d& atEnd) const {
    const double tol = std::max(VskGeLib::g_distZero, VskGeLib::_DIST_SNAP);
    // The first face whose plan holds the point decides, with any nonzero PtInPoly2D result
    // counting; its plane gives the height, or false when that plane is degenerate.
    auto over = [&](const TADSGePoint3d& p, double& z) {
        for (const Face& f : faces_) {
            if (boxFilter_ && !f.Meets(p.x, p.y, p.x, p.y, tol)) continue;
            if (PtInPoly2D(TADSGePoint3d(p.x, p.y, 0), const_cast<QVGePoly2D&>(f.plan)) != 0)
                return plane_height(f.face, p.x, p.y, z);
        }
        return false;
    };
    double zs = 0, ze = 0;
    const bool hs = over(a, zs), he = over(b, ze);
    if (!hs && !he) return false;
    // With one end over the surface, the other end copies its height: a start at 12 with the end
    // off the surface gives 12 at both ends. False only when neither end is over a face.
    if (!hs) zs = ze;
    if (!he) ze = zs;
    atStart = TADSGePoint3d(a.x, a.y, zs);
    atEnd = TADSGePoint3d(b.x, b.y, ze);
    return true;
}

void TCutSurface::SectionPoints(const TADSGePoint3d& a, const TADSGePoint3d& b,
                                std::vector<TADSGePoint3d>& points) const {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    if (len == 0) return;
    constexpr double eps = 1e-9;
    for (const Face& f : faces_) {
        if (boxFilter_ && !f.Meets(a.x, a.y, b.x, b.y, std::max(VskGeLib::g_distZero, VskGeLib::_DIST_SNAP))) continue;
        const int hidden = f.face.GetFlag();
        for (int e = 0; e < f.corners; ++e) {
            // Edges flagged hidden by CollectCutterFaces give no crossings.
            if (hidden & (kHiddenEdge0 << e)) continue;
            const TADSGePoint3d& p = f.face.GetVertex(e);
            const TADSGePoint3d& q = f.face.GetVertex((e + 1) % f.corners);
            const double ex = q.x - p.x, ey = q.y - p.y;
            // den is the plan cross product of the two directions. Scaled by both lengths, it
            // skips edges within a sine of about 1e-9 of parallel, and face edges that are
            // vertical (zero in plan).
            const double den = dx * ey - dy * ex;
            if (std::fabs(den) <= eps * len * std::hypot(ex, ey)) continue;   // parallel in plan, or vertical
            // a + s (b - a) = p + t (q - p) in plan
            const double s = ((p.x - a.x) * ey - (p.y - a.y) * ex) / den;
            const double t = ((p.x - a.x) * dy - (p.y - a.y) * dx) / den;
            // The eps slack keeps crossings that fall at the very ends of either edge.
            if (s < -eps || s > 1 + eps || t < -eps || t > 1 + eps) continue;
            // Plan position along the outline edge, height interpolated along the face edge.
            points.emplace_back(a.x + s * dx, a.y + s * dy, p.z + t * (q.z - p.z));
        }
    }
}

// The lowest surface height over all edge ends and crossings of every outline edge, the closing
// edge included, given above base.
bool TCutSurface::LowestHeight(const QVGePoly2D& outline, double base, double& height) const {
    const int n = outline.Length();
    if (n < 2) return false;
    bool found = false;
    auto lower = [&](double z) {
        // The first value replaces whatever height came in, so the caller's starting value is
        // never kept.
        if (!found || z < height) height = z;
        found = true;
    };
    std::vector<TADSGePoint3d> section;
    auto edge = [&](const TADSGePoint3d& a, const TADSGePoint3d& b) {
        section.clear();
        SectionPoints(a, b, section);
        for (const TADSGePoint3d& p : section) lower(p.z);
        TADSGePoint3d s, e;
        if (EndHeights(a, b, s, e)) {
            lower(s.z);
            lower(e.z);
        }
    };
    edge(outline[n - 1], outline[0]);
    for (int j = 0; j + 1 < n; ++j) edge(outline[j], outline[j + 1]);
    // False when the surface is met nowhere or lies below base; base 10 with lowest point 35 gives
    // height 25.
    if (!found || base > height) return false;
    height -= base;
    return true;
}

int CollectCutterFaces(AcDbObjectId id, TShadowSource& faces) {
    TAcDbObjectPtr object(id);
    const auto* entity = AcDbEntity::cast(object.get());
    if (!entity) return 0;
    TMasterProperties props;
    AcDbVoidPtrArray primitives;
    {
        const int saved = GetDwgConfigMode();
        // Mode 2 is set only around InitModel and the caller's mode is put back right after.
        SetDwgConfigMode(2);
        VskExport2::InitModel(props, entity, nullptr, primitives);
        SetDwgConfigMode(saved);
    }
    int added = 0;
    for (void* p : primitives) {
        const auto* face = AcDbFace::cast(static_cast<AcDbEntity*>(p));
        if (!face) continue;
        auto copy = std::make_unique<QVGe3DFace>(face);
        // A vertical face is dropped here; the unique_ptr frees its copy.
        if (std::fabs(copy->GetNormal().z) < kVerticalNormal) continue;
        int hidden = 0;
        // Each edge whose visibility reads as hidden sets bit kHiddenEdge0 << e; an edge that
        // cannot be read counts as visible.
        for (std::uint16_t e = 0; e < 4; ++e) {
            bool visible = true;
            if (face->isEdgeVisibleAt(e, visible) == Acad::eOk && !visible) hidden |= kHiddenEdge0 << e;
        }
        copy->SetFlag(hidden);
        // faces owns the copy from here on.
        faces.Append(copy.release());
        ++added;
    }
    // The primitives made by InitModel are released once their faces are copied.
    VskExport::ReleaseEntSet(primitives);
    return added;
}

bool GetEndHeights(const TShadowSource& faces, const TADSGePoint3d& a, const TADSGePoint3d& b,
                   TADSGePoint3d& atStart, TADSGePoint3d& atEnd) {
    // Each of these wrappers builds a new TCutSurface from faces on every call; TSunCut builds one
    // and reuses it for all buildings.
    return TCutSurface(faces).EndHeights(a, b, atStart, atEnd);
}

void GetSectionPoints(const TShadowSource& faces, const TADSGePoint3d& a, const TADSGePoint3d& b,
                      std::vector<TADSGePoint3d>& points) {
    TCutSurface(faces).SectionPoints(a, b, points);
}

bool GetLowestSurfaceHeight(const QVGePoly2D& outline, double base, double& height, const TShadowSource& faces) {
    return TCutSurface(faces).LowestHeight(outline, base, height);
}

// wanted = height − margin. With height 30 and margin 1, a thickness of 40 becomes 29 and 25 stays
// 25. When wanted ≤ 0, tooLow is set and the thickness comes back unchanged.
double CutThickness(double thickness, double height, double margin, bool& tooLow) {
    const double wanted = height - margin;
    tooLow = wanted <= 0;
    if (tooLow || !(thickness > wanted)) return thickness;
    return wanted;
}

}  // namespace insolar::model

using namespace insolar::model;

namespace {

/// The grid size while the plug-in is loaded, in millimetres.
double g_gridSize = 5000;

/// Divides each building into cells of the grid size; the selection becomes the cells. RTCAN
/// when the size prompt is cancelled (nothing changed).
int divide_into_cells(TPickEntSet& buildings) {
    const double u = unit_scale();
    double size = g_gridSize * u;
    VskExport::InitGetBegin(2 | 4);   // neither zero nor negative
    const int rc = GetDistWithDefault(L"\n请输入网格大小", size, 2 | 4);
    if (rc == RTCAN) return RTCAN;
    if (rc == RTNORM) g_gridSize = size / u;
    size = g_gridSize * u;

    TPickEntSet cells;
    cells.IncludeBegin();
    TPickEntSet divided;
    for (int i = 0; i < buildings.Length(); ++i) {
        TEntitySet entity = buildings[i];
        TSunBuilding building;
        building.InitFromEntity(entity, 0);
        const QVGePoly2D& outline = building.Outline;
        // Buildings with an open or degenerate outline or no height are not divided and stay
        // selected.
        if (outline.Length() < 2 || !outline.IsClosed() || !(building.Height > VskGeLib::_DIST_SNAP)) continue;
        TDPtrList<QVGeRegion2D> pieces;
        // A building CutPoly2D gives no pieces for stays whole and selected.
        if (VskSubExport::CutPoly2D(outline, size, pieces) == 0) continue;
        for (int k = 0; k < pieces.Length(); ++k) {
            const QVGeRegion2D& piece = *pieces[k];
            if (piece.Loops().Length() == 0) continue;
            // Only each piece's first loop becomes a cell; any other loops are dropped.
            QVGePoly2D cell = piece.Loops()[0];
            orient_for_slab(cell);
            const AcDbObjectId id = add_slab(cell, building.Elevation, building.Height, AcDbObjectId(),
                                             /*by_layer_colour=*/false, &entity);
            if (id.isNull()) continue;
            TAcDbObjectPtr slab(id, 1);
            // The new slab is reopened for write to colour it 2, after add_slab has set its
            // colour.
            if (auto* e = AcDbEntity::cast(slab.get())) e->setColorIndex(2);
        }
        // Marked divided even when some of its cells failed, so it is erased below all the same.
        divided += entity;
    }
    cells.IncludeEnd();
    divided.Erase();
    // Buildings that were not divided stay selected beside the cells.
    TPickEntSet rest(buildings);
    rest -= divided;
    rest += cells;
    // The caller's selection is replaced by the undivided buildings plus the new cells.
    buildings.Free();
    buildings += rest;
    return RTNORM;
}

}  // namespace

void TSunCut() {
    const double u = unit_scale();
    // The precision stays pushed for the whole command.
    TPushPrec precision(SunDistPrec * u, SunAngPrec);

    TRBList cutterFilter;
    cutterFilter.Append(RTDXF0, L"VSK_SUN_CUTTER,3DFACE");
    TPickEntSet cutters;
    if (SelectEntities(L"\n请选择光线切割器或光线圆锥面:", cutters, cutterFilter) != RTNORM) return;
    TRBList buildingFilter;
    buildingFilter.Append(RTDXF0, L"VSK_SLAB").Append(8, LAY_SUN_BUILD);
    TPickEntSet buildings;
    if (SelectEntities(L"\n请选择需要切割的建筑:", buildings, buildingFilter) != RTNORM) return;

    // 1 (yes) is offered as the default.
    const int divide = VskExport::YesNoQuestion(L"\n是否将建筑自动细分为网格单元", 1);
    if (divide == RTCAN) return;
    if (divide == 1 && divide_into_cells(buildings) == RTCAN) return;

    TShadowSource faces;
    // All cutters feed one face set; a cutter giving no faces adds nothing.
    for (int i = 0; i < cutters.Length(); ++i) CollectCutterFaces(cutters[i].ObjectId(), faces);
    // Without faces nothing is cut, though any cells made above remain.
    if (faces.Length() == 0) return;

    const TCutSurface surface(faces);
    const double margin = kCutMargin * u;
    int tooLow = 0;
    acedSetStatusBarProgressMeter(L"正在处理中，请稍候...", 0, buildings.Length());
    for (int i = 0; i < buildings.Length(); ++i) {
        acedSetStatusBarProgressMeterPos(i + 1);
        TAcDbObjectPtr object(buildings[i].ObjectId(), 1);
        auto* slab = TDbSlab::cast(object.get());
        if (!slab) continue;
        QVGePoly2D outline;
        slab->GetOutline(outline);
        outline = outline.Disperse1(SunDivPrec * u);
        double height = slab->GetThickness();
        // LowestHeight overwrites height with the free height over the slab's base; a slab not
        // under the surface is skipped.
        if (!surface.LowestHeight(outline, slab->GetElevation(), height)) continue;
        bool low = false;
        const double thickness = CutThickness(slab->GetThickness(), height, margin, low);
        // A slab too close to the surface is counted and left unchanged; otherwise the thickness
        // is written only when it changed.
        if (low) ++tooLow;
        else if (thickness != slab->GetThickness()) slab->SetThickness(thickness);
    }
    acedRestoreStatusBar();
    if (tooLow) acutPrintf(L"\n%d个建筑与切割面的距离不足%g, 高度未改变。", tooLow, margin);
}

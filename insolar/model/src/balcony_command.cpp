// TSunBalcony: balconies drawn beside the balcony panel, in five kinds: three rectangles dragged
// along a wall line, paths drawn with straight and arc segments, and existing curves. Edges that
// touch a wall get no rail; every balcony is repeated over the panel's floors.
#include "insolar/model/balcony_panel.h"

#include "balcony_internal.h"
#include "slab_making.h"

#include "nexcore/arch_entities.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/guards.h"
#include "nexcore/input.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"
#include "nexcore/object_ptr.h"

#include "platform/host/aced.h"
#include "platform/host/dbents.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace insolar::model;

namespace {

/// Object snap "nearest" while the wall edges are picked.
constexpr int kOsnapNearest = 512;
/// Outlines of less area close nothing.
constexpr double kMinArea = 1e-6;

/// How one kind's turn of the command loop ended.
enum class Turn { Again, Cancelled, End };

TADSGePoint3d to_wcs(const ads_point p) { return UcsToWcs(TADSGePoint3d(p[0], p[1], p[2]), 0); }

/// Kinds 0 to 2: a start point, then the rectangle dragged from it.
Turn rect_turn(CSunBalconyDlg* panel) {
    ads_point picked;
    const int rc = acedGetPoint(nullptr, L"\n阳台起点<退出>: ", picked);
    if (rc == RTCAN) return Turn::Cancelled;
    if (rc != RTNORM) return Turn::End;
    TBalconySettings& s = TBalconySettings::Get();
    panel->EnableOnlyKind(s.kind);
    RectBalconyJig jig(to_wcs(picked), panel);
    if (jig.DoDrag() == RTNORM) {
        std::unique_ptr<TDbBalcony> first = jig.Release();
        first->SetRailWidth(0);
        const double base = first->GetElevation();
        auto copy_of = [&](int k) { return copy_balcony(*first, base + k * ReadFloorHeight(panel)); };
        std::vector<std::unique_ptr<TDbBalcony>> floors;
        for (int k = 1; k < s.floors; ++k) floors.push_back(copy_of(k));
        if (add_balcony(first))
            for (auto& b : floors) add_balcony(b);
    }   // a cancelled drag leaves nothing: the jig's balcony goes with it
    panel->EnableAllKinds();
    return Turn::Again;
}

/// Closes an open outline along a wall between its ends (when the user agrees) and lets the user
/// pick the edges along walls. False when the outline is dropped: a "no", a zero area, or (with
/// `cancel_drops`) a cancel while edges are picked.
bool pick_wall_edges(CSunBalconyDlg* panel, QVGePoly2D& outline, std::vector<int>& walls, bool cancel_drops) {
    outline.Compress();
    if (outline.IsClosed()) {
        if (outline.PathArea() > 0) reverse_keeping_first(outline);
    } else {
        if (VskExport::YesNoQuestion(L"\n是否认为两端点接邻一段直墙", 1) != 1) {
            acedRedraw(nullptr, 1);
            return false;
        }
        outline.SetFlag(1);
        int closing = outline.Length() - 1;
        if (outline.PathArea() > 0) {
            reverse_keeping_first(outline);
            closing = 0;
        }
        if (std::fabs(outline.PathArea()) < kMinArea) {
            acedRedraw(nullptr, 1);
            return false;
        }
        walls.push_back(closing);
    }
    TPushAcadVar<int, 0> osmode(L"OSMODE", kOsnapNearest);
    for (;;) {
        ads_point picked;
        const int rc = acedGetPoint(nullptr, L"\n请点取接墙的边: ", picked);
        if (rc == RTCAN && cancel_drops) return false;
        if (rc != RTNORM) break;
        panel->UpdateData(TRUE);
        const int edge = VskExport2::FindNearestEdge(outline, to_wcs(picked));
        if (edge >= 0 && std::find(walls.begin(), walls.end(), edge) == walls.end()) walls.push_back(edge);
    }
    return true;
}

/// The panel's floors of balconies on `outline`, without rails on the wall edges.
void make_balconies(CSunBalconyDlg* panel, const QVGePoly2D& outline, const std::vector<int>& walls) {
    panel->UpdateData(TRUE);
    const TBalconySettings& s = TBalconySettings::Get();
    for (int i = 0; i < s.floors; ++i) {
        const double h = ReadFloorHeight(panel);
        auto b = new_balcony(outline, h * i + s.elevation * unit_scale());
        for (int edge : walls) b->SetRailAt(edge, false);
        add_balcony(b);
        acedRedraw(nullptr, 1);
    }
}

/// Kind 3: a path drawn from a start point.
Turn path_turn(CSunBalconyDlg* panel) {
    ads_point picked;
    const int rc = acedGetPoint(nullptr, L"\n起点<退出>: ", picked);
    if (rc == RTCAN) return Turn::Cancelled;
    if (rc != RTNORM) return Turn::End;
    panel->EnableOnlyKind(3);
    QVGePoly2D outline;
    if (DrawBalconyPath(to_wcs(picked), outline) != RTNORM) return Turn::End;
    std::vector<int> walls;
    if (!pick_wall_edges(panel, outline, walls, /*cancel_drops=*/false)) return Turn::End;
    make_balconies(panel, outline, walls);
    panel->EnableAllKinds();
    return Turn::Again;
}

/// The outline of a picked curve: a line or arc through its segment, a polyline as drawn; empty
/// for anything else.
QVGePoly2D curve_outline_of(const TEntitySet& entity) {
    TAcDbObjectPtr object(entity.ObjectId());
    QVGePoly2D outline;
    if (const auto* line = AcDbLine::cast(object.get())) {
        QVGeCurveSegment(line->startPoint(), line->endPoint()).AsPoly2D(outline);
    } else if (const auto* arc = AcDbArc::cast(object.get())) {
        QVGeArc a(arc->center(), arc->radius(), arc->startAngle(), arc->endAngle());
        QVGeCurveSegment(a.StartPoint(), a.EndPoint(), a.IncludedAngle()).AsPoly2D(outline);
    } else if (const auto* curve = AcDbEntity::cast(object.get())) {
        outline = QVGePoly2D(curve);
    }
    return outline;
}

}  // namespace

void MakeBalconiesAlongCurve(CSunBalconyDlg* panel, TEntitySet& curve) {
    QVGePoly2D outline = curve_outline_of(curve);
    if (outline.Length() < 2) {
        acutPrintf(L"\n无效的选择!");
        return;
    }
    std::vector<int> walls;
    if (!pick_wall_edges(panel, outline, walls, /*cancel_drops=*/true)) return;
    curve.Erase();
    make_balconies(panel, outline, walls);
}

namespace {

/// Kind 4: existing curves, one after another.
Turn curve_turn(CSunBalconyDlg* panel) {
    TRBList filter;
    filter.Append(RTDXF0, L"POLYLINE,LWPOLYLINE,LINE,ARC");
    for (;;) {
        TEntitySet curve;
        const int rc = curve.FilterSelect(L"\n选择一曲线(LINE/ARC/PLINE)<退出>:", filter);
        if (rc == RTCAN) return Turn::Cancelled;
        if (rc != RTNORM) return Turn::End;
        panel->UpdateData(TRUE);
        panel->EnableOnlyKind(4);
        MakeBalconiesAlongCurve(panel, curve);
        panel->EnableAllKinds();
    }
}

}  // namespace

void TSunBalcony() {
    CSunBalconyDlg* panel = CSunBalconyDlg::Open();
    if (!panel) return;
    for (;;) {
        panel->m_nRestart = 1;
        const int kind = TBalconySettings::Get().kind;
        const Turn turn = CSunBalconyDlg::IsRectKind(kind) ? rect_turn(panel) : kind == 3 ? path_turn(panel) : curve_turn(panel);
        if (turn == Turn::Again) continue;
        // A kind button cancels the prompt with the restart flag cleared: go on in the new kind.
        if (turn == Turn::Cancelled && CSunBalconyDlg::s_pOpen == panel && panel->m_nRestart == 0) continue;
        break;
    }
    CSunBalconyDlg::CloseOpen();
}

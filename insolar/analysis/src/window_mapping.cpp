// TExpBudSide and TMapSunWin: a building side unfolded into a rectangle in plan, and the window
// outlines drawn in that rectangle mapped back onto the side as sunlight windows.
#include "insolar/analysis/window_mapping.h"

#include "window_side_internal.h"

#include "insolar/core/sun_blocks.h"

#include "nexcore/drawing.h"
#include "nexcore/ge_curve.h"
#include "nexcore/guards.h"
#include "nexcore/input.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"
#include "nexcore/tdptrlist.h"

#include "platform/host/aced.h"

#include <cmath>

namespace {

using insolar::analysis::BuildingSide;
using insolar::analysis::SidePick;

double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

/// Outlines whose bottoms differ by less than this (millimetres) stand in one row of windows.
constexpr double kRowTolerance = 1000;

const wchar_t* const kCornerPrompt = L"\n立面展开图的左下角点<退出>:";

/// The lower left corner of the unfolded elevation, WCS at z 0; false when none was given.
bool get_corner(TADSGePoint3d& corner) {
    ads_point ucs;
    if (acedGetPoint(nullptr, kCornerPrompt, ucs) != RTNORM) return false;
    corner = UcsToWcs(TADSGePoint3d(ucs), 0);
    corner.z = 0;
    return true;
}

}  // namespace

/// One window outline of an unfolded elevation, measured from the elevation's lower left corner.
struct TSunWinPara {
    double offset = 0;   // middle of the outline from the side's start
    double sill = 0;     // bottom above the elevation's base line
    double width = 0;
    double height = 0;
};

namespace {

/// Position order: by offset ascending.
int ComparePosition(const TSunWinPara* a, const TSunWinPara* b) { return b->offset > a->offset ? -1 : 1; }

/// Row order: outlines whose bottoms lie within the row tolerance by position, others by bottom.
int CompareRow(const TSunWinPara* a, const TSunWinPara* b) {
    if (std::fabs(a->sill - b->sill) < kRowTolerance * unit_factor()) return ComparePosition(a, b);
    return a->sill < b->sill ? -1 : 1;
}

}  // namespace

void TExpBudSide() {
    BuildingSide picked;
    if (insolar::analysis::pick_building_side(L"\n请点取要展开建筑轮廓的一边<退出>：", picked) != SidePick::Found) return;
    TADSGePoint3d corner;
    if (!get_corner(corner)) return;
    InitLayer(LAY_TEMP, 1);
    QVGeRectAngle(corner, picked.side.GetLength(), picked.height, QVGeRectAngle::kCorner).Make(LAY_TEMP, 1);
    // Window outlines are drawn on layer "0", which is where TMapSunWin looks for them.
    SetSysVarString(L"CLAYER", L"0");
}

void TMapSunWin() {
    const double u = unit_factor();
    BuildingSide picked;
    if (insolar::analysis::pick_building_side(L"\n 请点取要插入门窗的外墙线 <退出>：", picked) != SidePick::Found)
        return;
    TRBList xdata(picked.entity.GetXData(L"_INSOLAR"));
    TADSGePoint3d corner;
    if (!get_corner(corner)) return;

    int start_number = 1;
    acedInitGet(RSG_NOZERO | RSG_NONEG, nullptr);
    int rc = acedGetInt(L"\n输入起始窗号<1>:", &start_number);
    if (rc == RTNONE) start_number = 1;
    else if (rc != RTNORM) return;

    int floor = 1;
    VskExport::InitGetBegin(RSG_NONEG, L"A");
    rc = acedGetInt(L"\n输入起始层号或 [自动确定层号(A)]<1>:", &floor);
    const bool automatic = rc == RTKWORD;
    if (rc == RTNONE || automatic) floor = 1;
    else if (rc != RTNORM) return;

    // Closed polylines on layer "0", or elevation window blocks.
    TRBList filter;
    filter.Append(-4, L"<OR")
        .Append(-4, L"<AND").Append(RTDXF0, L"POLYLINE,LWPOLYLINE").Append(70, 1).Append(8, L"0").Append(-4, L"AND>")
        .Append(-4, L"<AND").Append(RTDXF0, L"INSERT,VSK_BLOCK_INSERT").Append(8, LAY_E_WIN).Append(-4, L"AND>")
        .Append(-4, L"OR>");
    DocGetPickFirst().Free();

    for (;;) {
        TWCString prompt;
        if (automatic) prompt = L"\n选择待映射的窗轮廓:";
        else prompt.Format(L"\n选择待映射的第%d层窗轮廓:", floor);
        TPickEntSet set;
        if (SelectEntities(prompt.c_str(), set, filter) != RTNORM) return;

        TDPtrList<TSunWinPara> outlines;
        for (int i = 0; i < set.Length(); ++i) {
            AcGePoint3d lo, hi;
            if (!set[i].GetExtend(lo, hi)) continue;
            auto* para = new TSunWinPara{(lo.x + hi.x) / 2 - corner.x, lo.y - corner.y, hi.x - lo.x, hi.y - lo.y};
            if (para->height > VskGeLib::_DIST_SNAP && para->width > VskGeLib::_DIST_SNAP) outlines.Append(para);
            else delete para;
        }
        outlines.QuickSort(automatic ? CompareRow : ComparePosition);

        int number = start_number;
        for (int j = 0; j < outlines.Length(); ++j) {
            const TSunWinPara* para = outlines[j];
            if (automatic && j > 0 && std::fabs(para->sill - outlines[j - 1]->sill) > kRowTolerance * u) {
                ++floor;
                number = start_number;
            }
            const auto w = insolar::analysis::window_on_side(picked.side, para->offset, para->width, /*against_run=*/false);
            // Sills count from the building's base, so that a building standing on a podium gets its
            // windows on its own floors.
            const TADSGePoint3d at(w.corner.x, w.corner.y, picked.elevation + para->sill);
            if (InsertSunWindowBlock(at, w.rotation, TADSGePoint3d(w.width, 0, para->height), floor, number) != RTNORM)
                return;
            TEntitySet insert;
            if (insert.GetLast() == RTNORM) MoveWindowAttribsToTextLayer(insert, xdata.get());
            ++number;
        }
        set.Free();
        if (automatic) return;
        ++floor;
    }
}

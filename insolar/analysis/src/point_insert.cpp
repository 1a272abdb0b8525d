// TInsSunPt: analysis points spread along a building side, between two points, or placed one at a
// time on a side, each stacked over the panel's floors and numbered on.
#include "insolar/analysis/point_insert.h"

#include "window_side_internal.h"

#include "insolar/core/sun_blocks.h"
#include "insolar/shell/sun_config.h"

#include "nexcore/drawing.h"
#include "nexcore/guards.h"

#include "platform/host/aced.h"

#include <cmath>

namespace {

using namespace insolar::analysis;

double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

/// The run of a point block along its side (millimetres): points on an arc sit on its chord.
constexpr double kPointSpan = 200;
/// The object snap "nearest", held while two points are picked.
constexpr int kSnapNearest = 512;

/// How one pass of the command ended.
enum class Turn { Again, Cancelled, End };

/// The open panel's values, the spacing checked against the window thickness; false (the command
/// ends) when the panel is gone, a value is refused or the spacing is too small.
bool read_spread_values(TPtInsertValues& v) {
    if (!CInsSunPtDlg::s_pOpen || !CInsSunPtDlg::s_pOpen->GetParams(v)) return false;
    return v.spacing >= TSunConfig::SunWinThick * unit_factor();
}

/// Inserts the point stacked over `floors` floors from `z0`, then shows the next number.
bool insert_points(const TADSGePoint3d& at, double rotation, const TPtInsertValues& v, int floors) {
    for (int i = 0; i < floors; ++i) {
        if (InsertSunPointBlock(TADSGePoint3d(at.x, at.y, v.elevation + i * v.floor_height), rotation, v.floor_no + i,
                                v.point_no) != RTNORM)
            return false;
        TEntitySet insert;
        if (insert.GetLast() == RTNORM) MovePointAttribsToTextLayer(insert, nullptr);
    }
    if (CInsSunPtDlg::s_pOpen) CInsSunPtDlg::s_pOpen->SetPointNo(v.point_no + 1);
    else TPtInsertSettings::Get().point_no = v.point_no + 1;
    return true;
}

Turn side_result(SidePick pick) {
    switch (pick) {
    case SidePick::Cancelled: return Turn::Cancelled;
    case SidePick::Invalid:
    case SidePick::NoSide: return Turn::Again;
    default: return Turn::End;
    }
}

/// Mode 0: points every spacing along a picked side, the first half a spacing from its start.
Turn spread_on_side() {
    BuildingSide picked;
    const SidePick pick = pick_building_side(L"\n请点取要插入日照点的外墙线或 <退出>:", picked);
    if (pick != SidePick::Found) return side_result(pick);
    TPtInsertValues v;
    if (!read_spread_values(v)) return Turn::End;
    const double span = kPointSpan * unit_factor(), length = picked.side.GetLength();
    for (double d = v.spacing / 2; d < length - span / 2; d += v.spacing) {
        const SideWindow at = window_on_side(picked.side, d + span / 2, span, /*against_run=*/false);
        if (!insert_points(at.corner, at.rotation, v, v.floor_count)) return Turn::End;
        ++v.point_no;
    }
    return Turn::Again;
}

/// Mode 1: points every spacing between two picked points, the first half a spacing from the start.
Turn spread_between_points() {
    TPushAcadVar<int, 0> snap(L"OSMODE", kSnapNearest);
    ads_point start_ucs, end_ucs;
    const int rc = acedGetPoint(nullptr, L"\n起点<退出>:", start_ucs);
    if (rc == RTCAN) return Turn::Cancelled;
    if (rc != RTNORM) return Turn::End;
    if (acedGetPoint(start_ucs, L"\n终点<退出>:", end_ucs) != RTNORM) return Turn::End;
    const TADSGePoint3d start = UcsToWcs(TADSGePoint3d(start_ucs), 0), end = UcsToWcs(TADSGePoint3d(end_ucs), 0);
    TPtInsertValues v;
    if (!read_spread_values(v)) return Turn::End;
    const double length = start.Distance(end);
    if (length <= 0) return Turn::Again;
    const double rotation = acutAngle(start, end);
    const TADSGePoint3d step((end.x - start.x) * v.spacing / length, (end.y - start.y) * v.spacing / length,
                             (end.z - start.z) * v.spacing / length);
    TADSGePoint3d at(start.x + step.x / 2, start.y + step.y / 2, start.z + step.z / 2);
    const int count = static_cast<int>((length + v.spacing / 2) / v.spacing);
    for (int j = 0; j < count; ++j) {
        if (!insert_points(at, rotation, v, v.floor_count)) return Turn::End;
        ++v.point_no;
        at = TADSGePoint3d(at.x + step.x, at.y + step.y, at.z + step.z);
    }
    return Turn::Again;
}

/// Mode 2: one point where the side is picked, at the panel's elevation.
Turn single_on_side() {
    BuildingSide picked;
    const SidePick pick = pick_building_side(L"\n请在外墙线上指定插入点位置或<退出>:", picked);
    if (pick != SidePick::Found) return side_result(pick);
    TPtInsertValues v;
    if (!CInsSunPtDlg::s_pOpen || !CInsSunPtDlg::s_pOpen->GetShortParams(v)) return Turn::End;
    const double rotation = acutAngle(picked.side.StartPoint(), picked.side.EndPoint());
    return insert_points(picked.picked, rotation, v, 1) ? Turn::Again : Turn::End;
}

}  // namespace

void TInsSunPt() {
    CInsSunPtDlg* panel = CInsSunPtDlg::Open();
    if (!panel) return;
    for (;;) {
        panel->m_nRestart = 1;
        const int mode = TPtInsertSettings::Get().mode;
        const Turn turn = mode == 0 ? spread_on_side() : mode == 1 ? spread_between_points() : single_on_side();
        if (turn == Turn::Again && CInsSunPtDlg::s_pOpen == panel) continue;
        // A mode button cancels the prompt with the restart flag cleared: go on in the new mode.
        if (turn == Turn::Cancelled && CInsSunPtDlg::s_pOpen == panel && panel->m_nRestart == 0) continue;
        break;
    }
    CInsSunPtDlg::CloseOpen();
}

// TSeqSunWin and TInsWin2p: sunlight windows placed along a building side or between two sill
// points, stacked over several floors and numbered from the window panel.
#include "insolar/analysis/window_insert.h"

#include "window_side_internal.h"

#include "insolar/core/sun_blocks.h"
#include "insolar/core/sun_building.h"

#include "nexcore/drawing.h"
#include "nexcore/ge_curve.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/ge_poly.h"
#include "nexcore/input.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"

#include "platform/host/aced.h"

#include <cmath>

namespace {

// Settings are stored unscaled, and drawing distances are the stored values times this factor
// (0.001 when DocGetCurMeterUnitDraw is true).
double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

/// Ends the panel with the command, on every way out.
struct PanelScope {
    // The panel opens with the command, and the destructor closes it on every return.
    PanelScope(UINT template_id, const wchar_t* caption) { CDlgInsWin::Open(template_id, caption); }
    ~PanelScope() { CDlgInsWin::CloseOpen(); }
    PanelScope(const PanelScope&) = delete;
    PanelScope& operator=(const PanelScope&) = delete;
};

/// Reads the open panel; false when it is gone (closed by the user) or a value is refused.
bool read_panel(TWinInsertValues& values) { return CDlgInsWin::s_pOpen && CDlgInsWin::s_pOpen->GetWinParams(values); }

// When the panel is closed the next number goes into the settings instead, so it is kept for the
// next use.
void show_window_no(int number) {
    if (CDlgInsWin::s_pOpen)
        CDlgInsWin::s_pOpen->SetWindowNo(number);
    else
        TWinInsertSettings::Get().window_no = number;
}

}  // namespace

void TSeqSunWin() {
    using namespace insolar::analysis;
    const double u = unit_factor();
    BuildingSide picked;
    if (pick_building_side(L"\n 请点取要插入门窗的外墙线 <退出>：", picked) != SidePick::Found) return;
    // The picked building's `_INSOLAR` extended data is passed to every window stack placed on
    // this side.
    TRBList xdata(picked.entity.GetXData(L"_INSOLAR"));
    QVGeDirectionCurve& side = picked.side;
    // The side is reversed when needed, so that travel starts from the end nearer the picked
    // point; `origin` is that end.
    const bool from_start = picked.picked.Distance2d(side.StartPoint()) <= picked.picked.Distance2d(side.EndPoint());
    if (!from_start) side.Reverse();
    const TADSGePoint3d origin = side.StartPoint();
    TADSGePoint3d base = origin;

    PanelScope panel(CDlgInsWin::kSequenceTemplate, nullptr);
    TWinInsertSettings& s = TWinInsertSettings::Get();
    for (;;) {
        double spacing = s.window_spacing * u;
        VskExport::InitGetBegin(RSG_NONEG, L"W L");
        int rc = acedGetDist(base, L"\n窗间距或 [点取窗宽(W)/取前一间距(L)]<退出>:", &spacing);
        if (rc != RTNORM && rc != RTKWORD) break;
        // The spacing is stored divided by the unit factor, so it keeps the stored scale.
        if (rc == RTNORM) s.window_spacing = spacing / u;
        if (rc == RTKWORD) {
            wchar_t keyword[16] = {};
            acedGetInput(keyword);
            // W asks for a width, defaulting to the panel's, stores it and refreshes the panel. It
            // then prompts again without placing a window.
            if (keyword[0] == L'W' || keyword[0] == L'w') {
                TWinInsertValues v;
                if (!read_panel(v)) break;
                double width = v.width;
                if (GetDistWithDefault(L"\n点取窗宽", width, RSG_NONEG) == RTCAN) break;
                s.window_width = width / u;
                if (CDlgInsWin::s_pOpen) CDlgInsWin::s_pOpen->UpdateData(FALSE);
                continue;
            }
            spacing = s.window_spacing * u;   // "L": the previous spacing
        }
        TWinInsertValues v;
        if (!read_panel(v)) break;
        const double t = side.PathDistance(base);
        // A window that would run past the side's end is not placed, and the base returns to the
        // origin. Example: length 10, t 6, spacing 1.5 and width 3 give 10.5, which is beyond 10.
        if (side.GetLength() < t + spacing + v.width) {
            acutPrintf(L"\n超出边界! 基准点返回起点");
            base = origin;
            continue;
        }
        // The rotation runs from the side's start towards its end, whichever end we travel from.
        const SideWindow w = window_on_side(side, t + spacing + v.width / 2, v.width, /*against_run=*/!from_start);
        if (!insert_window_stack(w.corner, w.rotation, w.width, v, xdata.get())) break;
        // The next base is the far edge of this window, so each spacing is measured from the
        // previous window.
        base = side.Polar(t + spacing + v.width);
        show_window_no(v.window_no + 1);
    }
}

void TInsWin2p() {
    const double u = unit_factor();
    PanelScope panel(CDlgInsWin::kTwoPointTemplate, L"两点插窗");
    bool have_base = false;
    TADSGePoint3d base;
    for (;;) {
        TADSGePoint3d left;
        // After the first pair, the last right point is given to the left-point prompt as its base
        // point.
        if (VskExport::GetPickPoint(L"\n左窗台点", left, have_base ? &base : nullptr) != RTNORM) break;
        ads_point right_ucs;
        if (acedGetPoint(left, L"\n右窗台点<退出>:", right_ucs) != RTNORM) break;
        // The right point is read in UCS. Both sill points are converted to world coordinates
        // before the width and angle are measured.
        TADSGePoint3d right = UcsToWcs(TADSGePoint3d(right_ucs), 0);
        left = UcsToWcs(left, 0);
        base = right;
        have_base = true;

        TWinInsertValues v;
        if (!read_panel(v)) break;
        const double width = left.Distance2d(right);
        // Pairs closer than one drawing unit (1 times the unit factor) are skipped, and the
        // command asks for the next pair.
        if (width < 1 * u) continue;
        // The stack is turned by the angle from the left sill point to the right one. No building
        // data is attached.
        if (!insolar::analysis::insert_window_stack(left, acutAngle(left, right), width, v, nullptr)) break;
        show_window_no(v.window_no + 1);
    }
}

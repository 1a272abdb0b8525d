// TAutoSunWin and its panel: as many windows as fit between two margins on a building side or on
// the line between two points, spread evenly, stacked over floors and numbered on.
#include "insolar/analysis/fast_window_insert.h"

#include "analysis_resources.h"
#include "panel_open_internal.h"
#include "window_side_internal.h"

#include "insolar/shell/ui/list_helpers.h"

#include "nexcore/drawing.h"
#include "nexcore/guards.h"
#include "nexcore/input.h"
#include "nexcore/text_utils.h"

#include "platform/host/aced.h"
#include "platform/mfc/ui/resources.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace {

using namespace insolar::analysis;
using namespace insolar::analysis::control_ids;
using insolar::shell::format_g;

double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

/// The object snap "nearest", held while two points are picked.
constexpr int kSnapNearest = 512;

}  // namespace

IMPLEMENT_DYNAMIC(CDlgFastInWin, CDlgInsWin)

BEGIN_MESSAGE_MAP(CDlgFastInWin, CDlgInsWin)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

CDlgFastInWin* CDlgFastInWin::s_pOpen = nullptr;

CDlgFastInWin::CDlgFastInWin(CWnd* parent) : CDlgInsWin(IDD, parent) {}
CDlgFastInWin::~CDlgFastInWin() = default;

CDlgFastInWin* CDlgFastInWin::Open() { return insolar::analysis::open_panel(s_pOpen); }

void CDlgFastInWin::CloseOpen() { insolar::analysis::close_panel(s_pOpen); }

void CDlgFastInWin::PostNcDestroy() {
    if (s_pOpen == this) s_pOpen = nullptr;
    delete this;
}

void CDlgFastInWin::OnClose() { CDlgInsWin::OnClose(); }

void CDlgFastInWin::DoDataExchange(CDataExchange* dx) {
    CDlgInsWin::DoDataExchange(dx);
    TWinInsertSettings& s = TWinInsertSettings::Get();
    const double u = unit_factor();
    if (dx->m_bSaveAndValidate) {
        const double wall_end = insolar::shell::read_length(dx, kWallEndEdit);
        const double gap = insolar::shell::read_length(dx, kWindowGapEdit);
        s.wall_end_distance = wall_end / u;
        s.window_gap = gap / u;
    } else {
        for (auto [id, value] : {std::pair<int, double>{kWallEndEdit, s.wall_end_distance}, std::pair<int, double>{kWindowGapEdit, s.window_gap}}) {
            CString text = format_g(value * u);
            DDX_Text(dx, id, text);
        }
    }
}

bool CDlgFastInWin::GetFastParams(TFastWinValues& v) {
    if (!GetWinParams(v)) return false;
    const TWinInsertSettings& s = TWinInsertSettings::Get();
    const double u = unit_factor();
    v.wall_end_distance = std::wcstod(format_g(s.wall_end_distance * u), nullptr);
    v.window_gap = std::wcstod(format_g(s.window_gap * u), nullptr);
    return true;
}

namespace {

/// How one pass of the command ended.
enum class Turn { Again, SwitchMode, End };

/// How many windows `width` wide fit into `usable` with `gap` between them: the whole part of the
/// quotient, one just below a whole number counting as that number.
int window_count(double usable, double width, double gap) { return TNumeric((gap + usable) / (width + gap)).AsInt(); }

/// Most windows one pass may insert (windows along the side or line times the repeat count).
constexpr double kMaxAutoWindows = 1e5;

/// The window count for `usable` with the panel values `v`, or -1 after a message when the values
/// would place windows outside the side (a negative distance, where two coinciding points also
/// divide by 0) or ask for more inserts than kMaxAutoWindows. Checked in real numbers first, so
/// that no quotient overflows an int.
int checked_window_count(double usable, const TFastWinValues& v) {
    if (!(v.wall_end_distance >= 0) || !(v.window_gap >= 0)) {
        acutPrintf(L"\n窗距墙端和窗间距离须不小于0!");
        return -1;
    }
    const double fits = (v.window_gap + usable) / (v.width + v.window_gap);
    const double inserts = std::floor(fits + 1e-6) * std::max(v.repeat_count, 1);
    if (!std::isfinite(inserts) || inserts > kMaxAutoWindows) {
        acutPrintf(L"\n窗户过多(%.0f个，最多%.0f个)，请加大窗宽或窗间距离!", inserts, kMaxAutoWindows);
        return -1;
    }
    return window_count(usable, v.width, v.window_gap);
}

/// Shows the next window number in the panel (kept in the settings for the next window command).
void show_window_no(int number) {
    if (CDlgFastInWin::s_pOpen) CDlgFastInWin::s_pOpen->SetWindowNo(number);
    else TWinInsertSettings::Get().window_no = number;
}

bool read_panel(TFastWinValues& v) { return CDlgFastInWin::s_pOpen && CDlgFastInWin::s_pOpen->GetFastParams(v); }

/// The side mode: one picked side filled from its start.
Turn fill_side() {
    BuildingSide picked;
    switch (pick_building_side(L"\n请点取要插入门窗的外墙线或 [指定两点(E)]<退出>:", picked, L"E")) {
    case SidePick::Found: break;
    case SidePick::Keyword: return Turn::SwitchMode;
    case SidePick::Invalid:
    case SidePick::NoSide: return Turn::Again;
    default: return Turn::End;
    }
    TFastWinValues v;
    if (!read_panel(v)) return Turn::End;
    if (v.width < 1 * unit_factor()) return Turn::Again;
    const double usable = picked.side.GetLength() - 2 * v.wall_end_distance;
    const int count = checked_window_count(usable, v);
    const double pitch = count > 1 ? (usable - v.width) / (count - 1) : 0;
    for (int j = 0; j < count; ++j) {
        const SideWindow w =
            window_on_side(picked.side, pitch * j + v.width / 2 + v.wall_end_distance, v.width, /*against_run=*/false);
        if (!insert_window_stack(w.corner, w.rotation, w.width, v, nullptr)) return Turn::End;
        show_window_no(++v.window_no);
    }
    return Turn::Again;
}

/// The two-point mode: the line between two picked points filled from the first.
Turn fill_line() {
    TPushAcadVar<int, 0> snap(L"OSMODE", kSnapNearest);
    ads_point start_ucs, end_ucs;
    VskExport::InitGetBegin(0, L"D");
    const int rc = acedGetPoint(nullptr, L"\n起点或 [点取外墙线(D)]<退出>:", start_ucs);
    if (rc == RTKWORD) return Turn::SwitchMode;
    if (rc != RTNORM) return Turn::End;
    if (acedGetPoint(start_ucs, L"\n终点<退出>:", end_ucs) != RTNORM) return Turn::End;
    const TADSGePoint3d start = UcsToWcs(TADSGePoint3d(start_ucs), 0), end = UcsToWcs(TADSGePoint3d(end_ucs), 0);
    TFastWinValues v;
    if (!read_panel(v)) return Turn::End;
    if (v.width < 1 * unit_factor()) return Turn::Again;
    const double distance = start.Distance(end), usable = distance - 2 * v.wall_end_distance;
    const int count = checked_window_count(usable, v);
    // With distances of 0 or more a count above 0 puts the points at least a window apart.
    if (count <= 0 || !(distance > 0)) return Turn::Again;
    const double rotation = acutAngle(start, end);
    const TADSGePoint3d unit((end.x - start.x) / distance, (end.y - start.y) / distance, (end.z - start.z) / distance);
    const double pitch = count > 1 ? (usable - v.width) / (count - 1) : 0;
    for (int j = 0; j < count; ++j) {
        const double along = v.wall_end_distance + pitch * j;
        const TADSGePoint3d at(start.x + unit.x * along, start.y + unit.y * along, start.z + unit.z * along);
        if (!insert_window_stack(at, rotation, v.width, v, nullptr)) return Turn::End;
        show_window_no(++v.window_no);
    }
    return Turn::Again;
}

}  // namespace

void TAutoSunWin() {
    if (!CDlgFastInWin::Open()) return;
    bool side_mode = true;
    for (;;) {
        const Turn turn = side_mode ? fill_side() : fill_line();
        if (turn == Turn::End || !CDlgFastInWin::s_pOpen) break;
        if (turn == Turn::SwitchMode) side_mode = !side_mode;
    }
    CDlgFastInWin::CloseOpen();
}

// The frame window's status-bar text and control bars, headless: texts are printed when they
// change, bars are shown, hidden and docked in place.
#include "platform/mfc/ui/frame.h"

#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/win/codepage.h"

#include <ostream>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

void CFrameWnd::SetMessageText(LPCTSTR text) {
    // A null text counts as empty, so clearing a bar that is already empty prints nothing, and
    // repeating the same text prints it only once.
    std::wstring now = text ? text : L"";
    if (now == m_strMessage) return;
    std::ostream& out = ui::current_reader().out();
    if (!now.empty()) out << "Status bar: " << platform::win::narrow(now) << "\n";
    else out << "Status bar cleared.\n";
    m_strMessage = std::move(now);
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL delay) {
    (void)delay;
    // Bars without a live window are ignored; only showing registers the bar as a panel, and
    // hiding just changes its visibility.
    if (!bar || !::IsWindow(bar->GetSafeHwnd())) return;
    bar->ShowWindow(show ? SW_SHOW : SW_HIDE);
    if (show) ui::register_panel(*bar);   // printed with its controls, and takes panel lines
}

void CFrameWnd::DockControlBar(CControlBar* bar, UINT dock_bar_id, LPCRECT rect) {
    (void)rect;
    if (!bar) return;
    struct Edge {
        UINT id;
        DWORD align;
    };
    static constexpr Edge kEdges[] = {{AFX_IDW_DOCKBAR_LEFT, CBRS_ALIGN_LEFT}, {AFX_IDW_DOCKBAR_RIGHT, CBRS_ALIGN_RIGHT},
                                      {AFX_IDW_DOCKBAR_TOP, CBRS_ALIGN_TOP}, {AFX_IDW_DOCKBAR_BOTTOM, CBRS_ALIGN_BOTTOM}};
    // An edge can be used only when both the bar and this frame allow it.
    const DWORD allowed = bar->GetDockStyle() & m_dwDockStyle;
    // With dock_bar_id 0 the first usable edge wins, in the order left, right, top, bottom: a bar
    // allowing top and bottom in a frame allowing every edge docks at the top. A named edge that
    // is not allowed, or an id that matches no edge, leaves the bar undocked.
    for (const Edge& e : kEdges) {
        if (dock_bar_id != 0 && e.id != dock_bar_id) continue;
        if (!(allowed & e.align)) {
            if (dock_bar_id != 0) return;
            continue;
        }
        bar->m_nDockedAt = e.id;
        bar->m_pDockSite = this;
        return;
    }
}

namespace ui {
CMDIFrameWnd* main_frame_window() { return static_cast<CMDIFrameWnd*>(main_frame()); }
}  // namespace ui

// The tooltip dialog base and the focus-less button.
#include "insolar/shell/ui/tooltip_dialog.h"

IMPLEMENT_DYNAMIC(CToolTipDialog, CAcUiDialog)

BEGIN_MESSAGE_MAP(CToolTipDialog, CAcUiDialog)
    ON_WM_DESTROY()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace {
// The mouse messages a tooltip wants to see (WM_MOUSEMOVE to WM_MOUSEHWHEEL).
constexpr UINT kFirstMouseMessage = 0x200;
// PreTranslateMessage relays only messages in this inclusive range.
constexpr UINT kLastMouseMessage = 0x20E;
// The automatic pop-up delay is stretched so that long texts can be read.
constexpr int kAutoPopFactor = 4;
}  // namespace

CToolTipDialog::CToolTipDialog(UINT template_id, CWnd* parent)
    : CAcUiDialog(template_id, parent, /*resources=*/nullptr) {}

CToolTipDialog::~CToolTipDialog() = default;

// The tooltip is created, activated and given a maximum width so long texts wrap. The auto-pop
// delay is multiplied, so 5000 would become 20000. The WORD cast truncates results above 65535.
BOOL CToolTipDialog::OnInitDialog() {
    CAcUiDialog::OnInitDialog();
    m_ToolTip.Create(this, 0);
    m_ToolTip.SendMessage(TTM_ACTIVATE, TRUE, 0);
    m_ToolTip.SendMessage(TTM_SETMAXTIPWIDTH, 0, kMaxTipWidth);
    const auto delay = static_cast<int>(m_ToolTip.SendMessage(TTM_GETDELAYTIME, TTDT_AUTOPOP, 0));
    m_ToolTip.SendMessage(TTM_SETDELAYTIME, TTDT_AUTOPOP,
                          MAKELONG(static_cast<WORD>(delay * kAutoPopFactor), 0));
    return TRUE;
}

// Returns 0 when the template has no control with this id.
int CToolTipDialog::AddToolTipText(UINT id, LPCTSTR text) {
    CWnd* control = GetDlgItem(static_cast<int>(id));
    if (!control) return 0;
    return m_ToolTip.AddTool(control, text, /*rect=*/nullptr, /*tool_id=*/0);
}

int CToolTipDialog::AddToolTipById(UINT id) {
    CString text;
    if (!text.LoadString(id)) return 0;
    return AddToolTipText(id, text);
}

// Climbs parents until the window directly under the dialog, so a mouse over an inner child counts
// as the registered control.
CWnd* CToolTipDialog::ToolWindowOf(HWND window) const {
    if (!window) return nullptr;
    for (HWND parent = ::GetParent(window); parent && parent != m_hWnd; parent = ::GetParent(window))
        window = parent;
    return CWnd::FromHandle(window);
}

// The relayed copy carries the control's handle; the original message continues unchanged to the
// base handler.
BOOL CToolTipDialog::PreTranslateMessage(MSG* msg) {
    if (msg->message >= kFirstMouseMessage && msg->message <= kLastMouseMessage && m_ToolTip.m_hWnd) {
        if (CWnd* tool = ToolWindowOf(msg->hwnd)) {
            MSG relayed = *msg;
            relayed.hwnd = tool->m_hWnd;
            m_ToolTip.RelayEvent(&relayed);
        }
    }
    return CAdUiBaseDialog::PreTranslateMessage(msg);
}

// Only enabled controls that have a registered tool get kTipTextColour.
HBRUSH CToolTipDialog::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctl_colour) {
    HBRUSH brush = CAdUiBaseDialog::OnCtlColor(dc, wnd, ctl_colour);
    TOOLINFO info;
    if (wnd && wnd->IsWindowEnabled() && m_ToolTip.m_hWnd && m_ToolTip.GetToolInfo(info, wnd, 0))
        dc->SetTextColor(kTipTextColour);
    return brush;
}

// The tooltip window is destroyed before the dialog's own teardown.
void CToolTipDialog::OnDestroy() {
    if (m_ToolTip.m_hWnd) m_ToolTip.DestroyWindow();
    CAcUiDialog::OnDestroy();
}

BEGIN_MESSAGE_MAP(CUncheckButton, CButton)
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

BOOL CUncheckButton::Create(LPCTSTR class_name, LPCTSTR window_name, DWORD style, const RECT& rect, CWnd* parent,
                            UINT id, CCreateContext* context) {
    return CWnd::Create(class_name, window_name, style, rect, parent, id, context);
}

// The base CButton handler is not called.
void CUncheckButton::OnSetFocus(CWnd* old_wnd) { (void)old_wnd; }

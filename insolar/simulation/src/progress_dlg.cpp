// The progress dialog that fills the face-pair matrix, and its template.
#include "insolar/simulation/progress_dlg.h"

#include "insolar/simulation/sun_sample.h"
#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/ui_types.h"

#include <cwchar>

namespace {
constexpr DWORD kSmoothBar = 0x01;   // PBS_SMOOTH: a continuous bar rather than blocks
}  // namespace

BEGIN_MESSAGE_MAP(CProgressDlg, CDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CProgressDlg::CProgressDlg(CWnd* parent) : CDialog(IDD, parent) {}

CProgressDlg::~CProgressDlg() = default;

void CProgressDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kProgressBar, m_progress);
}

CSunSample* CProgressDlg::view() const {
    // The owner window is tried first and the real parent second; the view comes back null unless
    // that window is a SimulationViewHost, and both callers then treat the face count as zero.
    CWnd* parent = m_pParentWnd ? m_pParentWnd : GetParent();
    auto* host = dynamic_cast<SimulationViewHost*>(parent);
    return host ? &host->simulation_view() : nullptr;
}

BOOL CProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // No close box: the computation cannot be stopped once it runs.
    ModifyStyle(WS_SYSMENU, 0);
    CSunSample* v = view();
    // A missing view or a face count of zero or less gives 0, so the bar range becomes 0..0 and
    // the caption shows 0 faces.
    const int faces = v && v->m_faceCount > 0 ? v->m_faceCount : 0;
    wchar_t caption[64];
    std::swprintf(caption, sizeof caption / sizeof *caption, L"建筑模型平面分析(共%d面)", faces);
    SetWindowText(caption);
    // The range 0..faces with a step of 1 means one StepIt per computed row fills the bar exactly
    // when the last row is done; for example, 120 faces take 120 steps.
    m_progress.SetRange32(0, faces);
    m_progress.SetStep(1);
    m_progress.SetPos(0);
    // The computation is not started here but on the first timer tick, so the dialog is created
    // and shown before the blocking loop runs.
    SetTimer(kStartTimer, kStartDelayMs, nullptr);
    return TRUE;
}

void CProgressDlg::OnTimer(UINT_PTR id) {
    // The start timer is killed before the work begins, so the computation runs only once even
    // though the loop below blocks the message queue for a long time.
    KillTimer(kStartTimer);
    ComputeFacePairs();
    CDialog::OnTimer(id);
}

void CProgressDlg::ComputeFacePairs() {
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    CSunSample* v = view();
    // Both the view and its pair matrix must exist; if either is missing, the loop is skipped and
    // the dialog closes at once.
    const int faces = v && v->m_pairMatrix && v->m_faceCount > 0 ? v->m_faceCount : 0;
    for (int i = 0; i < faces; ++i) {
        // Rows are filled one at a time in index order, and each finished row moves the bar one
        // step.
        v->ComputeFacePairRow(i);
        m_progress.StepIt();
    }
    SetCursor(previous);
    // The close box was removed in OnInitDialog, so this call is how the modal dialog ends once
    // every row is filled.
    OnCancel();
}

void add_progress_templates(ui::ResourceModule& module) {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.id = CProgressDlg::IDD;
    t.caption = L"建筑平面分析";
    t.font_name = L"宋体";
    t.font_size = 9;
    t.cx = 203;
    t.cy = 42;
    // Builds one control and appends it to the template captured by reference, so controls keep
    // the order of the calls.
    auto control = [&](int id, K kind, const wchar_t* text, DWORD style, int x, int y, int cx, int cy) {
        ui::ControlTemplate c;
        c.id = id;
        c.kind = kind;
        c.text = text;
        c.style = style;
        c.x = x;
        c.y = y;
        c.cx = cx;
        c.cy = cy;
        t.controls.push_back(c);
    };
    control(IDC_STATIC, K::Static, L"\u3000\u3000系统正在对建筑物进行平面分析,这个过程可能需要十几秒时间，请稍等。", 0, 7, 7, 192,
            19);
    control(CProgressDlg::kProgressBar, K::Progress, L"", kSmoothBar, 5, 26, 192, 9);
    // The finished template is moved into the module, which registers it under CProgressDlg::IDD.
    module.add_dialog(std::move(t));
}

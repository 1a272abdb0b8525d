// The record settings dialog, the codec dialog, and the simulation's resource table.
#include "insolar/simulation/render_opt_dlg.h"

#include "insolar/shell/sun_config.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "platform/mfc/ui/resources.h"

namespace {

// Builds one dialog control in dialog units; the style defaults to 0 for plain labels and buttons.
ui::ControlTemplate control(int id, ui::ControlKind kind, const wchar_t* text, int x, int y, int cx, int cy,
                            DWORD style = 0) {
    ui::ControlTemplate c;
    c.id = id;
    c.kind = kind;
    c.text = text;
    c.style = style;
    c.x = x, c.y = y, c.cx = cx, c.cy = cy;
    return c;
}

// The record settings dialog holds a label, the path edit, a browse button beside it, and OK and
// Cancel buttons; -1 is the id given to the label, which is never addressed.
ui::DialogTemplate record_settings() {
    ui::DialogTemplate t;
    t.id = CRenderOptDlg::IDD;
    t.caption = L"录像设置";
    t.font_name = L"宋体";
    t.font_size = 9;
    t.cx = 198;
    t.cy = 63;
    t.controls = {
        control(-1, ui::ControlKind::Static, L"自动录像文件保存位置：", 7, 8, 99, 11),
        control(CRenderOptDlg::kPathEdit, ui::ControlKind::Edit, L"", 9, 22, 148, 14, ES_AUTOHSCROLL | WS_BORDER),
        control(CRenderOptDlg::kBrowseButton, ui::ControlKind::Button, L"浏览 ", 158, 22, 34, 14),
        control(IDOK, ui::ControlKind::Button, L"确定", 45, 42, 50, 14, BS_DEFPUSHBUTTON),
        control(IDCANCEL, ui::ControlKind::Button, L"取消", 108, 42, 50, 14),
    };
    return t;
}

// The codec dialog: WS_GROUP on the first radio starts a group, and WS_GROUP on the next label
// ends it, so DDX_Radio sees exactly two buttons: index 0 for uncompressed and 1 for Motion JPEG.
ui::DialogTemplate codec_choice() {
    ui::DialogTemplate t;
    t.id = CAviCodecDlg::IDD;
    t.caption = L"视频压缩";
    t.font_name = L"宋体";
    t.font_size = 9;
    t.cx = 180;
    t.cy = 70;
    t.controls = {
        control(-1, ui::ControlKind::Static, L"压缩程序：", 7, 8, 60, 10),
        control(CAviCodecDlg::kUncompressedRadio, ui::ControlKind::Radio, L"全帧 (非压缩)", 14, 20, 80, 10, WS_GROUP),
        control(CAviCodecDlg::kMjpegRadio, ui::ControlKind::Radio, L"Motion JPEG", 14, 32, 80, 10),
        control(-1, ui::ControlKind::Static, L"压缩质量：", 100, 20, 40, 10, WS_GROUP),
        control(CAviCodecDlg::kQualityEdit, ui::ControlKind::Edit, L"", 140, 18, 30, 14, ES_NUMBER | WS_BORDER),
        control(IDOK, ui::ControlKind::Button, L"确定", 30, 50, 50, 14, BS_DEFPUSHBUTTON | WS_GROUP),
        control(IDCANCEL, ui::ControlKind::Button, L"取消", 100, 50, 50, 14),
    };
    return t;
}

}  // namespace

// The module is built on the first call only, through the function-local static, and is allocated
// with new and never deleted, so the reference stays valid for the whole process.
ui::ResourceModule& insolar::simulation::simulation_resources() {
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("insolar_simulation");
        m->add_dialog(record_settings());
        m->add_dialog(codec_choice());
        return m;
    }();
    return *module;
}

// ---- CRenderOptDlg

BEGIN_MESSAGE_MAP(CRenderOptDlg, CDialog)
    ON_BN_CLICKED(CRenderOptDlg::kBrowseButton, &CRenderOptDlg::OnBrowse)
END_MESSAGE_MAP()

CRenderOptDlg::CRenderOptDlg(CWnd* parent) : CDialog(IDD, parent), m_strAviPath(SunAviFile) {}

void CRenderOptDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // On display the edit shows m_strAviPath, which the constructor sets from SunAviFile; on OK
    // the edited text is read back into it.
    DDX_Text(dx, kPathEdit, m_strAviPath);
}

void CRenderOptDlg::OnBrowse() {
    // The simulation resource module is made current for as long as this local object lives, which
    // covers the file dialog below.
    ui::ResourceScope resources(insolar::simulation::simulation_resources());
    // TRUE makes this an open-file dialog with a default extension of avi; the filter string ends
    // with a double bar.
    CFileDialog dialog(TRUE, L"*.avi", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, L"Windows 视频文件 (*.avi) |*.AVI||",
                       this);
    // A chosen path only replaces the edit text; m_strAviPath takes it when DoDataExchange runs on
    // OK, and Cancel in the file dialog leaves the edit unchanged.
    if (dialog.DoModal() == IDOK) SetDlgItemText(kPathEdit, dialog.GetPathName());
}

// ---- CAviCodecDlg

CAviCodecDlg::CAviCodecDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CAviCodecDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // m_nCodec receives the zero-based index of the checked radio in the group starting at
    // kUncompressedRadio.
    DDX_Radio(dx, kUncompressedRadio, m_nCodec);
    DDX_Text(dx, kQualityEdit, m_nQuality);
    // The check applies when data is saved; a quality outside 0..100 fails the exchange, and the
    // dialog stays open.
    DDV_MinMaxInt(dx, m_nQuality, 0, 100);
}

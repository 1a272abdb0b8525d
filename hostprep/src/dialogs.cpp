// The hostprep dialogs: templates, data exchange and the handlers of the main dialog's buttons.
#include "hostprep/dialogs.h"

#include "platform/mfc/ui/common_dialogs.h"
#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/win/codepage.h"

using platform::win::narrow;
using platform::win::widen;

namespace hostprep {
namespace {

// Builds one control entry of a template; `style` defaults to no extra style bits.
ui::ControlTemplate control(int id, ui::ControlKind kind, const wchar_t* text, DWORD style = 0) {
    ui::ControlTemplate c;
    c.id = id;
    c.kind = kind;
    c.text = text;
    c.style = style;
    return c;
}

ui::DialogTemplate main_template() {
    ui::DialogTemplate t;
    t.id = IDD_HOSTPREP_DIALOG;
    t.caption = L"HOSTPREP";
    t.cx = 272;
    t.cy = 47;
    // IDC_CHOOSE_EXE is the default button, and the path edit is read-only: its text changes only
    // through OnChooseExe.
    t.controls = {
        control(-1, ui::ControlKind::Static, L"文件:"),
        control(IDC_PATH, ui::ControlKind::Edit, L"", ES_READONLY | ES_AUTOHSCROLL),
        control(IDC_CHOOSE_EXE, ui::ControlKind::Button, L"选择EXE", BS_DEFPUSHBUTTON),
        control(IDC_OPTIMISE, ui::ControlKind::Button, L"执行优化"),
        control(IDCANCEL, ui::ControlKind::Button, L"退出"),
    };
    return t;
}

ui::DialogTemplate backup_template() {
    ui::DialogTemplate t;
    t.id = IDD_BACKUP;
    t.caption = L"选择备份";
    t.cx = 245;
    t.cy = 46;
    // IDCANCEL is labelled "不备份" here; ask_backup tells it apart from Escape and the close box,
    // which end the dialog with the same result.
    t.controls = {
        control(-1, ui::ControlKind::Static, L"备份为:"),
        control(IDC_PATH, ui::ControlKind::Edit, L"", ES_AUTOHSCROLL),
        control(IDOK, ui::ControlKind::Button, L"备份", BS_DEFPUSHBUTTON),
        control(IDCANCEL, ui::ControlKind::Button, L"不备份"),
    };
    return t;
}

ui::DialogTemplate about_template() {
    ui::DialogTemplate t;
    t.id = IDD_ABOUTBOX;
    t.caption = L"关于 HOSTPREP";
    t.cx = 170;
    t.cy = 62;
    t.controls = {
        control(-1, ui::ControlKind::Static, L"HOSTPREP 1.0 版"),
        control(IDOK, ui::ControlKind::Button, L"确定", BS_DEFPUSHBUTTON),
    };
    return t;
}

/// The program's icon, 32 by 32: a grey document with a blue band, the executable it prepares.
ui::BitmapTemplate program_icon() {
    constexpr int kSide = 32;
    ui::BitmapTemplate icon{kSide, kSide};
    icon.pixels.assign(kSide * kSide, 0xFFFFFF);
    // Pixels are row-major, index y*32+x: a 22 by 28 page (x 5..26, y 2..29) with a 0x404040
    // border, the band on rows 6 to 11, 0xE0E0E0 elsewhere inside and white around it.
    for (int y = 2; y < 30; ++y)
        for (int x = 5; x < 27; ++x) {
            const bool edge = y == 2 || y == 29 || x == 5 || x == 26;
            icon.pixels[y * kSide + x] = edge ? 0x404040 : (y >= 6 && y < 12) ? 0x2060C0 : 0xE0E0E0;
        }
    return icon;
}

}  // namespace

ui::ResourceModule& hostprep_resources() {
    // Made once and kept for the life of the process, like a program's own resources.
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("hostprep");
        m->add_dialog(about_template());
        m->add_dialog(main_template());
        m->add_dialog(backup_template());
        m->add_string(IDS_ABOUTBOX, L"关于 HOSTPREP(&A)...");
        m->add_icon(IDR_MAINFRAME, program_icon());
        return m;
    }();
    return *module;
}

}  // namespace hostprep

// ---- CBackupDlg

IMPLEMENT_DYNAMIC(CBackupDlg, CDialog)

BEGIN_MESSAGE_MAP(CBackupDlg, CDialog)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

CBackupDlg::CBackupDlg(CWnd* parent) : CDialog(hostprep::IDD_BACKUP, parent) {}

void CBackupDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // Moves the backup name between the edit and m_strBackupName, in the direction `dx` gives.
    DDX_Text(dx, hostprep::IDC_PATH, m_strBackupName);
}

void CBackupDlg::OnClose() {
    // Marks the close box, which ends the dialog with IDCANCEL like the button "不备份"; ask_backup
    // reads closed() to tell the two apart.
    closed_ = true;
    CDialog::OnClose();
}

// ---- CHostprepDlg

BEGIN_MESSAGE_MAP(CHostprepDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(hostprep::IDC_CHOOSE_EXE, &CHostprepDlg::OnChooseExe)
    ON_BN_CLICKED(hostprep::IDC_OPTIMISE, &CHostprepDlg::OnOptimise)
END_MESSAGE_MAP()

CHostprepDlg::CHostprepDlg(const std::string& path, CWnd* parent)
    : CDialog(hostprep::IDD_HOSTPREP_DIALOG, parent), flow_(*this, path), m_strPath(widen(path)),
      m_hIcon(LoadIcon(hostprep::hostprep_resources().handle(), hostprep::IDR_MAINFRAME)) {}

BOOL CHostprepDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The About item goes at the end of the system menu, after a separator.
    CString about;
    // The About item is added only when the string loads and is not empty.
    if (about.LoadString(hostprep::IDS_ABOUTBOX) && !about.IsEmpty()) {
        if (CMenu* menu = GetSystemMenu(FALSE)) {
            menu->AppendMenu(MF_SEPARATOR);
            menu->AppendMenu(MF_STRING, hostprep::IDM_ABOUTBOX, about);
        }
    }
    // The same icon serves as the large and the small one.
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    // Returning TRUE lets the dialog put the focus on its first control.
    return TRUE;
}

void CHostprepDlg::OnSysCommand(UINT id, LPARAM lparam) {
    // The low four bits of a system command are used by the system, so they are masked off before
    // comparing.
    if ((id & 0xFFF0) == hostprep::IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
    } else {
        CDialog::OnSysCommand(id, lparam);
    }
}

// The dialog icon also serves as the image dragged while the window is minimized.
HCURSOR CHostprepDlg::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_hIcon); }

void CHostprepDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, hostprep::IDC_PATH, m_strPath);
}

void CHostprepDlg::OnChooseExe() {
    // flow_ keeps its path when the choice is rejected, so the edit shows the old path again;
    // UpdateData(FALSE) copies m_strPath into the edit.
    flow_.choose_executable();
    m_strPath = CString(widen(flow_.path()));
    UpdateData(FALSE);
}

// The result is not used here: the flow reports to the user through message.
void CHostprepDlg::OnOptimise() { flow_.optimise(); }

std::optional<std::string> CHostprepDlg::choose_file(const std::string& initial_name,
                                                     const std::string& filter) {
    const std::wstring name = widen(initial_name), patterns = widen(filter);
    // TRUE makes an Open dialog; the proposed name and the filter are widened first and live until
    // DoModal returns.
    CFileDialog dialog(TRUE, nullptr, name.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       patterns.c_str(), this);
    if (dialog.DoModal() != IDOK) return std::nullopt;
    return narrow(dialog.GetPathName().str());
}

hostprep::BackupChoice CHostprepDlg::ask_backup(std::string& name) {
    CBackupDlg dialog(this);
    dialog.m_strBackupName = CString(widen(name));
    const INT_PTR result = dialog.DoModal();
    // Only the button 备份 updates `name`, with the edit's text as exchanged when the dialog ended.
    if (result == IDOK) {
        name = narrow(dialog.m_strBackupName.str());
        return hostprep::BackupChoice::Backup;
    }
    // Escape or the close box calls the whole operation off, and so does a script stopped by an
    // invalid line; only the button "不备份" goes on without a copy.
    const bool button = result == IDCANCEL && !dialog.closed() && !ui::current_reader().stopped();
    return button ? hostprep::BackupChoice::NoBackup : hostprep::BackupChoice::Cancel;
}

void CHostprepDlg::message(const std::string& text) {
    const std::wstring wide = widen(text);
    // An empty caption and a single OK button; returns once the box is dismissed.
    MessageBox(wide.c_str(), L"", MB_OK);
}

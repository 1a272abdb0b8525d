#pragma once
// The hostprep dialogs on the dialog framework: the main dialog (template 102) with the path and
// its three buttons, and the backup dialog (template 129). The main dialog answers the flow's
// questions with the backup dialog, the Open dialog and message boxes.
#include "hostprep/flow.h"
#include "platform/mfc/ui/dialog.h"

namespace ui {
class ResourceModule;
}

namespace hostprep {

inline constexpr UINT IDD_ABOUTBOX = 100;
inline constexpr UINT IDD_HOSTPREP_DIALOG = 102;
inline constexpr UINT IDD_BACKUP = 129;
inline constexpr UINT IDS_ABOUTBOX = 101;     // "关于 HOSTPREP(&A)...", the system menu's About item
inline constexpr UINT IDR_MAINFRAME = 128;    // the program's icon
/// Command of the About item in the system menu. The system keeps the lowest four bits of system
/// commands for itself, so they stay clear here.
inline constexpr UINT IDM_ABOUTBOX = 0x0010;
inline constexpr int IDC_PATH = 1001;         // the path (main dialog), the backup name (backup dialog)
inline constexpr int IDC_CHOOSE_EXE = 1000;   // "选择EXE"
inline constexpr int IDC_OPTIMISE = 3;        // "执行优化"

/// The program's resources: the three dialog templates, the About item's text and the program's
/// icon. Make them current (ui::ResourceScope) before running a dialog.
ui::ResourceModule& hostprep_resources();

}  // namespace hostprep

/// The About box (template 100): the program's name and version, and OK.
class CAboutDlg : public CDialog {
public:
    CAboutDlg() : CDialog(hostprep::IDD_ABOUTBOX) {}
};

/// The backup dialog: the proposed name in edit 1001, "备份" (IDOK) and "不备份" (id IDCANCEL).
/// The button and Escape or the close box both end it with IDCANCEL; `closed()` tells them apart.
class CBackupDlg : public CDialog {
    DECLARE_DYNAMIC(CBackupDlg)
public:
    explicit CBackupDlg(CWnd* parent = nullptr);

    CString m_strBackupName;

    /// True when the dialog ended by Escape or the close box rather than a button.
    [[nodiscard]] bool closed() const { return closed_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnClose();

private:
    bool closed_ = false;

    DECLARE_MESSAGE_MAP()
};

/// The main dialog. `path` starts as given (the program's argument, else "acad.exe"). Its system
/// menu ends with a separator and the About item, which opens the About box; the program's icon is
/// its big and small icon and the icon dragged while it is minimised.
class CHostprepDlg : public CDialog, private hostprep::PrepUi {
public:
    explicit CHostprepDlg(const std::string& path = hostprep::text::kDefaultExecutable,
                          CWnd* parent = nullptr);

    /// The executable the dialog works on (UTF-8).
    [[nodiscard]] const std::string& path() const { return flow_.path(); }
    /// How the latest "执行优化" ended.
    [[nodiscard]] hostprep::Outcome outcome() const { return flow_.outcome(); }

    /// The program's icon (icon 128), loaded at construction.
    [[nodiscard]] HICON icon() const { return m_hIcon; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    afx_msg void OnSysCommand(UINT id, LPARAM lparam);
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnChooseExe();
    afx_msg void OnOptimise();

private:
    std::optional<std::string> choose_file(const std::string& initial_name,
                                           const std::string& filter) override;
    hostprep::BackupChoice ask_backup(std::string& name) override;
    void message(const std::string& text) override;

    hostprep::PrepFlow flow_;
    CString m_strPath;
    HICON m_hIcon = nullptr;

    DECLARE_MESSAGE_MAP()
};

#pragma once
// Dialog bases of the companion UI library: a dialog that runs modal or modeless with tooltips and
// an auto-hide lock, and the group dialog whose group boxes fold their controls away.
#include <memory>
#include <vector>

#include "platform/mfc/ui/host_dialogs.h"

/// The caption-button helper every modeless dialog carries as its second base.
class CCapBtnWnd {
public:
    virtual ~CCapBtnWnd() = default;
};

class CModelessDialog : public CAcUiDialog, public CCapBtnWnd {
    DECLARE_DYNAMIC(CModelessDialog)
public:
    explicit CModelessDialog(UINT template_id, CWnd* parent = nullptr);
    ~CModelessDialog() override;

    /// Runs the dialog modally; the end code (IDOK = 1 when the user confirmed).
    INT_PTR DoModal() override;
    /// Creates the dialog modeless from its template: it stays open until closed or destroyed.
    BOOL CreateModeless(CWnd* parent = nullptr);
    /// Adds a tooltip `text` to control `id` (or window `control`); FALSE when there is no such control.
    BOOL AddTip(UINT id, LPCTSTR text);
    BOOL AddTip(CWnd* control, LPCTSTR text);
    /// The tooltip of a control, empty when it has none.
    CString GetTip(UINT id) const;
    /// While locked (the calls nest), a modeless dialog does not hide itself when the cursor leaves it.
    void LockAutoHide() { ++auto_hide_locks_; }
    void UnlockAutoHide() {
        if (auto_hide_locks_ > 0) --auto_hide_locks_;
    }
    bool auto_hide_locked() const { return auto_hide_locks_ > 0; }
    int MessageBoxW(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = MB_OK);

protected:
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CToolTipCtrl tips_;
    int auto_hide_locks_ = 0;
};

/// A group box that folds: folding hides the controls that follow it in tab order up to the next
/// group box, opening shows them again. Bind it to the group box with DDX_Control or SubclassDlgItem.
class WGroupCtrl : public CButton {
public:
    explicit WGroupCtrl(int style = 0) : style_(style) {}
    void Fold();
    void Open();
    BOOL IsOpened() const { return opened_; }

    Result<void> ui_action(const std::wstring& action, const std::wstring& args) override;
    const char* ui_kind() const override { return "foldgroup"; }
    std::optional<std::wstring> ui_value() const override { return opened_ ? L"= open" : L"= folded"; }

private:
    std::vector<HWND> members() const;
    int style_;
    bool opened_ = true;
    std::vector<HWND> hidden_by_fold_;
};

/// The modeless dialog base with foldable groups.
class WGroupDlg : public CModelessDialog {
    DECLARE_DYNAMIC(WGroupDlg)
public:
    explicit WGroupDlg(UINT template_id, CWnd* parent = nullptr) : CModelessDialog(template_id, parent) {}
    BOOL OnInitDialog() override;

protected:
    DECLARE_MESSAGE_MAP()
};

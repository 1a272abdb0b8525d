#pragma once
// CDialog (modal and modeless), CPropertyPage, and data exchange between dialog members and controls.
#include "platform/mfc/ui/controls.h"
#include "platform/mfc/ui/resources.h"

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() = default;
    explicit CDialog(UINT template_id, CWnd* parent = nullptr);
    ~CDialog() override;

    /// Creates the dialog from its template (current resource module), initialises it and lets the
    /// driver run it until EndDialog. IDOK, IDCANCEL or the EndDialog code; -1 when the template
    /// is missing or creation failed.
    virtual INT_PTR DoModal();
    /// Creates the dialog modeless: it stays open (visible) until destroyed. FALSE on failure.
    virtual BOOL Create(UINT template_id, CWnd* parent = nullptr);
    void EndDialog(int result);
    virtual BOOL OnInitDialog();
    virtual void OnSetFont(CFont* font) { (void)font; }
    void NextDlgCtrl() const {}
    void PrevDlgCtrl() const {}
    void GotoDlgCtrl(CWnd* control);
    void SetDefID(UINT id) { default_id_ = id; }
    DWORD GetDefID() const { return default_id_; }
    BOOL PreTranslateMessage(MSG* msg) override;

    UINT template_id() const { return m_nIDHelp; }
    bool is_modal() const { return modal_; }
    /// True once EndDialog ran (for modeless dialogs too: they are then hidden).
    bool ended() const { return ended_; }
    int end_code() const { return m_nModalResult; }

    // OK and Cancel are public so that derived maps and owners may name them.
    virtual void OnOK();
    virtual void OnCancel();

protected:
    UINT m_nIDHelp = 0;
    LPCTSTR m_lpszTemplateName = nullptr;
    CWnd* m_pParentWnd = nullptr;
    int m_nModalResult = -1;

    afx_msg LRESULT HandleInitDialog(WPARAM, LPARAM);

    /// Builds the window and its controls from the template; FALSE when it is missing.
    bool create_from_template(UINT template_id, CWnd* parent, bool modal);

private:
    bool modal_ = false;
    bool ended_ = false;
    UINT default_id_ = IDOK;

    DECLARE_MESSAGE_MAP()
};

/// A page of a property sheet; SetModified tells the sheet that the page holds changes.
class CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    CPropertyPage() = default;
    explicit CPropertyPage(UINT template_id, UINT caption_id = 0) : CDialog(template_id) { (void)caption_id; }
    void SetModified(BOOL changed = TRUE) { modified_ = changed != FALSE; }
    bool is_modified() const { return modified_; }
    virtual BOOL OnApply() { SetModified(FALSE); return TRUE; }
    virtual BOOL OnSetActive() { return TRUE; }
    virtual BOOL OnKillActive() { return UpdateData(TRUE); }

private:
    bool modified_ = false;
};

/// The context of one data exchange: direction and the control last prepared (which a failed
/// check gives the focus back to).
class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL save_and_validate) : m_pDlgWnd(dialog), m_bSaveAndValidate(save_and_validate) {}
    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
    int m_idLastControl = 0;
    BOOL m_bEditLastControl = FALSE;

    /// The control `id` of the dialog, remembered as the last control; nullptr when absent.
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    /// Ends a failed check: the focus goes back to the last control and the exchange stops
    /// (UpdateData returns FALSE).
    [[noreturn]] void Fail();
};

// Text exchange: numbers are written as text when loading and parsed when saving; a text that is
// no number shows "Please enter an integer." / "Please enter a number." and fails the exchange.
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, short& value);
void DDX_Text(CDataExchange* dx, int id, BYTE& value);
void DDX_Text(CDataExchange* dx, int id, float& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
/// `value` is the index of the checked radio button in the group that starts at `id`, -1 for none.
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_CBString(CDataExchange* dx, int id, CString& value);
void DDX_CBStringExact(CDataExchange* dx, int id, CString& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBString(CDataExchange* dx, int id, CString& value);
void DDX_Slider(CDataExchange* dx, int id, int& value);
void DDX_DateTimeCtrl(CDataExchange* dx, int id, SYSTEMTIME& value);
void DDX_DateTimeCtrl(CDataExchange* dx, int id, CTime& value);
void DDX_DateTimeCtrl(CDataExchange* dx, int id, COleDateTime& value);
/// Attaches `control` to dialog item `id` the first time (subclassing it).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

// Range checks: only when saving; they apply to the control exchanged just before them.
void DDV_MinMaxInt(CDataExchange* dx, int value, int min, int max);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT min, UINT max);
void DDV_MinMaxShort(CDataExchange* dx, short value, short min, short max);
void DDV_MinMaxByte(CDataExchange* dx, BYTE value, BYTE min, BYTE max);
void DDV_MinMaxFloat(CDataExchange* dx, float const& value, float min, float max);
void DDV_MinMaxDouble(CDataExchange* dx, double const& value, double min, double max);
void DDV_MaxChars(CDataExchange* dx, CString const& value, int max_chars);

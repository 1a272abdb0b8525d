// Script lines as the reader hands them out, applied by the dialog driver to a dialog with one
// control of each common kind (values, clicks, actions, @WAIT, @OK/@CANCEL).
#include "fuzz_support.h"
#include "platform/mfc/ui/dialog.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/script_reader.h"

#include <sstream>

namespace {

using ui::ControlKind;
// Resource id used both by the FuzzDialog constructor and by dialog_template, so that CDialog
// finds the template that resources() registers.
constexpr UINT kDialog = 9100;

// The dialog under test. DoDataExchange binds its fields to controls 101 to 107, and count starts
// at 3, which lies inside the 1 to 10 range that DDV_MinMaxInt checks.
class FuzzDialog : public CDialog {
public:
    FuzzDialog() : CDialog(kDialog) {}
    CString name;
    int count = 3;
    double factor = 0.5;
    int lock = 0;
    int unit = 0;
    int place = 0;

protected:
    // Fills the combo box, list box, list control, tree, spin, slider and tabs so that script
    // lines choosing an item find one, and starts timer 7 at 100 ms. In MFC the base call runs the
    // first data exchange, so it comes last: DDX_CBIndex needs the combo's two strings to be there
    // already.
    BOOL OnInitDialog() override {
        auto* places = static_cast<CComboBox*>(GetDlgItem(107));
        for (const wchar_t* p : {L"北京", L"上海"}) places->AddString(p);
        auto* list = static_cast<CListBox*>(GetDlgItem(109));
        for (const wchar_t* g : {L"A", L"B", L"C"}) list->AddString(g);
        auto* rows = static_cast<CListCtrl*>(GetDlgItem(110));
        rows->InsertColumn(0, L"名称");
        rows->InsertItem(0, L"甲");
        auto* tree = static_cast<CTreeCtrl*>(GetDlgItem(111));
        tree->InsertItem(L"b", tree->InsertItem(L"a"));
        static_cast<CSpinButtonCtrl*>(GetDlgItem(114))->SetRange(1, 60);
        static_cast<CSliderCtrl*>(GetDlgItem(115))->SetRange(0, 255);
        auto* tabs = static_cast<CTabCtrl*>(GetDlgItem(117));
        tabs->InsertItem(0, L"常规");
        tabs->InsertItem(1, L"高级");
        SetTimer(7, 100);
        return CDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Text(dx, 101, name);
        DDX_Text(dx, 102, count);
        // When the data is read back, a count outside 1 to 10 fails the exchange.
        DDV_MinMaxInt(dx, count, 1, 10);
        DDX_Text(dx, 103, factor);
        DDX_Check(dx, 104, lock);
        // Control 105 opens the radio group (WS_GROUP in kControls), so 小时 is unit 0 and 分钟 is
        // unit 1.
        DDX_Radio(dx, 105, unit);
        DDX_CBIndex(dx, 107, place);
    }
};

// One row of kControls. Statics take id -1.
struct Control {
    int id;
    ControlKind kind;
    const wchar_t* text;
    DWORD style;
};

// One control of each kind the driver handles, labelled ones reachable by their label too.
constexpr Control kControls[] = {
    {-1, ControlKind::Static, L"名称(&N):", 0},       {101, ControlKind::Edit, L"", 0},
    {-1, ControlKind::Static, L"数量：", 0},          {102, ControlKind::Edit, L"", 0},
    {103, ControlKind::Edit, L"", 0},                 {104, ControlKind::CheckBox, L"锁定", 0},
    {105, ControlKind::Radio, L"小时", WS_GROUP},     {106, ControlKind::Radio, L"分钟", 0},
    {107, ControlKind::ComboBox, L"", CBS_DROPDOWNLIST}, {108, ControlKind::ComboBox, L"", CBS_DROPDOWN},
    {109, ControlKind::ListBox, L"", 0},              {110, ControlKind::ListCtrl, L"", LVS_REPORT},
    {111, ControlKind::TreeCtrl, L"", 0},             {112, ControlKind::DateTime, L"", 0},
    {113, ControlKind::Edit, L"", 0},                 {114, ControlKind::Spin, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT},
    {115, ControlKind::Slider, L"", 0},               {117, ControlKind::Tab, L"", 0},
    {IDOK, ControlKind::Button, L"确定", 0},          {IDCANCEL, ControlKind::Button, L"取消", 0},
};

// Copies kControls in order, so each static label stays just before the edit it names.
ui::DialogTemplate dialog_template() {
    ui::DialogTemplate t;
    t.id = kDialog;
    t.caption = L"测试";
    for (const Control& c : kControls) {
        ui::ControlTemplate control;
        control.id = c.id;
        control.kind = c.kind;
        control.text = c.text;
        control.style = c.style;
        t.controls.push_back(control);
    }
    return t;
}

// Built on first use and kept for the life of the process.
ui::ResourceModule& resources() {
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("fuzz_script");
        m->add_dialog(dialog_template());
        return m;
    }();
    return *module;
}

}  // namespace

// The input is the script. The reader and the resource module are made current before DoModal, and
// the loop drains whatever lines the dialog left unread.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in{std::string(fuzz::as_text(data, size))};
    std::ostringstream out;
    ui::ScriptReader reader(in, /*terminal=*/false, "fuzz.scr", &out);
    ui::ReaderScope scope(reader);
    ui::ResourceScope module(resources());
    FuzzDialog dialog;
    dialog.DoModal();
    while (reader.next_line()) {
    }
    return 0;
}

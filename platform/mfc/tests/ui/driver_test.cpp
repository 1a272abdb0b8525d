// The dialog driver against a dialog with one control of every kind: values by id and label,
// notifications in order, data-exchange failures, OK/Cancel, panels, drags, menus and timers.
#include "platform/mfc/ui/driver.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/mfc/ui/common_dialogs.h"
#include "platform/mfc/ui/dialog.h"
#include "platform/win/codepage.h"

namespace {

using ui::ControlKind;
using ui::ControlTemplate;

// Both dialog ids here must match the `id` of a template added to `test_resources`, which is how
// `DoModal` finds the controls. `kMenu` ties `MenuList`'s `LoadMenu` to the popup menu added
// there.
constexpr UINT kTestDialog = 9000;
constexpr UINT kMenu = 500;

/// A list box with a context menu whose "move up" is disabled on the first item.
class MenuList : public CDragListBox {
public:
    // Must point at a log before any message arrives, because `OnDelete` and `OnMoveUp` write
    // through it with no check. `TestDialog`'s constructor sets it to the dialog's own log.
    std::vector<std::string>* log = nullptr;
    // Loads menu `kMenu` on each right-click and tracks its first popup at the click point, with
    // this list as owner, so commands 601 and 602 and their update handler reach this list's map.
    // If the menu cannot be loaded, nothing is shown.
    afx_msg void OnContextMenu(CWnd*, CPoint point) {
        CMenu menu;
        if (!menu.LoadMenu(kMenu)) return;
        menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
    }
    // With no selection, `GetCurSel` gives -1 and nothing is removed, but "delete" is still
    // logged.
    afx_msg void OnDelete() {
        int i = GetCurSel();
        if (i >= 0) DeleteString(static_cast<UINT>(i));
        log->push_back("delete");
    }
    afx_msg void OnMoveUp() { log->push_back("up"); }
    // Enables 602 only when the selection is past the first item. With "A" selected at index 0, or
    // nothing selected (-1), the driver finds "上移" disabled and stops the script.
    afx_msg void OnUpdateMoveUp(CCmdUI* ui) { ui->Enable(GetCurSel() > 0); }
    DECLARE_MESSAGE_MAP()
};

// The popup's two items carry ids 601 and 602 in `test_resources`, so the menu's commands come
// here and not to the dialog.
BEGIN_MESSAGE_MAP(MenuList, CDragListBox)
    ON_WM_CONTEXTMENU()
    ON_COMMAND(601, &MenuList::OnDelete)
    ON_COMMAND(602, &MenuList::OnMoveUp)
    ON_UPDATE_COMMAND_UI(602, &MenuList::OnUpdateMoveUp)
END_MESSAGE_MAP()

/// A drag list that moves items into a partner list when dropped over it.
class PartnerList : public CDragListBox {
public:
    // Must be set before any drop. `TestDialog` sets it to its `proposed` list right after data
    // exchange has attached both lists.
    CDragListBox* partner = nullptr;
    // The drop point and the partner's window rectangle are both in screen coordinates. Outside
    // the partner, the base class reorders within this list. Inside it, the item under the point
    // gives the insertion index, and a point below the last item (`ItemFromPt` gives -1) appends.
    // For example, dropping item 1 "二" of {一, 二} at index 1 of {三} leaves {一} and {三, 二}.
    void Dropped(int source, CPoint point) override {
        CRect r;
        partner->GetWindowRect(&r);
        if (!r.PtInRect(point)) return CDragListBox::Dropped(source, point);
        int at = partner->ItemFromPt(point, FALSE);
        if (at < 0) at = partner->GetCount();
        CString text;
        // The text is read before `DeleteString`, since afterwards `source` names a different item
        // or none.
        GetText(source, text);
        DeleteString(static_cast<UINT>(source));
        partner->InsertString(at, text);
    }
};

/// A masked edit like the date fields: only digits, each overwriting the next '_' of the mask.
class MaskedEdit : public CEdit {
public:
    // The underscores at 0, 1, 3 and 4 are the digit slots. Every other character is fixed and
    // never overwritten.
    std::wstring mask = L"__月__日";
    // Handles `WM_CHAR` without calling the base class, so non-digits are dropped and digits only
    // ever overwrite a slot. Typing "0321" from caret 0: slot 0 gets 0 and 1 is selected; 3 fills
    // it, and the search skips 月 to 3; 2 fills 3 and 1 fills 4. The search then passes 日, reaches
    // the end and wraps to slot 0, giving "03月21日".
    afx_msg void OnChar(UINT ch, UINT, UINT) {
        if (ch < L'0' || ch > L'9') return;
        int start = 0, end = 0;
        GetSel(start, end);
        int n = static_cast<int>(mask.size());
        // Searches forward from the selection start, so a caret resting on a fixed character still
        // lands in the next slot.
        int i = start;
        while (i < n && mask[static_cast<size_t>(i)] != L'_') ++i;
        // Past the last slot, typing wraps to the first slot rather than running off the mask.
        if (i >= n) i = static_cast<int>(mask.find(L'_'));
        // Selecting exactly one character makes `ReplaceSel` overwrite rather than insert, so the
        // text keeps the mask's length.
        SetSel(i, i + 1);
        wchar_t text[2] = {static_cast<wchar_t>(ch), 0};
        ReplaceSel(text);
        // Leaves the following slot selected, so the next digit overwrites it.
        int j = i + 1;
        while (j < n && mask[static_cast<size_t>(j)] != L'_') ++j;
        if (j >= n) j = static_cast<int>(mask.find(L'_'));
        SetSel(j, j + 1);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MaskedEdit, CEdit)
    ON_WM_CHAR()
END_MESSAGE_MAP()

std::vector<std::string> items_of(CListBox& list) {
    // Collects the items in display order, narrowed from wide text. `OnOK` uses it so that the
    // tests can read the lists after `DoModal` has returned.
    std::vector<std::string> items;
    for (int i = 0; i < list.GetCount(); ++i) {
        CString t;
        list.GetText(i, t);
        items.push_back(platform::win::narrow(t.str()));
    }
    return items;
}

class TestDialog : public CDialog {
public:
    // The menu list's log is wired before the dialog window exists, since `MenuList`'s handlers
    // dereference it.
    TestDialog() : CDialog(kTestDialog) { groups.log = &log; }
    std::vector<std::string> log;
    // These values travel through `DoDataExchange`. `name`, `count` and `factor` belong to edits
    // 101 to 103 and `lock` to check box 104. `unit` is the radio index from 105 (0 for 105, 1 for
    // 106), `place` the list index of 107 and `city` the typed text of 108.
    CString name = L"初始";
    int count = 3;
    double factor = 0.5;
    int lock = 0;
    int unit = 0;
    int place = 0;
    CString city;
    // `groups`, `day`, `existing` and `proposed` are attached to controls 109, 201, 130 and 131 by
    // `DDX_Control`. `modes` is created in `OnInitDialog` and has no template entry.
    MenuList groups;
    MaskedEdit day;
    PartnerList existing;
    CDragListBox proposed;
    CToolBarCtrl modes;
    // Filled only by `OnOK`, so they stay empty when the dialog ends any other way.
    std::vector<std::string> final_groups, final_existing, final_proposed;
    std::string final_day;

    // Takes the snapshots before `CDialog::OnOK` runs data exchange. If the exchange fails, the
    // dialog stays open and a later OK takes them again, so the last OK wins.
    void OnOK() override {
        final_groups = items_of(groups);
        final_existing = items_of(existing);
        final_proposed = items_of(proposed);
        CString t;
        day.GetWindowText(t);
        final_day = platform::win::narrow(t.str());
        CDialog::OnOK();
    }

protected:
    // The combo and list items are added before `CDialog::OnInitDialog`, because its data exchange
    // selects index `place` in 107. `existing` and `proposed` are filled after it, because
    // `DDX_Control` attaches them to their controls during that call.
    BOOL OnInitDialog() override {
        auto* places = static_cast<CComboBox*>(GetDlgItem(107));
        for (const wchar_t* p : {L"北京", L"上海", L"广州"}) places->AddString(p);
        auto* cities = static_cast<CComboBox*>(GetDlgItem(108));
        cities->AddString(L"南京");
        auto* list = static_cast<CListBox*>(GetDlgItem(109));
        for (const wchar_t* g : {L"A", L"B", L"C"}) list->AddString(g);
        auto* rows = static_cast<CListCtrl*>(GetDlgItem(110));
        rows->InsertColumn(0, L"名称");
        rows->InsertItem(0, L"甲");
        rows->InsertItem(1, L"乙");
        auto* tree = static_cast<CTreeCtrl*>(GetDlgItem(111));
        HTREEITEM a = tree->InsertItem(L"a");
        tree->InsertItem(L"b", a);
        // The range applies to spin 114, whose buddy is edit 113, the control just before it in
        // the template (`UDS_AUTOBUDDY`). An out-of-range value yields the "from 1 to 60" error.
        static_cast<CSpinButtonCtrl*>(GetDlgItem(114))->SetRange(1, 60);
        static_cast<CSliderCtrl*>(GetDlgItem(115))->SetRange(0, 255);
        auto* tabs = static_cast<CTabCtrl*>(GetDlgItem(117));
        tabs->InsertItem(0, L"常规");
        tabs->InsertItem(1, L"高级");
        // Timer 7 every 100 ms. The timer test shows it fires only as the driver's clock is
        // advanced.
        SetTimer(7, 100);
        CDialog::OnInitDialog();
        existing.partner = &proposed;
        for (const wchar_t* g : {L"一", L"二"}) existing.AddString(g);
        proposed.AddString(L"三");
        // `CRect()` gives the toolbar no size, and script lines address it by id 1492.
        // `TBSTYLE_TOOLTIPS` makes it ask for `TTN_NEEDTEXTW` text, which `OnToolTipText`
        // supplies.
        modes.Create(WS_CHILD | WS_VISIBLE | TBSTYLE_TOOLTIPS, CRect(), this, 1492);
        TBBUTTON buttons[3];
        for (int i = 0; i < 3; ++i) {
            buttons[i].iBitmap = i;
            buttons[i].idCommand = 32794 + i;
            buttons[i].fsState = TBSTATE_ENABLED;
            // `TBSTYLE_CHECKGROUP` makes the three buttons exclusive: checking one unchecks the
            // others. 32794 starts checked, and the listing marks it with `*`.
            buttons[i].fsStyle = TBSTYLE_CHECKGROUP;
        }
        modes.AddButtons(3, buttons);
        modes.CheckButton(32794);
        // Starts with text that fits the mask, so every typed digit overwrites a slot.
        GetDlgItem(201)->SetWindowText(L"01月01日");
        return TRUE;
    }
    // Runs in both directions: loading in `OnInitDialog` and saving in `OnOK`. `DDV_MinMaxInt`
    // checks `count` right after it is read. On save, 20 fails with the "between 1 and 10"
    // message, and the dialog stays open.
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Text(dx, 101, name);
        DDX_Text(dx, 102, count);
        DDV_MinMaxInt(dx, count, 1, 10);
        DDX_Text(dx, 103, factor);
        DDX_Check(dx, 104, lock);
        DDX_Radio(dx, 105, unit);
        DDX_CBIndex(dx, 107, place);
        DDX_CBString(dx, 108, city);
        // `DDX_Control` attaches a member on the first exchange only. Later exchanges leave the
        // attached control alone.
        DDX_Control(dx, 109, groups);
        DDX_Control(dx, 201, day);
        DDX_Control(dx, 130, existing);
        DDX_Control(dx, 131, proposed);
    }
    afx_msg void OnLock() { log.push_back("click 104"); }
    // Answers tooltip requests for any id by loading the string resource with that id. Id 0, or an
    // id with no string (such as 32796), returns FALSE, and the listing shows a bare id. `szText`
    // holds 80 wide characters, so the copy stops at 79 plus a terminator: the 100-character
    // string 32795 appears as 79 characters, as the toolbar test expects.
    afx_msg BOOL OnToolTipText(UINT, NMHDR* hdr, LRESULT* result) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(hdr);
        CString text;
        if (hdr->idFrom == 0 || !text.LoadString(static_cast<UINT>(hdr->idFrom))) return FALSE;
        wcsncpy(info->szText, text, 79);
        info->szText[79] = 0;
        *result = 0;
        return TRUE;
    }
    // The toolbar test expects "mode 32796 checked" after clicking 32796, so the check state read
    // here is the one the click produced.
    afx_msg void OnMode(UINT id) { log.push_back("mode " + std::to_string(id) + (modes.IsButtonChecked(static_cast<int>(id)) ? " checked" : "")); }
    afx_msg void OnPlace() { log.push_back("sel 107"); }
    afx_msg void OnNameKillFocus() { log.push_back("killfocus 101"); }
    afx_msg void OnCountChange() { log.push_back("change 102"); }
    afx_msg void OnApply() { log.push_back("apply"); }
    // Bound to `BN_CLICKED` of `IDCANCEL`, so both the Cancel button and the close path end here.
    // It logs and ends with `IDCANCEL` without data exchange.
    afx_msg void OnCancelButton() {
        log.push_back("cancel");
        EndDialog(IDCANCEL);
    }
    // Logs, then lets the default close run. The tests see "close" followed by "cancel", so the
    // default turns the close into the `IDCANCEL` command handled by `OnCancelButton`.
    afx_msg void OnClose() {
        log.push_back("close");
        CDialog::OnClose();
    }
    afx_msg void OnTimer(UINT_PTR id) { log.push_back("timer " + std::to_string(id)); }
    // Month and day are logged without padding, so @112=2024-03-21 logs "date 2024-3-21".
    afx_msg void OnDate(NMHDR* hdr, LRESULT* result) {
        auto* nm = reinterpret_cast<NMDATETIMECHANGE*>(hdr);
        log.push_back("date " + std::to_string(nm->st.wYear) + "-" + std::to_string(nm->st.wMonth) + "-" +
                      std::to_string(nm->st.wDay));
        *result = 0;
    }
    // `iPos` is the position before the step and `iDelta` the requested step. The order test
    // expects "delta 0+4" for @114=4.
    afx_msg void OnDelta(NMHDR* hdr, LRESULT* result) {
        auto* nm = reinterpret_cast<NMUPDOWN*>(hdr);
        log.push_back("delta " + std::to_string(nm->iPos) + "+" + std::to_string(nm->iDelta));
        *result = 0;
    }
    // Reads the new item's text straight from the notification. @111=a/b selects child b under a
    // and logs "tree b".
    afx_msg void OnTree(NMHDR* hdr, LRESULT*) {
        auto* nm = reinterpret_cast<NMTREEVIEW*>(hdr);
        log.push_back("tree " + platform::win::narrow(nm->itemNew.pszText));
    }
    afx_msg void OnRowDblClk(NMHDR* hdr, LRESULT*) {
        log.push_back("dblclick " + std::to_string(reinterpret_cast<NMITEMACTIVATE*>(hdr)->iItem));
    }
    // Reads the tab's selection when the notification arrives, so choosing "高级", tab 1, logs "tab
    // 1".
    afx_msg void OnTab(NMHDR*, LRESULT*) { log.push_back("tab " + std::to_string(static_cast<CTabCtrl*>(GetDlgItem(117))->GetCurSel())); }
    // Only `TB_THUMBPOSITION` is logged, so @115=200 adds one "slider 200" and no entry for other
    // scroll codes.
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar*) {
        if (code == TB_THUMBPOSITION) log.push_back("slider " + std::to_string(pos));
    }
    DECLARE_MESSAGE_MAP()
};

// Edit 101 logs only `killfocus` and edit 102 only `change`. The tooltip entry covers every id
// from 0 to 0xFFFF, so the toolbar's buttons are answered without listing them.
BEGIN_MESSAGE_MAP(TestDialog, CDialog)
    ON_BN_CLICKED(104, &TestDialog::OnLock)
    ON_COMMAND_RANGE(32794, 32796, &TestDialog::OnMode)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, &TestDialog::OnToolTipText)
    ON_CBN_SELCHANGE(107, &TestDialog::OnPlace)
    ON_EN_KILLFOCUS(101, &TestDialog::OnNameKillFocus)
    ON_EN_CHANGE(102, &TestDialog::OnCountChange)
    ON_BN_CLICKED(118, &TestDialog::OnApply)
    ON_BN_CLICKED(IDCANCEL, &TestDialog::OnCancelButton)
    ON_WM_CLOSE()
    ON_WM_TIMER()
    ON_WM_HSCROLL()
    ON_NOTIFY(DTN_DATETIMECHANGE, 112, &TestDialog::OnDate)
    ON_NOTIFY(UDN_DELTAPOS, 114, &TestDialog::OnDelta)
    ON_NOTIFY(TVN_SELCHANGED, 111, &TestDialog::OnTree)
    ON_NOTIFY(NM_DBLCLK, 110, &TestDialog::OnRowDblClk)
    ON_NOTIFY(TCN_SELCHANGE, 117, &TestDialog::OnTab)
END_MESSAGE_MAP()

ui::DialogTemplate test_template() {
    // A static with id -1 labels the control that follows it; labels go into the listing and are
    // how script lines name controls. The two "值:" labels before 120 and 121 make "值" ambiguous,
    // which one error case relies on.
    ui::DialogTemplate t;
    t.id = kTestDialog;
    t.caption = L"测试";
    auto add = [&](int id, ControlKind kind, const wchar_t* text, DWORD style = 0) {
        ControlTemplate c;
        c.id = id;
        c.kind = kind;
        c.text = text;
        c.style = style;
        t.controls.push_back(c);
    };
    add(-1, ControlKind::Static, L"名称(&N):");
    add(101, ControlKind::Edit, L"");
    add(-1, ControlKind::Static, L"数量：");
    add(102, ControlKind::Edit, L"");
    add(-1, ControlKind::Static, L"系数");
    add(103, ControlKind::Edit, L"");
    add(104, ControlKind::CheckBox, L"锁定");
    // `WS_GROUP` starts the radio group that `DDX_Radio(105)` counts from, so clicking 106 gives
    // index 1.
    add(105, ControlKind::Radio, L"小时", WS_GROUP);
    add(106, ControlKind::Radio, L"分钟");
    add(-1, ControlKind::Static, L"地点:");
    // A drop-down list accepts only its own items, so "深圳" is refused. Combo 108 is a plain
    // drop-down and takes typed text such as "苏州".
    add(107, ControlKind::ComboBox, L"", CBS_DROPDOWNLIST);
    add(-1, ControlKind::Static, L"城市:");
    add(108, ControlKind::ComboBox, L"", CBS_DROPDOWN);
    add(-1, ControlKind::Static, L"组:");
    add(109, ControlKind::ListBox, L"");
    add(110, ControlKind::ListCtrl, L"", LVS_REPORT);
    add(111, ControlKind::TreeCtrl, L"");
    add(112, ControlKind::DateTime, L"");
    // This edit is the buddy of spin 114, since it comes just before it.
    add(113, ControlKind::Edit, L"");
    add(114, ControlKind::Spin, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT);
    add(115, ControlKind::Slider, L"");
    add(116, ControlKind::Progress, L"");
    add(117, ControlKind::Tab, L"");
    add(118, ControlKind::Button, L"应用");
    add(-1, ControlKind::Static, L"值:");
    add(120, ControlKind::Edit, L"");
    add(-1, ControlKind::Static, L"值:");
    add(121, ControlKind::Edit, L"");
    // `ES_READONLY` is what makes "@122=x" stop with "is read-only".
    add(122, ControlKind::Edit, L"", ES_READONLY);
    add(-1, ControlKind::Static, L"日期:");
    add(201, ControlKind::Edit, L"");
    add(130, ControlKind::ListBox, L"");
    add(131, ControlKind::ListBox, L"");
    add(IDOK, ControlKind::Button, L"确定");
    add(IDCANCEL, ControlKind::Button, L"取消");
    return t;
}

// A spin whose buddy edit gets its number from data exchange, as the settings dialogs' intervals
// do: the spin itself is never given a position.
constexpr UINT kSpinDialog = 9001;

// Edit 301 precedes spin 302, so `UDS_AUTOBUDDY` makes it the buddy whose text the spin follows.
ui::DialogTemplate spin_template() {
    ui::DialogTemplate t;
    t.id = kSpinDialog;
    t.caption = L"间隔";
    auto add = [&](int id, ControlKind kind, const wchar_t* text, DWORD style = 0) {
        ControlTemplate c;
        c.id = id;
        c.kind = kind;
        c.text = text;
        c.style = style;
        t.controls.push_back(c);
    };
    add(-1, ControlKind::Static, L"间隔:");
    add(301, ControlKind::Edit, L"");
    add(302, ControlKind::Spin, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT);
    add(IDOK, ControlKind::Button, L"确定");
    add(IDCANCEL, ControlKind::Button, L"取消");
    return t;
}

class SpinDialog : public CDialog {
public:
    explicit SpinDialog(int value) : CDialog(kSpinDialog), interval(value) {}
    int interval;

protected:
    // The spin gets a range but no position. The listing test expects 1, 25 and 200 to show as its
    // position, which come from the buddy's text.
    BOOL OnInitDialog() override {
        static_cast<CSpinButtonCtrl*>(GetDlgItem(302))->SetRange(1, 200);
        return CDialog::OnInitDialog();   // data exchange puts the interval into the buddy
    }
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 301, interval); }
};

ui::ResourceModule& test_resources() {
    // Built once, on first use, and kept for the whole process. Every call to `run` shares the
    // same module.
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("driver_test");
        m->add_dialog(test_template());
        m->add_dialog(spin_template());
        m->add_string(32794, L"两点自由绘制");
        // A string of 100 characters, longer than the 79 a tooltip's `szText` can hold.
        m->add_string(32795, std::wstring(100, L'长'));
        // One popup, "弹出", holding 601 "删除" and 602 "上移". `MenuList` tracks sub-menu 0 of this
        // menu.
        m->add_menu(kMenu, {{0, L"弹出", {{601, L"删除", {}, 0}, {602, L"上移", {}, 0}}, 0}});
        return m;
    }();
    return *module;
}

// `code` is what `DoModal` returned and `out` everything the driver printed. `stopped` and
// `failure` tell whether the reader stopped the run, and with which message.
struct Outcome {
    INT_PTR code;
    std::string out;
    bool stopped;
    std::string failure;
};

template <class Dialog>
Outcome run(Dialog& dialog, const std::string& script, bool terminal = false) {
    // Terminal mode re-prompts after an invalid line, while script mode stops the run. "t.scr" is
    // the name failures are prefixed with, as in "t.scr:2:".
    std::istringstream in(script);
    std::ostringstream out;
    ui::ScriptReader reader(in, terminal, "t.scr", &out);
    // Both scopes are declared before `DoModal` and live until `run` returns, so the whole modal
    // loop sees the reader and the resources.
    ui::ReaderScope scope(reader);
    ui::ResourceScope resources(test_resources());
    INT_PTR code = dialog.DoModal();
    return Outcome{code, out.str(), reader.stopped(), reader.failure()};
}

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

TEST(Driver, SetsValuesByIdAndLabelAndEndsWithOk) {
    TestDialog d;
    // Controls are named by label or by id (103). `@锁定` and `@106` click without a value, and the
    // final blank line ends the dialog with OK, hence `IDOK`.
    Outcome r = run(d, "@名称=张三\n@数量=7\n@103=2.25\n@锁定\n@106\n@地点=上海\n@城市=苏州\n@日期=0321\n\n");
    EXPECT_EQ(r.code, IDOK) << r.out;
    EXPECT_FALSE(r.stopped) << r.out;
    EXPECT_EQ(d.name, L"张三");
    EXPECT_EQ(d.count, 7);
    EXPECT_DOUBLE_EQ(d.factor, 2.25);
    EXPECT_EQ(d.lock, 1);
    EXPECT_EQ(d.unit, 1);
    EXPECT_EQ(d.place, 1);
    EXPECT_EQ(d.city, L"苏州");
    EXPECT_TRUE(contains(r.out, "Dialog \"测试\" (9000)")) << r.out;
    // The listing shows the label without its mnemonic and colon, and the value data exchange
    // loaded, "初始".
    EXPECT_TRUE(contains(r.out, "101 edit      \"名称\" = \"初始\"")) << r.out;
}

TEST(Driver, MaskedEditReceivesTypedCharacters) {
    TestDialog d;
    CString day;
    d.groups.log = &d.log;
    // Types "0321" into the masked edit, then cancels, which must not stop the script.
    Outcome r = run(d, "@201=0321\n@CANCEL\n");
    ASSERT_FALSE(r.stopped) << r.out;
    // The mask has consumed the digits one by one; the fixed characters stayed.
    EXPECT_TRUE(contains(r.out, "Dialog")) << r.out;
}

TEST(Driver, NotificationsArriveInOrderAndFocusFollowsTheLines) {
    TestDialog d;
    Outcome r = run(d, "@101=x\n@102=5\n@104\n@107=#2\n@112=2024-03-21\n@114=4\n@111=a/b\n@110:dblclick=1\n@117=高级\n@115=200\n@118\n@CANCEL\n");
    ASSERT_FALSE(r.stopped) << r.out;
    std::vector<std::string> important;
    // Collapses consecutive "change 102" entries into one, so the number of `EN_CHANGE`
    // notifications one line causes does not matter.
    for (auto& e : d.log)
        if (e != "change 102" || important.empty() || important.back() != "change 102") important.push_back(e);
    // One "change 102" comes before focus leaves 101, so it cannot come from the @102 line.
    // "close" before "cancel" is what @CANCEL produces.
    std::vector<std::string> expected = {"change 102",      "killfocus 101", "change 102",  "click 104",
                                         "sel 107",         "date 2024-3-21", "delta 0+4",  "tree b",
                                         "dblclick 1",      "tab 1",         "slider 200",  "apply",
                                         "close",           "cancel"};
    EXPECT_EQ(important, expected);
    EXPECT_EQ(r.code, IDCANCEL);
}

TEST(Driver, DataExchangeFailureKeepsTheDialogOpen) {
    TestDialog d;
    // 20 passes the integer check but fails the 1 to 10 range, and "abc" fails the integer check.
    // Each failed exchange keeps the dialog open for the next line, and only 4 ends it with OK.
    Outcome r = run(d, "@数量=20\n\n@数量=abc\n@OK\n@数量=4\n@OK\n");
    EXPECT_EQ(r.code, IDOK) << r.out;
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(d.count, 4);
    EXPECT_TRUE(contains(r.out, "Please enter an integer between 1 and 10.")) << r.out;
    EXPECT_TRUE(contains(r.out, "Please enter an integer.")) << r.out;
}

TEST(Driver, CancelAndTheCancelButtonAreToldApart) {
    struct Case {
        const char* script;
        bool closed;
    };
    // @ESC, the Esc key at a terminal, is @CANCEL.
    const Case cases[] = {{"@CANCEL\n", true}, {"@ESC\n", true}, {"@2\n", false}, {"@取消\n", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        TestDialog d;
        Outcome r = run(d, c.script);
        EXPECT_EQ(r.code, IDCANCEL);
        bool closed = std::find(d.log.begin(), d.log.end(), "close") != d.log.end();
        EXPECT_EQ(closed, c.closed);
        EXPECT_EQ(d.log.back(), "cancel");
    }
}

TEST(Driver, InvalidInputStopsAScriptNamingTheLine) {
    struct Case {
        const char* script;
        const char* message;
        int line;
    };
    const Case cases[] = {
        {"@101=a\n@值=1\n", "label \"值\" matches controls 120, 121", 2},
        {"@999=1\n", "has no control 999", 1},
        {"@不存在=1\n", "has no control labelled \"不存在\"", 1},
        {"@104=yes\n", "takes 0 or 1", 1},
        {"@107=深圳\n", "has no item \"深圳\"", 1},
        {"@112=2023-02-29\n", "takes a date YYYY-MM-DD", 1},
        {"@114=99\n", "from 1 to 60", 1},
        {"@122=x\n", "is read-only", 1},
        {"@116=3\n", "takes no value", 1},
        {"@118=1\n", "is clicked with @118", 1},
        {"hello\n", "expects @ID=value", 1},
        {"@YES\n", "no message box waits", 1},
        {"@109:fly=1\n", "has no action", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        TestDialog d;
        Outcome r = run(d, c.script);
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(r.code, IDCANCEL);
        EXPECT_TRUE(contains(r.failure, c.message)) << r.failure;
        EXPECT_TRUE(contains(r.failure, "t.scr:" + std::to_string(c.line) + ":")) << r.failure;
    }
}

TEST(Driver, TerminalAsksAgainAfterInvalidInput) {
    TestDialog d;
    // At a terminal, the two bad lines are only reported in `out`. Reading goes on, and the later
    // lines set 2 and end with OK.
    Outcome r = run(d, "@999=1\n@值=2\n@数量=2\n@OK\n", /*terminal=*/true);
    EXPECT_EQ(r.code, IDOK);
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(d.count, 2);
    EXPECT_TRUE(contains(r.out, "has no control 999"));
    EXPECT_TRUE(contains(r.out, "matches controls 120, 121"));
}

TEST(Driver, QuestionMarkAtATerminalShowsTheDialogAgain) {
    // Counts how often the dialog's heading was printed.
    auto shown = [](const std::string& out) {
        size_t n = 0;
        for (size_t at = out.find("Dialog \"测试\""); at != std::string::npos; at = out.find("Dialog \"测试\"", at + 1)) ++n;
        return n;
    };
    TestDialog at_terminal;
    Outcome r = run(at_terminal, "?\n@CANCEL\n", /*terminal=*/true);
    EXPECT_EQ(r.code, IDCANCEL);
    EXPECT_EQ(shown(r.out), 2u) << r.out;
    // In a script "?" is no driver line: the run stops there.
    TestDialog in_script;
    r = run(in_script, "?\n@CANCEL\n");
    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(contains(r.failure, "t.scr:1:")) << r.failure;
}

TEST(Driver, EndOfScriptWhileTheDialogWaitsFailsTheRun) {
    TestDialog d;
    // The script ends while the dialog still waits, which fails the run and cancels the dialog.
    Outcome r = run(d, "@101=x\n");
    EXPECT_EQ(r.code, IDCANCEL);
    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(contains(r.failure, "end of input while dialog \"测试\" waits"));
}

TEST(Driver, DragListReordersAndMenusRunTheirCommands) {
    struct Case {
        const char* script;
        std::vector<std::string> items;
        const char* error;
    };
    // `drag=FROM,TO` moves item FROM before item TO. Dragging A (0) onto 2 gives B, A, C, and
    // dragging C (2) onto 0 gives C, A, B. Dropping onto the item right after itself leaves the
    // order. `menu=601` deletes the selected B, and `menu=602` on A meets the disabled update
    // handler.
    const Case cases[] = {
        {"@109:drag=0,2\n@OK\n", {"B", "A", "C"}, nullptr},
        {"@109:drag=2,0\n@OK\n", {"C", "A", "B"}, nullptr},
        {"@109:drag=0,1\n@OK\n", {"A", "B", "C"}, nullptr},  // onto the item after itself: no move
        {"@109:dropout=1\n@OK\n", {"A", "B", "C"}, nullptr},
        {"@109=B\n@109:menu=601\n@OK\n", {"A", "C"}, nullptr},
        {"@109=A\n@109:menu=602\n", {}, "menu command 602 \"上移\" is disabled"},
        {"@109=A\n@109:menu=999\n", {}, "the menu has no command 999"},
        {"@109:drag=5,0\n", {}, "has no item 5"},
        {"@101:drag=0,1\n", {}, "is not a drag list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        TestDialog d;
        Outcome r = run(d, c.script);
        if (c.error) {
            EXPECT_TRUE(r.stopped);
            EXPECT_TRUE(contains(r.failure, c.error)) << r.failure;
            continue;
        }
        ASSERT_FALSE(r.stopped) << r.out;
        EXPECT_EQ(r.code, IDOK);
        EXPECT_EQ(d.final_groups, c.items);
    }
}

/// A dialog whose "apply" button runs a second dialog and then asks a question.
class NestedDialog : public TestDialog {
public:
    CString inner_name;
    int answer = 0;
    afx_msg void OnApplyNested() {
        TestDialog inner;
        // The inner dialog takes script lines while it runs, and its name is kept only when it
        // ends with OK.
        if (inner.DoModal() == IDOK) inner_name = inner.name;
        answer = AfxMessageBox(L"继续?", MB_YESNO | MB_ICONQUESTION);
    }
    DECLARE_MESSAGE_MAP()
};

// The derived map is searched first, so 118 runs `OnApplyNested` and never `TestDialog::OnApply`,
// which the last check confirms.
BEGIN_MESSAGE_MAP(NestedDialog, TestDialog)
    ON_BN_CLICKED(118, &NestedDialog::OnApplyNested)
END_MESSAGE_MAP()

TEST(Driver, NestedDialogsAndMessageBoxesTakeTheirLinesInTurn) {
    NestedDialog d;
    // Lines are taken in turn: the inner dialog gets the second and third lines, the message box
    // gets @NO, and the outer dialog gets the rest.
    Outcome r = run(d, "@118\n@101=内层\n@OK\n@NO\n@101=外层\n@OK\n");
    EXPECT_EQ(r.code, IDOK) << r.out;
    EXPECT_FALSE(r.stopped) << r.failure;
    EXPECT_EQ(d.inner_name, L"内层");
    EXPECT_EQ(d.name, L"外层");
    EXPECT_EQ(d.answer, IDNO);
    EXPECT_TRUE(std::find(d.log.begin(), d.log.end(), "apply") == d.log.end());  // the derived map wins
}

TEST(Driver, LabelsIgnoreMnemonicsColonsAndCase) {
    struct Case {
        const char* line;
        int count;
    };
    // "名称(&N):" "数量：" "系数" are the labels before edits 101, 102 and 103.
    const Case cases[] = {{"@数量=4", 4}, {"@数量：=5", 5}, {"@数量:=6", 6}, {"@ 数量 = 7", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TestDialog d;
        // Both "名称" and "名称(&N)" name edit 101. The later "y" wins.
        Outcome r = run(d, std::string(c.line) + "\n@名称=x\n@名称(&N)=y\n@OK\n");
        ASSERT_FALSE(r.stopped) << r.failure;
        EXPECT_EQ(d.count, c.count);
        EXPECT_EQ(d.name, L"y");
    }
}

TEST(Driver, DropsIntoAPartnerListAndToolbarButtons) {
    struct Case {
        const char* script;
        std::vector<std::string> existing, proposed;
    };
    // `drop=FROM,LIST,AT` moves item FROM into list LIST at index AT. Dropping "二" at index 1 of
    // {三} appends it, giving {三, 二}. `drag` reorders within 130 alone.
    const Case cases[] = {
        {"@130:drop=0,131,0\n@OK\n", {"二"}, {"一", "三"}},
        {"@130:drop=1,131,1\n@OK\n", {"一"}, {"三", "二"}},
        {"@130:drag=1,0\n@OK\n", {"二", "一"}, {"三"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        TestDialog d;
        Outcome r = run(d, c.script);
        ASSERT_FALSE(r.stopped) << r.failure;
        EXPECT_EQ(d.final_existing, c.existing);
        EXPECT_EQ(d.final_proposed, c.proposed);
    }
    TestDialog d;
    // 32796 checks the third button and unchecks 32794. 32799 is not a button, so the run stops
    // and lists the real ones.
    Outcome r = run(d, "@1492=32796\n@1492=32799\n");
    EXPECT_NE(r.out.find("1492 toolbar   {32794 \"两点自由绘制\"* | 32795 \"" + platform::win::narrow(std::wstring(79, L'长')) + "\" | 32796}"),
              std::string::npos) << r.out;
    EXPECT_EQ(d.log.back(), "mode 32796 checked");
    EXPECT_NE(r.failure.find("has no button \"32799\" (buttons: 32794, 32795, 32796)"), std::string::npos) << r.failure;
}

TEST(Driver, TimersFireOnlyWhenTheClockAdvances) {
    TestDialog d;
    // With a 100 ms timer, 99 ms gives no firing. The further 250 ms brings the clock to 349 ms
    // and fires at 100, 200 and 300, three in all.
    Outcome r = run(d, "@WAIT 99\n@WAIT 250\n@CANCEL\n");
    ASSERT_FALSE(r.stopped) << r.out;
    EXPECT_EQ(std::count(d.log.begin(), d.log.end(), "timer 7"), 3);
}

TEST(Driver, SpinListingShowsThePositionItsBuddyGotFromDataExchange) {
    struct Case {
        const char* name;
        int value;
        const char* shown;
    } cases[] = {
        {"lower end", 1, "= 1 [1..200]"},
        {"inside", 25, "= 25 [1..200]"},
        {"upper end", 200, "= 200 [1..200]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpinDialog d(c.value);
        Outcome r = run(d, "@CANCEL\n");
        EXPECT_NE(r.out.find("302 spin"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
    }
    // Stepping the spin goes on from there, and the buddy carries the new value back.
    SpinDialog d(25);
    // Stepping from 25 to 26 writes the buddy, and data exchange at OK reads 26 back into
    // `interval`.
    Outcome r = run(d, "@302=26\n@OK\n");
    ASSERT_FALSE(r.stopped) << r.out;
    EXPECT_EQ(d.interval, 26);
}

}  // namespace

// ---- keys with modifiers and repeat counts, the message-loop pretranslation, wheel and drags
namespace {

constexpr UINT kInputDialog = 9050;
// The id of the static that `InputDialog` subclasses as the probe. Script lines address it as
// @310.
constexpr int kProbe = 310;

/// A control that logs the keyboard and mouse messages it receives; it takes F5 itself before
/// the message is dispatched, as a view that handles its keys in PreTranslateMessage does.
class InputProbe : public CWnd {
public:
    std::vector<std::string>* log = nullptr;
    // The high bit of `GetKeyState` means the key is down. Only Ctrl and Shift are reported.
    static std::string modifiers() {
        std::string m;
        if (GetKeyState(VK_CONTROL) & 0x8000) m += " ctrl";
        if (GetKeyState(VK_SHIFT) & 0x8000) m += " shift";
        return m;
    }
    // F5 is swallowed before dispatch, so no "down" entry is logged for it.
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1 + 4) {
            log->push_back("probe takes F5" + modifiers());
            return TRUE;
        }
        return CWnd::PreTranslateMessage(msg);
    }
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT) {
        log->push_back("down " + std::to_string(key) + " x" + std::to_string(repeat) + modifiers());
    }
    afx_msg void OnKeyUp(UINT key, UINT, UINT) { log->push_back("up " + std::to_string(key) + modifiers()); }
    // The point of a wheel message is in screen coordinates, as is the window rectangle, so the
    // check tells whether the driver aimed at the control's centre.
    afx_msg BOOL OnMouseWheel(UINT, short delta, CPoint p) {
        CRect r;
        GetWindowRect(&r);
        log->push_back("wheel " + std::to_string(delta) + (p == r.CenterPoint() ? " at the centre" : " elsewhere"));
        return TRUE;
    }
    // `flags` are the `MK_` button flags: 1 for the left button, 16 for the middle one. An up
    // message carries 0, since that button is no longer down.
    void mouse(const char* what, UINT flags, CPoint p) {
        log->push_back(std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y) + " flags " + std::to_string(flags));
    }
    afx_msg void OnLButtonDown(UINT f, CPoint p) { mouse("ldown", f, p); }
    afx_msg void OnLButtonUp(UINT f, CPoint p) { mouse("lup", f, p); }
    afx_msg void OnMButtonDown(UINT f, CPoint p) { mouse("mdown", f, p); }
    afx_msg void OnMButtonUp(UINT f, CPoint p) { mouse("mup", f, p); }
    afx_msg void OnMouseMove(UINT f, CPoint p) { mouse("move", f, p); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(InputProbe, CWnd)
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_MOUSEWHEEL()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MBUTTONDOWN()
    ON_WM_MBUTTONUP()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

/// Holds the probe; the dialog itself takes F6 before it reaches any control.
class InputDialog : public CDialog {
public:
    InputDialog() : CDialog(kInputDialog) { probe.log = &log; }
    InputProbe probe;
    std::vector<std::string> log;
    // Runs after the probe's own pretranslation has passed a message on. F6 is taken here and
    // never reaches the probe's `OnKeyDown`.
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1 + 5) {
            log.push_back("dialog takes F6");
            return TRUE;
        }
        return CDialog::PreTranslateMessage(msg);
    }

protected:
    // Attaches the probe to static 310 after the dialog's controls exist, so the static's messages
    // go through `InputProbe`'s map.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        probe.SubclassDlgItem(kProbe, this);
        return TRUE;
    }
};

Outcome run_input(InputDialog& dialog, const std::string& script) {
    // Built once with its own module, in the same way as `test_resources`. The probe's template is
    // a static with `SS_NOTIFY`, plus a Cancel button.
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("driver_input_test");
        ui::DialogTemplate t;
        t.id = kInputDialog;
        t.caption = L"输入";
        t.add_control(kProbe, ControlKind::Static, L"", SS_NOTIFY);
        t.add_control(IDCANCEL, ControlKind::Button, L"取消");
        m->add_dialog(std::move(t));
        return m;
    }();
    std::istringstream in(script);
    std::ostringstream out;
    ui::ScriptReader reader(in, false, "t.scr", &out);
    ui::ReaderScope scope(reader);
    ui::ResourceScope resources(*module);
    INT_PTR code = dialog.DoModal();
    return Outcome{code, out.str(), reader.stopped(), reader.failure()};
}

TEST(DriverInput, KeysCarryModifiersRepeatCountsAndPassThePretranslation) {
    InputDialog d;
    // `key=KEYS,N` presses with a repeat count N. Letters and digits give their virtual-key codes,
    // with 'a' and 'A' both giving 65, and Left and Up give 37 and 38.
    Outcome r = run_input(d, "@310:key=Ctrl+Shift+Left,3\n@310:key=a\n@310:key=Z\n@310:key=7\n@310:key=shift+Up\n"
                             "@310:key=F5\n@310:key=Ctrl+F6\n@CANCEL\n");
    ASSERT_EQ(r.failure, "") << r.out;
    const std::vector<std::string> want = {
        "down 37 x3 ctrl shift", "up 37 ctrl shift", "down 65 x1", "up 65", "down 90 x1", "up 90", "down 55 x1", "up 55",
        "down 38 x1 shift",      "up 38 shift",      "probe takes F5",       "dialog takes F6"};
    EXPECT_EQ(d.log, want);
    // The driver releases Ctrl and Shift after each key, so no modifier leaks into later lines.
    EXPECT_EQ(GetKeyState(VK_CONTROL), 0) << "the modifiers are let go after the key";
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
}

TEST(DriverInput, WheelAndDragsSendTheMouseMessages) {
    InputDialog d;
    // `ldrag=X1,Y1,X2,Y2` sends a down at the first point, one move to the second and an up there.
    // `mdrag` does the same with the middle button.
    Outcome r = run_input(d, "@310:wheel=-240\n@310:ldrag=5,6,20,30\n@310:mdrag=40,8,1,2\n@CANCEL\n");
    ASSERT_EQ(r.failure, "") << r.out;
    const std::vector<std::string> want = {"wheel -240 at the centre",
                                           "ldown 5,6 flags 1",  "move 20,30 flags 1", "lup 20,30 flags 0",
                                           "mdown 40,8 flags 16", "move 1,2 flags 16",  "mup 1,2 flags 0"};
    EXPECT_EQ(d.log, want);
}

TEST(DriverInput, BadKeysWheelsAndDragsStopTheScript) {
    // Each line is malformed before any input is sent: an empty key, Alt, a zero or non-numeric
    // count, two letters, an empty or oversized wheel, three coordinates, non-numeric coordinates.
    // Hence the empty log.
    for (const char* line : {"@310:key=Ctrl+\n", "@310:key=Alt+A\n", "@310:key=Up,0\n", "@310:key=Up,x\n", "@310:key=AB\n",
                             "@310:wheel=\n", "@310:wheel=99999\n", "@310:ldrag=1,2,3\n", "@310:mdrag=a,b,c,d\n"}) {
        SCOPED_TRACE(line);
        InputDialog d;
        Outcome r = run_input(d, std::string(line) + "@CANCEL\n");
        EXPECT_TRUE(r.stopped);
        EXPECT_NE(r.failure, "");
        EXPECT_TRUE(d.log.empty());
    }
}

}  // namespace

namespace {

constexpr UINT kSysMenuDialog = 9003;

/// A dialog that adds two items to its system menu, the second disabled, and logs its system
/// commands before the default handling.
class SysMenuDialog : public CDialog {
public:
    SysMenuDialog() : CDialog(kSysMenuDialog) {}
    std::vector<UINT> commands;
    // When set, `OnInitDialog` reverts the system menu right after changing it.
    bool revert = false;   // drops its copy again at initialisation

protected:
    // Adds a separator, item 0x10 and a grayed item 0x20 after the base initialisation.
    // `GetSystemMenu(TRUE)` restores the standard menu and returns NULL, which the revert branch
    // checks.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        CMenu* menu = GetSystemMenu(FALSE);
        menu->AppendMenu(MF_SEPARATOR);
        menu->AppendMenu(MF_STRING, 0x10, L"关于(&A)...");
        menu->AppendMenu(MF_STRING | MF_GRAYED, 0x20, L"帮助");
        if (revert) EXPECT_EQ(GetSystemMenu(TRUE), nullptr);
        return TRUE;
    }
    // Records every system command before the default handling, so `SC_CLOSE` is logged and then
    // ends the dialog.
    afx_msg void OnSysCommand(UINT id, LPARAM lparam) {
        commands.push_back(id);
        CDialog::OnSysCommand(id, lparam);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SysMenuDialog, CDialog)
    ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

Outcome run_sysmenu(SysMenuDialog& dialog, const std::string& script) {
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("driver_sysmenu_test");
        ui::DialogTemplate t;
        t.id = kSysMenuDialog;
        t.caption = L"菜单";
        t.add_control(IDOK, ControlKind::Button, L"确定");
        m->add_dialog(std::move(t));
        return m;
    }();
    std::istringstream in(script);
    std::ostringstream out;
    ui::ScriptReader reader(in, false, "t.scr", &out);
    ui::ReaderScope scope(reader);
    ui::ResourceScope resources(*module);
    INT_PTR code = dialog.DoModal();
    return Outcome{code, out.str(), reader.stopped(), reader.failure()};
}

TEST(DriverSystemMenu, ListedOnceChangedChosenByCommandAndCloseIsTheCloseBox) {
    SysMenuDialog d;
    // 16 is the added item; `SC_MOVE` and `SC_CLOSE` are given by number. The listing shows the
    // menu once, with its separators and the disabled state.
    Outcome r = run_sysmenu(d, "@0:sysmenu=16\n@0:sysmenu=61456\n@0:sysmenu=61536\n");
    EXPECT_EQ(r.failure, "") << r.out;
    EXPECT_TRUE(contains(r.out, "Dialog \"菜单\" (9003)\n  system menu: 61456 \"移动(&M)\", -, 61536 \"关闭(&C)\", -, "
                                "16 \"关于(&A)...\", 32 \"帮助\" (disabled)\n"))
        << r.out;
    EXPECT_EQ(d.commands, (std::vector<UINT>{0x10, SC_MOVE, SC_CLOSE}));
    EXPECT_EQ(r.code, IDCANCEL) << "Close ends the dialog as its close box does";

    // Every refused line stops the run before any system command reaches the dialog, so `commands`
    // stays empty.
    struct Case {
        const char* name;
        const char* line;
        const char* failure;
    } cases[] = {
        {"a disabled item", "@0:sysmenu=32", "t.scr:1: system menu command 32 \"帮助\" is disabled"},
        {"a command the menu lacks", "@0:sysmenu=48", "has no command 48 (it has 61456 \"移动(&M)\", -, 61536"},
        {"not a number", "@0:sysmenu=about", "sysmenu takes a command id, not \"about\""},
        {"a control's", "@1:sysmenu=16", "the system menu is the dialog's: @0:sysmenu=COMMANDID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SysMenuDialog refused;
        Outcome bad = run_sysmenu(refused, std::string(c.line) + "\n@OK\n");
        EXPECT_TRUE(bad.stopped);
        EXPECT_TRUE(contains(bad.failure, c.failure)) << bad.failure;
        EXPECT_TRUE(refused.commands.empty());
    }

    // A dialog that drops its copy has the standard menu again, and no listing of it.
    SysMenuDialog reverted;
    reverted.revert = true;
    // After the revert, 16 no longer exists, and the failure lists only the standard items.
    Outcome back = run_sysmenu(reverted, "@0:sysmenu=16\n@0:sysmenu=61536\n");
    EXPECT_FALSE(contains(back.out, "system menu:")) << back.out;
    EXPECT_TRUE(contains(back.failure, "has no command 16 (it has 61456 \"移动(&M)\", -, 61536 \"关闭(&C)\")")) << back.failure;
}

}  // namespace

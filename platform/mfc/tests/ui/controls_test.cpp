// Default behaviour of the controls that ported code relies on: edit messages, list and combo
// operations, trees, spins, tooltips and message-map routing.
#include <gtest/gtest.h>

#include "platform/mfc/ui/controls.h"
#include "platform/mfc/ui/dialog.h"

namespace {

/// A parent window that records the notifications of its children.
class Recorder : public CWnd {
public:
    // Each notification is stored as (code, id), taken from the high and low words of WPARAM.
    std::vector<std::pair<UINT, int>> commands;  // (code, id)
    // A top-level window with no parent, which the tests use as the parent of the controls they
    // create.
    Recorder() { CWnd::Create(L"Recorder", L"", WS_VISIBLE, CRect(), nullptr, 0); }
    BOOL OnCommand(WPARAM w, LPARAM l) override {
        commands.emplace_back(HIWORD(w), LOWORD(w));
        // The base call lets normal routing go on after the notification has been recorded.
        return CWnd::OnCommand(w, l);
    }
    // Counts the notifications with a given code, whatever control sent them.
    int count(UINT code) const {
        return static_cast<int>(std::count_if(commands.begin(), commands.end(), [&](auto& c) { return c.first == code; }));
    }
};

std::wstring text_of(CWnd& w) {
    CString t;
    w.GetWindowText(t);
    return t.str();
}

TEST(Edit, TypingBackspaceDeleteAndStyles) {
    struct Case {
        const char* name;
        DWORD style;
        const wchar_t* start;
        int sel_from, sel_to;
        std::vector<std::pair<UINT, WPARAM>> keys;  // (WM_CHAR or WM_KEYDOWN, code)
        const wchar_t* result;
        UINT limit;
    };
    // The selection 1 to 3 covers "bc", so typing X gives aXdef. With the limit at 3, "ab" accepts
    // c and then refuses d.
    const Case cases[] = {
        {"type over the selection", 0, L"abcdef", 1, 3, {{WM_CHAR, L'X'}}, L"aXdef", 0},
        {"backspace with an empty selection", 0, L"abc", 2, 2, {{WM_CHAR, VK_BACK}}, L"ac", 0},
        {"backspace at the start", 0, L"abc", 0, 0, {{WM_CHAR, VK_BACK}}, L"abc", 0},
        {"delete key removes the next character", 0, L"abc", 1, 1, {{WM_KEYDOWN, VK_DELETE}}, L"ac", 0},
        {"number edit refuses letters", ES_NUMBER, L"", 0, 0, {{WM_CHAR, L'1'}, {WM_CHAR, L'a'}, {WM_CHAR, L'2'}}, L"12", 0},
        {"read-only edit ignores typing", ES_READONLY, L"ro", 0, 2, {{WM_CHAR, L'x'}, {WM_KEYDOWN, VK_DELETE}}, L"ro", 0},
        {"limit stops typing", 0, L"ab", 2, 2, {{WM_CHAR, L'c'}, {WM_CHAR, L'd'}}, L"abc", 3},
        {"upper case", ES_UPPERCASE, L"", 0, 0, {{WM_CHAR, L'q'}}, L"Q", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder parent;
        CEdit edit;
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | c.style, CRect(), &parent, 5));
        edit.SetWindowText(c.start);
        // Setting the text from code does not set the modified flag.
        EXPECT_FALSE(edit.GetModify());
        if (c.limit) edit.SetLimitText(c.limit);
        edit.SetSel(c.sel_from, c.sel_to);
        // lParam 1 is the repeat count of each key.
        for (auto [msg, code] : c.keys) edit.SendMessage(msg, code, 1);
        EXPECT_EQ(text_of(edit), c.result);
    }
}

TEST(Edit, ReplaceSelectionNotifiesButLeavesTheModifiedFlag) {
    Recorder parent;
    CEdit edit;
    edit.Create(WS_CHILD | WS_VISIBLE, CRect(), &parent, 5);
    edit.SetWindowText(L"00:00");
    EXPECT_EQ(parent.count(EN_CHANGE), 1);  // setting the text notifies too
    edit.SetSel(3, 4);
    // SetSel(3, 4) selects the 0 at index 3, and replacing it with 3 gives 00:30 with the caret
    // just after it, at 4.
    edit.ReplaceSel(L"3");
    EXPECT_EQ(text_of(edit), L"00:30");
    EXPECT_FALSE(edit.GetModify());
    EXPECT_EQ(parent.count(EN_CHANGE), 2);
    int s = 0, e = 0;
    edit.GetSel(s, e);
    EXPECT_EQ(s, 4);
    EXPECT_EQ(e, 4);
    // SetSel(0, -1) selects everything, so the end of the selection is the text length, 5.
    edit.SetSel(0, -1);
    edit.GetSel(s, e);
    EXPECT_EQ(e, 5);
    EXPECT_EQ(edit.LineLength(), 5);
}

// A dialog that refreshes its controls on every change of an edit: writing the value the edit
// already shows must leave it alone, or the next key lands in front of the digits typed so far.
TEST(Edit, DataExchangeLeavesAnEditThatAlreadyShowsTheValue) {
    struct Case {
        const char* name;
        const wchar_t* shown;
        int value;
        const wchar_t* after;
        int caret, changes;
    };
    // When the text already shows the value, it is left as it is and no change is notified. Any
    // other text, even "01" for 1, is rewritten once, with the caret at the end.
    const Case cases[] = {
        {"same value", L"1", 1, L"1", 1, 0},
        {"new value: caret at the end", L"1", 25, L"25", 2, 1},
        {"same number, other text", L"01", 1, L"1", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder parent;
        CEdit edit;
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(), &parent, 5));
        edit.SendMessage(WM_CHAR, c.shown[0], 1);
        if (c.shown[1]) edit.SendMessage(WM_CHAR, c.shown[1], 1);
        // Only the changes made by the data exchange are compared, so the ones caused by typing
        // are counted first.
        const int typed = parent.count(EN_CHANGE);
        int value = c.value;
        // FALSE is the direction from variable to control, so DDX_Text writes value into the edit.
        CDataExchange out(&parent, FALSE);
        DDX_Text(&out, 5, value);
        EXPECT_EQ(text_of(edit), c.after);
        EXPECT_EQ(parent.count(EN_CHANGE) - typed, c.changes);
        int s = -1, e = -1;
        edit.GetSel(s, e);
        EXPECT_EQ(s, c.caret);
        EXPECT_EQ(e, c.caret);
        // The next key goes after the digits shown.
        edit.SendMessage(WM_CHAR, L'7', 1);
        EXPECT_EQ(text_of(edit), std::wstring(c.after) + L"7");
    }
}

TEST(ComboAndList, ItemsSelectionAndSearch) {
    Recorder parent;
    CComboBox sorted, list;
    // CBS_SORT makes AddString keep the items in order, so "a" ends up at index 0.
    sorted.Create(WS_CHILD | CBS_DROPDOWNLIST | CBS_SORT, CRect(), &parent, 1);
    list.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(), &parent, 2);
    for (const wchar_t* t : {L"c", L"a", L"b"}) sorted.AddString(t);
    CString first;
    sorted.GetLBText(0, first);
    EXPECT_EQ(first, L"a");
    for (const wchar_t* t : {L"Nanjing", L"Beijing", L"配置管理器..."}) list.AddString(t);
    // Starting from -1 searches from the first item. FindString matches a prefix and
    // FindStringExact the whole text, both ignoring case.
    EXPECT_EQ(list.FindString(-1, L"bei"), 1);  // prefix, case ignored
    EXPECT_EQ(list.FindStringExact(-1, L"nanjing"), 0);
    EXPECT_EQ(list.FindString(-1, L"x"), CB_ERR);
    EXPECT_EQ(list.SetCurSel(1), 1);
    EXPECT_EQ(text_of(list), L"Beijing");
    list.SetWindowText(L"配置管理器...");  // a drop-down list selects the item it is given
    EXPECT_EQ(list.GetCurSel(), 2);
    // Text that matches no item leaves the current selection where it was.
    list.SetWindowText(L"nowhere");
    EXPECT_EQ(list.GetCurSel(), 2);
    // Deleting an item in front of the selection moves the selection down by one, from 2 to 1;
    // deleting the selected item clears it.
    list.DeleteString(0);
    EXPECT_EQ(list.GetCurSel(), 1);
    list.DeleteString(1);
    EXPECT_EQ(list.GetCurSel(), -1);
    EXPECT_EQ(list.SetCurSel(5), CB_ERR);
    EXPECT_TRUE(parent.commands.empty());  // programmatic changes do not notify

    CListBox box;
    box.Create(WS_CHILD | WS_VISIBLE, CRect(), &parent, 3);
    box.AddString(L"x");
    // Inserting at 0 moves "x" to index 1, which is the item that gets the data 42.
    box.InsertString(0, L"w");
    box.SetItemData(1, 42);
    EXPECT_EQ(box.GetItemData(1), 42u);
    // An index past the end fails, while -1 appends, which here gives index 2.
    EXPECT_EQ(box.InsertString(9, L"bad"), LB_ERR);
    EXPECT_EQ(box.InsertString(-1, L"end"), 2);
}

TEST(Tree, InsertSelectAndNavigate) {
    Recorder parent;
    CTreeCtrl tree;
    tree.Create(WS_CHILD | WS_VISIBLE, CRect(), &parent, 7);
    HTREEITEM root = tree.InsertItem(L"砚衡材质库", 3, 3);
    HTREEITEM lib = tree.InsertItem(L"lib", 0, 0, root);
    HTREEITEM a = tree.InsertItem(L"A", 1, 2, lib);
    HTREEITEM b = tree.InsertItem(L"B", 1, 2, a);
    // This overload takes the text, the parent and the item to insert after; TVI_FIRST makes "0"
    // the first child of lib.
    HTREEITEM first = tree.InsertItem(L"0", lib, TVI_FIRST);
    EXPECT_EQ(tree.GetChildItem(lib), first);
    EXPECT_EQ(tree.GetNextSiblingItem(first), a);
    EXPECT_EQ(tree.GetParentItem(b), a);
    // Five items: root, lib, "0", A and B.
    EXPECT_EQ(tree.GetCount(), 5u);
    EXPECT_TRUE(tree.SelectItem(b));
    EXPECT_EQ(tree.GetSelectedItem(), b);
    EXPECT_TRUE(tree.DeleteItem(a));  // takes its child and the selection along
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
    // Deleting A also removed B, leaving 5 - 2 = 3.
    EXPECT_EQ(tree.GetCount(), 3u);
    EXPECT_EQ(tree.GetItemText(b), L"");  // a deleted item is no longer known
    EXPECT_FALSE(tree.SetItemText(b, L"x"));
}

TEST(SpinAndTooltip, RangesPositionsAndDelays) {
    Recorder parent;
    CEdit buddy;
    buddy.Create(WS_CHILD | WS_VISIBLE, CRect(), &parent, 1037);
    CSpinButtonCtrl spin;
    spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_AUTOBUDDY, CRect(), &parent, 1044);
    // UDS_AUTOBUDDY takes the previous sibling as the buddy, here the edit created just before the
    // spin.
    EXPECT_EQ(spin.GetBuddy(), &buddy);
    // UDM_SETRANGE takes the maximum in the low word and the minimum in the high word, so this
    // sets 1 to 200.
    spin.SendMessage(UDM_SETRANGE, 0, MAKELONG(200, 1));
    int lo = 0, hi = 0;
    spin.GetRange(lo, hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 200);
    // 500 is clamped to 200, and UDS_SETBUDDYINT writes the position into the buddy as text.
    spin.SetPos(500);
    EXPECT_EQ(spin.GetPos(), 200);
    EXPECT_EQ(text_of(buddy), L"200");

    CToolTipCtrl tips;
    ASSERT_TRUE(tips.Create(&parent));
    int autopop = static_cast<int>(tips.SendMessage(TTM_GETDELAYTIME, TTDT_AUTOPOP, 0));
    // The delay is four times the starting value, kept to 16 bits by LOWORD.
    tips.SendMessage(TTM_SETDELAYTIME, TTDT_AUTOPOP, LOWORD(autopop * 4));
    EXPECT_EQ(tips.GetDelayTime(TTDT_AUTOPOP), autopop * 4);
    EXPECT_TRUE(tips.AddTool(&buddy, L"层数"));
    // A null window cannot be a tool, and the spin was never added, so no tool info is found for
    // it.
    EXPECT_FALSE(tips.AddTool(nullptr, L"x"));
    TOOLINFO info;
    EXPECT_TRUE(tips.GetToolInfo(info, &buddy));
    EXPECT_FALSE(tips.GetToolInfo(info, &spin));
}

/// Reflected notifications reach the control first; plain reflection stops them there.
class SelfSpin : public CSpinButtonCtrl {
public:
    int seen = 0;
    // The handler returns void, so this is the plain reflection that ends routing here; the
    // parent's handler for the same code never runs.
    afx_msg void OnDelta(NMHDR*, LRESULT* result) {
        ++seen;
        *result = 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SelfSpin, CSpinButtonCtrl)
    ON_NOTIFY_REFLECT(UDN_DELTAPOS, &SelfSpin::OnDelta)
END_MESSAGE_MAP()

class SpinParent : public CWnd {
public:
    int seen = 0;
    SpinParent() { CWnd::Create(L"SpinParent", L"", WS_VISIBLE, CRect(), nullptr, 0); }
    afx_msg void OnDelta(NMHDR*, LRESULT*) { ++seen; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SpinParent, CWnd)
    ON_NOTIFY(UDN_DELTAPOS, 9, &SpinParent::OnDelta)
END_MESSAGE_MAP()

TEST(MessageMaps, ReflectionGoesToTheControlBeforeItsParent) {
    SpinParent parent;
    SelfSpin spin;
    spin.Create(WS_CHILD | WS_VISIBLE, CRect(), &parent, 9);
    NMUPDOWN nm;
    nm.hdr.hwndFrom = spin.m_hWnd;
    nm.hdr.idFrom = 9;
    nm.hdr.code = UDN_DELTAPOS;
    // The notification names the spin as its sender, which is how it is reflected to the spin
    // before the parent's map is searched.
    parent.SendMessage(WM_NOTIFY, 9, reinterpret_cast<LPARAM>(&nm));
    EXPECT_EQ(spin.seen, 1);
    EXPECT_EQ(parent.seen, 0);
}

}  // namespace

// Whole-text, case-sensitive lookup in combo boxes and list boxes.
#include "insolar/shell/ui/list_helpers.h"

#include <gtest/gtest.h>

namespace {

class Parent : public CWnd {
public:
    Parent() { CWnd::Create(L"ListParent", L"", WS_VISIBLE, CRect(), nullptr, 0); }
};

struct Case {
    const wchar_t* text;
    int expected;  // index found, -1 for none
};

// Items: "北京", "Beijing", "beijing", "北京", "", "北京市"
const Case kCases[] = {
    {L"北京", 0},      // duplicates: the lower index wins
    {L"beijing", 2},   // case matters
    {L"BEIJING", -1},
    {L"北", -1},        // a prefix is not a match
    {L"", 4},          // empty matches only the empty item
    {L"北京市", 5},
};

template <class Box>
void fill(Box& box) {
    for (const wchar_t* t : {L"北京", L"Beijing", L"beijing", L"北京", L"", L"北京市"}) box.AddString(t);
}

TEST(ListHelpers, ComboFindAndSelect) {
    Parent parent;
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(), &parent, 10));
    EXPECT_EQ(FindComboString(combo, L"北京"), -1);
    EXPECT_FALSE(SelectComboString(combo, L"北京"));
    fill(combo);
    combo.SetCurSel(1);
    for (const Case& c : kCases) {
        SCOPED_TRACE(CString(c.text).GetString());
        EXPECT_EQ(FindComboString(combo, c.text), c.expected);
        const int before = combo.GetCurSel();
        EXPECT_EQ(SelectComboString(combo, c.text), c.expected >= 0);
        EXPECT_EQ(combo.GetCurSel(), c.expected >= 0 ? c.expected : before);
    }
}

TEST(ListHelpers, ListBoxFindAndSelect) {
    Parent parent;
    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD, CRect(), &parent, 11));
    EXPECT_EQ(FindListBoxString(list, L""), -1);
    EXPECT_FALSE(SelectListBoxString(list, L""));
    fill(list);
    list.SetCurSel(1);
    for (const Case& c : kCases) {
        SCOPED_TRACE(CString(c.text).GetString());
        EXPECT_EQ(FindListBoxString(list, c.text), c.expected);
        const int before = list.GetCurSel();
        EXPECT_EQ(SelectListBoxString(list, c.text), c.expected >= 0);
        EXPECT_EQ(list.GetCurSel(), c.expected >= 0 ? c.expected : before);
    }
}

}  // namespace

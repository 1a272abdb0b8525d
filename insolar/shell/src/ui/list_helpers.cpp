#include "insolar/shell/ui/list_helpers.h"

namespace {

// The count is asked again before every comparison: a reaction may change the box while we walk.
template <class Box, class GetText>
int find_item(Box& box, const CString& text, GetText get_text) {
    CString item;
    for (int i = 0; i < box.GetCount(); ++i) {
        get_text(box, i, item);
        if (item.Compare(text) == 0) return i;
    }
    return -1;
}

}  // namespace

int FindComboString(CComboBox& combo, CString text) {
    return find_item(combo, text, [](CComboBox& c, int i, CString& t) { c.GetLBText(i, t); });
}

bool SelectComboString(CComboBox& combo, CString text) {
    const int index = FindComboString(combo, text);
    if (index < 0) return false;
    combo.SetCurSel(index);
    return true;
}

int FindListBoxString(CListBox& list, CString text) {
    return find_item(list, text, [](CListBox& l, int i, CString& t) { l.GetText(i, t); });
}

bool SelectListBoxString(CListBox& list, CString text) {
    const int index = FindListBoxString(list, text);
    if (index < 0) return false;
    list.SetCurSel(index);
    return true;
}

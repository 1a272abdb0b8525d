/*
 * Finds and selects combo-box and list-box entries by exact text, prints numbers with %g, fills a
 * length combo and reads a number typed into a dialog field. FindComboString and FindListBoxString
 * share one search loop and differ only in how they read an entry's text. The Select functions
 * build on the Find functions. fill_length_combo and remember_length use SelectComboString, so a
 * value shown in the box is selected rather than added a second time.
 */
#include "insolar/shell/ui/list_helpers.h"

#include "platform/mfc/ui/common_dialogs.h"
#include "platform/mfc/ui/dialog.h"

#include <cwchar>

namespace {

// The count is asked again before every comparison: a reaction may change the box while we walk.
template <class Box, class GetText>
int find_item(Box& box, const CString& text, GetText get_text) {
    // One buffer is reused for every entry; get_text overwrites it on each pass.
    CString item;
    for (int i = 0; i < box.GetCount(); ++i) {
        get_text(box, i, item);
        // CString::Compare is exact and case-sensitive, and the first hit wins, so among duplicate
        // entries the lowest index is returned.
        if (item.Compare(text) == 0) return i;
    }
    // An empty box, or one without the text, gives -1; callers test for a negative result.
    return -1;
}

}  // namespace

int FindComboString(CComboBox& combo, CString text) {
    return find_item(combo, text, [](CComboBox& c, int i, CString& t) { c.GetLBText(i, t); });
}

bool SelectComboString(CComboBox& combo, CString text) {
    const int index = FindComboString(combo, text);
    // A miss leaves the box's current selection as it was.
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

namespace insolar::shell {

CString format_g(double value) {
    CString text;
    text.Format(L"%g", value);
    return text;
}

void fill_length_combo(CComboBox& combo, const std::vector<CString>& history, double first_mm, double last_mm,
                       double unit, double& value_mm) {
    combo.ResetContent();
    for (const CString& text : history) combo.AddString(text);
    // History entries come first, then one entry every 300 mm from first_mm to last_mm, scaled by
    // unit; for example first_mm 2700 and last_mm 3300 at unit 0.001 add "2.7", "3", "3.3". The
    // 1e-9 keeps last_mm in the list when repeated additions drift slightly past it.
    for (double v = first_mm; v <= last_mm + 1e-9; v += 300) combo.AddString(format_g(v * unit));
    CString current = format_g(value_mm * unit);
    // If the current value matches no entry, nothing is selected and the box's selection is left
    // as it was.
    SelectComboString(combo, current);
    // value_mm is rounded to what %g shows (six significant digits): 1234.5678 mm at unit 1
    // becomes "1234.57" and then 1234.57, so the stored value matches the text.
    value_mm = std::wcstod(current, nullptr) / unit;
}

void remember_length(CComboBox& combo, std::vector<CString>& history, double value) {
    CString text = format_g(value);
    // A value already in the box is only selected, so neither the box nor the history gets a
    // duplicate.
    if (SelectComboString(combo, text)) return;
    // New values go to the front of both the box and the history, so their order stays the same in
    // both.
    combo.InsertString(0, text);
    combo.SetCurSel(0);
    history.insert(history.begin(), text);
}

double read_length(CDataExchange* dx, int id) {
    CString text;
    DDX_Text(dx, id, text);
    const wchar_t* start = text;
    wchar_t* end = nullptr;
    double v = std::wcstod(start, &end);
    while (end && *end == L' ') ++end;
    // Trailing spaces were skipped above, so the field fails only when nothing parsed or other
    // characters follow the number; "12 " passes, "12a" and "" fail.
    if (end == start || (end && *end)) {
        AfxMessageBox(L"请输入一个数值。");
        // The message comes before Fail, which throws; the caller's UpdateData then returns FALSE
        // and v is never used.
        dx->Fail();
    }
    return v;
}

}  // namespace insolar::shell

// Operations of the standard controls over the window state. Programmatic changes send no
// notifications, as on Windows; the driver sends them when it acts as the user.
#include "platform/mfc/ui/controls.h"

#include <algorithm>
#include <cwctype>

#include "window_internal.h"

using namespace ui::detail;
using ui::ControlKind;

namespace {

// The qualified call reaches CWnd's own Create, not the control's Create overload, and takes the
// window class name from the control kind.
BOOL create_control(CWnd* wnd, ControlKind kind, LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return wnd->CWnd::Create(ui::class_name_of(kind), text, style, rect, parent, id);
}

// An empty prefix matches any string, and a prefix longer than s fails at the first index past s's
// end. Each character is compared after std::towlower, so "OPEN" is a prefix of "open file".
bool starts_with_nocase(const std::wstring& s, const wchar_t* prefix) {
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= s.size() || std::towlower(s[i]) != std::towlower(prefix[i])) return false;
    return true;
}

// Lengths are compared first, so the loop can index both strings up to n. Characters are compared
// after std::towlower.
bool equals_nocase(const std::wstring& s, const wchar_t* t) {
    size_t n = std::wcslen(t);
    if (s.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::towlower(s[i]) != std::towlower(t[i])) return false;
    return true;
}

// Returns the index of the first matching item, or -1 when the handle is not live, the text is
// null or nothing matches. An empty list skips the loop, so the modulo never divides by zero.
int find_item(HWND h, int start_after, LPCTSTR text, bool exact) {
    if (!is_live(h) || !text) return -1;
    int n = static_cast<int>(h->items.size());
    for (int k = 1; k <= n; ++k) {
        // The search starts just after start_after and wraps round, ending on start_after itself.
        // With n = 5 and start_after = 2 it visits 3, 4, 0, 1, 2.
        int i = (start_after + k + n) % n;
        // Any negative start_after searches the whole list from item 0 in order.
        if (start_after < 0) i = k - 1;
        const std::wstring& t = h->items[static_cast<size_t>(i)].text;
        if (exact ? equals_nocase(t, text) : starts_with_nocase(t, text)) return i;
    }
    return -1;
}

// Returns the index the item landed at, or -1 when the handle is not live or an explicit index
// lies past the end. A null text is stored as an empty item.
int insert_item(HWND h, int index, LPCTSTR text, bool sorted) {
    if (!is_live(h)) return -1;
    std::wstring t = text ? text : L"";
    int n = static_cast<int>(h->items.size());
    // Sorted lists ignore the requested index. The scan moves past every item that compares less
    // than or equal to t by case-sensitive ordinal order, so an equal string goes after existing
    // copies.
    if (sorted) {
        index = 0;
        while (index < n && h->items[static_cast<size_t>(index)].text.compare(t) <= 0) ++index;
    } else if (index < 0 || index > n) {
        if (index > n) return -1;
        index = n;
    }
    h->items.insert(h->items.begin() + index, ListItem{t, 0, false});
    // Keeps the selection on the same item once later items shift. With cur_sel 1 and an insert at
    // 1, cur_sel becomes 2. An unselected -1 stays -1, because index is never negative here.
    if (h->cur_sel >= index) ++h->cur_sel;
    return index;
}

// The index is unsigned, so a negative argument turns into a huge value and is rejected as out of
// range. On success the method returns the number of items left.
int delete_item(HWND h, UINT index) {
    if (!is_live(h) || index >= h->items.size()) return -1;
    h->items.erase(h->items.begin() + index);
    int i = static_cast<int>(index);
    // Deleting the selected item clears the selection. Deleting an item above it moves cur_sel
    // down by one so it still names the same item.
    if (h->cur_sel == i) h->cur_sel = -1;
    else if (h->cur_sel > i) --h->cur_sel;
    return static_cast<int>(h->items.size());
}

}  // namespace

// Registers run-time class information for each control. CDragListBox is registered under
// CListBox, so IsKindOf checks for CListBox also accept it.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CDragListBox, CListBox)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

// ---- CStatic
BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return create_control(this, ControlKind::Static, text, style, rect, parent, id);
}
// The new bitmap is stored and the previous one is returned to the caller by the swap. The old
// handle is not released here.
HBITMAP CStatic::SetBitmap(HBITMAP bitmap) {
    if (!is_live(m_hWnd)) return nullptr;
    std::swap(bitmap, m_hWnd->bitmap);
    return bitmap;
}
HBITMAP CStatic::GetBitmap() const { return is_live(m_hWnd) ? m_hWnd->bitmap : nullptr; }

// ---- CButton
BOOL CButton::Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // The button kind is taken from the type bits of the style. The four check-box types, the two
    // radio types and the group box each get their own kind, and all other types stay plain
    // buttons.
    DWORD type = style & BS_TYPEMASK;
    ControlKind kind = ControlKind::Button;
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE) kind = ControlKind::CheckBox;
    if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) kind = ControlKind::Radio;
    if (type == BS_GROUPBOX) kind = ControlKind::GroupBox;
    // The window is created under the generic button class, and the kind is written only after
    // Create succeeds, because m_hWnd is not valid before then.
    if (!CWnd::Create(L"Button", caption, style, rect, parent, id)) return FALSE;
    m_hWnd->kind = kind;
    return TRUE;
}
int CButton::GetCheck() const { return static_cast<int>(::SendMessage(m_hWnd, BM_GETCHECK, 0, 0)); }
void CButton::SetCheck(int check) { ::SendMessage(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(check), 0); }
UINT CButton::GetState() const { return static_cast<UINT>(::SendMessage(m_hWnd, BM_GETSTATE, 0, 0)); }
void CButton::SetState(BOOL highlight) { ::SendMessage(m_hWnd, BM_SETSTATE, static_cast<WPARAM>(highlight), 0); }
// Reports only the low 16 bits of the stored window style.
UINT CButton::GetButtonStyle() const { return is_live(m_hWnd) ? (m_hWnd->style & 0xFFFF) : 0; }
// The redraw flag is ignored, and the style goes through BM_SETSTYLE.
void CButton::SetButtonStyle(UINT style, BOOL) { ::SendMessage(m_hWnd, BM_SETSTYLE, style, 0); }
HBITMAP CButton::SetBitmap(HBITMAP bitmap) {
    if (!is_live(m_hWnd)) return nullptr;
    std::swap(bitmap, m_hWnd->bitmap);
    return bitmap;
}
HBITMAP CButton::GetBitmap() const { return is_live(m_hWnd) ? m_hWnd->bitmap : nullptr; }

// ---- CEdit
BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return create_control(this, ControlKind::Edit, L"", style, rect, parent, id);
}
// The two locals receive the selection ends through the pointers in wParam and lParam, and are
// then narrowed to int.
void CEdit::GetSel(int& start, int& end) const {
    DWORD s = 0, e = 0;
    ::SendMessage(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = static_cast<int>(s);
    end = static_cast<int>(e);
}
DWORD CEdit::GetSel() const { return static_cast<DWORD>(::SendMessage(m_hWnd, EM_GETSEL, 0, 0)); }
void CEdit::SetSel(int start, int end, BOOL no_scroll) {
    ::SendMessage(m_hWnd, EM_SETSEL, static_cast<WPARAM>(static_cast<INT_PTR>(start)), end);
    // Scrolls the caret into view unless the caller asks for no scrolling.
    if (!no_scroll) ::SendMessage(m_hWnd, EM_SCROLLCARET, 0, 0);
}
void CEdit::SetSel(DWORD selection, BOOL no_scroll) {
    // Each 16-bit half goes through short, so a half of 0xFFFF arrives as -1 rather than 65535.
    // The value 0xFFFF0000 becomes start 0 and end -1.
    SetSel(static_cast<short>(LOWORD(selection)), static_cast<short>(HIWORD(selection)), no_scroll);
}
void CEdit::ReplaceSel(LPCTSTR text, BOOL can_undo) {
    ::SendMessage(m_hWnd, EM_REPLACESEL, static_cast<WPARAM>(can_undo), reinterpret_cast<LPARAM>(text));
}
// Deletes the selection by replacing it with an empty string.
void CEdit::Clear() { ReplaceSel(L""); }
BOOL CEdit::GetModify() const { return static_cast<BOOL>(::SendMessage(m_hWnd, EM_GETMODIFY, 0, 0)); }
void CEdit::SetModify(BOOL modified) { ::SendMessage(m_hWnd, EM_SETMODIFY, static_cast<WPARAM>(modified), 0); }
void CEdit::SetLimitText(UINT max) { ::SendMessage(m_hWnd, EM_LIMITTEXT, max, 0); }
UINT CEdit::GetLimitText() const { return static_cast<UINT>(::SendMessage(m_hWnd, EM_GETLIMITTEXT, 0, 0)); }
BOOL CEdit::SetReadOnly(BOOL read_only) { return static_cast<BOOL>(::SendMessage(m_hWnd, EM_SETREADONLY, static_cast<WPARAM>(read_only), 0)); }
int CEdit::LineLength(int line) const {
    return static_cast<int>(::SendMessage(m_hWnd, EM_LINELENGTH, static_cast<WPARAM>(static_cast<INT_PTR>(line)), 0));
}
int CEdit::GetLineCount() const { return static_cast<int>(::SendMessage(m_hWnd, EM_GETLINECOUNT, 0, 0)); }
void CEdit::GetRect(LPRECT rect) const { ::SendMessage(m_hWnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(rect)); }
void CEdit::SetRect(LPCRECT rect) { ::SendMessage(m_hWnd, EM_SETRECT, 0, reinterpret_cast<LPARAM>(rect)); }
void CEdit::SetRectNP(LPCRECT rect) { ::SendMessage(m_hWnd, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(rect)); }

// ---- CComboBox
BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return create_control(this, ControlKind::ComboBox, L"", style, rect, parent, id);
}
// When the handle is not live, the count and selection getters return CB_ERR rather than 0.
int CComboBox::GetCount() const { return is_live(m_hWnd) ? static_cast<int>(m_hWnd->items.size()) : CB_ERR; }
int CComboBox::GetCurSel() const { return is_live(m_hWnd) ? m_hWnd->cur_sel : CB_ERR; }
// An index out of range, including -1, clears both the selection and the edit text and returns
// CB_ERR. A valid index copies that item's text into the edit text.
int CComboBox::SetCurSel(int index) {
    if (!is_live(m_hWnd)) return CB_ERR;
    if (index < 0 || index >= static_cast<int>(m_hWnd->items.size())) {
        m_hWnd->cur_sel = -1;
        m_hWnd->text.clear();
        return CB_ERR;
    }
    m_hWnd->cur_sel = index;
    m_hWnd->text = m_hWnd->items[static_cast<size_t>(index)].text;
    return index;
}
int CComboBox::AddString(LPCTSTR text) {
    if (!is_live(m_hWnd)) return CB_ERR;
    // Inserts in sorted place when the control has CBS_SORT, and otherwise appends.
    return insert_item(m_hWnd, -1, text, (m_hWnd->style & CBS_SORT) != 0);
}
// Never sorts, whatever the style. A negative index appends, and an index past the end fails.
int CComboBox::InsertString(int index, LPCTSTR text) { return insert_item(m_hWnd, index, text, false); }
int CComboBox::DeleteString(UINT index) { return delete_item(m_hWnd, index); }
// Clears the items, the selection and the edit text together.
void CComboBox::ResetContent() {
    if (!is_live(m_hWnd)) return;
    m_hWnd->items.clear();
    m_hWnd->cur_sel = -1;
    m_hWnd->text.clear();
}
// Copies the text and its terminator, so the buffer must hold size + 1 characters. With a null
// buffer nothing is copied and only the length comes back.
int CComboBox::GetLBText(int index, LPTSTR buffer) const {
    if (!is_live(m_hWnd) || index < 0 || index >= GetCount()) return CB_ERR;
    const std::wstring& t = m_hWnd->items[static_cast<size_t>(index)].text;
    if (buffer) std::copy(t.c_str(), t.c_str() + t.size() + 1, buffer);
    return static_cast<int>(t.size());
}
void CComboBox::GetLBText(int index, CString& text) const {
    if (!is_live(m_hWnd) || index < 0 || index >= GetCount()) { text.Empty(); return; }
    text = CString(m_hWnd->items[static_cast<size_t>(index)].text);
}
// Uses the null-buffer path of GetLBText to get the length alone.
int CComboBox::GetLBTextLen(int index) const { return GetLBText(index, nullptr); }
int CComboBox::FindString(int start_after, LPCTSTR prefix) const { return find_item(m_hWnd, start_after, prefix, false); }
int CComboBox::FindStringExact(int start_after, LPCTSTR text) const { return find_item(m_hWnd, start_after, text, true); }
// Runs a wrapping prefix search, then selects the match, which also copies the match into the edit
// text. When there is no match the current selection is left as it was.
int CComboBox::SelectString(int start_after, LPCTSTR prefix) {
    int i = FindString(start_after, prefix);
    if (i < 0) return CB_ERR;
    return SetCurSel(i);
}
DWORD_PTR CComboBox::GetItemData(int index) const {
    // A failure is returned as CB_ERR cast to DWORD_PTR, so it cannot be told apart from stored
    // data that has the same bit pattern.
    if (!is_live(m_hWnd) || index < 0 || index >= GetCount()) return static_cast<DWORD_PTR>(CB_ERR);
    return m_hWnd->items[static_cast<size_t>(index)].data;
}
int CComboBox::SetItemData(int index, DWORD_PTR data) {
    if (!is_live(m_hWnd) || index < 0 || index >= GetCount()) return CB_ERR;
    m_hWnd->items[static_cast<size_t>(index)].data = data;
    return 0;
}
void CComboBox::ShowDropDown(BOOL show) {
    if (is_live(m_hWnd)) m_hWnd->dropped = show != FALSE;
}
BOOL CComboBox::GetDroppedState() const { return is_live(m_hWnd) && m_hWnd->dropped; }
BOOL CComboBox::LimitText(int max) {
    if (!is_live(m_hWnd)) return FALSE;
    // A negative limit is stored as 0.
    m_hWnd->limit = static_cast<UINT>(std::max(max, 0));
    return TRUE;
}
DWORD CComboBox::GetEditSel() const {
    // Packs the start into the low word and the end into the high word, each cut to 16 bits.
    return is_live(m_hWnd) ? MAKELONG(static_cast<WORD>(m_hWnd->sel_start), static_cast<WORD>(m_hWnd->sel_end)) : 0;
}
// A negative start becomes 0, and a negative end becomes the text length. Both are capped at the
// length, so for "hello", SetEditSel(2, -1) selects characters 2 to 5.
BOOL CComboBox::SetEditSel(int start, int end) {
    if (!is_live(m_hWnd)) return FALSE;
    int n = static_cast<int>(m_hWnd->text.size());
    m_hWnd->sel_start = start < 0 ? 0 : std::min(start, n);
    m_hWnd->sel_end = end < 0 ? n : std::min(end, n);
    return TRUE;
}

// ---- CListBox
BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return create_control(this, ControlKind::ListBox, L"", style, rect, parent, id);
}
int CListBox::GetCount() const { return is_live(m_hWnd) ? static_cast<int>(m_hWnd->items.size()) : LB_ERR; }
int CListBox::GetCurSel() const { return is_live(m_hWnd) ? m_hWnd->cur_sel : LB_ERR; }
int CListBox::SetCurSel(int index) {
    if (!is_live(m_hWnd)) return LB_ERR;
    // Every item's selection flag is cleared first, so at most one item is left selected after
    // this call.
    for (auto& item : m_hWnd->items) item.selected = false;
    if (index < 0 || index >= GetCount()) {
        m_hWnd->cur_sel = -1;
        return LB_ERR;  // also for -1, which clears the selection, as the list box answers
    }
    m_hWnd->cur_sel = index;
    m_hWnd->items[static_cast<size_t>(index)].selected = true;
    return index;
}
int CListBox::GetSel(int index) const {
    if (!is_live(m_hWnd) || index < 0 || index >= GetCount()) return LB_ERR;
    return m_hWnd->items[static_cast<size_t>(index)].selected ? 1 : 0;
}
int CListBox::SetSel(int index, BOOL select) {
    if (!is_live(m_hWnd)) return LB_ERR;
    // An index of -1 sets or clears the flag on every item and leaves cur_sel as it was.
    if (index == -1) {
        for (auto& item : m_hWnd->items) item.selected = select != FALSE;
        return 0;
    }
    if (index < 0 || index >= GetCount()) return LB_ERR;
    m_hWnd->items[static_cast<size_t>(index)].selected = select != FALSE;
    // Selecting an item makes it the current selection, while deselecting one leaves cur_sel
    // unchanged.
    if (select) m_hWnd->cur_sel = index;
    return 0;
}
int CListBox::GetSelCount() const {
    if (!is_live(m_hWnd)) return LB_ERR;
    return static_cast<int>(std::count_if(m_hWnd->items.begin(), m_hWnd->items.end(), [](const ListItem& i) { return i.selected; }));
}
// Writes the indices of selected items in ascending order, at most max_items of them. The items
// array must have room for that many.
int CListBox::GetSelItems(int max_items, LPINT items) const {
    if (!is_live(m_hWnd)) return LB_ERR;
    int n = 0;
    // The n < max_items test stops the writes at the caller's limit, and the return value is the
    // count written.
    for (int i = 0; i < GetCount() && n < max_items; ++i)
        if (m_hWnd->items[static_cast<size_t>(i)].selected) items[n++] = i;
    return n;
}
int CListBox::AddString(LPCTSTR text) {
    if (!is_live(m_hWnd)) return LB_ERR;
    // Inserts in sorted place when the style has LBS_SORT, and otherwise appends.
    return insert_item(m_hWnd, -1, text, (m_hWnd->style & LBS_SORT) != 0);
}
int CListBox::InsertString(int index, LPCTSTR text) { return insert_item(m_hWnd, index, text, false); }
int CListBox::DeleteString(UINT index) { return delete_item(m_hWnd, index); }
// Unlike the combo box, the list box also resets its scroll position to the first item.
void CListBox::ResetContent() {
    if (!is_live(m_hWnd)) return;
    m_hWnd->items.clear();
    m_hWnd->cur_sel = -1;
    m_hWnd->top_index = 0;
}
// Follows the same contract as CComboBox::GetLBText: it copies the text with its terminator, or
// with a null buffer reports only the length.
int CListBox::GetText(int index, LPTSTR buffer) const {
    if (!is_live(m_hWnd) || index < 0 || index >= GetCount()) return LB_ERR;
    const std::wstring& t = m_hWnd->items[static_cast<size_t>(index)].text;
    if (buffer) std::copy(t.c_str(), t.c_str() + t.size() + 1, buffer);
    return static_cast<int>(t.size());
}
void CListBox::GetText(int index, CString& text) const {
    if (!is_live(m_hWnd) || index < 0 || index >= GetCount()) { text.Empty(); return; }
    text = CString(m_hWnd->items[static_cast<size_t>(index)].text);
}
int CListBox::GetTextLen(int index) const { return GetText(index, nullptr); }
int CListBox::FindString(int start_after, LPCTSTR prefix) const { return find_item(m_hWnd, start_after, prefix, false); }
int CListBox::FindStringExact(int start_after, LPCTSTR text) const { return find_item(m_hWnd, start_after, text, true); }
// The match becomes the only selected item through SetCurSel.
int CListBox::SelectString(int start_after, LPCTSTR prefix) {
    int i = FindString(start_after, prefix);
    return i < 0 ? LB_ERR : SetCurSel(i);
}
DWORD_PTR CListBox::GetItemData(int index) const {
    if (!is_live(m_hWnd) || index < 0 || index >= GetCount()) return static_cast<DWORD_PTR>(LB_ERR);
    return m_hWnd->items[static_cast<size_t>(index)].data;
}
int CListBox::SetItemData(int index, DWORD_PTR data) {
    if (!is_live(m_hWnd) || index < 0 || index >= GetCount()) return LB_ERR;
    m_hWnd->items[static_cast<size_t>(index)].data = data;
    return 0;
}
int CListBox::GetTopIndex() const { return is_live(m_hWnd) ? m_hWnd->top_index : 0; }
int CListBox::SetTopIndex(int index) {
    // The bound uses a count of at least 1, so index 0 is accepted even on an empty list.
    if (!is_live(m_hWnd) || index < 0 || index >= std::max(GetCount(), 1)) return LB_ERR;
    m_hWnd->top_index = index;
    return 0;
}
int CListBox::GetItemHeight(int) const { return kItemHeight; }
// The rectangle spans the full client width, and its vertical position is taken relative to the
// top index. With top index 3, item 5 starts 2 * kItemHeight down, and items above the top get a
// negative top.
int CListBox::GetItemRect(int index, LPRECT rect) const {
    if (!is_live(m_hWnd) || !rect || index < 0 || index >= GetCount()) return LB_ERR;
    CRect client;
    GetClientRect(&client);
    int top = (index - m_hWnd->top_index) * kItemHeight;
    *rect = RECT{0, top, client.Width(), top + kItemHeight};
    return 0;
}
// Only the y coordinate is used. A negative y returns 0 with outside left TRUE.
UINT CListBox::ItemFromPoint(CPoint point, BOOL& outside) const {
    outside = TRUE;
    if (!is_live(m_hWnd) || point.y < 0) return 0;
    // Rows are counted down from the top index. A point 2.5 rows down with top index 4 gives index
    // 6.
    int index = point.y / kItemHeight + m_hWnd->top_index;
    int n = GetCount();
    if (index < n) {
        outside = FALSE;
        return static_cast<UINT>(index);
    }
    // A point below the last item returns the last index, or 0 on an empty list, with outside
    // still TRUE.
    return static_cast<UINT>(std::max(n - 1, 0));
}

// ---- CDragListBox: the framework's drag behaviour.
int CDragListBox::ItemFromPt(CPoint point, BOOL) const {
    // The point is in screen coordinates. It is checked against the window rectangle before being
    // converted to client coordinates for the row lookup, and the BOOL argument is ignored.
    CRect r;
    GetWindowRect(&r);
    if (!r.PtInRect(point)) return -1;
    ScreenToClient(&point);
    BOOL outside = TRUE;
    UINT index = ItemFromPoint(point, outside);
    return outside ? -1 : static_cast<int>(index);
}
// Starts a drag by forgetting any earlier insert mark and recording the item under the point.
BOOL CDragListBox::BeginDrag(CPoint point) {
    m_nLast = -1;
    DrawInsert(ItemFromPt(point));
    return TRUE;
}
void CDragListBox::CancelDrag(CPoint) { DrawInsert(-1); }
// The move cursor is shown only while the point is over an existing item.
UINT CDragListBox::Dragging(CPoint point) {
    int index = ItemFromPt(point, FALSE);
    DrawInsert(index);
    return index >= 0 ? DL_MOVECURSOR : DL_STOPCURSOR;
}
void CDragListBox::Dropped(int source_index, CPoint point) {
    // The insert mark is cleared first, so it is gone even when the drop changes nothing.
    DrawInsert(-1);
    int dest = ItemFromPt(point, FALSE);
    // A drop on the source item or on the item just after it would put the item back where it was,
    // so nothing moves.
    if (source_index < 0 || dest < 0 || dest == source_index || dest == source_index + 1) return;
    CString text;
    GetText(source_index, text);
    // The item data is saved because InsertString creates a fresh item whose data is 0.
    DWORD_PTR data = GetItemData(source_index);
    DeleteString(static_cast<UINT>(source_index));
    // Deleting the source first shifts later items up by one. With source 1 and dest 4 in a..e,
    // dest becomes 3 and the result is a, c, d, b, e. The moved item always lands before an
    // existing item.
    if (source_index < dest) --dest;
    dest = InsertString(dest, text);
    SetItemData(dest, data);
    SetCurSel(dest);
}
// Only records the index of the insert mark in m_nLast and draws nothing.
void CDragListBox::DrawInsert(int index) { m_nLast = index; }

// ---- CDateTimeCtrl
BOOL CDateTimeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return create_control(this, ControlKind::DateTime, L"", style, rect, parent, id);
}
// Returns GDT_ERROR for a handle that is not live or a null output pointer, and GDT_NONE when the
// control holds no time. In the GDT_NONE case the output is left untouched.
DWORD CDateTimeCtrl::GetTime(LPSYSTEMTIME time) const {
    if (!is_live(m_hWnd) || !time) return GDT_ERROR;
    if (!m_hWnd->has_time) return GDT_NONE;
    *time = m_hWnd->time;
    return GDT_VALID;
}
BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME* time) {
    if (!is_live(m_hWnd)) return FALSE;
    // A null time clears the value, but only for controls with the DTS_SHOWNONE style. Other
    // controls refuse it.
    if (!time) {
        if (!(m_hWnd->style & DTS_SHOWNONE)) return FALSE;
        m_hWnd->has_time = false;
        return TRUE;
    }
    // Only the month (1 to 12) and the day (1 to 31) are checked. The day is not checked against
    // the length of the month, so February 31 is stored.
    if (time->wMonth < 1 || time->wMonth > 12 || time->wDay < 1 || time->wDay > 31) return FALSE;
    m_hWnd->time = *time;
    m_hWnd->has_time = true;
    return TRUE;
}
// Converts through SYSTEMTIME and fails when the control holds no valid time. The COleDateTime
// overload below works the same way.
BOOL CDateTimeCtrl::GetTime(CTime& time) const {
    SYSTEMTIME st;
    if (GetTime(&st) != GDT_VALID) return FALSE;
    time = CTime(st);
    return TRUE;
}
BOOL CDateTimeCtrl::SetTime(const CTime& time) {
    SYSTEMTIME st;
    // The control is set only if the conversion to SYSTEMTIME succeeds.
    return time.GetAsSystemTime(st) && SetTime(&st);
}
BOOL CDateTimeCtrl::GetTime(COleDateTime& time) const {
    SYSTEMTIME st;
    if (GetTime(&st) != GDT_VALID) return FALSE;
    time = COleDateTime(st);
    return TRUE;
}
BOOL CDateTimeCtrl::SetTime(const COleDateTime& time) {
    SYSTEMTIME st;
    return time.GetAsSystemTime(st) && SetTime(&st);
}
BOOL CDateTimeCtrl::SetRange(const SYSTEMTIME*, const SYSTEMTIME*) { return TRUE; }
BOOL CDateTimeCtrl::SetFormat(LPCTSTR) { return TRUE; }

// ---- CSpinButtonCtrl
BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // The spin control is created first, so that it is already in its parent's child list when the
    // buddy is looked for.
    if (!create_control(this, ControlKind::Spin, L"", style, rect, parent, id)) return FALSE;
    // UDS_AUTOBUDDY takes the sibling just before the spin control in the parent's child order. A
    // spin control that is its parent's first child gets no buddy.
    if ((style & UDS_AUTOBUDDY) && m_hWnd->parent) {
        auto& s = m_hWnd->parent->children;
        auto it = std::find(s.begin(), s.end(), m_hWnd);
        if (it != s.begin()) m_hWnd->buddy = *(it - 1);
    }
    return TRUE;
}
void CSpinButtonCtrl::SetRange(short lower, short upper) {
    ::SendMessage(m_hWnd, UDM_SETRANGE, 0, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(upper), static_cast<WORD>(lower))));
}
void CSpinButtonCtrl::SetRange32(int lower, int upper) { ::SendMessage(m_hWnd, UDM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
    ::SendMessage(m_hWnd, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
}
DWORD CSpinButtonCtrl::GetRange() const { return static_cast<DWORD>(::SendMessage(m_hWnd, UDM_GETRANGE, 0, 0)); }
int CSpinButtonCtrl::SetPos(int pos) { return static_cast<int>(::SendMessage(m_hWnd, UDM_SETPOS32, 0, pos)); }
int CSpinButtonCtrl::GetPos() const { return static_cast<int>(::SendMessage(m_hWnd, UDM_GETPOS32, 0, 0)); }
// Always reports no error, and returns the same position as GetPos.
int CSpinButtonCtrl::GetPos32(BOOL* error) const {
    if (error) *error = FALSE;
    return GetPos();
}
// Sends the new buddy's handle, or null when there is none, and wraps the returned handle in a
// CWnd.
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
    return CWnd::FromHandle(reinterpret_cast<HWND>(
        ::SendMessage(m_hWnd, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->m_hWnd : nullptr), 0)));
}
CWnd* CSpinButtonCtrl::GetBuddy() const {
    return CWnd::FromHandle(reinterpret_cast<HWND>(::SendMessage(m_hWnd, UDM_GETBUDDY, 0, 0)));
}

// ---- CSliderCtrl
BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return create_control(this, ControlKind::Slider, L"", style, rect, parent, id);
}
// The redraw flag is ignored. The position is clamped into the new range, so with position 50,
// SetRange(0, 10) leaves it at 10.
void CSliderCtrl::SetRange(int lower, int upper, BOOL) {
    if (!is_live(m_hWnd)) return;
    m_hWnd->lower = lower;
    m_hWnd->upper = upper;
    // Using std::max keeps the clamp bounds ordered, so an inverted range pins the position at
    // lower.
    m_hWnd->pos = std::clamp(m_hWnd->pos, lower, std::max(lower, upper));
}
void CSliderCtrl::GetRange(int& lower, int& upper) const {
    lower = GetRangeMin();
    upper = GetRangeMax();
}
int CSliderCtrl::GetRangeMin() const { return is_live(m_hWnd) ? m_hWnd->lower : 0; }
int CSliderCtrl::GetRangeMax() const { return is_live(m_hWnd) ? m_hWnd->upper : 0; }
void CSliderCtrl::SetPos(int pos) {
    // Clamps the same way as SetRange, so a value outside the range lands on the nearer end.
    if (is_live(m_hWnd)) m_hWnd->pos = std::clamp(pos, m_hWnd->lower, std::max(m_hWnd->lower, m_hWnd->upper));
}
int CSliderCtrl::GetPos() const { return is_live(m_hWnd) ? m_hWnd->pos : 0; }

// ---- CScrollBar
namespace {
/// The thumb's largest position: the last one at which the page still fits the range.
int scroll_limit(HWND h) {
    // The page is limited to the number of positions in the range. With range 0 to 99 and page 10
    // the limit is 90, and with page 0 it is the top of the range.
    const int span = h->upper - h->lower + 1;
    const int page = std::clamp(h->page, 0, std::max(span, 0));
    return page > 0 ? std::max(h->lower, h->upper - page + 1) : std::max(h->lower, h->upper);
}
}  // namespace

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return create_control(this, ControlKind::ScrollBar, L"", style, rect, parent, id);
}
// Returns the position after the update, or 0 for a handle that is not live or null info.
int CScrollBar::SetScrollInfo(LPSCROLLINFO info, BOOL) {
    if (!is_live(m_hWnd) || !info) return 0;
    HWND h = m_hWnd;
    if (info->fMask & SIF_RANGE) {
        h->lower = info->nMin;
        // A maximum below the minimum is raised to the minimum, so the range always holds at least
        // one position.
        h->upper = std::max(info->nMin, info->nMax);
    }
    // The span is computed after any range change, so a page sent in the same call is capped
    // against the new range.
    const int span = h->upper - h->lower + 1;
    if (info->fMask & SIF_PAGE) h->page = static_cast<int>(std::min<UINT>(info->nPage, static_cast<UINT>(std::max(span, 0))));
    if (info->fMask & SIF_POS) h->pos = info->nPos;
    // The position is clamped on every call, even without SIF_POS, so shrinking the range or
    // growing the page pulls the thumb back into bounds.
    h->pos = std::clamp(h->pos, h->lower, scroll_limit(h));
    // With this flag the bar is disabled through WS_DISABLED rather than hidden.
    if (info->fMask & SIF_DISABLENOSCROLL) {
        // Nothing to scroll: the page shows the whole range, or the range is a single position.
        const bool needed = span > 1 && h->page < span;
        if (needed) h->style &= ~WS_DISABLED;
        else h->style |= WS_DISABLED;
    }
    return h->pos;
}
// Only the fields named in the mask are written, and fMask echoes that mask back.
BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) const {
    if (!is_live(m_hWnd) || !info) return FALSE;
    info->fMask = mask;
    if (mask & SIF_RANGE) {
        info->nMin = m_hWnd->lower;
        info->nMax = m_hWnd->upper;
    }
    if (mask & SIF_PAGE) info->nPage = static_cast<UINT>(m_hWnd->page);
    if (mask & SIF_POS) info->nPos = m_hWnd->pos;
    // There is no separate tracking state, so the track position reports the current position.
    if (mask & SIF_TRACKPOS) info->nTrackPos = m_hWnd->pos;
    return TRUE;
}
// Returns the position from before the call. Only fMask and nPos are set on the local struct, and
// SetScrollInfo reads only the fields the mask names.
int CScrollBar::SetScrollPos(int pos, BOOL redraw) {
    const int old = GetScrollPos();
    SCROLLINFO info;
    info.fMask = SIF_POS;
    info.nPos = pos;
    SetScrollInfo(&info, redraw);
    return old;
}
int CScrollBar::GetScrollPos() const { return is_live(m_hWnd) ? m_hWnd->pos : 0; }
// The position is clamped into the new range as part of SetScrollInfo.
void CScrollBar::SetScrollRange(int min, int max, BOOL redraw) {
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    info.nMin = min;
    info.nMax = max;
    SetScrollInfo(&info, redraw);
}
void CScrollBar::GetScrollRange(LPINT min, LPINT max) const {
    if (min) *min = is_live(m_hWnd) ? m_hWnd->lower : 0;
    if (max) *max = is_live(m_hWnd) ? m_hWnd->upper : 0;
}
// Returns 0 for a handle that is not live, and otherwise the largest thumb position from
// scroll_limit.
int CScrollBar::GetScrollLimit() const { return is_live(m_hWnd) ? scroll_limit(m_hWnd) : 0; }
void CScrollBar::ShowScrollBar(BOOL show) { ShowWindow(show ? SW_SHOW : SW_HIDE); }
// Only ESB_DISABLE_BOTH disables the bar, and any other value enables the whole window.
BOOL CScrollBar::EnableScrollBar(UINT arrows) { return EnableWindow(arrows != ESB_DISABLE_BOTH); }

// ---- CProgressCtrl
BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return create_control(this, ControlKind::Progress, L"", style, rect, parent, id);
}
// The member functions send the control's messages, so that code that sends them itself (a
// worker's progress through the window) and the member functions meet in one place.
void CProgressCtrl::SetRange(short lower, short upper) { SetRange32(lower, upper); }
void CProgressCtrl::SetRange32(int lower, int upper) {
    if (is_live(m_hWnd)) ::SendMessage(m_hWnd, PBM_SETRANGE32, static_cast<WPARAM>(lower), static_cast<LPARAM>(upper));
}
void CProgressCtrl::GetRange(int& lower, int& upper) const {
    // The array is zeroed so that a handle that is not live reports 0 to 0. TRUE asks for the
    // range in the array.
    int range[2] = {0, 0};
    if (is_live(m_hWnd)) ::SendMessage(m_hWnd, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(range));
    lower = range[0];
    upper = range[1];
}
// Each of the methods below returns 0 without sending anything when the handle is not live.
int CProgressCtrl::SetPos(int pos) {
    return is_live(m_hWnd) ? static_cast<int>(::SendMessage(m_hWnd, PBM_SETPOS, static_cast<WPARAM>(pos), 0)) : 0;
}
int CProgressCtrl::GetPos() const { return is_live(m_hWnd) ? static_cast<int>(::SendMessage(m_hWnd, PBM_GETPOS, 0, 0)) : 0; }
int CProgressCtrl::OffsetPos(int delta) {
    return is_live(m_hWnd) ? static_cast<int>(::SendMessage(m_hWnd, PBM_DELTAPOS, static_cast<WPARAM>(delta), 0)) : 0;
}
int CProgressCtrl::SetStep(int step) {
    return is_live(m_hWnd) ? static_cast<int>(::SendMessage(m_hWnd, PBM_SETSTEP, static_cast<WPARAM>(step), 0)) : 0;
}
int CProgressCtrl::StepIt() { return is_live(m_hWnd) ? static_cast<int>(::SendMessage(m_hWnd, PBM_STEPIT, 0, 0)) : 0; }

// ---- CTabCtrl
BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // Starts with no tab selected.
    if (!create_control(this, ControlKind::Tab, L"", style, rect, parent, id)) return FALSE;
    m_hWnd->cur_sel = -1;
    return TRUE;
}
// Builds an item that carries only text. The const_cast only fits the non-const pszText field,
// since insertion just reads it.
LONG CTabCtrl::InsertItem(int index, LPCTSTR text) {
    TCITEM item;
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPWSTR>(text);
    return InsertItem(index, &item);
}
LONG CTabCtrl::InsertItem(int index, TCITEM* item) {
    if (!is_live(m_hWnd) || !item) return -1;
    auto& tabs = m_hWnd->tabs;
    // A negative index inserts at the front, and one past the end appends.
    index = std::clamp(index, 0, static_cast<int>(tabs.size()));
    TabItem t;
    if ((item->mask & TCIF_TEXT) && item->pszText) t.text = item->pszText;
    if (item->mask & TCIF_PARAM) t.data = item->lParam;
    if (item->mask & TCIF_IMAGE) t.image = item->iImage;
    tabs.insert(tabs.begin() + index, t);
    // When no tab is selected, the inserted tab makes index 0 the selection. This also happens
    // after the selected tab was deleted. Otherwise a selection at or after the insert point moves
    // down to stay on its tab.
    if (m_hWnd->cur_sel < 0) m_hWnd->cur_sel = 0;
    else if (m_hWnd->cur_sel >= index && tabs.size() > 1) ++m_hWnd->cur_sel;
    return index;
}
BOOL CTabCtrl::DeleteItem(int index) {
    if (!is_live(m_hWnd) || index < 0 || index >= GetItemCount()) return FALSE;
    m_hWnd->tabs.erase(m_hWnd->tabs.begin() + index);
    // Deleting the selected tab leaves no selection, and deleting a tab before it moves the index
    // back by one.
    if (m_hWnd->cur_sel == index) m_hWnd->cur_sel = -1;
    else if (m_hWnd->cur_sel > index) --m_hWnd->cur_sel;
    return TRUE;
}
BOOL CTabCtrl::DeleteAllItems() {
    if (!is_live(m_hWnd)) return FALSE;
    m_hWnd->tabs.clear();
    m_hWnd->cur_sel = -1;
    return TRUE;
}
int CTabCtrl::GetItemCount() const { return is_live(m_hWnd) ? static_cast<int>(m_hWnd->tabs.size()) : 0; }
BOOL CTabCtrl::GetItem(int index, TCITEM* item) const {
    if (!is_live(m_hWnd) || !item || index < 0 || index >= GetItemCount()) return FALSE;
    const TabItem& t = m_hWnd->tabs[static_cast<size_t>(index)];
    // The text is cut to cchTextMax - 1 characters and terminated. With cchTextMax 4, "Settings"
    // comes out as "Set".
    if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        size_t n = std::min(t.text.size(), static_cast<size_t>(item->cchTextMax - 1));
        std::copy_n(t.text.data(), n, item->pszText);
        item->pszText[n] = 0;
    }
    if (item->mask & TCIF_PARAM) item->lParam = t.data;
    if (item->mask & TCIF_IMAGE) item->iImage = t.image;
    return TRUE;
}
BOOL CTabCtrl::SetItem(int index, TCITEM* item) {
    if (!is_live(m_hWnd) || !item || index < 0 || index >= GetItemCount()) return FALSE;
    TabItem& t = m_hWnd->tabs[static_cast<size_t>(index)];
    // A null pszText leaves the stored text as it was, even when TCIF_TEXT is set.
    if ((item->mask & TCIF_TEXT) && item->pszText) t.text = item->pszText;
    if (item->mask & TCIF_PARAM) t.data = item->lParam;
    if (item->mask & TCIF_IMAGE) t.image = item->iImage;
    return TRUE;
}
int CTabCtrl::GetCurSel() const { return is_live(m_hWnd) ? m_hWnd->cur_sel : -1; }
int CTabCtrl::SetCurSel(int index) {
    if (!is_live(m_hWnd) || index < 0 || index >= GetItemCount()) return -1;
    // Returns the previous selection through the swap, which may be -1. An index out of range
    // changes nothing and returns -1.
    std::swap(index, m_hWnd->cur_sel);
    return index;
}

// ---- CToolTipCtrl
BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
    // The tooltip is created as a popup with an empty rectangle and control id 0.
    return CWnd::CreateEx(0, ui::class_name_of(ControlKind::Tooltip), L"", WS_POPUP | style, CRect(), parent, 0);
}
namespace {
// A tool is identified by the pair of window handle and tool id.
ui::detail::Tool* find_tool(HWND tip, HWND window, UINT_PTR id) {
    if (!is_live(tip)) return nullptr;
    for (auto& t : tip->tools)
        if (t.window == window && t.id == id) return &t;
    return nullptr;
}
}  // namespace
BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCTSTR text, LPCRECT, UINT_PTR tool_id) {
    if (!is_live(m_hWnd) || !wnd || !is_live(wnd->m_hWnd)) return FALSE;
    // Adding a pair that already exists replaces its text instead of adding a second entry. The
    // rectangle is ignored.
    if (auto* t = find_tool(m_hWnd, wnd->m_hWnd, tool_id)) {
        t->text = text ? text : L"";
        return TRUE;
    }
    m_hWnd->tools.push_back(Tool{wnd->m_hWnd, tool_id, text ? text : L""});
    return TRUE;
}
BOOL CToolTipCtrl::AddTool(CWnd* wnd, UINT text_id, LPCRECT rect, UINT_PTR tool_id) {
    CString text;
    // Loads the text from the string resource with that id, then adds the tool under that text.
    text.LoadString(text_id);
    return AddTool(wnd, text, rect, tool_id);
}
void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR tool_id) {
    if (!is_live(m_hWnd) || !wnd) return;
    auto& tools = m_hWnd->tools;
    // Removes every tool that has this window and id.
    tools.erase(std::remove_if(tools.begin(), tools.end(),
                               [&](const Tool& t) { return t.window == wnd->m_hWnd && t.id == tool_id; }),
                tools.end());
}
void CToolTipCtrl::UpdateTipText(LPCTSTR text, CWnd* wnd, UINT_PTR tool_id) {
    // Does nothing when no tool has this window and id, and a null text is stored as empty.
    if (auto* t = find_tool(m_hWnd, wnd ? wnd->m_hWnd : nullptr, tool_id)) t->text = text ? text : L"";
}
void CToolTipCtrl::GetText(CString& text, CWnd* wnd, UINT_PTR tool_id) const {
    auto* t = find_tool(m_hWnd, wnd ? wnd->m_hWnd : nullptr, tool_id);
    text = t ? CString(t->text) : CString();
}
BOOL CToolTipCtrl::GetToolInfo(TOOLINFO& info, CWnd* wnd, UINT_PTR tool_id) const {
    auto* t = find_tool(m_hWnd, wnd ? wnd->m_hWnd : nullptr, tool_id);
    if (!t) return FALSE;
    info.hwnd = t->window;
    info.uId = t->id;
    // lpszText points into the stored string, so it is valid only while the tool and its text are
    // unchanged. Only the window handle, the id and the text are filled in.
    info.lpszText = const_cast<LPWSTR>(t->text.c_str());
    return TRUE;
}
int CToolTipCtrl::GetToolCount() const { return is_live(m_hWnd) ? static_cast<int>(m_hWnd->tools.size()) : 0; }
void CToolTipCtrl::Activate(BOOL activate) { ::SendMessage(m_hWnd, TTM_ACTIVATE, static_cast<WPARAM>(activate), 0); }
void CToolTipCtrl::RelayEvent(LPMSG msg) { ::SendMessage(m_hWnd, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
int CToolTipCtrl::SetMaxTipWidth(int width) { return static_cast<int>(::SendMessage(m_hWnd, TTM_SETMAXTIPWIDTH, 0, width)); }
int CToolTipCtrl::GetMaxTipWidth() const { return static_cast<int>(::SendMessage(m_hWnd, TTM_GETMAXTIPWIDTH, 0, 0)); }
// This overload sets the delays through TTDT_AUTOMATIC.
void CToolTipCtrl::SetDelayTime(UINT delay_ms) {
    ::SendMessage(m_hWnd, TTM_SETDELAYTIME, static_cast<WPARAM>(TTDT_AUTOMATIC), static_cast<LPARAM>(delay_ms));
}
void CToolTipCtrl::SetDelayTime(DWORD kind, int delay_ms) {
    ::SendMessage(m_hWnd, TTM_SETDELAYTIME, kind, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(delay_ms), 0)));
}
int CToolTipCtrl::GetDelayTime(DWORD kind) const { return static_cast<int>(::SendMessage(m_hWnd, TTM_GETDELAYTIME, kind, 0)); }

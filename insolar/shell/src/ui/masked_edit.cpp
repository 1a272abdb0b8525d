// Masked edits: placeholder navigation, typing and Backspace, and the time range of CSTimeEdit.
#include "insolar/shell/ui/masked_edit.h"

#include "platform/mfc/ui/dialog.h"
#include "platform/win/crt.h"

#include <cwctype>

BEGIN_MESSAGE_MAP(CSEdit, CEdit)
    ON_WM_SETCURSOR()
    ON_WM_SETFOCUS()
    ON_WM_CHAR()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

BOOL CSEdit::IsValidChar(wchar_t ch) {
    // With no valid set, any printable character is accepted; control characters such as Backspace
    // are rejected here.
    if (m_strValidChars.IsEmpty()) return std::iswprint(static_cast<wint_t>(ch)) != 0;
    return m_strValidChars.Find(ch) >= 0;
}

int CSEdit::GetSelStart() const {
    int start = 0, end = 0;
    GetSel(start, end);
    return start;
}

bool CSEdit::selection_empty() const {
    int start = 0, end = 0;
    GetSel(start, end);
    return start == end;
}

// Looks for the next '_' in the mask from position from and wraps to 0, taking n+1 steps so that
// after a full round the start is checked again. For example, with "__:__" and from 2, position 2
// is ':' and the result is 3.
int CSEdit::find_mask_forward(int from) const {
    int n = m_strMask.GetLength();
    if (n == 0) return -1;
    // A from at or past the end, or below 0, restarts the search at 0.
    for (int k = 0, i = from; k <= n; ++k, ++i) {
        if (i >= n || i < 0) i = 0;
        if (m_strMask[i] == L'_') return i;
    }
    return -1;
}

int CSEdit::SelectMaskAtCaret() {
    int i = find_mask_forward(GetSelStart());
    if (i < 0) return i;
    SetSel(i, i + 1);
    SendMessage(EM_SCROLLCARET);
    return i;
}

int CSEdit::MoveToNextMask() {
    // The +1 skips the placeholder under the caret; from the last one (4 in "__:__") the search
    // wraps and selects 0.
    int i = find_mask_forward(GetSelStart() + 1);
    if (i < 0) return i;
    // TRUE means no scroll, unlike the other navigation methods, which send EM_SCROLLCARET.
    SetSel(i, i + 1, TRUE);
    return i;
}

int CSEdit::MoveToPrevMask() {
    int n = m_strMask.GetLength();
    if (n == 0) return -1;
    // Searches backwards from just before the caret and wraps to the end: with the caret at 3 in
    // "__:__", position 2 is ':' and 1 is chosen.
    int i = GetSelStart() - 1;
    for (int k = 0; k <= n; ++k, --i) {
        if (i < 0 || i >= n) i = n - 1;
        if (m_strMask[i] == L'_') {
            SetSel(i, i + 1);
            SendMessage(EM_SCROLLCARET);
            return i;
        }
    }
    return -1;
}

void CSEdit::ReplaceSelChar(wchar_t ch) {
    wchar_t text[2] = {ch, 0};
    // FALSE keeps the replacement out of the undo buffer.
    ReplaceSel(text, FALSE);
    SetModify(TRUE);
}

BOOL CSEdit::OnSetCursor(CWnd* wnd, UINT hit_test, UINT message) {
    BOOL result = CEdit::OnSetCursor(wnd, hit_test, message);
    // Only an empty selection is moved, so a range the user dragged out is not collapsed to one
    // placeholder.
    if (selection_empty()) SelectMaskAtCaret();
    return result;
}

void CSEdit::OnSetFocus(CWnd* old_wnd) {
    CEdit::OnSetFocus(old_wnd);
    if (selection_empty()) SelectMaskAtCaret();
}

void CSEdit::OnChar(UINT ch, UINT, UINT) {
    // CEdit::OnChar is never called, so a character reaches the text only through ReplaceSelChar
    // below.
    if (!IsValidChar(static_cast<wchar_t>(ch))) return;
    // The first call picks the placeholder under the caret; after the replacement the caret sits
    // past it, so the second call selects the next placeholder. For example, typing at 1 in
    // "__:__" then selects 3.
    SelectMaskAtCaret();
    ReplaceSelChar(static_cast<wchar_t>(ch));
    SelectMaskAtCaret();
    CWnd* parent = GetParent();
    // Tells an owning property page about the change, so its Apply state follows typing.
    if (parent && parent->IsKindOf(RUNTIME_CLASS(CPropertyPage))) static_cast<CPropertyPage*>(parent)->SetModified(TRUE);
}

// CEdit::OnKeyDown is not called for any key; only the three cases below act on a key press here.
void CSEdit::OnKeyDown(UINT key, UINT, UINT) {
    switch (key) {
    case VK_BACK: {
        int start = 0, end = 0;
        GetSel(start, end);
        std::wstring restored;
        // Backspace keeps the text's length: each selected position gets the template character
        // back, for example "0" at position 3 of "12:34" in a time edit.
        for (int i = 0; i < end - start; ++i) {
            int at = start + i;
            // With no valid set there is no template to use, so spaces are put back.
            bool from_template = !m_strValidChars.IsEmpty() && at < m_strTemplate.GetLength();
            restored += from_template ? m_strTemplate[at] : L' ';
        }
        ReplaceSel(restored.c_str(), FALSE);
        // The caret goes to the start of the restored range, so MoveToPrevMask selects the
        // placeholder before it: from 3 in a time edit, position 1.
        SetSel(start, start);
        SendMessage(EM_SCROLLCARET);
        // MoveToPrevMask wraps, so Backspace at the first placeholder selects the last one.
        MoveToPrevMask();
        SetModify(TRUE);
        break;
    }
    case VK_LEFT: MoveToPrevMask(); break;
    case VK_RIGHT: MoveToNextMask(); break;
    default: break;
    }
}

// ---- CSTimeEdit -------------------------------------------------------------------------------

CSTimeEdit::CSTimeEdit() {
    // The template is the text Backspace restores; the mask marks which positions are editable.
    m_strTemplate = L"00:00";
    m_strMask = L"__:__";
    m_strValidChars = L"0123456789";
}

namespace {
int two_digits_at(const CString& text, int pos) {
    // Text too short for the two digits reads as 0.
    if (text.GetLength() < pos + 2) return 0;
    return static_cast<int>(_wtol(text.Mid(pos, 2)));
}
}  // namespace

BOOL CSTimeEdit::ValidateChar(wchar_t ch, int pos) {
    if (ch < L'0' || ch > L'9') return FALSE;
    CString text;
    GetWindowText(text);
    // The text must be "hh:mm" long, and position 2 holds the colon, so it can't take a digit.
    if (text.GetLength() < 5 || pos < 0 || pos > 4 || pos == 2) return FALSE;
    // The digit is tried on a copy: typing 9 at 0 in "10:00" gives hour 90, which IsTimeInRange
    // rejects.
    text.SetAt(pos, ch);
    int hour = two_digits_at(text, 0), minute = two_digits_at(text, 3);
    if (minute >= 60) return FALSE;
    return IsTimeInRange(hour, minute);
}

int CSTimeEdit::GetHour() const {
    CString text;
    GetWindowText(text);
    return two_digits_at(text, 0);
}

int CSTimeEdit::GetMinute() const {
    CString text;
    GetWindowText(text);
    return two_digits_at(text, 3);
}

void CSTimeEdit::put_two_digits(int pos, int value) {
    CString text;
    GetWindowText(text);
    if (text.GetLength() < pos + 2) return;
    // Writes value/10 and value%10 as digits, so value must be 0..99; SetHour and SetMinute check
    // narrower ranges first.
    text.SetAt(pos, static_cast<wchar_t>(L'0' + value / 10));
    text.SetAt(pos + 1, static_cast<wchar_t>(L'0' + value % 10));
    SetWindowText(text);
    SetModify(TRUE);
}

BOOL CSTimeEdit::SetHour(int hour) {
    if (hour < 0 || hour > 23) return FALSE;
    put_two_digits(0, hour);
    return TRUE;
}

BOOL CSTimeEdit::SetMinute(int minute) {
    if (minute < 0 || minute > 59) return FALSE;
    put_two_digits(3, minute);
    return TRUE;
}

BOOL CSTimeEdit::SetRange(int start_hour, int start_minute, int end_hour, int end_minute) {
    auto valid = [](int h, int m) { return h >= 0 && h <= 23 && m >= 0 && m <= 59; };
    if (!valid(start_hour, start_minute) || !valid(end_hour, end_minute)) return FALSE;
    // A start equal to the end is allowed; a start later in the day than the end is refused and
    // nothing is stored.
    if (start_hour * 60 + start_minute > end_hour * 60 + end_minute) return FALSE;
    m_nStartHour = static_cast<std::int16_t>(start_hour);
    m_nStartMinute = static_cast<std::int16_t>(start_minute);
    m_nEndHour = static_cast<std::int16_t>(end_hour);
    m_nEndMinute = static_cast<std::int16_t>(end_minute);
    // The template digits follow the start time, so Backspace restores the range's start.
    if (m_strTemplate.GetLength() >= 5) {
        m_strTemplate.SetAt(0, static_cast<wchar_t>(L'0' + start_hour / 10));
        m_strTemplate.SetAt(1, static_cast<wchar_t>(L'0' + start_hour % 10));
        m_strTemplate.SetAt(3, static_cast<wchar_t>(L'0' + start_minute / 10));
        m_strTemplate.SetAt(4, static_cast<wchar_t>(L'0' + start_minute % 10));
    }
    // The shown time is moved into the new range: for a range of 08:00 to 16:00, a shown 07:30
    // (450) is below 480, so AddMinutes(30) gives 08:00.
    int shown = GetHour() * 60 + GetMinute();
    if (shown < start_minutes()) {
        AddMinutes(start_minutes() - shown);
    } else if (shown > end_minutes()) {
        AddMinutes(end_minutes() - shown);
    }
    return TRUE;
}

BOOL CSTimeEdit::AddMinutes(int minutes) {
    // The sum is clamped to the range, not wrapped past midnight: 23:50 plus 20 with a range
    // ending at 23:59 gives 23:59. The result is always TRUE.
    int t = GetHour() * 60 + GetMinute() + minutes;
    if (t < start_minutes()) t = start_minutes();
    if (t > end_minutes()) t = end_minutes();
    // SetHour and SetMinute each rewrite the window text, so two text changes happen.
    SetHour(t / 60);
    SetMinute(t % 60);
    return TRUE;
}

BOOL CSTimeEdit::IsMinuteInRange(int minute_of_day) const {
    return start_minutes() <= minute_of_day && minute_of_day <= end_minutes();
}

BOOL CSTimeEdit::IsTimeInRange(int hour, int minute) const {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return FALSE;
    return IsMinuteInRange(hour * 60 + minute);
}

BOOL CSTimeEdit::IsInRange() const { return IsTimeInRange(GetHour(), GetMinute()); }

// ---- CSDateEdit -------------------------------------------------------------------------------

CSDateEdit::CSDateEdit() {
    // The date edit sets only the template, mask and valid set; navigation, typing and Backspace
    // come from CSEdit.
    m_strTemplate = L"01月01日";
    m_strMask = L"__月__日";
    m_strValidChars = L"0123456789";
}

// Data exchange between dialog members and controls, with the range checks and their failure path:
// the message is shown in a message box, the focus goes back to the control and UpdateData fails.
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdarg>
#include <cwchar>
#include <optional>

#include "platform/mfc/ui/common_dialogs.h"
#include "platform/mfc/ui/dialog.h"
#include "window_internal.h"

using namespace ui::detail;
using ui::ControlKind;

namespace {

std::wstring text_of(HWND h) { return is_live(h) ? h->text : std::wstring(); }

/// Shows `text` in control `h` the way the classic framework does: a control that already holds
/// the text is left alone (no change notification, and the caret stays where the user put it,
/// so a dialog that refreshes itself on every keystroke does not push later keys in front); a
/// real change leaves an edit's caret at the end of the new text.
void show_text(HWND h, const wchar_t* text) {
    // The equality test keeps an unchanged control from getting SetWindowText at all. is_live
    // comes first because h may be null or already destroyed.
    if (!is_live(h) || h->text == text) return;
    ::SetWindowText(h, text);
    // is_live is checked again because SetWindowText can notify the dialog, and a handler there
    // may destroy the control before the caret is placed.
    if (is_live(h) && h->kind == ControlKind::Edit) {
        // A selection from the end to the end is an empty selection, which puts the caret after
        // the last character. For example, the new text "42" gives EM_SETSEL(2, 2).
        const auto end = static_cast<LPARAM>(h->text.size());
        ::SendMessage(h, EM_SETSEL, static_cast<WPARAM>(end), end);
    }
}

// Strips only spaces and tabs at both ends, so other whitespace such as a newline stays and makes
// the parsers fail. Text made only of blanks becomes empty.
std::wstring trimmed(const std::wstring& s) {
    auto b = s.find_first_not_of(L" \t");
    if (b == std::wstring::npos) return {};
    auto e = s.find_last_not_of(L" \t");
    // e is the index of the last kept character, so the length is e - b + 1. For " ab ", b is 1
    // and e is 2, which gives "ab".
    return s.substr(b, e - b + 1);
}

// Accepts a trimmed, signed, base-10 whole number and nothing more. "12x" fails because end stops
// at 'x', "-" fails because end stays at the start, and values beyond long long fail through
// ERANGE.
std::optional<long long> parse_integer(const std::wstring& text) {
    std::wstring t = trimmed(text);
    if (t.empty()) return std::nullopt;
    // errno is cleared first because wcstoll only sets it and never resets it, so a stale ERANGE
    // from an earlier call would reject a valid number.
    errno = 0;
    wchar_t* end = nullptr;
    long long v = std::wcstoll(t.c_str(), &end, 10);
    if (errno == ERANGE || !end || *end != 0) return std::nullopt;
    return v;
}

// Uses the same checks as parse_integer, but through wcstod, which also accepts forms such as
// "1e3", hexadecimal floats, "inf" and "nan".
std::optional<double> parse_number(const std::wstring& text) {
    std::wstring t = trimmed(text);
    if (t.empty()) return std::nullopt;
    errno = 0;
    wchar_t* end = nullptr;
    double v = std::wcstod(t.c_str(), &end);
    if (errno == ERANGE || !end || *end != 0) return std::nullopt;
    return v;
}

// The message box comes before Fail because Fail throws and never returns. The [[noreturn]] lets
// callers use *v right after their check.
[[noreturn]] void fail_with(CDataExchange* dx, const wchar_t* message) {
    AfxMessageBox(message, MB_ICONEXCLAMATION);
    dx->Fail();
}

// Formats into a 256-character buffer. vswprintf returns a negative count when the output would
// not fit or the formatting fails, and then an empty CString is returned instead of cut-off text.
CString fmt(const wchar_t* f, ...) {
    wchar_t buffer[256];
    va_list ap;
    va_start(ap, f);
    int n = std::vswprintf(buffer, 256, f, ap);
    va_end(ap);
    return n < 0 ? CString() : CString(buffer);
}

template <class T>
void exchange_integer(CDataExchange* dx, int id, T& value, long long min, long long max, const wchar_t* message) {
    // PrepareEditCtrl records this id as an edit, so a Fail thrown below focuses this control and
    // selects all of its text.
    HWND h = dx->PrepareEditCtrl(id);
    // With no such control, or no dialog window, the member is skipped silently in both
    // directions.
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        auto v = parse_integer(text_of(h));
        // Empty text, non-numeric text and out-of-range values all get the one message. fail_with
        // throws, so the assignment below only sees an in-range value.
        if (!v || *v < min || *v > max) fail_with(dx, message);
        value = static_cast<T>(*v);
    } else {
        // Widening to long long lets one to_wstring serve every T. For example, a BYTE of 200
        // shows as "200" rather than as a character.
        show_text(h, std::to_wstring(static_cast<long long>(value)).c_str());
    }
}

template <class T>
void exchange_real(CDataExchange* dx, int id, T& value, int digits) {
    HWND h = dx->PrepareEditCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        auto v = parse_number(text_of(h));
        // Only a parse failure is reported here; ranges are the job of DDV_MinMaxFloat and
        // DDV_MinMaxDouble.
        if (!v) fail_with(dx, L"Please enter a number.");
        value = static_cast<T>(*v);
    } else {
        // %.*g takes its precision from digits. With DBL_DIG, 0.1 shows as "0.1" and 1e20 as
        // "1e+20", since the exponent reaches the precision.
        show_text(h, fmt(L"%.*g", digits, static_cast<double>(value)));
    }
}

}  // namespace

// The id is recorded before the lookup, so a later Fail or DDV_MaxChars addresses this control.
// Clearing the edit flag keeps a non-edit control from being text-selected on failure.
HWND CDataExchange::PrepareCtrl(int id) {
    m_idLastControl = id;
    m_bEditLastControl = FALSE;
    return m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
    HWND h = PrepareCtrl(id);
    m_bEditLastControl = TRUE;
    return h;
}

// Focus goes back to the last prepared control, and an edit gets all of its text selected. The
// exception then unwinds out of the exchange, so no later member is exchanged.
void CDataExchange::Fail() {
    // With no live dialog window, no focus is set, but the exception is still thrown.
    if (m_pDlgWnd && is_live(m_pDlgWnd->m_hWnd)) {
        HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, m_idLastControl);
        if (h) {
            ::SetFocus(h);
            if (m_bEditLastControl) ::SendMessage(h, EM_SETSEL, 0, -1);
        }
    }
    throw ExchangeFailed{};
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
    // The message is fixed for each type and is not built from the bounds. For example,
    // "2147483648" parses as a long long but exceeds INT_MAX and fails.
    exchange_integer(dx, id, value, INT_MIN, INT_MAX, L"Please enter an integer.");
}
void DDX_Text(CDataExchange* dx, int id, UINT& value) {
    // The lower bound 0 rejects negative text before the cast to UINT.
    exchange_integer(dx, id, value, 0, UINT_MAX, L"Please enter a positive integer.");
}
void DDX_Text(CDataExchange* dx, int id, short& value) {
    exchange_integer(dx, id, value, SHRT_MIN, SHRT_MAX, L"Please enter an integer.");
}
void DDX_Text(CDataExchange* dx, int id, BYTE& value) {
    // "256" and "-1" both parse but fail the 0..255 bounds.
    exchange_integer(dx, id, value, 0, 255, L"Please enter an integer between 0 and 255.");
}
void DDX_Text(CDataExchange* dx, int id, float& value) { exchange_real(dx, id, value, FLT_DIG); }
void DDX_Text(CDataExchange* dx, int id, double& value) { exchange_real(dx, id, value, DBL_DIG); }

// Strings need no parsing and have no failure path: the text is taken as it stands, blanks
// included.
void DDX_Text(CDataExchange* dx, int id, CString& value) {
    HWND h = dx->PrepareEditCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        CWnd::FromHandle(h)->GetWindowText(value);
    } else {
        // show_text leaves a control that already holds value untouched, so the caret stays put.
        show_text(h, value);
    }
}

// Reading stores the BM_GETCHECK state as it is: 0 unchecked, 1 checked, 2 indeterminate.
void DDX_Check(CDataExchange* dx, int id, int& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessage(h, BM_GETCHECK, 0, 0));
    } else {
        // Values outside 0..2 are shown as unchecked; for example, -1 or 5 send 0.
        int v = (value < 0 || value > 2) ? 0 : value;
        ::SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(v), 0);
    }
}

// id names a button of the group, and value is an index into radio_group(h). On saving, -1 means
// none is checked, and when several are checked the last one wins. On loading, a value outside the
// group unchecks every button.
void DDX_Radio(CDataExchange* dx, int id, int& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    auto group = radio_group(h);
    // Starts from -1 so that a group with nothing checked reads back as -1.
    if (dx->m_bSaveAndValidate) value = -1;
    for (size_t i = 0; i < group.size(); ++i) {
        if (dx->m_bSaveAndValidate) {
            if (::SendMessage(group[i], BM_GETCHECK, 0, 0) == BST_CHECKED) value = static_cast<int>(i);
        } else {
            ::SendMessage(group[i], BM_SETCHECK, static_cast<int>(i) == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
}

// GetCurSel gives -1 when nothing is selected. On loading, SetCurSel(index) gets index unchanged.
void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    auto* combo = static_cast<CComboBox*>(CWnd::FromHandle(h));
    if (dx->m_bSaveAndValidate) index = combo->GetCurSel();
    else combo->SetCurSel(index);
}

// Saving takes the control's text, which in an editable combo need not be an item. Loading selects
// the first item that SelectString matches from the start of the list.
void DDX_CBString(CDataExchange* dx, int id, CString& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    auto* combo = static_cast<CComboBox*>(CWnd::FromHandle(h));
    if (dx->m_bSaveAndValidate) {
        combo->GetWindowText(value);
    } else if (combo->SelectString(-1, value) == CB_ERR && (h->style & 0x3) != CBS_DROPDOWNLIST) {
        show_text(h, value);
    }
}

// Unlike DDX_CBString, loading matches a whole item text through FindStringExact and not a prefix.
// When nothing matches, an editable combo shows the text and a drop-down list is left as it was.
void DDX_CBStringExact(CDataExchange* dx, int id, CString& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    auto* combo = static_cast<CComboBox*>(CWnd::FromHandle(h));
    if (dx->m_bSaveAndValidate) {
        combo->GetWindowText(value);
        return;
    }
    int i = combo->FindStringExact(-1, value);
    if (i >= 0) combo->SetCurSel(i);
    else if ((h->style & 0x3) != CBS_DROPDOWNLIST) show_text(h, value);
}

// Mirrors DDX_CBIndex for list boxes: -1 reads back when there is no selection.
void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    auto* list = static_cast<CListBox*>(CWnd::FromHandle(h));
    if (dx->m_bSaveAndValidate) index = list->GetCurSel();
    else list->SetCurSel(index);
}

// Saving gives the selected item's text, or empty when nothing is selected. Loading selects the
// first item SelectString matches, or clears the selection when none does.
void DDX_LBString(CDataExchange* dx, int id, CString& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    auto* list = static_cast<CListBox*>(CWnd::FromHandle(h));
    if (dx->m_bSaveAndValidate) {
        int i = list->GetCurSel();
        if (i >= 0) list->GetText(i, value);
        else value.Empty();
    } else if (list->SelectString(-1, value) == LB_ERR) {
        list->SetCurSel(-1);
    }
}

// The position is exchanged as a plain int; no range check is made here.
void DDX_Slider(CDataExchange* dx, int id, int& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    auto* slider = static_cast<CSliderCtrl*>(CWnd::FromHandle(h));
    if (dx->m_bSaveAndValidate) value = slider->GetPos();
    else slider->SetPos(value);
}

// The three date overloads differ only in the value type handed to GetTime and SetTime.
void DDX_DateTimeCtrl(CDataExchange* dx, int id, SYSTEMTIME& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    auto* picker = static_cast<CDateTimeCtrl*>(CWnd::FromHandle(h));
    if (dx->m_bSaveAndValidate) picker->GetTime(&value);
    else picker->SetTime(&value);
}

void DDX_DateTimeCtrl(CDataExchange* dx, int id, CTime& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    auto* picker = static_cast<CDateTimeCtrl*>(CWnd::FromHandle(h));
    if (dx->m_bSaveAndValidate) picker->GetTime(value);
    else picker->SetTime(value);
}

void DDX_DateTimeCtrl(CDataExchange* dx, int id, COleDateTime& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    auto* picker = static_cast<CDateTimeCtrl*>(CWnd::FromHandle(h));
    if (dx->m_bSaveAndValidate) picker->GetTime(value);
    else picker->SetTime(value);
}

// Only the first exchange attaches: an object that already has a window is left alone, so repeated
// UpdateData calls do not subclass it again. When the id is not found, the object stays
// unattached.
void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    if (control.m_hWnd) return;
    HWND h = dx->PrepareCtrl(id);
    if (h) control.SubclassWindow(h);
}

// Acts only while saving, and relies on the DDX call just before it having prepared the same
// control, so that Fail focuses it.
void DDV_MinMaxInt(CDataExchange* dx, int value, int min, int max) {
    if (!dx->m_bSaveAndValidate || (value >= min && value <= max)) return;
    // For example, min 1, max 10 and value 0 give "Please enter an integer between 1 and 10."
    fail_with(dx, fmt(L"Please enter an integer between %d and %d.", min, max));
}
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT min, UINT max) {
    if (!dx->m_bSaveAndValidate || (value >= min && value <= max)) return;
    fail_with(dx, fmt(L"Please enter an integer between %u and %u.", min, max));
}
// short and BYTE are widened to int, so their bounds appear in the message with %d.
void DDV_MinMaxShort(CDataExchange* dx, short value, short min, short max) {
    DDV_MinMaxInt(dx, value, min, max);
}
void DDV_MinMaxByte(CDataExchange* dx, BYTE value, BYTE min, BYTE max) { DDV_MinMaxInt(dx, value, min, max); }
// A NaN value fails both comparisons, so it gets the message too. The bounds are shown with
// FLT_DIG significant digits.
void DDV_MinMaxFloat(CDataExchange* dx, float const& value, float min, float max) {
    if (!dx->m_bSaveAndValidate || (value >= min && value <= max)) return;
    fail_with(dx, fmt(L"Please enter a number between %.*g and %.*g.", FLT_DIG, static_cast<double>(min), FLT_DIG,
                      static_cast<double>(max)));
}
void DDV_MinMaxDouble(CDataExchange* dx, double const& value, double min, double max) {
    if (!dx->m_bSaveAndValidate || (value >= min && value <= max)) return;
    fail_with(dx, fmt(L"Please enter a number between %.*g and %.*g.", DBL_DIG, min, DBL_DIG, max));
}
// While loading, this sets the edit's length limit with EM_LIMITTEXT instead of checking. That
// only happens when the last prepared control was an edit, so the DDX call for the same edit must
// come just before.
void DDV_MaxChars(CDataExchange* dx, CString const& value, int max_chars) {
    if (!dx->m_bSaveAndValidate) {
        if (dx->m_bEditLastControl && dx->m_pDlgWnd) {
            HWND h = ::GetDlgItem(dx->m_pDlgWnd->m_hWnd, dx->m_idLastControl);
            ::SendMessage(h, EM_LIMITTEXT, static_cast<WPARAM>(max_chars), 0);
        }
        return;
    }
    // While saving, the length is counted in characters. For example, with max_chars 8 the
    // nine-character "ninechars" fails.
    if (value.GetLength() > max_chars) fail_with(dx, fmt(L"Enter no more than %d characters.", max_chars));
}

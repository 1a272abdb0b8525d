// Masked edits: what typing, Backspace and the arrow keys do to the text and the selection, the
// time range of CSTimeEdit, and the same edits filled from a script through the dialog driver.
#include "insolar/shell/ui/masked_edit.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "platform/mfc/ui/dialog.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/win/codepage.h"

namespace {

// A visible top-level window that the edits under test are created in as children; each case
// builds its own, so no window state carries from one case to the next.
class Parent : public CWnd {
public:
    Parent() { CWnd::Create(L"MaskParent", L"", WS_VISIBLE, CRect(), nullptr, 0); }
};

// Returns the window text as a std::wstring so that it compares directly with the wide literals of
// the cases; TimesDialog::OnOK uses it too.
std::wstring text_of(const CWnd& w) {
    CString t;
    w.GetWindowText(t);
    return t.str();
}

// Packs both ends of GetSel into one pair so that a single EXPECT_EQ checks the whole selection; a
// collapsed caret has equal ends, as in {3, 3}.
std::pair<int, int> sel_of(const CEdit& e) {
    int s = 0, n = 0;
    e.GetSel(s, n);
    return {s, n};
}

// Chooses the edit a Case runs against: CSTimeEdit, CSDateEdit, or a plain CSEdit that the loop
// gives its own template and mask.
enum class Kind { Time, Date, Free };

// One message for the edit: code is a character for WM_CHAR or a virtual key for WM_KEYDOWN;
// lParam is always sent as 0.
struct Key {
    UINT message;  // WM_CHAR or WM_KEYDOWN
    WPARAM code;
};

// The starting text and selection, the keys sent in order, and then the text, the selection and
// the modify flag expected afterwards.
struct Case {
    const char* name;
    Kind kind;
    const wchar_t* text;
    int sel_start, sel_end;
    std::vector<Key> keys;
    const wchar_t* want_text;
    int want_start, want_end;
    bool want_modified;
};

// Makes one WM_CHAR per character up to the terminating zero, in order, so L"1230" yields four
// keys: '1', '2', '3', '0'.
std::vector<Key> chars(const wchar_t* s) {
    std::vector<Key> keys;
    for (; *s; ++s) keys.push_back({WM_CHAR, static_cast<WPARAM>(*s)});
    return keys;
}

TEST(MaskedEdit, TypingAndKeysFollowTheMask) {
    // Traced examples: "1a:2-" into 00:00 puts '1' at 0, refuses 'a' and ':', puts '2' at 1,
    // refuses '-', and leaves the selection on the minute tens, 3-4. Backspace over 1-4 of 12:34
    // restores both placeholders inside it from the template 00:00, giving 10:04, and selects 0-1.
    // In the free edit '\t' is not printable, so "X\ty" gives Xy-cd; Backspace over 0-2 writes two
    // spaces and the selection wraps to the last placeholder, 4-5.
    const Case cases[] = {
        {"digits fill the placeholders and the search wraps", Kind::Time, L"00:00", 0, 0, chars(L"1230"), L"12:30", 0, 1, true},
        {"a letter is swallowed", Kind::Time, L"00:00", 0, 0, chars(L"a"), L"00:00", 0, 0, false},
        {"refused characters between digits", Kind::Time, L"00:00", 0, 0, chars(L"1a:2-"), L"12:00", 3, 4, true},
        {"a caret on the colon types into the minutes", Kind::Time, L"00:00", 2, 2, chars(L"5"), L"00:50", 4, 5, true},
        {"the WM_CHAR of Backspace is swallowed", Kind::Time, L"12:34", 1, 2, {{WM_CHAR, 8}}, L"12:34", 1, 2, false},
        {"backspace over the minute tens restores the template digit", Kind::Time, L"12:34", 3, 4, {{WM_KEYDOWN, VK_BACK}}, L"12:04", 1, 2, true},
        {"backspace with no selection only moves back", Kind::Time, L"12:34", 3, 3, {{WM_KEYDOWN, VK_BACK}}, L"12:34", 1, 2, true},
        {"backspace over a wide selection restores each position", Kind::Time, L"12:34", 1, 4, {{WM_KEYDOWN, VK_BACK}}, L"10:04", 0, 1, true},
        {"left from the first placeholder wraps to the last", Kind::Time, L"12:34", 0, 1, {{WM_KEYDOWN, VK_LEFT}}, L"12:34", 4, 5, false},
        {"right skips the fixed colon", Kind::Time, L"12:34", 1, 2, {{WM_KEYDOWN, VK_RIGHT}}, L"12:34", 3, 4, false},
        {"right from the last placeholder wraps to the first", Kind::Time, L"12:34", 4, 5, {{WM_KEYDOWN, VK_RIGHT}}, L"12:34", 0, 1, false},
        {"delete, home and end do nothing", Kind::Time, L"12:34", 1, 2, {{WM_KEYDOWN, VK_DELETE}, {WM_KEYDOWN, VK_HOME}, {WM_KEYDOWN, VK_END}}, L"12:34", 1, 2, false},
        {"a date takes month and day digits", Kind::Date, L"01月01日", 0, 0, chars(L"0321"), L"03月21日", 0, 1, true},
        {"a date refuses its fixed characters", Kind::Date, L"01月01日", 0, 0, chars(L"月日x"), L"01月01日", 0, 0, false},
        {"a date does not check its values", Kind::Date, L"01月01日", 0, 0, chars(L"9999"), L"99月99日", 0, 1, true},
        {"no allowed set takes any printable character", Kind::Free, L"ab-cd", 0, 0, chars(L"X\ty"), L"Xy-cd", 3, 4, true},
        {"no allowed set: backspace writes spaces", Kind::Free, L"ab-cd", 0, 2, {{WM_KEYDOWN, VK_BACK}}, L"  -cd", 4, 5, true},
    };
    // Every case builds all three edit objects, but only the one that Kind chooses is created as a
    // window.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parent parent;
        CSTimeEdit time;
        CSDateEdit date;
        CSEdit free;
        // Set before Create, like the built-in kinds carry theirs. The template has the same
        // length as the mask, and the cases treat positions 0, 1, 3 and 4 as placeholders and
        // position 2 as fixed.
        free.m_strTemplate = L"ab-cd";
        free.m_strMask = L"__-__";
        // Binds the chosen edit through its CSEdit base, so the steps that follow are the same for
        // every kind.
        CSEdit& edit = c.kind == Kind::Time ? static_cast<CSEdit&>(time) : c.kind == Kind::Date ? static_cast<CSEdit&>(date) : free;
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(), &parent, 5));
        edit.SetWindowText(c.text);
        // Clears the flag after SetWindowText, so that want_modified reflects only the keys sent
        // in the case.
        edit.SetModify(FALSE);
        edit.SetSel(c.sel_start, c.sel_end);
        // SendMessage is synchronous, so each key is fully handled before the next key and before
        // the checks.
        for (const Key& k : c.keys) edit.SendMessage(k.message, k.code, 0);
        EXPECT_EQ(text_of(edit), c.want_text);
        EXPECT_EQ(sel_of(edit), std::make_pair(c.want_start, c.want_end));
        // GetModify returns a BOOL, so it is compared against FALSE instead of being compared to a
        // bool directly.
        EXPECT_EQ(edit.GetModify() != FALSE, c.want_modified);
    }
}

// Focus on a collapsed caret at 2, which sits on the fixed 月, moves the selection onto the next
// placeholder, 3-4. A non-empty selection such as 0-2 is left as it was.
TEST(MaskedEdit, FocusSnapsACollapsedCaretToAPlaceholder) {
    Parent parent;
    CSDateEdit date;
    ASSERT_TRUE(date.Create(WS_CHILD | WS_VISIBLE, CRect(), &parent, 5));
    date.SetWindowText(L"01月01日");
    date.SetSel(2, 2);
    date.SendMessage(WM_SETFOCUS, 0, 0);
    EXPECT_EQ(sel_of(date), std::make_pair(3, 4));
    date.SetSel(0, 2);
    date.SendMessage(WM_SETFOCUS, 0, 0);
    EXPECT_EQ(sel_of(date), std::make_pair(0, 2)) << "a real selection is kept";
}

// Each test gets a freshly created CSTimeEdit. show sets the text and then clears the modify flag,
// so later GetModify checks see only the call under test.
class TimeEditTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(), &parent, 5)); }
    void show(const wchar_t* text) {
        edit.SetWindowText(text);
        edit.SetModify(FALSE);
    }
    Parent parent;
    CSTimeEdit edit;
};

TEST_F(TimeEditTest, SetRangeMovesTheTimeInsideAndBecomesTheTemplate) {
    show(L"07:00");
    // 07:00 lies before the range start 8:30, so the edit is pulled up to 08:30, and the text
    // change sets the modify flag.
    ASSERT_TRUE(edit.SetRange(8, 30, 16, 0));
    EXPECT_EQ(text_of(edit), L"08:30");
    EXPECT_TRUE(edit.GetModify());

    show(L"17:10");
    // 17:10 lies after the range end 16:00, so it is pulled down to the end.
    ASSERT_TRUE(edit.SetRange(8, 30, 16, 0));
    EXPECT_EQ(text_of(edit), L"16:00");

    show(L"12:00");
    ASSERT_TRUE(edit.SetRange(8, 30, 16, 0));
    EXPECT_EQ(text_of(edit), L"12:00");
    EXPECT_FALSE(edit.GetModify()) << "a time already inside is left alone";

    // Backspace now restores the digits of the range's start.
    show(L"15:47");
    // Selecting every position restores all four digits, and the restored digits come from 08:30
    // and not from 00:00.
    edit.SetSel(0, 5);
    edit.SendMessage(WM_KEYDOWN, VK_BACK, 0);
    EXPECT_EQ(text_of(edit), L"08:30");
}

// Refused ranges: start after end, minute 60, hour 24 at either end, a negative hour and a
// negative minute. Each refusal must leave untouched the text, the flag and everything the earlier
// SetRange(9, 0, 15, 0) stored.
TEST_F(TimeEditTest, RefusedRangesChangeNothing) {
    struct Bad {
        int sh, sm, eh, em;
    };
    const Bad bad[] = {{16, 0, 8, 0}, {8, 60, 9, 0}, {24, 0, 23, 0}, {8, 0, 24, 0}, {-1, 0, 8, 0}, {8, 0, 9, -1}};
    ASSERT_TRUE(edit.SetRange(9, 0, 15, 0));
    for (const Bad& b : bad) {
        SCOPED_TRACE(testing::Message() << b.sh << ":" << b.sm << "-" << b.eh << ":" << b.em);
        show(L"07:00");
        EXPECT_FALSE(edit.SetRange(b.sh, b.sm, b.eh, b.em));
        EXPECT_EQ(text_of(edit), L"07:00");
        EXPECT_FALSE(edit.GetModify());
        // The accepted range start 9:00 is what became the template; a refused call must not
        // replace it.
        EXPECT_EQ(edit.m_strTemplate, CString(L"09:00"));
        EXPECT_EQ(edit.m_nStartHour, 9);
        EXPECT_EQ(edit.m_nEndHour, 15);
    }
}

// With the range 8:30-16:00: 08:40 - 30 gives 08:10, clamped up to 08:30; 15:50 + 30 gives 16:20,
// clamped down to 16:00; 09:00 + 75 carries into the hour to give 10:15. A step of 0 changes
// nothing and still returns true.
TEST_F(TimeEditTest, AddMinutesClampsToTheRange) {
    struct Step {
        const wchar_t* shown;
        int minutes;
        const wchar_t* want;
    };
    const Step steps[] = {
        {L"08:40", -30, L"08:30"}, {L"15:50", 30, L"16:00"}, {L"09:00", 75, L"10:15"}, {L"10:15", -75, L"09:00"}, {L"12:00", 0, L"12:00"},
    };
    ASSERT_TRUE(edit.SetRange(8, 30, 16, 0));
    for (const Step& s : steps) {
        // SCOPED_TRACE takes narrow text here, so the wide start time is converted for the trace
        // message.
        SCOPED_TRACE(platform::win::narrow(s.shown));
        show(s.shown);
        EXPECT_TRUE(edit.AddMinutes(s.minutes));
        EXPECT_EQ(text_of(edit), s.want);
    }
}

TEST_F(TimeEditTest, RangeChecksAndHourMinuteAccess) {
    ASSERT_TRUE(edit.SetRange(8, 30, 16, 0));
    struct Check {
        int hour, minute;
        bool in;
    };
    // Both ends of the range count as inside: 8:30 and 16:00 pass while 8:29 and 16:01 fail.
    // 24:00, 12:60 and -1:00 are invalid times and fail as well.
    const Check checks[] = {{24, 0, false}, {16, 0, true}, {8, 30, true}, {8, 29, false}, {16, 1, false}, {12, 60, false}, {-1, 0, false}};
    for (const Check& c : checks) {
        SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute);
        EXPECT_EQ(edit.IsTimeInRange(c.hour, c.minute) != FALSE, c.in);
    }
    show(L"16:00");
    EXPECT_TRUE(edit.IsInRange());
    show(L"16:01");
    EXPECT_FALSE(edit.IsInRange());

    show(L"12:34");
    EXPECT_EQ(edit.GetHour(), 12);
    EXPECT_EQ(edit.GetMinute(), 34);
    // Out-of-range values return false and leave the text and the modify flag as show left them;
    // the checks below confirm both.
    EXPECT_FALSE(edit.SetHour(24));
    EXPECT_FALSE(edit.SetMinute(60));
    EXPECT_FALSE(edit.SetHour(-1));
    EXPECT_EQ(text_of(edit), L"12:34");
    EXPECT_FALSE(edit.GetModify());
    EXPECT_TRUE(edit.SetHour(7));
    EXPECT_TRUE(edit.SetMinute(5));
    // Accepted values are written as two zero-padded digits, so 7 and 5 become 07:05, and writing
    // them sets the modify flag.
    EXPECT_EQ(text_of(edit), L"07:05");
    EXPECT_TRUE(edit.GetModify());
}

// ---- through the dialog driver ----------------------------------------------------------------

constexpr UINT kDialog = 9100;

// Attaches the two masked edits to controls 1001 and 1002 of the template in resources(). OnOK
// copies the final texts while the controls still exist, so the test can read them after DoModal
// returns.
class TimesDialog : public CDialog {
public:
    TimesDialog() : CDialog(kDialog) {}
    CSTimeEdit start;
    CSDateEdit day;
    std::wstring final_start, final_day;

protected:
    BOOL OnInitDialog() override {
        // The base call runs first because, in MFC, it calls UpdateData(FALSE) and so
        // DoDataExchange, which attaches start and day; before that, SetWindowText would reach no
        // control.
        CDialog::OnInitDialog();
        start.SetWindowText(L"00:00");
        day.SetWindowText(L"01月01日");
        return TRUE;
    }
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, 1001, start);
        DDX_Control(dx, 1002, day);
    }
    void OnOK() override {
        final_start = text_of(start);
        final_day = text_of(day);
        CDialog::OnOK();
    }
};

// Built on the first call and kept in a function-local static that every script case shares. The
// static labels (id -1) precede their edits, and the second script case addresses the edits by
// that label text without the colon.
ui::ResourceModule& resources() {
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("masked_edit_test");
        ui::DialogTemplate t;
        t.id = kDialog;
        t.caption = L"时间";
        auto add = [&](int id, ui::ControlKind kind, const wchar_t* text) {
            ui::ControlTemplate c;
            c.id = id;
            c.kind = kind;
            c.text = text;
            t.controls.push_back(c);
        };
        add(-1, ui::ControlKind::Static, L"开始时间:");
        add(1001, ui::ControlKind::Edit, L"");
        add(-1, ui::ControlKind::Static, L"日期:");
        add(1002, ui::ControlKind::Edit, L"");
        add(IDOK, ui::ControlKind::Button, L"确定");
        add(IDCANCEL, ui::ControlKind::Button, L"取消");
        m->add_dialog(t);
        return m;
    }();
    return *module;
}

TEST(MaskedEditScript, EditsTakeTypedCharactersThroughTheirMasks) {
    struct ScriptCase {
        const char* script;
        const wchar_t* start;
        const wchar_t* day;
    };
    // Refused characters drop out: "1a2:3x0" types 1, 2, 3, 0 to give 12:30, and the date edit
    // takes only the digits of 12月25日. A lone "9" changes only the first placeholder, giving
    // 90:00, since typing does not check values, and "abc" leaves the date as it was.
    const ScriptCase cases[] = {
        {"@1001=1230\n@1002=0321\n\n", L"12:30", L"03月21日"},
        {"@开始时间=0845\n@日期=1225\n\n", L"08:45", L"12月25日"},
        {"@1001=1a2:3x0\n@1002=12月25日\n\n", L"12:30", L"12月25日"},
        {"@1001=9\n@1002=abc\n\n", L"90:00", L"01月01日"},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.script);
        TimesDialog d;
        std::istringstream in(c.script);
        std::ostringstream out;
        // Driver output goes to out, which each failing expectation prints. The two scopes are
        // declared after reader, so they end before it, and after d, so they end before the dialog
        // object.
        ui::ScriptReader reader(in, false, "t.scr", &out);
        ui::ReaderScope scope(reader);
        ui::ResourceScope res(resources());
        EXPECT_EQ(d.DoModal(), IDOK) << out.str();
        // stopped reports that the script could not be carried through; failure gives the reason.
        EXPECT_FALSE(reader.stopped()) << reader.failure();
        EXPECT_EQ(d.final_start, c.start) << out.str();
        EXPECT_EQ(d.final_day, c.day) << out.str();
    }
}

}  // namespace

// The flat toolbar, the splitter bars and the page-layout dialog in a probe dialog driven as a user
// would: buttons from a command list, tool tips from the plug-in's strings, a drop-down menu, bars
// dragged into their neighbours, without movement and ended by Escape or the right button.
#include <gtest/gtest.h>

#include <sstream>

#include "nexcore/resource_scope.h"
#include "paintwork/library/flat_toolbar.h"
#include "paintwork/library/layout_columns_dialog.h"
#include "paintwork/library/material_application.h"
#include "paintwork/library/splitters.h"
#include "platform/mfc/ui/dialog.h"
#include "platform/mfc/ui/driver.h"
#include "platform/win/codepage.h"

namespace {

using ui::ControlKind;

constexpr UINT kProbe = 7141;
constexpr UINT kToolbar = 1012;
constexpr UINT kLongTip = 32801, kMissingTip = 32802, kMenuFirst = 32810, kMenuSecond = 32811;
enum : int { kLeft = 301, kVBar = 302, kRight = 303, kTop = 304, kHBar = 305, kBottom = 306 };

/// The plug-in's strings as the tool tips read them; the probe's template in a module of its own.
void prepare_resources() {
    // The lambda runs once per process, so repeated runs never add the string, the bitmap or the
    // module attachment a second time.
    static bool done = [] {
        // A hundred characters are more than a tip holds, so the listing and the narrow request
        // show the cut; kMissingTip gets no string at all, so its tip is empty.
        paintwork::resources().add_string(kLongTip, std::wstring(100, L'长'));
        paintwork::resources().add_bitmap(kToolbar, ui::BitmapTemplate{32, 16});
        nexcore::AttachModuleResources(&paintwork::resources());
        return true;
    }();
    (void)done;
}

ui::ResourceModule& probe_resources() {
    // The module is made once on the heap and kept for the process, so every ResourceScope in the
    // tests refers to the same template kProbe.
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("window_controls_test");
        ui::DialogTemplate t;
        t.id = kProbe;
        t.caption = L"探针";
        for (int id : {kLeft, kVBar, kRight, kTop, kHBar, kBottom}) t.add_control(id, ControlKind::Static);
        t.add_control(IDOK, ControlKind::Button, L"确定");
        t.add_control(IDCANCEL, ControlKind::Button, L"取消");
        m->add_dialog(std::move(t));
        return m;
    }();
    return *module;
}

// Rectangles as one "left,top,right,bottom" text, so a single EXPECT_EQ compares all four edges
// and prints them on failure.
std::string str(const CRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
}

struct Rects {
    CRect left, vbar, right, top, hbar, bottom, parent;
};

class Probe : public CDialog {
public:
    Probe() : CDialog(kProbe) {}
    CFlatToolBar toolbar;
    CVertSplitter vbar;
    CHorzSplitter hbar;
    std::vector<std::string> log;
    Rects start, end;  // client rectangles after the start and when the dialog closed

    // The closing rectangles are taken here, before CDialog::OnCancel ends the dialog, which is
    // why every splitter script ends with @CANCEL.
    void OnCancel() override {
        end = rects();
        CDialog::OnCancel();
    }

protected:
    // The controls are placed before the bars are attached and before `start` is taken; kLeft
    // spans x 10 to 110, the vertical bar 110 to 114, kRight 114 to 300; kTop spans y 120 to 180,
    // the horizontal bar 180 to 184, kBottom 184 to 284.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // The 0 in the command list becomes a separator; the listing shows it as "|".
        const UINT ids[] = {kLongTip, 0, kMissingTip};
        toolbar.CreateButtons(ids, 3, kToolbar, this);
        // The drop-down style on 32802 is what makes the toolbar send TBN_DROPDOWN to OnDropDown.
        toolbar.AddButtonStyle(kMissingTip, TBSTYLE_DROPDOWN);
        GetDlgItem(kLeft)->MoveWindow(10, 20, 100, 80);
        GetDlgItem(kVBar)->MoveWindow(110, 20, 4, 80);
        GetDlgItem(kRight)->MoveWindow(114, 20, 186, 80);
        GetDlgItem(kTop)->MoveWindow(10, 120, 290, 60);
        GetDlgItem(kHBar)->MoveWindow(10, 180, 290, 4);
        GetDlgItem(kBottom)->MoveWindow(10, 184, 290, 100);
        vbar.Attach(this, kVBar);
        vbar.AddBefore(kLeft);
        vbar.AddAfter(kRight);
        // The first size belongs to the control before the bar, the second to the one after it:
        // kLeft keeps at least 20 pixels, kRight at least 50.
        vbar.SetMinSizes(20, 50);
        hbar.Attach(this, kHBar);
        hbar.AddBefore(kTop);
        hbar.AddAfter(kBottom);
        // With kTop 60 pixels high and keeping 10, the horizontal bar can rise by at most 50,
        // which gives the "up" case its -50.
        hbar.SetMinSizes(10, 40);
        start = rects();
        return TRUE;
    }
    Rects rects() {
        auto r = [&](int id) {
            CRect out;
            GetDlgItem(id)->GetWindowRect(&out);
            ScreenToClient(&out);
            return out;
        };
        // `parent` is left empty here and filled with the dialog's client rectangle, which the
        // "down" splitter case needs for its limit.
        Rects x{r(kLeft), r(kVBar), r(kRight), r(kTop), r(kHBar), r(kBottom), {}};
        GetClientRect(&x.parent);
        return x;
    }
    afx_msg LRESULT OnMoved(WPARAM distance, LPARAM id) {
        // WPARAM is unsigned, so the distance goes through INT_PTR to int; a move to the left or
        // upwards is therefore logged as a negative number such as -25.
        log.push_back("moved " + std::to_string(id) + " " + std::to_string(static_cast<int>(static_cast<INT_PTR>(distance))));
        return 0;
    }
    afx_msg void OnDropDown(NMHDR* header, LRESULT* result) {
        auto* nm = reinterpret_cast<NMTOOLBAR*>(header);
        log.push_back("dropdown " + std::to_string(nm->iItem));
        CMenu menu;
        menu.CreatePopupMenu();
        menu.AppendMenu(MF_STRING, kMenuFirst, L"排列");
        menu.AppendMenu(MF_STRING, kMenuSecond, L"列数");
        CPoint at(nm->rcButton.left, nm->rcButton.bottom);
        toolbar.ClientToScreen(&at);
        // The popup is tracked with the dialog as owner, so the chosen item arrives as a command
        // through the 32810 to 32811 range in the message map.
        menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
        *result = TBDDRET_DEFAULT;
    }
    afx_msg void OnMenu(UINT id) { log.push_back("command " + std::to_string(id)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Probe, CDialog)
    ON_MESSAGE(WM_SPLITTER_MOVED, &Probe::OnMoved)
    ON_NOTIFY(TBN_DROPDOWN, kToolbar, &Probe::OnDropDown)
    ON_COMMAND_RANGE(kMenuFirst, kMenuSecond, &Probe::OnMenu)
    ON_COMMAND_RANGE(kLongTip, kMissingTip, &Probe::OnMenu)
END_MESSAGE_MAP()

struct Outcome {
    std::string out;
    bool stopped;
    std::string failure;
};

// Each run makes the resources ready, installs the script reader for the modal loop and makes the
// probe's module current; `out` collects the dialog listing the reader writes.
template <class Dialog>
Outcome run(Dialog& dialog, const std::string& script) {
    prepare_resources();
    std::istringstream in(script);
    std::ostringstream out;
    ui::ScriptReader reader(in, /*terminal=*/false, "probe.scr", &out);
    ui::ReaderScope scope(reader);
    ui::ResourceScope resources(probe_resources());
    dialog.DoModal();
    // `stopped` is true when the script could not be played to its end, `failure` then holds the
    // reason.
    return Outcome{out.str(), reader.stopped(), reader.failure()};
}

TEST(FlatToolBar, ButtonsFromTheListAndTipsFromThePluginStrings) {
    Probe d;
    // "@1012=32801" clicks button 32801 of the toolbar, and "@CANCEL" closes the dialog.
    Outcome r = run(d, "@1012=32801\n@CANCEL\n");
    ASSERT_FALSE(r.stopped) << r.failure;
    // The listing shows the tips: the long string cut to 79 characters, the missing one empty, and
    // the drop-down button marked.
    const std::string long_tip = platform::win::narrow(std::wstring(79, L'长'));
    EXPECT_NE(r.out.find("1012 toolbar   {32801 \"" + long_tip + "\" | 32802 \u25BE}"), std::string::npos) << r.out;
    EXPECT_EQ(d.log, (std::vector<std::string>{"command 32801"}));
}

TEST(FlatToolBar, LayoutAndTheNarrowTipRequest) {
    prepare_resources();
    ui::ResourceScope resources(probe_resources());
    CWnd parent;
    // A bare parent window is enough here: the toolbar is examined through its messages, not
    // through a dialog.
    ASSERT_TRUE(parent.CreateEx(0, L"Parent", L"", WS_VISIBLE, CRect(0, 0, 300, 100), nullptr, 0));
    CFlatToolBar bar;
    const UINT ids[] = {32801, 0, 32802};
    ASSERT_TRUE(bar.CreateButtons(ids, 3, kToolbar, &parent));
    ASSERT_EQ(bar.GetButtonCount(), 3);
    struct Expected {
        int command;
        int image;
        BYTE style;
    } expected[] = {{32801, 0, TBSTYLE_BUTTON}, {0, 0, TBSTYLE_SEP}, {32802, 1, TBSTYLE_BUTTON}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TBBUTTON b;
        ASSERT_TRUE(bar.GetButton(i, &b));
        EXPECT_EQ(b.fsStyle & TBSTYLE_SEP, expected[i].style & TBSTYLE_SEP);
        if (expected[i].style == TBSTYLE_SEP) continue;
        EXPECT_EQ(b.idCommand, expected[i].command);
        EXPECT_EQ(b.iBitmap, expected[i].image);
        EXPECT_TRUE(b.fsState & TBSTATE_ENABLED);
    }
    EXPECT_TRUE(bar.GetStyle() & TBSTYLE_FLAT);
    EXPECT_TRUE(bar.GetStyle() & TBSTYLE_TOOLTIPS);
    EXPECT_EQ(bar.GetExtendedStyle() & TBSTYLE_EX_DRAWDDARROWS, 0u);
    bar.AddButtonStyle(32802, TBSTYLE_DROPDOWN);
    // The extended drop-down-arrow style is set only once a button receives TBSTYLE_DROPDOWN.
    EXPECT_TRUE(bar.GetExtendedStyle() & TBSTYLE_EX_DRAWDDARROWS);
    TBBUTTON b;
    ASSERT_TRUE(bar.GetButton(2, &b));
    EXPECT_EQ(b.fsStyle, TBSTYLE_DROPDOWN);

    // The narrow request gets the GBK bytes, at most 79 of them and whole characters only.
    NMTTDISPINFOA narrow;
    narrow.hdr.hwndFrom = bar.m_hWnd;
    narrow.hdr.idFrom = 32801;
    narrow.hdr.code = TTN_NEEDTEXTA;
    bar.SendMessage(WM_NOTIFY, 32801, reinterpret_cast<LPARAM>(&narrow));
    auto decoded = platform::win::from_gbk(narrow.szText);
    ASSERT_TRUE(decoded);
    // Each of these characters takes 2 GBK bytes, so within 79 bytes 39 whole characters (78
    // bytes) fit; a 40th would need bytes 79 and 80.
    EXPECT_EQ(*decoded, std::wstring(39, L'长'));
    // A tool that is a window is left to its owner; an identifier 0 keeps the text.
    NMTTDISPINFOW window;
    window.hdr.idFrom = 32801;
    window.hdr.code = TTN_NEEDTEXTW;
    // TTF_IDISHWND marks idFrom as a window handle rather than a button id.
    window.uFlags = TTF_IDISHWND;
    bar.SendMessage(WM_NOTIFY, 32801, reinterpret_cast<LPARAM>(&window));
    EXPECT_EQ(std::wstring(window.szText), L"");
    NMTTDISPINFOW zero;
    zero.hdr.code = TTN_NEEDTEXTW;
    // The 'x' is seeded so that the check can see that the request with id 0 left the buffer
    // untouched.
    zero.szText[0] = L'x';
    bar.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&zero));
    EXPECT_EQ(std::wstring(zero.szText), L"x");
    parent.DestroyWindow();
}

TEST(FlatToolBar, DropDownOpensTheMenuAndTheChoiceReachesTheOwner) {
    struct Case {
        const char* script;
        std::vector<std::string> log;
        const char* failure;
    } cases[] = {
        {"@1012:dropdown=32802,32811\n@CANCEL\n", {"dropdown 32802", "command 32811"}, ""},
        {"@1012:dropdown=32801,32811\n", {}, "button 32801 of toolbar 1012 has no drop-down menu"},
        {"@1012:dropdown=32802,40000\n", {"dropdown 32802"}, "40000"},
        {"@1012:dropdown=32809,32811\n", {}, "has no button 32809"},
        {"@1012:dropdown=32802\n", {}, "BUTTON,COMMANDID"},
        {"@302:dropdown=32802,32811\n", {}, "has no action \"dropdown\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Probe d;
        Outcome r = run(d, c.script);
        EXPECT_EQ(d.log, c.log);
        // `*c.failure` is the first character, so an empty failure text picks the else branch.
        if (*c.failure) EXPECT_NE(r.failure.find(c.failure), std::string::npos) << r.failure;
        else EXPECT_FALSE(r.stopped) << r.failure;
    }
}

TEST(Splitters, DragsStopAtTheNeighboursAndLayTheControlsOut) {
    struct Case {
        const char* name;
        const char* script;
        int vshift;  // expected move of the vertical bar, or of the horizontal one below
        int hshift;
        std::vector<std::string> log;
    } cases[] = {
        {"no movement sends nothing", "@302:ldrag=2,5,2,5\n", 0, 0, {}},
        {"by 30, ended with Escape", "@302:ldrag=2,5,32,5,escape\n", 30, 0, {"moved 302 30"}},
        {"back by 25, ended with the right button", "@302:ldrag=1,40,-24,60,rbutton\n", -25, 0, {"moved 302 -25"}},
        // The left control starts at 10 and keeps 20 pixels: the bar's left edge stops at 30.
        {"into the left neighbour", "@302:ldrag=2,5,-300,5\n", -80, 0, {"moved 302 -80"}},
        {"down into the lower neighbour", "@305:ldrag=100,1,100,500\n", 0, 999, {}},
        {"up into the upper neighbour", "@305:ldrag=100,1,100,-500\n", 0, -50, {"moved 305 -50"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe d;
        // "@CANCEL" is appended so that OnCancel records the closing rectangles.
        Outcome r = run(d, std::string(c.script) + "@CANCEL\n");
        ASSERT_FALSE(r.stopped) << r.failure;
        const Rects& s = d.start;
        const Rects& e = d.end;
        int hshift = c.hshift;
        std::vector<std::string> log = c.log;
        // 999 marks the case whose limit depends on the dialog's client height, which the template
        // does not fix; the shift and the logged message are computed from the closing state.
        if (hshift == 999) {
            // The lower control keeps 40 pixels above its bottom, the dialog's client area 40 above its own.
            const int limit = std::min(e.parent.bottom - 40, s.bottom.bottom - 40);
            hshift = limit - s.hbar.bottom;
            ASSERT_GT(hshift, 0);
            log = {"moved 305 " + std::to_string(hshift)};
        }
        EXPECT_EQ(d.log, log);
        EXPECT_EQ(e.vbar.left, s.vbar.left + c.vshift);
        EXPECT_EQ(e.vbar.Width(), s.vbar.Width());
        EXPECT_EQ(e.hbar.top, s.hbar.top + hshift);
        EXPECT_EQ(e.hbar.Height(), s.hbar.Height());
        if (c.vshift) {
            // After a move, a one-pixel gap stands on each side of the bar: moved by 30, vbar.left
            // is 140, so kLeft ends at 139 and kRight starts at vbar.right 144 plus 1, at 145.
            EXPECT_EQ(e.left.right, e.vbar.left - 1);
            EXPECT_EQ(e.right.left, e.vbar.right + 1);
            EXPECT_EQ(e.left.left, s.left.left);
            EXPECT_EQ(e.right.right, s.right.right);
            EXPECT_EQ(e.left.top, s.left.top);
            EXPECT_EQ(e.right.bottom, s.right.bottom);
        } else {
            // Without a move the controls keep their starting rectangles exactly, edges touching
            // the bar included.
            EXPECT_EQ(str(e.left), str(s.left));
            EXPECT_EQ(str(e.right), str(s.right));
        }
        if (hshift) {
            EXPECT_EQ(e.top.bottom, e.hbar.top - 1);
            EXPECT_EQ(e.bottom.top, e.hbar.bottom + 1);
            EXPECT_EQ(e.top.top, s.top.top);
            EXPECT_EQ(e.bottom.bottom, s.bottom.bottom);
        } else {
            EXPECT_EQ(str(e.top), str(s.top));
            EXPECT_EQ(str(e.bottom), str(s.bottom));
        }
    }
}

TEST(Splitters, ABarThatCannotMoveAndBadDrags) {
    Probe d;
    // Minimum sizes that leave no room: a press does nothing.
    Outcome r = run(d, "@302:ldrag=2,5,40,5\n@302:ldrag=99,5,100,5\n");
    EXPECT_TRUE(d.log.size() == 1) << "the first drag moves";
    EXPECT_NE(r.failure.find("a drag starts inside the control"), std::string::npos) << r.failure;

    struct Tight : Probe {
        BOOL OnInitDialog() override {
            Probe::OnInitDialog();
            // kLeft is 100 and kRight 186 pixels wide, so minimums of 150 on both sides leave the
            // bar no room to move.
            vbar.SetMinSizes(150, 150);
            return TRUE;
        }
    } tight;
    // The second line gives only three coordinates, so the reader rejects its format.
    Outcome t = run(tight, "@302:ldrag=2,5,40,5\n@302:ldrag=2,5,40\n");
    EXPECT_TRUE(tight.log.empty());
    EXPECT_NE(t.failure.find("x0,y0,x1,y1"), std::string::npos) << t.failure;
}

class LayoutOwner {
public:
    // Only the column count is read back, and only after DoModal has returned.
    static Outcome run_layout(int columns, const std::string& script, INT_PTR& code, int& result) {
        CLayoutColumnsDlg dlg(columns);
        std::istringstream in(script);
        std::ostringstream out;
        ui::ScriptReader reader(in, /*terminal=*/false, "layout.scr", &out);
        ui::ReaderScope scope(reader);
        code = dlg.DoModal();
        result = dlg.m_nColumns;
        return Outcome{out.str(), reader.stopped(), reader.failure()};
    }
};

TEST(LayoutColumnsDialog, RefusesCountsOutsideOneToTwoHundred) {
    struct Case {
        const char* name;
        const char* value;
        bool accepted;
        int columns;
    } cases[] = {
        {"zero", "0", false, 0},
        {"one", "1", true, 1},
        {"two hundred", "200", true, 200},
        {"two hundred and one", "201", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        INT_PTR code = 0;
        int columns = 0;
        // An accepted count closes the dialog at the first OK; after a refused one the dialog is
        // still open, and the run ends with IDCANCEL through the later lines.
        Outcome r = LayoutOwner::run_layout(4, std::string("@1037=") + c.value + "\n@OK\n@OK\n@CANCEL\n", code, columns);
        EXPECT_EQ(code, c.accepted ? IDOK : IDCANCEL);
        if (c.accepted) EXPECT_EQ(columns, c.columns);   // the owner reads the count after OK only
        EXPECT_EQ(r.out.find("Please enter an integer between 1 and 200.") != std::string::npos, !c.accepted) << r.out;
    }
    // The listing: caption, label and the spin's range.
    INT_PTR code = 0;
    int columns = 0;
    // The dialog starts at 12, which the spin shows; the count read back is 14, the last value the
    // script sets.
    Outcome r = LayoutOwner::run_layout(12, "@显示列数=13\n@1044=14\n\n", code, columns);
    // 168 is the dialog's template id as the listing prints it.
    EXPECT_NE(r.out.find("Dialog \"布局\" (168)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1044 spin      = 12 [1..200]"), std::string::npos) << r.out;
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(columns, 14);
}

}  // namespace

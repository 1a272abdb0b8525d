// Message loops of our own under the driver: a control tracking the mouse in its own GetMessage
// loop gets the moves, keys and releases of `@ID:ldrag=...` while other windows are served; a
// control without a loop gets them dispatched; the cursor clip and button state; PeekMessage;
// values and actions offered to controls of our own first; toolbar drop-down arrows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/ui/controls.h"
#include "platform/mfc/ui/driver.h"

namespace {

// Tests the driver's drag line, `@ID:ldrag=x0,y0,x1,y1[,escape|rbutton]`, against two kinds of
// window. Tracker runs its own GetMessage loop on a button press: it logs moves, releases, Escape
// and right clicks, and it dispatches everything else, such as the message it posts to Recorder.
// Recorder has no loop, so it receives the drag as dispatched messages. The shared g_log records
// the order in which things happen, and each test compares that order with an expected list.
// Window builds the parent and its children and clears g_log, and apply runs one script line
// against it. Further tests cover PeekMessage filtering, values and actions offered to OwnStatic,
// and toolbar drop-down buttons.
std::vector<std::string> g_log;

// Casting each word to short keeps negative coordinates; a low word of 0xFFE2 reads as -30.
std::string at(LPARAM l) {
    return std::to_string(static_cast<short>(LOWORD(l))) + "," + std::to_string(static_cast<short>(HIWORD(l)));
}

/// Runs a tracking loop on a button press, as a splitter bar does: records what the loop takes,
/// dispatches the rest, and ends on a release, Escape, a right button or a lost capture.
class Tracker : public CWnd {
public:
    // The window that receives the posted WM_USER + 5, set by Window to the Recorder.
    HWND neighbour = nullptr;
    // Screen coordinates handed to ClipCursor, used only when use_clip is true.
    RECT clip{};
    bool use_clip = false;

protected:
    afx_msg void OnLButtonDown(UINT, CPoint point) {
        g_log.push_back("down " + std::to_string(point.x) + "," + std::to_string(point.y));
        SetCapture();
        if (use_clip) ::ClipCursor(&clip);
        ::PostMessage(neighbour, WM_USER + 5, 0, 0);  // another window's work, served by the loop
        for (;;) {
            // Checked before each GetMessage, so a capture taken away by someone else ends the
            // loop with "lost" instead of waiting forever.
            if (GetCapture() != this) {
                g_log.push_back("lost");
                break;
            }
            MSG m;
            // GetMessage returns FALSE for WM_QUIT, which ends the loop.
            if (!::GetMessage(&m, nullptr, 0, 0)) {
                g_log.push_back("quit");
                break;
            }
            if (m.message == WM_MOUSEMOVE) {
                // " left" comes from the flags in the message, " held" from the live key state;
                // the expected logs need both to be present.
                g_log.push_back("move " + at(m.lParam) + ((m.wParam & MK_LBUTTON) ? " left" : "") +
                                (::GetKeyState(VK_LBUTTON) < 0 ? " held" : ""));
                continue;
            }
            if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) { g_log.push_back("escape"); break; }
            if (m.message == WM_RBUTTONDOWN) { g_log.push_back("right"); break; }
            // A release at the move's end point closes the drag; the release is logged, not
            // dispatched.
            if (m.message == WM_LBUTTONUP) { g_log.push_back("up " + at(m.lParam)); break; }
            ::DispatchMessage(&m);
        }
        ::ClipCursor(nullptr);
        // The capture is released only if still held, and this release raises the
        // WM_CAPTURECHANGED that ends each logged drag.
        if (GetCapture() == this) ::ReleaseCapture();
    }
    afx_msg LRESULT OnCaptureChanged(WPARAM, LPARAM) {
        g_log.push_back("capture changed");
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Tracker, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_MESSAGE(WM_CAPTURECHANGED, &Tracker::OnCaptureChanged)
END_MESSAGE_MAP()

/// Records what reaches it; a window without a loop of its own.
class Recorder : public CWnd {
protected:
    afx_msg LRESULT OnWork(WPARAM, LPARAM) {
        g_log.push_back("neighbour served");
        return 0;
    }
    // The flags show whether the left button was down when each message was made; the up message
    // carries none.
    afx_msg void OnLButtonDown(UINT flags, CPoint p) { g_log.push_back("rec down " + xy(p) + flag(flags)); }
    afx_msg void OnMouseMove(UINT flags, CPoint p) { g_log.push_back("rec move " + xy(p) + flag(flags)); }
    afx_msg void OnLButtonUp(UINT flags, CPoint p) { g_log.push_back("rec up " + xy(p) + flag(flags)); }
    static std::string xy(CPoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
    static std::string flag(UINT f) { return (f & MK_LBUTTON) ? " left" : ""; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Recorder, CWnd)
    ON_MESSAGE(WM_USER + 5, &Recorder::OnWork)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

/// A static text of our own that takes values and one action, and declines the rest.
class OwnStatic : public CStatic {
public:
    // An empty Result means the value was accepted, so the driver goes no further.
    Result<void> ui_set_value(const std::wstring& value) override {
        g_log.push_back("value " + std::string(value.begin(), value.end()));
        return {};
    }
    Result<void> ui_action(const std::wstring& action, const std::wstring& args) override {
        if (action == L"spin") {
            g_log.push_back("spin " + std::string(args.begin(), args.end()));
            return {};
        }
        // Any other action falls to CStatic, which refuses it with the message the test looks for.
        return CStatic::ui_action(action, args);
    }
};

// Creating a Window clears g_log first, so a log holds only what happens to this window.
struct Window {
    CWnd parent;
    Tracker tracker;
    Recorder recorder;
    OwnStatic own;
    CToolBarCtrl bar;
    Window() {
        g_log.clear();
        parent.CreateEx(0, L"Probe", L"探针", WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0);
        // At 10, 10 with a size of 100 x 30, the tracker's client x 0..99 lies at screen x
        // 10..109.
        tracker.CreateEx(0, L"Tracker", L"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 40), &parent, 11);
        recorder.CreateEx(0, L"Recorder", L"", WS_CHILD | WS_VISIBLE, CRect(10, 50, 110, 80), &parent, 12);
        own.Create(L"", WS_CHILD | WS_VISIBLE, CRect(10, 90, 110, 110), &parent, 13);
        tracker.neighbour = recorder.m_hWnd;
    }
    ~Window() { parent.DestroyWindow(); }
    // Runs one line against the parent, which finds the child by the ID after the @.
    Result<void> apply(const std::string& text) {
        ui::ScriptLine line;
        line.text = text;
        return ui::apply_line(parent, line);
    }
};

TEST(MessageLoop, ATrackingLoopGetsTheDragWhileOtherWindowsAreServed) {
    struct Case {
        const char* line;
        std::vector<std::string> log;
    } cases[] = {
        {"@11:ldrag=5,6,45,20", {"down 5,6", "neighbour served", "move 45,20 left held", "up 45,20", "capture changed"}},
        {"@11:ldrag=5,6,-30,6,escape", {"down 5,6", "neighbour served", "move -30,6 left held", "escape", "capture changed"}},
        {"@11:ldrag=5,6,7,8,rbutton", {"down 5,6", "neighbour served", "move 7,8 left held", "right", "capture changed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Window w;
        ASSERT_TRUE(w.apply(c.line));
        // Each drag logs its press, the served neighbour, the single move, the ending event, and
        // then the capture change from ReleaseCapture.
        EXPECT_EQ(g_log, c.log);
        EXPECT_EQ(::GetCapture(), nullptr);
        EXPECT_GE(::GetKeyState(VK_LBUTTON), 0) << "the button is up after the drag";
    }
}

TEST(MessageLoop, TheClipHoldsTheCursorAndAnEmptyQueueEndsTheLoop) {
    Window w;
    // Confined to screen x 15..29 (the tracker's client 5..19), y 10..39.
    w.tracker.use_clip = true;
    w.tracker.clip = RECT{15, 10, 30, 40};
    ASSERT_TRUE(w.apply("@11:ldrag=5,6,90,50"));
    // The drag end 90,50 is clamped to screen 29,39, which is client 19,29 after subtracting the
    // tracker's origin 10,10.
    EXPECT_EQ(g_log, (std::vector<std::string>{"down 5,6", "neighbour served", "move 19,29 left held", "up 19,29", "capture changed"}));

    // Nobody is left to release the button: the capture goes, and the loop sees it lost.
    g_log.clear();
    w.tracker.use_clip = false;
    // Sent directly, with no driver behind it, so no move or release is queued for the loop to
    // find.
    w.tracker.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(1, 1));
    EXPECT_EQ(g_log, (std::vector<std::string>{"down 1,1", "neighbour served", "capture changed", "lost"}));
    MSG m;
    EXPECT_FALSE(::GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
}

TEST(MessageLoop, AWindowWithoutALoopGetsTheDragDispatched) {
    Window w;
    ASSERT_TRUE(w.apply("@12:ldrag=3,4,50,-10"));
    // The release carries no left flag, since the button is up by the time of WM_LBUTTONUP.
    EXPECT_EQ(g_log, (std::vector<std::string>{"rec down 3,4 left", "rec move 50,-10 left", "rec up 50,-10"}));
    struct Bad {
        const char* line;
        const char* message;
    } bad[] = {
        {"@12:ldrag=3,4,50", "x0,y0,x1,y1"},
        {"@12:ldrag=3,4,5,6,twice", "escape or rbutton"},
        {"@12:ldrag=100,4,5,6", "a drag starts inside the control (0,0 to 99,29), not at 100,4"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.line);
        g_log.clear();
        auto r = w.apply(b.line);
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().message.find(b.message), std::string::npos) << r.error().message;
        // A refused line must send nothing, so the log stays empty.
        EXPECT_TRUE(g_log.empty());
    }
}

TEST(MessageLoop, PeekMessageLooksWithoutTakingAndFilters) {
    Window w;
    ::PostMessage(w.recorder.m_hWnd, WM_USER + 5, 1, 0);
    ::PostMessage(w.tracker.m_hWnd, WM_USER + 9, 2, 0);
    MSG m;
    // The range filter passes over the recorder's earlier message, and PM_NOREMOVE leaves it
    // queued.
    EXPECT_TRUE(::PeekMessage(&m, nullptr, WM_USER + 9, WM_USER + 9, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 2u);
    EXPECT_TRUE(::PeekMessage(&m, w.recorder.m_hWnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 5);
    EXPECT_FALSE(::PeekMessage(&m, w.recorder.m_hWnd, 0, 0, PM_REMOVE));
    // Filtering by the parent also matches messages posted to its children.
    EXPECT_TRUE(::PeekMessage(&m, w.parent.m_hWnd, 0, 0, PM_REMOVE)) << "a child's message is the parent's too";
    EXPECT_EQ(m.message, WM_USER + 9);
    EXPECT_FALSE(::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    MSG none;
    EXPECT_EQ(::DispatchMessage(&none), 0) << "a message for no window goes nowhere";
}

TEST(MessageLoop, ControlsOfOurOwnTakeValuesAndActionsFirst) {
    Window w;
    struct Case {
        const char* line;
        bool ok;
        const char* said;  // the log entry, or part of the refusal
    } cases[] = {
        {"@13=5", true, "value 5"},
        {"@13:spin=2", true, "spin 2"},
        {"@13:expand=1", false, "text 13 has no action \"expand\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        g_log.clear();
        auto r = w.apply(c.line);
        EXPECT_EQ(static_cast<bool>(r), c.ok);
        if (c.ok) EXPECT_EQ(g_log, (std::vector<std::string>{c.said}));
        else EXPECT_NE(r.error().message.find(c.said), std::string::npos) << r.error().message;
    }
}

/// Opens a menu under a drop-down button and records the command chosen.
class BarOwner : public CWnd {
public:
    std::vector<std::string> log;

protected:
    afx_msg void OnDropDown(NMHDR* header, LRESULT* result) {
        auto* nm = reinterpret_cast<NMTOOLBAR*>(header);
        // rcButton.left shows where the menu would open; the tests expect 24 for button 6.
        log.push_back("dropdown " + std::to_string(nm->iItem) + " at " + std::to_string(nm->rcButton.left));
        CMenu menu;
        menu.CreatePopupMenu();
        menu.AppendMenu(MF_STRING, 700, L"一");
        menu.AppendMenu(MF_STRING | MF_GRAYED, 701, L"二");
        // Under the driver the menu returns the command named on the script line, and that command
        // reaches OnCommandRange.
        menu.TrackPopupMenu(TPM_LEFTALIGN, 0, 0, this);
        *result = TBDDRET_DEFAULT;
    }
    // The range 1..999 catches both the toolbar commands 5 and 6 and the menu commands 700 and
    // 701.
    afx_msg void OnCommandRange(UINT id) { log.push_back("command " + std::to_string(id)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BarOwner, CWnd)
    ON_NOTIFY(TBN_DROPDOWN, 20, &BarOwner::OnDropDown)
    ON_COMMAND_RANGE(1, 999, &BarOwner::OnCommandRange)
END_MESSAGE_MAP()

TEST(ToolbarDropDown, ArrowsOpenTheMenuAndAButtonWithoutThemIsOnlyAMenu) {
    BarOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, L"Owner", L"工具", WS_VISIBLE, CRect(0, 0, 300, 100), nullptr, 0));
    CToolBarCtrl bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 24), &owner, 20));
    TBBUTTON buttons[3];
    buttons[0].idCommand = 5;
    buttons[0].fsState = TBSTATE_ENABLED;
    buttons[1].fsStyle = TBSTYLE_SEP;
    buttons[2].idCommand = 6;
    buttons[2].fsState = TBSTATE_ENABLED;
    buttons[2].fsStyle = BTNS_DROPDOWN;
    bar.AddButtons(3, buttons);
    // With 16-pixel buttons, button 6 follows button 5 and the separator and starts at x 24.
    bar.SetButtonSize(CSize(16, 16));
    auto apply = [&](const char* text) {
        ui::ScriptLine line;
        line.text = text;
        return ui::apply_line(owner, line);
    };
    // Without TBSTYLE_EX_DRAWDDARROWS the whole button opens the menu: a click is refused.
    auto click = apply("@20=6");
    ASSERT_FALSE(click);
    // The refusal names the line to use instead.
    EXPECT_NE(click.error().message.find("opens a menu: @20:dropdown=6,COMMANDID"), std::string::npos) << click.error().message;
    ASSERT_TRUE(apply("@20:dropdown=6,700"));
    EXPECT_EQ(owner.log, (std::vector<std::string>{"dropdown 6 at 24", "command 700"}));
    // With the arrows the button part is a command of its own.
    bar.SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS);
    owner.log.clear();
    ASSERT_TRUE(apply("@20=6"));
    auto grey = apply("@20:dropdown=6,701");
    // 701 is greyed, so choosing it is refused even though the menu has opened.
    ASSERT_FALSE(grey);
    auto plain = apply("@20:dropdown=5,700");
    ASSERT_FALSE(plain);
    // Button 5 lacks BTNS_DROPDOWN, so it is refused before any menu opens.
    EXPECT_NE(plain.error().message.find("has no drop-down menu"), std::string::npos);
    // "command 6" comes from the button part; the single "dropdown 6 at 24" comes from the greyed
    // attempt, which opened the menu but chose nothing.
    EXPECT_EQ(owner.log, (std::vector<std::string>{"command 6", "dropdown 6 at 24"}));
    owner.DestroyWindow();
}

}  // namespace

// Scroll-bar controls: the scroll information (range, page, position kept within the range, a bar
// with nothing to scroll disabled), and the driver moving the thumb and pressing the line and
// page keys, which reach the parent as WM_VSCROLL while the parent moves the thumb itself.
#include "platform/mfc/ui/controls.h"
#include "platform/mfc/ui/dialog.h"
#include "platform/mfc/ui/driver.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Dialog template id shared by the ScrollDialog constructor and scroll_resources.
constexpr UINT kScrollDialog = 9300;
constexpr int kBar = 301, kTree = 302;

class ScrollDialog : public CDialog {
public:
    ScrollDialog() : CDialog(kScrollDialog) {}
    // Each WM_VSCROLL as text: the numeric SB_ code, then the position for thumb codes, then "
    // (other bar)" when the sender is not the bar.
    std::vector<std::string> log;
    bool follow = true;  // the parent moves the thumb to the position it was told

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        // With a maximum of 6 and a page of 1, the last position is 6, the upper bound the driver
        // names when an answer is out of range.
        info.nMax = 6;
        info.nPage = 1;
        bar()->SetScrollInfo(&info);
        auto* tree = static_cast<CTreeCtrl*>(GetDlgItem(kTree));
        // The root label holds slashes, so tree paths must tell a slash inside a label from one
        // between labels.
        HTREEITEM root = tree->InsertItem(L"位于/maps/");
        tree->InsertItem(L"wood", root);
        return TRUE;
    }
    CScrollBar* bar() { return static_cast<CScrollBar*>(GetDlgItem(kBar)); }
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* from) {
        // The end of a scroll is dropped, so the log holds only the moves.
        if (code == SB_ENDSCROLL) return;
        log.push_back(std::to_string(code) + (code == SB_THUMBPOSITION || code == SB_THUMBTRACK ? " " + std::to_string(pos) : "") +
                      (from == bar() || (from && from->m_hWnd == bar()->m_hWnd) ? "" : " (other bar)"));
        // The bar never moves its own thumb here; without `follow` it stays where it was.
        if (!follow) return;
        int now = bar()->GetScrollPos();
        if (code == SB_LINEUP) --now;
        if (code == SB_LINEDOWN) ++now;
        // This dialog pages by 3 regardless of the bar's page size of 1.
        if (code == SB_PAGEUP) now -= 3;
        if (code == SB_PAGEDOWN) now += 3;
        // Only the final thumb position moves the bar; a track is logged but not followed.
        if (code == SB_THUMBPOSITION) now = static_cast<int>(pos);
        bar()->SetScrollPos(now);
    }
    afx_msg void OnSelected(NMHDR*, LRESULT*) {
        auto* tree = static_cast<CTreeCtrl*>(GetDlgItem(kTree));
        // Logs the selected label's length in characters: "wood" gives 4 and "位于/maps/" gives 8.
        log.push_back("tree " + std::to_string(tree->GetItemText(tree->GetSelectedItem()).GetLength()));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ScrollDialog, CDialog)
    ON_WM_VSCROLL()
    ON_NOTIFY(TVN_SELCHANGED, kTree, &ScrollDialog::OnSelected)
END_MESSAGE_MAP()

ui::ResourceModule& scroll_resources() {
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("scroll_bar_test");
        ui::DialogTemplate t;
        t.id = kScrollDialog;
        t.caption = L"滚动";
        // A vertical bar, so its moves reach the parent as WM_VSCROLL.
        t.add_control(kBar, ui::ControlKind::ScrollBar, L"", SBS_VERT);
        t.add_control(kTree, ui::ControlKind::TreeCtrl);
        m->add_dialog(std::move(t));
        return m;
    }();
    return *module;
}

struct Outcome {
    std::string out;
    std::string failure;
};

Outcome run(ScrollDialog& d, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out;
    // Not a terminal, so a bad answer stops the script and the failure names "scroll.scr" and the
    // line.
    ui::ScriptReader reader(in, /*terminal=*/false, "scroll.scr", &out);
    ui::ReaderScope scope(reader);
    ui::ResourceScope resources(scroll_resources());
    d.DoModal();
    return Outcome{out.str(), reader.failure()};
}

// Traced: range 0..10 with page 4 stops at 10-4+1=7, so 9 becomes 7; a position of -3 rises to 0;
// a page of 50 shrinks to the 11 positions of 0..10; a page covering the range with
// SIF_DISABLENOSCROLL disables the bar; range 2..5 with no page ends at the maximum 5.
TEST(ScrollBar, ScrollInfoKeepsThePositionWithinTheRangeAndThePage) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, L"Parent", L"", WS_VISIBLE, CRect(0, 0, 200, 200), nullptr, 0));
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(0, 0, 16, 100), &parent, 7));
    struct Case {
        const char* name;
        UINT mask;
        int min, max;
        UINT page;
        int pos;
        int got_pos, got_page, limit;
        bool enabled;
    } cases[] = {
        {"range and page: the position stops where the page still fits", SIF_ALL, 0, 10, 4, 9, 7, 4, 7, true},
        {"position alone, below the range", SIF_POS, 0, 0, 0, -3, 0, 4, 7, true},
        {"a page larger than the range shrinks to it", SIF_PAGE, 0, 0, 50, 0, 0, 11, 0, true},
        {"nothing to scroll: disabled with SIF_DISABLENOSCROLL", SIF_PAGE | SIF_DISABLENOSCROLL, 0, 0, 11, 0, 0, 11, 0, false},
        {"something to scroll again: enabled", SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, 6, 1, 6, 6, 1, 6, true},
        {"no page: the last position is the maximum", SIF_RANGE | SIF_PAGE | SIF_POS, 2, 5, 0, 9, 5, 0, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCROLLINFO info;
        info.fMask = c.mask;
        info.nMin = c.min;
        info.nMax = c.max;
        info.nPage = c.page;
        info.nPos = c.pos;
        // SetScrollInfo returns the position after clamping.
        EXPECT_EQ(bar.SetScrollInfo(&info), c.got_pos);
        SCROLLINFO back;
        ASSERT_TRUE(bar.GetScrollInfo(&back));
        EXPECT_EQ(back.nPos, c.got_pos);
        EXPECT_EQ(static_cast<int>(back.nPage), c.got_page);
        EXPECT_EQ(bar.GetScrollLimit(), c.limit);
        EXPECT_EQ(bar.IsWindowEnabled() != FALSE, c.enabled);
    }
    bar.ShowScrollBar(FALSE);
    EXPECT_FALSE(bar.IsWindowVisible());
    parent.DestroyWindow();
}

TEST(ScrollBar, DriverMovesTheThumbAndPressesLineAndPageKeys) {
    ScrollDialog d;
    // Traced: "=4" logs track then position at 4 (5 and 4); Up logs 0 and moves to 3; PageDown
    // logs 3; Down logs 1; PageUp logs 2. The log checks the codes sent, not where the thumb ends.
    Outcome r = run(d, "@301=4\n@301:key=Up\n@301:key=PageDown\n@301:key=Down\n@301:key=PageUp\n@CANCEL\n");
    ASSERT_EQ(r.failure, "") << r.out;
    // The driver's echo shows the bar's starting state: position 0, range 0..6, page 1.
    EXPECT_NE(r.out.find("301 scrollbar = 0 [0..6] page 1"), std::string::npos) << r.out;
    EXPECT_EQ(d.log, (std::vector<std::string>{"5 4", "4 4", "0", "3", "1", "2"}));

    // The thumb goes no further than the range; a bar that does not follow stays where it was.
    for (const char* line : {"@301=7\n", "@301=-1\n", "@301=x\n"}) {
        ScrollDialog bad;
        r = run(bad, line);
        EXPECT_NE(r.failure.find("takes a whole number from 0 to 6"), std::string::npos) << line << r.failure;
    }
    ScrollDialog still;
    still.follow = false;
    r = run(still, "@301=6\n@301=6\n@CANCEL\n");
    EXPECT_EQ(r.failure, "");
    // The thumb stays at 0, so the second "=6" sends the same track and position again.
    EXPECT_EQ(still.log, (std::vector<std::string>{"5 6", "4 6", "5 6", "4 6"}));
}

TEST(ScrollBar, TreePathsTakeLabelsThatHoldSlashes) {
    ScrollDialog d;
    // The first path splits into the root label "位于/maps/" and its child "wood"; the second names
    // the root alone.
    Outcome r = run(d, "@302=位于/maps//wood\n@302=位于/maps/\n@CANCEL\n");
    ASSERT_EQ(r.failure, "") << r.out;
    EXPECT_EQ(d.log, (std::vector<std::string>{"tree 4", "tree 8"}));
    ScrollDialog missing;
    // Without the double slash, "maps" is read as a separate label, and the root has no such item.
    r = run(missing, "@302=位于/maps/wood\n");
    EXPECT_NE(r.failure.find("has no item"), std::string::npos) << r.failure;
}

}  // namespace

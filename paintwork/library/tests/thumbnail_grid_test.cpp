// The thumbnail pane: paging and row moves as tables over the shared state, the sort switch, the
// hit test (edges, a pane smaller than its rows), the mouse messages to the parent, and the
// colours of a rendered page read back by Pillow.
#include "paintwork/library/thumbnail_grid.h"

#include "platform/host_run.h"
#include "platform/mfc/ui/driver.h"

#include <gtest/gtest.h>

namespace {

using namespace insolar_test;
using paintwork::thumbnail_state;

std::vector<std::string> names(int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back("f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".bmp");
    return out;
}

/// A parent window with a thumbnail pane of `width` x `height` pixels in it; it records the
/// messages the pane sends it.
class Parent : public CWnd {
public:
    std::vector<std::string> log;

protected:
    afx_msg LRESULT OnChanged(WPARAM index, LPARAM) {
        log.push_back("changed " + std::to_string(index));
        return 0;
    }
    afx_msg LRESULT OnDouble(WPARAM index, LPARAM) {
        log.push_back("double " + std::to_string(index));
        return 0;
    }
    afx_msg void OnRButtonDown(UINT, CPoint p) { log.push_back("right " + std::to_string(p.x) + "," + std::to_string(p.y)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Parent, CWnd)
    ON_MESSAGE(WM_THUMB_SELCHANGED, &Parent::OnChanged)
    ON_MESSAGE(WM_THUMB_DBLCLK, &Parent::OnDouble)
    ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

class Pane : public ::testing::Test {
protected:
    void SetUp() override { thumbnail_state() = paintwork::ThumbnailState{}; }
    void TearDown() override {
        if (grid.m_hWnd) grid.DestroyWindow();
        if (parent.m_hWnd) parent.DestroyWindow();
        thumbnail_state() = paintwork::ThumbnailState{};
    }
    void open(int width, int height) {
        ASSERT_TRUE(parent.CreateEx(0, L"Parent", L"", WS_VISIBLE, CRect(0, 0, 600, 600), nullptr, 0));
        CStatic pane;
        ASSERT_TRUE(pane.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, width, height), &parent, 1016));
        pane.MoveWindow(0, 0, width, height);
        HWND h = pane.Detach();
        ASSERT_TRUE(grid.SubclassWindow(h));
    }
    Parent parent;
    CThumbnailGrid grid;
};

TEST_F(Pane, PagesAndRowsMoveTheCurrentImage) {
    open(208, 158);
    grid.SetLayout(3, 2);
    struct Case {
        const char* name;
        int files;
        int start;   // 0-based current index before the move
        char move;   // N next row, P previous row, > next page, < previous page, R row `arg`, G page `arg`
        int arg;
        int moved;
        int current;  // after the move
    } cases[] = {
        {"next page from image 2 of 7 clamps to the last", 7, 1, '>', 0, 1, 6},
        {"previous page below the first from image 4 goes to image 1", 7, 3, '<', 0, 1, 0},
        {"previous page below the first on image 1 stays", 7, 0, '<', 0, 0, 0},
        {"next page past the last on the last image stays", 7, 6, '>', 0, 0, 6},
        {"next page past the last goes to the last image", 7, 6, 'G', 5, 0, 6},
        {"page 2 of 13 keeps the place on the page", 13, 4, 'G', 1, 1, 10},
        {"page past the end from page 1 goes to the last image", 13, 4, 'G', 9, 1, 12},
        {"the current page is no move", 13, 7, 'G', 1, 0, 7},
        {"next row from image 5 of 7 is image 7", 7, 4, 'N', 0, 1, 6},
        {"next row on image 7 is none", 7, 6, 'N', 0, 0, 6},
        {"next row from the last full row into the last one", 8, 5, 'N', 0, 1, 7},
        {"next row in the last row is none", 8, 6, 'N', 0, 0, 6},
        {"previous row in the first row is none", 7, 1, 'P', 0, 0, 1},
        {"previous row from image 4 is image 2", 7, 3, 'P', 0, 1, 1},
        {"row 3 keeps the column", 13, 1, 'R', 3, 1, 7},
        {"row 6 in the second column is clamped to the last image", 13, 1, 'R', 6, 1, 12},
        {"a row past the last is none", 13, 1, 'R', 7, 0, 1},
        {"a negative row is none", 13, 1, 'R', -1, 0, 1},
        {"the current row is none", 13, 1, 'R', 0, 0, 1},
        {"no files: no page to go to", 0, 0, '>', 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid.SetFiles("/maps", names(c.files));
        thumbnail_state().current = c.start;
        int moved = -1;
        switch (c.move) {
            case 'N': moved = grid.NextRow(); break;
            case 'P': moved = grid.PrevRow(); break;
            case '>': moved = grid.GotoPage(grid.GetCurrentPage() + 1); break;
            case '<': moved = grid.GotoPage(grid.GetCurrentPage() - 1); break;
            case 'G': moved = grid.GotoPage(c.arg); break;
            case 'R': moved = grid.GotoRow(c.arg); break;
        }
        EXPECT_EQ(moved, c.moved);
        EXPECT_EQ(grid.GetCurrentIndex(), c.current);
    }
}

TEST_F(Pane, SortSwitchKeepsTheCurrentFileAndFilesJoinTheFolder) {
    open(208, 158);
    grid.SetFiles("/maps", {"b.JPG", "a.bmp", "c.bmp"});
    EXPECT_EQ(grid.GetFile(0), "/maps/b.JPG");
    thumbnail_state().current = 0;
    grid.SetSortMode(1);
    EXPECT_EQ(grid.GetCurrentIndex(), 1);  // a.bmp, b.JPG, c.bmp
    EXPECT_EQ(grid.GetCurrentFile(), "/maps/b.JPG");
    thumbnail_state().current = 0;
    grid.SetSortMode(0);
    EXPECT_EQ(grid.GetCurrentIndex(), 1);  // a.bmp is second as handed in
    EXPECT_EQ(grid.GetCurrentFile(), "/maps/a.bmp");
    // A negative index names no file: it stays as it is.
    thumbnail_state().current = -1;
    grid.SetSortMode(1);
    EXPECT_EQ(grid.GetCurrentIndex(), -1);
    EXPECT_EQ(grid.GetCurrentFile(), "");
}

TEST_F(Pane, HitTestOwnsEdgesAndNeverDividesByZero) {
    open(208, 158);  // cells 102 x 51 from (2, 2): rows at y 2, 53, 104; columns at x 2, 104
    grid.SetLayout(3, 2);
    struct Case {
        int x, y, cell;
    } cases[] = {
        {1, 1, -1},      // the margin
        {2, 2, 0},       // the first cell's corner
        {104, 10, 0},    // the first cell's right edge, not the second column
        {105, 10, 1},
        {10, 53, 0},     // the first row's bottom edge
        {10, 54, 2},
        {205, 155, 5},   // the last cell's bottom-right corner
        {10, 156, -1},   // below the last row: no next page's cell
        {206, 10, 1},    // the last column's right edge
        {207, 10, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(grid.HitTest(CPoint(c.x, c.y)), c.cell);
    }
    // A pane lower than its rows has cells of no height: no cell, no division by zero.
    grid.MoveWindow(0, 0, 208, 6);
    grid.SetLayout(5, 4);
    for (int y = 0; y < 6; ++y) EXPECT_EQ(grid.HitTest(CPoint(10, y)), -1);
    grid.RenderPage();  // draws nothing in the cells, and survives
}

TEST_F(Pane, ClicksTellTheParentAndRightClicksPassTheirPoint) {
    open(208, 158);
    grid.SetLayout(3, 2);
    grid.SetFiles("/maps", names(7));
    thumbnail_state().current = 0;
    // A click on another image, a click on the current one, one on an empty cell of the last page.
    ASSERT_TRUE(grid.ui_action(L"click", L"3"));
    ui::pump_messages();
    ASSERT_TRUE(grid.ui_action(L"click", L"3"));
    ui::pump_messages();
    EXPECT_EQ(parent.log, (std::vector<std::string>{"changed 3"}));
    EXPECT_EQ(grid.GetCurrentIndex(), 3);
    ASSERT_TRUE(grid.ui_action(L"dblclick", L"2"));
    ui::pump_messages();
    EXPECT_EQ(parent.log, (std::vector<std::string>{"changed 3", "changed 2", "double 2"}));
    grid.GotoPage(1);
    parent.log.clear();
    ASSERT_TRUE(grid.ui_action(L"click", L"4"));
    ui::pump_messages();
    EXPECT_TRUE(parent.log.empty());
    EXPECT_EQ(grid.GetCurrentIndex(), 6);
    EXPECT_FALSE(grid.ui_action(L"click", L"6"));  // the page has cells 0 to 5
    grid.SendMessage(WM_RBUTTONDOWN, 0, MAKELONG(30, 40));
    EXPECT_EQ(parent.log, (std::vector<std::string>{"right -1,-1"}));
    EXPECT_EQ(grid.GetRightClickPoint(), CPoint(30, 40));
}

TEST_F(Pane, RenderedPageShowsFramesAndCellColours) {
    const fs::path dir = fresh_dir("paintwork_library", "thumbnail_colours");
    // Four solid images, one unreadable file: its cell stays empty.
    HostRun made = python(dir, "from PIL import Image\n"
                               "for n, c in (('a', (0, 0, 255)), ('b', (0, 255, 0)), ('c', (255, 255, 0)), ('d', (0, 128, 128))):\n"
                               "    Image.new('RGB', (40, 30), c).save(n + '.bmp')\n"
                               "open('e.bmp', 'wb').write(b'BM\\xff\\xff\\xff\\xff garbage')\n");
    ASSERT_EQ(made.status, 0) << made.out;
    open(208, 158);
    grid.SetLayout(3, 2);
    grid.SetFiles(dir.string().c_str(), {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"});
    thumbnail_state().current = 1;
    grid.RenderPage();
    CBitmap picture;
    ui::window_snapshot(grid, picture);
    ASSERT_TRUE(ui::gdi::write_png(picture, (dir / "page.png").string()));
    // Cell k: column k % 2 at x 2 + 102 * column, row k / 2 at y 2 + 51 * row (154 / 3 rounded
    // down), 102 x 51, with a 2-pixel gap inside: the frame starts at (x + 2, y + 2).
    struct Probe {
        const char* what;
        int x, y;
        int r, g, b;
    } probes[] = {
        {"pane between cells", 2, 2, 192, 192, 192},
        {"plain cell: raised bevel, light corner", 4, 4, 240, 240, 240},
        {"plain cell: raised bevel, dark corner", 4 + 97, 4 + 46, 88, 88, 88},
        {"plain cell: frame in the cell colour", 4 + 2, 4 + 10, 170, 170, 170},
        {"plain cell: its image in the middle", 4 + 49, 4 + 23, 0, 0, 255},
        {"current cell: sunken bevel, dark corner", 106, 4, 128, 128, 128},
        {"current cell: sunken bevel, light corner", 106 + 97, 4 + 46, 240, 240, 240},
        {"current cell: first red frame", 106 + 2, 4 + 10, 255, 0, 0},
        {"current cell: second red frame", 106 + 3, 4 + 10, 255, 0, 0},
        {"current cell: its image", 106 + 49, 4 + 23, 0, 255, 0},
        {"an unreadable file: the empty cell's colour", 4 + 49, 106 + 23, 170, 170, 170},
        {"no file: pane colour", 106 + 49, 106 + 23, 192, 192, 192},
    };
    std::string code = "from PIL import Image\nim = Image.open('page.png').convert('RGB')\n";
    for (const Probe& p : probes) code += "print(*im.getpixel((" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")))\n";
    HostRun read = python(dir, code);
    ASSERT_EQ(read.status, 0) << read.out;
    std::istringstream lines(read.out);
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        int r = -1, g = -1, b = -1;
        lines >> r >> g >> b;
        EXPECT_EQ(r, p.r);
        EXPECT_EQ(g, p.g);
        EXPECT_EQ(b, p.b);
    }
}

}  // namespace

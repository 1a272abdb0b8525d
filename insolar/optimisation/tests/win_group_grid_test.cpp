// The window-group grid on its own: what new rows show, numbering after changes, the tip of the
// window column, and the time-range editor given to an emptied time cell.
#include "insolar/optimisation/max_shape_dlg.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Wraps the cell text in std::wstring so the assertions compare characters rather than the
// addresses of two wide-character buffers.
std::wstring text(WWinGroupGrid& g, int row, int col) { return g[row][col].GetText().GetString(); }

TEST(WinGroupGrid, NewRowsShowTheWholeDayAndNoWindowsAndAreNumberedFromOne) {
    WWinGroupGrid grid;
    ASSERT_EQ(grid.GetColNum(), 5);
    EXPECT_TRUE(grid.GetCol(WWinGroupGrid::kNumber)->IsReadOnly());
    EXPECT_TRUE(grid.GetCol(WWinGroupGrid::kWindows)->IsReadOnly());
    EXPECT_FALSE(grid.GetCol(WWinGroupGrid::kTimeRange)->IsReadOnly());
    for (int i = 0; i < 3; ++i) grid.DoAppendRow(FALSE);
    grid.SelectRow(0, TRUE);
    // With row 0 selected, the new row lands at index 1, so rows 1 to 3 must be renumbered rather
    // than only appended.
    grid.DoInsertRowAfter();   // between the first and the second
    ASSERT_EQ(grid.GetRowNum(), 4);
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(text(grid, r, WWinGroupGrid::kNumber), std::to_wstring(r + 1));
        EXPECT_EQ(text(grid, r, WWinGroupGrid::kTimeRange), L"00:00～00:00");
        EXPECT_EQ(text(grid, r, WWinGroupGrid::kWindows), L"未选择!");
        // A row made by append or insert has no window group attached until one is assigned.
        EXPECT_EQ(grid.GroupData(r), nullptr);
    }
    // The remark marks the row that was third. After row 1 is deleted it must sit at index 1,
    // which shows that rows move up with their contents while the numbers are rewritten as 1 to 3.
    grid[2][WWinGroupGrid::kRemark].SetText(L"kept");
    grid.SelectRow(1, TRUE);
    grid.DoDelete();
    ASSERT_EQ(grid.GetRowNum(), 3);
    EXPECT_EQ(text(grid, 1, WWinGroupGrid::kRemark), L"kept");
    for (int r = 0; r < 3; ++r) EXPECT_EQ(text(grid, r, WWinGroupGrid::kNumber), std::to_wstring(r + 1));
}

TEST(WinGroupGrid, OnlyTheWindowColumnHasATip) {
    WWinGroupGrid grid;
    grid.DoAppendRow(FALSE);
    for (int col = 0; col < grid.GetColNum(); ++col) {
        SCOPED_TRACE(col);
        // The tip is pre-filled so a column without a tip can be seen to leave it untouched.
        CString tip = L"unchanged";
        const BOOL shown = grid.OnCellTip(0, col, tip);
        EXPECT_EQ(shown != FALSE, col == WWinGroupGrid::kWindows);
        EXPECT_EQ(std::wstring(tip.GetString()), col == WWinGroupGrid::kWindows ? L"双击单元格查看日照窗" : L"unchanged");
    }
}

TEST(WinGroupGrid, AnEmptiedTimeCellGetsTheWholeDayBackWhenEntered) {
    WWinGroupGrid grid;
    grid.DoAppendRow(FALSE);
    struct Case {
        const char* name;
        int col;
        const wchar_t* before;
        const wchar_t* after;
        // time_editor says whether the editor must be a CGridTimeEdit. before and after are the
        // cell text before and after the editor is requested.
        bool time_editor;
    } cases[] = {
        {"emptied time cell", WWinGroupGrid::kTimeRange, L"", L"00:00～00:00", true},
        {"time cell with a range", WWinGroupGrid::kTimeRange, L"08:00～16:00", L"08:00～16:00", true},
        {"empty minutes cell stays empty", WWinGroupGrid::kMinutes, L"", L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid[0][c.col].SetText(c.before);
        // Asking for the editor is the step that refills an emptied time cell. Other columns and
        // non-empty cells keep their text.
        WCellCtrl* editor = grid.OnGetCellEdit(&grid[0][c.col]);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(text(grid, 0, c.col), c.after);
        auto* time = dynamic_cast<CGridTimeEdit*>(editor);
        EXPECT_EQ(time != nullptr, c.time_editor);
        if (time) {
            EXPECT_EQ(std::wstring(time->m_strMask.GetString()), L"__:__～__:__");
            EXPECT_EQ(std::wstring(time->m_strValidChars.GetString()), L"0123456789");
        }
        editor->Destroy();   // never shown: deletes itself at once
    }
}

}  // namespace

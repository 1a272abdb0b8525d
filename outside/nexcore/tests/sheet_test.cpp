// The table entity: merges through row and column edits, heights from wrapped text, texts and
// colours as set, filing, and what it draws.
#include "nexcore/sheet.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"
#include "platform/host/gi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Registers the entity classes once, before the suite's first test creates or files a TDbSheet.
struct Registered : ::testing::Test {
    static void SetUpTestSuite() { VskSubExport::RegisterEntityClasses(); }
};
using SheetTest = Registered;

// The 3.5 text height is set on the style before InitSheet so the cells start from it. InitSheet
// then gives rows of height 7 and columns of width 20, as the height and drawing tests below rely
// on.
std::unique_ptr<TDbSheet> make_sheet(int rows, int cols) {
    auto s = std::make_unique<TDbSheet>();
    TGridStyle st;
    st.SetTextHeight(3.5);
    s->SetGridStyle(st);
    s->InitSheet(rows, cols, 7, 20);
    return s;
}

std::vector<TGridRange> ranges_of(const TDbSheet& s) { return s.GetRanges(); }

TEST_F(SheetTest, MergesFollowRowAndColumnEdits) {
    struct Case {
        const char* what;
        // In the cases the four numbers read as first row, first column, last row, last column. In
        // the MergeCells call, coordinate 1 is the row and coordinate 0 the column.
        TGridRange merged;
        char edit;   // 'r' remove row, 'c' remove column, 'a' add column
        int at;
        bool kept;
        TGridRange after;
    };
    // A block must keep at least two cells. Removing row 1 from rows 1-2 of column 0 leaves one
    // cell, so that merge ends; rows 1-2 over columns 0-2 keep three cells in row 1 and survive.
    const Case cases[] = {
        {"row above moves the block up", {2, 1, 3, 2}, 'r', 0, true, {1, 1, 2, 2}},
        {"row inside shrinks the block", {1, 0, 3, 1}, 'r', 2, true, {1, 0, 2, 1}},
        {"row below leaves it", {1, 0, 2, 1}, 'r', 3, true, {1, 0, 2, 1}},
        {"two-row block losing a row of one column ends", {1, 0, 2, 0}, 'r', 1, false, {}},
        {"first row of the block", {1, 0, 2, 2}, 'r', 1, true, {1, 0, 1, 2}},
        {"column inside shrinks", {0, 1, 1, 3}, 'c', 2, true, {0, 1, 1, 2}},
        {"column before moves left", {0, 2, 0, 3}, 'c', 0, true, {0, 1, 0, 2}},
        {"column added inside widens", {0, 1, 0, 2}, 'a', 2, true, {0, 1, 0, 3}},
        {"column added before moves right", {0, 1, 0, 2}, 'a', 1, true, {0, 2, 0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh 5x4 sheet for each case, with text in the first and last cells so their movement
        // can be checked afterwards.
        auto sp = make_sheet(5, 4);
        TDbSheet& s = *sp;
        s(0, 0).SetText(L"a");
        s(4, 3).SetText(L"z");
        ASSERT_TRUE(s.MergeCells(c.merged.GetCoordMin(1), c.merged.GetCoordMin(0), c.merged.GetCoordMax(1),
                                 c.merged.GetCoordMax(0)));
        bool ok = c.edit == 'r' ? s.RemoveRow(c.at) : c.edit == 'c' ? s.RemoveColumn(c.at) : s.AddColumnAt(c.at, new TSheetColumn(15));
        ASSERT_TRUE(ok);
        auto r = ranges_of(s);
        // A block shrunk to a single cell drops out of the list instead of staying as a one-cell
        // merge.
        ASSERT_EQ(r.size(), c.kept ? 1u : 0u);
        if (!c.kept) continue;
        EXPECT_EQ(r[0], c.after);
        // Every cell of the block knows it, and no other cell thinks it is merged.
        for (int i = 0; i < s.GetRowNum(); ++i)
            for (int j = 0; j < s.GetColumnNum(); ++j) {
                // Each cell's merge flag must agree with the one expected block, and every covered
                // cell must carry the block's far corner.
                EXPECT_EQ(s(i, j).IsRange(), c.after.Contains(i, j)) << i << "," << j;
                if (s(i, j).IsRange()) {
                    EXPECT_EQ(s(i, j).GetRange().GetCoordMax(1), c.after.GetCoordMax(1));
                    EXPECT_EQ(s(i, j).GetRange().GetCoordMax(0), c.after.GetCoordMax(0));
                }
            }
        // The texts moved with their cells.
        EXPECT_STREQ(s(s.GetRowNum() - 1, s.GetColumnNum() - 1).GetText(), c.edit == 'c' && c.at == 3 ? L"" : L"z");
    }
}

TEST_F(SheetTest, MergeRefusesBadBlocksAndReplacesOverlaps) {
    auto sp = make_sheet(3, 3);
        TDbSheet& s = *sp;
    // A "block" of a single cell is refused, as is any corner outside the 3x3 sheet.
    EXPECT_FALSE(s.MergeCells(0, 0, 0, 0));    // one cell
    EXPECT_FALSE(s.MergeCells(0, 0, 3, 1));    // past the last row
    EXPECT_FALSE(s.MergeCells(-1, 0, 1, 1));
    // Corners may come in any order; (1,1)-(0,0) stores the same block as (0,0)-(1,1).
    EXPECT_TRUE(s.MergeCells(1, 1, 0, 0));     // corners in any order
    EXPECT_TRUE(s.MergeCells(0, 2, 1, 2));     // beside: both stay
    EXPECT_EQ(s.GetRanges().size(), 2u);
    // A new block that overlaps earlier ones ends each of them, so (0,0), which belonged to the
    // first block and is outside the new one, is no longer merged.
    EXPECT_TRUE(s.MergeCells(1, 0, 2, 2));     // overlaps both: they end
    ASSERT_EQ(s.GetRanges().size(), 1u);
    EXPECT_FALSE(s(0, 0).IsRange());
    // Unmerging through any cell of a block ends the whole block; (2,2) is its far corner, and
    // (1,1) is freed along with it.
    EXPECT_TRUE(s.UnmergeCells(2, 2));
    EXPECT_FALSE(s(1, 1).IsRange());
    // Row 3 and column -1 are outside the 3x3 sheet, and inserting at column 5 is refused too.
    EXPECT_FALSE(s.RemoveRow(3));
    EXPECT_FALSE(s.RemoveColumn(-1));
    EXPECT_FALSE(s.AddColumnAt(5, new TSheetColumn()));
}

// Each cell's merge as the list of merges says: the last merge holding the cell, or none.
void expect_cells_follow_ranges(const TDbSheet& s) {
    for (int i = 0; i < s.GetRowNum(); ++i)
        for (int j = 0; j < s.GetColumnNum(); ++j) {
            const TGridRange* holder = nullptr;
            // holder keeps the last block in the list that holds the cell, so any overlap would be
            // decided by list order.
            for (const TGridRange& r : s.GetRanges())
                if (r.Contains(i, j)) holder = &r;
            // ASSERT in a helper only returns from the helper, which is why callers wrap it in
            // ASSERT_NO_FATAL_FAILURE.
            ASSERT_EQ(s(i, j).IsRange(), holder != nullptr) << i << "," << j;
            if (holder) ASSERT_EQ(s(i, j).GetRange(), *holder) << i << "," << j;
        }
}

TEST_F(SheetTest, RemovingManyRowsAtOnceLeavesWhatRemovingThemOneByOneLeaves) {
    // A fixed seed makes every round repeat exactly, so a failure names a round that can be
    // replayed.
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // The sheet has 3 to 16 rows and 1 to 4 columns.
        const int rows = 3 + static_cast<int>(random() % 14), cols = 1 + static_cast<int>(random() % 4);
        auto one = make_sheet(rows, cols), many = make_sheet(rows, cols);
        for (TDbSheet* s : {one.get(), many.get()})
            for (int i = 0; i < rows; ++i) {
                // Different row heights and a unique text per cell, for example "203" at row 2,
                // column 3, show whether each row moved as a whole.
                s->GetRow(i)->SetHeight(5 + i);
                for (int j = 0; j < cols; ++j) (*s)(i, j).SetText(std::to_wstring(100 * i + j).c_str());
            }
        // Blocks of every shape, some dissolving earlier ones; each merge keeps every cell right.
        for (int m = 0; m < 6; ++m) {
            int r0 = static_cast<int>(random() % rows), r1 = static_cast<int>(random() % rows);
            int c0 = static_cast<int>(random() % cols), c1 = static_cast<int>(random() % cols);
            // Random corners may coincide and be refused as a one-cell merge; both sheets must
            // agree on every outcome.
            const bool merged = one->MergeCells(r0, c0, r1, c1);
            ASSERT_EQ(many->MergeCells(r0, c0, r1, c1), merged);
            ASSERT_NO_FATAL_FAILURE(expect_cells_follow_ranges(*many));
        }
        // A random set of rows, given out of order and with a repeat, against removing them from
        // the top one at a time (each index lowered by the rows gone before it).
        std::vector<int> gone;
        for (int i = 0; i < rows; ++i)
            if (random() % 3 == 0) gone.push_back(i);
        int removed = 0;
        // gone is ascending, so each earlier removal lowers the next index: gone {1, 4, 5} removes
        // rows 1, 3 and 3.
        for (int g : gone) ASSERT_TRUE(one->RemoveRow(g - removed++));
        std::vector<int> given = gone;
        std::shuffle(given.begin(), given.end(), random);
        // The first index is repeated so RemoveRows must also ignore duplicates; an empty set is
        // passed on unchanged.
        if (!given.empty()) given.push_back(given.front());
        ASSERT_TRUE(many->RemoveRows(given));

        ASSERT_EQ(many->GetRowNum(), one->GetRowNum());
        EXPECT_EQ(many->GetRanges(), one->GetRanges());
        for (int i = 0; i < one->GetRowNum(); ++i) {
            EXPECT_EQ(many->GetRow(i)->GetHeight(), one->GetRow(i)->GetHeight());
            for (int j = 0; j < cols; ++j) EXPECT_STREQ((*many)(i, j).GetText(), (*one)(i, j).GetText());
        }
        ASSERT_NO_FATAL_FAILURE(expect_cells_follow_ranges(*many));
    }
    // A bad index refuses the whole call.
    auto s = make_sheet(4, 2);
    // Rows 1-3 of column 0 are merged; since 4 is past the last row, the call with {1, 4} must
    // leave row 1 and that block untouched.
    s->MergeCells(1, 0, 3, 0);
    EXPECT_FALSE(s->RemoveRows({1, 4}));
    EXPECT_FALSE(s->RemoveRows({-1}));
    EXPECT_EQ(s->GetRowNum(), 4);
    EXPECT_EQ(s->GetRanges().size(), 1u);
    // An empty list is not an error.
    EXPECT_TRUE(s->RemoveRows({}));
}

TEST_F(SheetTest, RowHeightsGrowWithWrappedText) {
    auto sp = make_sheet(3, 2);
        TDbSheet& s = *sp;
    TGridStyle wrap = s.GetGridStyle();
    wrap.SetTextWrap(true);
    // Row height style 3 lets CalculateRowHeight change these rows; row 2 is switched to style 0
    // below, which keeps its fixed height.
    for (int r = 0; r < 3; ++r) s.GetRow(r)->SetRowHeightStyle(3);
    s.GetColumn(0)->SetWidth(20);
    s(0, 0).SetText(L"short");
    s(1, 0).SetGridStyle(wrap);
    s(1, 0).SetText(L"日照分析窗户编号及楼层说明");   // 13 square characters, 3.5 high, in 20 - 3.5
    s(2, 0).SetText(L"第一行\n第二行\n第三行");
    s(2, 1).SetText(L"x");
    // The call covers rows 0 to 2, and each of them is checked afterwards.
    s.CalculateRowHeight(0, 2);
    // One line of text gives 1 × 1.5 × 3.5 + 0.5 × 3.5 = 7.0, the same as the default height.
    EXPECT_DOUBLE_EQ(s.GetRow(0)->GetHeight(), 7.0);   // one line keeps the default
    auto lines = s.CellLines(1, 0);
    ASSERT_GT(lines.size(), 1u);
    // Each wrapped line fits within the column width minus one text height: 20 - 3.5 = 16.5.
    for (const auto& l : lines) EXPECT_LE(TextWidth(l, 3.5), 20 - 3.5);
    // The height is lines × 1.5 × text height plus half a text height; two lines would give 10.5 +
    // 1.75 = 12.25.
    EXPECT_DOUBLE_EQ(s.GetRow(1)->GetHeight(), lines.size() * 1.5 * 3.5 + 0.5 * 3.5);
    // Three lines give 15.75 + 1.75 = 17.5.
    EXPECT_DOUBLE_EQ(s.GetRow(2)->GetHeight(), 3 * 1.5 * 3.5 + 0.5 * 3.5);   // explicit breaks

    // The same text without wrapping stays one line; a fixed row keeps its height.
    s(1, 0).GetGridStyle().SetTextWrap(false);
    s.GetRow(2)->SetRowHeightStyle(0);
    s.GetRow(2)->SetHeight(9);
    s.CalculateRowHeight(1, 2);
    // Without wrapping, the text is one line again and the row drops back to 7.0.
    EXPECT_DOUBLE_EQ(s.GetRow(1)->GetHeight(), 7.0);
    // Row 2 still holds three lines, but with style 0 it keeps the 9 set by hand.
    EXPECT_DOUBLE_EQ(s.GetRow(2)->GetHeight(), 9.0);
}

TEST_F(SheetTest, TextsColoursAndStylesReadBackAsSetThroughFiles) {
    AcDbDatabase db;
    auto* s = new TDbSheet();
    TGridStyle st;
    st.SetOverrideAll(true);
    st.SetTextHeight(3.5);
    st.SetHorMode(AcDb::kTextLeft);
    st.SetVerMode(AcDb::kTextTop);
    s->SetGridStyle(st);
    s->SetTitleText(L"1#楼 日照分析表");
    // Title colour 2 and flag bit 67 are set, while bit 3 is left clear; the checks after filing
    // show that bits above 63 survive and nothing spills into low bits.
    s->GetTitle()->GetCell().GetGridStyle().SetTextColor(2);
    s->GetTitle()->GetCell().GetGridStyle().SetFlagBit(67, 1);
    s->InitSheet(3, 3, 7, 25);
    s->SetLocation(AcGePoint3d(100, 200, 0));
    // Empty text, spaces at both ends, a backslash with a newline, and texts that look like
    // numbers, percentages or formatting codes. Each must come back unchanged, so filing does no
    // trimming, escape handling or number parsing.
    const wchar_t* texts[] = {L"", L"  leading and trailing  ", L"a\\b\nsecond line", L"08:00~16:00", L"1.5",
                              L"100%", L"{\\P}", L"窗 W-1", L"-0"};
    // Cell i sits at row i / 3, column i % 3, and its colour i % 4 runs 0, 1, 2, 3, 0, and so on.
    for (int i = 0; i < 9; ++i) {
        (*s)(i / 3, i % 3).SetText(texts[i]);
        (*s)(i / 3, i % 3).GetGridStyle().SetTextColor(i % 4);   // 0 never set, 1..3
    }
    // Column 1 gets a style of its own, while column 0 has none and must read back as null.
    s->GetColumn(1)->SetGridStyle(TGridStyle());
    // The block covers cells holding texts 4, 5, 7 and 8, and all of them must still read back, so
    // merging keeps the texts of covered cells.
    s->MergeCells(1, 1, 2, 2);
    ASSERT_FALSE(VskExport::AddToModelSpace(s, 1, &db).isNull());

    auto text = platform::host::write_dxf_text(db);
    ASSERT_TRUE(text) << text.error().message;
    // The written text must name the sheet entity by VSK_SHEET.
    EXPECT_NE(text->find("VSK_SHEET"), std::string::npos);
    auto back = platform::host::read_dxf_text(*text);
    ASSERT_TRUE(back) << back.error().message;
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, (*back)->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    ASSERT_EQ(ms->host_entities().size(), 1u);
    TDbSheet* got = nullptr;
    ASSERT_EQ(acdbOpenObject(got, ms->host_entities()[0], AcDb::kForRead), Acad::eOk);
    ms->close();
    // clone gives a second copy made by a different filing path; the loop checks both copies the
    // same way.
    std::unique_ptr<TDbSheet> copy(TDbSheet::cast(got->clone()));   // and through the DWG-style filer
    got->close();
    for (TDbSheet* g : {got, copy.get()}) {
        ASSERT_NE(g, nullptr);
        EXPECT_STREQ(g->GetTitleText(), L"1#楼 日照分析表");
        EXPECT_EQ(g->GetTitleTextColor(), 2);
        EXPECT_TRUE(g->GetTitle()->GetCell().GetGridStyle().GetFlagBit(67));
        EXPECT_FALSE(g->GetTitle()->GetCell().GetGridStyle().GetFlagBit(3));
        ASSERT_EQ(g->GetRowNum(), 3);
        ASSERT_EQ(g->GetColumnNum(), 3);
        for (int i = 0; i < 9; ++i) {
            EXPECT_STREQ((*g)(i / 3, i % 3).GetText(), texts[i]) << i;
            EXPECT_EQ((*g)(i / 3, i % 3).GetGridStyle().GetTextColor(), i % 4) << i;
        }
        EXPECT_TRUE((*g)(2, 2).IsRange());
        EXPECT_EQ((*g)(1, 1).GetRange(), TGridRange(1, 1, 2, 2));
        EXPECT_EQ(g->GetGridStyle(), st);
        ASSERT_NE(g->GetColumn(1)->GetGridStyle(), nullptr);
        EXPECT_EQ(g->GetColumn(0)->GetGridStyle(), nullptr);
        // Three columns of 25 give a width of 75.
        EXPECT_DOUBLE_EQ(g->GetSheetWidth(0), 75);
        EXPECT_TRUE(g->GetLocation().isEqualTo(AcGePoint3d(100, 200, 0)));
    }
}

TEST_F(SheetTest, DrawsGridWithoutLinesThroughMergesAndTextsInTheirColours) {
    // A 2x2 sheet with columns of 20 and rows of 7 under a title 10 high; merging the top row
    // leaves no inner border in it.
    auto sp = make_sheet(2, 2);
        TDbSheet& s = *sp;
    s.SetTitleText(L"标题");
    s(0, 0).SetText(L"merged");
    s(0, 0).GetGridStyle().SetTextColor(1);
    s(1, 1).SetText(L"plain");
    s.MergeCells(0, 0, 0, 1);
    platform::host::GiRecorder rec;
    s.worldDraw(&rec);
    int texts = 0;
    for (const auto& p : rec.primitives()) {
        if (p.kind == platform::host::GiPrimitive::Kind::Text) {
            ++texts;
            if (p.text == L"merged") { EXPECT_EQ(p.color, 1); }
            continue;
        }
        // No line crosses the merged block's middle at x = 20 between y = -10 and -17.
        for (size_t i = 0; i + 1 < p.points.size(); ++i) {
            const auto &a = p.points[i], &b = p.points[i + 1];
            bool vertical_at_20 = std::abs(a.x - 20) < 1e-9 && std::abs(b.x - 20) < 1e-9;
            if (vertical_at_20) { EXPECT_LE(std::max(a.y, b.y), -17 + 1e-9); }
        }
    }
    // The title, "merged" and "plain" are drawn; the two empty cells draw no text.
    EXPECT_EQ(texts, 3);
    AcGePoint3d lo, hi;
    ASSERT_EQ(s.GetExtents2d(lo, hi), 1);
    // The bottom edge is at -(10 + 7 + 7) = -24, and the right edge at 2 × 20 = 40.
    EXPECT_NEAR(lo.y, -24, 1e-9);   // title 10 + two rows of 7 below the location
    EXPECT_NEAR(hi.x, 40, 1e-9);
}

}  // namespace

// The glare result dialog driven by scripts over made-up walls: the rows it fills, merges in the
// order rows were selected, the refill, and the two states and their buttons.
#include "insolar/reflection/glare_window.h"

#include "insolar/reflection/glass_wall.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"

#include "nexcore/selection.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/win/codepage.h"

#include "platform/host/dbdatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Each test gets a fresh database as the working one and exactly one default sun standard. The
// three lists `walls_`, `periods_` and `ranges_` are filled in step, so entry i of each describes
// wall i, and the dialog reads them by pointer.
class GlareDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        db_ = std::make_unique<AcDbDatabase>();
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
        BuildSTermTables();
        while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
        TSunStdSet standard;
        AddSunStd(&standard);
        TSunSettings::CurStdIndex = 0;
    }
    void TearDown() override {
        while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
        // Clears the working database here because `db_` is destroyed only after `TearDown`
        // returns.
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    }

    /// Walls "1", "2" and "3": 1 reaches the window morning and afternoon, 2 never, 3 around noon
    /// (touching both of 1's periods).
    void three_walls() {
        // Wall 1 is reached for 70 + 70 = 140 minutes, which the dialog shows as 02:20. Its range
        // 800.9 to 2000.4 is shown as 800～2000.
        add_wall(L"1", L"09:00～10:10,13:50～15:00", 800.9, 2000.4);
        add_wall(L"2", L"", 0, 0);
        add_wall(L"3", L"10:10～13:50", 1200.7, 3400.2);
    }
    // Adds one entry to each of the three lists. The range is stored as the point (lo, hi, 0).
    void add_wall(const wchar_t* number, const wchar_t* periods, double lo, double hi) {
        auto* wall = new TSunGlassWall(TEntitySet());
        wall->Number = number;
        walls_.Append(wall);
        periods_.AddTail(TTimeList(CString(periods)));
        ranges_.Append(new TADSGePoint3d(lo, hi, 0));
    }

    // Holds the dialog's return code, the driver's log, the driver's refusal text and the grid
    // read after the dialog closed.
    struct Outcome {
        INT_PTR code;
        std::string out;
        std::string failure;
        Rows rows;
    };
    Outcome run(const std::string& script) {
        // The window spans minutes 540 to 900, that is 09:00 to 15:00, the same span that wall 1's
        // periods cover from end to end.
        CDlgRefWin dialog(L"A建筑3层2号窗(分户号：0301)影响分析表", 540, 900, &periods_, &ranges_, &walls_);
        std::istringstream in(script);
        std::ostringstream out;
        ui::ScriptReader reader(in, false, "dialog.scr", &out);
        // Keeps the script reader active for the dialog's whole modal loop.
        ui::ReaderScope scope(reader);
        const INT_PTR code = dialog.DoModal();
        return {code, out.str(), reader.failure(), rows_of(dialog.m_Grid)};
    }
    static Rows rows_of(WDGrid& grid) {
        Rows rows;
        for (int r = 0; r < grid.GetRowNum(); ++r) {
            std::vector<std::string> cells;
            for (int c = 0; c < grid.GetColNum(); ++c) cells.push_back(platform::win::narrow(grid[r][c].GetText().str()));
            rows.push_back(cells);
        }
        return rows;
    }

    std::unique_ptr<AcDbDatabase> db_;
    TDPtrList<TSunGlassWall> walls_{1};
    TDualPtrList<TTimeList> periods_;
    TADSGePointList ranges_{1};
};

const std::vector<std::string> kWall1 = {"1", "09:00～10:10,13:50～15:00", "02:20", "800～2000"};
const std::vector<std::string> kWall2 = {"2", "", "00:00", "0～0"};
// 10:10 to 13:50 is 220 minutes, shown as 03:40. The lower end 1200.7 is shown as 1200, so the
// range is cut down, not rounded.
const std::vector<std::string> kWall3 = {"3", "10:10～13:50", "03:40", "1200～3400"};

TEST_F(GlareDialogTest, RowsMergeInTheOrderTheyWereSelected) {
    three_walls();
    struct Case {
        const char* what;
        const char* script;
        Rows rows;
    };
    // In these scripts, id 6 is the merge button, 4 the analysis toggle and 5 the refill, as the
    // matching named cases show. Merging 1 with 3 joins 09:00～10:10, 10:10～13:50 and 13:50～15:00
    // into 09:00～15:00, which is 360 minutes or 06:00. The merged row gets an empty range and goes
    // after the rows that were not merged. So in "1+3 then 2", index 1 is already 1+3 when it is
    // selected before 2.
    const Case cases[] = {
        {"one row per wall, titled", "@叠加分析\n@输出表格\n", {kWall1, kWall2, kWall3}},
        {"1 and 3 united",
         "@1059:select=0,2\n@主体合并\n@叠加分析\n@OK\n",
         {kWall2, {"1+3", "09:00～15:00", "06:00", ""}}},
        {"3 then 1", "@1059:select=2,0\n@主体合并\n@叠加分析\n@OK\n", {kWall2, {"3+1", "09:00～15:00", "06:00", ""}}},
        {"1+3 then 2",
         "@1059:select=0,2\n@6\n@1059:select=1,0\n@6\n@4\n@OK\n",
         {{"1+3+2", "09:00～15:00", "06:00", ""}}},
        {"1 and 2 keep 1's periods", "@1059:select=0,1\n@6\n@4\n@OK\n", {kWall3, {"1+2", kWall1[1], "02:20", ""}}},
        {"the refill undoes merges", "@1059:select=0,2\n@6\n@初始状态\n@4\n@OK\n", {kWall1, kWall2, kWall3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = run(c.script);
        ASSERT_EQ(r.code, IDOK) << r.out << r.failure;
        EXPECT_EQ(r.rows, c.rows);
        EXPECT_NE(r.out.find("A建筑3层2号窗(分户号：0301)影响分析表"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("累计影响时间"), std::string::npos) << r.out;
    }
}

TEST_F(GlareDialogTest, MergingNothingSaysSoAndChangesNothing) {
    three_walls();
    // The OK answers the message box, and the CANCEL then closes the dialog.
    const Outcome r = run("@主体合并\n@OK\n@CANCEL\n");
    EXPECT_EQ(r.code, IDCANCEL) << r.failure;
    EXPECT_NE(r.out.find("请先选择要合并的幕墙主体!"), std::string::npos) << r.out;
    EXPECT_EQ(r.rows, (Rows{kWall1, kWall2, kWall3}));
}

TEST_F(GlareDialogTest, TheTwoStatesShowTheirButtons) {
    three_walls();
    struct Case {
        const char* what;
        const char* script;
        INT_PTR code;
        const char* failure;   // part of the driver's refusal, "" for none
    };
    // Each refusal comes from the driver. The second press of 叠加分析 fails because the button's
    // label has changed to 主体排序.
    const Case cases[] = {
        {"output is disabled while editing", "@输出表格\n", IDCANCEL, "disabled"},
        {"merge is hidden in the output state", "@叠加分析\n@6\n", IDCANCEL, "hidden"},
        {"refill is hidden in the output state", "@4\n@5\n", IDCANCEL, "hidden"},
        {"the toggle reads 主体排序 in the output state", "@叠加分析\n@叠加分析\n", IDCANCEL, "叠加分析"},
        {"back to editing: merge and refill again, output stays enabled",
         "@叠加分析\n@主体排序\n@5\n@1059:select=0\n@6\n@叠加分析\n@主体排序\n@OK\n", IDOK, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = run(c.script);
        EXPECT_EQ(r.code, c.code) << r.out;
        if (*c.failure) EXPECT_NE(r.failure.find(c.failure), std::string::npos) << r.failure;
        else EXPECT_EQ(r.failure, "");
    }
}

TEST_F(GlareDialogTest, WithoutWallsTheOutputStateCannotBeEntered) {
    // The OK closes the empty-walls message. The output button has id 1, the same id that ends the
    // first test's cases with IDOK.
    const Outcome r = run("@叠加分析\n@OK\n@1\n");
    EXPECT_NE(r.out.find("幕墙主体为空，无法分析!"), std::string::npos) << r.out;
    // Still editing: the output button refuses.
    EXPECT_NE(r.failure.find("disabled"), std::string::npos) << r.failure;
    EXPECT_EQ(r.code, IDCANCEL);
    EXPECT_TRUE(r.rows.empty());
}

}  // namespace

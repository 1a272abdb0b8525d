// The window analysis sheet in memory: its colour rule, its header, the folding of equal rows,
// the removal of satisfied upper rows and the count note, on tables built for a handful of
// windows whose periods the tests set.
#include "insolar/reports/window_sheet.h"

#include "insolar/reports/approval_pass.h"
#include "insolar/reports/approval_tables.h"

#include "insolar/core/sun_model.h"
#include "insolar/core/win_sunlight.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"

#include "nexcore/drawing.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"
#include "nexcore/sheet.h"

#include "platform/host/dbdatabase.h"
#include "platform/mfc/ui/script_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace insolar::reports;

// Colours with a requirement of 60 minutes, the window tables' tolerance of 0.1 minute.
TEST(WindowSheetColour, FailingWorsenedAndAlarmCells) {
    struct Case {
        const char* name;
        int state;
        double minutes, before;
        bool alarm;
        int colour;
    };
    const Case cases[] = {
        {"before construction, failing", 0, 50, 50, false, kColourFails},
        {"after 30 from a failing 50: worse", 1, 30, 50, false, kColourWorse},
        {"after 30 from a passing 70: fails", 1, 30, 70, false, kColourFails},
        {"after 50 from a failing 50: no worse", 1, 50, 50, false, kColourFails},
        {"after 49.95 from 50: within the tolerance, no worse", 1, 49.95, 50, false, kColourFails},
        {"59.95 passes within the tolerance", 0, 59.95, 59.95, false, 0},
        {"62 within the alarm margin of 5", 1, 62, 62, true, kColourAlarm},
        {"62 with the alarm off", 1, 62, 62, false, 0},
        {"66 beyond the margin", 0, 66, 66, true, 0},
        {"64.95 at the margin less the tolerance", 0, 64.95, 64.95, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColourRule rule{60, 0.1, c.alarm, 5};
        EXPECT_EQ(StateColour(rule, c.state, c.minutes, c.before), c.colour);
    }
    // A tolerance of 0 (point tables): 60 fails a requirement of 60.05, which 0.1 lets pass.
    EXPECT_EQ(StateColour(ColourRule{60.05, 0, false, 0}, 0, 60, 60), kColourFails);
    EXPECT_EQ(StateColour(ColourRule{60.05, 0.1, false, 0}, 0, 60, 60), 0);
}

// A drawing, a reader with no answers and the current standard (total effective sunlight with
// no minimum period), for the tables built here.
class WindowSheet : public ::testing::Test {
protected:
    void SetUp() override {
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
        auto standard = std::make_unique<TSunStdSet>();
        standard->StatMethod = 0;
        TSunSettings::StdList.AddTail(standard.release());
        TSunSettings::CurStdIndex = 0;
    }
    void TearDown() override {
        while (!TSunSettings::StdList.IsEmpty()) delete TSunSettings::StdList.RemoveHead();
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
        TSunSettings::CurCity = saved_city_;
    }

    /// A window of position `pos` on `floor` with `household`, 1.5 m wide, its sill 3 m a floor
    /// from 1.5 m, in `model` (by default the fixture's).
    TWinSunlightInfo* add_window(int floor, int pos, const wchar_t* household, TSunBuildingEx* model = nullptr) {
        auto* w = new TWinSunlightInfo;
        w->FloorNo = floor;
        w->WindowNo = pos;
        w->Household = household;
        w->Width = 1500;
        w->Center = TADSGePoint3d(0, 0, 1500 + (floor - 1) * 3000.0);
        (model ? *model : model_).Windows.Append(w);
        return w;
    }

    /// Fills every row from `periods` (minutes, one list per window and state).
    void fill(TDbSheet& sheet, int h, const SheetRules& rules,
              const std::vector<std::vector<std::vector<std::pair<double, double>>>>& periods) {
        for (int i = 0; i < model_.Windows.Length(); ++i) {
            TWinSunlightInfo& w = *model_.Windows[i];
            FillWindowLabels(sheet, h + i, w, rules);
            for (size_t s = 0; s < periods[i].size(); ++s) {
                w.Periods.Reset();
                for (auto [a, b] : periods[i][s]) w.Periods.Append(new TADSGePoint3d(a, b, 0));
                FillStateCells(sheet, h + i, static_cast<int>(s), w, rules);
            }
        }
    }

    std::istringstream in_;
    std::ostringstream out_;
    ui::ScriptReader reader_{in_, /*terminal=*/false, "test.scr", &out_};
    ui::ReaderScope scope_{reader_};
    std::unique_ptr<AcDbDatabase> db_ = std::make_unique<AcDbDatabase>();
    TSunBuildingEx model_{/*owns=*/true};
    CString saved_city_ = TSunSettings::CurCity;
};

TEST_F(WindowSheet, NoWindowsNoTable) {
    EXPECT_EQ(BuildWindowSheet(model_, TADSGePoint3d(), 1, 2, 1), nullptr);
}

// The facing header follows the place: the two-line header for "上海" alone.
TEST_F(WindowSheet, HeadersOfBothLayouts) {
    add_window(1, 1, L"101");
    struct Case {
        const wchar_t* city;
        int proposed;
        const wchar_t* facing;
    };
    const Case cases[] = {{L"上海", 1, L"朝向\n\r(有效时间段)"}, {L"上海市", 0, L"朝向"}, {L"北京", 1, L"朝向"}};
    for (const Case& c : cases) {
        TSunSettings::CurCity = c.city;
        model_.Name = L"3#";
        std::unique_ptr<TDbSheet> sheet(BuildWindowSheet(model_, TADSGePoint3d(), c.proposed, 1, 0));
        ASSERT_NE(sheet, nullptr);
        EXPECT_STREQ(sheet->GetTitleText(), L"3#楼窗分析表");
        EXPECT_EQ(sheet->GetColumnNum(), c.proposed ? 7 : 9);
        EXPECT_EQ(sheet->GetRowNum(), c.proposed ? 2 : 3);
        EXPECT_STREQ((*sheet)(0, sheet->GetColumnNum() - 1).GetText(), c.facing);
        EXPECT_STREQ((*sheet)(0, 0).GetText(), L"窗位");
        EXPECT_STREQ((*sheet)(0, 1).GetText(), L"层号");
        EXPECT_STREQ((*sheet)(0, 2).GetText(), L"分户编号");
        EXPECT_STREQ((*sheet)(c.proposed ? 0 : 1, 5).GetText(), L"最长有效连照");
    }
}

// Sort order 1: three floors of one position with equal results fold into one row "1～3" with
// the households once each and the sill range; the failing row counts three windows, the header
// rows none.
TEST_F(WindowSheet, EqualFloorsFoldIntoOneRowThatCountsAsThree) {
    add_window(1, 1, L"A");
    add_window(2, 1, L"B");
    add_window(3, 1, L"A");
    add_window(1, 2, L"C");
    SheetRules rules;
    rules.sort_order = 1;
    rules.colour = {60, 0.1, false, 0};
    std::unique_ptr<TDbSheet> sheet(BuildWindowSheet(model_, TADSGePoint3d(), 0, 1, 1));
    ASSERT_NE(sheet, nullptr);
    const std::vector<std::pair<double, double>> lit = {{540, 600}}, dark = {{600, 630}};
    // Before: 60 minutes; after: 30, worse than before but before passes, so colour 1.
    fill(*sheet, 2, rules, {{lit, dark}, {lit, dark}, {lit, dark}, {lit, lit}});
    EXPECT_STREQ((*sheet)(2, 7).GetText(), L"00:30");
    EXPECT_EQ((*sheet)(2, 7).GetGridStyle().GetTextColor(), kColourFails);
    FoldRows(*sheet, {.header_rows = 2, .sort_order = 1});
    ASSERT_EQ(sheet->GetRowNum(), 4);
    EXPECT_STREQ((*sheet)(2, 1).GetText(), L"1～3");
    EXPECT_STREQ((*sheet)(2, 2).GetText(), L"A\nB");
    EXPECT_STREQ((*sheet)(2, 3).GetText(), L"1.50～7.50");
    EXPECT_STREQ((*sheet)(3, 1).GetText(), L"1");
    EXPECT_STREQ((*sheet)(3, 3).GetText(), L"1.50");
    const SheetCounts n = CountWindows(*sheet, 1);
    EXPECT_EQ(n.before, 0);
    EXPECT_EQ(n.after, 3);
    EXPECT_EQ(n.worse, 0);
    EXPECT_EQ(std::wstring(CountNoteText(n, true, true)), L"建设前：0个，建设后：3个，恶化：0个，增加：3个");
}

// The count note's wordings: a worsened window counts under "恶化" and "建设后"; a one-state
// table reads as TApproveTbl or TApproveTbl2 writes it.
TEST_F(WindowSheet, CountNoteWordings) {
    const SheetCounts n{2, 1, 3};
    EXPECT_EQ(std::wstring(CountNoteText(n, true, false)), L"建设前：2个，建设后：4个，恶化：3个，增加：2个");
    EXPECT_EQ(std::wstring(CountNoteText(n, false, true)), L"建设前：0个，建设后：2个，恶化：0个，增加：0个");
    EXPECT_EQ(std::wstring(CountNoteText(n, false, false)), L"2个日照窗不满足日照时间要求!");
}

// Sort order 2 with the upper-floor option: an upper row goes only when the row below is of the
// same household and position and neither row carries a colour.
TEST_F(WindowSheet, SatisfiedUpperRowsGoUnderTheirOption) {
    struct Case {
        const char* name;
        double lower_minutes, upper_minutes;
        bool skip;
        int rows;
    };
    const Case cases[] = {
        {"both satisfied", 120, 180, true, 2},
        {"option off", 120, 180, false, 3},
        {"lower fails", 30, 180, true, 3},
        {"upper within the alarm margin", 120, 62, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model_.Windows.Reset();
        add_window(1, 1, L"A");
        add_window(2, 1, L"A");
        SheetRules rules;
        rules.sort_order = 2;
        rules.colour = {60, 0.1, true, 5};
        std::unique_ptr<TDbSheet> sheet(BuildWindowSheet(model_, TADSGePoint3d(), 1, 2, 1));
        fill(*sheet, 1, rules, {{{{540, 540 + c.lower_minutes}}}, {{{540, 540 + c.upper_minutes}}}});
        FoldRows(*sheet, {.header_rows = 1, .sort_order = 2, .skip_upper = c.skip});
        EXPECT_EQ(sheet->GetRowNum(), c.rows);
        EXPECT_STREQ((*sheet)(1, 2).GetText(), L"1");
    }
}

// Durations round to whole minutes before they are written: 59.5 minutes read "01:00" and pass.
TEST_F(WindowSheet, DurationsRoundToWholeMinutes) {
    add_window(1, 1, L"A");
    SheetRules rules;
    rules.colour = {60, 0.1, false, 0};
    std::unique_ptr<TDbSheet> sheet(BuildWindowSheet(model_, TADSGePoint3d(), 1, 2, 1));
    fill(*sheet, 1, rules, {{{{540, 599.5}}}});
    EXPECT_STREQ((*sheet)(1, 5).GetText(), L"01:00");
    EXPECT_STREQ((*sheet)(1, 4).GetText(), L"09:00～10:00");
    EXPECT_EQ((*sheet)(1, 5).GetGridStyle().GetTextColor(), 0);
}

// A step of 0 or less would never end: the pass refuses it with the message of CheckTimeSteps,
// and a step past the end minute still samples the start.
TEST_F(WindowSheet, SunStepsEndWithinTheRange) {
    TSunAnaParam param;
    param.StartMinute = 540;
    param.EndMinute = 600;
    for (int step : {0, -10}) {
        param.Step = step;
        Result<SunSteps> refused = MakeSunSteps(param);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().message, CheckTimeSteps(540, 600, step).error().message);
    }
    param.Step = 25;
    Result<SunSteps> suns = MakeSunSteps(param);
    ASSERT_TRUE(suns.has_value());
    ASSERT_EQ(suns->steps.size(), 3u);   // 540, 565, 590
    EXPECT_EQ(suns->steps.back().minute, 590);
}

// A break during the second table keeps the first one in the drawing and drops the second; the
// insertion point has moved past the first only.
TEST_F(WindowSheet, BreakDropsOnlyTheTableInProgress) {
    TSunBuildingEx first(/*owns=*/true), second(/*owns=*/true);
    first.Name = L"A";
    second.Name = L"B";
    for (TSunBuildingEx* m : {&first, &second})
        for (int f = 1; f <= 2; ++f) add_window(f, 1, L"A", m);
    TSunAnaParam param;
    param.StartMinute = 540;
    param.EndMinute = 900;
    param.Step = 20;
    ApprovalRun run;
    run.suns = *MakeSunSteps(param);
    run.sheet.colour = {60, 0.1, false, 0};
    std::vector<ApprovalJob> jobs(2);
    jobs[0].model = &first;
    jobs[1].model = &second;
    for (ApprovalJob& j : jobs) {
        j.proposed = true;
        j.before = {j.model};
    }
    int polls = 0;
    TADSGePoint3d at(0, 0, 0);
    EXPECT_FALSE(WriteApprovalTables(jobs, run, at, [&] { return ++polls == 3; }));
    EXPECT_EQ(polls, 3);
    TRBList filter;
    filter.Append(RTDXF0, L"VSK_SHEET");
    TPickEntSet sheets;
    ASSERT_EQ(sheets.Get(L"X", nullptr, nullptr, filter), RTNORM);
    ASSERT_EQ(sheets.Length(), 1);
    EXPECT_GT(at.x, 0);
}

// The line analysis sheet of points: its layouts, titles and row counts.
TEST_F(WindowSheet, LineSheetLayouts) {
    EXPECT_EQ(BuildLineSheet(model_, TADSGePoint3d(), 1, 0, 1, 1, 5), nullptr);   // no points, any count
    add_window(1, 1, L"A");
    add_window(2, 1, L"A");
    model_.Name = L"4#";
    struct Case {
        const char* name;
        int proposed, numbering, total, use_count, count;
        int rows, columns;
        std::vector<const wchar_t*> titles;   // row 0, columns 0..2
    };
    const Case cases[] = {
        {"header only", 1, 0, 1, 1, 0, 1, 7, {L"层号", L"分户编号", L"编号"}},
        {"one row per point", 0, 1, 0, 0, 9, 4, 10, {L"编号", L"层号", L"分户编号"}},
        {"summed floor rows", 0, 2, 1, 1, 20, 22, 10, {L"分户编号", L"编号", L"层号"}},
        {"numbering 3 as 2", 1, 3, 1, 0, 0, 3, 7, {L"分户编号", L"编号", L"层号"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TDbSheet> sheet(BuildLineSheet(model_, TADSGePoint3d(), c.proposed, c.numbering, c.total,
                                                       c.use_count, c.count));
        ASSERT_NE(sheet, nullptr);
        EXPECT_STREQ(sheet->GetTitleText(), L"4#楼沿线分析表");
        EXPECT_EQ(sheet->GetRowNum(), c.rows);
        EXPECT_EQ(sheet->GetColumnNum(), c.columns);
        for (int k = 0; k < 3; ++k) EXPECT_STREQ((*sheet)(0, k).GetText(), c.titles[k]);
        EXPECT_STREQ((*sheet)(0, 3).GetText(), L"高度(米)");
        const wchar_t* measure = c.total ? L"总有效日照" : L"最长有效连照";
        if (c.proposed) {
            EXPECT_STREQ((*sheet)(0, 4).GetText(), L"日照时间段");
            EXPECT_STREQ((*sheet)(0, 5).GetText(), measure);
            continue;
        }
        EXPECT_STREQ((*sheet)(0, 4).GetText(), L"日照时间");
        EXPECT_STREQ((*sheet)(1, 7).GetText(), measure);
        EXPECT_STREQ((*sheet)(1, 8).GetText(), L"恶化时间");
        EXPECT_STREQ((*sheet)(0, 9).GetText(), L"朝向");
        std::vector<std::string> merges;
        for (const TGridRange& r : sheet->GetRanges())
            merges.push_back(std::to_string(r.GetCoordMin(1)) + "," + std::to_string(r.GetCoordMin(0)) + "-" +
                             std::to_string(r.GetCoordMax(1)) + "," + std::to_string(r.GetCoordMax(0)));
        EXPECT_EQ(merges, (std::vector<std::string>{"0,0-1,0", "0,1-1,1", "0,2-1,2", "0,3-1,3", "0,9-1,9", "0,4-0,8"}));
    }
}

// Automatic floors: whole floors between a point and the building's top, at most 1000.
TEST(PointFloors, FloorCountsAndTheirLimit) {
    EXPECT_EQ(*FloorCount(30000, 0, 3000), 10);
    EXPECT_EQ(*FloorCount(30000, 1500, 3000), 9);
    EXPECT_EQ(*FloorCount(30000, 31000, 3000), 0);
    EXPECT_EQ(*FloorCount(3000, 0, 3), 1000);
    Result<int> refused = FloorCount(30000, 0, 1);
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().message.find("层高1"), std::string::npos) << refused.error().message;
}

// The worsening cell: "0" within a minute, else the loss (a gain with "-").
TEST(PointWorsening, ZeroWithinAMinuteElseTheLoss) {
    EXPECT_EQ(std::wstring(WorseningText(50, 30)), L"00:20");
    EXPECT_EQ(std::wstring(WorseningText(61, 60)), L"0");
    EXPECT_EQ(std::wstring(WorseningText(60, 61)), L"0");
    EXPECT_EQ(std::wstring(WorseningText(60, 62)), L"-00:02");
}

// The sampling pass on a window with nothing in front (Beijing, winter solstice, solar time):
// a north-facing window before sunrise sees a sun below the horizon and in front of it, which
// lights nothing; a lit run reaching the end minute ends there (or half a step after the last
// sample when the end lies less than a step beyond it); a run cut by the facade (an
// east-facing window past noon) ends half a step after its last lit sample.
TEST_F(WindowSheet, SamplingPassRuns) {
    TWinSunlightInfo& w = *add_window(1, 1, L"A");
    TSunAnaParam p;
    p.Latitude = 39.9;
    p.Declination = -23.45;
    struct Case {
        const char* name;
        double rotation, start, end;
        int step;
        std::vector<std::pair<double, double>> periods;
    };
    const double pi = 3.14159265358979323846;
    const Case cases[] = {
        {"north-facing before sunrise", pi, 0, 120, 20, {}},
        {"south-facing around noon", 0, 660, 780, 20, {{660, 780}}},
        {"end not a whole number of steps away", 0, 660, 775, 20, {{660, 770}}},
        {"east-facing past noon", pi / 2, 640, 820, 30, {{640, 715}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.Rotation = c.rotation;
        p.StartMinute = c.start;
        p.EndMinute = c.end;
        p.Step = c.step;
        Result<SunSteps> suns = MakeSunSteps(p);
        ASSERT_TRUE(suns.has_value());
        std::vector<TTimeSeg> out;
        SamplePeriods(*suns, WindowSamplePoints(w, false), SampleRules{}, {}, {}, out, nullptr);
        std::vector<std::pair<double, double>> got;
        for (const TTimeSeg& seg : out) got.push_back({seg.Start, seg.End});
        EXPECT_EQ(got, c.periods);
    }
}

}  // namespace

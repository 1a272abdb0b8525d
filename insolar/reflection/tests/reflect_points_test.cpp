// The pieces of the reflected-light point analyses against answers written here: the run rule over
// lit and dark moments, the brightness and note texts, the hour numbers, the grid's layout and its
// refusal of too many nodes, and the grid walk with its break polls and lit points.
#include "insolar/reflection/reflect_points.h"

#include "insolar/reflection/light_sets.h"

#include "insolar/analysis/grid_engine.h"
#include "insolar/core/time_list.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"

#include "platform/host/dbdatabase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace insolar::reflection;

using Runs = std::vector<std::pair<double, double>>;

// Copies each segment of the list into a start/end pair, in list order, so a whole result can be
// compared with one EXPECT_EQ against the wanted runs.
Runs runs_of(TTimeList& list) {
    Runs out;
    for (int i = 0; i < list.GetLength(); ++i) out.emplace_back(list.GetAt(i).Start, list.GetAt(i).End);
    return out;
}

// Only the span and the step change between cases; the place and the declination stay fixed, so
// the moments the run rule asks about depend on start, end and step alone.
ReflectionParams span(int start, int end, int step) {
    ReflectionParams p;
    p.longitude = 116.4;
    p.latitude = 39.9;
    p.declination = -23.45;
    p.start = start;
    p.end = end;
    p.step = step;
    return p;
}

/// A host session with a drawing in millimetres and a plain standard (every period counts).
class ReflectPointsTest : public ::testing::Test {
protected:
    // The working database is set before the tables are built and the standards are touched. The
    // standard list is emptied and then given one default standard at index 0, so every test
    // starts from the same single current standard.
    void SetUp() override {
        db_ = std::make_unique<AcDbDatabase>();
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
        BuildSTermTables();
        while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
        TSunStdSet standard;
        AddSunStd(&standard);
        TSunSettings::CurStdIndex = 0;
    }
    // The standards are removed while the database is still the working one; it is detached
    // afterwards, and db_ is destroyed with the fixture.
    void TearDown() override {
        while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    }
    std::unique_ptr<AcDbDatabase> db_;
};

TEST_F(ReflectPointsTest, RunRuleJoinsLitMomentsIntoHalfStepPeriodsInsideTheSpan) {
    struct Case {
        const char* what;
        int start, end, step;
        std::set<int> lit;   // moment indexes
        Runs want;
    };
    // Moment k falls at start + k × step, and a lit moment covers half a step on each side,
    // clipped to the span. For example, 540..900 step 20 has moments 0..18, and moment 3 at 600
    // gives 590..610. For 540..585, moment 2 at 580 gives 570..590, which is cut to 585.
    const Case cases[] = {
        {"nothing lit", 540, 900, 20, {}, {}},
        {"every moment lit: start to end", 540, 900, 20, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
         {{540, 900}}},
        {"only the last moment (span a multiple of the step): end - step/2 to end", 540, 900, 20, {18}, {{890, 900}}},
        {"only the first: start to start + step/2", 540, 900, 20, {0}, {{540, 550}}},
        {"two lit, one dark between: two runs a step apart", 540, 600, 20, {1, 3}, {{550, 570}, {590, 600}}},
        {"one lit step at 10:00", 540, 900, 20, {3}, {{590, 610}}},
        {"last moment short of the end: its half step ends before the end", 540, 590, 20, {2}, {{570, 590}}},
        {"last run cut at the end", 540, 585, 20, {2}, {{570, 585}}},
        {"start equal to end: one moment of no length", 600, 600, 20, {0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTimeList list;
        int asked = 0;
        // The callback returns the luminance of moment k: a negative value means dark, and any
        // value of zero or above means lit.
        ASSERT_TRUE(ReflectedPeriods(span(c.start, c.end, c.step),
                                     [&](int k, double minute) {
                                         EXPECT_DOUBLE_EQ(minute, c.start + k * c.step);
                                         ++asked;
                                         return c.lit.count(k) ? 0.0 : -1.0;
                                     },
                                     list));
        // The count uses integer division, so a span that is not a multiple of the step still asks
        // only the whole steps. For example, 540..585 step 20 gives 45/20 = 2, plus 1, which is 3
        // moments.
        EXPECT_EQ(asked, (c.end - c.start) / c.step + 1);
        EXPECT_EQ(runs_of(list), c.want);
        // Whatever the half step would reach, no run may pass the end of the span.
        for (auto [from, to] : runs_of(list)) EXPECT_LE(to, c.end);
    }
}

TEST_F(ReflectPointsTest, RunRuleKeepsDistinctLuminancesAndRefusesAStepThatDoesNotAdvance) {
    TTimeList list;
    TDualPtrList<double> luminances;
    // The moments are 540, 560, 580, 600 and 620, and only moment 1 is dark. Moment 0 gives
    // 540..550, and moments 2 to 4 join into 570..620. The luminances kept are 0, 3 and 5: each is
    // sorted, the duplicate 5 is kept once, and the dark -1 is left out.
    const double values[] = {5, -1, 3, 5, 0};
    ASSERT_TRUE(ReflectedPeriods(span(540, 620, 20), [&](int k, double) { return values[k]; }, list, &luminances));
    ASSERT_EQ(luminances.GetLength(), 3);
    EXPECT_EQ(luminances.GetAt(0), 0);
    EXPECT_EQ(luminances.GetAt(1), 3);
    EXPECT_EQ(luminances.GetAt(2), 5);
    // Luminance 0 (glass missing from the library) is light all the same.
    EXPECT_EQ(runs_of(list), (Runs{{540, 550}, {570, 620}}));

    // The list is filled first so the checks below show that a refused step also leaves the list
    // empty.
    list.MergeSeg(TTimeSeg{1, 2});
    int asked = 0;
    // A zero or negative step is refused before any moment is asked, as the count of 0 afterwards
    // confirms.
    for (int step : {0, -20}) {
        EXPECT_FALSE(ReflectedPeriods(span(540, 620, step), [&](int, double) { return ++asked, 0.0; }, list));
        EXPECT_EQ(list.GetLength(), 0);
    }
    EXPECT_EQ(asked, 0);
}

TEST_F(ReflectPointsTest, BrightnessAndNoteTexts) {
    struct Bright {
        std::vector<double> values;
        const wchar_t* want;
    };
    // One value is truncated, not rounded (5626.97 gives 5626). Several values give the smallest
    // and the largest, each truncated (3.9 and 7.2 give 3～7).
    const Bright brights[] = {
        {{}, L""},
        {{0}, L"0 Cd/m2"},
        {{5626.97}, L"5626 Cd/m2"},
        {{3.9, 5, 7.2}, L"3～7 Cd/m2"},
    };
    for (const Bright& b : brights) {
        TDualPtrList<double> list;
        for (double v : b.values) list.InsertSorted(v, false);
        EXPECT_EQ(ReflectBrightness(list), b.want);
    }

    TTimeList none;
    EXPECT_EQ(ReflectPointText(none), L"累计影响时间：00:00；最长连续影响时间：00:00");
    // The runs are 20 and 10 minutes long, so the total is 00:30 and the longest is 00:20. Minute
    // 550 is shown as 09:10.
    TTimeList two;
    two.MergeSeg(TTimeSeg{550, 570});
    two.MergeSeg(TTimeSeg{590, 600});
    EXPECT_EQ(ReflectPointText(two),
              L"累计影响时间：00:30；最长连续影响时间：00:20; 影响时段：09:10～09:30；09:50～10:00；");
}

TEST_F(ReflectPointsTest, HourNumbersShowWholeHoursAndAPlusFromHalfAnHour) {
    struct Case {
        double hours;
        const wchar_t* text;
        double factor;
    };
    // The whole part of the hours is the text. A fraction of half an hour or more adds "+" and the
    // factor 0.5, and a smaller one keeps 0.8. The tolerance lies between 5e-7 and 2e-6 hours:
    // 2.4999995 counts as half an hour and 2.499998 does not, and 2.9999995 becomes a whole 3.
    const Case cases[] = {
        {0.1, L"0", 0.8},       {0.5, L"0+", 0.5},        {2.5, L"2+", 0.5},  {2.4, L"2", 0.8},
        {2.7, L"2+", 0.5},      {3.0, L"3", 0.8},         {2.9999995, L"3", 0.8},
        {2.4999995, L"2+", 0.5},   // within the tolerance of half an hour
        {2.499998, L"2", 0.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hours);
        const ReflectHourNumber n = MakeReflectHourNumber(c.hours);
        EXPECT_EQ(n.text, c.text);
        EXPECT_EQ(n.height_factor, c.factor);
    }
}

TEST_F(ReflectPointsTest, HourColoursFollowTheStandardsTableAndByLayerBelowItsFirstThreshold) {
    TSunStdSet standard;
    standard.ColorTable.Clear();
    // The thresholds are 1 hour for colour 3 and 2 hours for colour 5. Hours below the first
    // threshold, or with no standard at all, give 256.
    standard.ColorTable.AddTail(TColorMap{1, 3});
    standard.ColorTable.AddTail(TColorMap{2, 5});
    struct Case {
        double hours;
        int colour;
    };
    for (const Case c : {Case{0.5, 256}, Case{0.9999, 256}, Case{1, 3}, Case{1.9, 3}, Case{2, 5}, Case{9, 5}}) {
        SCOPED_TRACE(c.hours);
        EXPECT_EQ(ReflectHourColour(&standard, c.hours), c.colour);
    }
    EXPECT_EQ(ReflectHourColour(nullptr, 3), 256);
}

TEST_F(ReflectPointsTest, GridCountsRoundHalfAwayAndTooManyNodesAreRefused) {
    struct Case {
        const char* what;
        TADSGePoint3d a, b;
        double size;
        bool ok;
        int columns, rows;
    };
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // Counts are width / size rounded half away from zero. 400/1000 gives 0 columns, 500/1000
    // gives 1, and 1499 gives 1 column while 1500 gives 2 rows. At the limit, (999+1) × (9999+1) =
    // 10,000,000 nodes pass, while one more row fails.
    const Case cases[] = {
        {"plain", {0, 0, 0}, {10000, 5000, 0}, 1000, true, 10, 5},
        {"corners either way round", {10000, 5000, 0}, {0, 0, 0}, 1000, true, 10, 5},
        {"narrower than half a cell: one column", {3000, 0, 0}, {3400, 5000, 0}, 1000, true, 0, 5},
        {"exactly half a cell rounds up", {0, 0, 0}, {500, 500, 0}, 1000, true, 1, 1},
        {"just under one and a half", {0, 0, 0}, {1499, 1500, 0}, 1000, true, 1, 2},
        {"at the node limit", {0, 0, 0}, {999, 9999, 0}, 1, true, 999, 9999},
        {"one row over the limit", {0, 0, 0}, {999, 10000, 0}, 1, false, 0, 0},
        {"1 mm over 10 km square", {0, 0, 0}, {1e7, 1e7, 0}, 1, false, 0, 0},
        {"counts past an int", {0, 0, 0}, {3e9, 0, 0}, 1e-4, false, 0, 0},
        {"infinite corner", {0, 0, 0}, {inf, 10, 0}, 1, false, 0, 0},
        {"corner not a number", {nan, 0, 0}, {10, 10, 0}, 1, false, 0, 0},
        {"size 0", {0, 0, 0}, {10, 10, 0}, 0, false, 0, 0},
        {"negative size", {0, 0, 0}, {10, 10, 0}, -5, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReflectGrid grid;
        ASSERT_EQ(MakeReflectGrid(c.a, c.b, c.size, grid), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(grid.columns, c.columns);
        EXPECT_EQ(grid.rows, c.rows);
        // The origin is the smaller corner on each axis, whichever way round the corners are
        // given.
        EXPECT_EQ(grid.origin.x, std::min(c.a.x, c.b.x));
        EXPECT_EQ(grid.origin.y, std::min(c.a.y, c.b.y));
        EXPECT_EQ(grid.size, c.size);
        // Nodes are counted as (columns + 1) × (rows + 1) in double, so counts near the limit
        // cannot overflow an int in the check.
        EXPECT_LE((grid.columns + 1.0) * (grid.rows + 1.0), kMaxGridNodes);
    }
}

/// A light set of `minute` whose one region is the square x0..x1 by y0..y1.
std::unique_ptr<TSunLight> light_over(const ReflectionParams& p, double minute, double x0, double y0, double x1,
                                      double y1) {
    auto light = std::make_unique<TSunLight>(p.longitude, p.latitude, p.declination, p.time_equation, minute);
    QVGePoly2D square(1);
    const TADSGePoint3d corners[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    square.Make(corners, 4, 1);
    light->Regions.Append(new QVGeRegion2D(square));
    // The box entries are appended in step with the region, one minimum and one maximum per
    // region.
    light->BoxMin.Append(new TADSGePoint3d(x0, y0, 0));
    light->BoxMax.Append(new TADSGePoint3d(x1, y1, 0));
    return light;
}

// Light set k reaches x up to 1000 k + 100: the point of column i is lit from moment i on, so its
// run starts half a step before moment i (at the start for column 0) and ends at the end.
TEST_F(ReflectPointsTest, GridWalkGivesEveryLitPointItsHours) {
    // The moments are 540, 560, 580 and 600, and the grid is 4 columns by 3 rows, that is 5 × 4
    // nodes. For column 2, the run is from 570 to 600, which is 0.5 hours.
    const ReflectionParams p = span(540, 600, 20);
    std::vector<std::unique_ptr<TSunLight>> lights;
    for (int k = 0; k < 4; ++k) lights.push_back(light_over(p, 540 + 20 * k, -100, -100, 1000 * k + 100, 3100));
    ReflectGrid grid;
    ASSERT_TRUE(MakeReflectGrid({0, 0, 0}, {4000, 3000, 0}, 1000, grid));
    std::vector<std::pair<TADSGePoint3d, double>> got;
    ASSERT_TRUE(WalkReflectGrid(
        grid, p, lights, [](int) { return true; },
        [&](const TADSGePoint3d& at, double hours) { got.emplace_back(at, hours); }));
    ASSERT_EQ(got.size(), 4u * 4u);   // column 4 is never lit
    for (size_t n = 0; n < got.size(); ++n) {
        // Points arrive row by row, columns within a row; with column 4 dropped, each row gives
        // exactly 4, so n % 4 is the column and n / 4 is the row.
        const int i = static_cast<int>(n % 4), j = static_cast<int>(n / 4);
        SCOPED_TRACE("row " + std::to_string(j) + " column " + std::to_string(i));
        EXPECT_EQ(got[n].first.x, 1000 * i);
        EXPECT_EQ(got[n].first.y, 1000 * j);
        const double from = std::max(540.0, 540 + 20 * i - 10.0);
        EXPECT_NEAR(got[n].second, (600 - from) / 60, 1e-12);
    }
}

TEST_F(ReflectPointsTest, GridWalkPollsEveryHundredthOfTheRowsAndAStopKeepsTheRowsDone) {
    struct Case {
        int rows, every;
    };
    for (const Case c : {Case{0, 1}, Case{99, 1}, Case{199, 1}, Case{200, 2}, Case{250, 2}, Case{1000, 10}}) {
        SCOPED_TRACE(c.rows);
        // The interval is rows / 100 with a minimum of 1: 199 gives 1, 250 gives 2 and 1000 gives
        // 10.
        EXPECT_EQ(ReflectGridPollInterval(c.rows), c.every);
    }

    const ReflectionParams p = span(540, 560, 20);
    std::vector<std::unique_ptr<TSunLight>> lights;
    // Each strip covers x = 0 from y = -1 to 1e6 at both moments, so every node of the single
    // column is lit.
    for (int k = 0; k < 2; ++k) lights.push_back(light_over(p, 540 + 20 * k, -1, -1, 1, 1e6));
    ReflectGrid grid;
    // A zero-wide span gives 0 columns, and 250 rows of size 1 give 251 nodes along y.
    ASSERT_TRUE(MakeReflectGrid({0, 0, 0}, {0, 250, 0}, 1, grid));
    ASSERT_EQ(grid.rows, 250);
    std::vector<int> polled, rows_lit;
    ASSERT_TRUE(WalkReflectGrid(
        grid, p, lights, [&](int row) { return polled.push_back(row), true; },
        [&](const TADSGePoint3d& at, double) { rows_lit.push_back(static_cast<int>(at.y)); }));
    std::vector<int> even;
    for (int j = 0; j <= 250; j += 2) even.push_back(j);
    // Rows run from 0 to rows inclusive, so the poll at interval 2 also reaches row 250.
    EXPECT_EQ(polled, even);
    EXPECT_EQ(rows_lit.size(), 251u);

    // A stop at the poll of row 6 leaves rows 0 to 5 walked and nothing after.
    polled.clear();
    rows_lit.clear();
    // A false answer from the poll of row 6 makes the walk return false before row 6 is walked.
    EXPECT_FALSE(WalkReflectGrid(
        grid, p, lights, [&](int row) { return polled.push_back(row), row < 6; },
        [&](const TADSGePoint3d& at, double) { rows_lit.push_back(static_cast<int>(at.y)); }));
    EXPECT_EQ(polled, (std::vector<int>{0, 2, 4, 6}));
    EXPECT_EQ(rows_lit, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

}  // namespace

// Period texts, period algebra and the totals of the current standard.
#include "insolar/core/time_list.h"

#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {
using Segs = std::vector<std::pair<double, double>>;

// Appends segments in the given order with AddTail, so a list may be unsorted or overlapping, as
// the self-merge case needs.
TTimeList make(const Segs& segs) {
    TTimeList l;
    for (auto [s, e] : segs) l.AddTail({s, e});
    return l;
}
// Walks with the list's own cursor, which ends past the last element, so the list is taken as
// non-const.
Segs contents(TTimeList& l) {
    Segs out;
    for (l.MoveToFirst(); !l.IsOut(); l.MoveToNext()) out.emplace_back(l.GetCurData().Start, l.GetCurData().End);
    return out;
}
std::wstring text_of(TTimeList& l) {
    CString s;
    l.Format(s);
    return s.GetString();
}

TEST(TimeListText, RoundTripAndOddInput) {
    // Times are minutes from midnight: 09:00 is 540 and 10:30 is 630, and formatting writes the
    // same text back.
    TTimeList l(CString(L"09:00～10:30,13:00～14:00"));
    EXPECT_EQ(contents(l), (Segs{{540, 630}, {780, 840}}));
    EXPECT_EQ(text_of(l), L"09:00～10:30,13:00～14:00");

    TTimeList no_sep(CString(L"0900-1030"));
    EXPECT_EQ(contents(no_sep), (Segs{{0, 0}}));  // no "～": an empty period
    TTimeList empty(CString(L""));
    EXPECT_EQ(empty.GetLength(), 0);

    CString out;  // seconds of 30 or more round the minute up
    // 540.5 is 30 seconds past 9:00, so it becomes 09:01; 600.25 is 15 seconds past 10:00 and
    // stays.
    TTimeSeg::Format({540.5, 600.25}, out);
    EXPECT_EQ(std::wstring(out.GetString()), L"09:01～10:00");
}

TEST(TimeListAlgebra, MergeSubtractComplementIntersect) {
    // Each case applies the same segment to two fresh copies, one merged and one subtracted; a
    // segment that only touches others joins them on merge but removes nothing on subtract.
    struct Case { const char* name; Segs list; std::pair<double, double> seg; Segs merged; Segs subtracted; } cases[] = {
        {"touching both ends", {{540, 600}, {700, 720}}, {600, 700}, {{540, 720}}, {{540, 600}, {700, 720}}},
        {"inside one", {{540, 720}}, {600, 620}, {{540, 720}}, {{540, 600}, {620, 720}}},
        {"covering all", {{540, 720}}, {500, 800}, {{500, 800}}, {}},
        {"disjoint before", {{600, 660}}, {500, 550}, {{500, 550}, {600, 660}}, {{600, 660}}},
        {"into empty", {}, {500, 550}, {{500, 550}}, {}},
        {"spanning two", {{540, 600}, {650, 700}, {800, 820}}, {590, 660}, {{540, 700}, {800, 820}},
         {{540, 590}, {660, 700}, {800, 820}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTimeList m = make(c.list);
        m.MergeSeg({c.seg.first, c.seg.second});
        EXPECT_EQ(contents(m), c.merged);
        TTimeList s = make(c.list);
        s.SubtractSeg({c.seg.first, c.seg.second});
        EXPECT_EQ(contents(s), c.subtracted);
    }

    TTimeList a = make({{540, 600}, {700, 720}});
    TTimeList b = make({{590, 710}, {800, 810}});
    // 590..710 bridges 540..600 and 700..720 into 540..720, and 800..810 follows it.
    a.Merge(b);
    EXPECT_EQ(contents(a), (Segs{{540, 720}, {800, 810}}));
    // Removing 590..710 from 540..720 leaves its two ends, and 800..810 goes entirely.
    a.Subtract(b);
    EXPECT_EQ(contents(a), (Segs{{540, 590}, {710, 720}}));
    // A list with itself: merging leaves its union, subtracting leaves nothing; with its cursor
    // anywhere (the walk must not depend on it).
    TTimeList self = make({{700, 720}, {540, 600}, {590, 650}});
    self.MoveTo(2);
    self.Merge(self);
    // The input is unsorted, and 540..600 overlaps 590..650, so the union comes out sorted and
    // joined into 540..650.
    EXPECT_EQ(contents(self), (Segs{{540, 650}, {700, 720}}));
    self.MoveTo(1);
    self.Subtract(self);
    EXPECT_EQ(contents(self), Segs{});

    TTimeList gaps;
    TTimeList lit = make({{540, 600}, {660, 720}});
    // Gaps within 480..900 come before the first period, between the two and after the last; a
    // list covering the whole range leaves none.
    lit.GetComplement(480, 900, gaps);
    EXPECT_EQ(contents(gaps), (Segs{{480, 540}, {600, 660}, {720, 900}}));
    TTimeList full = make({{480, 900}}), none;
    full.GetComplement(480, 900, none);
    EXPECT_EQ(none.GetLength(), 0);

    TTimeSeg out;
    EXPECT_TRUE(TTimeSeg::Intersect({540, 600}, {580, 700}, out));
    EXPECT_EQ(std::make_pair(out.Start, out.End), std::make_pair(580.0, 600.0));
    EXPECT_FALSE(TTimeSeg::Intersect({540, 600}, {600, 700}, out));  // touching: nothing in common
}

TEST(TimeListAlgebra, ClipKeepsEmptyPeriodsAndCopyTakesTheOtherLength) {
    TDPtrList<TADSGePoint3d> pts;
    pts.Append(new TADSGePoint3d(500, 560, 0));
    pts.Append(new TADSGePoint3d(950, 990, 0));  // outside the window: negative after the clip
    TTimeList l;
    l.InitClipped(pts, 540, 900);
    // Starts are raised to the window start (500 to 540) and ends lowered to its end (990 to 900)
    // independently, so a period past the window stays as 950..900 and is not dropped.
    EXPECT_EQ(contents(l), (Segs{{540, 560}, {950, 900}}));

    TTimeList longer = make({{1, 2}, {3, 4}, {5, 6}});
    // Assigning into a longer list and into an empty one both leave exactly the source's elements,
    // with no leftover third segment.
    longer = l;
    EXPECT_EQ(contents(longer), contents(l));
    TTimeList shorter;
    shorter = longer;
    EXPECT_EQ(contents(shorter), contents(l));
}

// Installs one standard with the given rule values as the only, current one.
class TimeListTotals : public ::testing::Test {
protected:
    // Returns the current standard by reference, so each case edits the rules in place before
    // computing.
    TSunStdSet& rules() { return *GetCurSunStd(); }
    void SetUp() override {
        while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
        TSunStdSet s;
        s.LongestMinMinutes = 0;
        s.OtherMinMinutes = 0;
        s.AccumRule = 0;
        s.AccumAtLeast = 0;
        AddSunStd(&s);
        TSunSettings::CurStdIndex = 0;
    }
    void TearDown() override {
        while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
    }
};

TEST_F(TimeListTotals, TotalEffectiveFollowsTheMinimumsAndAccumRule) {
    // In the third case the durations are 70, 50 and 20: 70 meets the longest minimum of 60, 50
    // meets the other minimum of 30 and 20 does not, giving 120. Accum rules 1 and 2 take the
    // longest two (70 + 50) and the longest three (70 + 50 + 40). The 0.0005 and 0.002 cases bound
    // the tolerance of the comparison, and a negative period adds 0, not -50.
    struct Case { const char* name; Segs list; int longest_min, other_min, accum_rule; double total; } cases[] = {
        {"empty", {}, 0, 0, 0, 0},
        {"single short of longest minimum", {{540, 570}}, 60, 0, 0, 0},
        {"short period left out", {{540, 610}, {700, 750}, {800, 820}}, 60, 30, 0, 120},
        {"even the longest below other minimum", {{540, 610}, {700, 750}, {800, 820}}, 60, 80, 0, 0},
        {"longest two", {{540, 610}, {700, 750}, {800, 840}}, 60, 0, 1, 120},
        {"longest three of four", {{540, 610}, {700, 750}, {800, 840}, {850, 860}}, 60, 0, 2, 160},
        {"0.0005 short still qualifies", {{540, 599.9995}}, 60, 0, 0, 59.9995},
        {"0.002 short does not", {{540, 599.998}}, 60, 0, 0, 0},
        {"negative periods add nothing", {{540, 600}, {950, 900}}, 0, 0, 0, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rules().LongestMinMinutes = c.longest_min;
        rules().OtherMinMinutes = c.other_min;
        rules().AccumRule = c.accum_rule;
        TTimeList l = make(c.list);
        EXPECT_NEAR(l.GetTotalEffective(), c.total, 1e-9);
    }
}

TEST_F(TimeListTotals, LongestEffectiveAndItsSegments) {
    // With the at-least option at 60 minutes, periods of 50, 65 and 90 give 65 + 90 = 155 and
    // those two segments. When none reaches the minimum, or the option is off, only the longest
    // counts, and ties take the first.
    struct Case { const char* name; Segs list; int at_least, at_least_min; double longest; Segs segments; } cases[] = {
        {"empty", {}, 1, 60, 0, {}},
        {"sum of periods of at least 60", {{540, 590}, {600, 665}, {700, 790}}, 1, 60, 155, {{600, 665}, {700, 790}}},
        {"none of 100: longest", {{540, 590}, {600, 665}, {700, 790}}, 1, 100, 90, {{700, 790}}},
        {"option off: longest", {{540, 590}, {600, 665}, {700, 790}}, 0, 60, 90, {{700, 790}}},
        {"first of equal longest", {{540, 600}, {700, 760}}, 0, 60, 60, {{540, 600}}},
        {"only negative periods", {{950, 900}}, 0, 60, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rules().AccumAtLeast = c.at_least;
        rules().AccumAtLeastMinutes = c.at_least_min;
        TTimeList l = make(c.list);
        EXPECT_NEAR(l.GetLongestEffective(), c.longest, 1e-9);
        TDPtrList<TADSGePoint3d> pts;
        l.GetLongestSegments(pts);
        Segs got;
        // Each returned point holds a segment's start in x and its end in y.
        for (int i = 0; i < pts.Length(); ++i) got.emplace_back(pts[i]->x, pts[i]->y);
        EXPECT_EQ(got, c.segments);
    }
}

TEST(TimeSteps, BadRangesAreRefusedWithTheirValues) {
    // Equal start and end is accepted as a range of zero length.
    EXPECT_TRUE(CheckTimeSteps(480, 960, 10));
    EXPECT_TRUE(CheckTimeSteps(480, 480, 10));
    struct Case { double start, end, step; const char* says; } cases[] = {
        {480, 960, 0, "时间步长须大于0，现为0分钟"}, {480, 960, -5, "时间步长须大于0，现为-5分钟"},
        {960, 480, 10, "结束时刻480早于开始时刻960"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        // A step of zero or below and an end before the start are refused, and the message quotes
        // the offending values.
        const Result<void> r = CheckTimeSteps(c.start, c.end, c.step);
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().message.find(c.says), std::string::npos) << r.error().message;
    }
}
}  // namespace

// Glare sampling against periods worked out by hand: a stub luminance says, per minute and sample
// point, whether reflected light arrives; each reached step stands for half a step either side,
// cut to the analysis span.
#include "insolar/reflection/glare_sampling.h"

#include "insolar/reflection/light_sets.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"

#include "platform/host/dbdatabase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

using insolar::reflection::ReflectionParams;
using Period = std::pair<double, double>;

// Each test gets a fresh database as the host's working database and exactly one default sun
// standard, selected as the current one. TearDown removes the standards and clears the working
// database before the fixture destroys `db_`, so the host never holds a pointer to a freed
// database.
class GlareSamplingTest : public ::testing::Test {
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
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    }
    std::unique_ptr<AcDbDatabase> db_;
};

// Builds sampling parameters for one fixed site and a declination of -23.45°, with `start`, `end`
// and `step` in minutes of the day. The time equation keeps its default, and the sample callback
// passes it on to `TSunLight` in the same way.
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

// `ok` is what `CollectGlarePeriods` returns. `periods` holds (from, to) minute pairs, and
// `values` holds the luminances in the order the library lists them.
struct Sampled {
    bool ok = false;
    std::vector<Period> periods;
    std::vector<double> values;
    std::vector<double> minutes;   // the minutes sampled, once each
};

/// Samples with two points; `at(minute, point)` is the stub's luminance (missing: -1).
Sampled sample(const ReflectionParams& p, const std::map<std::pair<int, int>, double>& at) {
    // The two sample points sit at x = 0 and x = 1. The stub keys its map on the integer x, so a
    // map key of (minute, 1) targets the second point only.
    TDPtrList<TADSGePoint3d> points(1);
    points.Append(new TADSGePoint3d(0, 0, 0));
    points.Append(new TADSGePoint3d(1, 0, 0));
    Sampled out;
    TADSGePointList periods(1);
    TDualPtrList<double> values;
    out.ok = CollectGlarePeriods(
        p, points,
        [&](TLights& light, double minute, const TADSGePoint3d& point) {
            // The light is the sunlight of the minute sampled.
            TSunLight sun(p.longitude, p.latitude, p.declination, p.time_equation, minute);
            // Only the x and z components are compared. Any mismatch means the light handed to the
            // callback was computed for a different minute than the one passed with it.
            EXPECT_NEAR(light.x, sun.x, 1e-12);
            EXPECT_NEAR(light.z, sun.z, 1e-12);
            // Minutes are recorded only for the first point, so each sampled minute appears once
            // even though the callback runs once per point.
            if (point.x == 0) out.minutes.push_back(minute);
            // The minute is rounded before lookup, so a sample at 599.9999 still finds the key
            // 600. A missing key returns -1, which the library treats as no light.
            const auto it = at.find({static_cast<int>(std::lround(minute)), static_cast<int>(point.x)});
            return it == at.end() ? -1.0 : it->second;
        },
        periods, values);
    for (int i = 0; i < periods.Length(); ++i) out.periods.emplace_back(periods[i]->x, periods[i]->y);
    for (int i = 0; i < values.GetLength(); ++i) out.values.push_back(values.GetAt(i));
    return out;
}

std::map<std::pair<int, int>, double> every_step(int start, int end, int step, double v) {
    std::map<std::pair<int, int>, double> m;
    for (int t = start; t <= end; t += step) m[{t, 0}] = v;
    return m;
}

// Each reached step covers half a step on either side. With a step of 20, a hit at 600 gives
// 590..610; a hit at 540 is cut to 540..550, and one at 900 to 890..900. Hits at 600 and 620 touch
// and merge into 590..630. The expected values come out ascending with each luminance once, even
// when 100 is seen before 50.
TEST_F(GlareSamplingTest, RunsOfReachedStepsBecomePeriods) {
    struct Case {
        const char* what;
        ReflectionParams p;
        std::map<std::pair<int, int>, double> at;
        std::vector<Period> periods;
        std::vector<double> values;
    };
    const Case cases[] = {
        {"every step of 09:00 to 15:00", span(540, 900, 20), every_step(540, 900, 20, 100), {{540, 900}}, {100}},
        {"one step at 10:00", span(540, 900, 20), {{{600, 0}, 100}}, {{590, 610}}, {100}},
        {"first step starts at the start", span(540, 900, 20), {{{540, 0}, 100}}, {{540, 550}}, {100}},
        {"last step ends at the end", span(540, 900, 20), {{{900, 1}, 100}}, {{890, 900}}, {100}},
        {"one step between two runs",
         span(540, 900, 20),
         {{{600, 0}, 100}, {{640, 1}, 200}},
         {{590, 610}, {630, 650}},
         {100, 200}},
        {"luminance 0 is light", span(540, 900, 20), {{{600, 0}, 0}}, {{590, 610}}, {0}},
        {"a luminance reached twice is kept once",
         span(540, 900, 20),
         {{{600, 0}, 100}, {{600, 1}, 50}, {{620, 1}, 100}, {{620, 0}, 50}},
         {{590, 630}},
         {50, 100}},
        {"nothing reached", span(540, 900, 20), {}, {}, {}},
        {"an end between steps", span(540, 610, 20), every_step(540, 600, 20, 7), {{540, 610}}, {7}},
        {"a step longer than the span", span(600, 605, 20), {{{600, 0}, 3}}, {{600, 605}}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Sampled s = sample(c.p, c.at);
        // A failed collection would make the period comparison meaningless, so the case stops
        // here.
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.periods, c.periods);
        EXPECT_EQ(s.values, c.values);
    }
}

// Steps run from `start` up to the last step not past `end`. Ends of 610 and 619 therefore still
// stop at 600. When start equals end there is a single sample, and when end is before start there
// are none.
TEST_F(GlareSamplingTest, SamplesEveryStepUpToTheEnd) {
    struct Case {
        ReflectionParams p;
        std::vector<double> minutes;
    };
    const Case cases[] = {
        {span(540, 600, 20), {540, 560, 580, 600}},
        {span(540, 610, 20), {540, 560, 580, 600}},
        {span(540, 619, 20), {540, 560, 580, 600}},
        {span(600, 600, 10), {600}},
        {span(600, 590, 10), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.p.start) + ".." + std::to_string(c.p.end));
        const Sampled s = sample(c.p, {});
        EXPECT_EQ(s.minutes, c.minutes);
        EXPECT_TRUE(s.periods.empty());
    }
}

// The threshold lies between -1e-5, which counts as dark, and -1e-7, which counts as light; zero
// is light.
TEST_F(GlareSamplingTest, NegativeLuminanceOnlyBelowTheThresholdIsDark) {
    // -1 says no light arrived; anything above -1e-6 is light.
    for (const auto& [v, reached] : std::vector<std::pair<double, bool>>{{-1, false}, {-0.5, false}, {-1e-5, false},
                                                                       {-1e-7, true}, {0, true}, {1e5, true}}) {
        SCOPED_TRACE(v);
        const Sampled s = sample(span(540, 600, 20), {{{560, 0}, v}});
        EXPECT_EQ(s.periods.empty(), !reached);
    }
}

// A step of zero or below is refused before any sampling: the callback is never called and no
// period is written.
TEST_F(GlareSamplingTest, AStepThatDoesNotAdvanceIsRefused) {
    for (int step : {0, -10}) {
        const Sampled s = sample(span(540, 600, step), every_step(540, 600, 20, 1));
        EXPECT_FALSE(s.ok);
        EXPECT_TRUE(s.minutes.empty());
        EXPECT_TRUE(s.periods.empty());
    }
}

// An empty list yields (0, 0). Otherwise x is the first value and y the last of the sorted list,
// so 20.5 and 4000 here; the duplicate 20.5 does not change either end.
TEST_F(GlareSamplingTest, LuminanceRangeIsTheFirstAndLastValue) {
    TDualPtrList<double> values;
    TADSGePoint3d r = GlareLuminanceRange(values);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    for (double v : {300.0, 20.5, 4000.0, 20.5}) values.InsertSorted(v, false);
    r = GlareLuminanceRange(values);
    EXPECT_EQ(r.x, 20.5);
    EXPECT_EQ(r.y, 4000);
}

}  // namespace

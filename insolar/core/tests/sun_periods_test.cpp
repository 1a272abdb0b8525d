// The time-step loops of windows and points: lit periods against a model under the rules of the
// current standard, the shade periods of one building, and the totals and texts of a window.
#include "insolar/core/sun_model.h"
#include "insolar/core/sun_position.h"
#include "insolar/core/time_list.h"
#include "insolar/shell/sun_date.h"

#include "model_fixtures.h"
#include "nexcore/guards.h"
#include "shadow_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {
using model_test::CurrentStandard;
using model_test::Rules;
using Periods = std::vector<std::pair<double, double>>;
// π in double precision, for the facings and the degree conversion.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;

// Walks the time list from first to last and collects each segment's start and end minute.
Periods periods_of(TTimeList& l) {
    Periods out;
    for (const TTimeSeg* s = l.GetFirst(); s; s = l.GetNext(s)) out.emplace_back(s->Start, s->End);
    return out;
}

// The number of periods must match exactly, and each bound must be within 1e-9 of a minute.
void expect_periods(const Periods& got, const Periods& want) {
    ASSERT_EQ(got.size(), want.size()) << "periods";
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, 1e-9) << "period " << i;
        EXPECT_NEAR(got[i].second, want[i].second, 1e-9) << "period " << i;
    }
}

// Parameters for one day at latitude 39.95°: minutes start to end in steps of `step` minutes, with
// the sun's declination, 0 by default.
TSunAnaParam day(double start, double end, int step, double declination = 0) {
    TSunAnaParam p;
    p.Latitude = 39.95;
    p.Declination = declination;
    p.StartMinute = start;
    p.EndMinute = end;
    p.Step = step;
    return p;
}

// The light the loops use at minute t (true solar time).
TADSGePoint3d light_at(const TSunAnaParam& p, double t) {
    // CalcSunPosition takes hours and gives the altitude h and azimuth a, which SunLightVector
    // turns into the light direction.
    double h = 0, a = 0;
    CalcSunPosition(p.Longitude, p.Latitude, p.Declination, t / 60, &h, &a, nullptr);
    return SunLightVector(h, a);
}

// A window record without a drawing: centre at the origin, facing rotation - 90°.
struct Window : TWinSunlightInfo {
    explicit Window(double rotation, double width = 1500) {
        Rotation = rotation;
        Width = width;
        BuildingName = L"A";
    }
};
// A rotation of 0 faces -90°, i.e. south toward -y; a rotation of π faces north.
constexpr double kFacingSouth = 0, kFacingNorth = kPi;

// A block standing on the ground, at elevation 0.
TSunBuilding* box(double x0, double y0, double x1, double y1, double height) {
    auto* b = new TSunBuilding;
    b->Outline = shadow_test::outline_of({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    b->Height = height;
    b->UpdateExtents();
    return b;
}

// A tall thin block 20 m south of `from` that the sun ray from there meets exactly between the minutes
// `first` and `last` (it spans the plan positions of the rays half a step outside them).
TSunBuilding* blocker(const TSunAnaParam& p, const TADSGePoint3d& from, double first, double last) {
    constexpr double kDistance = 20000;
    auto x_at = [&](double t) {
        const TADSGePoint3d l = light_at(p, t);
        // The ray toward the sun runs along -l and reaches 20 m further south after 20000 / l.y,
        // having moved -20000 · l.x / l.y in x.
        return from.x - kDistance * l.x / l.y;   // where the ray toward the sun crosses y = from.y - 20 m
    };
    const double half = p.Step / 2.0;
    // For steps 600 to 650 with a step of 10, the band spans the rays of 595 and 655. The sampled
    // minutes 600 to 650 are hit, and 590 and 660 fall outside it.
    const double a = x_at(first - half), b = x_at(last + half);
    // A strip only 10 mm deep but 300 m tall, so no ray toward the sun passes over it.
    return box(std::min(a, b), from.y - kDistance - 10, std::max(a, b), from.y - kDistance, 300000);
}

// Lit periods start and end midway between steps. A block from 600 to 650 leaves 480-595 and
// 655-960, and blocking 480 alone moves the start to 485. Rule 0 cuts each period to the facing
// window, 540 to 900. A north window gets nothing, since the sun stays south.
TEST(WindowSunPeriods, SouthAndNorthWindowsUnderBothRules) {
    struct Case {
        const char* name;
        int rule;
        double rotation;
        std::pair<double, double> blocked;   // steps from .. to that the blocker covers; 0 0 none
        Periods want;
    } cases[] = {
        {"nothing in the way", 1, kFacingSouth, {0, 0}, {{480, 960}}},
        {"blocked for the steps 600 to 650", 1, kFacingSouth, {600, 650}, {{480, 595}, {655, 960}}},
        {"blocked at the start minute only", 1, kFacingSouth, {480, 480}, {{485, 960}}},
        {"orientation rule: the facing window 9:00 to 15:00", 0, kFacingSouth, {0, 0}, {{540, 900}}},
        {"orientation rule cuts each period", 0, kFacingSouth, {600, 650}, {{540, 595}, {655, 900}}},
        {"north window, orientation rule", 0, kFacingNorth, {0, 0}, {}},
        {"north window, angle rule, sun always south", 1, kFacingNorth, {0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A minimum wall angle of 0 keeps grazing rays from cutting the periods.
        CurrentStandard standard(Rules{.effective_rule = c.rule, .min_wall_angle = 0});
        const TSunAnaParam p = day(480, 960, 10);
        Window w(c.rotation);
        TSunBuildingEx model(true);
        // A pair of 0 and 0 adds no blocker.
        if (c.blocked.second > 0) model.Buildings.Append(blocker(p, w.GetTestPoint(), c.blocked.first, c.blocked.second));
        model.CalcExtents();
        TPushValue<int> box_test(g_bRayBoxTest, 1);
        TTimeList out;
        model.GetWindowSunPeriods(p, w, out);
        expect_periods(periods_of(out), c.want);

        // An oriented point at the test point, facing out, sees the same under these rules.
        TTimeList at_point;
        // Facing rotation - π/2 matches the window's own facing, so the same periods are expected.
        model.GetPointSunPeriods(p, TADSGePointDir2d(w.GetTestPoint(), c.rotation - kPi / 2), at_point);
        expect_periods(periods_of(at_point), c.want);
    }
}

TEST(WindowSunPeriods, NorthWindowSeesOnlyTheSunInFrontOfIt) {
    // The standard is given rule 1 for this test.
    CurrentStandard standard(Rules{.effective_rule = 1});
    // Midsummer: the sun rises and sets north of the east-west line; between 0:00 and 24:00 the
    // sun below the horizon never counts, although it stands in front of a north window at night.
    const TSunAnaParam p = day(0, 1440, 10, 23.45);
    Window w(kFacingNorth);
    TSunBuildingEx model(true);
    TTimeList out;
    model.GetWindowSunPeriods(p, w, out);
    const Periods got = periods_of(out);
    ASSERT_EQ(got.size(), 2u);
    for (auto [s, e] : got) {
        // At the middle of each 10-minute step inside a lit period, the sun must be up (light z
        // below 0) and north of the wall (light y below 0).
        for (double t = s + 5; t < e; t += 10) {
            const TADSGePoint3d l = light_at(p, t);
            EXPECT_LT(l.z, 0) << "lit at " << t << " with the sun down";
            EXPECT_LT(l.y, 0) << "lit at " << t << " with the sun south of the wall";
        }
    }
}

TEST(WindowSunPeriods, MinimumAngleToTheWallCountsWholeDegrees) {
    struct Case {
        const char* name;
        double angle_deg;
        bool lit;
    } cases[] = {
        {"within 1e-6 below 15 counts as 15", 14.9999995, true},
        {"14.9 is too flat", 14.9, false},
        {"15.1", 15.1, true},
    };
    // A standard built with no rules set; the sun vector below is computed while it is in force.
    CurrentStandard true_time;
    const TSunAnaParam base = day(600, 600, 1);
    const TADSGePoint3d l = light_at(base, 600);
    // sun_plan is the plan angle toward the sun, and h is its altitude.
    const double sun_plan = std::atan2(-l.y, -l.x), h = std::asin(-l.z);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentStandard standard(Rules{.effective_rule = 1, .min_wall_angle = 15});
        // Turn the window so that the ray meets the wall plane at exactly `angle_deg`.
        const double normal = sun_plan - std::acos(std::sin(c.angle_deg * kDeg) / std::cos(h));
        // Facing is rotation - π/2, so the rotation is the normal plus π/2.
        Window w(normal + kPi / 2);
        TSunAnaParam p = base;
        // Ends just past 600, so only the minute 600 is tested.
        p.EndMinute = 600.001;   // one step
        TSunBuildingEx model(true);
        TTimeList out;
        model.GetWindowSunPeriods(p, w, out);
        EXPECT_EQ(!out.IsEmpty(), c.lit);
    }
}

// At true noon with declination 0 the sun is due south. A pole 100 mm wide at x 700 to 800 then
// hides only the eastern side point of a 1500 wide window. Method 0 tests the sill midpoint and
// stays lit from 700 to 740. Method 1 needs both side points, so it loses the steps around 720.
TEST(WindowSunPeriods, FullWindowNeedsBothSidePoints) {
    const TSunAnaParam p = day(700, 740, 1);
    Window w(kFacingSouth);
    TSunBuildingEx model(true);
    // A thin pole 2 m south of the eastern side point: it hides the noon sun from that point only.
    model.Buildings.Append(box(700, -2100, 800, -2000, 300000));
    for (int method : {0, 1}) {
        SCOPED_TRACE(method ? "full window" : "sill midpoint");
        CurrentStandard standard(Rules{.effective_rule = 1, .win_method = method});
        TTimeList out;
        model.GetWindowSunPeriods(p, w, out);
        const Periods got = periods_of(out);
        if (method == 0) {
            expect_periods(got, {{700, 740}});
            continue;
        }
        ASSERT_EQ(got.size(), 2u);
        EXPECT_LT(got[0].second, 720);
        EXPECT_GT(got[1].first, 720);
    }
}

TEST(WindowSunPeriods, UnusableStepsAreRefused) {
    CurrentStandard standard;
    std::wstring printed;
    // A lambda without captures cannot reach a local variable; a pointer with static storage lets
    // it write into `printed`.
    static std::wstring* sink = &printed;
    nexcore::set_command_line_writer([](const wchar_t* text) { *sink += text; });
    struct Case {
        const char* name;
        double start, end;
        int step;
    } cases[] = {{"step 0", 480, 960, 0}, {"negative step", 480, 960, -10}, {"end before start", 960, 480, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printed.clear();
        Window w(kFacingSouth);
        TSunBuildingEx model(true);
        TTimeList out;
        model.GetWindowSunPeriods(day(c.start, c.end, c.step), w, out);
        model.GetPointSunPeriods(day(c.start, c.end, c.step), TADSGePointDir2d({0, 0, 0}, -kPi / 2), out);
        TSunBuilding b;
        // GetWindowShadePeriods reports false, and none of the three calls leaves a period in the
        // list.
        EXPECT_FALSE(b.GetWindowShadePeriods(day(c.start, c.end, c.step), w, out));
        EXPECT_TRUE(out.IsEmpty());
        EXPECT_FALSE(printed.empty()) << "the refusal is explained";
    }
    // Clearing the writer stops later output from reaching the static sink, which still points at
    // this test's `printed`.
    nexcore::set_command_line_writer(nullptr);
}

// The blocker of steps 600 to 650 shades from 595 to 655, and the call returns true. A block north
// of a south window shades nothing, so the call returns false and leaves the list empty.
TEST(WindowShadePeriods, PeriodsInWhichOneBuildingShades) {
    CurrentStandard standard;
    const TSunAnaParam p = day(480, 960, 10);
    Window w(kFacingSouth);
    std::unique_ptr<TSunBuilding> b(blocker(p, w.GetTestPoint(), 600, 650));
    TTimeList out;
    EXPECT_TRUE(b->GetWindowShadePeriods(p, w, out));
    expect_periods(periods_of(out), {{595, 655}});

    std::unique_ptr<TSunBuilding> north(box(-5000, 5000, 5000, 6000, 300000));
    TTimeList none;
    EXPECT_FALSE(north->GetWindowShadePeriods(p, w, none));
    EXPECT_TRUE(none.IsEmpty());
}

// For 480-595 and 655-960 the total is 115 + 305 = 420, and the longest is 305. Within the facing
// window 540 to 900, the periods 540-595 and 655-900 give 55 + 245 = 300, with 245 the longest.
// With no periods the texts read "0".
TEST(WindowTotals, TotalsAndTextsOfStoredPeriods) {
    CurrentStandard standard;
    struct Case {
        const char* name;
        double rotation;
        Periods stored;
        double total, longest, total_in_facing, longest_in_facing;
        const wchar_t *text, *text_in_facing;
    } cases[] = {
        {"no periods", kFacingSouth, {}, 0, 0, 0, 0, L"0", L"0"},
        {"south window", kFacingSouth, {{480, 595}, {655, 960}}, 420, 305, 300, 245,
         L"08:00～09:55\r\n10:55～16:00", L"09:00～09:55\r\n10:55～15:00"},
        {"a period before the facing window is left out", kFacingSouth, {{480, 530}, {600, 660}}, 110, 60, 60, 60,
         L"08:00～08:50\r\n10:00～11:00", L"10:00～11:00"},
        {"north window: nothing in facing", kFacingNorth, {{480, 600}}, 120, 120, 0, 0, L"08:00～10:00", L"0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w(c.rotation);
        // Each stored period is a point with the start minute in x and the end minute in y.
        for (auto [s, e] : c.stored) w.Periods.Append(new TADSGePoint3d(s, e, 0));
        EXPECT_NEAR(w.GetTotalSunTime(), c.total, 1e-9);
        EXPECT_NEAR(w.GetLongestSunTime(), c.longest, 1e-9);
        EXPECT_NEAR(w.GetTotalSunTimeInFacing(), c.total_in_facing, 1e-9);
        EXPECT_NEAR(w.GetLongestSunTimeInFacing(), c.longest_in_facing, 1e-9);
        TWCString text, in_facing;
        w.FormatSunPeriods(text, false);
        w.FormatSunPeriods(in_facing, true);
        EXPECT_STREQ(text.c_str(), c.text);
        EXPECT_STREQ(in_facing.c_str(), c.text_in_facing);
        TTimeSeg f;
        // Only the south window has a facing period here.
        EXPECT_EQ(w.GetFacingPeriod(f), c.rotation == kFacingSouth);
    }
}
}  // namespace

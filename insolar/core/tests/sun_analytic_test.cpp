// The engine against a closed form: an east-west wall of height H at distance D south of a
// south-facing window hides the sun exactly while tan(altitude) < (H / D) · cos(azimuth). The
// closed form is evaluated here with its own sun formulas; the engine runs through a drawing (a
// thick polyline as the wall, a _SUNWD reference as the window) and the real model.
#include "insolar/core/sun_model.h"
#include "insolar/core/time_list.h"
#include "insolar/shell/sun_date.h"

#include "model_fixtures.h"
#include "nexcore/guards.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
using model_test::CurrentStandard;
using model_test::Drawing;
using model_test::Rules;
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;
constexpr double kLatitude = 39.9;
constexpr double kHalfLength = 100000;   // the wall runs 100 m either side of the window

double term_declination(const wchar_t* name) {
    BuildSTermTables();
    for (POSITION pos = g_STermTable.GetHeadPosition(); pos;) {
        const CSTerm* term = g_STermTable.GetNext(pos);
        if (term->Name == name) return term->Declination.GetValue();
    }
    ADD_FAILURE() << "no such solar term";
    return 0;
}

// Minutes between `start` and `end` (true solar time) in which the sun is up, in front of the
// south wall and above the wall's top edge or past its ends: integrated on a fine grid. (The ends
// matter only at the edges: at 70 m the 100 m half-length just misses the 大寒 sun of 8:00 and
// 16:00, whose azimuth is a little over 55°.)
double closed_form_lit_minutes(double declination, double ratio, double distance, double start, double end) {
    constexpr double kFine = 0.01;
    const double phi = kLatitude * kDeg, dec = declination * kDeg;
    double lit = 0;
    for (double t = start + kFine / 2; t < end; t += kFine) {
        const double w = (t / 60 - 12) * 15 * kDeg;
        const double sin_h = std::sin(phi) * std::sin(dec) + std::cos(phi) * std::cos(dec) * std::cos(w);
        const double h = std::asin(sin_h);
        // Azimuth from due south, positive toward the west.
        const double az = std::atan2(std::cos(dec) * std::sin(w),
                                     (sin_h * std::sin(phi) - std::sin(dec)) / std::cos(phi));
        if (h <= 0 || std::cos(az) <= 0) continue;
        const bool past_the_ends = distance * std::fabs(std::tan(az)) > kHalfLength;
        if (std::tan(h) >= ratio * std::cos(az) || past_the_ends) lit += kFine;
    }
    return lit;
}

TEST(SunAnalytic, WallSouthOfAWindowMatchesTheClosedForm) {
    CurrentStandard standard(Rules{.effective_rule = 1, .min_wall_angle = 0, .win_method = 0, .time_basis = 0});
    Drawing dwg;
    // The window: centre at the origin, facing south; its test point lies SunWinOffset south.
    TWinSunlightInfo window(dwg.add_window({-750, 0, 0}, 0, 1500, 1800, {L"1-1"}), 0);
    const TADSGePoint3d test_point = window.GetTestPoint();
    ASSERT_NEAR(test_point.y, -SunWinOffset, 1e-9);

    struct Day {
        const wchar_t* term;
        double start, end;
    } days[] = {{L"大寒", 480, 960}, {L"冬至", 540, 900}};
    constexpr int kStep = 1;
    TPushValue<int> box_test(g_bRayBoxTest, 1);
    int compared = 0;
    for (const Day& d : days) {
        const double declination = term_declination(d.term);
        for (double distance : {15000.0, 40000.0, 70000.0}) {
            for (double ratio = 0.30; ratio < 0.5501; ratio += 0.05) {
                SCOPED_TRACE(::testing::Message() << "day " << (d.start == 480 ? "大寒" : "冬至") << ", D "
                                                  << distance << ", H/D " << ratio);
                const double height = ratio * distance;   // above the test point (z 0)
                const double near_face = test_point.y - distance;
                TSunBuildingEx model(true);
                auto* wall = new TSunBuilding;
                wall->InitFromEntity(dwg.add_prism({{-kHalfLength, near_face - 300}, {kHalfLength, near_face - 300},
                                                    {kHalfLength, near_face}, {-kHalfLength, near_face}},
                                                   test_point.z, height),
                                     0);
                model.Buildings.Append(wall);
                model.CalcExtents();

                TSunAnaParam p;
                p.Latitude = kLatitude;
                p.Declination = declination;
                p.StartMinute = d.start;
                p.EndMinute = d.end;
                p.Step = kStep;
                TTimeList out;
                model.GetWindowSunPeriods(p, window, out);
                double engine = 0;
                for (const TTimeSeg* s = out.GetFirst(); s; s = out.GetNext(s)) engine += s->End - s->Start;

                const double expected = closed_form_lit_minutes(declination, ratio, distance, d.start, d.end);
                EXPECT_NEAR(engine, expected, kStep);
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, 2 * 3 * 6);
}
}  // namespace

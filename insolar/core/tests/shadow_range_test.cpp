// Building shadow ranges at a test height: shadow traces against the noon closed form, ranges
// against the shadows of every step, the silent and reported failures, and the range limited by the
// building height limit and the object range.
#include "insolar/core/shadow_range.h"

#include "insolar/core/extrude_shadow.h"
#include "model_fixtures.h"
#include "shadow_fixtures.h"

#include "insolar/shell/sun_config.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/ge_region.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/wcstring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

using namespace shadow_test;

namespace {
constexpr double kDegToRad = std::numbers::pi / 180;

// Latitude 39.95 on a winter day: the sun at true noon stands 26.6 degrees high, due south.
TSunAnaParam winter_day(double start, double end, int step) {
    TSunAnaParam p;
    p.Latitude = 39.95;
    p.Declination = -23.45;
    p.StartMinute = start;
    p.EndMinute = end;
    p.Step = step;
    return p;
}

std::wstring g_printed;
class PrintedText {
public:
    PrintedText() {
        g_printed.clear();
        nexcore::set_command_line_writer([](const wchar_t* t) { g_printed += t; });
    }
    ~PrintedText() { nexcore::set_command_line_writer(nullptr); }
    const std::wstring& text() const { return g_printed; }
};

class ShadowRange : public testing::Test {
protected:
    model_test::CurrentStandard standard_;   // true solar time
    TPushMMUnit millimetres_;
};

TEST_F(ShadowRange, TraceFollowsTheSunStepByStep) {
    TSunAnaParam p = winter_day(540, 900, 60);
    QVGePoly2D trace;
    ASSERT_EQ(p.GetShadowTrace(TADSGePoint3d(100, 200, 30), 10, trace), 1);
    ASSERT_EQ(trace.Length(), 7);
    EXPECT_FALSE(trace.IsClosed());
    const double noonLength = 20 / std::tan(26.6 * kDegToRad);
    EXPECT_NEAR(trace[3]->x, 100, 1e-9);
    EXPECT_NEAR(trace[3]->y, 200 + noonLength, 1e-9);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(trace[i]->z, 10);
        // Morning and afternoon mirror each other about true noon.
        EXPECT_NEAR(trace[i]->x - 100, -(trace[6 - i]->x - 100), 1e-9);
        EXPECT_NEAR(trace[i]->y, trace[6 - i]->y, 1e-9);
    }

    QVGePoly2D fractional;   // the start is cut to a whole minute
    TSunAnaParam q = winter_day(540.5, 900, 60);
    ASSERT_EQ(q.GetShadowTrace(TADSGePoint3d(100, 200, 30), 10, fractional), 1);
    EXPECT_EQ(corners_of(fractional), corners_of(trace));

    QVGePoly2D allDay;   // steps with the sun down give no node (sunrise about 7:25)
    TSunAnaParam day = winter_day(0, 1440, 60);
    ASSERT_EQ(day.GetShadowTrace(TADSGePoint3d(0, 0, 10), 0, allDay), 1);
    EXPECT_EQ(allDay.Length(), 9);
    for (int i = 0; i < allDay.Length(); ++i) EXPECT_TRUE(std::isfinite(allDay[i]->x) && std::isfinite(allDay[i]->y));
}

TEST_F(ShadowRange, TraceRefusals) {
    struct Case {
        const char* name;
        TSunAnaParam param;
        double z;
    } cases[] = {
        {"point on the plane", winter_day(540, 900, 60), 10},
        {"point within snap above it", winter_day(540, 900, 60), 10 + 0.5 * VskGeLib::_DIST_SNAP},
        {"start equals end", winter_day(600, 600, 60), 30},
        {"zero step", winter_day(540, 900, 0), 30},
        {"negative step", winter_day(540, 900, -10), 30},
        {"end before start", winter_day(900, 540, 60), 30},
        {"night only", winter_day(0, 300, 60), 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVGePoly2D out = outline_of({{1, 1}, {2, 1}, {2, 2}});
        EXPECT_EQ(c.param.GetShadowTrace(TADSGePoint3d(0, 0, c.z), 10, out), 0);
    }
}

// Every step's shadow lies in the range; the range adds only the thin gaps between steps.
void expect_covers_every_step(const TSunAnaParam& p, const TSunBuilding& b, double plane, const QVGePoly2D& range) {
    QVGeRegion2D all;
    for (int t = static_cast<int>(p.StartMinute); t <= p.EndMinute; t += p.Step) {
        QVGePoly2D shadow(1);
        ASSERT_EQ(GetOutlineShadow(shadow, b.Outline, b.Elevation, b.Height, p.GetSunVector(t), plane), 1);
        QVGePoly2D copy = range;
        for (int i = 0; i < shadow.Length(); ++i) EXPECT_NE(PtInPoly2D(*shadow[i], copy), 0) << "minute " << t;
        all.Union(QVGeRegion2D(shadow));
    }
    double area = -range.PathArea();
    EXPECT_GE(area, all.Area() * (1 - 1e-6));
    EXPECT_LE(area, all.Area() * 1.02);
}

TEST_F(ShadowRange, RangeCoversTheShadowOfEveryStep) {
    struct Case {
        const char* name;
        Corners outline;
        double elevation, height, plane;
        bool footprintInside;
    } cases[] = {
        {"box on the plane", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, 10, 0, true},
        {"plane half way up", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, 10, 5, true},
        {"plane within snap below the base", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, 10, -0.5e-3, true},
        {"L-shaped block", {{0, 0}, {20, 0}, {20, 8}, {8, 8}, {8, 20}, {0, 20}}, 0, 6, 0, true},
        {"raised block: no footprint", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 20, 10, 0, false},
    };
    TSunAnaParam p = winter_day(540, 900, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSunBuilding b;
        b.Outline = outline_of(c.outline);
        b.Elevation = c.elevation;
        b.Height = c.height;
        QVGePoly2D range(1);
        ASSERT_EQ(p.GetShadowRange(b, c.plane, range), 1);
        EXPECT_EQ(range.GetElevation(), 0);
        expect_covers_every_step(p, b, c.plane, range);
        EXPECT_EQ(PtInPoly2D(TADSGePoint3d(5, 5, 0), range) != 0, c.footprintInside);
    }
}

TEST_F(ShadowRange, NoRangeWhenThePlaneIsAtTheTopOrTheTracesFail) {
    struct Case {
        const char* name;
        TSunAnaParam param;
        double plane;
        bool reported;
    } cases[] = {
        {"plane within snap below the top", winter_day(540, 900, 30), 10 - 0.5e-3, false},
        {"plane at the top", winter_day(540, 900, 30), 10, false},
        {"plane above the top", winter_day(540, 900, 30), 12, false},
        {"start equals end", winter_day(600, 600, 30), 0, true},
        {"zero step, building above the plane", winter_day(540, 900, 0), -5, true},
    };
    TSunBuilding b;
    b.Outline = outline_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    b.Height = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintedText printed;
        QVGePoly2D out = outline_of({{1, 1}, {2, 1}, {2, 2}});
        EXPECT_EQ(c.param.GetShadowRange(b, c.plane, out), 0);
        EXPECT_EQ(printed.text(), c.reported ? L"\n搜索阴影范围出错!" : L"");
    }
}

// Saves the range settings and puts them back.
class RangeSettings {
public:
    RangeSettings()
        : limit_(TSunConfig::BuildLimitHeight), radius_(TSunConfig::ObjScopeRadius), ratio_(TSunConfig::ObjScopeRatio),
          div_(SunDivPrec), on_(g_bLimitObjScope) {}
    ~RangeSettings() {
        TSunConfig::BuildLimitHeight = limit_;
        TSunConfig::ObjScopeRadius = radius_;
        TSunConfig::ObjScopeRatio = ratio_;
        SunDivPrec = div_;
        g_bLimitObjScope = on_;
    }

private:
    double limit_, radius_, ratio_, div_;
    unsigned char on_;
};

double max_y(QVGePoly2D& poly) {
    double y = -1e300;
    for (int i = 0; i < poly.Length(); ++i) y = std::max(y, poly[i]->y);
    return y;
}

TEST_F(ShadowRange, LimitedRangeOfTallBuildings) {
    RangeSettings restore;
    TSunConfig::BuildLimitHeight = 100000;
    TSunConfig::ObjScopeRadius = 300000;
    TSunConfig::ObjScopeRatio = 1.4;
    SunDivPrec = 50;
    TSunAnaParam p = winter_day(480, 960, 10);
    TSunBuilding tower;   // 20 m square, 150 m high
    tower.Outline = outline_of({{0, 0}, {20000, 0}, {20000, 20000}, {0, 20000}});
    tower.Height = 150000;

    g_bLimitObjScope = 0;
    QVGePoly2D plain(1), range(1);
    ASSERT_EQ(p.GetBuildingShadow(tower, 0, plain), 1);
    ASSERT_EQ(p.GetShadowRange(tower, 0, range), 1);
    EXPECT_EQ(corners_of(plain), corners_of(range)) << "switch off: the unlimited range";

    struct Case {
        const char* name;
        double limit, ratio;
        double northEdge;   // of the envelope: the box's north side plus the object radius
    } cases[] = {
        // 150 m x 1.4 = 210 m is below the 300 m radius; the range of the building capped at
        // 100 m reaches much farther in the low morning sun, and the result holds both.
        {"limit 100 m", 100000, 1.4, 20000 + 210000},
        // Without a limit the capped building has no height: the envelope alone.
        {"limit 0: the envelope alone", 0, 1.4, 20000 + 210000},
        // A radius of 7.5 m misses the shadow edges through the corners: the envelope leaves its
        // circles at the fallback angles.
        {"limit 0, small object radius", 0, 0.05, 20000 + 7500},
    };
    g_bLimitObjScope = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSunConfig::BuildLimitHeight = c.limit;
        TSunConfig::ObjScopeRatio = c.ratio;
        QVGePoly2D out(1);
        ASSERT_EQ(p.GetBuildingShadow(tower, 0, out), 1);
        EXPECT_TRUE(out.IsClosed());
        EXPECT_FALSE(out.HasArcSegment()) << "arcs become chords";
        for (int i = 0; i < out.Length(); ++i) ASSERT_TRUE(std::isfinite(out[i]->x) && std::isfinite(out[i]->y));
        EXPECT_NE(PtInPoly2D(TADSGePoint3d(10000, 10000, 0), out), 0) << "the footprint is covered";
        EXPECT_NE(PtInPoly2D(TADSGePoint3d(10000, c.northEdge - 500, 0), out), 0) << "the envelope is covered";
        if (c.limit == 0) {
            EXPECT_NEAR(max_y(out), c.northEdge, 1e-5 * c.northEdge);
            EXPECT_EQ(PtInPoly2D(TADSGePoint3d(10000, c.northEdge + 100, 0), out), 0);
            continue;
        }
        TSunBuilding capped;   // the range of the capped building lies inside the result
        capped.Outline = tower.Outline;
        capped.Height = c.limit;
        QVGePoly2D cappedRange(1);
        ASSERT_EQ(p.GetShadowRange(capped, 0, cappedRange), 1);
        for (int i = 0; i < cappedRange.Length(); ++i) EXPECT_NE(PtInPoly2D(*cappedRange[i], out), 0);
        EXPECT_NEAR(-out.PathArea(), -cappedRange.PathArea(), 0.2 * -cappedRange.PathArea());
    }

    // A building that does not rise above the limit keeps its unlimited range.
    TSunConfig::BuildLimitHeight = 200000;
    QVGePoly2D low(1);
    ASSERT_EQ(p.GetBuildingShadow(tower, 0, low), 1);
    EXPECT_EQ(corners_of(low), corners_of(range));
}
}  // namespace

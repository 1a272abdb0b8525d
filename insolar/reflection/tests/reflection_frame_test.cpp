// The frame of the reflection commands: which moments the time loop visits, the refused step, the
// user break, and the light direction against the sun's position worked out here.
#include "insolar/reflection/reflection_frame.h"

#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"

#include "platform/host/dbdatabase.h"
#include "platform/mfc/ui/script_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace insolar::reflection;

namespace {

/// A script reader with `script` and a current standard in solar time.
class Frame : public ::testing::Test {
protected:
    void start(const std::string& script) {
        scope_.reset();
        reader_.reset();
        in_ = std::istringstream(script);
        reader_ = std::make_unique<ui::ScriptReader>(in_, /*terminal=*/false, "test.scr", &out_);
        scope_ = std::make_unique<ui::ReaderScope>(*reader_);
    }
    void SetUp() override {
        start("");
        auto standard = std::make_unique<TSunStdSet>();
        standard->TimeBasis = 0;
        TSunSettings::StdList.AddTail(standard.release());
        TSunSettings::CurStdIndex = 0;
    }
    void TearDown() override {
        scope_.reset();
        reader_.reset();
        while (!TSunSettings::StdList.IsEmpty()) delete TSunSettings::StdList.RemoveHead();
    }
    std::vector<double> moments(const ReflectionParams& p, const wchar_t* meter, MomentsEnd expected) {
        std::vector<double> seen;
        int next = 0;
        EXPECT_EQ(RunReflectionMoments(p, meter,
                                       [&](int k, double t, const TADSGePoint3d&) {
                                           EXPECT_EQ(k, next++);
                                           seen.push_back(t);
                                       }),
                  expected);
        return seen;
    }
    std::ostringstream out_;
    std::istringstream in_;
    std::unique_ptr<ui::ScriptReader> reader_;
    std::unique_ptr<ui::ReaderScope> scope_;
};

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

TEST_F(Frame, MomentsOfASpan) {
    struct Case { const char* name; int start, end, step; std::vector<double> expected; };
    const Case cases[] = {
        {"start equal to end: one moment", 600, 600, 10, {600}},
        {"end before start: none", 600, 590, 10, {}},
        {"end on a step: included", 540, 600, 20, {540, 560, 580, 600}},
        {"end between steps: the last step before it", 540, 605, 20, {540, 560, 580, 600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(moments(span(c.start, c.end, c.step), nullptr, MomentsEnd::Done), c.expected);
        EXPECT_EQ(moments(span(c.start, c.end, c.step), L"反射区域", MomentsEnd::Done), c.expected);
    }
}

TEST_F(Frame, StepThatDoesNotAdvanceIsRefused) {
    for (int step : {0, -10}) {
        SCOPED_TRACE(step);
        out_.str("");
        EXPECT_TRUE(moments(span(540, 600, step), L"反射区域", MomentsEnd::BadStep).empty());
        EXPECT_NE(out_.str().find("计算间隔必须大于0!"), std::string::npos) << out_.str();
    }
}

TEST_F(Frame, BreakStopsBeforeTheNextMoment) {
    // The break is asked before each moment: a break line waiting at once stops before the first.
    start("@BREAK\n");
    EXPECT_TRUE(moments(span(540, 600, 20), L"反射区域", MomentsEnd::Break).empty());
    // Without a meter nothing asks.
    start("@BREAK\n");
    EXPECT_EQ(moments(span(540, 600, 20), nullptr, MomentsEnd::Done).size(), 4u);
}

TEST(ReflectionMomentColour, CountsMomentsAndCyclesThroughTheTable) {
    struct Case { int k, colour; };
    // By block (0) and by layer (256) never come out.
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{2, 3}, Case{254, 255}, Case{255, 1}, Case{256, 2},
                          Case{509, 255}, Case{510, 1}}) {
        SCOPED_TRACE(c.k);
        EXPECT_EQ(ReflectionMomentColour(c.k), c.colour);
    }
}

TEST_F(Frame, LightDirectionFromTheSunsPosition) {
    // Solar time: hour angle 15° an hour from noon; altitude and azimuth (from south, west
    // positive) by the spherical triangle; light travels away from the sun, downward.
    const ReflectionParams p = span(0, 0, 1);
    const double rad = M_PI / 180, phi = p.latitude * rad, delta = p.declination * rad;
    for (double minute : {540.0, 600.0, 720.0, 810.0, 900.0}) {
        SCOPED_TRACE(minute);
        const double omega = (minute / 60 - 12) * 15 * rad;
        const double sin_h = std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::cos(omega);
        // Unit vector toward the sun: east, north, up.
        const double east = -std::cos(delta) * std::sin(omega);
        const double north = std::cos(phi) * std::sin(delta) - std::sin(phi) * std::cos(delta) * std::cos(omega);
        const TADSGePoint3d d = ReflectionLightDirection(p, minute);
        EXPECT_NEAR(d.x, -east, 1e-6);
        EXPECT_NEAR(d.y, -north, 1e-6);
        EXPECT_NEAR(d.z, -sin_h, 1e-6);
        EXPECT_NEAR(std::hypot(d.x, d.y, d.z), 1, 1e-12);
        EXPECT_LT(d.z, 0);
    }
}

}  // namespace

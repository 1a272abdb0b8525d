// Zooming the drawing view by corners over VIEWCTR and VIEWSIZE: the corners of the view, zooms
// that fit a box (wide, tall, reversed, without extent), refused corners, and zooming back to
// saved corners leaving both variables exactly as they were.
#include "nexcore/view.h"

#include "platform/host/aced.h"
#include "platform/host/acstatus.h"
#include "platform/host/resbuf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Width over height of the view: a VIEWSIZE of 600 is the height shown, so the width shown is 600
// × 1.6 = 960.
constexpr double kAspect = 1.6;  // the view window is 1600 x 1000 pixels

// Writes the centre as a 3D point with z 0 and the height as a real. A failing ASSERT here returns
// only from this helper, so the calling test keeps running.
void set_view(double x, double y, double size) {
    resbuf c{};
    c.restype = RT3DPOINT;
    c.resval.rpoint[0] = x;
    c.resval.rpoint[1] = y;
    c.resval.rpoint[2] = 0;
    ASSERT_EQ(acedSetVar(L"VIEWCTR", &c), RTNORM);
    resbuf s{};
    s.restype = RTREAL;
    s.resval.rreal = size;
    ASSERT_EQ(acedSetVar(L"VIEWSIZE", &s), RTNORM);
}

struct Now {
    double x = 0, y = 0, size = 0;
};
// Uses EXPECT because ASSERT cannot be used in a function that returns a value.
Now view_now() {
    Now n;
    resbuf c{}, s{};
    EXPECT_EQ(acedGetVar(L"VIEWCTR", &c), RTNORM);
    EXPECT_EQ(acedGetVar(L"VIEWSIZE", &s), RTNORM);
    n.x = c.resval.rpoint[0];
    n.y = c.resval.rpoint[1];
    n.size = s.resval.rreal;
    return n;
}

// Centre (500, 250) and height 600: y runs 250 ± 300, from -50 to 550, and x runs 500 ± 480, from
// 20 to 980.
TEST(ViewZoom, CornersSpanTheViewWindowAroundItsCentre) {
    set_view(500, 250, 600);
    AcGePoint3d lo, hi;
    VskExport::GetScreenCorner(lo, hi);
    EXPECT_DOUBLE_EQ(lo.x, 500 - 600 * kAspect / 2);
    EXPECT_DOUBLE_EQ(hi.x, 500 + 600 * kAspect / 2);
    EXPECT_DOUBLE_EQ(lo.y, -50);
    EXPECT_DOUBLE_EQ(hi.y, 550);
}

// Each expected size is the larger of the box height and its width over 1.6, and the centre is the
// box middle. The wide box gives 3200 / 1.6 = 2000 against 100, and the metre window gives 1.5 /
// 1.6 = 0.9375 against 0.2. z plays no part, as the reversed case with z 7 and -3 shows.
TEST(ViewZoom, ABoxIsCentredAndShownWhole) {
    struct Case {
        const char* name;
        AcGePoint3d a, b;
        double x, y, size;
    } cases[] = {
        {"tall box: its height is the view's", {0, 0, 0}, {100, 1000, 0}, 50, 500, 1000},
        {"wide box: its width over the aspect", {0, 0, 0}, {3200, 100, 0}, 1600, 50, 2000},
        {"exactly the view's shape", {-800, -500, 0}, {800, 500, 0}, 0, 0, 1000},
        {"corners given the other way round", {3200, 100, 7}, {0, 0, -3}, 1600, 50, 2000},
        {"a metre drawing's window, 1.5 x 0.2", {10.25, 3.5, 0}, {11.75, 3.7, 0}, 11, 3.6, 1.5 / kAspect},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts every case from the same small view, so a zoom that changed nothing would fail
        // the checks.
        set_view(0, 0, 10);
        ASSERT_EQ(VskExport::ArxZoom(c.a, c.b), RTNORM);
        Now n = view_now();
        EXPECT_DOUBLE_EQ(n.x, c.x);
        EXPECT_DOUBLE_EQ(n.y, c.y);
        EXPECT_DOUBLE_EQ(n.size, c.size);
    }
}

TEST(ViewZoom, ABoxWithoutExtentPansAndNonFiniteCornersAreRefused) {
    set_view(1, 2, 300);
    // Both corners are equal: the centre moves to the point and the size stays 300.
    ASSERT_EQ(VskExport::ArxZoom({40, 50, 0}, {40, 50, 0}), RTNORM);
    Now n = view_now();
    EXPECT_EQ(n.x, 40);
    EXPECT_EQ(n.y, 50);
    EXPECT_EQ(n.size, 300) << "a point has no size to fit";

    // A NaN or infinite coordinate in either corner is refused with RTERROR, and the view stays as
    // the pan above left it.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(VskExport::ArxZoom({nan, 0, 0}, {1, 1, 0}), RTERROR);
    EXPECT_EQ(VskExport::ArxZoom({0, 0, 0}, {inf, 1, 0}), RTERROR);
    n = view_now();
    EXPECT_EQ(n.x, 40);
    EXPECT_EQ(n.size, 300) << "a refused zoom leaves the view";
}

// Checks exact equality: the saved corners must carry the centre and height through two zooms
// without any rounding loss.
TEST(ViewZoom, ZoomingBackToSavedCornersRestoresTheViewExactly) {
    // Centres and heights whose corners do not give them back by plain arithmetic.
    const Now views[] = {{0.1, 0.7, 0.3}, {123456.789, -98765.4321, 3333.3333333}, {1e-7, 3e9, 1e-3}, {0, 0, 1000}};
    for (const Now& v : views) {
        SCOPED_TRACE(v.size);
        set_view(v.x, v.y, v.size);
        AcGePoint3d lo, hi;
        VskExport::GetScreenCorner(lo, hi);
        ASSERT_EQ(VskExport::ArxZoom({5, 5, 0}, {6.5, 5.2, 0}), RTNORM);
        // The box 1.5 × 0.2 gives size 0.9375, unlike every saved height, so it is the zoom back
        // that restores the view.
        ASSERT_NE(view_now().size, v.size);
        ASSERT_EQ(VskExport::ArxZoom(lo, hi), RTNORM);
        Now back = view_now();
        EXPECT_EQ(back.x, v.x);
        EXPECT_EQ(back.y, v.y);
        EXPECT_EQ(back.size, v.size);
    }
}

}  // namespace

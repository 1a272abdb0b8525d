// Point positions against lines, arcs and outlines; angle normalisation and upright text.
#include "nexcore/ge_helpers.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "platform/mfc/ui/wnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>
#include <thread>

namespace {
constexpr double kPi = std::numbers::pi;
// Multiplying degrees by kDeg gives radians, so 350 * kDeg is the start angle of the arc below.
constexpr double kDeg = kPi / 180;

/// Closed 10 x 10 square, counter-clockwise from the origin; the right edge bulges outward as a
/// half circle of radius 5 around (10, 5).
QVGePoly2D square_with_bulge() {
    // The argument 1 makes the outline closed; `single` below is built with 0 and stays an open
    // run of one segment.
    QVGePoly2D p(1);
    p.AppendNode({0, 0, 0});
    // The second argument is the arc angle of the segment leaving this node: pi turns the chord
    // from (10, 0) to (10, 10) into a half circle whose far point is (15, 5).
    p.AppendNode({10, 0, 0}, kPi);
    p.AppendNode({10, 10, 0});
    p.AppendNode({0, 10, 0});
    return p;
}

TEST(PtOnLine, PositionCodes) {
    // The snap distance is the tolerance for "on the line"; the cases sit exactly at it and 1
    // percent beyond it.
    const double t = VskGeLib::_DIST_SNAP;
    QVGeLine line({0, 0, 0}, {10, 0, 0});
    // Codes: 1 at the start, 2 at the end, 3 strictly between, 4 on the line's extension past
    // either end, 0 off the line, including off in z.
    struct Case {
        const char* name;
        TADSGePoint3d p;
        int code;
    } cases[] = {
        {"start", {0, 0, 0}, 1},
        {"end", {10, 0, 0}, 2},
        {"between", {4, 0, 0}, 3},
        {"beyond the end", {12, 0, 0}, 4},
        {"before the start", {-3, 0, 0}, 4},
        {"at exactly the snap distance counts as on", {5, t, 0}, 3},
        {"just above the snap distance", {5, t * 1.01, 0}, 0},
        {"off in z", {5, 0, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PtOnLine(c.p, line), c.code);
    }
}

TEST(PtOnArc, ArcAcrossAngleZero) {
    // The arc runs counter-clockwise from 350 to 10 degrees, so its 20 degrees straddle angle
    // zero; the cases check that 0 counts as on and 180 does not, even though 0 is below the start
    // angle.
    QVGeArc arc({0, 0, 0}, 10, 350 * kDeg, 10 * kDeg);
    // Builds the point at `deg` degrees on a circle of radius r round the origin at height z; the
    // defaults put it on the arc's circle.
    auto at = [](double deg, double r = 10, double z = 0) {
        return TADSGePoint3d(r * std::cos(deg * kDeg), r * std::sin(deg * kDeg), z);
    };
    struct Case {
        const char* name;
        TADSGePoint3d p;
        int code;
    } cases[] = {
        {"angle 0 lies on the arc", at(0), 3},
        {"angle 180 does not", at(180), 0},
        {"start point", at(350), 1},
        {"end point", at(10), 2},
        {"just inside before 0", at(355), 3},
        {"just past the end", at(11), 0},
        {"off the radius", at(0, 10.5), 0},
        {"other height", at(0, 10, 1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PtOnArc(c.p, arc), c.code);
    }
}

TEST(PtOnCurveSegment, DispatchesByKind) {
    QVGeCurveSegment line({0, 0, 0}, {10, 0, 0});
    // A positive angle runs counter-clockwise from (10, 0) to (-10, 0) through (0, 10); the
    // negative one runs clockwise through (0, -10).
    QVGeCurveSegment ccw_arc({10, 0, 0}, {-10, 0, 0}, kPi);   // upper half circle
    QVGeCurveSegment cw_arc({10, 0, 0}, {-10, 0, 0}, -kPi);   // lower half circle
    // For a full circle the codes differ from a line's: 1 on the circle, 3 inside the disc, 0
    // outside.
    QVGeCurveSegment circle(QVGeCircle({0, 0, 0}, 10));
    struct Case {
        const char* name;
        QVGeCurveSegment seg;
        TADSGePoint3d p;
        int code;
    } cases[] = {
        {"line between", line, {5, 0, 0}, 3},
        {"ccw arc top", ccw_arc, {0, 10, 0}, 3},
        {"ccw arc bottom is off", ccw_arc, {0, -10, 0}, 0},
        {"cw arc bottom", cw_arc, {0, -10, 0}, 3},
        {"cw arc top is off", cw_arc, {0, 10, 0}, 0},
        {"circle on", circle, {0, -10, 0}, 1},
        {"circle inside", circle, {1, 1, 0}, 3},
        {"circle outside", circle, {11, 0, 0}, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PtOnCurveSegment(c.p, c.seg), c.code);
    }
}

// `code` is the expected PtInPoly2D result: 5 on the outline (vertex, straight edge or arc), 3
// inside, 0 outside.
struct PolyCase {
    const char* name;
    TADSGePoint3d p;
    int code;
};

void check_cases(QVGePoly2D& poly, const std::vector<PolyCase>& cases) {
    for (const PolyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PtInPoly2D(c.p, poly), c.code);
    }
}

// (13, 5) is inside only through the bulge; (14, 9.5) lies right of x = 10 but about 6.02 from the
// arc centre (10, 5), beyond the radius 5, so it is outside.
const std::vector<PolyCase> kBulgeCases = {
    {"vertex", {10, 10, 0}, 5},
    {"straight edge", {5, 0, 0}, 5},
    {"on the arc", {15, 5, 0}, 5},
    {"inside", {3, 4, 0}, 3},
    {"inside the bulge", {13, 5, 0}, 3},
    {"outside beside the bulge", {14, 9.5, 0}, 0},
    {"outside left", {-1, 5, 0}, 0},
    {"outside far", {100, -40, 0}, 0},
};

TEST(PtInPoly2D, OutlineWithArc) {
    QVGePoly2D poly = square_with_bulge();
    check_cases(poly, kBulgeCases);
}

TEST(PtInPoly2D, FastModeCountsTheSameAndInPlan) {
    // `fast` sets fast calculation mode to 1, and the same cases must still give the same codes.
    TPushValue<int> fast(VskGeLib::g_bFastCalMode, 1);
    QVGePoly2D poly = square_with_bulge();
    check_cases(poly, kBulgeCases);
    // A point above the outline's plane is still tested in plan.
    EXPECT_EQ(PtInPoly2D({3, 4, 5}, poly), 3);
}

TEST(PtInPoly2D, DegenerateOutlinesAndGrazingRays) {
    QVGePoly2D single(0);
    single.AppendNode({0, 0, 0});
    single.AppendNode({10, 0, 0});
    EXPECT_EQ(PtInPoly2D({5, 0, 0}, single), 0) << "one segment: never inside nor on";

    // A closed outline with no nodes reports every point as outside.
    QVGePoly2D empty(1);
    EXPECT_EQ(PtInPoly2D({0, 0, 0}, empty), 0);

    // From (5, 5) the first ray leaves at the angle to the first vertex (0, 0) plus 0.13 pi and
    // meets the bottom edge exactly at a vertex of this outline's notch, so a later ray is taken.
    const double a = 1.25 * kPi + 0.13 * kPi;
    // Where the ray from (5, 5) at angle a meets y = 0: the step s = -5 / sin a gives x = 5 + s
    // cos a. With a = 1.38 pi, cos a is about -0.368 and sin a about -0.930, so xg is about 3.02.
    const double xg = 5 - 5 * std::cos(a) / std::sin(a);
    // Counter-clockwise square whose bottom edge has a triangular notch, from xg up to the apex
    // (xg + 1, 1) and back down at xg + 2, pointing into the square.
    QVGePoly2D concave(1);
    for (TADSGePoint3d v : {TADSGePoint3d(0, 0, 0), TADSGePoint3d(xg, 0, 0), TADSGePoint3d(xg + 1, 1, 0),
                            TADSGePoint3d(xg + 2, 0, 0), TADSGePoint3d(10, 0, 0), TADSGePoint3d(10, 10, 0),
                            TADSGePoint3d(0, 10, 0)})
        concave.AppendNode(v);
    // Guards the premise: the first ray must really pass through the notch vertex within the snap
    // distance, or the following checks would not exercise the retry.
    ASSERT_EQ(PtOnLine({xg, 0, 0}, QVGeLine({5, 5, 0}, {5 + 1e3 * std::cos(a), 5 + 1e3 * std::sin(a), 0})), 3);
    // The centre must still come out inside even though the ray through a vertex has to be
    // replaced.
    EXPECT_EQ(PtInPoly2D({5, 5, 0}, concave), 3);
    EXPECT_EQ(PtInPoly2D({xg, 0, 0}, concave), 5);
    EXPECT_EQ(PtInPoly2D({xg + 1, 0.3, 0}, concave), 0) << "inside the notch";

    QVGePoly2D circle;
    QVGeCircle({0, 0, 0}, 5).AsPoly2D(circle);
    EXPECT_EQ(PtInPoly2D({0, 4.9, 0}, circle), 3) << "two half arcs";
    EXPECT_EQ(PtInPoly2D({0, 5.1, 0}, circle), 0);
}

TEST(PtInPoly2D, RunsConcurrentlyWithoutSharedScratch) {
    const QVGePoly2D shared = square_with_bulge();
    std::vector<std::thread> workers;
    // One counter per worker, so the threads never write the same element and no lock is needed.
    std::vector<int> failures(4, 0);
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&, w] {
            QVGePoly2D poly(shared);   // each worker walks its own cursor
            // 2000 rounds of the eight cases, to make interleaving between the workers likely.
            for (int round = 0; round < 2000; ++round)
                for (const PolyCase& c : kBulgeCases)
                    if (PtInPoly2D(c.p, poly) != c.code) ++failures[w];
        });
    // All workers must be joined before `failures` is read.
    for (std::thread& t : workers) t.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}

TEST(NormalizeAngle, Cases) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double in, out;
    } cases[] = {
        {"2pi gives 0", 2 * kPi, 0},
        {"-pi/2", -kPi / 2, 3 * kPi / 2},
        {"4pi gives 2pi: only the input is tested against 2pi", 4 * kPi, 2 * kPi},
        {"tiny negative stays", -1e-10, -1e-10},
        {"three turns and a bit", 6 * kPi + 1, 1},
        {"zero", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(NormalizeAngle(c.in), c.out, 1e-12);
    }
    // NaN and both infinities give NaN rather than a number in range.
    EXPECT_TRUE(std::isnan(NormalizeAngle(nan)));
    EXPECT_TRUE(std::isnan(NormalizeAngle(inf)));
    EXPECT_TRUE(std::isnan(NormalizeAngle(-inf)));
    // For magnitudes this large the remainder carries no useful fraction, so only the range [0, 2
    // pi] is checked, with 1e-9 slack.
    for (double big : {1e300, -1e300, 1e17, -7.5e9}) {
        double r = NormalizeAngle(big);
        EXPECT_TRUE(r >= -1e-9 && r <= 2 * kPi + 1e-9) << big;
    }
}

TEST(NormalizeAngleTol, Cases) {
    // With the zero tolerance at 1e-9, 4 pi and 2 pi both give 0, unlike NormalizeAngle, and
    // -1e-10 snaps to 0 instead of staying negative.
    TPushValue<double> tol(VskGeLib::g_angleZero, 1e-9);
    EXPECT_EQ(NormalizeAngleTol(4 * kPi), 0);
    EXPECT_EQ(NormalizeAngleTol(2 * kPi), 0);
    EXPECT_EQ(NormalizeAngleTol(-1e-10), 0);
    EXPECT_NEAR(NormalizeAngleTol(-kPi / 2), 6.2831853071796 - kPi / 2, 1e-12);
    EXPECT_NEAR(NormalizeAngleTol(5 * kPi), 5 * kPi - 2 * 6.2831853071796, 1e-12);
    // A zero tolerance in EXPECT_NEAR requires an angle already in range to come back exactly as
    // given.
    EXPECT_NEAR(NormalizeAngleTol(1), 1, 0);
    EXPECT_TRUE(std::isnan(NormalizeAngleTol(std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(NormalizeAngleTol(std::numeric_limits<double>::quiet_NaN())));
    double r = NormalizeAngleTol(-1e250);
    // Results within the tolerance of zero become 0, so any other result must lie strictly above
    // 1e-9.
    EXPECT_TRUE(r == 0 || (r > 1e-9 && r < 6.2831853071796)) << r;
}

TEST(UprightTextAngle, Cases) {
    struct Case {
        const char* name;
        double in, out;
    } cases[] = {
        {"pi/2 + 0.5 deg unchanged", kPi / 2 + 0.5 * kDeg, kPi / 2 + 0.5 * kDeg},
        {"pi - 0.5 deg turned back", kPi - 0.5 * kDeg, -0.5 * kDeg},
        {"3pi/2 + 0.5 deg turned back", 3 * kPi / 2 + 0.5 * kDeg, kPi / 2 + 0.5 * kDeg},
        {"3pi/2 + 2 deg unchanged", 3 * kPi / 2 + 2 * kDeg, 3 * kPi / 2 + 2 * kDeg},
        {"120 deg turned on", 120 * kDeg, 300 * kDeg},
        {"200 deg turned back", 200 * kDeg, 20 * kDeg},
        {"30 deg unchanged", 30 * kDeg, 30 * kDeg},
        {"-60 deg normalised", -60 * kDeg, 300 * kDeg},
    };
    // The cases bracket the two turning points: half a degree past pi/2 stays, half a degree past
    // 3 pi/2 still turns, two degrees past does not. Turned results are not brought back into [0,
    // 2 pi), as -0.5 degrees shows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(UprightTextAngle(c.in), c.out, 1e-12);
    }
}

TEST(PointHelpers, BoxCornersMaxAndOperators) {
    TADSGePoint3d a(1, 5, -2), b(3, -1, 4);
    EXPECT_TRUE(MaxPoint(a, b) == TADSGePoint3d(3, 5, 4));
    EXPECT_TRUE(MinPoint(a, b) == TADSGePoint3d(1, -1, -2));
    EXPECT_TRUE(a + b == TADSGePoint3d(4, 4, 2));
    EXPECT_TRUE(a - b == TADSGePoint3d(-2, 6, -6));
    EXPECT_EQ(MaxOfDoubles(1, 7.5), 7.5);
    // The first argument is the count of the values that follow: 4 values here, 5 in the next
    // line.
    EXPECT_EQ(MaxOfDoubles(4, 1.0, 9.0, -3.0, 8.0), 9.0);
    EXPECT_EQ(MinOfDoubles(5, 1.0, 9.0, -3.0, 8.0, 0.0), -3.0);
    // Usable as a host point.
    ads_point out;
    // The point goes where a host ads_point is expected: polar from (1, 5) at angle 0 and distance
    // 2 lands at x = 3.
    acutPolar(a, 0, 2, out);
    EXPECT_DOUBLE_EQ(out[0], 3);
}
}  // namespace

namespace {
TEST(PointHelpers, MoveMatrixAndNormalize) {
    // The move matrix carries the point onto the target and every other point by the same offset.
    const TADSGePoint3d from(1, 2, 3), to(-4, 7.5, 3.25);
    // The matrix moves by to - from = (-5, 5.5, 0.25), which every case adds to its point.
    const AcGeMatrix3d m = from.GetMoveMatrix(to);
    struct Case {
        TADSGePoint3d p, want;
    } cases[] = {{from, to}, {{0, 0, 0}, {-5, 5.5, 0.25}}, {{100, -100, 10}, {95, -94.5, 10.25}}};
    for (const Case& c : cases) {
        TADSGePoint3d p = c.p;
        p.TransformBy(m);
        EXPECT_NEAR(p.x, c.want.x, 1e-12);
        EXPECT_NEAR(p.y, c.want.y, 1e-12);
        EXPECT_NEAR(p.z, c.want.z, 1e-12);
    }
    TADSGePoint3d v(0, 3, -4);
    // (0, 3, -4) has length 5, so it becomes (0, 0.6, -0.8).
    v.Normalize();
    EXPECT_DOUBLE_EQ(v.y, 0.6);
    EXPECT_DOUBLE_EQ(v.z, -0.8);
    TADSGePoint3d tiny(1e-12, 0, 0);
    tiny.Normalize();
    EXPECT_EQ(tiny.x, 1e-12) << "too short to have a direction: left as it was";
    // The walking steps of the 3D views: a metre and five degrees a key press.
    EXPECT_EQ(g_nWalkDistStep, 1000);
    EXPECT_DOUBLE_EQ(g_nWalkAngleStep, kPi / 36);
    EXPECT_FALSE(VskExport::IsKeyPressed(VK_SHIFT)) << "no key is held outside a driven key stroke";
}
}  // namespace

namespace {
// The inverse undoes the turn of GetRotationMatrix about any point, checked on points whose turned
// position is worked out here; singular matrices are refused and leave the output alone.
TEST(PointHelpers, ReverseMatrixUndoesTurnsAndRefusesSingular) {
    struct Case {
        const char* name;
        TADSGePoint3d centre;
        double angle;
    } cases[] = {{"identity", {0, 0, 0}, 0}, {"quarter about origin", {0, 0, 0}, kPi / 2},
                 {"azimuth-like about origin", {0, 0, 0}, -2.3}, {"about a far point", {5e6, -3e6, 40}, 0.7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double m[16], inv[16];
        c.centre.GetRotationMatrix(c.angle, m);
        ASSERT_TRUE(VskExport::ReverseMatrix3D(m, inv));
        // The point is offset (1200, -300) from the centre, and its z of 7 must survive both the
        // turn about the vertical axis and its inverse.
        const TADSGePoint3d p(c.centre.x + 1200, c.centre.y - 300, 7);
        // Turned by hand about the centre.
        const double dx = p.x - c.centre.x, dy = p.y - c.centre.y;
        const TADSGePoint3d turned(c.centre.x + dx * std::cos(c.angle) - dy * std::sin(c.angle),
                                   c.centre.y + dx * std::sin(c.angle) + dy * std::cos(c.angle), 7);
        const TADSGePoint3d q = p.TransformAs(m);
        EXPECT_NEAR(q.x, turned.x, 1e-6);
        EXPECT_NEAR(q.y, turned.y, 1e-6);
        const TADSGePoint3d back = q.TransformAs(inv);
        EXPECT_NEAR(back.x, p.x, 1e-6);
        EXPECT_NEAR(back.y, p.y, 1e-6);
        EXPECT_NEAR(back.z, p.z, 1e-9);
        // The inverse is the turn the other way.
        double other[16];
        c.centre.GetRotationMatrix(-c.angle, other);
        // The tolerance grows with the entry because the move terms for a centre near (5e6, -3e6)
        // are large.
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(inv[i], other[i], 1e-6 * (1 + std::fabs(other[i])));
    }
    // In place, and a general matrix (scale, shear, move) against its product with the inverse.
    double g[16] = {2, 1, 0, 3, 0, 3, 1, -1, 1, 0, 4, 2, 0, 0, 0, 1}, inv[16];
    ASSERT_TRUE(VskExport::ReverseMatrix3D(g, inv));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += g[r * 4 + k] * inv[k * 4 + c];
            EXPECT_NEAR(sum, r == c ? 1 : 0, 1e-12) << r << "," << c;
        }
    double same[16];
    std::copy(std::begin(g), std::end(g), same);
    // Passing one buffer as input and output must give the same inverse, so the whole input has to
    // be read before any of the output is written.
    ASSERT_TRUE(VskExport::ReverseMatrix3D(same, same));
    for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(same[i], inv[i]);

    // `zero` and `flat` (third diagonal entry 0) have determinant zero; `nan` has a NaN entry. All
    // three must be refused.
    const double zero[16] = {}, flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
                 nan[16] = {std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const double* bad : {zero, flat, nan}) {
        double out[16];
        // Filling with 42 shows whether a refused call wrote anything.
        std::fill(std::begin(out), std::end(out), 42.0);
        EXPECT_FALSE(VskExport::ReverseMatrix3D(bad, out));
        EXPECT_EQ(out[0], 42.0) << "left as it was";
    }
}
}  // namespace

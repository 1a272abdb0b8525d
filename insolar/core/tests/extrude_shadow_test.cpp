// Shadows of prisms: the projection of top and base, the shadow outline (against hand-worked
// shapes and against a union of the swept pieces computed by the region booleans) and the point
// tests (against hand-picked points and against the shadow outline itself).
#include "insolar/core/extrude_shadow.h"

#include "shadow_fixtures.h"

#include "nexcore/ge_helpers.h"
#include "nexcore/ge_region.h"
#include "nexcore/kernel_globals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>
#include <random>
#include <string>

using namespace shadow_test;

namespace {
constexpr double kPi = std::numbers::pi;
const Corners kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

QVGePoly2D circle_outline(double cx, double cy, double r) {
    QVGePoly2D poly(1);
    QVGeCircle(TADSGePoint3d(cx, cy, 0), r).AsPoly2D(poly);
    return poly;
}

TEST(ProjectOutlineShadow, TopAndBaseMoveNodeByNode) {
    struct Case {
        const char* name;
        double elevation, height, z0;
        TADSGePoint3d light;
        int result;
        XY topShift, baseShift;   // of every node against the outline
        double scaledZ;           // the light's z afterwards
    } cases[] = {
        {"on the ground", 0, 10, 0, {0, 1, -1}, 1, {0, 10}, {0, 0}, -10},
        {"plane cuts the prism: base stays", 0, 10, 4, {0, 2, -1}, 1, {0, 12}, {0, 0}, -6},
        {"plane at the base", 3, 10, 3, {1, 0, -2}, 1, {5, 0}, {0, 0}, -10},
        {"raised slab: base shadow shifted", 10, 5, 0, {0, 1, -1}, 1, {0, 15}, {0, 10}, -15},
        {"top exactly at the plane", 0, 10, 10, {0, 1, -1}, 0, {}, {}, -1},
        {"top below the plane", 0, 10, 12, {0, 1, -1}, 0, {}, {}, -1},
        {"sun on the horizon", 0, 10, 0, {0, 1, 0}, 0, {}, {}, 0},
        {"sun below the horizon", 0, 10, 0, {0, 1, 0.2}, 0, {}, {}, 0.2},
    };
    QVGePoly2D outline = outline_of(kSquare);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVGePoly2D top, base;
        TADSGePoint3d light = c.light;
        ASSERT_EQ(ProjectOutlineShadow(top, base, outline, c.elevation, c.height, light, c.z0), c.result);
        EXPECT_DOUBLE_EQ(light.z, c.scaledZ);
        if (!c.result) {
            EXPECT_EQ(top.Length(), 0);
            EXPECT_EQ(base.Length(), 0);
            continue;
        }
        EXPECT_TRUE(top.IsClosed());
        EXPECT_TRUE(base.IsClosed());
        ASSERT_EQ(top.Length(), 4);
        ASSERT_EQ(base.Length(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(top[i]->x - outline[i]->x, c.topShift.first, 1e-9);
            EXPECT_NEAR(top[i]->y - outline[i]->y, c.topShift.second, 1e-9);
            EXPECT_NEAR(base[i]->x - outline[i]->x, c.baseShift.first, 1e-9);
            EXPECT_NEAR(base[i]->y - outline[i]->y, c.baseShift.second, 1e-9);
        }
    }
}

TEST(ProjectOutlineShadow, ArcsSplitWhereTheShadowDirectionTouchesTheirCircle) {
    // A circle is two half arcs from (5, 0) and (-5, 0). A light along y touches the circle at the
    // arcs' ends (no split); along x each half arc is touched once. An arc of 270 degrees from
    // angle 0 closed by a chord is touched twice by a light along 135 degrees.
    QVGePoly2D threeQuarters(1);
    threeQuarters.AppendNode(TADSGePoint3d(5, 0, 0), 1.5 * kPi);
    threeQuarters.AppendNode(TADSGePoint3d(0, -5, 0), 0);
    struct Case {
        const char* name;
        QVGePoly2D outline;
        TADSGePoint3d light;
        int nodes;
    } cases[] = {
        {"circle, light along y", circle_outline(0, 0, 5), {0, 1, -1}, 2},
        {"circle, light along x", circle_outline(0, 0, 5), {1, 0, -1}, 4},
        {"three-quarter arc crossed twice", threeQuarters, {-1, 1, -1}, 4},
        {"raised three-quarter arc", threeQuarters, {-1, 1, -1}, 4},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVGePoly2D top, base;
        double elevation = std::string(c.name).starts_with("raised") ? 2.0 : 0.0;
        ASSERT_EQ(ProjectOutlineShadow(top, base, c.outline, elevation, 8, c.light, 0), 1);
        ASSERT_EQ(top.Length(), c.nodes);
        ASSERT_EQ(base.Length(), c.nodes);
        double arcSum = 0;
        QVGeCurveSegment t, b;
        for (int i = 0; i < c.nodes; ++i) {
            EXPECT_DOUBLE_EQ(top.GetArc(i), base.GetArc(i));
            arcSum += top.GetArc(i);
            top.Nth(i, t);
            base.Nth(i, b);
            // Every top piece is its base piece moved by one common offset.
            EXPECT_NEAR(t.StartPoint().x - b.StartPoint().x, top[0]->x - base[0]->x, 1e-9);
            EXPECT_NEAR(t.StartPoint().y - b.StartPoint().y, top[0]->y - base[0]->y, 1e-9);
            // Split points lie on the circle of the original arc.
            if (std::fabs(base.GetArc(i)) > 1e-6) {
                EXPECT_NEAR(b.Radius(), 5, 1e-9);
            }
        }
        double original = 0;
        for (int i = 0; i < c.outline.Length(); ++i) original += c.outline.GetArc(i);
        EXPECT_NEAR(arcSum, original, 1e-9) << "the pieces add up to the arc";
    }
}

TEST(GetOutlineShadow, PrismShadowsOfKnownShape) {
    struct Case {
        const char* name;
        Corners outline;
        double elevation, height, z0;
        TADSGePoint3d light;
        Corners expected;
    } cases[] = {
        {"unit prism, sun due south", kSquare, 0, 10, 0, {0, 1, -1}, {{0, 0}, {10, 0}, {10, 20}, {0, 20}}},
        {"unit prism, nodes start elsewhere", {{10, 10}, {0, 10}, {0, 0}, {10, 0}}, 0, 10, 0, {0, 1, -1},
         {{0, 0}, {10, 0}, {10, 20}, {0, 20}}},
        {"unit prism, sun due west", kSquare, 0, 10, 0, {1, 0, -1}, {{0, 0}, {20, 0}, {20, 10}, {0, 10}}},
        {"unit prism, sun south-west", kSquare, 0, 10, 0, {1, 1, -1},
         {{0, 0}, {10, 0}, {20, 10}, {20, 20}, {10, 20}, {0, 10}}},
        {"unit prism, sun north-east", kSquare, 0, 10, 0, {-1, -1, -1},
         {{-10, -10}, {0, -10}, {10, 0}, {10, 10}, {0, 10}, {-10, 0}}},
        {"sun at the zenith: the footprint", kSquare, 0, 10, 0, {0, 0, -1}, kSquare},
        {"cut at half height", kSquare, 0, 10, 5, {0, 1, -1}, {{0, 0}, {10, 0}, {10, 15}, {0, 15}}},
        {"raised slab", kSquare, 10, 5, 0, {0, 1, -1}, {{0, 10}, {10, 10}, {10, 25}, {0, 25}}},
        {"L-shaped block", {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}, 0, 5, 0, {0, 1, -1},
         {{0, 0}, {20, 0}, {20, 15}, {10, 15}, {10, 25}, {0, 25}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVGePoly2D out(1);
        TADSGePoint3d light = c.light;
        ASSERT_EQ(GetOutlineShadow(out, outline_of(c.outline), c.elevation, c.height, light, c.z0), 1);
        EXPECT_EQ(corners_of(out), c.expected);
        EXPECT_EQ(out.GetElevation(), 0);
        EXPECT_EQ(light, c.light) << "the light is not changed";
    }
}

TEST(GetOutlineShadow, NoShadowLeavesTheResultAlone) {
    struct Case {
        const char* name;
        double height, z0;
        TADSGePoint3d light;
    } cases[] = {
        {"plane at the top", 10, 10, {0, 1, -1}},
        {"plane within snap below the top", 10, 10 - 0.5e-3, {0, 1, -1}},
        {"sun on the horizon", 10, 0, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVGePoly2D out = outline_of({{1, 1}, {2, 1}, {2, 2}});
        EXPECT_EQ(GetOutlineShadow(out, outline_of(kSquare), 0, c.height, c.light, c.z0), 0);
        EXPECT_EQ(out.Length(), 3);
    }
}

TEST(GetOutlineShadow, CylinderShadowIsTwoHalfDiscsAndABand) {
    QVGePoly2D out(1);
    ASSERT_EQ(GetOutlineShadow(out, circle_outline(0, 0, 5), 0, 10, TADSGePoint3d(0, 1, -1), 0), 1);
    EXPECT_TRUE(out.HasArcSegment());
    EXPECT_NEAR(-out.PathArea(), 25 * kPi + 10 * 10, 1e-6);
}

// Seeded random prisms (convex outlines and L shapes), lights and test planes. The shadow outline
// must enclose the area of the union of the base's shadow, the top's shadow and the band swept by
// every side, computed independently by the region booleans; and the point test must agree with the
// shadow outline for points away from its boundary.
struct RandomPrism {
    QVGePoly2D outline{1};
    double elevation = 0, height = 0, z0 = 0;
    TADSGePoint3d light;
};

RandomPrism random_prism(std::mt19937& rng, int k) {
    std::uniform_real_distribution<double> u(0, 1);
    RandomPrism p;
    if (k % 2 == 0) {
        int n = 3 + static_cast<int>(u(rng) * 6);
        std::vector<double> angles(n);
        for (double& a : angles) a = u(rng) * 2 * kPi;
        std::sort(angles.begin(), angles.end());
        double rx = 5 + 20 * u(rng), ry = 5 + 20 * u(rng), cx = 40 * u(rng) - 20, cy = 40 * u(rng) - 20;
        for (double a : angles) p.outline.AppendNode(TADSGePoint3d(cx + rx * std::cos(a), cy + ry * std::sin(a), 0));
    } else {
        double w = 10 + 20 * u(rng), d = 10 + 20 * u(rng), a = w * (0.2 + 0.6 * u(rng)), b = d * (0.2 + 0.6 * u(rng));
        p.outline = outline_of({{0, 0}, {w, 0}, {w, b}, {a, b}, {a, d}, {0, d}});
        double turn = u(rng) * 2 * kPi;
        AcGeMatrix3d m;
        m.setToRotation(turn, AcGeVector3d::kZAxis);
        p.outline.TransformBy(m);
    }
    p.elevation = u(rng) < 0.3 ? 5 + 10 * u(rng) : 0;
    p.height = 3 + 30 * u(rng);
    p.z0 = u(rng) < 0.5 ? 0 : (p.elevation + p.height) * u(rng) * 0.9;
    double altitude = (10 + 70 * u(rng)) * kPi / 180, azimuth = u(rng) * 2 * kPi;
    p.light = TADSGePoint3d(std::cos(altitude) * std::cos(azimuth), std::cos(altitude) * std::sin(azimuth),
                            -std::sin(altitude));
    return p;
}

QVGeRegion2D swept_union(const RandomPrism& p) {
    QVGePoly2D top, base;
    TADSGePoint3d light = p.light;
    EXPECT_EQ(ProjectOutlineShadow(top, base, p.outline, p.elevation, p.height, light, p.z0), 1);
    QVGeRegion2D all(base);
    all.Union(QVGeRegion2D(top));
    for (int i = 0; i < base.Length(); ++i) {
        int j = (i + 1) % base.Length();
        QVGePoly2D band(1);
        band.AppendNode(*base[i]);
        band.AppendNode(*base[j]);
        band.AppendNode(*top[j]);
        band.AppendNode(*top[i]);
        if (std::fabs(band.PathArea()) > 1e-9) all.Union(QVGeRegion2D(band));
    }
    return all;
}

TEST(GetOutlineShadow, RandomPrismsMatchTheUnionOfTheirSweptPieces) {
    std::mt19937 rng(42);
    for (int k = 0; k < 60; ++k) {
        RandomPrism p = random_prism(rng, k);
        SCOPED_TRACE(testing::Message() << "prism " << k);
        QVGePoly2D out(1);
        ASSERT_EQ(GetOutlineShadow(out, p.outline, p.elevation, p.height, p.light, p.z0), 1);
        QVGeRegion2D reference = swept_union(p);
        EXPECT_NEAR(-out.PathArea(), reference.Area(), 1e-4 * reference.Area());

        // Point tests on the plane against the outline found.
        std::uniform_real_distribution<double> ux(-80, 80);
        for (int n = 0; n < 200; ++n) {
            TADSGePoint3d q(ux(rng), ux(rng), p.z0);
            if (out.HitTestOnCurve(q, 2e-3) > 0) continue;   // too near the boundary to call
            int expected = PtInPoly2D(q, out) != 0 ? 1 : 0;
            ASSERT_EQ(IsPointInBuildingShadow(q, p.outline, p.elevation, p.height, p.light), expected)
                << "at " << q.x << ", " << q.y;
        }
    }
}

TEST(IsPointInBuildingShadow, UnitPrismPoints) {
    const double snap = VskGeLib::_DIST_SNAP;
    struct Case {
        const char* name;
        TADSGePoint3d point;
        double elevation, height;
        TADSGePoint3d light;
        int shaded;
    } cases[] = {
        {"under the prism", {5, 5, 0}, 0, 10, {0, 1, -1}, 1},
        {"in the top's shadow", {5, 15, 0}, 0, 10, {0, 1, -1}, 1},
        {"on the far edge of the shadow", {5, 20, 0}, 0, 10, {0, 1, -1}, 1},
        {"just beyond it", {5, 20.01, 0}, 0, 10, {0, 1, -1}, 0},
        {"beside it", {11, 15, 0}, 0, 10, {0, 1, -1}, 0},
        {"on the sunny side", {5, -1, 0}, 0, 10, {0, 1, -1}, 0},
        {"diagonal light, in a side band", {14, 10, 0}, 0, 10, {1, 1, -1}, 1},
        {"diagonal light, outside the bands", {18, 5, 0}, 0, 10, {1, 1, -1}, 0},
        {"higher point: shorter shadow", {5, 15, 5}, 0, 10, {0, 1, -1}, 1},
        {"higher point beyond it", {5, 16, 5}, 0, 10, {0, 1, -1}, 0},
        {"top at the point's height", {5, 5, 10}, 0, 10, {0, 1, -1}, 0},
        {"top above the point", {5, 5, 12}, 0, 10, {0, 1, -1}, 0},
        {"top 1.5 snap above the point", {5, 5, 10 - 1.5 * snap}, 0, 10, {0, 1, -1}, 1},
        {"flat prism", {5, 5, 0}, 0, 0.5 * snap, {0, 1, -1}, 0},
        {"raised slab: not under it", {5, 5, 0}, 10, 5, {0, 1, -1}, 0},
        {"raised slab: in its shadow", {5, 12, 0}, 10, 5, {0, 1, -1}, 1},
        {"raised slab: beyond it", {5, 26, 0}, 10, 5, {0, 1, -1}, 0},
        {"sun on the horizon", {5, 5, 0}, 0, 10, {0, 1, 0}, 0},
        {"sun below the horizon", {5, 5, 0}, 0, 10, {0, 1, 0.5}, 0},
    };
    QVGePoly2D outline = outline_of(kSquare);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsPointInBuildingShadow(c.point, outline, c.elevation, c.height, c.light), c.shaded);
    }
}

TEST(IsPointInBuildingShadow, Cylinder) {
    QVGePoly2D outline = circle_outline(0, 0, 5);
    TADSGePoint3d light(0, 1, -1);
    struct Case {
        TADSGePoint3d point;
        int shaded;
    } cases[] = {{{0, 0, 0}, 1}, {{4.9, 10, 0}, 1}, {{0, 14.9, 0}, 1}, {{5.1, 10, 0}, 0}, {{0, 15.1, 0}, 0},
                 {{3, -3, 0}, 1}, {{4, -4.5, 0}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        EXPECT_EQ(IsPointInBuildingShadow(c.point, outline, 0, 10, light), c.shaded);
    }
}

// Exact answers for the point tests: a point is shaded when the ray from it toward the sun meets
// the prism. The prism's plan is a union of convex pieces, each the intersection of half-planes
// and discs, so the ray's stretch inside a piece is an interval clipped constraint by constraint.
struct ConvexPiece {
    std::vector<std::array<double, 3>> halves;   // a x + b y <= c
    std::vector<std::array<double, 3>> discs;    // centre x, y and radius
};

/// Whether the ray from `p` toward the sun (light `l`) meets the prism of `pieces` from
/// `elevation` to `elevation + height`, with every face moved outward by `grow`.
bool ray_meets(const TADSGePoint3d& p, const TADSGePoint3d& l, const std::vector<ConvexPiece>& pieces, double elevation,
               double height, double grow) {
    // Toward the sun the ray rises by 1 for every (dx, dy) in plan.
    const double dx = l.x / l.z, dy = l.y / l.z;
    for (const ConvexPiece& k : pieces) {
        double s0 = std::max(0.0, elevation - p.z - grow), s1 = elevation + height - p.z + grow;
        for (const auto& [a, b, c] : k.halves) {
            const double n = std::hypot(a, b), v0 = (a * p.x + b * p.y - c) / n - grow, dv = (a * dx + b * dy) / n;
            if (std::fabs(dv) < 1e-15) {
                if (v0 > 0) s1 = -1;
            } else if (dv > 0) {
                s1 = std::min(s1, -v0 / dv);
            } else {
                s0 = std::max(s0, -v0 / dv);
            }
        }
        for (const auto& [cx, cy, r] : k.discs) {
            const double ex = p.x - cx, ey = p.y - cy, rr = r + grow;
            const double qa = dx * dx + dy * dy, qb = 2 * (dx * ex + dy * ey), qc = ex * ex + ey * ey - rr * rr;
            if (qa == 0) {
                if (qc > 0) s1 = -1;
                continue;
            }
            const double disc = qb * qb - 4 * qa * qc;
            if (disc < 0) {
                s1 = -1;
                continue;
            }
            s0 = std::max(s0, (-qb - std::sqrt(disc)) / (2 * qa));
            s1 = std::min(s1, (-qb + std::sqrt(disc)) / (2 * qa));
        }
        if (s0 <= s1) return true;
    }
    return false;
}

/// A light vector of the sun at `altitude` above the horizon, travelling toward plan angle `toward`.
TADSGePoint3d light_at(double altitude, double toward) {
    return {std::cos(altitude) * std::cos(toward), std::cos(altitude) * std::sin(toward), -std::sin(altitude)};
}

// Curved sides shade what lies behind them: a round tower, 9 m in radius and 60 m high, and a
// block whose south side bulges by 3 m, against the exact ray; random points and suns, leaving
// out points within 1e-6 of the shadow's edge.
TEST(IsPointInBuildingShadow, CurvedSidesAgainstTheExactRay) {
    const std::vector<ConvexPiece> tower = {{{}, {{{0, 0, 9}}}}};
    // The block 0..30 by 0..10 with its south side an arc through (15, -3): centre (15, 36), radius 39.
    const std::vector<ConvexPiece> block = {{{{{-1, 0, 0}}, {{1, 0, 30}}, {{0, -1, 0}}, {{0, 1, 10}}}, {}},
                                            {{{{0, 1, 0}}}, {{{15, 36, 39}}}}};
    QVGePoly2D bulged(1);
    bulged.AppendNode(TADSGePoint3d(0, 0, 0), 4 * std::atan(0.2));
    bulged.AppendNode(TADSGePoint3d(30, 0, 0), 0);
    bulged.AppendNode(TADSGePoint3d(30, 10, 0), 0);
    bulged.AppendNode(TADSGePoint3d(0, 10, 0), 0);
    struct Case {
        const char* name;
        QVGePoly2D outline;
        const std::vector<ConvexPiece>& exact;
        double height;
    } cases[] = {{"round tower", circle_outline(0, 0, 9), tower, 60}, {"bulging block", bulged, block, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Straight behind the tower at 10, 20 and 40 m, at every sun direction.
        if (c.height == 60) {
            for (double toward = 0; toward < 2 * kPi; toward += kPi / 12) {
                for (double d : {10.0, 20.0, 40.0}) {
                    const TADSGePoint3d light = light_at(30 * kPi / 180, toward);
                    const TADSGePoint3d p((9 + d) * std::cos(toward), (9 + d) * std::sin(toward), 0);
                    EXPECT_EQ(IsPointInBuildingShadow(p, c.outline, 0, c.height, light), 1) << d << " m at " << toward;
                }
            }
        }
        std::mt19937 random(7);
        std::uniform_real_distribution<double> unit(0, 1);
        int shaded = 0, checked = 0;
        for (int n = 0; n < 4000; ++n) {
            const TADSGePoint3d light = light_at((10 + 50 * unit(random)) * kPi / 180, 2 * kPi * unit(random));
            const TADSGePoint3d p(-80 + 190 * unit(random), -80 + 190 * unit(random), n % 2 ? 0 : 25 * unit(random));
            const bool inner = ray_meets(p, light, c.exact, 0, c.height, -1e-6);
            const bool outer = ray_meets(p, light, c.exact, 0, c.height, 1e-6);
            if (inner != outer) continue;
            ++checked;
            shaded += inner;
            EXPECT_EQ(IsPointInBuildingShadow(p, c.outline, 0, c.height, light), inner ? 1 : 0)
                << p.x << ", " << p.y << ", " << p.z << " light " << light.x << ", " << light.y << ", " << light.z;
        }
        EXPECT_GT(checked, 3900);
        EXPECT_GT(shaded, 100);
    }
}

// Behind a 60 m block whose south side bulges: 34 to 38 m north of its south face, at noon with
// the sun 45 degrees up, the points lie in the bulge's band alone (its top's shadow begins at 57
// m); a raised block moves the band's base edge with its base.
TEST(IsPointShadedByOutlines, BulgingSideBandBehindTheBlock) {
    QVGePoly2D bulged(1);
    bulged.AppendNode(TADSGePoint3d(0, 0, 0), 4 * std::atan(0.2));
    bulged.AppendNode(TADSGePoint3d(30, 0, 0), 0);
    bulged.AppendNode(TADSGePoint3d(30, 10, 0), 0);
    bulged.AppendNode(TADSGePoint3d(0, 10, 0), 0);
    const std::vector<ConvexPiece> block = {{{{{-1, 0, 0}}, {{1, 0, 30}}, {{0, -1, 0}}, {{0, 1, 10}}}, {}},
                                            {{{{0, 1, 0}}}, {{{15, 36, 39}}}}};
    struct Case {
        const char* name;
        double elevation, height;
        TADSGePoint3d light;
    } cases[] = {
        {"noon, 45 degrees", 0, 60, light_at(kPi / 4, kPi / 2)},
        {"afternoon, low sun", 0, 35, light_at(20 * kPi / 180, 2 * kPi / 3)},
        {"raised block", 4, 56, light_at(kPi / 4, kPi / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDPtrList<QVGePoly2D> outlines;
        TDPtrList<TADSGePoint3d> pairs;
        outlines.Append(new QVGePoly2D(bulged));
        pairs.Append(new TADSGePoint3d(c.elevation, c.height, 0));
        for (double x = 1; x < 30; x += 2) {
            for (double y = 34; y <= 38; y += 0.5) {
                const TADSGePoint3d p(x, y, 0);
                const bool inner = ray_meets(p, c.light, block, c.elevation, c.height, -1e-6);
                if (inner != ray_meets(p, c.light, block, c.elevation, c.height, 1e-6)) continue;
                EXPECT_EQ(IsPointShadedByOutlines(p, outlines, pairs, c.light), inner ? 1 : 0) << x << ", " << y;
            }
        }
    }
}

TEST(IsPointShadedByOutlines, AnyPrismOfTheList) {
    TDPtrList<QVGePoly2D> outlines;
    TDPtrList<TADSGePoint3d> pairs;
    TADSGePoint3d light(0, 1, -1);
    TADSGePoint3d point(5, 35, 0);
    EXPECT_EQ(IsPointShadedByOutlines(point, outlines, pairs, light), 0) << "empty list";

    // A low prism that does not reach the point, a flat one right under it, then one that shades it.
    outlines.Append(new QVGePoly2D(outline_of(kSquare)));
    pairs.Append(new TADSGePoint3d(0, 10, 0));
    outlines.Append(new QVGePoly2D(outline_of({{0, 30}, {10, 30}, {10, 40}, {0, 40}})));
    pairs.Append(new TADSGePoint3d(0, 0, 0));
    EXPECT_EQ(IsPointShadedByOutlines(point, outlines, pairs, light), 0);

    outlines.Append(new QVGePoly2D(outline_of({{0, 20}, {10, 20}, {10, 25}, {0, 25}})));
    pairs.Append(new TADSGePoint3d(0, 12, 0));
    EXPECT_EQ(IsPointShadedByOutlines(point, outlines, pairs, light), 1);
    TADSGePoint3d high(5, 35, 12);
    EXPECT_EQ(IsPointShadedByOutlines(high, outlines, pairs, light), 0);
}
}  // namespace

// Whether the ray from p along d (upward) meets the convex prism over the corners (counter-clockwise,
// as the model keeps outlines), its faces moved out by `grow` (in by a negative grow). Exact geometry: the
// ray's parameter interval clipped by each side's half-plane and by the height range.
bool ray_meets_prism(const Corners& corners, double elevation, double height, const TADSGePoint3d& p,
                     const TADSGePoint3d& d, double grow) {
    double s0 = 0, s1 = 1e300;
    auto clip = [&](double at0, double rate) {   // keep s where at0 + s * rate >= 0
        if (rate == 0) return at0 >= 0;
        const double s = -at0 / rate;
        if (rate > 0) s0 = std::max(s0, s);
        else s1 = std::min(s1, s);
        return s0 <= s1;
    };
    const std::size_t n = corners.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto [ax, ay] = corners[i];
        const auto [bx, by] = corners[(i + 1) % n];
        const double ex = bx - ax, ey = by - ay, len = std::hypot(ex, ey);
        // Inside a counter-clockwise outline is to the left of each side: cross / len + grow >= 0.
        if (!clip((ex * (p.y - ay) - ey * (p.x - ax)) / len + grow, (ex * d.y - ey * d.x) / len)) return false;
    }
    if (!clip(p.z - (elevation - grow), d.z)) return false;
    return clip(elevation + height + grow - p.z, -d.z);
}

// The point test of prisms with straight sides against the exact ray: shaded exactly when the ray
// toward the sun meets the prism, for points and suns clear of its faces by 5 mm either way (closer
// ones are left to the tolerances). Triangles to pentagons take the plain crossing count for the
// top's shadow, the hexagon the general point-in-polygon test. Points below a raised prism's base
// are included: their rays enter through the bottom face.
TEST(IsPointInBuildingShadow, StraightPrismsShadeExactlyWhereTheRayMeetsThem) {
    struct Case {
        const char* name;
        Corners corners;   // counter-clockwise
        double elevation, height;
    } cases[] = {
        {"rectangle", {{0, 0}, {30000, 0}, {30000, 12000}, {0, 12000}}, 0, 45000},
        {"raised rectangle", {{0, 0}, {30000, 0}, {30000, 12000}, {0, 12000}}, 6000, 19000},
        {"thin raised slab", {{0, 0}, {30000, 0}, {30000, 1500}, {0, 1500}}, 3000, 300},
        {"triangle", {{0, 0}, {25000, 3000}, {8000, 20000}}, 0, 30000},
        {"pentagon", {{0, 0}, {14000, -2000}, {16000, 12000}, {4000, 18000}, {-6000, 9000}}, 3000, 40000},
        {"hexagon", {{0, 0}, {10000, -2000}, {14000, 10000}, {6000, 18000}, {-4000, 16000}, {-8000, 8000}}, 0, 60000},
    };
    constexpr double kClear = 5;   // mm
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVGePoly2D outline = outline_of(c.corners);
        std::mt19937 rng(11);
        auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
        int shaded = 0, open = 0, entering_below = 0;
        for (int i = 0; i < 4000; ++i) {
            const double altitude = uni(0.02, 1.4), azimuth = uni(-kPi, kPi);
            const TADSGePoint3d toward(std::cos(altitude) * std::cos(azimuth), std::cos(altitude) * std::sin(azimuth),
                                       std::sin(altitude));
            TADSGePoint3d p(uni(-60000, 90000), uni(-60000, 80000), uni(c.elevation - 8000, 50000));
            if (i % 2) {   // back from a point of the prism's box along the ray
                const TADSGePoint3d aim(uni(-8000, 30000), uni(-2000, 20000), uni(c.elevation, c.elevation + c.height));
                const double back = uni(500, 60000);
                p = TADSGePoint3d(aim.x - toward.x * back, aim.y - toward.y * back, aim.z - toward.z * back);
            }
            if (ray_meets_prism(c.corners, c.elevation, c.height, p, TADSGePoint3d(0, 0, 0), kClear))
                continue;   // the point itself lies in or at the prism
            const bool inner = ray_meets_prism(c.corners, c.elevation, c.height, p, toward, -kClear);
            const bool outer = ray_meets_prism(c.corners, c.elevation, c.height, p, toward, kClear);
            if (inner != outer) continue;
            const double light[3] = {-toward.x, -toward.y, -toward.z};
            ASSERT_EQ(IsPointInBuildingShadow(p, outline, c.elevation, c.height, light), inner ? 1 : 0)
                << "point (" << p.x << ", " << p.y << ", " << p.z << "), altitude " << altitude << ", azimuth "
                << azimuth;
            (inner ? shaded : open)++;
            if (inner && p.z < c.elevation) ++entering_below;
        }
        EXPECT_GT(shaded, 100);
        EXPECT_GT(open, 200);
        if (c.elevation > 0) EXPECT_GT(entering_below, 20) << "rays through the bottom face were tried";
    }
}

// The sure test of straight prisms against the exact test: wherever it answers true the exact test
// answers 1. Points are thrown at random and, above all, at the edges of each side's band (the side,
// its shadow, the lines joining its ends to theirs, which also bound the top's shadow), at distances
// of a few snap distances either way, where rounding and the snap tolerance decide; at survey
// coordinates too. A star of five corners (whose top shadow the exact test counts as outside at its
// heart), a concave outline, a clockwise one and a raised one (whose base's shadow moves for
// points below it) are among the cases.
TEST(StraightPrismSureTest, SureOnlyWhereTheExactTestShades) {
    struct Case {
        const char* name;
        Corners corners;
        double elevation, height;
        double offset;   // added to every coordinate
    } cases[] = {
        {"rectangle", {{0, 0}, {30000, 0}, {30000, 12000}, {0, 12000}}, 0, 45000, 0},
        {"rectangle at survey coordinates", {{0, 0}, {30000, 0}, {30000, 12000}, {0, 12000}}, 0, 45000, 4.2e9},
        {"clockwise rectangle", {{0, 0}, {0, 12000}, {30000, 12000}, {30000, 0}}, 0, 45000, 0},
        {"triangle", {{0, 0}, {25000, 3000}, {8000, 20000}}, 0, 30000, 0},
        {"pentagon", {{0, 0}, {14000, -2000}, {16000, 12000}, {4000, 18000}, {-6000, 9000}}, 0, 40000, 0},
        {"star of five corners", {{0, 10000}, {5878, -8090}, {-9511, 3090}, {9511, 3090}, {-5878, -8090}}, 0, 30000, 0},
        {"concave L", {{0, 0}, {30000, 0}, {30000, 10000}, {10000, 10000}, {10000, 30000}, {0, 30000}}, 0, 50000, 0},
        {"raised slab", {{0, 0}, {30000, 0}, {30000, 12000}, {0, 12000}}, 6000, 19000, 0},
    };
    const double snap = VskGeLib::_DIST_SNAP;
    const double offsets[] = {0, 0.3, 1, 1.4, 1.6, 3, 1000, 2000, 2100, 1e5};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TADSGePoint3d> nodes;
        for (auto [x, y] : c.corners) nodes.emplace_back(x + c.offset, y + c.offset, 0);
        const int n = static_cast<int>(nodes.size());
        const double scale = StraightPrismScale(nodes.data(), n);
        std::mt19937 rng(5);
        auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
        int sure = 0, shaded = 0, sure_below = 0;
        StraightPrismSureTest test;
        for (int i = 0; i < 20000; ++i) {
            const double altitude = uni(0.05, 1.4), azimuth = uni(-kPi, kPi);
            const double light[3] = {-std::cos(altitude) * std::cos(azimuth), -std::cos(altitude) * std::sin(azimuth),
                                     -std::sin(altitude)};
            const double z = uni(0, c.height + 5000);
            TADSGePoint3d p(uni(-60000, 90000) + c.offset, uni(-60000, 80000) + c.offset, z);
            const double k = (c.elevation + c.height - z) / -light[2];
            const double tx = light[0] * k, ty = light[1] * k;
            if (i % 8 == 0) {   // near the middle of the top's shadow
                double mx = 0, my = 0;
                for (const TADSGePoint3d& node : nodes) mx += node.x / n, my += node.y / n;
                p = TADSGePoint3d(mx + tx + uni(-3000, 3000), my + ty + uni(-3000, 3000), z);
            } else if (i % 4) {   // near an edge of a side's band
                const TADSGePoint3d& a = nodes[i % n];
                const TADSGePoint3d& b = nodes[(i + 1) % n];
                TADSGePoint3d from = a, to = b;
                switch (i % 4) {
                case 1: from.x += tx, from.y += ty, to.x += tx, to.y += ty; break;   // the shadowed side
                case 2: to = TADSGePoint3d(a.x + tx, a.y + ty, 0); break;            // a joint
                default: break;                                                       // the side
                }
                const double s = uni(-0.2, 1.2), dx = to.x - from.x, dy = to.y - from.y;
                const double length = std::hypot(dx, dy);
                if (!(length > 0)) continue;
                const double off = offsets[i % 10] * snap * (i % 3 ? 1 : -1);
                p = TADSGePoint3d(from.x + s * dx - dy / length * off, from.y + s * dy + dx / length * off, z);
            }
            const int exact = IsPointInStraightPrismShadow(p, nodes.data(), n, c.elevation, c.height, light);
            if (exact) ++shaded;
            if (!test.prepare(p, nodes.data(), n, c.elevation, c.height, scale)) continue;
            if (!test.holds(light, 1 / -light[2])) continue;
            ++sure;
            if (z < c.elevation) ++sure_below;
            ASSERT_EQ(exact, 1) << "point (" << p.x << ", " << p.y << ", " << p.z << "), altitude " << altitude
                                << ", azimuth " << azimuth;
        }
        EXPECT_GT(shaded, 1000);
        EXPECT_GT(sure, shaded / 4) << "the sure test answers for many shaded points";
        EXPECT_EQ(sure_below, 0) << "below a raised base the base's shadow moves: the exact test decides";
    }
}

// A point prepared once is asked for many lights in turn, as a window's steps are: the side tried
// first follows the light, and the answers stay those of a test prepared afresh.
TEST(StraightPrismSureTest, PreparedOnceForManyLights) {
    const Corners corners = {{0, 0}, {30000, 0}, {30000, 12000}, {0, 12000}};
    std::vector<TADSGePoint3d> nodes;
    for (auto [x, y] : corners) nodes.emplace_back(x, y, 0);
    const TADSGePoint3d p(15000, 30000, 3000);   // north of the block
    StraightPrismSureTest kept;
    ASSERT_TRUE(kept.prepare(p, nodes.data(), 4, 0, 60000, StraightPrismScale(nodes.data(), 4)));
    int sure = 0;
    for (int step = 0; step <= 480; ++step) {   // the sun from east through south to west, low to high
        const double azimuth = -kPi / 6 - step * (2 * kPi / 3) / 480, altitude = 0.2 + 0.6 * std::sin(step * kPi / 480);
        const double light[3] = {-std::cos(altitude) * std::cos(azimuth), -std::cos(altitude) * std::sin(azimuth),
                                 -std::sin(altitude)};
        StraightPrismSureTest fresh;
        ASSERT_TRUE(fresh.prepare(p, nodes.data(), 4, 0, 60000, StraightPrismScale(nodes.data(), 4)));
        const bool answer = kept.holds(light, 1 / -light[2]);
        EXPECT_EQ(answer, fresh.holds(light, 1 / -light[2])) << "step " << step;
        if (answer) {
            ++sure;
            EXPECT_EQ(IsPointInStraightPrismShadow(p, nodes.data(), 4, 0, 60000, light), 1) << "step " << step;
        }
    }
    EXPECT_GT(sure, 100);
}

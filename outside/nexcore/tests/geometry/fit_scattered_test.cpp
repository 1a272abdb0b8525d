// Contours through scattered points: the triangulation checked against the definition of Delaunay
// (no point strictly inside any triangle's circumcircle) and the edge limit, and every traced vertex
// against the linear interpolation of the triangle it lies in, computed here from the triangles.
#include "nexcore/ge_fit.h"
#include "nexcore/ge_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

using Field = std::function<double(double, double)>;

/// The pieces of `level`, copied into `keep` (which owns them).
std::vector<const QVPLine2D*> traced(TPGeFitGraph& graph, double level, QVObjectList& keep) {
    graph.Paths().Clear();
    graph.Fit(level, -1);
    const int first = keep.GetLength();
    graph.CreateCurve(keep);
    std::vector<const QVPLine2D*> out;
    for (int i = first; i < keep.GetLength(); ++i) out.push_back(dynamic_cast<const QVPLine2D*>(keep.GetAt(i)));
    return out;
}

/// Twice the signed area of abc.
double orient(double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

/// Whether p lies strictly inside the circle through the counter-clockwise a, b, c, by more
/// than a relative `slack` (the incircle determinant).
bool in_circle(const TPGeDscPoint& a, const TPGeDscPoint& b, const TPGeDscPoint& c, const TPGeDscPoint& p, double slack) {
    const double adx = a.x - p.x, ady = a.y - p.y, bdx = b.x - p.x, bdy = b.y - p.y, cdx = c.x - p.x, cdy = c.y - p.y;
    const double ad = adx * adx + ady * ady, bd = bdx * bdx + bdy * bdy, cd = cdx * cdx + cdy * cdy;
    const double det = adx * (bdy * cd - bd * cdy) - ady * (bdx * cd - bd * cdx) + ad * (bdx * cdy - bdy * cdx);
    const double scale = std::max({ad, bd, cd});
    return det > slack * scale * scale;
}

/// The value at (x, y) interpolated linearly in the triangle that holds it; NaN outside them all.
double interpolate(const TPGeFitGraph& g, double x, double y) {
    const auto& P = g.Points();
    for (const auto& t : g.Triangles()) {
        const TPGeDscPoint &a = P[t[0]], &b = P[t[1]], &c = P[t[2]];
        const double area = orient(a.x, a.y, b.x, b.y, c.x, c.y);
        const double wa = orient(x, y, b.x, b.y, c.x, c.y) / area, wb = orient(a.x, a.y, x, y, c.x, c.y) / area;
        const double wc = 1 - wa - wb, eps = 1e-9;
        if (wa >= -eps && wb >= -eps && wc >= -eps) return wa * a.value + wb * b.value + wc * c.value;
    }
    return std::nan("");
}

/// Whether segments pq and rs cross at a point inside both.
bool cross(const AcGePoint3d& p, const AcGePoint3d& q, const AcGePoint3d& r, const AcGePoint3d& s) {
    const double d1 = orient(p.x, p.y, q.x, q.y, r.x, r.y), d2 = orient(p.x, p.y, q.x, q.y, s.x, s.y);
    const double d3 = orient(r.x, r.y, s.x, s.y, p.x, p.y), d4 = orient(r.x, r.y, s.x, s.y, q.x, q.y);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

TEST(FitScattered, TriangulationIsDelaunayWithinTheEdgeLimitAndContoursFollowIt) {
    // Random centres (millimetres, as slab centres are) and a regular grid, where every cell's four
    // corners share one circle; a smooth hill over them, traced at several levels.
    const Field hill = [](double x, double y) {
        return 45000 * std::exp(-(std::pow(x - 60000, 2) + std::pow(y - 40000, 2)) / 2.5e9) + 0.05 * x;
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<double> ux(0, 120000), uy(0, 80000);
    std::vector<std::vector<TPGeDscPoint>> sites(2);
    for (int i = 0; i < 150; ++i) {
        const double x = ux(random), y = uy(random);
        sites[0].push_back({x, y, hill(x, y)});
    }
    for (int i = 0; i <= 12; ++i)
        for (int j = 0; j <= 8; ++j) sites[1].push_back({i * 10000.0, j * 10000.0, hill(i * 10000.0, j * 10000.0)});

    for (std::size_t s = 0; s < sites.size(); ++s) {
        SCOPED_TRACE(s == 0 ? "random centres" : "grid of centres");
        TPGeFitGraph graph;
        for (const auto& p : sites[s]) graph.AppendPoint(p);
        const double limit = s == 0 ? 30000 : 14200;   // the grid's diagonals (14142) stay
        graph.MakeEdge(limit);
        ASSERT_GT(graph.MakeTriangle(), 0);
        const auto& P = graph.Points();
        for (const auto& t : graph.Triangles()) {
            const TPGeDscPoint &a = P[t[0]], &b = P[t[1]], &c = P[t[2]];
            EXPECT_GT(orient(a.x, a.y, b.x, b.y, c.x, c.y), 0) << "counter-clockwise, with area";
            for (int k = 0; k < 3; ++k)
                EXPECT_LE(std::hypot(P[t[k]].x - P[t[(k + 1) % 3]].x, P[t[k]].y - P[t[(k + 1) % 3]].y), limit);
            for (std::size_t i = 0; i < P.size(); ++i)
                EXPECT_FALSE(in_circle(a, b, c, P[i], 1e-9)) << "point " << i << " inside a circumcircle";
        }
        if (s == 1) EXPECT_EQ(graph.Triangles().size(), 2u * 12 * 8) << "two triangles a cell";

        QVObjectList keep;
        std::vector<std::vector<const QVPLine2D*>> levels;
        for (double level : {10000.0, 25000.0, 40000.0}) {
            levels.push_back(traced(graph, level, keep));
            ASSERT_FALSE(levels.back().empty()) << level;
            for (const QVPLine2D* line : levels.back())
                for (const AcGePoint3d& v : line->Points()) {
                    const double at = interpolate(graph, v.x, v.y);
                    ASSERT_FALSE(std::isnan(at)) << "vertex off the triangles";
                    EXPECT_NEAR(at, level, 1e-6 * level) << v.x << "," << v.y;
                    EXPECT_EQ(v.z, 0);
                }
        }
        // Contours of different levels never cross.
        auto segments = [](const std::vector<const QVPLine2D*>& lines, auto visit) {
            for (const QVPLine2D* line : lines) {
                const auto& p = line->Points();
                const std::size_t n = line->IsClosed() ? p.size() : p.size() - 1;
                for (std::size_t k = 0; k < n; ++k) visit(p[k], p[(k + 1) % p.size()]);
            }
        };
        for (std::size_t i = 0; i < levels.size(); ++i)
            for (std::size_t j = i + 1; j < levels.size(); ++j)
                segments(levels[i], [&](const AcGePoint3d& p, const AcGePoint3d& q) {
                    segments(levels[j], [&](const AcGePoint3d& r, const AcGePoint3d& t) {
                        EXPECT_FALSE(cross(p, q, r, t)) << "levels " << i << " and " << j << " cross";
                    });
                });
    }
}

TEST(FitScattered, ClosedAroundAPeakOpenAtTheBorderHighSideOnTheLeft) {
    // A cone on a 7 x 7 grid of points 10 apart with its top at the middle point.
    TPGeFitGraph graph;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j)
            graph.AppendPoint({i * 10.0, j * 10.0, 100 - std::hypot(i * 10.0 - 30, j * 10.0 - 30)});
    graph.MakeEdge(15);
    ASSERT_EQ(graph.MakeTriangle(), 72);
    QVObjectList keep;
    auto peak = traced(graph, 85, keep);
    ASSERT_EQ(peak.size(), 1u);
    EXPECT_TRUE(peak[0]->IsClosed());
    // Counter-clockwise round the top: the high side is on the left.
    double area = 0;
    const auto& p = peak[0]->Points();
    for (std::size_t k = 0; k < p.size(); ++k) area += orient(30, 30, p[k].x, p[k].y, p[(k + 1) % p.size()].x, p[(k + 1) % p.size()].y);
    EXPECT_GT(area, 0);
    // Lower down, the level leaves the triangulation: four open pieces cut off the corners.
    auto low = traced(graph, 62, keep);
    ASSERT_EQ(low.size(), 4u);
    for (const QVPLine2D* line : low) EXPECT_FALSE(line->IsClosed());
}

TEST(FitScattered, TooFewOrFlatPlacesTraceNothing) {
    struct Case {
        const char* name;
        std::vector<TPGeDscPoint> points;
        int triangles;
    };
    const Case cases[] = {
        {"none", {}, 0},
        {"two", {{0, 0, 1}, {10, 0, 5}}, 0},
        {"three on a line", {{0, 0, 1}, {10, 0, 5}, {25, 0, 9}}, 0},
        {"three places, one repeated twice", {{0, 0, 1}, {0, 0, 7}, {10, 0, 5}, {10, 0, 3}}, 0},
        {"a triangle with a repeated corner", {{0, 0, 1}, {10, 0, 5}, {0, 10, 9}, {0, 10, 2}}, 1},
        {"a triangle beyond the edge limit", {{0, 0, 1}, {1000, 0, 5}, {0, 1000, 9}}, 0},
    };
    for (const Case& c : cases) {
        TPGeFitGraph graph;
        for (const auto& p : c.points) graph.AppendPoint(p);
        graph.MakeEdge(100);
        EXPECT_EQ(graph.MakeTriangle(), c.triangles) << c.name;
        EXPECT_EQ(graph.Fit(4, -1), c.triangles) << c.name;   // one piece across a triangle, or none
    }
    // The repeated corner keeps the first point's value, 9: the level 8 is crossed (with the
    // second's 2 it would lie above the whole triangle).
    TPGeFitGraph graph;
    for (const auto& p : cases[4].points) graph.AppendPoint(p);
    graph.MakeTriangle();
    QVObjectList keep;
    auto lines = traced(graph, 8, keep);
    ASSERT_EQ(lines.size(), 1u);
    const auto& ends = lines[0]->Points();
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_NEAR(std::max(ends[0].y, ends[1].y), 8.75, 1e-12) << "on the edge from 1 to 9";
}

TEST(FitScattered, PointsAfterAGridReplaceItAndAGridReplacesThePoints) {
    TPGeFitGraph graph;
    ASSERT_TRUE(graph.SetGrid(2, 2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 1, 2}));
    for (const TPGeDscPoint& p : {TPGeDscPoint{0, 0, 0}, TPGeDscPoint{10, 0, 10}, TPGeDscPoint{0, 10, 10}}) graph.AppendPoint(p);
    EXPECT_EQ(graph.Rows(), 0);
    ASSERT_EQ(graph.MakeTriangle(), 1);
    QVObjectList keep;
    auto lines = traced(graph, 5, keep);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0]->Points().front().x + lines[0]->Points().front().y, 5, 1e-12);
    ASSERT_TRUE(graph.SetGrid(2, 2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 1, 2}));
    EXPECT_TRUE(graph.Triangles().empty());
    EXPECT_TRUE(graph.Points().empty());
}

TEST(PointList, CenterIsTheMiddleOfThePlanExtents) {
    TADSGePointList list;
    EXPECT_EQ(list.Center().x, 0);
    for (auto [x, y] : {std::pair{0.0, 0.0}, {40.0, 0.0}, {40.0, 10.0}, {10.0, 10.0}, {10.0, 30.0}, {0.0, 30.0}})
        list.Append(new TADSGePoint3d(x, y, 3000));
    const TADSGePoint3d c = list.Center();
    EXPECT_EQ(c.x, 20);
    EXPECT_EQ(c.y, 15);
    EXPECT_EQ(c.z, 3000);
}

}  // namespace

// The subject range outline of one building against closed forms: its nodes where the sun passes
// south (the side lines through the upper corners, the far edge round the lower corners), and, as
// a polygon with its arcs drawn out by shapely's side of the test, the area a point leaving the
// building toward the sun sweeps (the box plus the sector of directions, a Minkowski sum).
#include "insolar/analysis/ray_range.h"

#include "nexcore/ge_poly.h"

#include "platform/run_command.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kR = 300000;   // the default radius, 300 m
struct Node {
    double x, y, arc;
};
using Nodes = std::vector<Node>;

QVGePoly2D outline(const std::vector<std::pair<double, double>>& points) {
    QVGePoly2D p(1);
    for (const auto& [x, y] : points) p.AppendNode(TADSGePoint3d(x, y, 0));
    return p;
}

Nodes nodes_of(const QVGePoly2D& p) {   // const: nodes by reference
    Nodes out;
    for (int i = 0; i < p.Length(); ++i) out.push_back({p[i].x, p[i].y, p.GetArc(i)});
    return out;
}

// A 20 m x 10 m box at the origin, counter-clockwise.
const std::vector<std::pair<double, double>> kBox = {{0, 0}, {20000, 0}, {20000, 10000}, {0, 10000}};

/// shapely's look at a range (nodes with the included angles of their arcs, drawn out here by
/// their own centre and radius) against the building, the union of the convex `pieces` (WKT),
/// and the directions toward
/// the sun from `start` clockwise to `end`: "valid covers" when it is a valid polygon holding the
/// building, then "miss=" the part of the exact sweep it leaves out and "extra=" the part it adds,
/// each as a share of the sweep's area, then "in=" the probes (x, y) it holds (1) or not (0).
std::string shapely_says(const Nodes& range, const std::vector<std::string>& pieces, double start, double end,
                         double radius, const std::vector<std::pair<double, double>>& probes = {}) {
    const std::filesystem::path dir = std::filesystem::path(SUITE_BINARY_DIR) / "test-tmp" / "subject_scope";
    std::filesystem::create_directories(dir);
    std::ostringstream py;
    py.precision(17);
    py << "import math\nfrom shapely import wkt\nfrom shapely.geometry import Polygon, Point, MultiPolygon\n"
          "from shapely.affinity import translate\nfrom shapely.ops import unary_union\nNODES = [";
    for (const Node& n : range) py << "(" << n.x << ", " << n.y << ", " << n.arc << "), ";
    py << "]\nPIECES = [";
    for (const std::string& piece : pieces) py << "wkt.loads('" << piece << "'), ";
    py << "]\nB = unary_union(PIECES)\nSTART, END, R = " << start << ", " << end << ", " << radius
       << "\nPROBES = [";
    for (const auto& [x, y] : probes) py << "(" << x << ", " << y << "), ";
    py << R"(]
pts = []
for i, (x, y, arc) in enumerate(NODES):
    pts.append((x, y))
    if abs(arc) < 1e-12:
        continue
    x2, y2 = NODES[(i + 1) % len(NODES)][:2]
    chord = math.hypot(x2 - x, y2 - y)
    r = chord / (2 * math.sin(arc / 2))
    mx, my = (x + x2) / 2, (y + y2) / 2
    d = r * math.cos(arc / 2)   # from the chord's middle to the centre, left of the run for arc > 0
    cx, cy = mx - d * (y2 - y) / chord, my + d * (x2 - x) / chord
    a0 = math.atan2(y - cy, x - cx)
    for k in range(1, 200):
        a = a0 + arc * k / 200
        pts.append((cx + abs(r) * math.cos(a), cy + abs(r) * math.sin(a)))
poly = Polygon(pts)
span = (START - END) % (2 * math.pi)
# Each convex piece swept by the sector of directions is the hull of the piece and its copies
# moved R along the directions (a Minkowski sum); the building's sweep is their union.
moved = [(R * math.cos(END + span * k / 2000), R * math.sin(END + span * k / 2000)) for k in range(2001)]
exact = unary_union([MultiPolygon([P] + [translate(P, dx, dy) for dx, dy in moved]).convex_hull for P in PIECES])
print(('valid' if poly.is_valid else 'invalid'), ('covers' if poly.covers(B) else 'misses'),
      'miss=%.4f' % (exact.difference(poly).area / exact.area), 'extra=%.4f' % (poly.difference(exact).area / exact.area),
      'in=' + ''.join('1' if poly.contains(Point(x, y)) else '0' for x, y in PROBES))
)";
    // One script per process: ctest runs this binary's tests side by side.
    const std::filesystem::path script = dir / ("check-" + std::to_string(::getpid()) + ".py");
    std::ofstream(script) << py.str();
    auto r = platform::run_command("/usr/bin/python3 '" + script.string() + "' 2>&1");
    std::filesystem::remove(script);
    std::string out = r.output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

std::string box_wkt(double scale = 1) {
    std::ostringstream s;
    s << "POLYGON((0 0, " << 20000 * scale << " 0, " << 20000 * scale << " " << 10000 * scale << ", 0 "
      << 10000 * scale << ", 0 0))";
    return s.str();
}

/// The share `key` ("miss" or "extra") that shapely_says reported.
double share(const std::string& said, const std::string& key) {
    const size_t at = said.find(key + "=");
    return at == std::string::npos ? 1e9 : std::stod(said.substr(at + key.size() + 1));
}

/// Whether the probes' answer ("in=0110") matches `want`, where '?' takes either.
bool probes_match(const std::string& said, const std::string& want) {
    const size_t at = said.find("in=");
    if (at == std::string::npos || said.size() - at - 3 < want.size()) return false;
    for (size_t i = 0; i < want.size(); ++i)
        if (want[i] != '?' && want[i] != said[at + 3 + i]) return false;
    return true;
}

TEST(SubjectScope, WhereTheSunPassesSouthTheSideLinesLeaveTheUpperCornersAndTheEdgeRunsRoundTheLowerOnes) {
    // Toward the sun south-east at the start, south-west at the end. The side lines leave UL and
    // UR; the reach points R from LL and LR along them, moved square onto those lines, lie
    // R + 10 m / sqrt(2) out from UL and UR; the edge passes R below the lower corners (E, B).
    const double s = 1 / std::sqrt(2.0), far = kR + 10000 * s;
    const Node ul{0, 10000, 0}, ur{20000, 10000, 0};
    const Node z{-far * s, 10000 - far * s, 0}, y{20000 + far * s, 10000 - far * s, 0};
    const double z_arc = 1.5 * kPi - std::atan2(z.y, z.x) - 2 * kPi;        // about LL from Z to E
    const double y_arc = std::atan2(y.y, y.x - 20000) + 2 * kPi - 1.5 * kPi;   // about LR from B to Y
    const Nodes want = {ul, {z.x, z.y, z_arc}, {0, -kR, 0}, {20000, -kR, y_arc}, y, ur};

    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> building;
    } cases[] = {
        {"counter-clockwise box", kBox},
        // Clockwise, starting elsewhere: the same range from the same vertices.
        {"clockwise box", {{20000, 10000}, {20000, 0}, {0, 0}, {0, 10000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVGePoly2D got = insolar::analysis::SubjectScopeOutline(outline(c.building), -kPi / 4, -3 * kPi / 4, kR, 50);
        EXPECT_TRUE(got.IsClosed());
        const Nodes g = nodes_of(got);
        ASSERT_EQ(g.size(), want.size());
        for (size_t i = 0; i < g.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(g[i].x, want[i].x, 1e-6);
            EXPECT_NEAR(g[i].y, want[i].y, 1e-6);
            EXPECT_NEAR(g[i].arc, want[i].arc, 1e-9);
        }
    }
}

TEST(SubjectScope, TheRangeFollowsTheExactSweepOfTheSunDirectionsOnBothSidesOfNoonAndOnOneSide) {
    // Winter solstice at 40° N (true solar time): the plan direction toward the sun at a minute.
    auto to_sun = [](double minute) {
        const double phi = 40 * kPi / 180, d = -23.45 * kPi / 180, w = 15 * (minute / 60 - 12) * kPi / 180;
        const double h = std::asin(std::sin(phi) * std::sin(d) + std::cos(phi) * std::cos(d) * std::cos(w));
        const double a = std::atan2(std::cos(d) * std::sin(w) / std::cos(h),
                                    (std::sin(h) * std::sin(phi) - std::sin(d)) / (std::cos(h) * std::cos(phi)));
        return std::atan2(-std::cos(a), -std::sin(a));   // azimuth from the south, positive west
    };
    struct Case {
        const char* name;
        int start, end;
        // Probes: R / 2 south of LR and of LL, R / 2 east of LR, R / 2 west of LL.
        const char* probes;
    } cases[] = {
        {"9:00 to 15:00", 540, 900, "1100"},
        // Afternoon only: nothing due south of LR, nor east; the arc never runs round the building.
        {"13:00 to 16:00", 780, 960, "0000"},
        // Morning only: the mirror image.
        {"8:00 to 11:00", 480, 660, "0000"},
        // One moment: the building's path toward the sun (the southern probes on its edges).
        {"12:00 to 12:00", 720, 720, "??00"},
    };
    const std::vector<std::pair<double, double>> probes = {
        {20000, -kR / 2}, {0, -kR / 2}, {20000 + kR / 2, 5000}, {-kR / 2, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double start = to_sun(c.start), end = to_sun(c.end);
        const QVGePoly2D got = insolar::analysis::SubjectScopeOutline(outline(kBox), start, end, kR, 50);
        const std::string said = shapely_says(nodes_of(got), {box_wkt()}, start, end, kR, probes);
        EXPECT_EQ(said.substr(0, 12), "valid covers") << said;
        // Nothing of the sweep is left out; what is added lies along the far edge's corners.
        EXPECT_LT(share(said, "miss"), 1e-4) << said;
        EXPECT_LT(share(said, "extra"), 0.01) << said;
        EXPECT_TRUE(probes_match(said, c.probes)) << said;
    }
}

TEST(SubjectScope, ConcaveCurvedAndMetreOutlinesKeepTheirShapeAndTheirScale) {
    const double start = -kPi / 4, end = -3 * kPi / 4;
    // An L with its notch on the north side: the walk from UR to UL keeps the notch.
    const std::vector<std::pair<double, double>> ell = {{0, 0}, {30000, 0}, {30000, 20000}, {20000, 20000},
                                                        {20000, 10000}, {10000, 10000}, {10000, 20000}, {0, 20000}};
    const QVGePoly2D l = insolar::analysis::SubjectScopeOutline(outline(ell), start, end, kR, 50);
    const Nodes ln = nodes_of(l);
    ASSERT_EQ(ln.size(), 10u);
    EXPECT_EQ(std::make_pair(ln[5].x, ln[5].y), std::make_pair(30000.0, 20000.0));   // U
    EXPECT_EQ(std::make_pair(ln[7].x, ln[7].y), std::make_pair(20000.0, 10000.0));
    EXPECT_EQ(std::make_pair(ln[8].x, ln[8].y), std::make_pair(10000.0, 10000.0));
    std::string said = shapely_says(ln,
                                    {"POLYGON((0 0, 30000 0, 30000 10000, 0 10000, 0 0))",
                                     "POLYGON((0 10000, 10000 10000, 10000 20000, 0 20000, 0 10000))",
                                     "POLYGON((20000 10000, 30000 10000, 30000 20000, 20000 20000, 20000 10000))"},
                                    start, end, kR, {{15000, 19000}});
    EXPECT_EQ(said.substr(0, 12), "valid covers") << said;
    EXPECT_NE(said.find("in=0"), std::string::npos) << "the top of the notch is outside: " << said;
    // The walk leaves out the lower part of the notch (75 m², under 0.1 %), which the arms' sweep
    // toward the sun would reach; nothing else.
    EXPECT_LT(share(said, "miss"), 1e-3) << said;
    EXPECT_LT(share(said, "extra"), 0.01) << said;

    // A round building of radius 10 m (two half arcs): divided first, so that its sides reach the
    // circle's tangents and its whole sweep lies inside.
    QVGePoly2D circle(1);
    circle.AppendNode(TADSGePoint3d(10000, 0, 0), kPi);
    circle.AppendNode(TADSGePoint3d(-10000, 0, 0), kPi);
    const QVGePoly2D c = insolar::analysis::SubjectScopeOutline(circle, start, end, kR, 500);
    std::ostringstream cw;
    cw.precision(17);
    cw << "POLYGON((";
    for (int k = 0; k < 720; ++k) {
        const double a = 2 * kPi * k / 720;
        cw << 9995 * std::cos(a) << " " << 9995 * std::sin(a) << ", ";   // inside the chords
    }
    cw << "9995 0))";
    said = shapely_says(nodes_of(c), {cw.str()}, start, end, kR);
    EXPECT_EQ(said.substr(0, 12), "valid covers") << said;
    EXPECT_LT(share(said, "miss"), 1e-4) << said;
    EXPECT_LT(share(said, "extra"), 0.03) << said;

    // In metres the same range, scaled by 0.001.
    std::vector<std::pair<double, double>> metres;
    for (const auto& [x, y] : kBox) metres.emplace_back(x / 1000, y / 1000);
    const Nodes mm = nodes_of(insolar::analysis::SubjectScopeOutline(outline(kBox), start, end, kR, 50));
    const Nodes m = nodes_of(insolar::analysis::SubjectScopeOutline(outline(metres), start, end, kR / 1000, 0.05));
    ASSERT_EQ(m.size(), mm.size());
    for (size_t i = 0; i < m.size(); ++i) {
        EXPECT_NEAR(m[i].x, mm[i].x / 1000, 1e-9);
        EXPECT_NEAR(m[i].y, mm[i].y / 1000, 1e-9);
        EXPECT_NEAR(m[i].arc, mm[i].arc, 1e-9);
    }
    // Fewer than three vertices give nothing.
    EXPECT_EQ(insolar::analysis::SubjectScopeOutline(outline({{0, 0}, {1000, 0}}), start, end, kR, 50).Length(), 0);
}

}  // namespace

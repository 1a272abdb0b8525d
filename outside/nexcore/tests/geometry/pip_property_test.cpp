// Property: on random outlines with arcs (seeded), PtInPoly2D agrees with shapely's containment for
// points away from the outline. shapely runs in Debian's /usr/bin/python3 on finely chorded copies.
#include "nexcore/ge_helpers.h"
#include "platform/run_command.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>

namespace {
// Points nearer than this to the outline are left out: both sides may call them either way.
constexpr double kBoundaryMargin = 1e-3;
constexpr int kOutlines = 60;
constexpr int kPointsEach = 150;

// Reads the data file as pairs of lines, a "poly" line of x,y ring points followed by its "pts"
// line. It prints one row per outline with one character per point: '-' when the point lies nearer
// than argv[2] to the ring, otherwise '1' if the polygon contains it and '0' if not.
const char* kShapelyScript = R"PY(
import sys
from shapely.geometry import Polygon, Point
lines = open(sys.argv[1]).read().split("\n")
out = []
i = 0
while i < len(lines):
    if not lines[i].startswith("poly"):
        i += 1
        continue
    ring = [tuple(map(float, p.split(","))) for p in lines[i].split()[1:]]
    poly = Polygon(ring)
    pts = [tuple(map(float, p.split(","))) for p in lines[i + 1].split()[1:]]
    res = []
    for x, y in pts:
        pt = Point(x, y)
        if poly.exterior.distance(pt) < float(sys.argv[2]):
            res.append("-")
        else:
            res.append("1" if poly.contains(pt) else "0")
    out.append("".join(res))
    i += 2
print("\n".join(out))
)PY";

struct Sample {
    QVGePoly2D outline;
    std::vector<TADSGePoint3d> points;
};

/// A star-shaped outline around a random centre: vertices at increasing angles, some edges bulged.
QVGePoly2D random_outline(std::mt19937& rng) {
    // Centres fall in -50..50 and radii in 2..10; each vertex gets a bulge in -0.6..0.6 with
    // chance 0.4, otherwise a straight edge.
    std::uniform_real_distribution<double> centre(-50, 50), radius(2, 10), bulge(-0.6, 0.6), coin(0, 1);
    std::uniform_int_distribution<int> count(3, 12);
    const int n = count(rng);
    std::vector<double> angles;
    for (int i = 0; i < n; ++i) angles.push_back(coin(rng) * 2 * std::numbers::pi);
    // Sorting the angles puts the vertices in turning order round the centre, but random radii and
    // bulges can still make edges cross, which the test filters out.
    std::sort(angles.begin(), angles.end());
    double cx = centre(rng), cy = centre(rng);
    QVGePoly2D p(1);
    for (double a : angles) {
        double r = radius(rng);
        p.AppendNode({cx + r * std::cos(a), cy + r * std::sin(a), 0}, coin(rng) < 0.4 ? bulge(rng) : 0.0);
    }
    return p;
}

std::string run_shapely(const std::vector<Sample>& samples, const std::string& dir) {
    std::string data = dir + "/pip_cases.txt", script = dir + "/pip_check.py";
    std::ofstream(script) << kShapelyScript;
    std::ofstream f(data);
    // Seventeen significant digits let each double read back unchanged in Python, so both sides
    // test the same coordinates.
    f.precision(17);
    // Held while MapToPolygon1 runs below, so the ring written for shapely is the finely chorded
    // copy.
    TPushValue<double> fine(VskGeLib::g_nCirDeviation, 1e-6);
    for (const Sample& s : samples) {
        QVGePoly ring;
        s.outline.MapToPolygon1(ring);
        f << "poly";
        for (int i = 0; i < ring.Length(); ++i) f << ' ' << ring[i]->x << ',' << ring[i]->y;
        f << "\npts";
        for (const TADSGePoint3d& p : s.points) f << ' ' << p.x << ',' << p.y;
        f << '\n';
    }
    f.close();
    std::string cmd = "/usr/bin/python3 " + script + " " + data + " " + std::to_string(kBoundaryMargin);
    auto r = platform::run_command(cmd);
    // An empty string marks a failed run, which the test asserts against.
    return r.status == 0 ? r.output : std::string();
}

TEST(PtInPoly2DProperty, AgreesWithShapelyAwayFromTheOutline) {
    std::mt19937 rng(42);
    std::vector<Sample> samples;
    // Rejected outlines still draw from rng, so with seed 42 the kept set is the same on every
    // run.
    while (static_cast<int>(samples.size()) < kOutlines) {
        Sample s{random_outline(rng), {}};
        if (s.outline.IsSelfIntersect()) continue;
        TADSGePoint3d lo, hi;
        s.outline.GetExtend(lo, hi);
        // The sampling box is the outline's extents widened by 1 on each side, so some points land
        // outside it.
        std::uniform_real_distribution<double> x(lo.x - 1, hi.x + 1), y(lo.y - 1, hi.y + 1);
        for (int k = 0; k < kPointsEach; ++k) s.points.emplace_back(x(rng), y(rng), 0);
        samples.push_back(std::move(s));
    }
    std::string verdicts = run_shapely(samples, SUITE_BINARY_DIR);
    ASSERT_FALSE(verdicts.empty()) << "shapely did not run (python3-shapely is in scripts/packages.d/geometry.txt)";
    std::istringstream lines(verdicts);
    int compared = 0;
    for (int fast = 0; fast < 2; ++fast) {
        TPushValue<int> mode(VskGeLib::g_bFastCalMode, fast);
        // The first pass reads to the end; clear drops that end-of-file state and seekg rewinds,
        // so the second pass checks the same verdicts with the other fast-mode value.
        lines.clear();
        lines.seekg(0);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            std::string row;
            std::getline(lines, row);
            // A missing or short row fails here instead of being misread as verdicts.
            ASSERT_EQ(row.size(), samples[i].points.size());
            for (std::size_t k = 0; k < row.size(); ++k) {
                if (row[k] == '-') continue;
                // Shapely's '1' (contained) must match 3 from PtInPoly2D, and '0' must match 0.
                int expected = row[k] == '1' ? 3 : 0;
                const TADSGePoint3d& p = samples[i].points[k];
                ASSERT_EQ(PtInPoly2D(p, samples[i].outline), expected)
                    << "outline " << i << " point " << p.x << "," << p.y << " fast mode " << fast;
                ++compared;
            }
        }
    }
    // compared sums both passes, so the bound 9000 is half of the 18000 possible checks: more than
    // half the points must lie beyond the margin.
    EXPECT_GT(compared, kOutlines * kPointsEach);   // most points are away from the outline
}
}  // namespace

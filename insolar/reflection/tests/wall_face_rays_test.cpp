// TWallFaceShadow and TWallFaceReflect in cadhost on walls written by ezdxf (data/wall_fixture.py),
// read back by ezdxf (data/drawn_entities.py). Light travels along d = (1, 2, -2) / 3 unless a case
// says otherwise. A wall on the base from (0, 0) to (10000, 0) faces south (its right), so this light
// meets its face; shadows fall on the plane 1 m up (z = 1000 in millimetres, 1 in metres), and the
// top edge mirrors the light to h = (1, -2, -2) / 3.
#include "cadhost_run.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace insolar_test;

struct Entity {
    std::string kind, handle, layer, text;
    int colour = 0;
    std::vector<double> v;
};
struct Result {
    std::vector<Entity> entities;
    std::string output;
};

const fs::path kData = fs::path(SUITE_SOURCE_DIR) / "insolar/reflection/tests/data";

Result read_entities(const fs::path& dir) {
    Result out;
    auto m = platform::run_command("cd " + quoted(dir) + " && /usr/bin/python3 " +
                                   quoted(kData / "drawn_entities.py") + " out.dxf 2>&1");
    EXPECT_EQ(m.status, 0) << m.output;
    out.output = m.output;
    std::istringstream in(m.output);
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        Entity e;
        f >> e.kind;
        EXPECT_NE(e.kind, "AUDIT") << line;
        if (e.kind == "GROUP") continue;
        f >> e.handle >> e.colour >> e.layer;
        for (double x; f >> x;) e.v.push_back(x);
        out.entities.push_back(e);
    }
    return out;
}

/// Runs `command` on the walls (python dict literals), picking the light line drawn from `from` to
/// `to` and the walls in a window round them.
Result run(const std::string& name, const std::string& command, const std::string& walls, int insunits = 4,
           std::array<double, 3> from = {20000, -10000, 6000}, std::array<double, 3> to = {21000, -8000, 4000}) {
    const fs::path dir = fresh_dir("insolar-wall-face-rays", name);
    char line[256];
    std::snprintf(line, sizeof line, "msp.add_line((%.6f, %.6f, %.6f), (%.6f, %.6f, %.6f))\n", from[0], from[1],
                  from[2], to[0], to[1], to[2]);
    python(dir, "import sys\nsys.path.insert(0, " + quoted(kData) + ")\nimport wall_fixture\n"
                "doc = ezdxf.new('R2010')\ndoc.header['$INSUNITS'] = " + std::to_string(insunits) + "\n"
                "msp = doc.modelspace()\n" + line + "wall_fixture.save(doc, 'site.dxf', [" + walls + "])\n");
    char pick[96];
    std::snprintf(pick, sizeof pick, "%.6f,%.6f", (from[0] + to[0]) / 2, (from[1] + to[1]) / 2);
    const std::string script = command + "\n" + pick + "\nW -12000,-12000 12000,12000\n\n";
    auto r = cadhost(dir, "site.dxf", script, fs::path(SUITE_SOURCE_DIR) / "support");
    EXPECT_EQ(r.status, 0) << r.output;
    Result out = read_entities(dir);
    out.output = r.output + out.output;
    return out;
}

std::vector<Entity> of_kind(const Result& r, const std::string& kind) {
    std::vector<Entity> out;
    for (const Entity& e : r.entities)
        if (e.kind == kind) out.push_back(e);
    return out;
}

using P2 = std::array<double, 2>;

/// Every point of `want` has one of `got` within `tol`, and the counts agree.
void expect_same_points(const std::vector<P2>& got, const std::vector<P2>& want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (const P2& w : want) {
        bool found = false;
        for (const P2& g : got) found = found || std::hypot(g[0] - w[0], g[1] - w[1]) <= tol;
        EXPECT_TRUE(found) << w[0] << "," << w[1];
    }
}

TEST(WallFaceShadow, OutlineOnThePlaneOneMetreUp) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    // The part of the face above z = 1000 projected along d: the base corners stay, the top ones
    // move by d × (1000 - 3000) / d.z.
    const double d[3] = {1.0 / 3, 2.0 / 3, -2.0 / 3};
    const double t = (1000.0 - 3000) / d[2];
    const std::vector<P2> want = {{0, 0}, {10000, 0}, {10000 + d[0] * t, d[1] * t}, {d[0] * t, d[1] * t}};
    struct Case {
        const char* name;
        const char* walls;
        int insunits;
        double k;   // drawing units per millimetre
    } cases[] = {
        {"millimetres", "dict(start=(0, 0), end=(10000, 0))", 4, 1},
        {"metres: the same wall, its shadow on the plane 1 m up", "dict(start=(0, 0), end=(10, 0), height=3)", 6, 0.001},
        {"the wall runs against its base", "dict(start=(10000, 0), end=(0, 0), flags=2)", 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = run(std::string("shadow-") + std::to_string(&c - cases), "TWallFaceShadow", c.walls, c.insunits,
                             {20000 * c.k, -10000 * c.k, 6000 * c.k}, {21000 * c.k, -8000 * c.k, 4000 * c.k});
        const auto plines = of_kind(r, "PLINE");
        ASSERT_EQ(plines.size(), 1u) << r.output;
        const Entity& p = plines[0];
        EXPECT_EQ(p.v[0], 1) << "closed";
        EXPECT_NEAR(p.v[1], 1000 * c.k, 1e-9) << "elevation";
        std::vector<P2> got, scaled;
        for (size_t i = 2; i + 1 < p.v.size(); i += 2) got.push_back({p.v[i], p.v[i + 1]});
        for (const P2& w : want) scaled.push_back({w[0] * c.k, w[1] * c.k});
        expect_same_points(got, scaled, 0.01 * c.k);
        EXPECT_EQ(r.output.find("未找到阴影区域"), std::string::npos);
    }
}

/// The area of the closed outline `points` by shapely, and whether shapely finds it valid.
std::pair<double, bool> shapely_area(const fs::path& dir, const std::vector<P2>& points) {
    std::string coords;
    for (const P2& p : points) coords += "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + "), ";
    const std::string out = python(dir, "from shapely.geometry import Polygon\np = Polygon([" + coords +
                                            "])\nprint('%.6f %d' % (p.area, 1 if p.is_valid else 0))\n");
    double area = 0;
    int valid = 0;
    EXPECT_EQ(std::sscanf(out.c_str(), "%lf %d", &area, &valid), 2) << out;
    return {area, valid == 1};
}

TEST(WallFaceShadow, ArcWallsInChordsOfTheDivisionLengthInEitherUnit) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    if (std::system("/usr/bin/python3 -c 'import shapely' >/dev/null 2>&1") != 0) GTEST_SKIP() << "shapely is missing";
    // A 60 degree arc of radius R = 8 m about the origin, counter-clockwise from (R, 0), 3 m high.
    // Above the plane 1 m up each upright line of the face casts the segment from its foot along
    // v = d.xy (3 m - 1 m) / -d.z = (1, 2) m. Seen across v the arc runs one way only, so the
    // shadow is the arc swept along v, and so is that of any chords with the arc's nodes: its area
    // is |(E - S) x v| whatever the division. Its nodes lie on the arc and on the arc moved by v,
    // the chords no longer than SunDivPrec (50 mm).
    constexpr double R = 8000, H = 3000, kDiv = 50;
    const double ex = R * std::cos(M_PI / 3), ey = R * std::sin(M_PI / 3);
    const double vx = 1000, vy = 2000;
    const double area = std::fabs((ex - R) * vy - ey * vx);
    const int chords = static_cast<int>(std::ceil(R * M_PI / 3 / kDiv));
    for (const int insunits : {4, 6}) {
        SCOPED_TRACE(insunits == 4 ? "millimetres" : "metres");
        const double k = insunits == 4 ? 1 : 0.001;
        char walls[160];
        std::snprintf(walls, sizeof walls, "dict(start=(%.17g, 0), end=(%.17g, %.17g), bulge=%.17g, height=%.17g)", R * k,
                      ex * k, ey * k, std::tan(M_PI / 12), H * k);
        const Result r = run("shadow-arc-" + std::to_string(insunits), "TWallFaceShadow", walls, insunits,
                             {20000 * k, -10000 * k, 6000 * k}, {21000 * k, -8000 * k, 4000 * k});
        const auto plines = of_kind(r, "PLINE");
        ASSERT_EQ(plines.size(), 1u) << r.output;
        const Entity& p = plines[0];
        EXPECT_NEAR(p.v[1], 1000 * k, 1e-9) << "elevation";
        std::vector<P2> got;
        for (size_t i = 2; i + 1 < p.v.size(); i += 2) got.push_back({p.v[i] / k, p.v[i + 1] / k});
        // Both arcs' nodes, and no more than the chords of the division give.
        EXPECT_LE(got.size(), static_cast<size_t>(2 * (chords + 1))) << "chords shorter than the division";
        EXPECT_GE(got.size(), static_cast<size_t>(2 * (chords + 1) - 4));
        for (const P2& q : got) {
            const double on_base = std::fabs(std::hypot(q[0], q[1]) - R);
            const double on_moved = std::fabs(std::hypot(q[0] - vx, q[1] - vy) - R);
            EXPECT_LT(std::min(on_base, on_moved), 0.01) << q[0] << "," << q[1];
        }
        const auto [got_area, valid] = shapely_area(fresh_dir("insolar-wall-face-rays", "shadow-arc-area"), got);
        EXPECT_TRUE(valid);
        EXPECT_NEAR(got_area, area, 1e-6 * area);
        EXPECT_EQ(r.output.find("未找到阴影区域"), std::string::npos);
    }
}

TEST(WallFaceShadow, AWallBelowThePlaneSaysSoAndTheNextFollows) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    // The low wall (800 high) stays under z = 1000; the other casts its shadow as before.
    const Result r = run("shadow-low", "TWallFaceShadow",
                         "dict(start=(0, -5000), end=(10000, -5000), height=800), dict(start=(0, 0), end=(10000, 0))");
    EXPECT_EQ(of_kind(r, "PLINE").size(), 1u) << r.output;
    const size_t at = r.output.find("未找到阴影区域!");
    EXPECT_NE(at, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("未找到阴影区域!", at + 1), std::string::npos) << r.output;
    // Light that rises casts nothing at all.
    const Result up = run("shadow-up", "TWallFaceShadow", "dict(start=(0, 0), end=(10000, 0))", 4,
                          {20000, -10000, 4000}, {21000, -8000, 6000});
    EXPECT_TRUE(of_kind(up, "PLINE").empty()) << up.output;
    EXPECT_NE(up.output.find("未找到阴影区域!"), std::string::npos) << up.output;
}

// A wall is drawn as its two sides, 100 mm either side of its base curve; a pick on the base curve
// itself, anywhere along an arc or a straight run, selects the wall, in either unit. A pick 1 m
// off the wall selects nothing.
TEST(WallPick, APointOnTheBaseCurveSelectsTheWall) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    for (const int insunits : {4, 6}) {
        SCOPED_TRACE(insunits == 4 ? "millimetres" : "metres");
        const double k = insunits == 4 ? 1 : 0.001, R = 15000;
        const fs::path dir = fresh_dir("insolar-wall-face-rays", "pick-" + std::to_string(insunits));
        char walls[320];
        // A semicircle of radius 15 m counter-clockwise from (15, 0) m over the north to (-15, 0) m,
        // and a straight wall 30 m south.
        std::snprintf(walls, sizeof walls,
                      "dict(start=(%.17g, 0), end=(%.17g, 0), bulge=1.0, height=%.17g, half_width=%.17g, "
                      "layer='SUN_CURTWALL'), dict(start=(0, %.17g), end=(%.17g, %.17g), height=%.17g, half_width=%.17g)",
                      R * k, -R * k, 30000 * k, 100 * k, -30000 * k, 20000 * k, -30000 * k, 30000 * k, 100 * k);
        python(dir, "import sys\nsys.path.insert(0, " + quoted(kData) + ")\nimport wall_fixture\n"
                    "doc = ezdxf.new('R2010')\ndoc.header['$INSUNITS'] = " + std::to_string(insunits) + "\n"
                    "wall_fixture.save(doc, 'site.dxf', [" + walls + "])\n");
        struct Pick {
            double x, y;
            int found;
        };
        std::vector<Pick> picks;
        for (const double a : {10.0, 45.0, 90.0, 137.0, 170.0})
            picks.push_back({R * std::cos(a * M_PI / 180), R * std::sin(a * M_PI / 180), 1});
        picks.push_back({5000, -30000, 1});
        picks.push_back({17321, -30000, 1});
        picks.push_back({0, R + 1000, 0});
        picks.push_back({0, R - 1000, 0});
        std::string script;
        for (const Pick& p : picks) {
            char line[96];
            std::snprintf(line, sizeof line, "LIST\n%.9f,%.9f\n\n", p.x * k, p.y * k);
            script += line;
        }
        auto r = cadhost(dir, "site.dxf", script, fs::path(SUITE_SOURCE_DIR) / "support");
        ASSERT_EQ(r.status, 0) << r.output;
        size_t at = 0;
        for (const Pick& p : picks) {
            SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
            at = r.output.find(" found", r.output.find("Select objects: ", at));
            ASSERT_NE(at, std::string::npos) << r.output;
            const size_t line = r.output.rfind('\n', at);
            EXPECT_EQ(r.output.substr(line + 1, at - line - 1), std::to_string(p.found)) << r.output;
        }
    }
}

TEST(WallFaceReflect, StraightWallsMirrorTheirTwoTopCornersDownToTheGround) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    // From each top corner (z = 3000) along h = (1, -2, -2) / 3 down to z = 0: 4500 along h.
    const std::vector<std::array<double, 6>> mirrored = {{0, 0, 3000, 1500, -3000, 0},
                                                         {10000, 0, 3000, 11500, -3000, 0}};
    struct Case {
        const char* name;
        const char* walls;
        size_t lines;
    } cases[] = {
        {"facing the light", "dict(start=(0, 0), end=(10000, 0))", 2},
        {"flag bit 2: the face of the reversed base looks north, away from the light",
         "dict(start=(0, 0), end=(10000, 0), flags=2)", 0},
        {"flag bit 2 on the reversed base: the same face as the first", "dict(start=(10000, 0), end=(0, 0), flags=2)", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = run(std::string("reflect-") + std::to_string(&c - cases), "TWallFaceReflect", c.walls);
        std::vector<Entity> lines;
        for (const Entity& e : of_kind(r, "LINE"))
            if (e.v[2] < 5000) lines.push_back(e);   // not the light line, which starts at 6000
        for (Entity& e : lines) EXPECT_EQ(e.layer, "0");
        ASSERT_EQ(lines.size(), c.lines) << r.output;
        for (const auto& want : mirrored) {
            if (!c.lines) break;
            bool found = false;
            for (const Entity& e : lines) {
                double err = 0;
                for (int i = 0; i < 6; ++i) err = std::max(err, std::fabs(e.v[i] - want[i]));
                found = found || err < 1e-6;
            }
            EXPECT_TRUE(found) << want[0] << "," << want[1];
        }
    }
}

TEST(WallFaceReflect, ArcWallsMirrorEachDivisionNodeAndLevelLightDrawsNothing) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    // A quarter arc of radius R about the origin, counter-clockwise from (R, 0) to (0, R): its face
    // looks outward. Light d = (-1, -1, -1) / sqrt 3 meets it everywhere; at a top point q at angle
    // a the normal is n = (cos a, sin a, 0) and the light leaves along h = d - 2 (d . n) n, whose
    // z is d's. Division: SunDivPrec (50 mm) in millimetres, 0.05 in a metre drawing.
    for (const int insunits : {4, 6}) {
        SCOPED_TRACE(insunits == 4 ? "millimetres" : "metres");
        const double u = insunits == 4 ? 1 : 0.001, R = 5000 * u, H = 3000 * u;
        char walls[160];
        std::snprintf(walls, sizeof walls, "dict(start=(%g, 0), end=(0, %g), bulge=%.17g, height=%g)", R, R,
                      std::tan(M_PI / 8), H);
        const double s3 = std::sqrt(3.0);
        const Result r = run("reflect-arc-" + std::to_string(insunits), "TWallFaceReflect", walls, insunits,
                             {20000 * u, 20000 * u, 20000 * u}, {(20000 - 1000) * u, (20000 - 1000) * u, (20000 - 1000) * u});
        std::vector<Entity> lines;
        for (const Entity& e : of_kind(r, "LINE"))
            if (e.v[2] < 10000 * u) lines.push_back(e);   // not the light line
        const int nodes = static_cast<int>(std::ceil(R * M_PI / 2 / (50 * u))) + 1;
        ASSERT_EQ(static_cast<int>(lines.size()), nodes) << r.output;
        for (size_t k = 0; k < lines.size(); ++k) {
            const Entity& e = lines[k];
            const double a = std::atan2(e.v[1], e.v[0]);
            // The drawing keeps six decimals.
            EXPECT_NEAR(std::hypot(e.v[0], e.v[1]), R, 2e-6) << k;
            EXPECT_NEAR(e.v[2], H, 2e-6) << k;
            EXPECT_NEAR(e.v[5], 0, 2e-6) << k;
            // The spacing of the nodes along the arc, the ends included.
            EXPECT_NEAR(a, M_PI / 2 * k / (nodes - 1), 2e-6 / R) << k;
            const double d[3] = {-1 / s3, -1 / s3, -1 / s3};
            const double dn = d[0] * std::cos(a) + d[1] * std::sin(a);
            const double h[3] = {d[0] - 2 * dn * std::cos(a), d[1] - 2 * dn * std::sin(a), d[2]};
            const double t = -H / h[2];
            EXPECT_NEAR(e.v[3], e.v[0] + h[0] * t, 1e-6 * R) << k;
            EXPECT_NEAR(e.v[4], e.v[1] + h[1] * t, 1e-6 * R) << k;
        }
    }
    // Level light stays level after the upright face: it never reaches the ground, and nothing is
    // drawn (no line to infinity in the drawing, which the audit would refuse).
    const Result level = run("reflect-level", "TWallFaceReflect", "dict(start=(0, 0), end=(10000, 0))", 4,
                             {20000, -10000, 1000}, {20000, -9000, 1000});
    EXPECT_EQ(of_kind(level, "LINE").size(), 1u) << level.output;
}

}  // namespace

// TSunSurface in cadhost on a flat ground mesh round a box and on the box's own faces: the hours
// of every ground triangle against the closed-form sun (the box's shadow by shapely), the faces
// each mode takes, the hour series, the numbers and lines, and the grid's drag.
#include "cadhost_run.h"
#include "equal_hour_py.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;

// A box 10 x 10 m, 20 m high, on a flat ground mesh of 50 x 50 m round it (one quadrilateral and,
// in the same mesh, one vertical face far east); on the roof layer a mesh of two canopies east of
// the site, one face looking down, one looking up (faces on "3D_*" layers count on both sides).
const char* kSite = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
for name in ("SUN_BUILD", "SUN_GROUND", "SUN_ROOF"):
    doc.layers.add(name)
msp = doc.modelspace()
msp.add_lwpolyline([(0, 0), (10000, 0), (10000, 10000), (0, 10000)], close=True,
                   dxfattribs={"layer": "SUN_BUILD", "thickness": 20000})
ground = msp.add_polyface(dxfattribs={"layer": "SUN_GROUND"})
ground.append_face([(-20000, -10000, 0), (30000, -10000, 0), (30000, 40000, 0), (-20000, 40000, 0)])
ground.append_face([(200000, 0, 0), (210000, 0, 0), (210000, 0, 3000), (200000, 0, 3000)])
canopy = msp.add_polyface(dxfattribs={"layer": "SUN_ROOF"})
canopy.append_face([(60000, 0, 3000), (60000, 4000, 3000), (64000, 4000, 3000), (64000, 0, 3000)])
canopy.append_face([(70000, 0, 3000), (74000, 0, 3000), (74000, 4000, 3000), (70000, 4000, 3000)])
doc.saveas("site.dxf")
)";

// Reads out.dxf: the audit; "FACE hours cx cy cz nz colour expected" per 3DFACE on SUN_SHADOW
// (its centroid and normal; the expected minutes of the closed form for ground faces, else -1);
// "NUMBER text hours" per text; "LINE level closed n" per 3D polyline. The box's shadow on the
// plane of a test point (5 mm above the ground) is the hull of its footprint and its top moved
// along the light.
const std::string kRead = std::string(kSunPy) + R"(
from shapely.geometry import MultiPolygon, Point, Polygon
STEP = 20
BOX = [(0, 0), (10000, 0), (10000, 10000), (0, 10000)]
def step_shadows(minute):
    h, a = sun(minute)
    if h <= 0:
        return None
    d = (20000 - 5) / math.tan(h)
    return [MultiPolygon([Polygon(BOX), Polygon([(x + d * math.sin(a), y + d * math.cos(a)) for x, y in BOX])]).convex_hull]
)" + kStepLoopPy + R"(
def minutes(clock):
    hh, mm = clock.split(":")
    return int(hh) * 60 + int(mm)
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors:
    print("AUDIT", e.message)
for e in doc.modelspace():
    t = e.dxftype()
    if e.dxf.layer != "SUN_SHADOW":
        continue
    x = e.get_xdata("_INSOLAR")
    if t == "3DFACE":
        v = [e.dxf.vtx0, e.dxf.vtx1, e.dxf.vtx2]
        c = [sum(p[i] for p in v) / 3 for i in range(3)]
        u = [v[1][i] - v[0][i] for i in range(3)]
        w = [v[2][i] - v[0][i] for i in range(3)]
        n = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]]
        nz = n[2] / math.sqrt(sum(k * k for k in n))
        expected = -1
        if abs(c[2]) < 1e-9 and abs(nz - 1) < 1e-9:
            expected = sum(hi - lo for lo, hi in lit_periods(Point(c[0], c[1]), STEP))
        print("FACE %s %s %.3f %.3f %.3f %.6f %d %.3f" % (x[0].value, x[1].value, c[0], c[1], c[2], nz, e.dxf.color, expected))
    elif t == "TEXT":
        print("NUMBER %s %s" % (e.dxf.text, x[1].value))
    elif t == "POLYLINE":
        print("LINE %s %d %d" % (x[1].value, 1 if e.is_closed else 0, len(list(e.points()))))
)";

struct Face {
    std::string name, clock;
    double x = 0, y = 0, z = 0, nz = 0, expected = 0;
    int colour = 0;
};
struct Outcome {
    platform::CommandResult run;
    std::vector<std::string> audit, numbers;
    std::vector<Face> faces;
    std::multiset<std::string> lines;   // the levels' clocks
};

int minutes(const std::string& clock) {
    int h = 0, m = 0;
    std::sscanf(clock.c_str(), "%d:%d", &h, &m);
    return h * 60 + m;
}

/// Runs TSunSurface with the dialog lines `dialog` (after the place and times), every model object
/// as obstruction and the surfaces `surfaces`, then `after`.
Outcome run(const std::string& name, const std::string& dialog, const std::string& surfaces = "ALL\n\n",
            const std::string& after = "") {
    fs::path dir = fresh_dir("analysis", "surface_" + name);
    python(dir, kSite);
    Outcome o;
    o.run = cadhost(dir, "site.dxf",
                    "TSunSurface\n@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@开始=0900\n@结束=1500\n@计算精度=10\n" +
                        dialog + "@OK\nALL\n\n" + surfaces + after,
                    fs::path(SUITE_SOURCE_DIR) / "support");
    std::istringstream in(python(dir, kRead));
    for (std::string line; std::getline(in, line);) {
        std::istringstream l(line);
        std::string tag;
        l >> tag;
        if (tag == "AUDIT") o.audit.push_back(line);
        if (tag == "NUMBER") o.numbers.push_back(line);
        if (tag == "FACE") {
            Face f;
            l >> f.name >> f.clock >> f.x >> f.y >> f.z >> f.nz >> f.colour >> f.expected;
            o.faces.push_back(f);
        }
        if (tag == "LINE") {
            std::string clock;
            l >> clock;
            o.lines.insert(clock);
        }
    }
    return o;
}

const char* kGround = "@1016=1,1.02,2\n@小时\n@网格大小=5000\n@计算高度=0\n@显示网格=1\n@显示数字=1\n@手动指定网格输出位置=0\n@建筑表面分析=0\n";

TEST(SunSurface, GroundTrianglesGetTheClosedFormHoursOffTheFootprint) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    Outcome o = run("ground", kGround);
    ASSERT_EQ(o.run.status, 0) << o.run.output;
    EXPECT_TRUE(o.audit.empty()) << o.audit.front();
    // 10 x 10 cells of 5 m, two triangles each, less the 8 whose centroid lies on the footprint;
    // the vertical face of the ground layer gives none.
    ASSERT_EQ(o.faces.size(), 200u - 8u) << o.run.output;
    for (const Face& f : o.faces) {
        SCOPED_TRACE(std::to_string(f.x) + "," + std::to_string(f.y));
        EXPECT_EQ(f.name, "总有效日照");
        EXPECT_NEAR(f.nz, 1, 1e-9);
        EXPECT_FALSE(f.x > 0 && f.x < 10000 && f.y > 0 && f.y < 10000);
        ASSERT_GE(f.expected, 0);
        EXPECT_NEAR(minutes(f.clock), f.expected, 1.0);
    }
    // A number per face; the series 1, 1.02, 2 draws the levels 1 and 2 only.
    EXPECT_EQ(o.numbers.size(), o.faces.size());
    EXPECT_EQ(std::set<std::string>(o.lines.begin(), o.lines.end()), (std::set<std::string>{"01:00", "02:00"}));
}

TEST(SunSurface, TheSeriesTextGivesItsLevels) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        const char* series;
        const char* unit;
        std::set<std::string> levels;
    };
    const Case cases[] = {
        {"twelve", "12", "@小时", {}},
        {"minutes", "60,120", "@分钟", {"01:00", "02:00"}},
        {"empty", "", "@小时", {"01:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = run(std::string("series_") + c.name,
                        std::string("@1016=") + c.series + "\n" + c.unit +
                            "\n@网格大小=5000\n@计算高度=0\n@显示网格=1\n@手动指定网格输出位置=1\n@显示网格=0\n@显示数字=0\n@建筑表面分析=0\n");
        ASSERT_EQ(o.run.status, 0) << o.run.output;
        EXPECT_EQ(std::set<std::string>(o.lines.begin(), o.lines.end()), c.levels);
        // Without the grid no face is written and no drag offered, hand placing or not.
        EXPECT_TRUE(o.faces.empty());
        EXPECT_TRUE(o.numbers.empty());
        EXPECT_EQ(o.run.output.find("请点取网格输出位置"), std::string::npos);
    }
}

TEST(SunSurface, SeventeenLevelsStopAfterTheFacesAndNumbers) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    std::string series;
    for (int k = 1; k <= 17; ++k) series += (k > 1 ? "," : "") + std::to_string(k * 0.5).substr(0, 3);
    Outcome o = run("seventeen", std::string("@1016=") + series +
                                     "\n@小时\n@网格大小=5000\n@计算高度=0\n@显示网格=1\n@显示数字=1\n@手动指定网格输出位置=1\n@建筑表面分析=0\n");
    ASSERT_EQ(o.run.status, 0) << o.run.output;
    EXPECT_NE(o.run.output.find("最多允许同时绘制16条等照时线!"), std::string::npos) << o.run.output;
    EXPECT_EQ(o.faces.size(), 192u);
    EXPECT_EQ(o.numbers.size(), 192u);
    EXPECT_TRUE(o.lines.empty());
    EXPECT_EQ(o.run.output.find("请点取网格输出位置"), std::string::npos);
}

TEST(SunSurface, BuildingModeTakesUpwardAndVerticalFacesNotDownwardOnes) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // The box and the canopies by a window that leaves the ground out.
    Outcome o = run("building",
                    "@1016=1\n@小时\n@网格大小=5000\n@显示网格=1\n@显示数字=0\n@手动指定网格输出位置=0\n@建筑表面分析=1\n",
                    "W\n-1000,-1000\n80000,11000\n\n");
    ASSERT_EQ(o.run.status, 0) << o.run.output;
    EXPECT_TRUE(o.audit.empty()) << o.audit.front();
    int walls = 0, tops = 0, canopy_up = 0;
    for (const Face& f : o.faces) {
        SCOPED_TRACE(std::to_string(f.x) + "," + std::to_string(f.y) + "," + std::to_string(f.z));
        EXPECT_GT(f.nz, -1e-6);   // nothing that looks down: not the canopy's underside
        if (std::fabs(f.nz) < 1e-9) ++walls;
        if (f.nz > 0.999 && std::fabs(f.z - 20000) < 1e-6) ++tops;
        if (f.nz > 0.999 && std::fabs(f.z - 3000) < 1e-6) {
            ++canopy_up;
            EXPECT_GT(f.x, 69999);
        }
        // The ground is no surface here.
        EXPECT_GT(f.z, 1);
    }
    // Four walls of 10 x 20 m in 5 m cells: 2 x 4 cells, two triangles each; the top in triangles.
    EXPECT_EQ(walls, 4 * 16);
    EXPECT_GT(tops, 0);
    EXPECT_GT(canopy_up, 0);
}

TEST(SunSurface, TheDragMovesTheFacesAndAnEscapeRemovesThemOnly) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::string dialog =
        "@1016=2\n@小时\n@网格大小=5000\n@计算高度=0\n@显示网格=1\n@显示数字=1\n@手动指定网格输出位置=1\n@建筑表面分析=0\n";
    Outcome moved = run("drag", dialog, "ALL\n\n", "100000,0\n");
    ASSERT_EQ(moved.run.status, 0) << moved.run.output;
    EXPECT_NE(moved.run.output.find("请点取网格输出位置<取消>"), std::string::npos);
    ASSERT_EQ(moved.faces.size(), 192u);
    double low_x = 1e300, low_y = 1e300;
    for (const Face& f : moved.faces) low_x = std::min(low_x, f.x), low_y = std::min(low_y, f.y);
    // The lower-left corner of the grid (-20, -10 m) goes to (100, 0 m); centroids lie a third of a
    // cell inside it.
    EXPECT_NEAR(low_x, 100000 + 5000 / 3.0, 1e-2);
    EXPECT_NEAR(low_y, 5000 / 3.0, 1e-2);

    Outcome escaped = run("escape", dialog, "ALL\n\n", "@ESC\n");
    ASSERT_EQ(escaped.run.status, 0) << escaped.run.output;
    EXPECT_TRUE(escaped.faces.empty());
    EXPECT_EQ(escaped.numbers.size(), 192u);
    EXPECT_FALSE(escaped.lines.empty());
}

TEST(SunSurface, ACancelledDialogOrSelectionWritesNothing) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    for (const char* script : {"TSunSurface\n@CANCEL\n", "TSunSurface\n@OK\n@ESC\n"}) {
        SCOPED_TRACE(script);
        fs::path dir = fresh_dir("analysis", "surface_cancel");
        python(dir, kSite);
        auto r = cadhost(dir, "site.dxf", script, fs::path(SUITE_SOURCE_DIR) / "support");
        ASSERT_EQ(r.status, 0) << r.output;
        for (const std::string& line : dump(dir)) EXPECT_EQ(line.find("SUN_SHADOW"), std::string::npos) << line;
    }
}

// A break in any pass ends the command with "*Break*" and leaves the drawing as it was: no face,
// number or line, not even the result layer. The ground case tests the break once while the one
// ground face is split, every 50 triangles (200 of them) while the hours are found, and once a
// level (two) while the lines are traced; "@BREAK n" lets the first n - 1 tests pass.
TEST(SunSurface, ABreakInAnyPassWritesNothing) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        const char* line;
    };
    const Case cases[] = {
        {"splitting the faces", "@BREAK\n"},
        {"finding the hours", "@BREAK 3\n"},
        {"tracing the last line", "@BREAK 7\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = run("break", kGround, "ALL\n\n", c.line);
        ASSERT_EQ(o.run.status, 0) << o.run.output;
        EXPECT_NE(o.run.output.find("*Break*"), std::string::npos) << o.run.output;
        EXPECT_TRUE(o.audit.empty()) << o.audit.front();
        EXPECT_TRUE(o.faces.empty());
        EXPECT_TRUE(o.numbers.empty());
        EXPECT_TRUE(o.lines.empty());
        // Not even the layer: the file the run wrote holds no trace of the command.
        const fs::path out = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "analysis" / "surface_break" / "out.dxf";
        std::ifstream file(out, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find("SUN_SHADOW"), std::string::npos);
    }
}

}  // namespace

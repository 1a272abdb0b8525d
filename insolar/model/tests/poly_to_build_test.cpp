// TPoly2Build and TConvertBuild run in cadhost on drawings made by ezdxf; the results are read back
// by ezdxf (strict load and audit).
#include "cadhost_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace insolar_test;

// Curves for TPoly2Build, each in its own place so that window selections pick one of them:
// a clockwise square, an open three-sided polyline, a circle, a polyline with its extrusion turned
// down and a self-crossing bow tie.
const char* kCurves = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
msp = doc.modelspace()
msp.add_lwpolyline([(0, 0), (0, 10000), (20000, 10000), (20000, 0)], close=True)
msp.add_lwpolyline([(30000, 0), (30000, 10000), (50000, 10000), (50000, 0)])
msp.add_circle((70000, 5000), 5000)
msp.add_lwpolyline([(90000, 0), (90000, 10000), (100000, 10000)], close=True, dxfattribs={"extrusion": (0, 0, -1)})
msp.add_lwpolyline([(110000, 0), (120000, 10000), (120000, 0), (110000, 10000)], close=True)
doc.saveas("curves.dxf")
)";

TEST(Poly2Build, CurvesBecomeCounterClockwiseSlabsWithTheHeightAsked) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("model", "poly2build");
    python(dir, kCurves);
    auto r = cadhost(dir, "curves.dxf", "TPoly2Build\nALL\n\n30000\n-1500\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\n建筑高度<24000>:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n建筑底标高<0>:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n发现pline法向无效!"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n发现自交的无效pline!"), std::string::npos) << r.output;
    // The message ends its line before the next prompt.
    EXPECT_EQ(r.output.find("!Command:"), std::string::npos) << r.output;

    auto lines = dump(dir);
    EXPECT_TRUE(starting(lines, "AUDIT").empty()) << lines.front();
    // Area positive: every slab runs counter-clockwise (PathArea not positive); the open polyline
    // closed; the circle kept as two half arcs.
    std::vector<std::string> expected = {
        "VSK_SLAB layer=SUN_BUILD colour=256 elev=-1500 height=30000 nodes=4 area=200000000 box=0,0,20000,10000",
        "VSK_SLAB layer=SUN_BUILD colour=256 elev=-1500 height=30000 nodes=4 area=200000000 box=30000,0,50000,10000",
        "VSK_SLAB layer=SUN_BUILD colour=256 elev=-1500 height=30000 nodes=2 area=78539816 box=65000,5000,75000,5000",
    };
    EXPECT_EQ(starting(lines, "VSK_SLAB"), expected);
    // The rejected curves stay as they were.
    EXPECT_EQ(starting(lines, "LWPOLYLINE").size(), 2u);
    EXPECT_TRUE(starting(lines, "CIRCLE").empty());
}

// Round buildings picked by a single point on their curve, between the corners of any drawing of
// it in chords: a circle 9 m in radius and a round polyline (two half arcs) of the same size.
TEST(Poly2Build, PicksRoundBuildingsOnTheirTrueCurve) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case { const char* name; const char* curve; double cx; };
    const Case cases[] = {
        {"circle", "msp.add_circle((0, 0), 9000)", 0},
        {"round polyline", "msp.add_lwpolyline([(59000, 0, 1), (41000, 0, 1)], format='xyb', close=True)", 50000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("model", "poly2build_pick");
        python(dir, std::string("doc = ezdxf.new('R2010')\ndoc.header['$INSUNITS'] = 4\nmsp = doc.modelspace()\n") + c.curve +
                        "\ndoc.saveas('round.dxf')\n");
        const double a = 2.5 * M_PI / 180;
        const std::string pick = std::to_string(c.cx + 9000 * std::cos(a)) + "," + std::to_string(9000 * std::sin(a));
        auto r = cadhost(dir, "round.dxf", "TPoly2Build\n" + pick + "\n\n30000\n0\n");
        ASSERT_EQ(r.status, 0) << r.output;
        auto slabs = starting(dump(dir), "VSK_SLAB");
        ASSERT_EQ(slabs.size(), 1u) << r.output;
        EXPECT_NE(slabs[0].find("nodes=2 area=25446900"), std::string::npos) << slabs[0];
    }
}

TEST(Poly2Build, ReLevelsAnExistingSlabAndRemembersTheHeight) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("model", "relevel");
    python(dir, R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 6
msp = doc.modelspace()
msp.add_lwpolyline([(0, 0), (20, 0), (20, 10), (0, 10)], close=True)
msp.add_lwpolyline([(40, 0), (60, 0), (60, 10), (40, 10)], close=True)
doc.saveas("metres.dxf")
)");
    // A metre drawing offers 24 (24000 mm); 30 typed is remembered for the flat curve of the second
    // run; the third run picks the slab of the first and gives it a new base and height.
    auto r = cadhost(dir, "metres.dxf",
                     "TPoly2Build\nW -1,-1 21,11\n\n30\n0\n"
                     "TPoly2Build\nW 39,-1 61,11\n\n\n\n"
                     "TPoly2Build\nW -1,-1 21,11\n\n45\n3\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\n建筑高度<24>:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n建筑高度<30>:"), std::string::npos) << r.output;
    auto lines = dump(dir);
    std::vector<std::string> expected = {
        "VSK_SLAB layer=SUN_BUILD colour=256 elev=3 height=45 nodes=4 area=200 box=0,0,20,10",
        "VSK_SLAB layer=SUN_BUILD colour=256 elev=0 height=30 nodes=4 area=200 box=40,0,60,10",
    };
    EXPECT_EQ(starting(lines, "VSK_SLAB"), expected);
    EXPECT_TRUE(starting(lines, "LWPOLYLINE").empty());
}

TEST(Poly2Build, WithTheExtrudedCurveOptionCurvesStayAndGetElevationAndThickness) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("model", "extruded");
    python(dir, R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
msp = doc.modelspace()
msp.add_lwpolyline([(0, 0), (0, 10000), (20000, 10000), (20000, 0)], close=True)
msp.add_circle((70000, 5000), 5000)
doc.saveas("curves.dxf")
)");
    write_text(dir / "config" / "config.ini", "[模型]\n是否使用拉伸曲线做为平板模型=1\n");
    auto r = cadhost(dir, "curves.dxf", "TPoly2Build\nALL\n\n30000\n-1500\n");
    ASSERT_EQ(r.status, 0) << r.output;
    auto lines = dump(dir);
    EXPECT_TRUE(starting(lines, "VSK_SLAB").empty());
    EXPECT_EQ(starting(lines, "LWPOLYLINE"),
              std::vector<std::string>{"LWPOLYLINE layer=SUN_BUILD colour=256 elev=-1500 thickness=30000"});
    EXPECT_EQ(starting(lines, "CIRCLE"), std::vector<std::string>{"CIRCLE layer=SUN_BUILD colour=256 z=-1500 thickness=30000"});
}

TEST(Poly2Build, StopsWithoutChangesOnCancelOrBeyondTheCoordinateLimit) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case { const char* name; double x; const char* script; bool changed; bool warned; };
    const Case cases[] = {
        {"cancel at the height", 0, "TPoly2Build\nALL\n\n@ESC\n", false, false},
        {"cancel at the base", 0, "TPoly2Build\nALL\n\n\n@ESC\n", false, false},
        {"one unit beyond the limit", 2e7 + 1 - 1000, "TPoly2Build\nALL\n\n", false, true},
        {"exactly at the limit", 2e7 - 1000, "TPoly2Build\nALL\n\n\n\n", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("model", "limits");
        python(dir, "doc = ezdxf.new('R2010')\n"
                    "doc.modelspace().add_lwpolyline([(" + std::to_string(c.x) + ", 0), (" + std::to_string(c.x + 1000) +
                    ", 0), (" + std::to_string(c.x + 1000) + ", 1000)], close=True)\n"
                    "doc.saveas('one.dxf')\n");
        auto r = cadhost(dir, "one.dxf", c.script);
        // A cancelled prompt ends the command, not the run.
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output.find("坐标绝对值过大") != std::string::npos, c.warned) << r.output;
        auto lines = dump(dir);
        EXPECT_EQ(starting(lines, "VSK_SLAB").size(), c.changed ? 1u : 0u);
        EXPECT_EQ(starting(lines, "LWPOLYLINE").size(), c.changed ? 0u : 1u);
    }
}

TEST(ConvertBuild, TakesEachCurvesOwnThicknessAndElevation) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("model", "convert");
    python(dir, R"(
doc = ezdxf.new("R2010")
msp = doc.modelspace()
msp.add_circle((0, 0, 9000), 5000)
msp.add_lwpolyline([(20000, 0), (30000, 0), (30000, 10000), (20000, 10000)], close=True,
                   dxfattribs={"elevation": 3000, "thickness": 3000, "color": 2})
msp.add_lwpolyline([(40000, 0), (50000, 0), (50000, 10000)], close=True)
msp.add_polyline3d([(60000, 0, 0), (70000, 0, 100), (70000, 10000, 0)], close=True)
msp.add_lwpolyline([(80000, 0), (90000, 0), (90000, 10000)], close=True,
                   dxfattribs={"thickness": 3000, "extrusion": (0, 0, -1)})
doc.saveas("thick.dxf")
)");
    auto r = cadhost(dir, "thick.dxf", "TConvertBuild\nALL\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("选择代表平板建筑的闭合多段线或圆:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n忽略厚度为零实体！"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n滤出法向无效pline!"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n成功转换2个，失败3个。"), std::string::npos) << r.output;
    auto lines = dump(dir);
    EXPECT_TRUE(starting(lines, "AUDIT").empty()) << lines.front();
    // A circle without thickness at z 9000: height 9000 on base 0; the polyline keeps its base.
    std::vector<std::string> expected = {
        "VSK_SLAB layer=SUN_BUILD colour=256 elev=0 height=9000 nodes=2 area=78539816 box=-5000,0,5000,0",
        "VSK_SLAB layer=SUN_BUILD colour=256 elev=3000 height=3000 nodes=4 area=100000000 box=20000,0,30000,10000",
    };
    EXPECT_EQ(starting(lines, "VSK_SLAB"), expected);
    EXPECT_EQ(starting(lines, "LWPOLYLINE").size(), 2u);
    EXPECT_EQ(starting(lines, "POLYLINE").size(), 1u);
}

}  // namespace

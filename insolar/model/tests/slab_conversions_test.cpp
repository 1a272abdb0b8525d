// TPoly2Slab and TSlab2Poly in cadhost on drawings made by ezdxf, read back by ezdxf: which curves
// become slabs, with which outline, elevation, thickness and "_INSOLAR" data, and the way back.
#include "cadhost_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace insolar_test;

// Extruded curves on the building layer (millimetres), each where a window selection could find it:
// - a clockwise rectangle (area 2e8) with one arc side (bulge -0.5 on its right side, bending out), base 3000,
//   30000 high, with building data;
// - a counter-clockwise square on base -1500, 9000 high;
// - a circle of radius 5000 centred at z 1500, 20000 high;
// - a heavy closed 2D polyline, base 600, 12000 high;
// and curves that are no slab sources: closed with linetype generation (70 = 129), on another layer,
// 10 thick, extruded along -z (reported), crossing itself (reported), open.
const char* kCurves = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.appids.new("_INSOLAR")
msp = doc.modelspace()
b = {"layer": "SUN_BUILD"}
p = msp.add_lwpolyline([(0, 0, 0), (0, 10000, 0), (20000, 10000, -0.5), (20000, 0, 0)], format="xyb", close=True,
                       dxfattribs=dict(b, elevation=3000, thickness=30000))
p.set_xdata("_INSOLAR", [(1000, "1#"), (1000, "A组"), (1070, 2), (1070, 0)])
msp.add_lwpolyline([(30000, 0), (40000, 0), (40000, 10000), (30000, 10000)], close=True,
                   dxfattribs=dict(b, elevation=-1500, thickness=9000))
msp.add_circle((60000, 5000, 1500), 5000, dxfattribs=dict(b, thickness=20000))
msp.add_polyline2d([(70000, 0), (80000, 0), (80000, 10000)], close=True,
                   dxfattribs=dict(b, elevation=(0, 0, 600), thickness=12000))
q = msp.add_lwpolyline([(0, 20000), (10000, 20000), (10000, 30000)], close=True, dxfattribs=dict(b, thickness=30000))
q.dxf.flags = 129
msp.add_lwpolyline([(20000, 20000), (30000, 20000), (30000, 30000)], close=True,
                   dxfattribs={"layer": "OTHER", "thickness": 30000})
msp.add_lwpolyline([(40000, 20000), (50000, 20000), (50000, 30000)], close=True, dxfattribs=dict(b, thickness=10))
msp.add_lwpolyline([(60000, 20000), (70000, 20000), (70000, 30000)], close=True,
                   dxfattribs=dict(b, thickness=30000, extrusion=(0, 0, -1)))
msp.add_lwpolyline([(80000, 20000), (90000, 30000), (90000, 20000), (80000, 30000)], close=True,
                   dxfattribs=dict(b, thickness=30000))
msp.add_lwpolyline([(100000, 20000), (110000, 20000), (110000, 30000)], dxfattribs=dict(b, thickness=30000))
doc.saveas("curves.dxf")
)";

const char* kXData = " xdata=[1000:1#,1000:A组,1070:2,1070:0]";

// The slabs of kCurves, counter-clockwise whichever way their curve ran; the arc side's bulge keeps
// bending outwards (area 2e8 plus the segment of a bulge 0.5 arc on a 10000 chord).
std::vector<std::string> expected_slabs() {
    return {
        std::string("VSK_SLAB layer=SUN_BUILD colour=256 elev=3000 height=30000 nodes=4 area=217472469 "
                    "box=0,0,20000,10000 pts=20000,0,0.5;20000,10000,0;0,10000,0;0,0,0") + kXData,
        "VSK_SLAB layer=SUN_BUILD colour=256 elev=-1500 height=9000 nodes=4 area=100000000 "
        "box=30000,0,40000,10000 pts=30000,0,0;40000,0,0;40000,10000,0;30000,10000,0",
        "VSK_SLAB layer=SUN_BUILD colour=256 elev=1500 height=20000 nodes=2 area=78539816 "
        "box=55000,5000,65000,5000 pts=65000,5000,1;55000,5000,1",
        "VSK_SLAB layer=SUN_BUILD colour=256 elev=600 height=12000 nodes=3 area=50000000 "
        "box=70000,0,80000,10000 pts=70000,0,0;80000,0,0;80000,10000,0",
    };
}

TEST(Poly2Slab, ExtrudedClosedCurvesBecomeSlabsOfTheirOwnElevationAndThickness) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("model", "poly2slab");
    python(dir, kCurves);
    auto r = cadhost(dir, "curves.dxf", "TPoly2Slab\nALL\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\n选择闭合pline建筑轮廓:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n发现pline法向无效!"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n发现自交的无效pline!"), std::string::npos) << r.output;

    auto lines = dump(dir, "out.dxf", /*geometry=*/true);
    EXPECT_TRUE(starting(lines, "AUDIT").empty()) << lines.front();
    EXPECT_EQ(starting(lines, "VSK_SLAB"), expected_slabs());
    // The six curves that are no slab sources stay; the converted ones are gone.
    EXPECT_EQ(starting(lines, "LWPOLYLINE").size(), 6u);
    EXPECT_TRUE(starting(lines, "CIRCLE").empty());
    EXPECT_TRUE(starting(lines, "POLYLINE").empty());
}

TEST(Slab2Poly, SlabsGoBackToPolylinesAndBackToTheSameSlabs) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("model", "slab2poly");
    python(dir, kCurves);
    ASSERT_EQ(cadhost(dir, "curves.dxf", "TPoly2Slab\nALL\n\n").status, 0);
    fs::rename(dir / "out.dxf", dir / "slabs.dxf");

    auto r = cadhost(dir, "slabs.dxf", "TSlab2Poly\nALL\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\n选择平板建筑轮廓:"), std::string::npos) << r.output;
    auto lines = dump(dir, "out.dxf", /*geometry=*/true);
    EXPECT_TRUE(starting(lines, "AUDIT").empty()) << lines.front();
    EXPECT_TRUE(starting(lines, "VSK_SLAB").empty());
    // Every slab's outline as a closed lightweight polyline, with the slab's base and height.
    const std::vector<std::string> polylines = {
        std::string("LWPOLYLINE layer=SUN_BUILD colour=256 elev=3000 thickness=30000 closed=1 "
                    "pts=20000,0,0.5;20000,10000,0;0,10000,0;0,0,0") + kXData,
        "LWPOLYLINE layer=SUN_BUILD colour=256 elev=-1500 thickness=9000 closed=1 "
        "pts=30000,0,0;40000,0,0;40000,10000,0;30000,10000,0",
        "LWPOLYLINE layer=SUN_BUILD colour=256 elev=1500 thickness=20000 closed=1 pts=65000,5000,1;55000,5000,1",
        "LWPOLYLINE layer=SUN_BUILD colour=256 elev=600 thickness=12000 closed=1 pts=70000,0,0;80000,0,0;80000,10000,0",
    };
    auto after = starting(lines, "LWPOLYLINE");
    ASSERT_EQ(after.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(after.end() - 4, after.end()), polylines);

    fs::rename(dir / "out.dxf", dir / "polylines.dxf");
    ASSERT_EQ(cadhost(dir, "polylines.dxf", "TPoly2Slab\nALL\n\n").status, 0);
    EXPECT_EQ(starting(dump(dir, "out.dxf", /*geometry=*/true), "VSK_SLAB"), expected_slabs());
}

TEST(Slab2Poly, ASlabWithoutAnOutlineStaysWhileTheOthersConvert) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("model", "slab2poly_keep");
    python(dir, kCurves);
    ASSERT_EQ(cadhost(dir, "curves.dxf", "TPoly2Slab\nALL\n\n").status, 0);
    // The round slab loses one of its two nodes: no polyline can be made of it.
    python(dir, R"(
doc = ezdxf.readfile("out.dxf")
for e in doc.modelspace().query("VSK_SLAB"):
    tags = e.xtags.get_subclass("TDbSlab")
    codes = [t.code for t in tags]
    i = codes.index(90)
    if tags[i].value == 2:
        tags[i] = ezdxf.lldxf.types.DXFTag(90, 1)
        del tags[i + 3:i + 5]
doc.saveas("broken.dxf")
)");
    auto r = cadhost(dir, "broken.dxf", "TSlab2Poly\nALL\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    auto lines = dump(dir);
    EXPECT_TRUE(starting(lines, "AUDIT").empty()) << lines.front();
    EXPECT_EQ(starting(lines, "VSK_SLAB"),
              std::vector<std::string>{"VSK_SLAB layer=SUN_BUILD colour=256 elev=1500 height=20000 nodes=1 area=0 "
                                       "box=65000,5000,65000,5000"});
    EXPECT_EQ(starting(lines, "LWPOLYLINE").size(), 9u);
}

}  // namespace

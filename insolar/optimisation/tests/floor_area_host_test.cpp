// TEqHCurve and TVolRatio in cadhost on drawings that ezdxf makes, read back by ezdxf: the contours'
// levels, colours, closed state and height data; the floor counts, areas and ratio against sums
// written here; the note; millimetre and metre drawings alike.
#include "../../model/tests/cadhost_run.h"

#include "insolar/optimisation/floor_area.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace insolar_test;

// Slab squares of side 24 m (the triangles' edge limit is 24 m + 1 unit), drawn as thick closed
// polylines and made slabs by TPoly2Slab. A hexagon of six 9 m slabs round a 45 m one, and 200 m
// east a strip of two rows (9, 50, 9 m below; 35, 35 m above), all centres 20 m apart.
std::string contour_site(double unit) {
    return R"(
import math
unit = )" + std::to_string(unit) + R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4 if unit == 1 else 6
doc.header["$LUPREC"] = 0
msp = doc.modelspace()
def slab(x, y, h):
    s = 12000
    msp.add_lwpolyline([((x - s) * unit, (y - s) * unit), ((x + s) * unit, (y - s) * unit),
                        ((x + s) * unit, (y + s) * unit), ((x - s) * unit, (y + s) * unit)],
                       close=True, dxfattribs={"layer": "SUN_BUILD", "thickness": h * unit})
slab(0, 0, 45000)
for k in range(6):
    a = math.radians(60 * k)
    slab(20000 * math.cos(a), 20000 * math.sin(a), 9000)
for x, h in ((0, 9000), (20000, 50000), (40000, 9000)):
    slab(200000 + x, 0, h)
for x in (10000, 30000):
    slab(200000 + x, 17320.508, 35000)
doc.saveas("site.dxf")
)";
}

// Each contour polyline: colour, closed, its "高度" text, on which site (h: hexagon, s: strip).
const char* kContours = R"(
doc = ezdxf.readfile("out.dxf")
auditor = doc.audit()
for e in auditor.errors: print("AUDIT", e)
unit = 1 if doc.header["$INSUNITS"] == 6 else 1000
rows = []
for e in doc.modelspace().query("POLYLINE"):
    xd = dict(e.get_xdata("_INSOLAR")) if e.has_xdata("_INSOLAR") else {}
    texts = [v for c, v in e.get_xdata("_INSOLAR") if c == 1000] if e.has_xdata("_INSOLAR") else []
    x = [v.dxf.location.x for v in e.vertices]
    site = "h" if max(x) < 100 * unit else "s"
    rows.append("%s colour=%d closed=%d layer=%s data=%s fitted=%d" % (site, e.dxf.color, e.is_closed,
                e.dxf.layer, "|".join(texts), int(e.dxf.flags & 4 != 0)))
for r in sorted(rows): print(r)
)";

TEST(FloorArea, ContoursAtEveryIntervalColouredByLevelClosedOnlyWhereTracedClosed) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // The same site in millimetres (interval 15000) and in metres (interval 15): same contours.
    for (double unit : {1.0, 0.001}) {
        const bool metres = unit == 0.001;
        SCOPED_TRACE(metres ? "metres" : "millimetres");
        fs::path dir = fresh_dir("optimisation", metres ? "contours_m" : "contours_mm");
        python(dir, contour_site(unit));
        auto r = cadhost(dir, "site.dxf", std::string("TPoly2Slab\nALL\n\nTEqHCurve\nALL\n\n") + (metres ? "15" : "15000") + "\n");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("\n选择方案优化生成的建筑体块单元<退出>:"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(metres ? "\n输入等高距<3>:" : "\n输入等高距<3000>:"), std::string::npos) << r.output;
        const std::string l1 = metres ? "15" : "15000", l2 = metres ? "30" : "30000", l3 = metres ? "45" : "45000";
        // The hexagon's levels 15 and 30 m close round its top (45 m itself is only the top
        // point); the strip's levels leave the triangulation and stay open. The strip's 15 and
        // 30 m levels only cut off its 9 m corners, one triangle each: two vertices, nothing to
        // fit a spline through; its 45 m level runs round the 50 m slab through three.
        const std::string expected = "h colour=1 closed=1 layer=SUN_SHADOW data=高度|" + l1 + " fitted=1\n" +
                                     "h colour=2 closed=1 layer=SUN_SHADOW data=高度|" + l2 + " fitted=1\n" +
                                     "s colour=1 closed=0 layer=SUN_SHADOW data=高度|" + l1 + " fitted=0\n" +
                                     "s colour=1 closed=0 layer=SUN_SHADOW data=高度|" + l1 + " fitted=0\n" +
                                     "s colour=2 closed=0 layer=SUN_SHADOW data=高度|" + l2 + " fitted=0\n" +
                                     "s colour=2 closed=0 layer=SUN_SHADOW data=高度|" + l2 + " fitted=0\n" +
                                     "s colour=3 closed=0 layer=SUN_SHADOW data=高度|" + l3 + " fitted=1\n";
        EXPECT_EQ(python(dir, kContours), expected);
    }
}

TEST(FloorArea, ContourPromptsRefuseNonPositiveIntervalsAndCancelWritesNothing) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("optimisation", "contours_cancel");
    python(dir, contour_site(1));
    // 0 and -5 are asked again; then the interval prompt is cancelled; a second run cancels the
    // selection. Nothing is drawn.
    auto r = cadhost(dir, "site.dxf", "TPoly2Slab\nALL\n\nTEqHCurve\nALL\n\n0\n-5\n@ESC\nTEqHCurve\n@ESC\n");
    ASSERT_EQ(r.status, 0) << r.output;
    std::string::size_type at = 0;
    int refused = 0;
    while ((at = r.output.find("\n输入值必须为正且非零", at)) != std::string::npos) ++refused, ++at;
    EXPECT_EQ(refused, 2) << r.output;
    EXPECT_EQ(python(dir, kContours), "");
}

// A 100 m square planning boundary and a second closed polyline drawn with linetype generation
// (flags 129), which is not offered; slabs of 20 x 10 m (200 m²) at heights 10, 10.5, 0.8 and
// 3.9 m: 3, 4, 0 and 1 floors at 3 m.
std::string ratio_site(double unit, bool flat_boundary = false) {
    return R"(
unit = )" + std::to_string(unit) + R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 6 if unit < 1 else 4
doc.header["$LUPREC"] = 0
msp = doc.modelspace()
def pts(p): return [(x * unit, y * unit) for x, y in p]
msp.add_lwpolyline(pts([(0, 0), (100000, 0), (100000, 100000), (0, 100000)]), close=True)
g = msp.add_lwpolyline(pts([(-50000, 0), (-10000, 0), (-10000, 40000)]), close=True)
g.dxf.flags = 129
)" + (flat_boundary ? "msp.add_lwpolyline(pts([(0, -20000), (50000, -20000), (100000, -20000)]), close=True)\n" : "") + R"(
for k, h in enumerate((10000, 10500, 800, 3900)):
    x = 5000 + 25000 * k
    msp.add_lwpolyline(pts([(x, 5000), (x + 20000, 5000), (x + 20000, 15000), (x, 15000)]), close=True,
                       dxfattribs={"layer": "SUN_BUILD", "thickness": h * unit})
doc.saveas("site.dxf")
)";
}

// The multiline notes: location, height, line spacing, style and text.
const char* kNotes = R"(
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors: print("AUDIT", e)
for e in doc.modelspace().query("VSK_MTEXT"):
    v = dict((t.code, t.value) for t in e.xtags.get_subclass("TDbMText"))
    print("at=%g,%g height=%g space=%g style=%s" % (v[10][0], v[10][1], v[40], v[44], v.get(7, "")))
    print(repr(v[1].replace("\\n", "\n")))
)";

TEST(FloorArea, RatioCountsWholeFloorsPlusARemainderOverAMetreInMillimetresAndMetres) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    for (double unit : {1.0, 0.001}) {
        const bool metres = unit < 1;
        SCOPED_TRACE(metres ? "metres" : "millimetres");
        fs::path dir = fresh_dir("optimisation", metres ? "ratio_m" : "ratio_mm");
        python(dir, ratio_site(unit));
        const std::string p = metres ? "-20,20\n0,50\n" : "-20000,20000\n0,50000\n";
        // The flags-129 polyline is picked first and refused; the boundary; every slab; 0 is
        // refused; Enter takes the stored 3 m.
        auto r = cadhost(dir, "site.dxf", "TPoly2Slab\nALL\n\nTVolRatio\n" + p + "ALL\n\n0\n\n@OK\n");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("\n请选择闭合多段线限定规划区域边界<退出>:"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("\n请选择规划区域内的平板建筑:"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(metres ? "\n请输入层高<3>:" : "\n请输入层高<3000>:"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("\n输入值必须为正且非零"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("计算结果"), std::string::npos) << r.output;
        // 10000 m² of site; (3 + 4 + 0 + 1) floors of 200 m².
        for (const char* figure : {"\"10000.00\"", "\"1600.00\"", "\"3.00\"", "\"0.16\""})
            EXPECT_NE(r.output.find(figure), std::string::npos) << figure << "\n" << r.output;
        EXPECT_EQ(python(dir, kNotes), "");
    }
}

// A round slab of radius 9 m, 31 m high (10 floors of 3 m, the last metre no floor), in a 100 m
// square boundary: drawn as a CIRCLE, as a polyline of four quarter arcs and as one of two half
// arcs (its two vertices north and south of the centre), each made a slab by TPoly2Slab. Every
// drawing gives 10 x pi x 81 = 2,544.69 m² (worked out here from the closed form) and the ratio
// 0.25, in millimetres and in metres.
TEST(FloorArea, ARoundSlabCountsTheAreaOfItsCircleHoweverItIsDrawn) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const double pi = 3.14159265358979323846;
    const double area = 10 * pi * 81;
    char figure[32];
    std::snprintf(figure, sizeof figure, "\"%.2f\"", area);
    ASSERT_EQ(std::string(figure), "\"2544.69\"");
    std::snprintf(figure, sizeof figure, "\"%.2f\"", area / 10000);
    ASSERT_EQ(std::string(figure), "\"0.25\"");
    const char* shapes[] = {
        "msp.add_circle((50000 * unit, 50000 * unit), 9000 * unit, dxfattribs=building)",
        "q = math.tan(math.pi / 8)\n"
        "msp.add_lwpolyline([(x * unit, y * unit, q) for x, y in ((59000, 50000), (50000, 59000), (41000, 50000), (50000, 41000))],"
        " format='xyb', close=True, dxfattribs=building)",
        "msp.add_lwpolyline([(50000 * unit, 41000 * unit, 1), (50000 * unit, 59000 * unit, 1)], format='xyb', close=True,"
        " dxfattribs=building)",
    };
    for (double unit : {1.0, 0.001}) {
        const bool metres = unit < 1;
        for (const char* shape : shapes) {
            SCOPED_TRACE(std::string(metres ? "metres: " : "millimetres: ") + shape);
            fs::path dir = fresh_dir("optimisation", metres ? "ratio_round_m" : "ratio_round_mm");
            python(dir, R"(
import math
unit = )" + std::to_string(unit) + R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 6 if unit < 1 else 4
doc.header["$LUPREC"] = 0
msp = doc.modelspace()
msp.add_lwpolyline([(x * unit, y * unit) for x, y in ((0, 0), (100000, 0), (100000, 100000), (0, 100000))], close=True)
building = {"layer": "SUN_BUILD", "thickness": 31000 * unit}
)" + shape + R"(
doc.saveas("site.dxf")
)");
            auto r = cadhost(dir, "site.dxf",
                             std::string("TPoly2Slab\nALL\n\nTVolRatio\n") + (metres ? "0,50\n" : "0,50000\n") + "ALL\n\n\n@OK\n");
            ASSERT_EQ(r.status, 0) << r.output;
            for (const char* figure : {"\"10000.00\"", "\"2544.69\"", "\"3.00\"", "\"0.25\""})
                EXPECT_NE(r.output.find(figure), std::string::npos) << figure << "\n" << r.output;
            // One slab, two vertices or four, as drawn.
            const std::string slabs = python(dir, R"(
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors: print("AUDIT", e)
print(len(doc.modelspace().query("VSK_SLAB")), len(doc.modelspace().query("CIRCLE LWPOLYLINE[layer=='SUN_BUILD']")))
)");
            EXPECT_EQ(slabs, "1 0\n") << r.output;
        }
    }
}

TEST(FloorArea, FloorsTable) {
    using insolar::optimisation::floors_of;
    struct Case {
        double thickness, floor_height;
        int floors;
    };
    const Case cases[] = {{10000, 3000, 3}, {10500, 3000, 4}, {800, 3000, 0}, {3900, 3000, 1},
                          {9000, 3000, 3}, {4000, 3000, 1}, {4001, 3000, 2}, {10.5, 3, 4}};
    for (const Case& c : cases) {
        const double metre = c.floor_height < 100 ? 1 : 1000;
        EXPECT_EQ(floors_of(c.thickness, c.floor_height, metre), c.floors) << c.thickness << " / " << c.floor_height;
    }
}

TEST(FloorArea, MarkWritesTheNoteAtThePickedPointAndACancelledPointWritesNothing) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("optimisation", "ratio_mark");
    python(dir, ratio_site(1));
    auto r = cadhost(dir, "site.dxf",
                     "TPoly2Slab\nALL\n\nTVolRatio\n0,50000\nALL\n\n3000\n@1282\n0,120000\n"
                     "TVolRatio\n0,50000\nALL\n\n\n@1282\n@ESC\n",
                     {}, "--plain plain.dxf");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\n左上角"), std::string::npos) << r.output;
    // The site area is labelled as the dialog labels it; "m^U2^U" is square metres.
    const std::string note = python(dir, kNotes);
    EXPECT_EQ(note, "at=0,120000 height=3.5 space=0.875 style=Standard\n"
                    "'总用地面积：     10000.00 m^U2^U\\n地上建筑总面积：1600.00 m^U2^U\\n设计层高：       3.00 m\\n"
                    "容积率：         0.16\\n'\n")
        << r.output;
    // As any CAD program (and the plot) shows it: four lines of text, the square metres as m².
    const std::string plain = python(dir, R"(
doc = ezdxf.readfile("plain.dxf")
for e in doc.audit().errors: print("AUDIT", e)
for t in doc.modelspace().query("TEXT"):
    if t.dxf.insert.y > 100000: print(t.dxf.text)
)");
    EXPECT_EQ(plain, "总用地面积：     10000.00 m²\n地上建筑总面积：1600.00 m²\n设计层高：       3.00 m\n容积率：         0.16\n")
        << r.output;
}

TEST(FloorArea, ABoundaryWithoutAreaAndCancelsEndTheCommand) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("optimisation", "ratio_flat");
    python(dir, ratio_site(1, /*flat_boundary=*/true));
    auto r = cadhost(dir, "site.dxf",
                     "TPoly2Slab\nALL\n\nTVolRatio\n50000,-20000\nALL\n\n\n"
                     "TVolRatio\n@ESC\nTVolRatio\n0,50000\n@ESC\nTVolRatio\n0,50000\nALL\n\n@ESC\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\n规划区域边界的面积为零，无法计算容积率!"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("计算结果"), std::string::npos) << r.output;
    EXPECT_EQ(python(dir, kNotes), "");
}

}  // namespace

namespace {

using namespace insolar_test;

// The bundled sample: samples/road.scr, then samples/far.scr, as scripts/demo runs them.
TEST(FloorArea, SampleWritesTheRoadsRatioNoteAndContours) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const fs::path source(SUITE_SOURCE_DIR);
    fs::path dir = fresh_dir("optimisation", "sample_far");
    fs::copy_file(source / "samples/road.dxf", dir / "road.dxf");
    auto r = cadhost(dir, "road.dxf", read_sample("road.scr") + read_sample("far.scr"), source / "support",
                     "--plain plain.dxf");
    ASSERT_EQ(r.status, 0) << r.output;
    // 123 x 75 m of site; 1# 18 floors of 54 x 12 m, 2# 11 of 36 x 13, 3# and 4# 6 of 45 x 12 and
    // 30 x 12, 5# 3 of 15 x 24.
    const double total = 18 * 648 + 11 * 468 + 6 * 540 + 6 * 360 + 3 * 360;
    EXPECT_EQ(total, 23292);
    for (const char* figure : {"\"9225.00\"", "\"23292.00\"", "\"2.52\""})
        EXPECT_NE(r.output.find(figure), std::string::npos) << figure << "\n" << r.output;
    const std::string plain = python(dir, R"(
from collections import Counter
for name in ("out.dxf", "plain.dxf"):
    doc = ezdxf.readfile(name)
    for e in doc.audit().errors: print("AUDIT", name, e)
doc = ezdxf.readfile("plain.dxf")
msp = doc.modelspace()
print("contours", len(msp.query("POLYLINE[layer=='SUN_SHADOW']")))
for e in msp.query("TEXT"):
    if e.dxf.text.startswith("容积率"): print(e.dxf.text)
)");
    // Between 2# (33 m), 4# (18 m) and 5# (9 m): the levels 12, 24 and 30 m.
    EXPECT_EQ(plain, "contours 4\n容积率：         2.52\n");
}

}  // namespace

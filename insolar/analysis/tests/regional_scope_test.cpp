// The regional range commands and the number band in cadhost on drawings that ezdxf makes, read
// back by ezdxf (audit, the range region's vertices from its ACIS data, the bands' vertices).
#include "cadhost_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;

// A 20 m x 10 m building 60 m tall at the origin, in millimetres (`units` 4) or metres (6).
std::string site(int units) {
    const double k = units == 6 ? 0.001 : 1;
    char buf[512];
    std::snprintf(buf, sizeof buf, R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = %d
doc.layers.add("SUN_BUILD")
msp = doc.modelspace()
msp.add_lwpolyline([(0, 0), (%g, 0), (%g, %g), (0, %g)], close=True,
                   dxfattribs={"layer": "SUN_BUILD", "thickness": %g})
doc.saveas("site.dxf")
)",
                  units, 20000 * k, 20000 * k, 10000 * k, 10000 * k, 60000 * k);
    return buf;
}

/// What the range command left on SUN_SHADOW: "OUT" with the kinds there, "BOX xmin ymin xmax
/// ymax" of the region's vertices as ezdxf reads its ACIS data, and "YS" the y values of its
/// vertices at the box's west and east ends; the audit's errors first.
std::vector<std::string> shadow_layer(const fs::path& dir) {
    const std::string out = python(dir, R"(
from ezdxf.acis import api
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors:
    print("AUDIT", e.message)
kinds = sorted(set(e.dxftype() for e in doc.modelspace() if e.dxf.layer == "SUN_SHADOW"))
print("OUT", " ".join(kinds))
pts = set()
for e in doc.modelspace().query("REGION"):
    for body in api.load_dxf(e):
        for mesh in api.mesh_from_body(body):
            pts |= set((round(v.x, 3), round(v.y, 3)) for v in mesh.vertices)
if pts:
    x0, x1 = min(p[0] for p in pts), max(p[0] for p in pts)
    print("BOX %.3f %.3f %.3f %.3f" % (x0, min(p[1] for p in pts), x1, max(p[1] for p in pts)))
    print("YS", " ".join("%.3f" % p[1] for p in sorted(pts) if p[0] in (x0, x1)))
)");
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(RegionalScope, ObjectAndSubjectRangesOfABuildingInMillimetresAndMetres) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        int units;
        const char* command;
        const char* box;
    } cases[] = {
        // Beijing, winter solstice, 9:00 to 15:00: the reach is 30 m east and west; the north edge
        // 78 m beyond the building, above the ends of the morning and evening sun lines.
        {"object range, millimetres", 4, "TNJClientScope", "BOX -30000.000 0.000 50000.000 88000.000"},
        {"object range, metres", 6, "TNJClientScope", "BOX -30.000 0.000 50.000 88.000"},
        // The high-rise neighbours' default 100 m: a reach of 50 m and the south edge 130 m away.
        {"subject range, millimetres", 4, "TNJShadowScope", "BOX -50000.000 -130000.000 70000.000 10000.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dir = fresh_dir("regional_scope", std::string(c.command) + std::to_string(c.units));
        python(dir, site(c.units));
        fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "support" / "zone.dbf", dir / "config" / "zone.dbf");
        const std::string window = c.units == 6 ? "W -1,-1 21,11\n\n" : "W -1000,-1000 21000,11000\n\n";
        auto r = cadhost(dir, "site.dxf",
                         std::string(c.command) + "\n@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@OK\n" + window);
        ASSERT_EQ(r.status, 0) << r.output;
        const auto lines = shadow_layer(dir);
        EXPECT_TRUE(starting(lines, "AUDIT").empty()) << lines.front();
        EXPECT_EQ(starting(lines, "OUT"), std::vector<std::string>{"OUT REGION"}) << r.output;
        EXPECT_EQ(starting(lines, "BOX"), std::vector<std::string>{c.box}) << r.output;
        // Four corners at the two ends: the far edge and the sun lines' ends, these level with
        // each other (morning and evening mirror each other about noon).
        const auto ys = starting(lines, "YS");
        ASSERT_EQ(ys.size(), 1u);
        double y[4] = {0, 0, 0, 0};
        ASSERT_EQ(std::sscanf(ys[0].c_str(), "YS %lf %lf %lf %lf", &y[0], &y[1], &y[2], &y[3]), 4) << ys[0];
        EXPECT_NEAR(y[0], y[2], 0.002);
        EXPECT_NEAR(y[1], y[3], 0.002);
    }
}

// A round tower drawn as a CIRCLE (radius 9 m, 60 m high): its outline is two nodes joined by two
// half arcs, whose chords enclose nothing. Its object range and its subject range are regions that
// walk its half arc between the nodes nearest the sun lines (west and east of the centre): the
// south half in the object range, the north half in the subject range, as one curved edge each
// (ezdxf cannot read the curve of an arc's edge; the other edges are straight); the reaches are
// 30 m (60 m x 0.5) and 50 m (the default high-rise 100 m), the far edges 78 m beyond the top and
// 130 m before the bottom. The control lines keep off the tower's footprint.
TEST(RegionalScope, ARoundTowersRangesWalkItsArcsAndItsControlLinesKeepOffIt) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::string tower = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.layers.add("SUN_BUILD")
doc.modelspace().add_circle((0, 0), 9000, dxfattribs={"layer": "SUN_BUILD", "thickness": 60000})
doc.saveas("site.dxf")
)";
    struct Case {
        const char* command;
        const char* loop;   // the loop's edges: "C" curved or "S" straight, and the end vertices
    } cases[] = {
        {"TNJClientScope", "C -9000,0 S 9000,0 S 39000,? S 39000,87000 S -39000,87000 S -39000,?"},
        {"TNJShadowScope", "C 9000,0 S -9000,0 S -59000,? S -59000,-139000 S 59000,-139000 S 59000,?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        auto dir = fresh_dir("regional_scope", std::string("round_") + c.command);
        python(dir, tower);
        fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "support" / "zone.dbf", dir / "config" / "zone.dbf");
        auto r = cadhost(dir, "site.dxf",
                         std::string(c.command) + "\n@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@OK\n"
                                                  "W -10000,-10000 10000,10000\n\n");
        ASSERT_EQ(r.status, 0) << r.output;
        // The sun lines' ends (marked ?) depend on the sun of the day; the rest is exact.
        const std::string out = python(dir, R"(
from ezdxf.acis import api
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors:
    print("AUDIT", e.message)
for e in doc.modelspace().query("REGION"):
    for body in api.load_dxf(e):
        for lump in body.lumps():
            for shell in lump.shells():
                for face in shell.faces():
                    for loop in face.loops():
                        edges = []
                        for co in loop.coedges():
                            v = (co.edge.end_vertex if co.sense else co.edge.start_vertex).point.location
                            y = "%.0f" % v.y if abs(v.x) < 10000 or abs(v.y) > 80000 else "?"
                            kind = "S" if type(co.edge.curve).__name__ == "StraightCurve" else "C"
                            edges.append("%s %.0f,%s" % (kind, v.x, y))
                        print("LOOP", e.dxf.layer, " ".join(edges))
)");
        EXPECT_EQ(out, std::string("LOOP SUN_SHADOW ") + c.loop + "\n") << r.output;
    }
    // The control lines: no vertex inside the tower.
    auto dir = fresh_dir("regional_scope", "round_curve");
    python(dir, tower);
    fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "support" / "zone.dbf", dir / "config" / "zone.dbf");
    auto r = cadhost(dir, "site.dxf",
                     "TNJTimeCurve\n@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@1275=0\n@OK\n"
                     "W -10000,-10000 10000,10000\n\n-40000,-40000\n40000,60000\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string out = python(dir, R"(
import math
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors:
    print("AUDIT", e.message)
lines = [e for e in doc.modelspace().query("LWPOLYLINE") if e.dxf.layer == "SUN_SHADOW"]
inside = sum(1 for e in lines for x, y in e.get_points("xy") if math.hypot(x, y) < 9000 - 1)
print("LINES", len(lines), "INSIDE", inside)
)");
    EXPECT_EQ(out, "LINES 2 INSIDE 0\n") << r.output;
}

TEST(RegionalScope, AnObstructionWithoutARoofOutlineIsSkippedWithItsWarning) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // Beside the building a lone upright face 40 m east: in plan it is a line, no outline. The
    // command warns, leaves it out and draws the building's range as without it.
    auto dir = fresh_dir("regional_scope", "no_roof");
    python(dir, site(4) + R"(
doc = ezdxf.readfile("site.dxf")
doc.layers.add("3D_WALL")
doc.modelspace().add_3dface([(60000, 0, 0), (70000, 0, 0), (70000, 0, 20000), (60000, 0, 20000)],
                            dxfattribs={"layer": "3D_WALL"})
doc.saveas("site.dxf")
)");
    fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "support" / "zone.dbf", dir / "config" / "zone.dbf");
    auto r = cadhost(dir, "site.dxf",
                     "TNJClientScope\n@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@OK\nW -1000,-1000 71000,21000\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("警告：不能搜索出选定的屋顶轮廓!"), std::string::npos) << r.output;
    const auto lines = shadow_layer(dir);
    EXPECT_TRUE(starting(lines, "AUDIT").empty()) << lines.front();
    EXPECT_EQ(starting(lines, "OUT"), std::vector<std::string>{"OUT REGION"}) << r.output;
    EXPECT_EQ(starting(lines, "BOX"), std::vector<std::string>{"BOX -30000.000 0.000 50000.000 88000.000"});
}

TEST(RegionalScope, BandsJoinTwoNumbersInTheFirstNumbersColourAndLayer) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        int units;
        double k;
    } cases[] = {{"millimetres", 4, 1}, {"metres", 6, 0.001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dir = fresh_dir("regional_scope", std::string("band_") + c.name);
        char fixture[1024];
        // "2.5" left-aligned at the origin, green on NUMS; "3.0" centred on (10 m, 4 m); a line
        // that is not a number.
        std::snprintf(fixture, sizeof fixture, R"(
from ezdxf.enums import TextEntityAlignment
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = %d
doc.layers.add("NUMS")
msp = doc.modelspace()
msp.add_text("2.5", dxfattribs={"layer": "NUMS", "color": 3, "height": %g, "insert": (0, 0)})
msp.add_text("3.0", dxfattribs={"height": %g}).set_placement((%g, %g), align=TextEntityAlignment.MIDDLE_CENTER)
msp.add_line((0, %g), (%g, %g))
doc.saveas("numbers.dxf")
)",
                      c.units, 500 * c.k, 500 * c.k, 10000 * c.k, 4000 * c.k, 8000 * c.k, 5000 * c.k, 8000 * c.k);
        python(dir, fixture);
        auto pt = [&](double x, double y) {
            char b[64];
            std::snprintf(b, sizeof b, "%g,%g\n", x * c.k, y * c.k);
            return std::string(b);
        };
        // A pick on the line asks again; a point with no number near asks again; then the band to
        // the number whose strokes the small window round the point crosses;
        // then the band drawn back from the centred number (picked off the first band's end) to the
        // left-aligned one, which it meets at its insertion point; escape ends.
        const std::string script = "TDrawPLine\n" + pt(2500, 8000) + pt(100, 100) + pt(30000, 30000) +
                                   pt(9700, 4000) + pt(10300, 4200) + pt(100, 100) + "@ESC\n";
        auto r = cadhost(dir, "numbers.dxf", script);
        ASSERT_EQ(r.status, 0) << r.output;
        size_t asks = 0;
        for (size_t at = r.output.find("请选择数字!"); at != std::string::npos; at = r.output.find("请选择数字!", at + 1)) ++asks;
        EXPECT_EQ(asks, 2u) << r.output;
        const std::string out = python(dir, R"(
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors:
    print("AUDIT", e.message)
for e in doc.modelspace().query("LWPOLYLINE"):
    pts = list(e.get_points())
    print("BAND %s %d %s" % (e.dxf.layer, e.dxf.color, " ".join("%.4f,%.4f,%.4f,%.4f" % (p[0], p[1], p[2], p[3]) for p in pts)))
)");
        const double w = 200 * c.k;
        char band1[256], band2[256];
        std::snprintf(band1, sizeof band1, "BAND NUMS 3 0.0000,0.0000,%.4f,%.4f %.4f,%.4f,%.4f,%.4f", w, w, 10000 * c.k,
                      4000 * c.k, w, w);
        std::snprintf(band2, sizeof band2, "BAND 0 256 %.4f,%.4f,%.4f,%.4f 0.0000,0.0000,%.4f,%.4f", 10000 * c.k,
                      4000 * c.k, w, w, w, w);
        EXPECT_EQ(out, std::string(band1) + "\n" + band2 + "\n");
    }
}

TEST(RegionalScope, CancelledDialogsAndSelectionsEndQuietly) {
    auto dir = fresh_dir("regional_scope", "cancel");
    python(dir, site(4));
    // Each range command cancelled in its dialog and at its selection: the drawing keeps only the
    // building.
    auto r = cadhost(dir, "site.dxf",
                     "TNJClientScope\n@CANCEL\nTNJShadowScope\n@CANCEL\nTNJClientScope\n@OK\n@ESC\n"
                     "TNJShadowScope\n@OK\n@ESC\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string out = python(dir, R"(
doc = ezdxf.readfile("out.dxf")
print(sorted(e.dxftype() for e in doc.modelspace()))
)");
    EXPECT_EQ(out, "['LWPOLYLINE']\n") << r.output;
}

/// The control lines on SUN_SHADOW: one line each, "TYPE colour flags x,y x,y ..." (flags: the
/// POLYLINE's, 0 for light polylines), and "INSIDE n", the vertices strictly inside the building.
std::vector<std::string> control_lines(const fs::path& dir) {
    const std::string out = python(dir, R"(
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors:
    print("AUDIT", e.message)
inside = 0
for e in doc.modelspace():
    if e.dxf.layer != "SUN_SHADOW":
        continue
    if e.dxftype() == "POLYLINE":
        pts, flags = [(p[0], p[1]) for p in e.points()], e.dxf.flags
    else:
        pts, flags = [(p[0], p[1]) for p in e.get_points("xy")], 0
    inside += sum(1 for x, y in pts if 1e-6 < x < 20000 - 1e-6 and 1e-6 < y < 10000 - 1e-6)
    print(e.dxftype(), e.dxf.color, flags, " ".join("%.3f,%.3f" % p for p in pts))
print("INSIDE", inside)
)");
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(RegionalScope, ControlLinesAtTheirThresholdsInTheirColoursOffTheBuilding) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        const char* dialog;   // lines for the dialog before @OK
        std::vector<std::string> kinds;   // "TYPE colour" of each line drawn, in order
    } cases[] = {
        {"both sets, smoothed", "", {"POLYLINE 2", "POLYLINE 1"}},
        {"both sets, plain", "@1275=0\n", {"LWPOLYLINE 2", "LWPOLYLINE 1"}},
        {"continuous only", "@1275=0\n@1273=0\n", {"LWPOLYLINE 1"}},
        {"none", "@1273=0\n@1274=0\n", {}},
        {"1.5 hours", "@1275=0\n@1274=0\n@1236=1.5\n", {"LWPOLYLINE 2"}},
        {"90 minutes", "@1275=0\n@1274=0\n@1236=90\n@1269\n", {"LWPOLYLINE 2"}},
    };
    std::map<std::string, std::vector<std::string>> drawn;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dir = fresh_dir("regional_scope", std::string("curve_") + std::to_string(&c - cases));
        python(dir, site(4));
        fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "support" / "zone.dbf", dir / "config" / "zone.dbf");
        auto r = cadhost(dir, "site.dxf",
                         std::string("TNJTimeCurve\n@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n") + c.dialog +
                             "@OK\nW -1000,-1000 21000,11000\n\n-30000,-30000\n50000,60000\n");
        ASSERT_EQ(r.status, 0) << r.output;
        const auto lines = control_lines(dir);
        EXPECT_TRUE(starting(lines, "AUDIT").empty()) << lines.front();
        EXPECT_EQ(starting(lines, "INSIDE"), std::vector<std::string>{"INSIDE 0"});
        std::vector<std::string> kinds;
        for (const auto& l : lines) {
            if (l.rfind("POLYLINE", 0) != 0 && l.rfind("LWPOLYLINE", 0) != 0) continue;
            std::istringstream in(l);
            std::string type, colour;
            int flags = 0;
            in >> type >> colour >> flags;
            kinds.push_back(type + " " + colour);
            if (type == "POLYLINE") EXPECT_TRUE(flags & 4) << "spline-fitted: " << l;
            drawn[c.name].push_back(l);
        }
        EXPECT_EQ(kinds, c.kinds);
    }
    // A threshold in minutes is the same line as in hours.
    EXPECT_EQ(drawn["90 minutes"], drawn["1.5 hours"]);
    ASSERT_EQ(drawn["1.5 hours"].size(), 1u);
    ASSERT_EQ(drawn["both sets, plain"].size(), 2u);
    EXPECT_NE(drawn["1.5 hours"][0], drawn["both sets, plain"][0]);   // not the 2-hour line
}

TEST(RegionalScope, TheSampleDrawsTheRoadsRangesAndControlLines) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    auto dir = fresh_dir("regional_scope", "sample");
    const fs::path support = fs::path(SUITE_SOURCE_DIR) / "support";
    auto road = cadhost(dir, quoted(fs::path(SUITE_SOURCE_DIR) / "samples" / "road.dxf"), read_sample("road.scr"), support);
    ASSERT_EQ(road.status, 0) << road.output;
    fs::rename(dir / "out.dxf", dir / "road.dxf");
    auto r = cadhost(dir, "road.dxf", read_sample("regional.scr"), support);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string out = python(dir, R"(
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors:
    print("AUDIT", e.message)
print("REGIONS", len(doc.modelspace().query('REGION[layer=="SUN_SHADOW"]')))
print("COLOURS", sorted(set(e.dxf.color for e in doc.modelspace().query('POLYLINE[layer=="SUN_SHADOW"]'))))
)");
    // The united object range of 1# and 2#, the subject range of 3#, and control lines of both kinds.
    EXPECT_EQ(out, "REGIONS 2\nCOLOURS [1, 2]\n") << r.output;
}

TEST(RegionalScope, ControlLineVerticesLieWhereTheEnginesTableMeetsTheThreshold) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // The 2-hour control line of total sunlight; then, in a drawing of its own, the engine's table
    // over the same window and grid as the equal-hour command's number grid writes it (a clock
    // label at every node). Each vertex of the line must lie where bilinear interpolation of that
    // table over its cell gives 2 hours: within 2 minutes, the labels' rounding (half a minute at
    // each corner) with room for the tracer placing vertices on the cells' edges.
    const std::string place = "@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@计算精度=10\n@网格大小=1000\n";
    const std::string window = "-30000,-30000\n50000,60000\n";
    auto curve = fresh_dir("regional_scope", "curve_bilinear");
    python(curve, site(4));
    fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "support" / "zone.dbf", curve / "config" / "zone.dbf");
    auto r = cadhost(curve, "site.dxf",
                     "TNJTimeCurve\n" + place + "@1275=0\n@1274=0\n@1236=2\n@OK\nW -1000,-1000 21000,11000\n\n" + window);
    ASSERT_EQ(r.status, 0) << r.output;
    auto table = fresh_dir("regional_scope", "curve_bilinear_table");
    python(table, site(4));
    fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "support" / "zone.dbf", table / "config" / "zone.dbf");
    r = cadhost(table, "site.dxf",
                "TSunEqCurve\n" + place + "@1016=2\n@1275=0\n@1272=1\n@1008=1\n@OK\nALL\n\n" + window);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string out = python(table, "CURVE = " + quoted(curve / "out.dxf") + R"(
table = {}
for t in ezdxf.readfile("out.dxf").modelspace().query("TEXT"):
    if t.dxf.layer != "QV_GRID":
        continue
    h, m = t.dxf.text.split(":")
    table[(round((t.dxf.insert[0] + 30000) / 1000), round((t.dxf.insert[1] + 30000) / 1000))] = int(h) + int(m) / 60
print("NODES", len(table))
doc = ezdxf.readfile(CURVE)
for e in doc.audit().errors:
    print("AUDIT", e.message)
checked = worst = 0
for e in doc.modelspace().query("LWPOLYLINE"):
    if e.dxf.layer != "SUN_SHADOW" or e.dxf.color != 2:
        continue
    for x, y in e.get_points("xy"):
        u, v = (x + 30000) / 1000, (y + 30000) / 1000
        i, j = min(int(u), 79), min(int(v), 89)
        corners = [table.get(k) for k in ((i, j), (i + 1, j), (i, j + 1), (i + 1, j + 1))]
        if None in corners:
            continue
        fu, fv = u - i, v - j
        b = (corners[0] * (1 - fu) * (1 - fv) + corners[1] * fu * (1 - fv) + corners[2] * (1 - fu) * fv +
             corners[3] * fu * fv)
        checked += 1
        worst = max(worst, abs(b - 2))
print("CHECKED", checked)
print("WORST %.4f" % worst)
)");
    std::istringstream in(out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_TRUE(starting(lines, "AUDIT").empty()) << out;
    const auto nodes = starting(lines, "NODES ");   // 81 x 91 less the footprint
    ASSERT_EQ(nodes.size(), 1u) << out;
    EXPECT_GT(std::stoi(nodes[0].substr(6)), 7000) << out;
    const auto checked = starting(lines, "CHECKED ");
    ASSERT_EQ(checked.size(), 1u) << out;
    EXPECT_GT(std::stoi(checked[0].substr(8)), 20) << out;
    const auto worst = starting(lines, "WORST ");
    ASSERT_EQ(worst.size(), 1u) << out;
    EXPECT_LT(std::stod(worst[0].substr(6)), 2.0 / 60) << out;
}

TEST(RegionalScope, ABreakWhileTheEngineRunsDrawsNoControlLines) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // The engine looks for a break as its shadows begin and as its nodes begin (and every few
    // milliseconds in between): the second look stops it in its node phase on a small run, and
    // nothing is traced from the half-filled table, nor at any look before.
    for (const char* when : {"@BREAK\n", "@BREAK 2\n"}) {
        SCOPED_TRACE(when);
        auto dir = fresh_dir("regional_scope", std::string("curve_break_") + (when[6] == '\n' ? "1" : "2"));
        python(dir, site(4));
        fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "support" / "zone.dbf", dir / "config" / "zone.dbf");
        auto r = cadhost(dir, "site.dxf",
                         std::string("TNJTimeCurve\n@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@1275=0\n@1274=0\n"
                                     "@OK\nW -1000,-1000 21000,11000\n\n-30000,-30000\n50000,60000\n") + when);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("*Break*"), std::string::npos) << r.output;
        const auto lines = control_lines(dir);
        EXPECT_EQ(lines, std::vector<std::string>{"INSIDE 0"}) << r.output;
    }
}

}  // namespace

// The micro-region method of TSunEqCurve in cadhost, against shadows worked out in the test from
// the closed-form sun (shapely for the polygons): the union of all step shadows for a level of the
// whole period, and the sunlight of random points against the curves of shorter levels.
#include "cadhost_run.h"
#include "equal_hour_py.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;

// A building is a box (x0, y0, x1, y1, height) or a convex footprint with its height (points, height).
const char* kFootprint = R"(
def footprint(b):
    if len(b) == 5:
        x0, y0, x1, y1, h = b
        return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)], h
    return b
)";

// Two boxes: A 20 x 10 m, 30 m high; B 10 x 20 m, 20 m high, east of it.
const char* kSite = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.layers.add("SUN_BUILD")
msp = doc.modelspace()
for b in BOXES:
    pts, h = footprint(b)
    p = msp.add_lwpolyline(pts, close=True, dxfattribs={"layer": "SUN_BUILD"})
    p.dxf.thickness = h
doc.saveas("site.dxf")
)";
const char* kBoxes = "BOXES = [(0, 0, 20000, 10000, 30000), (40000, -5000, 50000, 15000, 20000)]\n";

// The step shadows of the boxes by the closed-form sun: the hull of the footprint and the
// footprint moved by the shadow of its top. Beijing (39.9042° as the place list of the dialog has
// it), winter solstice, 9:00 to 15:00.
const std::string kShadows = std::string(insolar_test::kSunPy) + R"(
from shapely.geometry import Polygon, Point, MultiPolygon
from shapely.ops import unary_union
def step_shadows(minute):
    h, a = sun(minute)
    if h <= 0:
        return None
    out = []
    for b in BOXES:
        pts, H = footprint(b)
        dx, dy = H / math.tan(h) * math.sin(a), H / math.tan(h) * math.cos(a)
        out.append(MultiPolygon([Polygon(pts), Polygon([(x + dx, y + dy) for x, y in pts])]).convex_hull)
    return out
)" + insolar_test::kStepLoopPy;

// The REGION entities of out.dxf on SUN_SHADOW as "REGION area" (faces from ezdxf's ACIS reader,
// the largest loop of a face its outline and the others its holes), the audit, the note and the
// closed polylines as "CURVE colour value group" with "V x y" lines.
const char* kRead = R"(
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors:
    print("AUDIT", e.message)
for region in doc.modelspace().query("REGION"):
    print("REGION %s %.1f" % (region.dxf.layer, region_area(region)))
groups = {}
for name, group in doc.groups:
    for e in group:
        groups[e.dxf.handle] = name
for e in doc.modelspace().query("LWPOLYLINE"):
    if e.dxf.layer == "SUN_BUILD":
        continue
    x = e.get_xdata("_INSOLAR") if e.has_xdata("_INSOLAR") else []
    print("CURVE %s %d %d %s %s %s" % (e.dxf.layer, e.dxf.color, 1 if e.closed else 0,
          x[1].value if len(x) > 1 else "-", x[0].value if x else "-", groups.get(e.dxf.handle, "-")))
    for p in e.get_points("xy"):
        print("V %.3f %.3f" % p)
lines = open("out.dxf", encoding="utf-8").read().split("\n")
for i, v in enumerate(lines):
    if v.strip() == "VSK_MTEXT" and lines[i - 1].strip() == "0":
        print("NOTE")
)";

std::string script(const std::string& series, int interval) {
    return "TSunEqCurve\n@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@计算精度=" + std::to_string(interval) +
           "\n@1016=" + series + "\n@微区法\n@OK\nALL\n\n";
}

platform::CommandResult run(const fs::path& dir, const std::string& text, const std::string& boxes = kBoxes) {
    python(dir, boxes + kFootprint + kSite);
    return cadhost(dir, "site.dxf", text, fs::path(SUITE_SOURCE_DIR) / "support");
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST(SunEqCurveMicro, AWholePeriodLevelDrawsTheUnionOfEveryStepShadowAtTheMethodsStep) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // The interval shown in the dialog gives a step of twice as much; the method raises it to 6.
    struct Case {
        int interval, step;
    };
    const Case cases[] = {{1, 6}, {2, 6}, {3, 6}, {5, 10}};
    const std::string expected_areas = python(fresh_dir("analysis", "eqmicro_expected"),
                                              std::string(kBoxes) + kFootprint + kShadows +
                                                  "for s in (6, 10):\n"
                                                  "    u = unary_union([p for t in steps(s) for p in step_shadows(t)])\n"
                                                  "    print('%.1f' % u.area)\n");
    double area6 = 0, area10 = 0;
    ASSERT_EQ(std::sscanf(expected_areas.c_str(), "%lf %lf", &area6, &area10), 2) << expected_areas;
    ASSERT_GT(std::fabs(area6 - area10), 4e-3 * area6) << "the fixture tells the steps apart";
    for (const Case& c : cases) {
        SCOPED_TRACE("interval " + std::to_string(c.interval));
        fs::path dir = fresh_dir("analysis", "eqmicro_full_" + std::to_string(c.interval));
        auto r = run(dir, script("6", c.interval));
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("共耗时"), std::string::npos) << r.output;
        const auto out = lines_of(python(dir, std::string(insolar_test::kRegionAreaPy) + kRead));
        EXPECT_TRUE(starting(out, "AUDIT").empty());
        EXPECT_TRUE(starting(out, "NOTE").empty()) << "no note";
        EXPECT_TRUE(starting(out, "CURVE").empty());
        const auto regions = starting(out, "REGION ");
        ASSERT_EQ(regions.size(), 1u) << r.output;
        char layer[64] = {};
        double area = 0;
        ASSERT_EQ(std::sscanf(regions[0].c_str(), "REGION %63s %lf", layer, &area), 2);
        EXPECT_EQ(std::string(layer), "SUN_SHADOW");
        // Exact up to rounding: the difference the step makes is 4.5e-3.
        const double expected = c.step == 6 ? area6 : area10;
        EXPECT_NEAR(area, expected, 1e-9 * expected);
    }
}

/// The closed polylines of a micro-region run.
struct Curve {
    int colour = 0, closed = 0;
    std::string value, name, group;
    std::vector<std::pair<double, double>> points;
};

std::vector<Curve> curves_of(const std::vector<std::string>& out) {
    std::vector<Curve> curves;
    for (const std::string& line : out) {
        std::istringstream l(line);
        std::string tag, layer;
        l >> tag;
        if (tag == "CURVE") {
            Curve c;
            l >> layer >> c.colour >> c.closed >> c.value >> c.name >> c.group;
            EXPECT_EQ(layer, "SUN_SHADOW");
            curves.push_back(c);
        } else if (tag == "V" && !curves.empty()) {
            double x = 0, y = 0;
            l >> x >> y;
            curves.back().points.emplace_back(x, y);
        }
    }
    return curves;
}

/// The curves as "POLY hours x y ..." lines in polygons.txt of `dir`, for kVerdict.
void write_polygons(const fs::path& dir, const std::vector<Curve>& curves) {
    std::ostringstream polygons;
    polygons.precision(17);   // the drawing's coordinates as read, not rounded to six digits
    for (const Curve& c : curves) {
        polygons << "POLY " << std::stoi(c.value);
        for (auto [x, y] : c.points) polygons << " " << x << " " << y;
        polygons << "\n";
    }
    write_text(dir / "polygons.txt", polygons.str());
}

// The polygons of each level read back from polygons.txt, and the verdict on `wanted` random points
// from `sample`: their hours from the step loop of the test against the polygons of each level
// (even-odd, so that holes count). Points within 1 mm of a curve, and points whose periods are
// short enough for a standard's minimum to matter, are left out.
const char* kVerdict = R"(
import random
polys = {}
for line in open("polygons.txt"):
    w = line.split()
    pts = [(float(w[i]), float(w[i + 1])) for i in range(2, len(w), 2)]
    polys.setdefault(int(w[1]), []).append(Polygon(pts))
def wrong_at(p, step, levels=None):
    runs = lit_periods(p, step)
    hours = sum(b - a for a, b in runs) / 60
    wrong = 0
    for level in levels or polys:
        inside = sum(1 for q in polys.get(level, []) if q.contains(p)) % 2 == 1
        if inside != (hours < level - 1e-9):
            wrong += 1
            print("WRONG", p.x, p.y, hours, level, inside)
    return wrong
def verdict(sample, step, wanted):
    checked = wrong = 0
    while checked < wanted:
        p = sample()
        if any(q.exterior.distance(p) < 1 for ps in polys.values() for q in ps):
            continue
        if any(b - a < 20 for a, b in lit_periods(p, step)):
            continue
        checked += 1
        wrong += wrong_at(p, step)
    return "CHECKED %d WRONG %d" % (checked, wrong)
)";

TEST(SunEqCurveMicro, LevelPolygonsHoldExactlyThePointsWithLessSunlight) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("analysis", "eqmicro_levels");
    auto r = run(dir, script("2,4", 5));
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* said : {"划分微区...", "求阴影次数...", "合并微区...", "共耗时"})
        EXPECT_NE(r.output.find(said), std::string::npos) << said;
    const auto out = lines_of(python(dir, std::string(insolar_test::kRegionAreaPy) + kRead));
    EXPECT_TRUE(starting(out, "AUDIT").empty()) << out.front();
    EXPECT_EQ(starting(out, "NOTE").size(), 1u);
    const std::vector<Curve> curves = curves_of(out);
    ASSERT_FALSE(curves.empty());
    std::map<std::string, std::set<std::string>> groups;
    for (const Curve& c : curves) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.closed, 1);
        EXPECT_EQ(c.name, "总有效日照");
        EXPECT_TRUE(c.value == "02:00" || c.value == "04:00");
        EXPECT_EQ(c.colour, c.value == "02:00" ? 3 : 5);
        EXPECT_NE(c.group, "-");
        groups[c.value].insert(c.group);
    }
    EXPECT_EQ(groups.size(), 2u);
    for (auto& [value, names] : groups) EXPECT_EQ(names.size(), 1u) << "one group per level: " << value;
    write_polygons(dir, curves);
    const std::string verdict = python(dir, std::string(kBoxes) + kFootprint + kShadows + kVerdict + R"(
rng = random.Random(42)
print(verdict(lambda: Point(rng.uniform(-60000, 110000), rng.uniform(-20000, 90000)), 10, 150))
)");
    EXPECT_NE(verdict.find("CHECKED 150 WRONG 0"), std::string::npos) << verdict;
}

// A low building inside the place that a long block shades only at 11:00 (of 11:00, 12:00 and 13:00):
// its own short shadows form a part of the division nested in that place without touching it. The
// place keeps its 1.5 hours and the nested part, not lit at all, is the one below a level of 1 hour.
TEST(SunEqCurveMicro, APartOfTheDivisionNestedInAMicroRegionIsItsHole) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::string site = "BOXES = [(-30000, -5000, 30000, 5000, 60000),"
                             " ([(-32500, 14000), (-61000, 119000), (-61000, 125500), (-32500, 125500)], 300)]\n";
    const char* kPlace = R"(
START, END = 660, 780
block, low = BOXES
def shades(t, b):
    global BOXES
    BOXES = [b]
    s = unary_union(step_shadows(t))
    BOXES = [block, low]
    return s
place = shades(660, block).difference(shades(720, block)).difference(shades(780, block))
nested = unary_union([shades(t, low) for t in (660, 720, 780)])
)";
    fs::path dir = fresh_dir("analysis", "eqmicro_nested");
    const std::string fixture = python(dir, site + kFootprint + kShadows + kPlace +
                                                "print('NESTED', place.geom_type, nested.within(place.buffer(-1000)))\n");
    ASSERT_NE(fixture.find("NESTED Polygon True"), std::string::npos) << fixture;
    auto r = run(dir, "TSunEqCurve\n@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@计算精度=30\n@1245=11:00\n"
                      "@1246=13:00\n@1016=1\n@微区法\n@OK\nALL\n\n",
                 site);
    ASSERT_EQ(r.status, 0) << r.output;
    const auto out = lines_of(python(dir, std::string(insolar_test::kRegionAreaPy) + kRead));
    EXPECT_TRUE(starting(out, "AUDIT").empty());
    const std::vector<Curve> curves = curves_of(out);
    ASSERT_FALSE(curves.empty()) << r.output;
    write_polygons(dir, curves);
    const std::string verdict = python(dir, site + kFootprint + kShadows + kPlace + kVerdict + R"(
x0, y0, x1, y1 = place.bounds
rng = random.Random(7)
def in_place():
    while True:
        p = Point(rng.uniform(x0, x1), rng.uniform(y0, y1))
        if place.contains(p):
            return p
print(verdict(in_place, 60, 100))
print("AROUND", wrong_at(place.difference(nested.buffer(1500)).buffer(-500).representative_point(), 60, [1]))
print("INSIDE", wrong_at(nested.representative_point(), 60, [1]))
)");
    EXPECT_NE(verdict.find("CHECKED 100 WRONG 0"), std::string::npos) << verdict;
    EXPECT_NE(verdict.find("AROUND 0"), std::string::npos) << verdict;
    EXPECT_NE(verdict.find("INSIDE 0"), std::string::npos) << verdict;
}

// The fitting method's grid (500 mm, a clock label on every node) and the micro-region method on
// the same site and levels: a node farther than one spacing from every micro-region curve lies inside
// a level's polygons exactly when its grid value is below the level.
TEST(SunEqCurveMicro, TheFittingGridAgreesWithTheMicroRegionCurves) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path grid_dir = fresh_dir("analysis", "eqmicro_vs_grid");
    auto r = run(grid_dir, "TSunEqCurve\n@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@计算精度=5\n@1016=2,4\n"
                           "@1275=0\n@1272=1\n@1008=1\n@网格大小=500\n@OK\nALL\n\n-10000,-5000\n60000,60000\n");
    ASSERT_EQ(r.status, 0) << r.output;
    fs::path dir = fresh_dir("analysis", "eqmicro_vs_micro");
    r = run(dir, script("2,4", 5));
    ASSERT_EQ(r.status, 0) << r.output;
    write_polygons(dir, curves_of(lines_of(python(dir, std::string(insolar_test::kRegionAreaPy) + kRead))));
    const std::string verdict = python(dir, "from shapely.geometry import Point, Polygon\n"
                                            "from shapely.ops import unary_union\n"
                                            "GRID = \"" + (grid_dir / "out.dxf").string() + "\"\n" +
                                                kVerdict + R"(
curves = unary_union([q.exterior for ps in polys.values() for q in ps])
checked = below = wrong = 0
for e in ezdxf.readfile(GRID).modelspace().query("TEXT"):
    if e.dxf.layer != "QV_GRID":
        continue
    h, m = e.dxf.text.split(":")
    value = int(h) + int(m) / 60
    p = Point(e.dxf.insert[0], e.dxf.insert[1])
    if curves.distance(p) <= 500:
        continue
    for level, ps in polys.items():
        if abs(value - level) < 1.5 / 60:
            continue
        checked += 1
        inside = sum(1 for q in ps if q.contains(p)) % 2 == 1
        below += inside
        if inside != (value < level):
            wrong += 1
            print("WRONG", p.x, p.y, value, level, inside)
print("CHECKED", checked, "BELOW", below, "WRONG", wrong)
)");
    const auto at = verdict.find("CHECKED");
    ASSERT_NE(at, std::string::npos) << verdict;
    int checked = 0, below = 0, wrong = -1;
    ASSERT_EQ(std::sscanf(verdict.substr(at).c_str(), "CHECKED %d BELOW %d WRONG %d", &checked,
                          &below, &wrong),
              3)
        << verdict;
    EXPECT_GT(checked, 10000);
    EXPECT_GT(below, 1000) << "both sides of the curves are seen";
    EXPECT_EQ(wrong, 0) << verdict;
}

// Before sunrise no place is lit, so no place reaches a level of the whole period: the shortcut
// that draws the union of the shadows as one region is not taken, and the division draws the
// shadows' outlines as curves below the level, with the note.
TEST(SunEqCurveMicro, WithTheSunDownAtSomeStepsNoPlaceReachesTheWholePeriod) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("analysis", "eqmicro_sunrise");
    auto r = run(dir, "TSunEqCurve\n@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@计算精度=5\n@1245=06:00\n"
                      "@1246=10:00\n@1016=4\n@微区法\n@OK\nALL\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("共耗时"), std::string::npos) << r.output;
    const auto out = lines_of(python(dir, std::string(insolar_test::kRegionAreaPy) + kRead));
    EXPECT_TRUE(starting(out, "AUDIT").empty());
    EXPECT_TRUE(starting(out, "REGION").empty());
    EXPECT_FALSE(starting(out, "CURVE").empty());
    EXPECT_EQ(starting(out, "NOTE").size(), 1u);
}

// A site drawn in survey coordinates, 500 km east and 3,400 km north of the origin, as Chinese
// site plans are: the note lies beside the analysed area, its top left corner at the lower left
// corner of the curves drawn (as the fitting method writes it at its grid's corner), not at the
// origin; so the drawing's extents stay round the site and a plot of the whole drawing shows it at
// full size. Near the origin the note no longer lies on a building either.
TEST(SunEqCurveMicro, TheNoteLiesBesideTheAnalysedAreaOfASiteInSurveyCoordinates) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        double east, north;   // millimetres
    } cases[] = {{"near the origin", 0, 0}, {"500 km east, 3,400 km north", 500e6, 3400e6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("analysis", "eqmicro_note");
        char offset[128];
        std::snprintf(offset, sizeof offset, "E, N = %.1f, %.1f\n", c.east, c.north);
        const std::string boxes = std::string(offset) +
                                  "BOXES = [(E + 0, N + 0, E + 20000, N + 10000, 30000), "
                                  "(E + 40000, N - 5000, E + 50000, N + 15000, 20000)]\n";
        python(dir, boxes + kFootprint + kSite);
        auto r = cadhost(dir, "site.dxf", script("2", 5), fs::path(SUITE_SOURCE_DIR) / "support", "--plot site.svg");
        ASSERT_EQ(r.status, 0) << r.output;
        ASSERT_NE(r.output.find("共耗时"), std::string::npos) << r.output;
        // The box of every step's shadow (steps of 10 minutes), from the closed-form sun; the lower
        // left corner of the curves; the note's place and attachment; the plot.
        const std::string found = python(dir, boxes + kFootprint + kShadows + R"py(
u = unary_union([p for t in steps(10) for p in step_shadows(t)])
print("AREA %.3f %.3f %.3f %.3f" % u.bounds)
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors: print("AUDIT", e.message)
pts = [p for e in doc.modelspace().query("LWPOLYLINE") if e.dxf.layer == "SUN_SHADOW" for p in e.get_points("xy")]
print("CURVES %d %.3f %.3f" % (len(pts), min(x for x, y in pts), min(y for x, y in pts)))
for e in doc.modelspace().query("VSK_MTEXT"):
    v = dict((t.code, t.value) for t in e.xtags.get_subclass("TDbMText"))
    print("NOTE %.3f %.3f %d" % (v[10][0], v[10][1], v.get(71, 0)))
# The plot of the whole drawing: the span of its drawn lines (the buildings and curves; the note's
# glyphs are placed symbols) against the page.
import re
svg = open("site.svg").read()
w, h = [float(v) for v in re.search(r'viewBox="0 0 ([0-9.]+) ([0-9.]+)"', svg).groups()]
xs, ys = [], []
for d in re.findall(r'<path [^>]*d="([^"]*)"', re.sub(r"<defs>.*?</defs>", "", svg, flags=re.S)):
    v = [float(n) for n in re.findall(r"-?[0-9]+(?:[.][0-9]+)?", d)]
    xs += v[0::2]
    ys += v[1::2]
print("PLOT %.3f %.3f" % ((max(xs) - min(xs)) / w, (max(ys) - min(ys)) / h))
)py");
        const auto out = lines_of(found);
        EXPECT_TRUE(starting(out, "AUDIT").empty()) << found;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_EQ(std::sscanf(found.substr(found.find("AREA ")).c_str(), "AREA %lf %lf %lf %lf", &x0, &y0, &x1, &y1), 4)
            << found;
        const auto notes = starting(out, "NOTE ");
        ASSERT_EQ(notes.size(), 1u) << found;
        double nx = 0, ny = 0;
        int attachment = 0;
        ASSERT_EQ(std::sscanf(notes[0].c_str(), "NOTE %lf %lf %d", &nx, &ny, &attachment), 3) << found;
        // At the lower left corner of the curves, hanging from it (top left); that corner lies
        // between the buildings' (the footprints are below every level) and that of all the step
        // shadows (within a millimetre: the curves follow the shadows within the kernel's
        // tolerance).
        double cx = 0, cy = 0;
        int vertices = 0;
        ASSERT_EQ(std::sscanf(found.substr(found.find("CURVES ")).c_str(), "CURVES %d %lf %lf", &vertices, &cx, &cy), 3)
            << found;
        ASSERT_GT(vertices, 0) << found;
        EXPECT_NEAR(nx, cx, 1e-3) << found;
        EXPECT_NEAR(ny, cy, 1e-3) << found;
        EXPECT_EQ(attachment, 1) << found;
        EXPECT_GE(nx, x0 - 1.0) << found;
        EXPECT_GE(ny, y0 - 1.0) << found;
        EXPECT_LE(nx, c.east + 1e-3) << found;
        EXPECT_LE(ny, c.north - 5000 + 1e-3) << found;
        // The plot of the whole drawing shows the site at full size: its lines span a good part of
        // the page both ways (with the note at the origin they shrank to a dot).
        double span_x = 0, span_y = 0;
        ASSERT_EQ(std::sscanf(found.substr(found.find("PLOT ")).c_str(), "PLOT %lf %lf", &span_x, &span_y), 2) << found;
        EXPECT_GT(span_x, 0.25) << found;
        EXPECT_GT(span_y, 0.25) << found;
    }
}

TEST(SunEqCurveMicro, BreakAndRefusals) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        std::string script;
        const char* message;
    };
    const Case cases[] = {
        {"a break in the shadow pass", script("2", 5) + "@BREAK\n", "*Break*"},
        {"an end before the start", "TSunEqCurve\n@日照标准=国家标准\n@节气=冬至\n@1245=15:00\n@1246=09:00\n@1016=2\n@微区法\n@OK\nALL\n\n",
         "早于开始时刻"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("analysis", "eqmicro_refused");
        auto r = run(dir, c.script);
        ASSERT_EQ(r.status, 0) << r.output;
        if (c.message) {
            EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        }
        EXPECT_EQ(r.output.find("共耗时"), std::string::npos) << r.output;
        const auto out = lines_of(python(dir, std::string(insolar_test::kRegionAreaPy) + kRead));
        EXPECT_TRUE(starting(out, "AUDIT").empty());
        EXPECT_TRUE(starting(out, "CURVE").empty());
        EXPECT_TRUE(starting(out, "REGION").empty());
        EXPECT_TRUE(starting(out, "NOTE").empty());
    }
}

// At a terminal: a break in each pass (9:00 to 15:00 at a ten-minute step is 37 break tests in the
// shadow pass; "@BREAK n" lets the first n - 1 pass) ends the command in that pass's meter, which is
// then cleared, and keeps the drawing as it was.
TEST(SunEqCurveMicro, ABreakInAnyPassClearsItsMeterAndEndsTheCommand) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "util-linux script is not installed";
    struct Case {
        const char* name;
        std::string script;
        const char* meter;
        const char* not_reached;
    };
    const Case cases[] = {
        {"the shadow pass", script("2", 5) + "@BREAK 20\n", "阴影轮廓", "划分微区..."},
        {"the merge of the step regions", script("6", 5) + "@BREAK 45\n", "合并轮廓", "共耗时"},
        {"the micro-region pass", script("2", 5) + "@BREAK 45\n", "计算微区的日照时间", "合并微区..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("analysis", "eqmicro_break");
        python(dir, std::string(kBoxes) + kFootprint + kSite);
        auto r = cadhost_on_terminal(dir, "site.dxf", c.script, fs::path(SUITE_SOURCE_DIR) / "support");
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string meter = std::string("\r") + c.meter + " [";
        const std::size_t broke = r.output.find("*Break*");
        ASSERT_NE(broke, std::string::npos) << r.output;
        const std::size_t shown = r.output.rfind(meter, broke);
        ASSERT_NE(shown, std::string::npos) << "the break comes in this pass: " << r.output;
        // Not at its first test: the meter has moved on.
        EXPECT_EQ(r.output.substr(r.output.find(']', shown) + 1, 4).find("  0%"), std::string::npos) << r.output;
        for (const char* later : {"阴影轮廓 [", "合并轮廓 [", "计算微区的日照时间 ["})
            EXPECT_EQ(r.output.find(later, broke), std::string::npos) << "no meter after the break: " << r.output;
        EXPECT_NE(r.output.find("\r" + std::string(std::string(c.meter).size() + 40, ' ') + "\r", broke), std::string::npos)
            << "the meter is cleared: " << r.output;
        EXPECT_EQ(r.output.find(c.not_reached), std::string::npos) << r.output;
        const auto out = lines_of(python(dir, std::string(insolar_test::kRegionAreaPy) + kRead));
        EXPECT_TRUE(starting(out, "AUDIT").empty());
        EXPECT_TRUE(starting(out, "CURVE").empty());
        EXPECT_TRUE(starting(out, "REGION").empty());
        EXPECT_TRUE(starting(out, "NOTE").empty());
    }
}

// Three hundred seeded random boxes (8 to 30 m wide, 15 to 100 m high, overlapping at will on a
// 600 m square) at the method's two steps: the run ends normally, every polygon is closed and valid
// for shapely, the drawing passes the audit, and random points get their hours right by the test's
// own step loop (each step's shadows united once).
TEST(SunEqCurveMicro, ThreeHundredRandomBoxesGiveValidPolygons) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::string boxes = R"(
import random
_rng = random.Random(300)
BOXES = []
for _ in range(300):
    x, y = _rng.uniform(0, 600000), _rng.uniform(0, 600000)
    w, d, h = _rng.uniform(8000, 30000), _rng.uniform(8000, 30000), _rng.uniform(15000, 100000)
    BOXES.append((x, y, x + w, y + d, h))
)";
    struct Case {
        int interval, step;
    };
    for (const Case c : {Case{3, 6}, Case{5, 10}}) {
        SCOPED_TRACE("step " + std::to_string(c.step));
        fs::path dir = fresh_dir("analysis", "eqmicro_300_" + std::to_string(c.step));
        auto r = run(dir, script("2,4", c.interval), boxes);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("共耗时"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("发生例外情况"), std::string::npos) << r.output;
        const auto out = lines_of(python(dir, std::string(insolar_test::kRegionAreaPy) + kRead));
        EXPECT_TRUE(starting(out, "AUDIT").empty()) << starting(out, "AUDIT").front();
        EXPECT_EQ(starting(out, "NOTE").size(), 1u);
        const std::vector<Curve> curves = curves_of(out);
        ASSERT_GT(curves.size(), 100u) << r.output;
        for (const Curve& curve : curves) EXPECT_EQ(curve.closed, 1);
        write_polygons(dir, curves);
        const std::string verdict = python(dir, boxes + "STEP = " + std::to_string(c.step) + "\n" + kFootprint +
                                                    kShadows + kVerdict + R"(
from shapely.prepared import prep
invalid = sum(1 for ps in polys.values() for q in ps if not q.is_valid)
_united = {}
def step_shadows(minute, hulls=step_shadows):
    if minute not in _united:
        sh = hulls(minute)
        _united[minute] = None if sh is None else [prep(unary_union(sh))]
    return _united[minute]
rng = random.Random(11)
print("INVALID", invalid, "POLYGONS", sum(len(ps) for ps in polys.values()))
print(verdict(lambda: Point(rng.uniform(-100000, 700000), rng.uniform(-50000, 900000)), STEP, 60))
)");
        EXPECT_NE(verdict.find("INVALID 0 "), std::string::npos) << verdict;
        EXPECT_NE(verdict.find("CHECKED 60 WRONG 0"), std::string::npos) << verdict;
    }
}

// A block with one side an arc (BLOCK = (latitude, width, depth, bulge, height, turn in degrees),
// millimetres): the rectangle width x depth whose south side (before the turn about the origin)
// bulges outwards as an arc, alone. The script writes the block and, beside it, a place database
// with the block's latitude (longitude 120, so that solar time is clock time), and defines the exact
// ray test: a point on the ground is unlit when the plan segment from it towards the sun, height /
// tan(altitude) long, meets the footprint, the rectangle or the circular segment beyond the chord.
const char* kArcBlock = R"(
import math, struct
LAT, W, D, BULGE, H, TURN = BLOCK
DECL, START, END, STEP, LEVEL = -20.283333, 480, 960, 6, 2
S = BULGE * W / 2
R = (W * W / 4 + S * S) / (2 * S)
CX, CY = W / 2, R - S
COS, SIN = math.cos(math.radians(TURN)), math.sin(math.radians(TURN))
def to_plan(x, y):
    return (x * COS - y * SIN, x * SIN + y * COS)
def to_block(x, y):
    return (x * COS + y * SIN, -x * SIN + y * COS)
def write_site():
    fields = [('城市', 32), ('省份', 20), ('经度', 14), ('纬度', 14), ('附注', 60)]
    rows = [('纬度%d' % LAT, '测试', '120.0', '%.1f' % LAT, '')]
    head = struct.pack('<BBBBIHH20x', 3, 126, 1, 1, len(rows), 32 + 32 * len(fields) + 1, 1 + sum(l for _, l in fields))
    for name, l in fields:
        head += name.encode('gbk').ljust(11, b'\0') + b'C' + b'\0' * 4 + bytes([l, 0]) + b'\0' * 14
    body = b''.join(b' ' + b''.join(v.encode('gbk').ljust(l, b' ') for v, (_, l) in zip(r, fields)) for r in rows)
    open('zone.dbf', 'wb').write(head + b'\r' + body + b'\x1a')
    doc = ezdxf.new("R2010")
    doc.header["$INSUNITS"] = 4
    doc.layers.add("SUN_BUILD")
    pts = [to_plan(x, y) for x, y in ((0, 0), (W, 0), (W, D), (0, D))]
    p = doc.modelspace().add_lwpolyline([pts[0] + (0, 0, BULGE)] + [q + (0, 0, 0) for q in pts[1:]], format="xyseb",
                                        close=True, dxfattribs={"layer": "SUN_BUILD"})
    p.dxf.thickness = H
    doc.saveas("site.dxf")
def clip(p, q, x0, y0, x1, y1):
    # the parameters of segment pq inside the box, or None
    t0, t1 = 0.0, 1.0
    dx, dy = q[0] - p[0], q[1] - p[1]
    for pp, qq in ((-dx, p[0] - x0), (dx, x1 - p[0]), (-dy, p[1] - y0), (dy, y1 - p[1])):
        if pp == 0:
            if qq < 0:
                return None
        elif pp < 0:
            t0 = max(t0, qq / pp)
        else:
            t1 = min(t1, qq / pp)
    return (t0, t1) if t0 <= t1 else None
def meets(p, q, grow):
    # segment pq (block frame) meets the footprint grown by `grow` (shrunk when negative)
    if clip(p, q, -grow, -grow, W + grow, D + grow):
        return True
    c = clip(p, q, -1e18, -1e18, 1e18, grow)
    if not c:
        return False
    ax, ay = p[0] + (q[0] - p[0]) * c[0], p[1] + (q[1] - p[1]) * c[0]
    dx, dy = (q[0] - p[0]) * (c[1] - c[0]), (q[1] - p[1]) * (c[1] - c[0])
    l2 = dx * dx + dy * dy
    t = 0 if l2 == 0 else max(0, min(1, ((CX - ax) * dx + (CY - ay) * dy) / l2))
    return math.hypot(ax + t * dx - CX, ay + t * dy - CY) <= R + grow
)";

// The check of a run on kArcBlock's block: the curves of out.dxf (bulges followed) as one region,
// even-odd; the exact region below the level, from the faces of the arrangement of the step
// shadows (the hull of the footprint and its top's shadow, the arc in 400 chords) each timed at an
// inside point by the ray test; their parts, the area between them, the drawn vertex farthest from
// the exact boundary, and 5,000 random points around the region whose hours by the ray test put
// them on the wrong side of the curves, where every ray passing within a millimetre of the block may
// go either way (one step at grazing rays).
const char* kArcVerdict = R"(
import random
from ezdxf import path as ezpath
from shapely.geometry import Polygon, Point, MultiPolygon
from shapely.ops import unary_union, polygonize
SUNS = {t: sun(t) for t in steps(STEP)}
def unlit(p, t, grow=0.0):
    h, a = SUNS[t]
    if h <= 0:
        return True
    L = (H + grow) / math.tan(h)
    bx, by = to_block(*p)
    ux, uy = to_block(-math.sin(a), -math.cos(a))
    return meets((bx, by), (bx + L * ux, by + L * uy), grow)
def minutes(p, grow=0.0):
    return sum(min(t + STEP / 2, END) - max(t - STEP / 2, START) for t in steps(STEP) if not unlit(p, t, grow))
_a0, _a1 = math.atan2(-CY, -CX), math.atan2(-CY, W - CX)
FOOT = [to_plan(CX + R * math.cos(_a0 + (_a1 - _a0) * k / 400), CY + R * math.sin(_a0 + (_a1 - _a0) * k / 400))
        for k in range(401)] + [to_plan(W, D), to_plan(0, D)]
def shadow(t):
    h, a = SUNS[t]
    k = H / math.tan(h)
    return MultiPolygon([Polygon(FOOT), Polygon([(x + k * math.sin(a), y + k * math.cos(a)) for x, y in FOOT])]).convex_hull
faces = polygonize(unary_union([shadow(t).exterior for t in steps(STEP) if SUNS[t][0] > 0]))
exact = unary_union([f for f in faces if minutes(f.representative_point().coords[0]) < LEVEL * 60 - 1e-6])
doc = ezdxf.readfile("out.dxf")
print("AUDIT", len(doc.audit().errors))
drawn = Polygon()
for e in doc.modelspace().query("LWPOLYLINE"):
    if e.dxf.layer == "SUN_SHADOW":
        drawn = drawn.symmetric_difference(Polygon([(v.x, v.y) for v in ezpath.make_path(e).flattening(0.01)]).buffer(0))
def parts(g):
    return sorted((q.area for q in getattr(g, "geoms", [g]) if q.area > 0), reverse=True)
print("PARTS", len(parts(drawn)), len(parts(exact)))
print("AREAS %.1f %.1f %.1f" % (drawn.area, exact.area, drawn.symmetric_difference(exact).area))
far = 0
for q in getattr(drawn, "geoms", [drawn]):
    for ring in [q.exterior] + list(q.interiors):
        far = max([far] + [exact.boundary.distance(Point(v)) for v in ring.coords])
print("FARTHEST %.3f" % far)
rng = random.Random(5)
x0, y0, x1, y1 = exact.buffer(20000).bounds
wrong = 0
for _ in range(5000):
    p = (rng.uniform(x0, x1), rng.uniform(y0, y1))
    inside = drawn.contains(Point(p))
    if inside != (minutes(p) < LEVEL * 60 - 1e-6) and \
            not any(inside == (m < LEVEL * 60 - 1e-6) for m in (minutes(p, 1.0), minutes(p, -1.0))):
        wrong += 1
        print("WRONG", p, minutes(p), inside)
print("POINTS 5000 WRONG", wrong)
)";

/// Runs the 2-hour micro-region curves of 大寒, 08:00 to 16:00 at a step of 6 minutes, on the block
/// `block` (kArcBlock's tuple) and checks them against the exact ray test.
void check_arc_block(const std::string& name, const std::string& block) {
    SCOPED_TRACE(name + ": " + block);
    fs::path dir = fresh_dir("analysis", "eqmicro_arc_" + name);
    const std::string head = "BLOCK = (" + block + ")\n" + insolar_test::kSunPy + insolar_test::kStepLoopPy + kArcBlock +
                             "LAT, DECL, START, END = BLOCK[0], -20.283333, 480, 960\n";
    python(dir, head + "write_site()\n");
    auto r = cadhost(dir, "site.dxf",
                     "TSunEqCurve\n@日照标准=国家标准\n@地点选择\n@省份=测试\n@地区和城市=纬度" +
                         block.substr(0, block.find(',')) +
                         "\n@OK\n@节气=大寒\n@计算精度=3\n@1245=08:00\n@1246=16:00\n@1016=2\n@微区法\n@OK\nALL\n\n",
                     fs::path(SUITE_SOURCE_DIR) / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_NE(r.output.find("共耗时"), std::string::npos) << r.output;
    const std::string verdict = python(dir, head + kArcVerdict);
    int audit = -1, drawn_parts = -1, exact_parts = -2, wrong = -1;
    double drawn = 0, exact = 0, apart = -1, farthest = -1;
    std::istringstream in(verdict);
    for (std::string line; std::getline(in, line);) {
        std::sscanf(line.c_str(), "AUDIT %d", &audit);
        std::sscanf(line.c_str(), "PARTS %d %d", &drawn_parts, &exact_parts);
        std::sscanf(line.c_str(), "AREAS %lf %lf %lf", &drawn, &exact, &apart);
        std::sscanf(line.c_str(), "FARTHEST %lf", &farthest);
        std::sscanf(line.c_str(), "POINTS 5000 WRONG %d", &wrong);
    }
    EXPECT_EQ(audit, 0) << verdict;
    EXPECT_EQ(drawn_parts, exact_parts) << verdict;
    EXPECT_GT(exact, 1e8) << "the level has places below it: " << verdict;
    EXPECT_LT(apart, 1e-4 * exact) << "the area between the drawn and the exact regions: " << verdict;
    EXPECT_GE(farthest, 0) << verdict;
    EXPECT_LT(farthest, 1.0) << "no vertex strays from the exact boundary (no spike): " << verdict;
    EXPECT_EQ(wrong, 0) << verdict;
}

// The block 30 x 12 m whose south side bulges 5 m (bulge 1/3), 36 m high. Where the shadow's sides
// leave the arc (its chords) almost tangentially, their lines pass the next vertices within the
// distance tolerance; at latitude 23 the footprint and the unlit triangle north of it once fell out
// of the region, and at latitude 32 spikes ran off the arc's east end.
TEST(SunEqCurveMicro, ABlockWithAnArcSideGetsTheRegionOfAnExactRayTest) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    check_arc_block("latitude23", "23, 30000, 12000, 1 / 3, 36000, 0");
    check_arc_block("latitude32", "32, 30000, 12000, 1 / 3, 36000, 0");
}

// Seeded random blocks: width, depth, bulge (0.1 to 1, a half disc), height and the turn of the arc
// side away from the south.
TEST(SunEqCurveMicro, RandomArcBulgesGetTheRegionsOfAnExactRayTest) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const char* blocks[] = {
        "23, 52000, 9000, 0.646, 51000, 221",
        "32, 36000, 19000, 0.874, 62000, 224",
        "23, 30000, 16000, 0.684, 35000, 21",
        "32, 26000, 13000, 0.150, 97000, 91",
    };
    int n = 0;
    for (const char* block : blocks) check_arc_block("random" + std::to_string(n++), block);
}

}  // namespace

// TSunEqCurve on a drawing in metres: the same site drawn in millimetres and in metres (a tall box,
// a low box and a building with a curved side) gives the same curves scaled by 1000, by the fitting
// and the micro-region methods, and the curves and grid values of the metre drawing hold against
// the hours of a step loop written here from the closed-form sun (shapely for the shadows).
#include "cadhost_run.h"
#include "equal_hour_py.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;

// The site in millimetres times U (1 in a millimetre drawing, 0.001 in a metre drawing): A, a box
// 20 x 10 m and 30 m high; B, a tall box 10 x 20 m and 100 m high east of it; C, west of A, a
// half disc of radius 10 m (its curved side south, its straight side north), 20 m high.
const char* kSite = R"(
import math
BOXES = [((0, 0, 20000, 10000), 30000), ((40000, -5000, 50000, 15000), 100000)]
ARC = ((-30000, 0), (-10000, 0), 20000)
def footprints():
    out = []
    for (x0, y0, x1, y1), h in BOXES:
        out.append(([(x0 * U, y0 * U), (x1 * U, y0 * U), (x1 * U, y1 * U), (x0 * U, y1 * U)], h * U, True))
    (ax, ay), (bx, by), h = ARC
    cx, r = (ax + bx) / 2, (bx - ax) / 2
    n = 2000
    arc = [((cx + r * math.cos(math.pi + math.pi * k / n)) * U, (ay + r * math.sin(math.pi + math.pi * k / n)) * U)
           for k in range(n + 1)]
    out.append((arc, h * U, True))
    return out
)";

// The head of every drawing here: millimetres or metres by U, the building and roof layers.
const char* kDrawingHead = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4 if U == 1 else 6
doc.layers.add("SUN_BUILD")
doc.layers.add("SUN_ROOF")
msp = doc.modelspace()
)";

// The drawing: boxes as closed polylines, the half disc as a closed polyline with one bulge.
const std::string kDrawing = std::string(kDrawingHead) + R"(
for (x0, y0, x1, y1), h in BOXES:
    p = msp.add_lwpolyline([(x0 * U, y0 * U), (x1 * U, y0 * U), (x1 * U, y1 * U), (x0 * U, y1 * U)], close=True,
                           dxfattribs={"layer": "SUN_BUILD"})
    p.dxf.thickness = h * U
(ax, ay), (bx, by), h = ARC
p = msp.add_lwpolyline([(ax * U, ay * U, 0, 0, 1), (bx * U, by * U, 0, 0, 0)], format="xyseb", close=True,
                       dxfattribs={"layer": "SUN_BUILD"})
p.dxf.thickness = h * U
doc.saveas("site.dxf")
)";

// The step shadows by the closed-form sun: a convex footprint's (pts, height, convex, base 0 if not
// given) is the hull of the footprint moved by the shadows of its base and of its top; any other's
// is the union of both with the band each side sweeps on the way; an obstruction's (FACES, corners
// in drawing units) the polygons its faces cast. Then the step loop and near_edge.
const std::string kShadows = std::string(insolar_test::kSunPy) + R"(
from shapely.geometry import Polygon, Point, MultiPolygon, LineString
from shapely.ops import unary_union
from shapely import affinity
FOOTPRINTS = footprints()
_cache = {}
def step_shadows(minute):
    if minute in _cache:
        return _cache[minute]
    h, a = sun(minute)
    out = None
    if h > 0:
        out = []
        k = 1 / math.tan(h)
        for fp in FOOTPRINTS:
            pts, H, convex = fp[:3]
            base = fp[3] if len(fp) > 3 else 0
            low, high = [[(x + z * k * math.sin(a), y + z * k * math.cos(a)) for x, y in pts] for z in (base, base + H)]
            if convex:
                out.append(MultiPolygon([Polygon(low), Polygon(high)]).convex_hull)
                continue
            bands = [Polygon([low[i - 1], low[i], high[i], high[i - 1]]).buffer(0) for i in range(len(pts))]
            out.append(unary_union([Polygon(low), Polygon(high)] + bands))
        # Faces of an obstruction: each face's shadow is the polygon of its corners' shadows.
        for face in globals().get("FACES", []):
            shade = Polygon([(x + z * k * math.sin(a), y + z * k * math.cos(a)) for x, y, z in face]).buffer(0)
            if shade.area > 0:
                out.append(shade)
    _cache[minute] = out
    return out
)" + insolar_test::kStepLoopPy + R"(
def near_edge(p, step, d):
    return any(s.boundary.distance(p) < d for t in steps(step) for s in (step_shadows(t) or []))
)";

const std::string kPlace = "@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@计算精度=5\n";

/// The python head that sets U for a drawing in metres or in millimetres.
std::string unit_line(bool metres) { return metres ? "U = 0.001\n" : "U = 1\n"; }

/// Draws the site in `dir` and runs `script` on it, keeping a copy with the custom entities made
/// plain (plain.dxf), where the note's text shows its height.
platform::CommandResult run(const fs::path& dir, bool metres, const std::string& script,
                            const std::string& site = std::string(kSite) + kDrawing) {
    python(dir, unit_line(metres) + site);
    return cadhost(dir, "site.dxf", script, fs::path(SUITE_SOURCE_DIR) / "support", "--plain plain.dxf");
}

// Reads a result: the audit, the curves of each level on SUN_SHADOW (LEVEL[value] a list of point
// lists, with their closedness), the grid labels (position, text, height) and the heights and
// positions of the note's texts in plain.dxf; "@DIR@" is the result's folder.
const char* kReadResult = R"(
def read_result(folder):
    doc = ezdxf.readfile(folder + "/out.dxf")
    r = {"audit": [e.message for e in doc.audit().errors], "levels": {}, "labels": [], "note": [], "layers": set()}
    for e in doc.modelspace():
        t = e.dxftype()
        if t == "TEXT" and e.dxf.layer == "QV_GRID":
            r["labels"].append((e.dxf.align_point[0], e.dxf.align_point[1], e.dxf.text, e.dxf.height))
        if t not in ("LWPOLYLINE", "POLYLINE") or e.dxf.layer in ("SUN_BUILD", "SUN_ROOF"):
            continue
        r["layers"].add(e.dxf.layer)
        x = e.get_xdata("_INSOLAR")
        pts = [(p[0], p[1]) for p in e.get_points("xy")] if t == "LWPOLYLINE" else \
              [(v.dxf.location[0], v.dxf.location[1]) for v in e.vertices]
        r["levels"].setdefault(x[1].value, []).append((pts, bool(e.closed if t == "LWPOLYLINE" else e.is_closed)))
    for e in ezdxf.readfile(folder + "/plain.dxf").modelspace():
        if e.dxftype() == "TEXT" and e.dxf.layer == "PUB_TEXT":
            r["note"].append((e.dxf.insert[0], e.dxf.insert[1], e.dxf.height))
    return r
def region_of(polys):
    # Even-odd: the holes of a level come as polygons of their own.
    region = Polygon()
    for pts, closed in polys:
        region = region.symmetric_difference(Polygon(pts).buffer(0))
    return region
def lines_of(polys, scale):
    return unary_union([LineString([(x * scale, y * scale) for x, y in pts + (pts[:1] if closed else [])])
                        for pts, closed in polys])
def usable(p):
    # The step loop's lit periods of p, or None near a shadow's edge (5 mm) or when a period is
    # short enough for the standard's minimum to matter.
    if near_edge(p, 10, 0.005):
        return None
    runs = lit_periods(p, 10)
    return None if any(hi - lo < 20 for lo, hi in runs) else runs
def label_verdict(labels, wanted, rng):
    # Random grid labels against the step loop's hours at their nodes.
    checked = wrong = 0
    for x, y, text, h in rng.sample(labels, len(labels)):
        if checked == wanted:
            break
        runs = usable(Point(x, y))
        if runs is None:
            continue
        checked += 1
        minutes = round(sum(hi - lo for lo, hi in runs))
        if "%02d:%02d" % (minutes // 60, minutes % 60) != text:
            wrong += 1
            print("WRONGLABEL", x, y, text, minutes)
    print("LABELS", checked, "WRONG", wrong)
def level_regions(r):
    return {int(v[:2]): region_of(ps) for v, ps in r["levels"].items()}
def point_verdict(r, sample, wanted, away=lambda p: False):
    # Random points farther than a millimetre from every curve (and not `away`): inside a level's
    # polygons exactly when the step loop gives them fewer hours.
    levels = level_regions(r)
    edges = unary_union([lines_of(ps, 1) for ps in r["levels"].values()])
    checked = wrong = below = 0
    while checked < wanted:
        p = sample()
        if edges.distance(p) < 0.001 or away(p):
            continue
        runs = usable(p)
        if runs is None:
            continue
        checked += 1
        hours = sum(hi - lo for lo, hi in runs) / 60
        for level, region in levels.items():
            inside = region.contains(p)
            below += inside
            if inside != (hours < level - 1e-9):
                wrong += 1
                print("WRONGPOINT", p.x, p.y, hours, level, inside)
    print("POINTS", checked, "BELOW", below, "WRONG", wrong)
)";

/// Runs `code` (which prints the findings) after the site of `metres`, the closed form and the
/// reader, in `dir`.
std::string check(const fs::path& dir, bool metres, const std::string& code, const std::string& site = kSite) {
    return python(dir, unit_line(metres) + site + kShadows + kReadResult + insolar_test::kRegionAreaPy + code);
}

/// The value after `key` in `text` ("KEY value"); NaN when missing.
double value_of(const std::string& text, const std::string& key) {
    const auto at = text.find(key + " ");
    if (at == std::string::npos) return std::nan("");
    return std::atof(text.c_str() + at + key.size() + 1);
}

/// Expects the line point_verdict printed in `found`: `wanted` points checked, more than `below`
/// of them inside a level's polygons (so both sides of the curves are seen), none wrong.
void expect_point_verdict(const std::string& found, int wanted, int below) {
    const auto at = found.find("POINTS ");
    ASSERT_NE(at, std::string::npos) << found;
    int checked = 0, inside = 0, wrong = -1;
    ASSERT_EQ(std::sscanf(found.c_str() + at, "POINTS %d BELOW %d WRONG %d", &checked, &inside, &wrong), 3) << found;
    EXPECT_EQ(checked, wanted) << found;
    EXPECT_GT(inside, below) << found;
    EXPECT_EQ(wrong, 0) << found;
}

// The fitting method with a number grid of 2 m (2000 in millimetres) over the same window: every
// label of the metre drawing stands where the millimetre one stands, scaled, with the same clock
// text and a height 1000 times smaller; the curves of each level lie within a millimetre of the
// millimetre curves scaled; the note sits at the window's corner with its text 0.35 m high. And
// the labels' hours are the closed form's at their nodes.
TEST(SunEqCurveMetres, FittingCurvesAndNumberGridScaleWithTheDrawingUnit) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const fs::path mm = fresh_dir("analysis", "eqmetre_fit_mm"), m = fresh_dir("analysis", "eqmetre_fit_m");
    const std::string fields = "@1016=1,2,4\n@1275=0\n@1272=1\n@1008=1\n";
    auto r = run(mm, false,
                 "TSunEqCurve\n" + kPlace + fields + "@网格大小=2000\n@OK\nALL\n\n-60000,-40000\n80000,100000\n");
    ASSERT_EQ(r.status, 0) << r.output;
    r = run(m, true, "TSunEqCurve\n" + kPlace + fields + "@网格大小=2\n@OK\nALL\n\n-60,-40\n80,100\n");
    ASSERT_EQ(r.status, 0) << r.output;
    // The dialog shows the grid of 1000 mm it starts with, and the plane's height, in metres.
    EXPECT_NE(r.output.find("\"网格大小\" = \"1\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\"计算高度\" = \"0\""), std::string::npos) << r.output;
    const std::string found = check(m, true, "MM = \"" + mm.string() + "\"\n" + R"(
import random
a, b = read_result(MM), read_result(".")
print("AUDIT", len(a["audit"]) + len(b["audit"]))
print("GRID", len(a["labels"]), "SAME", int(len(a["labels"]) == len(b["labels"])))
mm_labels = {(round(x), round(y)): (text, h) for x, y, text, h in a["labels"]}
moved = other = 0
for x, y, text, h in b["labels"]:
    key = (round(x * 1000), round(y * 1000))
    if key not in mm_labels:
        moved += 1
    elif mm_labels[key][0] != text or abs(mm_labels[key][1] - h * 1000) > 1e-6 * mm_labels[key][1]:
        other += 1
print("MOVED", moved, "OTHER", other)
print("LEVELS", " ".join(sorted(a["levels"])), "|", " ".join(sorted(b["levels"])))
worst = 0
for level in a["levels"]:
    la, lb = lines_of(a["levels"][level], 1), lines_of(b["levels"].get(level, []), 1000)
    worst = max(worst, la.hausdorff_distance(lb))
print("HAUSDORFF", worst)
print("NOTE", len(b["note"]), min(h for x, y, h in b["note"]) if b["note"] else 0,
      min(h for x, y, h in a["note"]) if a["note"] else 0)
print("NOTEAT", min(x for x, y, h in b["note"]) if b["note"] else 0, max(y for x, y, h in b["note"]) if b["note"] else 0)
label_verdict(b["labels"], 300, random.Random(3))
)");
    EXPECT_EQ(value_of(found, "AUDIT"), 0) << found;
    EXPECT_GT(value_of(found, "GRID"), 2000) << found;
    EXPECT_EQ(value_of(found, "SAME"), 1) << found;
    EXPECT_NE(found.find("MOVED 0 OTHER 0"), std::string::npos) << found;
    EXPECT_NE(found.find("LEVELS 01:00 02:00 04:00 | 01:00 02:00 04:00"), std::string::npos) << found;
    EXPECT_LT(value_of(found, "HAUSDORFF"), 1.0) << found;
    // The note: its lines 3.5 mm of paper at 1:100, 0.35 m; at the window's lower left corner.
    ASSERT_GT(value_of(found, "NOTE"), 0) << found;
    const auto note = found.substr(found.find("NOTE "));
    double lines = 0, height_m = 0, height_mm = 0;
    ASSERT_EQ(std::sscanf(note.c_str(), "NOTE %lf %lf %lf", &lines, &height_m, &height_mm), 3) << found;
    EXPECT_NEAR(height_m, 0.35, 1e-9);
    EXPECT_NEAR(height_mm, 350, 1e-6);
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(found.substr(found.find("NOTEAT")).c_str(), "NOTEAT %lf %lf", &x, &y), 2);
    EXPECT_NEAR(x, -60, 1e-6);
    EXPECT_LT(std::fabs(y + 40), 1.0) << "the note's first line hangs from the corner";
    EXPECT_NE(found.find("LABELS 300 WRONG 0"), std::string::npos) << found;
}

// The micro-region method, levels of 2 and 4 hours: each level's polygons in the metre drawing
// cover the millimetre drawing's scaled by 1000 (areas times 1e6, the symmetric difference a
// sliver), on SUN_SHADOW with the note beside them, its text 0.35 m high; and random points of
// the metre drawing farther than a millimetre from every curve lie inside a level's polygons
// exactly when the step loop gives them fewer hours.
TEST(SunEqCurveMetres, MicroRegionPolygonsScaleWithTheDrawingUnitAndHoldTheClosedForm) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const fs::path mm = fresh_dir("analysis", "eqmetre_micro_mm"), m = fresh_dir("analysis", "eqmetre_micro_m");
    const std::string script = "TSunEqCurve\n" + kPlace + "@1016=2,4\n@微区法\n@OK\nALL\n\n";
    for (const auto& [dir, metres] : {std::pair{mm, false}, std::pair{m, true}}) {
        auto r = run(dir, metres, script);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("共耗时"), std::string::npos) << r.output;
    }
    const std::string found = check(m, true, "MM = \"" + mm.string() + "\"\n" + R"(
import random
a, b = read_result(MM), read_result(".")
print("AUDIT", len(a["audit"]) + len(b["audit"]))
print("LAYERS", " ".join(sorted(b["layers"])))
print("LEVELS", " ".join(sorted(a["levels"])), "|", " ".join(sorted(b["levels"])))
print("OPEN", sum(1 for ps in b["levels"].values() for pts, closed in ps if not closed))
worst_area = worst_sliver = 0
for level in a["levels"]:
    ra = region_of(a["levels"][level])
    rb = affinity.scale(region_of(b["levels"].get(level, [])), 1000, 1000, origin=(0, 0))
    worst_area = max(worst_area, abs(rb.area - ra.area) / ra.area)
    # The sliver between them, as a mean width along the outline (millimetres).
    worst_sliver = max(worst_sliver, ra.symmetric_difference(rb).area / ra.boundary.length)
print("AREA", worst_area)
print("SLIVER", worst_sliver)
print("NOTE", len(b["note"]), min(h for x, y, h in b["note"]) if b["note"] else 0)
rng = random.Random(11)
point_verdict(b, lambda: Point(rng.uniform(-80, 120), rng.uniform(-30, 150)), 200)
)");
    EXPECT_EQ(value_of(found, "AUDIT"), 0) << found;
    EXPECT_NE(found.find("LAYERS SUN_SHADOW\n"), std::string::npos) << found;
    EXPECT_NE(found.find("LEVELS 02:00 04:00 | 02:00 04:00"), std::string::npos) << found;
    EXPECT_EQ(value_of(found, "OPEN"), 0) << found;
    EXPECT_LT(value_of(found, "AREA"), 1e-6) << found;
    EXPECT_LT(value_of(found, "SLIVER"), 0.05) << found;
    EXPECT_GT(value_of(found, "NOTE"), 0) << found;
    const auto note = found.substr(found.find("NOTE "));
    double lines = 0, height = 0;
    ASSERT_EQ(std::sscanf(note.c_str(), "NOTE %lf %lf", &lines, &height), 2) << found;
    EXPECT_NEAR(height, 0.35, 1e-9);
    expect_point_verdict(found, 200, 20);
}

// One level of the whole period (6 hours) draws the union of every step's shadows as one region:
// its area in the metre drawing is the millimetre drawing's over 1e6, and both are the closed
// form's union.
TEST(SunEqCurveMetres, AWholePeriodLevelDrawsTheUnionOfTheShadowsInSquareMetres) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    double area[2] = {0, 0};
    for (const bool metres : {false, true}) {
        SCOPED_TRACE(metres ? "metres" : "millimetres");
        const fs::path dir = fresh_dir("analysis", metres ? "eqmetre_whole_m" : "eqmetre_whole_mm");
        // The method's step is 10 minutes (interval 5).
        auto r = run(dir, metres, "TSunEqCurve\n" + kPlace + "@1016=6\n@微区法\n@OK\nALL\n\n");
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string found = check(dir, metres, R"(
doc = ezdxf.readfile("out.dxf")
print("AUDIT", len(doc.audit().errors))
regions = doc.modelspace().query("REGION")
total = sum(region_area(region) for region in regions)
print("REGIONS", len(regions), "LAYER", regions[0].dxf.layer if len(regions) else "-")
expected = unary_union([p for t in steps(10) for p in step_shadows(t)]).area
print("RATIO", total / expected)
print("AREAMM2 %.6f" % (total / U / U))
)");
        EXPECT_EQ(value_of(found, "AUDIT"), 0) << found;
        EXPECT_NE(found.find("REGIONS 1 LAYER SUN_SHADOW"), std::string::npos) << found;
        EXPECT_NEAR(value_of(found, "RATIO"), 1, 1e-6) << found;
        area[metres ? 1 : 0] = value_of(found, "AREAMM2");
    }
    EXPECT_NEAR(area[1], area[0], 1e-9 * area[0]);
}

// Every entity of plain.dxf in two folders, the custom ones exploded, matched one to one: the
// same type, layer, colour and text, and every point and length of the first (millimetres)
// within 0.5 mm of the second's times 1000. Prints "UNMATCHED a b" and "ENTITIES n".
const char* kSameDrawing = R"(
import ezdxf
def signatures(path, s):
    out = []
    for e in ezdxf.readfile(path).modelspace():
        t = e.dxftype()
        if e.dxf.layer == "SUN_BUILD":
            continue
        extra, pts, lengths = (), [], []
        if t == "LINE":
            pts = [e.dxf.start, e.dxf.end]
        elif t == "TEXT":
            pts, lengths, extra = [e.dxf.insert], [e.dxf.height], (e.dxf.text,)
        elif t == "LWPOLYLINE":
            pts, extra = [(x, y, e.dxf.elevation) for x, y in e.get_points("xy")], (e.closed,)
        elif t == "POLYLINE":
            pts, extra = [v.dxf.location for v in e.vertices], (e.is_closed, e.dxf.flags & 4)
        elif t in ("CIRCLE", "ARC"):
            pts, lengths = [e.dxf.center], [e.dxf.radius]
        elif t == "3DFACE":
            pts = [e.dxf.vtx0, e.dxf.vtx1, e.dxf.vtx2, e.dxf.vtx3]
        else:
            extra = ("unknown",)
        values = [c * s for p in pts for c in p] + [v * s for v in lengths]
        out.append(((t, e.dxf.layer, e.dxf.color, extra, len(values)), values))
    return out
def same_drawing(mm, m):
    a, b = signatures(mm + "/plain.dxf", 1), signatures(m + "/plain.dxf", 1000)
    left = {}
    for key, values in b:
        left.setdefault(key, []).append(values)
    unmatched = 0
    for key, values in a:
        pool = left.get(key, [])
        k = next((i for i, v in enumerate(pool) if max((abs(x - y) for x, y in zip(values, v)), default=0) < 0.5), -1)
        if k < 0:
            unmatched += 1
            if unmatched < 5:
                print("MISSING", key, values[:6])
        else:
            pool.pop(k)
    rest = sum(len(p) for p in left.values())
    for key, pool in left.items():
        for v in pool[:2]:
            print("EXTRA", key, v[:6])
    print("UNMATCHED", unmatched, rest)
    print("ENTITIES", len(a), len(b))
)";

// Facade lines on the metre drawing: a wall, then a slab whole (so a prompt mark, and a gap of 5 m
// between walls that do not meet), with the number grid: every entity drawn, unfolded and on the
// facade, is the millimetre drawing's scaled by 0.001, texts and their heights included.
TEST(SunEqCurveMetres, FacadeLinesAreTheMillimetreOnesScaled) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::string site = std::string(kDrawingHead) + R"(
def box(x0, y0, x1, y1, h):
    p = msp.add_lwpolyline([(x0 * U, y0 * U), (x1 * U, y0 * U), (x1 * U, y1 * U), (x0 * U, y1 * U)], close=True,
                           dxfattribs={"layer": "SUN_BUILD"})
    p.dxf.thickness = h * U
box(-200000, 0, 200000, 200, 20000)
box(-10000, 20200, 10000, 30200, 0)
box(40000, 20200, 50000, 30200, 0)
doc.saveas("site.dxf")
)";
    struct Run {
        bool metres;
        std::string script;
    };
    const auto script = [](const std::string& slabs, const std::string& spacing, const std::string& picks) {
        return "TPoly2Build\n" + slabs + "\n" + "TSunEqCurve\n" + kPlace +
               "@1016=2\n@立面等照时线\n@1275=0\n@1272=1\n@1008=1\n@网格大小=" + spacing + "\n@OK\nALL\n\n" + picks;
    };
    const fs::path mm = fresh_dir("analysis", "eqmetre_facade_mm"), m = fresh_dir("analysis", "eqmetre_facade_m");
    const Run runs[] = {
        {false, script("0,30200\n45000,30200\n\n30000\n0", "2000", "0,20200\nS\n45000,30200\n\n0,-60000\n")},
        {true, script("0,30.2\n45,30.2\n\n30\n0", "2", "0,20.2\nS\n45,30.2\n\n0,-60\n")},
    };
    for (const Run& run : runs) {
        const fs::path& dir = run.metres ? m : mm;
        python(dir, unit_line(run.metres) + site);
        auto r = cadhost(dir, "site.dxf", run.script, fs::path(SUITE_SOURCE_DIR) / "support", "--plain plain.dxf");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("已选择1个平板建筑。"), std::string::npos) << r.output;
    }
    const std::string found = python(m, std::string(kSameDrawing) + "same_drawing(\"" + mm.string() + "\", \".\")\n");
    EXPECT_NE(found.find("UNMATCHED 0 0"), std::string::npos) << found;
    EXPECT_GT(value_of(found, "ENTITIES"), 500) << found;
}

// A curved slab 40 m high, a quarter ring of radii 20 m and 30 m whose hollow faces south, on the
// drawing in metres. Its inner side takes the sun on its concave face, so its shadows are no hulls.
const char* kCurvedSite = R"(
import math
C, R0, R1, A0, A1, H = (0, -40000), 20000, 30000, 45, 135, 40000
def ring_point(r, a):
    return ((C[0] + r * math.cos(math.radians(a))) * U, (C[1] + r * math.sin(math.radians(a))) * U)
def footprints():
    n = 400
    outer = [ring_point(R1, A0 + (A1 - A0) * k / n) for k in range(n + 1)]
    inner = [ring_point(R0, A1 - (A1 - A0) * k / n) for k in range(n + 1)]
    return [(outer + inner, H * U, False)]
)";
const std::string kCurvedDrawing = std::string(kDrawingHead) + R"(
b = math.tan(math.radians(A1 - A0) / 4)
(x0, y0), (x1, y1), (x2, y2), (x3, y3) = ring_point(R1, A0), ring_point(R1, A1), ring_point(R0, A1), ring_point(R0, A0)
p = msp.add_lwpolyline([(x0, y0, 0, 0, b), (x1, y1, 0, 0, 0), (x2, y2, 0, 0, -b), (x3, y3, 0, 0, 0)], format="xyseb",
                       close=True, dxfattribs={"layer": "SUN_BUILD"})
p.dxf.thickness = H * U
doc.saveas("site.dxf")
)";

// Both methods on the curved slab: labels of the fitting grid (1 m) carry the step loop's hours;
// no curve runs inside the slab; points of the micro-region method's polygons have fewer hours
// than the level, points outside at least as many.
TEST(SunEqCurveMetres, ACurvedSlabWithItsHollowToTheSunHoldsTheClosedFormByBothMethods) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::string site = std::string(kCurvedSite) + kCurvedDrawing;
    const fs::path fit = fresh_dir("analysis", "eqmetre_curved_fit"), micro = fresh_dir("analysis", "eqmetre_curved_micro");
    auto r = run(fit, true, "TSunEqCurve\n" + kPlace + "@1016=2,4\n@1275=0\n@1272=1\n@1008=1\n@网格大小=1\n@OK\nALL\n\n"
                            "-50,-30\n50,70\n", site);
    ASSERT_EQ(r.status, 0) << r.output;
    r = run(micro, true, "TSunEqCurve\n" + kPlace + "@1016=2,4\n@微区法\n@OK\nALL\n\n", site);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string found = check(micro, true, "FIT = \"" + fit.string() + "\"\n" + R"(
import random
a, b = read_result(FIT), read_result(".")
print("AUDIT", len(a["audit"]) + len(b["audit"]))
slab = Polygon(FOOTPRINTS[0][0]).buffer(-0.001)
print("INSIDE", sum(1 for ps in list(a["levels"].values()) + list(b["levels"].values())
                    for pts, closed in ps if lines_of([(pts, closed)], 1).intersects(slab)))
rng = random.Random(5)
label_verdict(a["labels"], 400, rng)
print("LEVELS", " ".join(str(l) for l in sorted(level_regions(b))))
point_verdict(b, lambda: Point(rng.uniform(-60, 60), rng.uniform(-30, 80)), 200, slab.contains)
)", kCurvedSite);
    EXPECT_EQ(value_of(found, "AUDIT"), 0) << found;
    EXPECT_EQ(value_of(found, "INSIDE"), 0) << found;
    EXPECT_NE(found.find("LABELS 400 WRONG 0"), std::string::npos) << found;
    EXPECT_NE(found.find("LEVELS 2 4"), std::string::npos) << found;
    expect_point_verdict(found, 200, 20);
}

// Smoothed plan curves with the number grid, and an analysis plane 10 m up (10 in metres, 10000 in
// millimetres): every entity of the metre drawing is the millimetre drawing's scaled, spline-fit
// vertices, grid lines, labels and note included.
TEST(SunEqCurveMetres, SmoothedCurvesOnARaisedPlaneAreTheMillimetreOnesScaled) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const fs::path mm = fresh_dir("analysis", "eqmetre_smooth_mm"), m = fresh_dir("analysis", "eqmetre_smooth_m");
    const std::string fields = "@1016=1,2,3\n@1275=1\n@1272=1\n@1008=2\n";
    auto r = run(mm, false, "TSunEqCurve\n" + kPlace + fields + "@1180=10000\n@网格大小=4000\n@OK\nALL\n\n"
                                                               "-60000,-40000\n80000,100000\n");
    ASSERT_EQ(r.status, 0) << r.output;
    r = run(m, true, "TSunEqCurve\n" + kPlace + fields + "@1180=10\n@网格大小=4\n@OK\nALL\n\n-60,-40\n80,100\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string found = python(m, std::string(kSameDrawing) + "same_drawing(\"" + mm.string() + "\", \".\")\n" + R"(
fitted = sum(1 for e in ezdxf.readfile("out.dxf").modelspace().query("POLYLINE") if e.dxf.flags & 4)
print("FITTED", fitted)
)");
    EXPECT_NE(found.find("UNMATCHED 0 0"), std::string::npos) << found;
    EXPECT_GT(value_of(found, "ENTITIES"), 300) << found;
    EXPECT_GT(value_of(found, "FITTED"), 0) << found;
}

// A round tower 80 m high (a circle of radius 8 m with its thickness) and an obstruction that is no
// building, a polyface box 10 x 6 m and 25 m high on the roof layer, on the drawing in metres: the micro-region
// polygons hold the step loop's hours on random points.
const char* kTowerSite = R"(
import math
TOWER, RADIUS, TALL = (0, 40000), 8000, 80000
BOX, BOX_H = (30000, 0, 40000, 6000), 25000
def footprints():
    n = 2000
    ring = [((TOWER[0] + RADIUS * math.cos(2 * math.pi * k / n)) * U, (TOWER[1] + RADIUS * math.sin(2 * math.pi * k / n)) * U)
            for k in range(n)]
    return [(ring, TALL * U, True)]
x0, y0, x1, y1 = [v * U for v in BOX]
z1 = BOX_H * U
corners = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
FACES = [[(x, y, z1) for x, y in corners]] + \
        [[(ax, ay, 0), (bx, by, 0), (bx, by, z1), (ax, ay, z1)] for (ax, ay), (bx, by) in zip(corners, corners[1:] + corners[:1])]
)";
const std::string kTowerDrawing = std::string(kDrawingHead) + R"(
msp.add_circle((TOWER[0] * U, TOWER[1] * U), RADIUS * U, dxfattribs={"layer": "SUN_BUILD", "thickness": TALL * U})
mesh = msp.add_polyface(dxfattribs={"layer": "SUN_ROOF"})
for face in FACES + [[(x, y, 0) for x, y in corners]]:
    mesh.append_face(face)
mesh.optimize()
doc.saveas("site.dxf")
)";

TEST(SunEqCurveMetres, ARoundTowerAndAMeshObstructionHoldTheClosedForm) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const fs::path m = fresh_dir("analysis", "eqmetre_tower");
    auto r = run(m, true, "TSunEqCurve\n" + kPlace + "@1016=2,4\n@微区法\n@OK\nALL\n\n", std::string(kTowerSite) + kTowerDrawing);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string found = check(m, true, R"(
import random
b = read_result(".")
print("AUDIT", len(b["audit"]))
levels = level_regions(b)
print("LEVELS", " ".join(str(l) for l in sorted(levels)))
tower = Polygon(FOOTPRINTS[0][0]).buffer(0.001)
box = Polygon(corners).buffer(0.001)
rng = random.Random(17)
# Around the places below 4 hours, 10 m about.
x0, y0, x1, y1 = levels[4].buffer(10).bounds
point_verdict(b, lambda: Point(rng.uniform(x0, x1), rng.uniform(y0, y1)), 250,
              lambda p: tower.contains(p) or box.contains(p))
)", kTowerSite);
    EXPECT_EQ(value_of(found, "AUDIT"), 0) << found;
    EXPECT_NE(found.find("LEVELS 2 4"), std::string::npos) << found;
    expect_point_verdict(found, 250, 30);
}

// Facade lines on a curved wall in metres: a half-disc slab (radius 15 m, 30 m high, its arc to
// the south) made by TPoly2Build, 24.8 m north of a long wall 20 m high; its arc wall picked. Every
// vertex of the 2-hour line on the facade stands 5 mm out from the arc, and within one grid
// spacing (1 m) along the facade and up it the lit time of the step loop passes 120 minutes: lit
// while the sun is up, in front of the facade there and clear of the long wall.
TEST(SunEqCurveMetres, FacadeLinesOnACurvedWallFollowTheClosedForm) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const fs::path m = fresh_dir("analysis", "eqmetre_facade_arc");
    python(m, unit_line(true) + kDrawingHead + R"(
p = msp.add_lwpolyline([(-200, 0), (200, 0), (200, 0.2), (-200, 0.2)], close=True, dxfattribs={"layer": "SUN_BUILD"})
p.dxf.thickness = 20
msp.add_lwpolyline([(-15, 40, 0, 0, 1), (15, 40, 0, 0, 0)], format="xyseb", close=True)
doc.saveas("site.dxf")
)");
    auto r = cadhost(m, "site.dxf",
                     "TPoly2Build\n0,25\n\n30\n0\nTSunEqCurve\n" + kPlace +
                         "@1016=2\n@立面等照时线\n@1275=0\n@1272=0\n@网格大小=1\n@OK\nALL\n\n0,25\n\n0,-60\n",
                     fs::path(SUITE_SOURCE_DIR) / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("已选择1条墙线。"), std::string::npos) << r.output;
    const std::string found = python(m, std::string(insolar_test::kSunPy) + R"(
STEP = 10
CX, CY, R, WALL, WALL_Y = 0, 40, 15, 20, 0.2
def lit(angle, z):
    # The point on the facade at `angle` from the centre, `z` high.
    x, y = CX + R * math.cos(angle), CY + R * math.sin(angle)
    total = 0
    for t in range(START, END + 1, STEP):
        h, a = sun(t)
        toward = (-math.sin(a), -math.cos(a))
        if h <= 0 or toward[0] * math.cos(angle) + toward[1] * math.sin(angle) <= 0:
            continue
        if math.cos(a) > 0 and z + (y - WALL_Y) * math.tan(h) / math.cos(a) < WALL:
            continue
        total += min(t + STEP / 2, END) - max(t - STEP / 2, START)
    return total
doc = ezdxf.readfile("out.dxf")
print("AUDIT", len(doc.audit().errors))
checked = off = wrong = 0
for e in doc.modelspace().query("POLYLINE"):
    if not e.is_3d_polyline or e.dxf.layer != "SUN_SHADOW":
        continue
    for v in e.vertices:
        x, y, z = v.dxf.location
        d = math.hypot(x - CX, y - CY)
        if abs(d - (R + 0.005)) > 1e-6:
            off += 1
        angle = math.atan2(y - CY, x - CX)
        # Away from the arc's ends and the facade's top and bottom.
        if angle > -0.1 or angle < -math.pi + 0.1 or z < 1 or z > 29:
            continue
        checked += 1
        around = [lit(angle + da / R, z + dz) for da in (-1, 0, 1) for dz in (-1, 0, 1)]
        if not min(around) <= 120 <= max(around):
            wrong += 1
            print("WRONG", x, y, z, around)
print("VERTICES", checked, "OFF", off, "WRONG", wrong)
)");
    EXPECT_EQ(value_of(found, "AUDIT"), 0) << found;
    EXPECT_GT(value_of(found, "VERTICES"), 20) << found;
    EXPECT_EQ(value_of(found, "OFF"), 0) << found;
    EXPECT_EQ(value_of(found, "WRONG"), 0) << found;
}

// A block raised on stilts, 30 x 12 m from 12 m up to 30 m, beside a box 20 m high, on the drawing
// in metres: the ground under the block is no footprint; its shadows are the bands between the
// shadows of its base and of its top. Grid labels (1 m) and micro-region polygons, under the block
// too, hold the step loop's hours.
TEST(SunEqCurveMetres, ABlockOnStiltsShadesTheBandBetweenItsBaseAndTopShadows) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const char* site = R"(
def footprints():
    block = [(0, 0), (30, 0), (30, 12), (0, 12)]
    box = [(50, 0), (60, 0), (60, 10), (50, 10)]
    return [(block, 18, True, 12), (box, 20, True)]
)";
    const std::string drawing = std::string(site) + kDrawingHead + R"(
for fp in footprints():
    p = msp.add_lwpolyline(fp[0], close=True, dxfattribs={"layer": "SUN_BUILD", "thickness": fp[1],
                                                          "elevation": fp[3] if len(fp) > 3 else 0})
doc.saveas("site.dxf")
)";
    const fs::path fit = fresh_dir("analysis", "eqmetre_stilts_fit"), micro = fresh_dir("analysis", "eqmetre_stilts_micro");
    auto r = run(fit, true, "TSunEqCurve\n" + kPlace + "@1016=2,4\n@1275=0\n@1272=1\n@1008=1\n@网格大小=1\n@OK\nALL\n\n"
                            "-40,-10\n80,100\n", "import math\n" + drawing);
    ASSERT_EQ(r.status, 0) << r.output;
    r = run(micro, true, "TSunEqCurve\n" + kPlace + "@1016=2,4\n@微区法\n@OK\nALL\n\n", "import math\n" + drawing);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string found = check(micro, true, "FIT = \"" + fit.string() + "\"\n" + R"(
import random
a, b = read_result(FIT), read_result(".")
print("AUDIT", len(a["audit"]) + len(b["audit"]))
under = Polygon(FOOTPRINTS[0][0])
print("UNDER", sum(1 for x, y, text, h in a["labels"] if under.contains(Point(x, y))))
rng = random.Random(23)
label_verdict(a["labels"], 400, rng)
x0, y0, x1, y1 = level_regions(b)[4].buffer(10).bounds
box = Polygon(FOOTPRINTS[1][0]).buffer(0.001)
point_verdict(b, lambda: Point(rng.uniform(x0, x1), rng.uniform(y0, y1)), 200, box.contains)
)", std::string("import math\n") + site);
    EXPECT_EQ(value_of(found, "AUDIT"), 0) << found;
    EXPECT_GT(value_of(found, "UNDER"), 300) << "the ground under the block is labelled\n" << found;
    EXPECT_NE(found.find("LABELS 400 WRONG 0"), std::string::npos) << found;
    expect_point_verdict(found, 200, 20);
}

}  // namespace

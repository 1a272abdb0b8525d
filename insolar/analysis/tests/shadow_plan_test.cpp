// TShadow2d in cadhost, against shadows worked out in the test from the closed-form sun (shapely
// for the polygons): per moment one region whose area is the union of the boxes' shadows less the
// sections the plane cuts, in the moment's colour, carrying its clock, with its clock label one
// text height beyond the far tip of the shadow, both in one unnamed group.
#include "cadhost_run.h"
#include "equal_hour_py.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;

// The site in millimetres times U: boxes (x0, y0, x1, y1, base, height). A stands on the ground
// and is 30 m high; B floats from 10 m to 20 m (a bridge), east of A.
const char* kSite = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4 if U == 1 else 6
doc.layers.add("SUN_BUILD")
msp = doc.modelspace()
for x0, y0, x1, y1, base, h in BOXES:
    p = msp.add_lwpolyline([(x0 * U, y0 * U), (x1 * U, y0 * U), (x1 * U, y1 * U), (x0 * U, y1 * U)], close=True,
                           dxfattribs={"layer": "SUN_BUILD"})
    p.dxf.elevation = base * U
    p.dxf.thickness = h * U
doc.saveas("site.dxf")
)";
const char* kBoxes = "BOXES = [(0, 0, 20000, 10000, 0, 30000), (40000, -5000, 50000, 15000, 10000, 10000)]\n";

// Reads out.dxf: the audit; per region "REGION colour clock area expected group"; per label
// "LABEL colour text x y ex ey height rotation-error group"; per polyline "PLINE colour clock".
// Expected values come from the closed-form sun at the label's clock on the plane PLANE (drawing
// units): each box's shadow is the hull of its lowest part above the plane and its top, moved
// along the light; the sections are the footprints of the boxes the plane cuts.
const std::string kRead = std::string(kSunPy) + kRegionAreaPy + R"(
from shapely.geometry import MultiPolygon, Polygon
from shapely.ops import unary_union
SNAP = 1e-3
def expected(minute):
    h, a = sun(minute)
    shadows, cuts = [], []
    for x0, y0, x1, y1, base, H in BOXES:
        x0, y0, x1, y1, base, H = (v * U for v in (x0, y0, x1, y1, base, H))
        if base + H < PLANE + SNAP * U:
            continue
        pts = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
        def moved(z):
            d = (z - PLANE) / math.tan(h)
            return Polygon([(x + d * math.sin(a), y + d * math.cos(a)) for x, y in pts])
        shadows.append(MultiPolygon([moved(max(base, PLANE)), moved(base + H)]).convex_hull)
        if base - SNAP * U < PLANE < base + H:
            cuts.append(Polygon(pts))
    union = unary_union(shadows)
    return union, union.difference(unary_union(cuts)) if cuts else union, a
def tip(union, a, gap):
    c, s = math.cos(a), math.sin(a)
    rings = [union.exterior] if union.geom_type == "Polygon" else [g.exterior for g in union.geoms]
    pts = [(c * x - s * y, s * x + c * y) for r in rings for x, y in r.coords[:-1]]
    top = max(y for x, y in pts)
    xs = [x for x, y in pts if y >= top - SNAP * U]
    x, y = sum(xs) / len(xs), top + gap
    return c * x + s * y, -s * x + c * y
def minute_of(clock):
    hh, mm = clock.split(":")
    return int(hh) * 60 + int(mm)
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors:
    print("AUDIT", e.message)
groups = {}
for name, group in doc.groups:
    for e in group:
        groups[e.dxf.handle] = name
for e in doc.modelspace():
    t = e.dxftype()
    if t == "REGION":
        x = e.get_xdata("_INSOLAR")
        assert x[0].value == "日照时刻", x
        union, diff, a = expected(minute_of(x[1].value))
        print("REGION %s %d %s %.3f %.3f %s" % (e.dxf.layer, e.dxf.color, x[1].value, region_area(e), diff.area,
                                              groups.get(e.dxf.handle, "-")))
    elif t == "LWPOLYLINE" and e.dxf.layer != "SUN_BUILD":
        x = e.get_xdata("_INSOLAR")
        print("PLINE %d %s" % (e.dxf.color, x[1].value))
    elif t == "VSK_TEXT":
        v = {}
        for tag in e.xtags.get_subclass("TDbText"):
            v.setdefault(tag.code, tag.value)
        union, diff, a = expected(minute_of(v[1]))
        ex, ey = tip(union, a, 3500 * U)
        common = {}
        for tag in e.xtags.get_subclass("AcDbEntity"):
            common.setdefault(tag.code, tag.value)
        p = v[10]
        turn = abs(math.remainder(v[50] + a, 2 * math.pi))
        print("LABEL %s %d %s %.4f %.4f %.4f %.4f %.4f %d %.2e %s" % (common[8], common.get(62, 256), v[1], p[0], p[1], ex, ey,
              v[40], v.get(70, 1), turn, groups.get(e.dxf.handle, "-")))
)";

struct Region {
    std::string layer, clock, group;
    int colour = 0;
    double area = 0, expected = 0;
};
struct Label {
    std::string layer, text, group;
    int colour = 0, scaled = 0;
    double x = 0, y = 0, ex = 0, ey = 0, height = 0, turn = 0;
};
struct Outcome {
    platform::CommandResult run;
    std::vector<std::string> audit, plines;
    std::vector<Region> regions;
    std::vector<Label> labels;
};

const char* kPlace = "@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n";

/// One line that a reader printed: its first word, the rest, and the whole line.
using TakeLine = std::function<void(const std::string& tag, std::istringstream& rest, const std::string& line)>;

/// In a fresh folder "shadow2d_`name`": writes the site (`head` then `site`), runs TShadow2d on it
/// with `dialog` (the lines after the place, up to OK) and then `after`, and hands every line that
/// `head` then `read` prints to `take`.
platform::CommandResult run_and_read(const std::string& name, const std::string& head, const std::string& site,
                                     const std::string& read, const std::string& dialog, const std::string& after,
                                     const TakeLine& take) {
    fs::path dir = fresh_dir("analysis", "shadow2d_" + name);
    python(dir, head + site);
    auto run = cadhost(dir, "site.dxf", "TShadow2d\nALL\n\n" + std::string(kPlace) + dialog + "@OK\n" + after,
                       fs::path(SUITE_SOURCE_DIR) / "support");
    std::istringstream in(python(dir, head + read));
    for (std::string line; std::getline(in, line);) {
        std::istringstream l(line);
        std::string tag;
        l >> tag;
        take(tag, l, line);
    }
    return run;
}

/// Runs TShadow2d on the boxes with `dialog` (the lines after the place) and reads the result.
Outcome run(const std::string& name, const std::string& dialog, double unit = 1, double plane = 0,
            const std::string& after = "", const std::string& boxes = kBoxes) {
    const std::string head = "U = " + std::to_string(unit) + "\nPLANE = " + std::to_string(plane) + "\n" + boxes;
    Outcome o;
    o.run = run_and_read(name, head, kSite, kRead, dialog, after, [&](const std::string& tag, std::istringstream& l,
                                                                     const std::string& line) {
        if (tag == "AUDIT") o.audit.push_back(line);
        if (tag == "PLINE") o.plines.push_back(line);
        if (tag == "REGION") {
            Region r;
            l >> r.layer >> r.colour >> r.clock >> r.area >> r.expected >> r.group;
            o.regions.push_back(r);
        }
        if (tag == "LABEL") {
            Label b;
            l >> b.layer >> b.colour >> b.text >> b.x >> b.y >> b.ex >> b.ey >> b.height >> b.scaled >> b.turn >> b.group;
            o.labels.push_back(b);
        }
    });
    return o;
}

std::string clock(int minute) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", minute / 60, minute % 60);
    return text;
}

/// Every moment of `o` against the closed form: one region and one label per moment, in order,
/// colour `first_colour` + index, clocks from `first` every `step` minutes.
void expect_moments(const Outcome& o, int first, int step, int count, int first_colour, double unit) {
    EXPECT_TRUE(o.audit.empty()) << o.audit.front();
    ASSERT_EQ(o.regions.size(), static_cast<size_t>(count)) << o.run.output;
    ASSERT_EQ(o.labels.size(), static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        const Region& r = o.regions[static_cast<size_t>(k)];
        const Label& b = o.labels[static_cast<size_t>(k)];
        SCOPED_TRACE(r.clock);
        EXPECT_EQ(r.clock, clock(first + k * step));
        EXPECT_EQ(b.text, r.clock);
        EXPECT_EQ(r.layer, "SUN_SHADOW");
        EXPECT_EQ(b.layer, "SUN_SHADOW");
        EXPECT_EQ(r.colour, first_colour + k);
        EXPECT_EQ(b.colour, first_colour + k);
        EXPECT_NEAR(r.area, r.expected, 1e-6 * r.expected);
        // The label: 3.5 m high in drawing units, across the light, 3.5 m beyond the far tip.
        EXPECT_EQ(b.scaled, 0);
        EXPECT_NEAR(b.height, 3500 * unit, 1e-9);
        EXPECT_LT(b.turn, 1e-9);
        EXPECT_NEAR(b.x, b.ex, 1e-3 * unit + 1e-6);
        EXPECT_NEAR(b.y, b.ey, 1e-3 * unit + 1e-6);
        // One unnamed group a moment, holding both.
        EXPECT_NE(r.group, "-");
        EXPECT_EQ(b.group, r.group);
        for (int j = 0; j < k; ++j) EXPECT_NE(o.regions[static_cast<size_t>(j)].group, r.group);
    }
}

TEST(Shadow2d, HourlyMomentsGiveNineColouredLabelledGroupedRegions) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // A is cut by the ground plane (its footprint is taken out), B floats above it (casts, not cut).
    Outcome o = run("hourly", "@计算多个时刻=1\n@开始=0800\n@结束=1600\n@1116=60\n@计算高度=0\n");
    ASSERT_EQ(o.run.status, 0) << o.run.output;
    expect_moments(o, 480, 60, 9, 1, 1);
    EXPECT_TRUE(o.plines.empty());
}

TEST(Shadow2d, OneMomentIsOneStepWhateverTheInterval) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    for (const char* interval : {"0", "30"}) {
        SCOPED_TRACE(interval);
        Outcome o = run(std::string("moment_") + interval,
                        std::string("@计算多个时刻=1\n@1116=") + interval + "\n@计算多个时刻=0\n@1075=1000\n@计算高度=0\n");
        ASSERT_EQ(o.run.status, 0) << o.run.output;
        expect_moments(o, 600, 0, 1, 1, 1);
    }
}

TEST(Shadow2d, AMomentWithTheSunDownWritesNothingAndTheNextKeepsItsColour) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // 7:00 at the winter solstice in Beijing is before sunrise.
    Outcome o = run("night", "@计算多个时刻=1\n@开始=0700\n@结束=0900\n@1116=60\n@计算高度=0\n");
    ASSERT_EQ(o.run.status, 0) << o.run.output;
    expect_moments(o, 480, 60, 2, 2, 1);
}

TEST(Shadow2d, APlaneThroughBothBoxesCutsTheirSectionsAndOneAboveALowBoxLeavesItOut) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // At 15 m both are cut; at 25 m only A reaches the plane.
    for (double plane : {15000.0, 25000.0}) {
        SCOPED_TRACE(plane);
        Outcome o = run("plane_" + std::to_string(static_cast<int>(plane)),
                        "@计算多个时刻=1\n@开始=1000\n@结束=1400\n@1116=120\n@计算高度=" +
                            std::to_string(static_cast<int>(plane)) + "\n",
                        1, plane);
        ASSERT_EQ(o.run.status, 0) << o.run.output;
        expect_moments(o, 600, 120, 3, 1, 1);
    }
}

TEST(Shadow2d, InAMetreDrawingTheLabelIs3Point5HighAnd3Point5BeyondTheTip) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    Outcome o = run("metre", "@计算多个时刻=1\n@开始=0900\n@结束=1500\n@1116=180\n@计算高度=0\n", 0.001);
    ASSERT_EQ(o.run.status, 0) << o.run.output;
    expect_moments(o, 540, 180, 3, 1, 0.001);
}

TEST(Shadow2d, ABreakKeepsTheMomentsWrittenAndACancelOrAZeroIntervalWritesNothing) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // The third test of the break line breaks: two moments are written.
    Outcome broken = run("break", "@计算多个时刻=1\n@开始=0800\n@结束=1600\n@1116=60\n@计算高度=0\n", 1, 0, "@BREAK 3\n");
    ASSERT_EQ(broken.run.status, 0) << broken.run.output;
    expect_moments(broken, 480, 60, 2, 1, 1);

    Outcome zero = run("zero", "@计算多个时刻=1\n@开始=0800\n@结束=1600\n@1116=0\n@计算高度=0\n");
    ASSERT_EQ(zero.run.status, 0) << zero.run.output;
    EXPECT_NE(zero.run.output.find("计算间隔须大于0"), std::string::npos) << zero.run.output;
    EXPECT_TRUE(zero.regions.empty());
    EXPECT_TRUE(zero.labels.empty());

    fs::path dir = fresh_dir("analysis", "shadow2d_cancel");
    python(dir, std::string("U = 1\n") + kBoxes + kSite);
    auto r = cadhost(dir, "site.dxf", "TShadow2d\nALL\n\n@CANCEL\n", fs::path(SUITE_SOURCE_DIR) / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    for (const std::string& line : dump(dir)) EXPECT_EQ(line.find("SUN_SHADOW"), std::string::npos) << line;
}

// Buildings with arc sides in Beijing, the plane at the ground. The site: TOWERS (kind, x, y, radius,
// height) as a CIRCLE or a polyline of two half circles, BLOCKS (vertices (x, y, bulge), height) as
// closed polylines, in millimetres times U.
const char* kRoundSite = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4 if U == 1 else 6
doc.layers.add("SUN_BUILD")
msp = doc.modelspace()
for kind, x, y, r, h in TOWERS:
    if kind == "circle":
        msp.add_circle((x * U, y * U), r * U, dxfattribs={"layer": "SUN_BUILD", "thickness": h * U})
    else:
        p = msp.add_lwpolyline([((x - r) * U, y * U, 0, 0, -1), ((x + r) * U, y * U, 0, 0, -1)], format="xyseb",
                               close=True, dxfattribs={"layer": "SUN_BUILD"})
        p.dxf.thickness = h * U
for pts, h in BLOCKS:
    p = msp.add_lwpolyline([(x * U, y * U, 0, 0, b) for x, y, b in pts], format="xyseb", close=True,
                           dxfattribs={"layer": "SUN_BUILD"})
    p.dxf.thickness = h * U
doc.saveas("site.dxf")
)";

const std::string kRoundRead = std::string(kSunPy) + kRegionAreaPy + R"(
from shapely.geometry import MultiPolygon, Point, Polygon
from shapely.ops import unary_union
def arc_points(p0, p1, b, n=512):
    theta = 4 * math.atan(b)
    mx, my = (p0[0] + p1[0]) / 2, (p0[1] + p1[1]) / 2
    c = math.dist(p0, p1)
    ux, uy = (p1[0] - p0[0]) / c, (p1[1] - p0[1]) / c
    d = c / 2 / math.tan(theta / 2)
    cx, cy = mx - uy * d, my + ux * d
    out = []
    for k in range(1, n):
        t = theta * k / n
        x, y = p0[0] - cx, p0[1] - cy
        out.append((cx + x * math.cos(t) - y * math.sin(t), cy + x * math.sin(t) + y * math.cos(t)))
    return out
def footprints():
    out = []
    for kind, x, y, r, h in TOWERS:
        out.append((Point(x * U, y * U).buffer(r * U, 1024), h * U))
    for pts, h in BLOCKS:
        ring = []
        for i, (x, y, b) in enumerate(pts):
            x1, y1, _ = pts[(i + 1) % len(pts)]
            ring.append((x * U, y * U))
            if b:
                ring.extend(arc_points((x * U, y * U), (x1 * U, y1 * U), b))
        out.append((Polygon(ring), h * U))
    return out
# A footprint's shadow is the footprint swept along the light to its copy moved to the roof's
# shadow: for a convex one the hull of the two, else the two and the band each side sweeps.
def swept(foot, dx, dy):
    ring = foot.exterior.coords[:-1]
    moved = Polygon([(x + dx, y + dy) for x, y in ring])
    if foot.equals(foot.convex_hull):
        return MultiPolygon([foot, moved]).convex_hull
    bands = [Polygon([p, q, (q[0] + dx, q[1] + dy), (p[0] + dx, p[1] + dy)]).buffer(0)
             for p, q in zip(ring, ring[1:] + ring[:1])]
    return unary_union([foot, moved] + bands)
def exact(minute):
    h, a = sun(minute)
    shadows, cuts = [], []
    for foot, height in footprints():
        d = height / math.tan(h)
        shadows.append(swept(foot, d * math.sin(a), d * math.cos(a)))
        cuts.append(foot)
    return unary_union(shadows).difference(unary_union(cuts))
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors:
    print("AUDIT", e.message)
for e in doc.modelspace():
    if e.dxftype() != "REGION":
        continue
    clock = e.get_xdata("_INSOLAR")[1].value
    hh, mm = clock.split(":")
    want = exact(int(hh) * 60 + int(mm))
    pieces = 1 if want.geom_type == "Polygon" else len(want.geoms)
    faces, area, far, invalid, repeated, shortest = 0, 0.0, 0.0, 0, 0, math.inf
    for rings in region_faces(e):
        faces += 1
        for ring in rings:
            shortest = min([shortest] + [math.dist(p, q) for p, q in zip(ring, ring[1:] + ring[:1])])
            seen = set()
            for x, y in ring:
                key = (round(x / U, 3), round(y / U, 3))
                repeated += key in seen
                seen.add(key)
                far = max(far, want.boundary.distance(Point(x, y)))
        rings.sort(key=lambda r: -Polygon(r).area)
        poly = Polygon(rings[0], rings[1:])
        invalid += not poly.is_valid
        area += poly.area
    print("REGION %s %d %d %.1f %.1f %.6f %d %d %.3g" % (clock, faces, pieces, area, want.area, far, invalid, repeated,
                                                       shortest))
)";

/// One moment's region against the exact shadow: its faces and the exact shadow's pieces, its area
/// and the exact one, the farthest loop vertex from the exact outline, its faces that are no valid
/// polygon, its vertices repeated (to 0.001 mm) within a loop, and its shortest loop edge.
struct RoundRegion {
    std::string clock;
    int faces = 0, pieces = 0, invalid = 0, repeated = 0;
    double area = 0, expected = 0, far = 0, shortest = 0;
};
struct RoundOutcome {
    platform::CommandResult run;
    std::vector<std::string> audit;
    std::vector<RoundRegion> regions;
};

/// Runs TShadow2d on the round site `site` (TOWERS and BLOCKS) at the winter solstice with the
/// dialog lines `times`, and reads the regions back against the exact shadows.
RoundOutcome run_round(const std::string& name, double unit, const std::string& site, const std::string& times) {
    RoundOutcome o;
    o.run = run_and_read(name, "U = " + std::to_string(unit) + "\n" + site, kRoundSite, kRoundRead,
                         times + "@计算高度=0\n", "",
                         [&](const std::string& tag, std::istringstream& l, const std::string& line) {
                             if (tag == "AUDIT") o.audit.push_back(line);
                             if (tag != "REGION") return;
                             RoundRegion r;
                             l >> r.clock >> r.faces >> r.pieces >> r.area >> r.expected >> r.far >> r.invalid >>
                                 r.repeated >> r.shortest;
                             o.regions.push_back(r);
                         });
    return o;
}

/// What every region of arc-sided buildings keeps: no loop edge shorter than the region's own
/// tolerance (1e-6 drawing units, which a SAT reader takes for one point), every loop vertex within
/// 0.1 m of the exact outline, and the area within 0.02 m² of the exact one.
void expect_exact_outline(const RoundRegion& r, double unit) {
    EXPECT_GE(r.shortest, 1e-6);
    EXPECT_LT(r.far, 100 * unit);
    EXPECT_NEAR(r.area, r.expected, 0.02e6 * unit * unit);
}

TEST(Shadow2d, RoundBuildingsGiveOneCleanFaceAPieceOnTheExactOutline) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        double unit;
        std::string site;
    };
    const std::string no_blocks = "BLOCKS = []\n";
    const Case cases[] = {
        {"a CIRCLE tower", 1, "TOWERS = [(\"circle\", 0, 0, 9000, 45000)]\n" + no_blocks},
        {"the tower as two half circles", 1, "TOWERS = [(\"arcs\", 0, 0, 9000, 45000)]\n" + no_blocks},
        {"the CIRCLE tower in a metre drawing", 0.001, "TOWERS = [(\"circle\", 0, 0, 9000, 45000)]\n" + no_blocks},
        // A 30 x 15 m block 20 m high whose east side bulges 5 m, a round tower 60 m high east of it.
        {"an arc-sided block beside a round tower", 1,
         "TOWERS = [(\"circle\", 48000, 7500, 6000, 60000)]\n"
         "BLOCKS = [([(0, 0, 0), (30000, 0, 0.6667), (30000, 15000, 0), (0, 15000, 0)], 20000)]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoundOutcome o = run_round("round", c.unit, c.site, "@计算多个时刻=1\n@开始=0900\n@结束=1500\n@1116=90\n");
        ASSERT_EQ(o.run.status, 0) << o.run.output;
        EXPECT_TRUE(o.audit.empty()) << o.audit.front();
        for (const RoundRegion& r : o.regions) {
            SCOPED_TRACE(r.clock);
            // One face per connected piece (shapely's count), each a valid polygon without repeated vertices.
            EXPECT_EQ(r.faces, r.pieces);
            EXPECT_EQ(r.invalid, 0);
            EXPECT_EQ(r.repeated, 0);
            expect_exact_outline(r, c.unit);
        }
        EXPECT_EQ(o.regions.size(), 5u) << o.run.output;
    }
}

// Three quarters of a courtyard ring: sectors of the annulus between 20 and 30 m, 24 m high, over
// 4°–86°, 94°–176° and 184°–266°. At noon the south-western sector's shadow runs north along lines
// through two corners of the north-western one (cos 266° = cos 94°, cos 184° = cos 176°); the
// union passed those corners by edges about 1e-9 mm long, and no pair of the sectors shows it. The
// shadow pinches at one corner, touching its loop, which shapely takes for an invalid polygon of two
// pieces: only the outline, the area and the edges are checked here.
TEST(Shadow2d, ACourtyardRingPinchingAtItsCornersLeavesNoEdgeBelowTheTolerance) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::string ring = R"(
import math
def sector(a0, a1):
    b = math.tan(math.radians(a1 - a0) / 4)
    at = lambda r, a: (r * math.cos(math.radians(a)), r * math.sin(math.radians(a)))
    return [(*at(30000, a0), b), (*at(30000, a1), 0), (*at(20000, a1), -b), (*at(20000, a0), 0)]
TOWERS = []
BLOCKS = [(sector(a, a + 82), 24000) for a in (4, 94, 184)]
)";
    for (double unit : {1.0, 0.001}) {
        SCOPED_TRACE(unit == 1 ? "millimetres" : "metres");
        RoundOutcome o = run_round("courtyard", unit, ring, "@计算多个时刻=0\n@1075=1200\n");
        ASSERT_EQ(o.run.status, 0) << o.run.output;
        EXPECT_TRUE(o.audit.empty()) << o.audit.front();
        ASSERT_EQ(o.regions.size(), 1u) << o.run.output;
        EXPECT_EQ(o.regions[0].clock, "12:00");
        expect_exact_outline(o.regions[0], unit);
    }
}

}  // namespace

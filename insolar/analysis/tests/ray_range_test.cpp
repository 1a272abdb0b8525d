// TPosSunRay, TRay2Time, TBudLine, TLightCone, TObjScope and TSubScope in cadhost: the rays toward
// the sun against the closed-form sun, their colours, clock labels and sun data; the time of a
// picked light direction; the plan outlines of two boxes; the object and subject ranges as shapely
// shapes of their regions.
#include "cadhost_run.h"
#include "equal_hour_py.h"
#include "sun_formulas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;

const char* kSite = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.layers.add("SUN_BUILD")
msp = doc.modelspace()
for x0, y0, x1, y1, h in [(0, 0, 20000, 10000, 30000), (40000, -5000, 50000, 15000, 20000)]:
    p = msp.add_lwpolyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], close=True, dxfattribs={"layer": "SUN_BUILD"})
    p.dxf.thickness = h
doc.saveas("site.dxf")
)";

// Per ray "RAY colour clock altitude azimuth error": the angle between the ray and the direction
// toward the closed-form sun at its clock, and the sun's angles as the test writes them; per label
// "LABEL colour text"; per outline "OUTLINE closed area".
const std::string kRead = std::string(kSunPy) + R"(
def angle_text(rad):
    deg = math.degrees(rad)
    d = int(deg) if abs(deg - round(deg)) > 1e-6 else int(round(deg))
    m = int(math.floor(abs(deg - d) * 60 + 0.5))
    if m >= 60:
        m -= 60
        d += -1 if deg < 0 else 1
    return ("-0度%d分" % m) if deg < -1e-6 and d == 0 else ("%d度%d分" % (d, m))
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors:
    print("AUDIT", e.message)
for e in doc.modelspace():
    t = e.dxftype()
    if t == "RAY":
        x = e.get_xdata("_INSOLAR")
        clock = x[1].value
        hh, mm = clock.split(":")
        h, a = sun(int(hh) * 60 + int(mm))
        to_sun = (-math.cos(h) * math.sin(a), -math.cos(h) * math.cos(a), math.sin(h))
        u = e.dxf.unit_vector
        err = math.acos(max(-1, min(1, sum(p * q for p, q in zip(u, to_sun)))))
        p = e.dxf.start
        print("RAY %s %d %s %s %s %s %s %.2e %.3f %.3f %.3f" % (e.dxf.layer, e.dxf.color, x[0].value, clock, x[2].value + "=" + x[3].value,
              x[4].value + "=" + x[5].value, angle_text(h) + "/" + angle_text(a), err, p[0], p[1], p[2]))
    elif t == "VSK_TEXT":
        v = {}
        for tag in e.xtags.get_subclass("TDbText"):
            v.setdefault(tag.code, tag.value)
        c = {}
        for tag in e.xtags.get_subclass("AcDbEntity"):
            c.setdefault(tag.code, tag.value)
        print("LABEL %s %d %s" % (c[8], c.get(62, 256), v[1]))
    elif t == "LWPOLYLINE" and e.dxf.layer == "SUN_SHADOW":
        from shapely.geometry import Polygon
        print("OUTLINE %d %.1f" % (1 if e.closed else 0, Polygon(e.get_points("xy")).area))
)";

std::vector<std::string> run(const std::string& name, const std::string& script, std::string* output = nullptr) {
    fs::path dir = fresh_dir("analysis", "rays_" + name);
    python(dir, kSite);
    auto r = cadhost(dir, "site.dxf", script, fs::path(SUITE_SOURCE_DIR) / "support");
    EXPECT_EQ(r.status, 0) << r.output;
    if (output) *output = r.output;
    std::vector<std::string> lines;
    std::istringstream in(python(dir, kRead));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

const char* kPlace = "@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n";

TEST(PosSunRay, OneMomentOneRayAndARangeNineteenColouredRaysTowardTheSun) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        std::string dialog;
        int first, step, count;
    };
    const Case cases[] = {
        {"one", "@1075=1000\n", 600, 0, 1},
        {"range", "@计算多个时刻=1\n@开始=0900\n@结束=1500\n@1116=20\n", 540, 20, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = run(std::string("pos_") + c.name,
                               "TPosSunRay\n10000,-20000\n" + std::string(kPlace) + c.dialog + "@计算高度=1500\n@OK\n");
        EXPECT_TRUE(starting(lines, "AUDIT").empty());
        const auto rays = starting(lines, "RAY ");
        const auto labels = starting(lines, "LABEL ");
        ASSERT_EQ(rays.size(), static_cast<size_t>(c.count));
        ASSERT_EQ(labels.size(), static_cast<size_t>(c.count));
        for (int k = 0; k < c.count; ++k) {
            SCOPED_TRACE(rays[static_cast<size_t>(k)]);
            std::istringstream l(rays[static_cast<size_t>(k)]);
            std::string tag, layer, name, clock, altitude, azimuth, expected;
            int colour = 0;
            double err = 0, x = 0, y = 0, z = 0;
            l >> tag >> layer >> colour >> name >> clock >> altitude >> azimuth >> expected >> err >> x >> y >> z;
            const int minute = c.first + k * c.step;
            char want[8];
            std::snprintf(want, sizeof want, "%02d:%02d", minute / 60, minute % 60);
            EXPECT_EQ(layer, "SUN_SHADOW");
            EXPECT_EQ(colour, 6 + k);
            EXPECT_EQ(name, "日照时刻");
            EXPECT_EQ(clock, want);
            EXPECT_LT(err, 1e-9);
            EXPECT_EQ(x, 10000);
            EXPECT_EQ(y, -20000);
            EXPECT_EQ(z, 1500);
            EXPECT_EQ("高度角=" + expected.substr(0, expected.find('/')), altitude);
            EXPECT_EQ("方位角=" + expected.substr(expected.find('/') + 1), azimuth);
            EXPECT_EQ(labels[static_cast<size_t>(k)], "LABEL SUN_SHADOW " + std::to_string(6 + k) + " " + want);
        }
    }
}

TEST(PosSunRay, AZeroIntervalOverSeveralMomentsIsRefusedAndACancelDrawsNothing) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    std::string out;
    auto lines = run("pos_zero",
                     "TPosSunRay\n0,0\n" + std::string(kPlace) + "@计算多个时刻=1\n@1116=0\n@OK\n", &out);
    EXPECT_NE(out.find("计算间隔须大于0"), std::string::npos) << out;
    EXPECT_TRUE(starting(lines, "RAY").empty());
    lines = run("pos_cancel", "TPosSunRay\n0,0\n@CANCEL\n");
    EXPECT_TRUE(starting(lines, "RAY").empty());
    EXPECT_TRUE(starting(lines, "LABEL").empty());
}

TEST(Ray2Time, APickedLightDirectionGivesItsSampleTimeAndOneFromTheNorthNone) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // The light's plan direction at 11:00, winter solstice, Beijing (39.9042° as the place list has it).
    double h = 0, a = 0;
    analysis_test::sun_at(39.9042, -23.45, 660, h, a);
    char second[64];
    std::snprintf(second, sizeof second, "%.6f,%.6f", 1000 + 10000 * std::sin(a), 2000 + 10000 * std::cos(a));
    const std::string settings = "S\n" + std::string(kPlace) + "@开始=0900\n@结束=1500\n@计算精度=10\n@OK\n";
    std::string out;
    run("ray2time", "TRay2Time\n" + settings + "1000,2000\n" + second + "\n", &out);
    EXPECT_NE(out.find("日照时刻: 11:00"), std::string::npos) << out;
    // "S" asked again for the first point.
    const size_t first = out.find("第一点或 [设置(S)]<退出>");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find("第一点或 [设置(S)]<退出>", first + 1), std::string::npos) << out;
    // From north to south: no winter light travels south.
    run("ray2time_south", "TRay2Time\n" + settings + "0,10000\n0,0\n", &out);
    EXPECT_NE(out.find("未知时刻!"), std::string::npos) << out;
    EXPECT_EQ(out.find("日照时刻:"), std::string::npos) << out;
}

TEST(BudLine, DrawsThePlanOutlinesOfTheBuildings) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const auto lines = run("budline", "TBudLine\nALL\n\n");
    EXPECT_TRUE(starting(lines, "AUDIT").empty());
    auto outlines = starting(lines, "OUTLINE ");
    std::sort(outlines.begin(), outlines.end());
    EXPECT_EQ(outlines, (std::vector<std::string>{"OUTLINE 1 200000000.0", "OUTLINE 1 200000000.0"}));
}

// TLightCone's lines and faces against the closed-form sun and the box (x0, y0, x1, y1, height)
// BOX, from the point P (x, y, z): each ray's clock gives the direction toward the sun, the slab
// method its entry and exit through the box. Prints "CLOCKS n", "FACES n groups" and a "BAD ..."
// line for every disagreement.
const std::string kCone = std::string(kSunPy) + R"(
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors:
    print("BAD audit", e.message)
def hits(d):
    lo, hi = 0.0, float("inf")
    for p, v, a, b in zip(P, d, (BOX[0], BOX[1], 0), (BOX[2], BOX[3], BOX[4])):
        if abs(v) < 1e-15:
            if p < a or p > b:
                return None
            continue
        t0, t1 = sorted(((a - p) / v, (b - p) / v))
        lo, hi = max(lo, t0), min(hi, t1)
    return (lo, hi) if lo <= hi else None
def at(d, t):
    return tuple(p + t * v for p, v in zip(P, d))
def near(p, q, tol=1e-3):
    return all(abs(a - b) <= tol for a, b in zip(p, q))
lines = {}
for e in doc.modelspace().query("LINE"):
    x = e.get_xdata("_INSOLAR")
    if [x[0].value, x[2].value, x[4].value] != ["日照时刻", "高度角", "方位角"]:
        print("BAD names", [v.value for v in x])
    lines.setdefault(x[1].value, []).append(e)
print("CLOCKS %d" % len(lines))
blocked_at = []
for clock in sorted(lines):
    hh, mm = clock.split(":")
    h, a = sun(int(hh) * 60 + int(mm))
    d = (-math.cos(h) * math.sin(a), -math.cos(h) * math.cos(a), math.sin(h))
    plan = math.hypot(d[0], d[1])
    tip = at(d, RADIUS / plan)
    through = hits(d)
    got = sorted(((e.dxf.color, tuple(e.dxf.start), tuple(e.dxf.end)) for e in lines[clock]), key=lambda g: g[1] != P)
    if through is None:
        want = [(2, P, tip)]
    else:
        want = [(1, at(d, through[1]), tip)]
        if not INSIDE and through[0] > 1e-9:
            want = [(1, P, at(d, through[0]))] + want
        want = sorted(want, key=lambda g: g[1] != P)
    blocked_at.append(through is not None)
    if len(got) != len(want) or any(g[0] != w[0] or not near(g[1], w[1]) or not near(g[2], w[2]) for g, w in zip(got, want)):
        print("BAD ray", clock, got, want)
faces = list(doc.modelspace().query("3DFACE"))
groups = set()
for name, group in doc.groups:
    for e in group:
        groups.add(name)
print("FACES %d %d" % (len(faces), len(groups)))
for f in faces:
    if f.dxf.get("invisible", 0) != 1 + 4 + 8:
        print("BAD edges", f.dxf.get("invisible", 0))
    if not near(tuple(f.dxf.vtx0), P):
        print("BAD apex", tuple(f.dxf.vtx0))
blocked_faces = sum(1 for f in faces if f.dxf.color == 1)
want_blocked = sum(1 for k in range(len(blocked_at) - 1) if blocked_at[k] or blocked_at[k + 1])
if blocked_faces != want_blocked:
    print("BAD face colours", blocked_faces, want_blocked)
print("BLOCKED %d" % sum(blocked_at))
)";

TEST(LightCone, RaysFacesAndRadiusFollowTheClosedFormSunThroughABox) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        const char* point;
        double x, y, z, radius;
        bool inside, some_blocked;
    };
    // North of the 30 m box (the farthest south corner 31.6 m away): noon rays pass through it.
    // South of it: nothing lies south, the radius is 100 m and every ray is clear. Inside it at
    // 1.5 m: every ray is blocked and starts where it leaves the box.
    const double north_radius = std::hypot(10000.0, 30000.0) + 5000;
    const Case cases[] = {
        {"north", "10000,30000", 10000, 30000, 0, north_radius, false, true},
        {"south", "10000,-20000", 10000, -20000, 0, 100000, false, false},
        {"inside", "10000,5000", 10000, 5000, 1500, std::sqrt(1e8 + 2.5e7 + 1500.0 * 1500) + 5000, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("analysis", std::string("cone_") + c.name);
        python(dir, kSite);
        auto r = cadhost(dir, "site.dxf",
                         std::string("TLightCone\n") + c.point + "\n" + kPlace +
                             "@开始=0900\n@结束=1500\n@计算精度=10\n@计算高度=" + std::to_string(static_cast<int>(c.z)) +
                             "\n@OK\nW -1000,-1000 21000,11000\n\n",
                         fs::path(SUITE_SOURCE_DIR) / "support");
        ASSERT_EQ(r.status, 0) << r.output;
        char head[256];
        std::snprintf(head, sizeof head, "P = (%.1f, %.1f, %.1f)\nBOX = (0, 0, 20000, 10000, 30000)\nRADIUS = %.6f\nINSIDE = %s\n",
                      c.x, c.y, c.z, c.radius,
                      c.inside ? "True" : "False");
        std::istringstream in(python(dir, head + kCone));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        EXPECT_TRUE(starting(lines, "BAD").empty()) << starting(lines, "BAD").front();
        EXPECT_EQ(starting(lines, "CLOCKS "), std::vector<std::string>{"CLOCKS 19"});
        EXPECT_EQ(starting(lines, "FACES "), std::vector<std::string>{"FACES 18 1"});
        const auto blocked = starting(lines, "BLOCKED ");
        ASSERT_EQ(blocked.size(), 1u);
        if (c.inside) EXPECT_EQ(blocked[0], "BLOCKED 19");
        else if (c.some_blocked) EXPECT_NE(blocked[0], "BLOCKED 0");
        else EXPECT_EQ(blocked[0], "BLOCKED 0");
    }
}

// A region's plan shape for shapely (ezdxf's ACIS reader; each edge taken from vertex to vertex).
const char* kRegionPy = R"(
from ezdxf.acis import api as acis
from shapely.geometry import MultiPolygon, Point, Polygon
from shapely.ops import unary_union
def region_shape(region):
    parts = []
    for body in acis.load_dxf(region):
        for lump in body.lumps():
            for shell in lump.shells():
                for face in shell.faces():
                    rings = []
                    for loop in face.loops():
                        ring = []
                        for co in loop.coedges():
                            v = co.edge.end_vertex if co.sense else co.edge.start_vertex
                            ring.append((v.point.location.x, v.point.location.y))
                        rings.append(Polygon(ring))
                    rings.sort(key=lambda r: -r.area)
                    shape = rings[0]
                    for hole in rings[1:]:
                        shape = shape.difference(hole)
                    parts.append(shape)
    return unary_union(parts)
)";

// TObjScope's regions on SUN_SHADOW as shapely polygons (ezdxf's ACIS reader), checked against the
// step shadows of the boxes BOXES (x0, y0, x1, y1, height) on the plane PLANE from 9:00 to 15:00
// every 20 minutes: prints "REGIONS n" and "MISSING clock" for every step shadow the region does
// not hold (a 10 mm margin), and "HOLDS x y 0|1" for the probe points PROBES.
const std::string kScope = std::string(kSunPy) + kRegionPy + R"(
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors:
    print("AUDIT", e.message)
regions = [e for e in doc.modelspace().query("REGION") if e.dxf.layer == "SUN_SHADOW"]
print("REGIONS %d" % len(regions))
if regions:
    shape = unary_union([region_shape(r) for r in regions])
    t = 540
    while t <= 900:
        h, a = sun(t)
        for x0, y0, x1, y1, H in BOXES:
            if H <= PLANE:
                continue
            pts = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
            d = (H - PLANE) / math.tan(h)
            sh = MultiPolygon([Polygon(pts), Polygon([(x + d * math.sin(a), y + d * math.cos(a)) for x, y in pts])]).convex_hull
            if not sh.buffer(-10).within(shape):
                print("MISSING %d" % t)
        t += 20
    for x, y in PROBES:
        print("HOLDS %d %d %d" % (x, y, 1 if shape.contains(Point(x, y)) else 0))
)";

TEST(ObjScope, TheUnitedRangeHoldsEveryStepShadowAndALowBuildingIsLeftOut) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        int plane;
        std::vector<std::string> holds;
    };
    // At 25 m only A (30 m) rises above the plane: B's footprint (20 m) stays outside the range.
    const Case cases[] = {
        {"ground", 0, {"HOLDS 10000 5000 1", "HOLDS 45000 5000 1"}},
        {"above_b", 25000, {"HOLDS 10000 5000 1", "HOLDS 45000 5000 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("analysis", std::string("objscope_") + c.name);
        python(dir, kSite);
        auto r = cadhost(dir, "site.dxf",
                         std::string("TObjScope\n") + kPlace + "@开始=0900\n@结束=1500\n@计算精度=10\n@计算高度=" +
                             std::to_string(c.plane) + "\n@OK\nALL\n\n",
                         fs::path(SUITE_SOURCE_DIR) / "support");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output.find("警告"), std::string::npos) << r.output;
        std::istringstream in(python(dir, "PLANE = " + std::to_string(c.plane) +
                                              "\nBOXES = [(0, 0, 20000, 10000, 30000), (40000, -5000, 50000, 15000, 20000)]\n"
                                              "PROBES = [(10000, 5000), (45000, 5000)]\n" + kScope));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        EXPECT_TRUE(starting(lines, "AUDIT").empty());
        EXPECT_EQ(starting(lines, "REGIONS "), std::vector<std::string>{"REGIONS 1"});
        EXPECT_TRUE(starting(lines, "MISSING").empty()) << starting(lines, "MISSING").front();
        EXPECT_EQ(starting(lines, "HOLDS "), c.holds);
    }
    // A break before the first building leaves the drawing as it was.
    fs::path dir = fresh_dir("analysis", "objscope_break");
    python(dir, kSite);
    auto r = cadhost(dir, "site.dxf",
                     std::string("TObjScope\n") + kPlace + "@开始=0900\n@结束=1500\n@计算精度=10\n@计算高度=0\n@OK\nALL\n\n@BREAK\n",
                     fs::path(SUITE_SOURCE_DIR) / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    for (const std::string& line : dump(dir)) EXPECT_EQ(line.find("SUN_SHADOW"), std::string::npos) << line;
}

}  // namespace

namespace {

// TSubScope's regions on SUN_SHADOW: "REGIONS n", "POLYLINES n", then per probe of PROBES "HOLDS x y
// 0|1" and per point of CORNERS "VERTEX x y 0|1" (whether a region has a vertex within 1 mm).
const std::string kSubScope = std::string(kRegionPy) + R"(
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors:
    print("AUDIT", e.message)
regions = [e for e in doc.modelspace().query("REGION") if e.dxf.layer == "SUN_SHADOW"]
print("REGIONS %d" % len(regions))
print("POLYLINES %d" % len([e for e in doc.modelspace().query("LWPOLYLINE") if e.dxf.layer == "SUN_SHADOW"]))
shape = unary_union([region_shape(r) for r in regions]) if regions else Polygon()
verts = []
for g in getattr(shape, "geoms", [shape]):
    if not g.is_empty:
        verts += list(g.exterior.coords)
for x, y in PROBES:
    print("HOLDS %d %d %d" % (x, y, 1 if shape.contains(Point(x, y)) else 0))
for x, y in CORNERS:
    print("VERTEX %d %d %d" % (x, y, 1 if any(abs(x - a) < 1 and abs(y - b) < 1 for a, b in verts) else 0))
)";

struct SubScopeRun {
    std::string output;
    std::vector<std::string> lines;
};

/// TSubScope through cadhost on the two boxes with `script`; `radius_zero` stores a main range
/// radius of 0 in the registry first. The probes and corners are points (x, y) in millimetres.
SubScopeRun sub_scope(const std::string& name, const std::string& script,
                      const std::vector<std::pair<long, long>>& probes = {},
                      const std::vector<std::pair<long, long>>& corners = {}, bool radius_zero = false) {
    fs::path dir = fresh_dir("analysis", "subscope_" + name);
    python(dir, kSite);
    if (radius_zero)
        write_text(dir / "registry.reg",
                   "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\nexcore\\Settings]\n"
                   "\"MainScopeRadius\"=hex:00,00,00,00,00,00,00,00\n");
    auto r = cadhost(dir, "site.dxf", script, fs::path(SUITE_SOURCE_DIR) / "support");
    EXPECT_EQ(r.status, 0) << r.output;
    auto list = [](const std::vector<std::pair<long, long>>& points) {
        std::string s = "[";
        for (const auto& [x, y] : points) s += "(" + std::to_string(x) + ", " + std::to_string(y) + "), ";
        return s + "]";
    };
    SubScopeRun out;
    out.output = r.output;
    std::istringstream in(python(dir, "PROBES = " + list(probes) + "\nCORNERS = " + list(corners) + "\n" + kSubScope));
    for (std::string line; std::getline(in, line);) out.lines.push_back(line);
    EXPECT_TRUE(starting(out.lines, "AUDIT").empty()) << starting(out.lines, "AUDIT").front();
    return out;
}

std::string settings(const char* start, const char* end) {
    return std::string("TSubScope\n") + kPlace + "@开始=" + start + "\n@结束=" + end + "\n@OK\n";
}

const char* kOnlyA = "W -1000,-1000 21000,11000\n\n";
const char* kQuestion = "是否进行主体范围合并";

TEST(SubScope, OneBuildingGetsOneRegionReachingTheRadiusBelowItsLowerCornersAndNoQuestion) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // 9:00 to 15:00 with the default radius of 300 m: E and B are vertices, the building and the
    // ground 150 m south of it are inside, the ground north of it is not.
    SubScopeRun r = sub_scope("noon", settings("0900", "1500") + kOnlyA,
                              {{10000, 5000}, {10000, -150000}, {10000, 50000}},
                              {{0, -300000}, {20000, -300000}});
    EXPECT_EQ(r.output.find(kQuestion), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n选择客体建筑:W"), std::string::npos) << r.output;   // its own line
    EXPECT_EQ(r.output.find("\\n"), std::string::npos) << r.output;
    EXPECT_EQ(starting(r.lines, "REGIONS "), std::vector<std::string>{"REGIONS 1"});
    EXPECT_EQ(starting(r.lines, "HOLDS "), (std::vector<std::string>{"HOLDS 10000 5000 1", "HOLDS 10000 -150000 1",
                                                                     "HOLDS 10000 50000 0"}));
    EXPECT_EQ(starting(r.lines, "VERTEX "), (std::vector<std::string>{"VERTEX 0 -300000 1", "VERTEX 20000 -300000 1"}));

    // 13:00 to 16:00: the range lies between the start and end directions toward the sun (from
    // the closed-form sun at 14:30, 150 m out from the centre, inside); not due south of the
    // building, not east of it, and the edge no longer passes below the lower corners.
    double h = 0, a = 0;
    analysis_test::sun_at(39.9042, -23.45, 870, h, a);
    const long px = std::lround(10000 - 150000 * std::sin(a)), py = std::lround(5000 - 150000 * std::cos(a));
    r = sub_scope("afternoon", settings("1300", "1600") + kOnlyA,
                  {{px, py}, {10000, -150000}, {170000, 5000}, {10000, 50000}}, {{0, -300000}, {20000, -300000}});
    EXPECT_EQ(starting(r.lines, "REGIONS "), std::vector<std::string>{"REGIONS 1"});
    EXPECT_EQ(starting(r.lines, "HOLDS "),
              (std::vector<std::string>{"HOLDS " + std::to_string(px) + " " + std::to_string(py) + " 1",
                                        "HOLDS 10000 -150000 0", "HOLDS 170000 5000 0", "HOLDS 10000 50000 0"}));
    EXPECT_EQ(starting(r.lines, "VERTEX "), (std::vector<std::string>{"VERTEX 0 -300000 0", "VERTEX 20000 -300000 0"}));
}

TEST(SubScope, TwoBuildingsAskToUniteAndTheAnswerIsRememberedForTheNextRun) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // Yes (the first default): ".UNION" leaves one region holding both buildings.
    SubScopeRun r = sub_scope("unite", settings("0900", "1500") + "ALL\n\nY\n", {{10000, 5000}, {45000, 5000}});
    EXPECT_NE(r.output.find(std::string(kQuestion) + " [是(Y)/否(N)]<Y>"), std::string::npos) << r.output;
    EXPECT_EQ(starting(r.lines, "REGIONS "), std::vector<std::string>{"REGIONS 1"});
    EXPECT_EQ(starting(r.lines, "HOLDS "), (std::vector<std::string>{"HOLDS 10000 5000 1", "HOLDS 45000 5000 1"}));
    // No: two regions; the next run offers No and Enter takes it: four regions.
    r = sub_scope("separate", settings("0900", "1500") + "ALL\n\nN\n" + settings("0900", "1500") + "ALL\n\n\n");
    EXPECT_NE(r.output.find(std::string(kQuestion) + " [是(Y)/否(N)]<N>"), std::string::npos) << r.output;
    EXPECT_EQ(starting(r.lines, "REGIONS "), std::vector<std::string>{"REGIONS 4"});
}

TEST(SubScope, ARadiusOfZeroACancelledDialogOrSelectionDrawNothing) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        std::string script;
        bool radius_zero;
    } cases[] = {
        {"radius_zero", settings("0900", "1500") + "ALL\n\n", true},
        {"dialog_cancel", "TSubScope\n@CANCEL\n", false},
        {"selection_cancel", settings("0900", "1500") + "@ESC\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubScopeRun r = sub_scope(c.name, c.script, {}, {}, c.radius_zero);
        EXPECT_EQ(r.output.find(kQuestion), std::string::npos) << r.output;
        EXPECT_EQ(starting(r.lines, "REGIONS "), std::vector<std::string>{"REGIONS 0"});
        EXPECT_EQ(starting(r.lines, "POLYLINES "), std::vector<std::string>{"POLYLINES 0"});
    }
}

}  // namespace

// The region commands where obstacles shade the glass and where the glass mirrors light upward,
// in cadhost on drawings made by ezdxf, against the mirror construction (mirror_construction.h
// for points, data/mirror_area.py with shapely for areas). Two sites, in millimetres:
//  - "tower": a glass 3D face 30 m wide and 40 m high on y = 0 facing south, a box tower 45 m
//    high south-east of it (x 38..48 m, y -30..-20 m) that shades the glass in the morning, and a
//    round tower 50 m high (a CIRCLE of 5 m radius about (-12, -28) m) south-west of it, across
//    the mirrored light in the morning and the sunlight in the afternoon;
//  - "slope": a glass 3D face 30 m wide leaning back from its foot on y = 0 to its top 10 m behind
//    and 30 m up, facing south and up, and a box 30 m high (x 5..15 m, y -40..-30 m) in front of
//    it across both the sunlight and the mirrored light. The winter sun at noon is mirrored upward
//    onto the plane 25 m up.
// Beijing at the winter solstice under the national standard (solar time), 09:00 to 15:00 every
// 20 minutes.
#include "cadhost_run.h"
#include "mirror_construction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;
using mirror_test::Pt;
using mirror_test::Solid;

constexpr int kStart = 540, kEnd = 900;
constexpr int kStep = 20;   // twice the "计算精度" of 10 minutes

struct Site {
    const char* name;
    Pt b0, u, w;                 // the glass, as mirror_construction takes it
    std::vector<Solid> solids;   // standing on the ground
    const char* solids_py;       // the same solids for data/mirror_area.py
};

const Site kTower = {
    "tower",
    {0, 0, 0},
    {30000, 0, 0},
    {0, 0, 40000},
    {{false, {38000, -30000, 0}, {48000, -20000, 45000}}, {true, {-12000, -28000, 0}, {5000, 0, 50000}}},
    "[('box', (38000, -30000, 0), (48000, -20000, 45000)), ('round', (-12000, -28000, 0), (5000, 0, 50000))]",
};

const Site kSlope = {
    "slope",
    {0, 0, 0},
    {30000, 0, 0},
    {0, 10000, 30000},
    {{false, {5000, -40000, 0}, {15000, -30000, 30000}}},
    "[('box', (5000, -40000, 0), (15000, -30000, 30000))]",
};

/// Python that sets `glass` (b0, u, w) and `solids` of the site.
std::string site_py(const Site& site) {
    std::ostringstream py;
    py.precision(17);
    py << "glass = ((" << site.b0.x << ", " << site.b0.y << ", " << site.b0.z << "), (" << site.u.x << ", " << site.u.y
       << ", " << site.u.z << "), (" << site.w.x << ", " << site.w.y << ", " << site.w.z << "))\n"
       << "solids = " << site.solids_py << "\n";
    return py.str();
}

/// The site's drawing in millimetres, or in metres when `s` is 0.001: the glass a coated-glass 3D
/// face on the curtain-wall layer, boxes closed polylines and round towers circles, with their
/// heights as thickness.
std::string drawing_py(const Site& site, double s) {
    return site_py(site) + "s = " + (s == 1 ? "1" : "0.001") + R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4 if s == 1 else 6
doc.appids.new("_VSK_TLEA")
msp = doc.modelspace()
b0, u, w = glass
corner = lambda a, b: tuple(s * (p + a * q + b * r) for p, q, r in zip(b0, u, w))
f = msp.add_3dface([corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 1)], dxfattribs={"layer": "SUN_CURTWALL"})
f.set_xdata("_VSK_TLEA", [(1000, "镀膜玻璃"), (1000, "1")])
for kind, lo, hi in solids:
    attribs = {"layer": "SUN_BUILD", "thickness": s * hi[2]}
    if kind == "box":
        msp.add_lwpolyline([(s * lo[0], s * lo[1]), (s * hi[0], s * lo[1]), (s * hi[0], s * hi[1]), (s * lo[0], s * hi[1])],
                           close=True, dxfattribs=attribs)
    else:
        msp.add_circle((s * lo[0], s * lo[1]), s * hi[0], dxfattribs=attribs)
doc.saveas("site.dxf")
)";
}

/// Walls: every curtain wall; obstructions: everything else.
const std::string kSelect = "ALL\n\nALL\n\n";
const std::string kDay = "@当前地点=北京\n@节气=冬至\n";

/// Beijing's latitude in the places list, and the declination of the winter solstice.
constexpr double kBeijing = 39.9042, kWinter = -23.45;

/// The direction sunlight travels at `minute` (solar time) on the day of kDay.
Pt light_at(double minute) { return mirror_test::sun_direction(minute, kBeijing, kWinter); }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

/// Runs `script` on the site; the output of cadhost, then of `read` (Python with ezdxf) on out.dxf.
std::string run(const Site& site, const std::string& name, const std::string& script, const std::string& read,
                double s = 1) {
    const fs::path dir = fresh_dir("insolar-reflect-lit-glass", std::string(site.name) + "-" + name);
    python(dir, drawing_py(site, s));
    auto r = cadhost(dir, "site.dxf", script, fs::path(SUITE_SOURCE_DIR) / "support");
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output + "\n---\n" + python(dir, read);
}

/// Python that prints "AREA a" for the mirror construction of `site` at the given minutes and
/// height, the union over the minutes, and "BARE b" for the same without the solids.
std::string construction_area(const Site& site, const std::vector<int>& minutes, double height) {
    std::ostringstream py;
    py << "import sys\nsys.path.insert(0, '" << (fs::path(SUITE_SOURCE_DIR) / "insolar/reflection/tests/data").string()
       << "')\nimport mirror_area as m\nfrom shapely.ops import unary_union\n"
       << site_py(site) << "minutes = [";
    for (int t : minutes) py << t << ", ";
    py << "]\nfor solids_used, label in ((solids, 'AREA'), ([], 'BARE')):\n"
       << "    parts = [m.lit(glass, solids_used, m.sun(t, " << kBeijing << ", " << kWinter << "), " << height
       << ") for t in minutes]\n"
       << "    print(label, '%.6f' % (unary_union(parts).area / 1e6))\n";
    return py.str();
}

double value_after(const std::string& output, const std::string& key) {
    const size_t at = output.find("\n" + key + " ");
    EXPECT_NE(at, std::string::npos) << key << " in " << output;
    return at == std::string::npos ? -1 : std::stod(output.substr(at + key.size() + 2));
}

/// Python that prints "DRAWN sum union": the areas in m² of the regions of out.dxf (ezdxf's ACIS
/// reader through data/region_area.py, shapely areas), after the audit's errors; `s` the size of a
/// millimetre in drawing units.
std::string drawn_area(double s) {
    return "import sys\nsys.path.insert(0, '" + (fs::path(SUITE_SOURCE_DIR) / "insolar/reflection/tests/data").string() +
           "')\ns = " + (s == 1 ? "1" : "0.001") + R"(
import region_area
from shapely.ops import unary_union
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors:
    print("AUDIT", e.message)
polygons = region_area.region_polygons(doc)[0]
m2 = 1e6 if s == 1 else 1
print("\nDRAWN %.6f %.6f" % (sum(p.area for p in polygons) / m2, unary_union([p.buffer(0) for p in polygons]).area / m2))
)";
}

struct Areas {
    double drawn = 0, united = 0;   // the drawn regions, summed and united
    double want = 0, bare = 0;      // the construction, and the same without the solids
};

/// Runs `script` on the site (in metres when `s` is 0.001) and measures what it drew against the
/// construction of `minutes` on the plane `height` mm up, in m²; an audit error fails the test.
Areas measure(const Site& site, const std::string& name, const std::string& script, const std::vector<int>& minutes,
              double height, double s = 1) {
    Areas a;
    const std::string out = run(site, name, script, drawn_area(s) + construction_area(site, minutes, height), s);
    EXPECT_EQ(out.find("AUDIT"), std::string::npos) << out;
    const size_t at = out.find("\nDRAWN ");
    EXPECT_NE(at, std::string::npos) << out;
    if (at != std::string::npos) {
        EXPECT_EQ(std::sscanf(out.c_str() + at, "\nDRAWN %lf %lf", &a.drawn, &a.united), 2) << out;
    }
    a.want = value_after(out, "AREA");
    a.bare = value_after(out, "BARE");
    return a;
}

// TReflectArea at one moment: the ground lit by the part of the glass the sun reaches, less the
// shade in the mirrored light, against the construction (which differs from the glass's whole
// light by more than 100 m² in each case, so light from shaded glass would show).
TEST(ReflectLitGlass, AreaOfOneMomentLeavesTheShadedGlassOut) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    struct Case {
        const Site& site;
        int minute;
        double height;   // mm
        double s = 1;    // a millimetre in drawing units
    } cases[] = {
        {kTower, 570, 0},              // 09:30: the box tower shades the glass's lower east part
        {kTower, 870, 0},              // 14:30: the round tower shades its lower west part
        {kTower, 570, 12000},          // a plane 12 m up
        {kTower, 570, 12000, 0.001},   // the same in a metre drawing
        {kSlope, 720, 25000},          // noon: the light rises to the plane 25 m up
        {kSlope, 720, 25000, 0.001},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.site.name) + " " + std::to_string(c.minute) + " " +
                                  std::to_string(c.height) + (c.s == 1 ? " mm" : " m");
        SCOPED_TRACE(label);
        char clock[16];
        std::snprintf(clock, sizeof clock, "%02d%02d", c.minute / 60, c.minute % 60);
        const Areas a = measure(c.site, "area-" + std::to_string(&c - cases),
                                "TReflectArea\n" + kSelect + kDay + "@计算多个时刻=0\n@1075=" + clock + "\n@计算高度=" +
                                    std::to_string(c.height * c.s) + "\n@OK\n",
                                {c.minute}, c.height, c.s);
        EXPECT_GT(a.bare - a.want, 100) << "the fixture must shade the glass";
        EXPECT_NEAR(a.united, a.drawn, 1e-3) << "regions that do not overlap";
        EXPECT_NEAR(a.drawn, a.want, 0.01);
    }
}

// TReflectScope2 and TReflectScope over the span: the union of the moments' constructions.
TEST(ReflectLitGlass, RangeIsTheUnionOfTheMomentsLitPastTheShade) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    std::vector<int> minutes;
    for (int t = kStart; t <= kEnd; t += kStep) minutes.push_back(t);
    for (const char* command : {"TReflectScope2", "TReflectScope"}) {
        SCOPED_TRACE(command);
        const Areas a = measure(kTower, std::string("range-") + command,
                                std::string(command) + "\n" + kSelect + kDay + "@开始=0900\n@结束=1500\n@计算精度=10\n@OK\n",
                                minutes, 0);
        EXPECT_GT(a.bare - a.want, 50) << "the fixture must shade the glass";
        // The round tower's circle is drawn in 50 mm chords, 0.06 mm inside it: a few hundredths of
        // a square metre of shade over the span.
        EXPECT_NEAR(a.united, a.want, 0.05);
    }
}

using Periods = std::vector<std::pair<int, int>>;

/// The run rule over the construction's moments at `p`; false when a moment is too close to call.
bool construction_periods(const Site& site, const Pt& p, Periods& out) {
    out.clear();
    for (int t = kStart; t <= kEnd; t += kStep) {
        const int lit = mirror_test::mirror_construction(p, light_at(t), site.b0, site.u, site.w, site.solids, 20);
        if (lit < 0) return false;
        if (!lit) continue;
        const int from = std::max(kStart, t - kStep / 2), to = std::min(kEnd, t + kStep / 2);
        if (!out.empty() && out.back().second == from) out.back().second = to;
        else out.emplace_back(from, to);
    }
    return true;
}

std::string clock_of(int minutes) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60, minutes % 60);
    return text;
}

// A grid over the ground (tower) or the plane 25 m up (slope): TReflectMPoint's number at every
// grid point carries the total that TReflectSPoint2 gives at that point, and the periods
// TReflectSPoint2 lists are the construction's, to the minute. Points whose answer a shift of
// 20 mm could change at some moment are left out.
TEST(ReflectLitGlass, GridNumbersAndPointPeriodsAgreeWithTheConstruction) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    struct Case {
        const Site& site;
        double x0, y0, x1, y1, g, height;
    } cases[] = {
        {kTower, -45123, -95077, 75000, -5000, 10000, 0},
        {kSlope, -60123, -150077, 90000, 0, 15000, 25000},
    };
    const std::string read = R"(
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors:
    print("AUDIT", e.message)
for t in doc.modelspace().query("TEXT"):
    x = t.get_xdata("_INSOLAR") if t.has_xdata("_INSOLAR") else []
    print("NUMBER %.0f %.0f %s" % (t.dxf.align_point[0], t.dxf.align_point[1], x[1].value if len(x) > 1 else "-"))
for e in doc.modelspace():
    if e.dxftype() == "VSK_PROMPTMARK":
        v = {}
        for t in e.xtags.get_subclass("TDbPromptMark"):
            v.setdefault(t.code, t.value)
        print("MARK %.0f %.0f %s" % (v[10][0], v[10][1], v.get(1, "")))
)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site.name);
        std::vector<Pt> grid;
        const int nx = static_cast<int>(std::lround((c.x1 - c.x0) / c.g)), ny = static_cast<int>(std::lround((c.y1 - c.y0) / c.g));
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i) grid.push_back({c.x0 + i * c.g, c.y0 + j * c.g, c.height});
        const std::string h = std::to_string(static_cast<int>(c.height));
        std::string script = "TReflectMPoint\n" + kSelect + "@1244=国家标准\n" + kDay + "@计算精度=10\n@网格大小=" +
                             std::to_string(static_cast<int>(c.g)) + "\n@计算高度=" + h + "\n@OK\n" +
                             std::to_string(c.x0) + "," + std::to_string(c.y0) + "\n" + std::to_string(c.x1) + "," +
                             std::to_string(c.y1) + "\n";
        script += "TReflectSPoint2\n" + kSelect + "@1244=国家标准\n" + kDay + "@计算精度=10\n@OK\n";
        for (const Pt& p : grid) script += std::to_string(p.x) + "," + std::to_string(p.y) + "\n" + h + "\n@NO\n";
        script += "@ESC\n";
        const std::string out = run(c.site, "grid", script, read);
        EXPECT_EQ(out.find("AUDIT"), std::string::npos) << out;
        std::map<std::pair<long, long>, std::string> numbers, marks;
        for (const std::string& line : lines_of(out.substr(out.find("\n---\n")))) {
            long x = 0, y = 0;
            int used = 0;
            if (std::sscanf(line.c_str(), "NUMBER %ld %ld %n", &x, &y, &used) == 2) numbers[{x, y}] = line.substr(used);
            if (std::sscanf(line.c_str(), "MARK %ld %ld %n", &x, &y, &used) == 2) marks[{x, y}] = line.substr(used);
        }
        ASSERT_EQ(marks.size(), grid.size()) << out;
        int checked = 0, lit = 0;
        for (const Pt& p : grid) {
            const std::pair<long, long> key{std::lround(p.x), std::lround(p.y)};
            SCOPED_TRACE("point " + std::to_string(key.first) + ", " + std::to_string(key.second));
            const std::string& mark = marks[key];
            const std::string head = "累计影响时间：";
            ASSERT_EQ(mark.rfind(head, 0), 0u) << mark;
            const std::string total = mark.substr(head.size(), 5);
            // The grid's number carries the point analysis's total, and stands exactly where the
            // point analysis finds periods.
            const size_t list_at = mark.find("; 影响时段：");
            if (list_at == std::string::npos) {
                EXPECT_EQ(numbers.count(key), 0u) << numbers[key];
            } else {
                ASSERT_EQ(numbers.count(key), 1u) << mark;
                EXPECT_EQ(numbers[key], total) << mark;
            }
            Periods want;
            if (!construction_periods(c.site, p, want)) continue;
            ++checked;
            std::string listed;
            for (auto [a, b] : want) listed += clock_of(a) + "～" + clock_of(b) + "；";
            lit += !want.empty();
            EXPECT_EQ(list_at == std::string::npos ? "" : mark.substr(list_at + std::string("; 影响时段：").size()), listed)
                << mark;
        }
        EXPECT_GT(checked, static_cast<int>(grid.size()) * 3 / 4);
        EXPECT_GT(lit, 15);
        EXPECT_LT(lit, checked - 15);
    }
}

}  // namespace

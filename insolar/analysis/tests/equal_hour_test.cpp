// TSunEqCurve in cadhost: the 2-hour curve behind a long wall against the closed form of the sun,
// curves around a box kept off its footprint with their layer, colour and result pair, the number
// grid, smoothing, the refusals, and every result read back by ezdxf after its audit.
#include "cadhost_run.h"
#include "sun_formulas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;

// Beijing (39°54' N) on the winter solstice (declination -23.45°), 9:00 to 15:00 solar time by the
// national standard; an interval of 5 makes a step of 10 minutes.
constexpr double kLatitude = 39.9, kDeclination = -23.45;
constexpr int kStart = 9 * 60, kEnd = 15 * 60, kStep = 10;
const std::string kPlace = "@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@计算精度=5\n";

/// The command's script: the dialog with `fields`, then (unless `stops`) the selection of
/// everything and the window's corners.
std::string run_script(const std::string& fields, const std::string& window, bool stops = false) {
    return "TSunEqCurve\n" + kPlace + fields + "@OK\n" + (stops ? "" : "ALL\n\n" + window);
}

// The site: every building a lightweight polyline on SUN_BUILD, its thickness the height.
std::string site(const std::string& boxes) {
    return "doc = ezdxf.new(\"R2010\")\ndoc.header[\"$INSUNITS\"] = 4\ndoc.layers.add(\"SUN_BUILD\")\n"
           "msp = doc.modelspace()\n"
           "def box(x0, y0, x1, y1, h):\n"
           "    p = msp.add_lwpolyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], close=True, "
           "dxfattribs={\"layer\": \"SUN_BUILD\"})\n"
           "    p.dxf.thickness = h\n" +
           boxes + "doc.saveas(\"site.dxf\")\n";
}

// out.dxf after the audit: "AUDIT ..." lines; per curve "CURVE type layer colour closed fit name
// value" followed by "V x y" per drawn vertex; "GRIDTEXT x y" and "GRIDLINE colour" per entity on
// QV_GRID; "NOTE x y" for the reference note. The buildings (SUN_BUILD) are left out.
const char* kRead = R"(
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors:
    print("AUDIT", e.message)
for e in doc.modelspace():
    t = e.dxftype()
    if t not in ("TEXT", "LINE", "LWPOLYLINE", "POLYLINE"):
        continue
    layer = e.dxf.layer
    if layer == "QV_GRID":
        if t == "TEXT":
            print("GRIDTEXT %.0f %.0f" % (e.dxf.insert[0], e.dxf.insert[1]))
        elif t == "LINE":
            print("GRIDLINE %d" % e.dxf.color)
        continue
    if t in ("TEXT", "LINE") or layer == "SUN_BUILD":
        continue
    x = e.get_xdata("_INSOLAR") if e.has_xdata("_INSOLAR") else []
    name = x[0].value if len(x) > 0 else "-"
    value = x[1].value if len(x) > 1 else "-"
    if t == "LWPOLYLINE":
        pts = [(p[0], p[1]) for p in e.get_points("xy")]
        fit = 0
    else:
        fit = 1 if e.dxf.flags & 4 else 0
        pts = [(v.dxf.location[0], v.dxf.location[1]) for v in e.vertices if not (v.dxf.flags & 16)]
    print("CURVE %s %s %d %d %d %s %s" % (t, layer, e.dxf.color, 1 if e.is_closed else 0, fit, name, value))
    for p in pts:
        print("V %.3f %.3f" % p)
lines = open("out.dxf", encoding="utf-8").read().split("\n")
for i, v in enumerate(lines):
    if v.strip() == "VSK_MTEXT" and lines[i - 1].strip() == "0":
        k = i
        while lines[k].strip() != "10":
            k += 1
        print("NOTE %.0f %.0f" % (float(lines[k + 1]), float(lines[k + 3])))
)";

struct Curve {
    std::string type, layer, name, value;
    int colour = 0, closed = 0, fit = 0;
    std::vector<std::pair<double, double>> points;
};

struct Result {
    std::vector<std::string> audit, notes;
    std::vector<Curve> curves;
    std::vector<std::pair<double, double>> grid_texts;
    std::vector<int> grid_lines;
};

Result read_result(const fs::path& dir) {
    Result r;
    std::istringstream in(python(dir, kRead));
    for (std::string line; std::getline(in, line);) {
        std::istringstream l(line);
        std::string tag;
        l >> tag;
        if (tag == "AUDIT") r.audit.push_back(line);
        else if (tag == "NOTE") r.notes.push_back(line);
        else if (tag == "CURVE") {
            Curve c;
            l >> c.type >> c.layer >> c.colour >> c.closed >> c.fit >> c.name >> c.value;
            r.curves.push_back(c);
        } else if (tag == "V" && !r.curves.empty()) {
            double x = 0, y = 0;
            l >> x >> y;
            r.curves.back().points.emplace_back(x, y);
        } else if (tag == "GRIDTEXT") {
            double x = 0, y = 0;
            l >> x >> y;
            r.grid_texts.emplace_back(x, y);
        } else if (tag == "GRIDLINE") {
            int c = 0;
            l >> c;
            r.grid_lines.push_back(c);
        }
    }
    return r;
}

platform::CommandResult run(const fs::path& dir, const std::string& script) {
    return cadhost(dir, "site.dxf", script, fs::path(SUITE_SOURCE_DIR) / "support");
}

TEST(SunEqCurve, TwoHourCurveNorthOfALongWallFollowsTheClosedForm) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // A wall 400 m long east to west, 0.2 m thick, 20 m high; nodes every metre up to 80 m north.
    constexpr double H = 20000, g = 1000;
    fs::path dir = fresh_dir("analysis", "eqcurve_wall");
    python(dir, site("box(-200000, 0, 200000, 200, 20000)\n"));
    auto r = run(dir, run_script("@1016=2\n@1275=0\n@网格大小=1000\n", "-20000,-5000\n20000,80000\n"));
    ASSERT_EQ(r.status, 0) << r.output;
    // The first distance from the wall's north face at which a point gets 120 minutes.
    double D = 0;
    while (analysis_test::lit_minutes_north_of_wall(kLatitude, kDeclination, kStart, kEnd, kStep, H, D + 1) < 120)
        D += 10;
    ASSERT_GT(D, 10000);
    ASSERT_LT(D, 70000);
    const Result res = read_result(dir);
    EXPECT_TRUE(res.audit.empty()) << res.audit.front();
    int north = 0;
    for (const Curve& c : res.curves) {
        EXPECT_EQ(c.layer, "SUN_SHADOW");
        EXPECT_EQ(c.type, "LWPOLYLINE");
        EXPECT_EQ(c.colour, 3) << "2 hours in the default legend";
        EXPECT_EQ(c.name, "总有效日照");
        EXPECT_EQ(c.value, "02:00");
        // Away from the window's ends the curve north of the wall is a straight line at D.
        for (auto [x, y] : c.points) {
            if (y <= 200 + g || std::fabs(x) > 15000) continue;
            ++north;
            EXPECT_NEAR(y, 200 + D, g) << x;
        }
    }
    EXPECT_GT(north, 20) << r.output;
    EXPECT_EQ(res.notes, std::vector<std::string>{"NOTE -20000 -5000"});
}

TEST(SunEqCurve, CurvesAroundABoxStayOffItsFootprintWithTheirLevelAndNumberGrid) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("analysis", "eqcurve_box");
    python(dir, site("box(0, 0, 20000, 20000, 30000)\n"));
    auto r = run(dir, run_script("@1016=1,2,3\n@1275=0\n@1272=1\n@1008=2\n@网格大小=2000\n",
                                 "-30000,-10000\n50000,90000\n"));
    ASSERT_EQ(r.status, 0) << r.output;
    const Result res = read_result(dir);
    EXPECT_TRUE(res.audit.empty()) << res.audit.front();
    std::map<std::string, int> per_level;
    for (const Curve& c : res.curves) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.layer, "SUN_SHADOW");
        ++per_level[c.value];
        int hours = 0, minutes = -1;
        ASSERT_EQ(std::sscanf(c.value.c_str(), "%d:%d", &hours, &minutes), 2);
        EXPECT_EQ(minutes, 0);
        EXPECT_EQ(c.colour, hours + 1);
        // Nothing of a curve runs inside the footprint: no vertex, no segment's middle.
        for (std::size_t k = 0; k < c.points.size(); ++k) {
            auto [x, y] = c.points[k];
            auto [u, v] = c.points[(k + 1) % c.points.size()];
            for (auto [px, py] : {std::pair{x, y}, std::pair{(x + u) / 2, (y + v) / 2}}) {
                const bool inside = px > 1 && px < 19999 && py > 1 && py < 19999;
                EXPECT_FALSE(inside) << px << "," << py;
            }
        }
    }
    EXPECT_EQ(per_level.size(), 3u);
    for (const char* level : {"01:00", "02:00", "03:00"}) EXPECT_GT(per_level[level], 0) << level;
    // The number grid: 41 columns and 51 rows of lines, clock labels on every second node.
    EXPECT_EQ(res.grid_lines.size(), 41u + 51u);
    for (int c : res.grid_lines) EXPECT_EQ(c, 8);
    ASSERT_FALSE(res.grid_texts.empty());
    for (auto [x, y] : res.grid_texts) {
        EXPECT_NEAR(std::fmod(x + 30000, 4000), 0, 1) << x;
        EXPECT_NEAR(std::fmod(y + 10000, 4000), 0, 1) << y;
    }
    EXPECT_EQ(res.notes, std::vector<std::string>{"NOTE -30000 -10000"});
}

TEST(SunEqCurve, SmoothedCurvesAreSplineFitPolylines) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("analysis", "eqcurve_smooth");
    python(dir, site("box(0, 0, 20000, 20000, 30000)\n"));
    auto r = run(dir, run_script("@1016=2\n@1275=1\n@网格大小=2000\n", "-30000,-10000\n50000,90000\n"));
    ASSERT_EQ(r.status, 0) << r.output;
    const Result res = read_result(dir);
    EXPECT_TRUE(res.audit.empty()) << res.audit.front();
    ASSERT_FALSE(res.curves.empty());
    for (const Curve& c : res.curves) {
        EXPECT_EQ(c.type, "POLYLINE");
        EXPECT_EQ(c.fit, 1);
        EXPECT_EQ(c.value, "02:00");
        EXPECT_EQ(c.layer, "SUN_SHADOW");
        EXPECT_GE(c.points.size(), 2u);
    }
}

TEST(SunEqCurve, RefusalsAndEmptySeries) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        std::string script;
        const char* message;   // printed, or null
        bool note;
    };
    std::string seventeen = "@1016=";
    for (int i = 0; i < 17; ++i) seventeen += std::to_string(0.5 + 0.5 * i) + ",";
    const std::string window = "-30000,-10000\n50000,90000\n";
    const Case cases[] = {
        {"17 levels stop before anything is asked", run_script(seventeen + "\n", window, /*stops=*/true),
         "最多允许同时绘制16条等照线!", false},
        {"no readable level: no curve, the note all the same", run_script("@1016=abc\n", window), nullptr, true},
        {"facade lines, cancelled at the first wall: nothing", run_script("@1016=2\n@立面等照时线\n", "@ESC\n"),
         "请点取要生成等照时线的外墙线<选取平板建筑>：", false},
        {"a break while shadows are found draws nothing", run_script("@1016=2\n", window + "@BREAK\n"), "*Break*",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("analysis", "eqcurve_refusal");
        python(dir, site("box(0, 0, 20000, 20000, 30000)\n"));
        auto r = run(dir, c.script);
        ASSERT_EQ(r.status, 0) << r.output;
        if (c.message) {
            EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        }
        const Result res = read_result(dir);
        EXPECT_TRUE(res.audit.empty());
        EXPECT_TRUE(res.curves.empty());
        EXPECT_EQ(res.notes.size(), c.note ? 1u : 0u) << r.output;
    }
}

}  // namespace

// TWinSunAna in cadhost: windows on the south side of a building, a long box south of them, and
// the table read back from the output drawing by ezdxf (data/read_sheet.py). The sunlight of
// every window is checked against the shadow of the box worked out here from the sun's position.
#include "cadhost_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>

namespace {

using namespace insolar_test;

// Helpers of the drawings: buildings as closed polylines with a height, _SUNWD windows with the
// attributes "floor-position" and "position".
const char* kPrelude = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.appids.new("_INSOLAR")
doc.layers.add("SUN_BUILD")
doc.layers.add("SUN_WINDOW")
msp = doc.modelspace()
blk = doc.blocks.new("_SUNWD")
blk.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True)
blk.add_attdef("FW", (0.5, 0.5))
blk.add_attdef("W", (0.5, -0.5))

def building(x1, y1, x2, y2, height, xdata=None):
    p = msp.add_lwpolyline([(x1, y1), (x2, y1), (x2, y2), (x1, y2)], close=True,
                           dxfattribs={"layer": "SUN_BUILD", "thickness": height})
    if xdata:
        p.set_xdata("_INSOLAR", xdata)

def window(x, y, z, floor, pos, xdata=None, width=1500):
    ref = msp.add_blockref("_SUNWD", (x, y, z), dxfattribs={"layer": "SUN_WINDOW", "xscale": width,
                                                            "yscale": 200, "zscale": 1500})
    ref.add_attrib("FW", "%d-%d" % (floor, pos), (x, y))
    ref.add_attrib("W", str(pos), (x, y))
    if xdata:
        ref.set_xdata("_INSOLAR", xdata)
)";

struct Table {
    std::string title;
    int rows = 0, columns = 0;
    std::map<std::pair<int, int>, std::string> text;
    std::map<std::pair<int, int>, int> colour;
    std::vector<std::string> merges, audit;
    bool present = false;
    std::string at(int r, int c) const {
        auto it = text.find({r, c});
        return it == text.end() ? "?" : it->second;
    }
};

Table read_table(const fs::path& dir) {
    auto r = platform::run_command("cd " + quoted(dir) + " && /usr/bin/python3 " +
                                   quoted(fs::path(SUITE_TEST_DATA_DIR) / "read_sheet.py") + " out.dxf 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    Table t;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("AUDIT", 0) == 0) {
            t.audit.push_back(line);
        } else if (line.rfind("TABLE ", 0) == 0) {
            std::istringstream head(line.substr(6));
            head >> t.rows >> t.columns;
            std::getline(head >> std::ws, t.title);
            t.present = true;
        } else if (line.rfind("MERGE ", 0) == 0) {
            t.merges.push_back(line.substr(6));
        } else {
            int row = 0, col = 0, colour = 0, used = 0;
            if (std::sscanf(line.c_str(), "%d,%d %d %n", &row, &col, &colour, &used) < 3) continue;
            t.text[{row, col}] = line.substr(static_cast<size_t>(used));
            t.colour[{row, col}] = colour;
        }
    }
    return t;
}

platform::CommandResult run(const fs::path& dir, const std::string& drawing_code, const std::string& script) {
    python(dir, std::string(kPrelude) + drawing_code + "doc.saveas(\"site.dxf\")\n");
    return cadhost(dir, "site.dxf", script, fs::path(SUITE_SOURCE_DIR) / "support");
}

/// Minutes of an "HH:MM" text.
double minutes_of(const std::string& clock) {
    int h = 0, m = 0;
    if (std::sscanf(clock.c_str(), "%d:%d", &h, &m) != 2) return -1;
    return h * 60.0 + m;
}

// Six stacked windows of one position on the south side of building "B" (y = 20 m), a box 1 km
// long and 18 m high from y = 0 to y = 10 m in front of them.
const char* kSouthBox = R"(
building(-500000, 0, 500000, 10000, 18000)
building(0, 20000, 30000, 32000, 21000, [(1000, "B")])
for f in range(1, 7):
    window(10000, 20000, 1500 + (f - 1) * 3000, f, 1, [(1000, "B")])
)";

// The dialog sets the national standard (full window, total effective sunlight, no orientation
// rule, solar time, 9:00 to 15:00), Beijing (39°54' N) and the winter solstice (declination
// -23.45°); the interval of 10 minutes makes a step of 20.
const char* kNational = "@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@计算精度=10\n";
constexpr double kLatitude = 39.9, kDeclination = -23.45;
constexpr int kStart = 9 * 60, kEnd = 15 * 60, kStep = 20;

/// The script: windows, then the box as the obstruction, the dialog, the table point.
std::string south_box_script(const std::string& dialog_lines) {
    return "TWinSunAna\nW 5000,19000 20000,21000\n\nW -600000,-1000 600000,11000\n\n" + dialog_lines +
           "@OK\n0,-30000\n";
}

/// Minutes from 9:00 to 15:00 (solar time, in steps of 0.05) in which the sun stands above the
/// horizon and `sees`(altitude, azimuth from south with west positive, its cosine) holds.
double lit_minutes(const std::function<bool(double, double, double)>& sees) {
    const double rad = M_PI / 180, phi = kLatitude * rad, delta = kDeclination * rad;
    double total = 0;
    const double dt = 0.05;
    for (double t = kStart; t <= kEnd; t += dt) {
        const double omega = 15 * (t / 60 - 12) * rad;
        const double sin_alt = std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::cos(omega);
        const double alt = std::asin(sin_alt);
        const double cos_az = (sin_alt * std::sin(phi) - std::sin(delta)) / (std::cos(alt) * std::cos(phi));
        const double az = std::copysign(std::acos(std::clamp(cos_az, -1.0, 1.0)), omega);
        if (alt > 0 && sees(alt, az, cos_az)) total += dt;
    }
    return total;
}

// The lit time (minutes, 9:00 to 15:00) of a south-facing window test point at height z, a
// distance d north of the box's north face (height h): the ray toward the sun clears the box when
// z + d tan(alt) / cos(az) >= h, az counted from south; the sun must stand above the horizon and
// in front of the facade.
double expected_total(double z, double d, double h) {
    return lit_minutes([&](double alt, double, double cos_az) { return cos_az > 0 && z + d * std::tan(alt) / cos_az >= h; });
}

TEST(WinSunAna, SunlightOfEachFloorMatchesTheShadowOfTheBox) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("analysis", "winsunana_box");
    auto r = run(dir, kSouthBox, south_box_script(kNational));
    ASSERT_EQ(r.status, 0) << r.output;
    Table t = read_table(dir);
    ASSERT_TRUE(t.present) << r.output;
    EXPECT_TRUE(t.audit.empty()) << t.audit.front();
    EXPECT_EQ(t.title, "窗日照分析表");
    EXPECT_EQ(t.at(0, 3), "日照时间");
    EXPECT_NE(r.output.find("\"纬度\" = \"39度54分\""), std::string::npos) << r.output;
    EXPECT_EQ(t.at(1, 4), "总有效日照");
    EXPECT_EQ(t.columns, 5);

    // Sorted by position: equal floors fold into "low～high" rows; every floor is checked.
    const std::regex periods("0|([0-9]{2}:[0-9]{2}～[0-9]{2}:[0-9]{2})(\\|[0-9]{2}:[0-9]{2}～[0-9]{2}:[0-9]{2})*");
    std::map<int, double> found;
    for (int row = 2; row < t.rows; ++row) {
        SCOPED_TRACE(t.at(row, 1));
        EXPECT_EQ(t.at(row, 0), "1");
        EXPECT_TRUE(std::regex_match(t.at(row, 3), periods)) << t.at(row, 3);
        int low = 0, high = 0;
        if (std::sscanf(t.at(row, 1).c_str(), "%d～%d", &low, &high) < 2) high = low;
        for (int f = low; f <= high; ++f) found[f] = minutes_of(t.at(row, 4));
        if (t.at(row, 3) == "0") { EXPECT_EQ(t.at(row, 4), "00:00"); }
        // Below the minimum of one hour both cells of the window are red; above it they keep the
        // table's style.
        const int colour = minutes_of(t.at(row, 4)) < 60 ? 1 : 0;
        EXPECT_EQ((t.colour[{row, 3}]), colour);
        EXPECT_EQ((t.colour[{row, 4}]), colour);
    }
    ASSERT_EQ(found.size(), 6u) << r.output;
    int some_sun = 0, none = 0;
    for (int f = 1; f <= 6; ++f) {
        SCOPED_TRACE(f);
        // The test point stands 5 mm in front of the window, at its sill.
        const double expected = expected_total(1500 + (f - 1) * 3000, 9995, 18000);
        EXPECT_NEAR(found[f], expected, kStep + 0.5);
        some_sun += expected > 0 && expected < kEnd - kStart;
        none += expected == 0;
    }
    // The fixture shows a window in the shade all day and one partly lit.
    EXPECT_GT(some_sun, 0);
    EXPECT_GT(none, 0);
}

// Which path the windows take: the names and groups they carry decide between the grouped
// analysis (advanced dialog, title after the building) and the plain one (obstructions selected,
// one pair of time columns).
TEST(WinSunAna, GroupDataDecidesBetweenGroupedAndPlainTables) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::string groups = R"(
building(0, 0, 30000, 10000, 9000, [(1000, "A"), (1000, "G")])
building(0, -40000, 30000, -30000, 9000, [(1000, "C"), (1000, "H")])
)";
    const std::string plain =
        std::string("TWinSunAna\nW -1000,9000 31000,11000\n\nW -1000,-41000 31000,-29000\n\n") + kNational + "@OK\n0,-60000\n";
    const std::string grouped = std::string("TWinSunAna\nW -1000,9000 31000,11000\n\n") + kNational + "@OK\n0,-60000\n";
    struct Case {
        const char* name;
        const char* windows;
        std::string script;
        const char* title;
        std::vector<std::string> headers;   // row 0 from column 3 on, time columns only
    };
    const Case cases[] = {
        {"no group data, two buildings",
         "window(2000, 10000, 1500, 1, 1, [(1000, \"A\")])\nwindow(6000, 10000, 1500, 1, 2, [(1000, \"B\")])\n",
         plain, "窗日照分析表", {"日照时间"}},
        {"one group, two buildings",
         "window(2000, 10000, 1500, 1, 1, [(1000, \"A\"), (1000, \"G\")])\n"
         "window(6000, 10000, 1500, 1, 2, [(1000, \"B\"), (1000, \"G\")])\n",
         plain, "窗日照分析表", {"日照时间"}},
        {"A and a are one building",
         "window(2000, 10000, 1500, 1, 1, [(1000, \"A\"), (1000, \"G\")])\n"
         "window(6000, 10000, 1500, 1, 2, [(1000, \"a\"), (1000, \"g\")])\n",
         grouped, "A楼窗日照分析表", {"G", "G+H"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("analysis", "winsunana_paths");
        auto r = run(dir, groups + c.windows, c.script);
        ASSERT_EQ(r.status, 0) << r.output;
        Table t = read_table(dir);
        ASSERT_TRUE(t.present) << r.output;
        EXPECT_TRUE(t.audit.empty());
        EXPECT_EQ(t.title, c.title);
        const int n = static_cast<int>(c.headers.size());
        EXPECT_EQ(t.columns, 3 + 2 * n);
        EXPECT_EQ(t.rows, 4);
        for (int g = 0; g < n; ++g) {
            EXPECT_EQ(t.at(0, 2 * g + 3), c.headers[g]);
            EXPECT_EQ(t.at(1, 2 * g + 3), "日照时间");
        }
    }
}

// 63 other groups beside the windows' own make 64: the command says so and writes nothing.
TEST(WinSunAna, SixtyFourGroupsAreRefused) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::string drawing = R"(
for i in range(64):
    building(i * 20000, 0, i * 20000 + 10000, 10000, 9000, [(1000, "B%d" % i), (1000, "G%d" % i)])
window(2000, 10000, 1500, 1, 1, [(1000, "B0"), (1000, "G0")])
)";
    fs::path dir = fresh_dir("analysis", "winsunana_64");
    auto r = run(dir, drawing, "TWinSunAna\nW 1000,9000 4000,11000\n\n@OK\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\n超出最大组数!"), std::string::npos) << r.output;
    EXPECT_FALSE(read_table(dir).present);
}

// Sorted by position, three stacked windows with equal results fold into one row with the range
// of their floors and of their sill heights. The Shanghai standard judges by orientation: a
// column of the facing and its time window, merged over equal rows.
TEST(WinSunAna, EqualStackedWindowsFoldIntoOneRow) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::string drawing = R"(
building(0, 50000, 10000, 60000, 3000)
for f in (3, 4, 5):
    window(2000, 0, 1500 + (f - 1) * 3000, f, 2)
window(6000, 0, 1500, 1, 1)
)";
    fs::path dir = fresh_dir("analysis", "winsunana_fold");
    auto r = run(dir, drawing, "TWinSunAna\nW 0,-1000 8000,1000\n\nW -1000,49000 11000,61000\n\n@日照标准=上海标准\n@当前地点=北京\n"
                          "@节气=冬至\n@OK\n0,-30000\n");
    ASSERT_EQ(r.status, 0) << r.output;
    Table t = read_table(dir);
    ASSERT_TRUE(t.present) << r.output;
    EXPECT_EQ(t.at(0, 0), "窗位");
    EXPECT_EQ(t.at(0, 1), "层数");
    ASSERT_EQ(t.rows, 4);
    EXPECT_EQ(t.at(2, 0), "1");
    EXPECT_EQ(t.at(2, 1), "1");
    EXPECT_EQ(t.at(2, 2), "1.50");
    EXPECT_EQ(t.at(3, 0), "2");
    EXPECT_EQ(t.at(3, 1), "3～5");
    EXPECT_EQ(t.at(3, 2), "7.50～13.50");
    EXPECT_EQ(t.at(3, 3), "09:00～15:00");
    EXPECT_EQ(t.at(0, 5), "有效朝向");
    EXPECT_EQ(t.at(2, 5), "正南|(9:00～15:00)");
    EXPECT_EQ(t.at(3, 5), t.at(2, 5));
    EXPECT_NE(std::find(t.merges.begin(), t.merges.end(), "2,5-3,5"), t.merges.end());
}

// A break during the analysis ends the command with the drawing untouched.
// A round tower (radius 9 m, 60 m high) south of windows 10, 20 and 40 m behind its north face,
// on the ground floor and 30 m up; the windows are 1.2 m wide, facing south.
constexpr double kTowerRadius = 9000, kTowerHeight = 60000, kWindowWidth = 1200;
constexpr double kBehind[] = {10000, 20000, 40000};
constexpr double kSill[] = {1500, 31500};

/// The site's code with the tower drawn as `tower` (python: a list of points with bulges).
std::string tower_site(const std::string& tower) {
    std::string code = "import math\ntower = " + tower + R"(
msp.add_lwpolyline(tower, format="xyb", close=True, dxfattribs={"layer": "SUN_BUILD", "thickness": 60000})
building(-20000, 200000, 20000, 212000, 21000, [(1000, "B")])
)";
    for (int k = 0; k < 3; ++k)
        for (int f = 0; f < 2; ++f)
            code += "window(" + std::to_string(-kWindowWidth / 2) + ", " + std::to_string(kTowerRadius + kBehind[k]) + ", " +
                    std::to_string(kSill[f]) + ", " + std::to_string(f + 1) + ", " + std::to_string(k + 1) +
                    ", [(1000, \"B\")], " + std::to_string(kWindowWidth) + ")\n";
    return code;
}

/// Whether the ray from (x, y, z) toward the sun (altitude `alt`, azimuth `az` from south, west
/// positive) meets the tower: where its plan line crosses the circle, the ray must still be below
/// the top (it starts above the ground).
bool tower_blocks(double x, double y, double z, double alt, double az) {
    // Toward the sun in plan: south is -y, west is -x.
    const double dx = -std::sin(az), dy = -std::cos(az);
    const double b = x * dx + y * dy, c = x * x + y * y - kTowerRadius * kTowerRadius;
    const double disc = b * b - c;
    if (disc < 0) return false;
    const double near = -b - std::sqrt(disc), far = -b + std::sqrt(disc);
    if (far < 0) return false;
    return z + std::max(near, 0.0) * std::tan(alt) < kTowerHeight;
}

/// Lit minutes of the window at (x, y, z) from 9:00 to 15:00, solar time: both ends of its sill
/// (the test point stands 5 mm in front) see the sun in front of the facade past the tower.
double tower_lit(double x, double y, double z) {
    return lit_minutes([&](double alt, double az, double cos_az) {
        return cos_az > 0 && !tower_blocks(x - kWindowWidth / 2, y - 5, z, alt, az) &&
               !tower_blocks(x + kWindowWidth / 2, y - 5, z, alt, az);
    });
}

/// The total of every window of the tower site's table, by (position, floor).
std::map<std::pair<int, int>, double> tower_totals(const fs::path& dir, const std::string& tower) {
    const std::string script = "TWinSunAna\nW -5000,15000 5000,60000\n\nW -10000,-10000 10000,10000\n\n" +
                               std::string(kNational) + "@OK\n0,-30000\n";
    auto r = run(dir, tower_site(tower), script);
    EXPECT_EQ(r.status, 0) << r.output;
    Table t = read_table(dir);
    EXPECT_TRUE(t.present) << r.output;
    std::map<std::pair<int, int>, double> out;
    for (int row = 2; row < t.rows; ++row) {
        int low = 0, high = 0;
        if (std::sscanf(t.at(row, 1).c_str(), "%d～%d", &low, &high) < 2) high = low;
        for (int f = low; f <= high; ++f) out[{std::atoi(t.at(row, 0).c_str()), f}] = minutes_of(t.at(row, 4));
    }
    return out;
}

// The round tower's sides shade the windows behind it: the table agrees with the exact ray and
// cylinder within one step, and with the same tower drawn as a 96-sided polygon.
TEST(WinSunAna, ARoundTowerShadesTheWindowsBehindIt) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path round_dir = fresh_dir("analysis", "winsunana_round_tower");
    const auto round = tower_totals(round_dir, "[(9000, 0, 1), (-9000, 0, 1)]");
    fs::path polygon_dir = fresh_dir("analysis", "winsunana_polygon_tower");
    const auto polygon = tower_totals(
        polygon_dir, "[(9000 * math.cos(k * math.pi / 48), 9000 * math.sin(k * math.pi / 48), 0) for k in range(96)]");
    ASSERT_EQ(round.size(), 6u);
    ASSERT_EQ(polygon.size(), 6u);
    int shaded = 0;
    for (int k = 0; k < 3; ++k) {
        for (int f = 0; f < 2; ++f) {
            SCOPED_TRACE(testing::Message() << kBehind[k] << " mm behind, sill " << kSill[f]);
            const double expected = tower_lit(0, kTowerRadius + kBehind[k], kSill[f]);
            EXPECT_NEAR(round.at({k + 1, f + 1}), expected, kStep + 0.5);
            EXPECT_NEAR(round.at({k + 1, f + 1}), polygon.at({k + 1, f + 1}), kStep + 0.5);
            shaded += expected < kEnd - kStart - kStep;
        }
    }
    // The tower takes real time from most of them.
    EXPECT_GE(shaded, 4);

    // The note under the table sets its lines 0.875 apart (group 44 of the kernel's text).
    std::ifstream in(round_dir / "out.dxf");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch note, spacing;
    ASSERT_TRUE(std::regex_search(text, note, std::regex("\\n *0\\r?\\nVSK_MTEXT\\r?\\n([\\s\\S]*?)\\n *0\\r?\\n")));
    const std::string fields = note[1].str();
    ASSERT_TRUE(std::regex_search(fields, spacing, std::regex("(^|\\n) *44\\r?\\n *([^\\r\\n]+)"))) << fields;
    EXPECT_DOUBLE_EQ(std::stod(spacing[2].str()), 0.875);
}

// Chord windows round a lone round tower drawn as a CIRCLE (radius 9 m, 45 m high; its outline is
// two half arcs that meet east and west of the centre), each 1.5 m wide between two points of the
// circle, facing every 45 degrees, under the sill-midpoint rule: the windows facing east and west
// have their centres and test points on the line between the arcs' ends. Each total agrees within
// one step with an exact ray test against the cylinder from the wall's point at the window's facing.
TEST(WinSunAna, ChordWindowsFacingEveryWayRoundACircleTowerSeeTheSunOfTheExactCylinder) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    constexpr double r = 9000, h = 45000, sill = 1500;
    const int facings[] = {0, 45, 90, 135, 180, 225, 270, 315};
    std::string code = R"(
import math
msp.add_circle((0, 0), 9000, dxfattribs={"layer": "SUN_BUILD", "thickness": 45000})
d = math.sqrt(9000 ** 2 - 750 ** 2)
def chord_window(facing, pos):
    f = math.radians(facing)
    turn = f + math.pi / 2
    x, y = d * math.cos(f) - 750 * math.cos(turn), d * math.sin(f) - 750 * math.sin(turn)
    ref = msp.add_blockref("_SUNWD", (x, y, 1500), dxfattribs={"layer": "SUN_WINDOW", "xscale": 1500, "yscale": 200,
                                                             "zscale": 1500, "rotation": math.degrees(turn)})
    ref.add_attrib("FW", "1-%d" % pos, (x, y))
    ref.add_attrib("W", str(pos), (x, y))
)";
    for (int k = 0; k < 8; ++k) code += "chord_window(" + std::to_string(facings[k]) + ", " + std::to_string(k + 1) + ")\n";
    fs::path dir = fresh_dir("analysis", "winsunana_circle_chords");
    // The national standard switched to the sill-midpoint rule in the configuration manager.
    auto r_run = run(dir, code, "TWinSunAna\nW -10000,-10000 10000,10000\n\nW -10000,-10000 10000,10000\n\n"
                                "@日照标准=国家标准\n@1244=配置管理器...\n@1233\n@OK\n@当前地点=北京\n@节气=冬至\n"
                                "@计算精度=10\n@OK\n0,-30000\n");
    ASSERT_EQ(r_run.status, 0) << r_run.output;
    Table t = read_table(dir);
    ASSERT_TRUE(t.present) << r_run.output;
    EXPECT_TRUE(t.audit.empty());
    std::map<int, double> found;
    for (int row = 2; row < t.rows; ++row) found[std::atoi(t.at(row, 0).c_str())] = minutes_of(t.at(row, 4));
    ASSERT_EQ(found.size(), 8u) << r_run.output;
    int sunny = 0;
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(testing::Message() << "facing " << facings[k] << "°");
        const double f = facings[k] * M_PI / 180;
        // The wall's point at the facing, a hair outside the cylinder; the ray toward the sun is
        // blocked where it meets the side below the top.
        const double px = r * (1 + 1e-12) * std::cos(f), py = r * (1 + 1e-12) * std::sin(f);
        const double expected = lit_minutes([&](double alt, double az, double) {
            const double dx = -std::sin(az), dy = -std::cos(az);
            const double b = px * dx + py * dy, c = px * px + py * py - r * r, disc = b * b - c;
            if (disc <= 0) return true;
            const double near = -b - std::sqrt(disc), far = -b + std::sqrt(disc);
            return !(far > 0 && near > 0 && sill + near * std::tan(alt) < h);
        });
        EXPECT_NEAR(found[k + 1], expected, kStep + 0.5);
        sunny += expected > 60;
    }
    // East, south-east, south, south-west and west see the sun; the facing east (the one on the
    // arcs' dividing line) most of the morning.
    EXPECT_GE(sunny, 5);
    EXPECT_GT(found[1], 120) << "facing east";
}

// The table samples the range as far as its end and no further: a range that is not a whole
// number of steps ends half a step after its last sample; a whole one ends at its end.
TEST(WinSunAna, TheLastPeriodEndsHalfAStepAfterTheLastSample) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case { const char* name; const char* end; const char* periods; };
    const Case cases[] = {
        {"08:00 to 15:56 at step 10", "1556", "08:00～15:55"},
        {"08:00 to 16:00 at step 10", "1600", "08:00～16:00"},
    };
    // One window in the open, lit all day; the only obstruction stands far behind it.
    const char* site = R"(
building(-20000, 200000, 20000, 212000, 21000, [(1000, "B")])
window(0, 20000, 1500, 1, 1, [(1000, "B")])
)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("analysis", "winsunana_last_step");
        const std::string script = "TWinSunAna\nW -5000,15000 5000,25000\n\nW -30000,190000 30000,220000\n\n" +
                                   std::string(kNational) + "@计算精度=5\n@开始=0800\n@结束=" + c.end + "\n@OK\n0,-30000\n";
        auto r = run(dir, site, script);
        ASSERT_EQ(r.status, 0) << r.output;
        Table t = read_table(dir);
        ASSERT_TRUE(t.present) << r.output;
        EXPECT_EQ(t.at(2, 3), c.periods) << r.output;
    }
}

TEST(WinSunAna, UserBreakLeavesTheDrawingAsItWas) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("analysis", "winsunana_break");
    auto r = run(dir, kSouthBox, south_box_script(kNational) + "@BREAK\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(dump(dir, "out.dxf"), dump(dir, "site.dxf"));
    std::ifstream in(dir / "out.dxf");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("VSK_TEXT8"), std::string::npos);
}

}  // namespace

// TReflectWinTbl in cadhost on a drawing made by ezdxf, after TReflectSubObjTbl wrote the relation
// table of it. Two glass faces on the line y = 0, 400 m wide, facing south: "1" from the ground to
// 16.4 m with no building name (a wall of the present state), "2" above it up to 32.8 m, belonging
// to building B. Buildings A and C stand in group 1期, B in group 2期 (last in label order, so
// proposed at first): A 30 m south of the glass with window 1 on floors 1 to 12, B 25 m south with
// window 1 on floors 1 and 2, C north of the glass facing it from behind (never reached). The
// buildings are 2 m high, below every window top, so they shade no path of the light.
//
// A vertical mirror facing south sends the sun's light back north at the sun's altitude, so the
// light that reaches a window top at height z and distance d comes from the glass at
// z + d tan(h) / cos(A) (h the altitude, A the azimuth from south): the window is reached while that
// lies below the top of the glass that counts. The tables are read back by ezdxf
// (data/glare_sheets.py).
#include "cadhost_run.h"
#include "window_site.h"
#include "glare_sheets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;
using namespace glare_test;

constexpr double kLowTop = 16400, kHighTop = 32800;
constexpr int kStart = 540, kEnd = 900;

const char* kDrawing = R"(
U = @UNIT@   # drawing units per millimetre
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4 if U == 1 else 6
doc.appids.new("_VSK_TLEA")
doc.appids.new("_INSOLAR")
doc.layers.add("SUN_CURTWALL")
doc.layers.add("SUN_WINDOW")
doc.layers.add("SUN_BUILD")
msp = doc.modelspace()
def glass(z1, z2, number, building):
    f = msp.add_3dface([(-200000 * U, 0, z1 * U), (200000 * U, 0, z1 * U), (200000 * U, 0, z2 * U), (-200000 * U, 0, z2 * U)],
                       dxfattribs={"layer": "SUN_CURTWALL"})
    f.set_xdata("_VSK_TLEA", [(1000, "镀膜玻璃"), (1000, number)])
    if building:
        f.set_xdata("_INSOLAR", [(1000, building[0]), (1000, building[1])])
glass(0, 16400, "1", None)
glass(16400, 32800, "2", ("B", "@GROUP_B@"))
def building(x1, y1, x2, y2, name, group):
    p = msp.add_lwpolyline([(x1 * U, y1 * U), (x2 * U, y1 * U), (x2 * U, y2 * U), (x1 * U, y2 * U)], close=True,
                           dxfattribs={"layer": "SUN_BUILD", "thickness": 2000 * U})
    p.set_xdata("_INSOLAR", [(1000, name), (1000, group)])
building(0, -42000, 10000, -30000, "A", "1期")
building(-25000, -37000, -15000, -25000, "B", "@GROUP_B@")
building(0, 20000, 10000, 30000, "C", "1期")
blk = doc.blocks.new("_SUNWD")
blk.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True)
blk.add_attdef("FW", (0.5, 0.5))
blk.add_attdef("W", (0.5, -0.5))
def window(x, y, floor, number, name, rotation):
    z = 1500 + 3000 * (floor - 1)
    ref = msp.add_blockref("_SUNWD", (x * U, y * U, z * U),
                           dxfattribs={"layer": "SUN_WINDOW", "xscale": 1500 * U, "yscale": 200 * U,
                                       "zscale": 1500 * U, "rotation": rotation})
    ref.add_attrib("FW", "%d-%d" % (floor, number), (x * U, y * U))
    ref.add_attrib("W", str(number), (x * U, y * U))
    ref.set_xdata("_INSOLAR", [(1000, name), (1000, "")])
for floor in range(12, 0, -1):
    window(5000, -30000, floor, 1, "A", 180)
window(-20000, -25000, 2, 1, "B", 180)
window(-20000, -25000, 1, 1, "B", 180)
window(5000, 20000, 1, 1, "C", 0)
window(5000, 20000, 2, 1, "C", 0)
doc.saveas("site.dxf")
)";

/// The relation table of every numbered wall and every named building at (0, -200 m), on the
/// winter day: both walls light the plans of A and B around noon, none that of C.
std::string relation(bool metres = false) {
    return std::string("TReflectSubObjTbl\nALL\n\nALL\n\n@当前地点=北京\n@节气=冬至\n@计算精度=10\n@OK\n") +
           (metres ? "0,-200\n" : "0,-200000\n");
}
const std::string kRelation = relation();
/// The relation table prints at the drawing's scale of 100: its first row line runs 1 m below its
/// corner.
std::string pick_relation(bool metres = false) { return metres ? "0,-201\n" : "0,-201000\n"; }
const std::string kPickRelation = pick_relation();

/// The building tables at (0, -300 m): Beijing at the winter solstice, 9:00 to 15:00 every 20
/// minutes, order 层号-户号-窗位, the limit 2 hours, with the statistics line; `groups` moves
/// groups in the dialog first.
std::string tables(const std::string& groups = "", const std::string& after = "", bool metres = false) {
    return "TReflectWinTbl\n" + pick_relation(metres) + "@1244=国家标准\n@1007=北京\n@1009=冬至\n@1116=10\n" + groups +
           "@层号-户号-窗位\n@统计时间超限或恶化的窗户数\n@OK\n" + (metres ? "0,-300\n" : "0,-300000\n") + after;
}

struct Window {
    int floor;
    double distance;
    double top() const { return 3000.0 * floor; }
};

/// The periods in which a window is reached by glass from the ground up to `glass_top`.
Periods expected_periods(const Window& w, double glass_top) {
    return reached_periods(kStart, kEnd, kStep, [&](int t) {
        const Sun s = sun_at(t);
        return s.alt > 0 && std::cos(s.az) > 0 && w.top() + w.distance * std::tan(s.alt) / std::cos(s.az) <= glass_top;
    });
}

/// "hh:mm～hh:mm" items, one a line ("|" in the dump); "0" for none.
Periods parse(const std::string& text) { return parse_periods(text, '|'); }

int clock_minutes(const std::string& text) {
    int h = 0, m = 0;
    std::sscanf(text.c_str(), "%d:%d", &h, &m);
    return h * 60 + m;
}

/// The building tables of the drawing `dxf` in `dir`, in drawing order, without the relation table.
Sheets read(const fs::path& dir, const std::string& dxf = "out.dxf") { return read_sheets(dir, dxf, "主客体关系表"); }

std::string drawing(const char* group_b, bool metres = false) {
    return replaced(replaced(kDrawing, "@GROUP_B@", group_b), "@UNIT@", metres ? "0.001" : "1");
}

struct TableRun {
    platform::CommandResult host;
    Sheets out;
};

TableRun run(const std::string& name, const std::string& group_b, const std::string& script, bool metres = false) {
    const fs::path dir = fresh_dir("insolar-glare-building-tables", name);
    python(dir, drawing(group_b.c_str(), metres));
    TableRun r{cadhost(dir, "site.dxf", script, fs::path(SUITE_SOURCE_DIR) / "support"), {}};
    EXPECT_EQ(r.host.status, 0) << r.host.output;
    r.out = read(dir);
    EXPECT_TRUE(r.out.audit.empty()) << r.out.output;
    return r;
}

/// Checks one phase of a window row (columns `c` to `c` + 2) against the closed form; returns the
/// total the table shows.
int check_phase(const std::vector<Cell>& row, int c, const Window& w, double glass_top) {
    const Periods expected = expected_periods(w, glass_top);
    const Periods got = parse(row[c].text);
    EXPECT_EQ(got.size(), expected.size()) << row[c].text;
    for (size_t i = 0; i < std::min(got.size(), expected.size()); ++i) {
        EXPECT_NEAR(got[i].first, expected[i].first, kStep) << row[c].text;
        EXPECT_NEAR(got[i].second, expected[i].second, kStep) << row[c].text;
    }
    if (expected.empty()) {
        EXPECT_EQ(row[c].text, "0");
        EXPECT_EQ(row[c + 1].text, "00:00");
        EXPECT_EQ(row[c + 2].text, "0");
    } else {
        EXPECT_EQ(clock_minutes(row[c + 1].text), static_cast<int>(total_of(got))) << row[c + 1].text;
        EXPECT_NE(row[c + 2].text, "0") << "light arrived, so a luminance";
    }
    return clock_minutes(row[c + 1].text);
}

struct Counts {
    int before = 0, after_red = 0, worsened = 0;
};

/// Checks the colours of a two-phase row against the 2-hour limit; adds the marked windows.
void check_colours(const std::vector<Cell>& row, int before, int after, Counts& counts) {
    const int limit = 120;
    const int want_before = before > limit ? 1 : 0;
    const int want_after = after > limit ? (before > limit && after > before ? 2 : 1) : 0;
    EXPECT_EQ(row[4].colour, want_before);
    EXPECT_EQ(row[5].colour, want_before);
    EXPECT_EQ(row[7].colour, want_after);
    EXPECT_EQ(row[8].colour, want_after);
    counts.before += want_before == 1;
    counts.after_red += want_after == 1;
    counts.worsened += want_after == 2;
}

std::string statistics(const Counts& c) {
    char text[160];
    std::snprintf(text, sizeof text, "建设前：%d个，建设后：%d个，恶化：%d个，增加：%d个", c.before, c.after_red + c.worsened,
                  c.worsened, c.after_red + c.worsened - c.before);
    return text;
}

TEST(ReflectWinTbl, BeforeAndAfterTheProposedGroupForEveryBuildingOfTheRelationTable) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    // In a millimetre drawing and in a metre drawing (every length × 0.001).
    for (const bool metres : {false, true}) {
        SCOPED_TRACE(metres ? "metres" : "millimetres");
        const double unit = metres ? 0.001 : 1;
        const TableRun r = run(metres ? "two-groups-m" : "two-groups", "2期", relation(metres) + tables("", "", metres), metres);
        if (r.out.tables.size() != 2u) {
            ADD_FAILURE() << "C is reached by no wall: two tables\n" << r.host.output << r.out.output;
            continue;
        }
        const Table& a = r.out.tables[0];
        const Table& b = r.out.tables[1];
        EXPECT_EQ(a.title, "A楼窗光污染分析表");
        EXPECT_EQ(b.title, "B楼窗光污染分析表");
        for (const Table* t : {&a, &b}) {
            EXPECT_EQ(t->columns, 10);
            EXPECT_EQ(t->cells[0][4].text, "建设前影响程度");
            EXPECT_EQ(t->cells[0][7].text, "建设后影响程度");
            EXPECT_EQ(t->cells[1][5].text, "影响总时间数");
        }
        // The note once, then one statistics line per table.
        EXPECT_EQ(static_cast<int>(std::count_if(r.out.texts.begin(), r.out.texts.end(),
                                                 [](const std::string& s) { return s.rfind("建设前：", 0) == 0; })),
                  2);

        // A: 12 windows by floor; before construction only the unnamed wall 1 (glass up to 16.4 m),
        // after it wall 2 of the proposed B as well (up to 32.8 m).
        if (a.rows != 2 + 12 || b.rows != 2 + 2) {
            ADD_FAILURE() << r.out.output;
            continue;
        }
        Counts counts;
        for (int floor = 1; floor <= 12; ++floor) {
            SCOPED_TRACE("A floor " + std::to_string(floor));
            const auto& row = a.cells[1 + floor];
            EXPECT_EQ(row[0].text, std::to_string(floor));
            EXPECT_EQ(row[2].text, "1");
            const Window w{floor, 30000};
            char height[16];
            std::snprintf(height, sizeof height, "%.2f", w.top() / 1000);
            EXPECT_EQ(row[3].text, height);
            const int before = check_phase(row, 4, w, kLowTop);
            const int after = check_phase(row, 7, w, kHighTop);
            check_colours(row, before, after, counts);
        }
        EXPECT_GT(counts.worsened, 0) << "the fixture makes some windows worse";
        EXPECT_NE(std::find(r.out.texts.begin(), r.out.texts.end(), statistics(counts)), r.out.texts.end())
            << statistics(counts) << "\n" << r.out.output;

        // B's own group is proposed: nothing before construction.
        Counts b_counts;
        for (int floor = 1; floor <= 2; ++floor) {
            SCOPED_TRACE("B floor " + std::to_string(floor));
            const auto& row = b.cells[1 + floor];
            EXPECT_EQ(row[4].text, "0");
            EXPECT_EQ(row[5].text, "00:00");
            EXPECT_EQ(row[6].text, "0");
            const int after = check_phase(row, 7, {floor, 25000}, kHighTop);
            check_colours(row, 0, after, b_counts);
        }
        EXPECT_NE(std::find(r.out.texts.begin(), r.out.texts.end(), statistics(b_counts)), r.out.texts.end())
            << statistics(b_counts) << "\n" << r.out.output;

        // Left to right, 10 × the print scale (100) apart.
        double width = 0;
        for (double w : a.widths) width += w;
        EXPECT_DOUBLE_EQ(a.x, 0);
        EXPECT_DOUBLE_EQ(a.y, -300000 * unit);
        EXPECT_NEAR(b.x, a.x + 100 * unit * (10 + width), 0.01 * unit);
        EXPECT_DOUBLE_EQ(b.y, a.y);

        // "\n共耗时N秒；" after the run.
        const size_t said = r.host.output.find("\n共耗时");
        EXPECT_NE(said, std::string::npos) << r.host.output;
        int seconds = -1;
        if (said != std::string::npos)
            EXPECT_EQ(std::sscanf(r.host.output.c_str() + said + std::strlen("\n共耗时"), "%d秒；", &seconds), 1);
        EXPECT_GE(seconds, 0);
    }
}

TEST(ReflectWinTbl, OnePhaseWithoutProposedGroups) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    struct Case {
        const char* what;
        const char* dir;
        const char* group_b;
        std::string groups;
    };
    const Case cases[] = {
        {"one group", "one-group", "1期", ""},
        {"every group dragged into 已建组", "all-existing", "2期", "@1194:drop=0,1192,0\n"},
        // The dialog's "only over the limit" switch belongs to the multi-window table: every window
        // stays listed here.
        {"only-over-limit switch on", "over-limit-switch", "1期", "@只输出影响时间超限的窗\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TableRun r = run(c.dir, c.group_b, kRelation + tables(c.groups));
        ASSERT_EQ(r.out.tables.size(), 2u) << r.host.output << r.out.output;
        for (const Table& t : r.out.tables) {
            EXPECT_EQ(t.columns, 7);
            EXPECT_EQ(t.cells[0][4].text, "影响时间段");
        }
        // Every wall stands for the present state now.
        const Table& a = r.out.tables[0];
        ASSERT_EQ(a.rows, 1 + 12);
        int red = 0;
        for (int floor = 1; floor <= 12; ++floor) {
            SCOPED_TRACE("A floor " + std::to_string(floor));
            const auto& row = a.cells[floor];
            const int total = check_phase(row, 4, {floor, 30000}, kHighTop);
            EXPECT_EQ(row[5].colour, total > 120 ? 1 : 0);
            red += total > 120;
        }
        const Table& b = r.out.tables[1];
        ASSERT_EQ(b.rows, 1 + 2);
        for (int floor = 1; floor <= 2; ++floor) check_phase(b.cells[floor], 4, {floor, 25000}, kHighTop);
        const std::string line = "建设前：0个，建设后：" + std::to_string(red) + "个，恶化：0个，增加：0个";
        EXPECT_NE(std::find(r.out.texts.begin(), r.out.texts.end(), line), r.out.texts.end()) << line << r.out.output;
    }
}

// The relation table edited as a user would: A limited to floor 10, B assigned wall 1 only, C a
// wall number that no curtain wall carries.
TEST(ReflectWinTbl, TheRelationRowsLimitFloorsAndChooseTheWalls) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const fs::path dir = fresh_dir("insolar-glare-building-tables", "edited");
    python(dir, drawing("2期"));
    auto related = cadhost(dir, "site.dxf", kRelation, fs::path(SUITE_SOURCE_DIR) / "support");
    ASSERT_EQ(related.status, 0) << related.output;
    auto edit = platform::run_command("cd " + quoted(dir) + " && /usr/bin/python3 " +
                                      quoted(fs::path(SUITE_TEST_DATA_DIR) / "relation_edit.py") +
                                      " out.dxf related.dxf 'A=;10;' 'B=1;;' 'C=9;;' 2>&1");
    ASSERT_EQ(edit.status, 0) << edit.output;
    auto r = cadhost(dir, "related.dxf", tables(), fs::path(SUITE_SOURCE_DIR) / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    const Sheets out = read(dir);
    EXPECT_TRUE(out.audit.empty()) << out.output;
    ASSERT_EQ(out.tables.size(), 2u) << r.output << out.output;
    const Table& a = out.tables[0];
    EXPECT_EQ(a.title, "A楼窗光污染分析表");
    ASSERT_EQ(a.rows, 2 + 10) << "floors 11 and 12 left out";
    EXPECT_EQ(a.cells[11][0].text, "10");
    // B sees only the unnamed wall 1, after construction too.
    const Table& b = out.tables[1];
    EXPECT_EQ(b.title, "B楼窗光污染分析表");
    ASSERT_EQ(b.rows, 2 + 2);
    for (int floor = 1; floor <= 2; ++floor) check_phase(b.cells[1 + floor], 7, {floor, 25000}, kLowTop);
}

TEST(ReflectWinTbl, ABreakDuringTheSecondBuildingKeepsTheFirstTable) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    // A's twelve windows poll once each, then B's first window.
    const TableRun r = run("break", "2期", kRelation + tables("", "@BREAK 13\n"));
    ASSERT_EQ(r.out.tables.size(), 1u) << r.host.output << r.out.output;
    EXPECT_EQ(r.out.tables[0].title, "A楼窗光污染分析表");
    EXPECT_EQ(r.out.tables[0].rows, 2 + 12);
    EXPECT_EQ(r.host.output.find("共耗时"), std::string::npos) << r.host.output;
}

TEST(ReflectWinTbl, NoRelationTableOrACancelWritesNothing) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const fs::path dir = fresh_dir("insolar-glare-building-tables", "nothing");
    python(dir, drawing("2期"));
    auto related = cadhost(dir, "site.dxf", kRelation, fs::path(SUITE_SOURCE_DIR) / "support");
    ASSERT_EQ(related.status, 0) << related.output;
    fs::rename(dir / "out.dxf", dir / "related.dxf");
    // A relation table whose rows have no name is no relation table.
    auto edit = platform::run_command("cd " + quoted(dir) + " && /usr/bin/python3 - <<'EOF'\n"
                                      "import ezdxf\n"
                                      "doc = ezdxf.readfile('related.dxf')\n"
                                      "for e in doc.modelspace():\n"
                                      "    if e.dxftype() == 'VSK_SHEET':\n"
                                      "        sub = e.xtags.get_subclass('TDbSheet')\n"
                                      "        sub[:] = [ezdxf.lldxf.types.DXFTag(1, '') if t.code == 1 and t.value in ('A', 'B', 'C') else t for t in sub]\n"
                                      "doc.saveas('nameless.dxf')\n"
                                      "EOF\n");
    ASSERT_EQ(edit.status, 0) << edit.output;
    const std::vector<std::string> untouched = dump(dir, "related.dxf");
    const std::string picked = "TReflectWinTbl\n" + kPickRelation;
    struct Case {
        const char* what;
        const char* drawing;
        std::string script;
        bool says_bad_table;
    };
    const Case cases[] = {
        {"leaving the pick", "related.dxf", "TReflectWinTbl\n@ESC\n", false},
        {"cancelling the dialog", "related.dxf", picked + "@CANCEL\n", false},
        {"leaving at the table point", "related.dxf", picked + "@OK\n@ESC\n", false},
        {"a table without named rows", "nameless.dxf", picked, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = cadhost(dir, c.drawing, c.script, fs::path(SUITE_SOURCE_DIR) / "support");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output.find("选择了不合适的主客体关系表!") != std::string::npos, c.says_bad_table) << r.output;
        if (!c.says_bad_table) EXPECT_EQ(dump(dir), untouched);
        else EXPECT_EQ(dump(dir), dump(dir, c.drawing));
    }
}

}  // namespace

namespace {

// The bundled sample as the README runs it: samples/glass.scr, then samples/reflect_buildings.scr.
// On the summer solstice the tower's east facade M-2 (x = 30 m, y from 0 to 20 m, 60 m high) mirrors
// the morning sun east onto the west facade of 6# (x = 45 m, 27 m high, 12 m deep), whose windows
// (1 at y = 7.75 m, 2 at y = 3.75 m, floors 1 to 9) face it; the relation table assigns M-2 to 6#
// and nothing to 7#. Light travelling from the glass at (30 m, y_g, z_g) reaches a window top
// (45 m, y, z) when the sun stands east of the facade (sin A < 0, A from south, west positive):
// y_g = y - 15 m × cos A / |sin A| within the facade and z_g = z + 15 m / |sin A| × tan h below
// its top, and the incoming leg from the glass toward the sun passes no part of 6#'s block.
// M-2 is plain glass (reflectance 0 in support/glass.dbf): luminance 0.
constexpr double kSummerDeclination = 23.45;
constexpr int kSampleStart = 300, kSampleEnd = 1140, kSampleStep = 30;   // "计算精度" 15: steps of 30

Sun summer_sun(double minute) {
    const double rad = M_PI / 180, phi = kLatitude * rad, delta = kSummerDeclination * rad;
    const double omega = 15 * (minute / 60 - 12) * rad;
    const double sin_alt = std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::cos(omega);
    const double alt = std::asin(sin_alt);
    const double cos_az = (sin_alt * std::sin(phi) - std::sin(delta)) / (std::cos(alt) * std::cos(phi));
    return {alt, std::copysign(std::acos(std::clamp(cos_az, -1.0, 1.0)), omega)};
}

/// Whether the ray from `p` along `d` meets the box lo..hi (slab test).
bool ray_meets_box(const double p[3], const double d[3], const double lo[3], const double hi[3]) {
    double t0 = 1e-6, t1 = 1e12;
    for (int k = 0; k < 3; ++k) {
        if (std::abs(d[k]) < 1e-12) {
            if (p[k] < lo[k] || p[k] > hi[k]) return false;
            continue;
        }
        double a = (lo[k] - p[k]) / d[k], b = (hi[k] - p[k]) / d[k];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    return true;
}

bool sample_reached(double minute, double y, double z) {
    const Sun s = summer_sun(minute);
    if (!(s.alt > 0 && std::sin(s.az) < 0)) return false;
    const double along = 15000 / -std::sin(s.az);   // plan distance from the glass to the window
    const double yg = y - along * std::cos(s.az), zg = z + along * std::tan(s.alt);
    if (yg < 0 || yg > 20000 || zg > 60000) return false;
    // Toward the sun: east and up.
    const double p[3] = {30000, yg, zg};
    const double d[3] = {-std::sin(s.az) * std::cos(s.alt), -std::cos(s.az) * std::cos(s.alt), std::sin(s.alt)};
    const double lo[3] = {45000, 0, 0}, hi[3] = {75000, 12000, 27000};
    return !ray_meets_box(p, d, lo, hi);
}

TEST(ReflectWinTbl, SampleTablesOfTheGlassSite) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const fs::path source(SUITE_SOURCE_DIR);
    const fs::path dir = fresh_dir("insolar-glare-building-tables", "sample");
    fs::copy_file(source / "samples/glass.dxf", dir / "glass.dxf");
    auto r = cadhost(dir, "glass.dxf", read_sample("glass.scr") + read_sample("reflect_buildings.scr"), source / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    const Sheets out = read(dir);
    EXPECT_TRUE(out.audit.empty()) << out.output;
    ASSERT_EQ(out.tables.size(), 1u) << out.output;   // 7# is assigned no facade
    const Table& t = out.tables[0];
    EXPECT_EQ(t.title, "6#楼窗光污染分析表");
    ASSERT_EQ(t.columns, 7);
    ASSERT_EQ(t.rows, 1 + 18);
    int red = 0;
    for (int row = 1; row < t.rows; ++row) {
        const auto& cells = t.cells[row];
        const int window = std::stoi(cells[2].text);
        SCOPED_TRACE("row " + std::to_string(row) + " window " + cells[2].text + " at " + cells[3].text + " m");
        const double y = window == 1 ? 7750 : 3750, z = std::stod(cells[3].text) * 1000;
        const Periods got = parse(cells[4].text);
        auto shown = [&](double m) {
            // A step stands for m - 15 .. m + 15, cut to the span.
            return std::any_of(got.begin(), got.end(),
                               [&](auto p) { return p.first <= m && (m < p.second || (m == kSampleEnd && p.second == m)); });
        };
        // Every step agrees with the closed form, but for a step beside one where the answer turns.
        int reached = 0;
        for (int m = kSampleStart; m <= kSampleEnd; m += kSampleStep) {
            const bool expected = sample_reached(m, y, z);
            reached += expected;
            const bool turning = sample_reached(m - kSampleStep, y, z) != expected ||
                                 sample_reached(m + kSampleStep, y, z) != expected;
            if (!turning) EXPECT_EQ(shown(m), expected) << "at minute " << m << ": " << cells[4].text;
        }
        EXPECT_GT(reached, 0);
        EXPECT_EQ(cells[6].text, "0") << "plain glass";
        EXPECT_EQ(cells[5].colour, clock_minutes(cells[5].text) > 60 ? 1 : 0) << cells[5].text;
        red += cells[5].colour == 1;
    }
    const std::string line = "建设前：0个，建设后：" + std::to_string(red) + "个，恶化：0个，增加：0个";
    EXPECT_NE(std::find(out.texts.begin(), out.texts.end(), line), out.texts.end()) << line << out.output;
}

}  // namespace

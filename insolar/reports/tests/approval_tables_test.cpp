// TApproveTbl and TApproveTbl2 in cadhost on a small site in millimetres (Beijing, winter
// solstice, national standard, 9:00 to 15:00 every 20 minutes): the existing building "E" with
// windows on three floors of its south facade, a long proposed slab "P" in front of it, and the
// relation table that TSubObjTbl writes of them. The tables are read back by ezdxf and every
// window's periods are checked against the slab's shadow worked out here.
#include "cadhost_run.h"

#include "insolar/shell/sun_date.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;

// Buildings are closed polylines on SUN_BUILD with a height; windows are _SUNWD inserts with the
// attributes "floor-position", "position" and the household, named after their building.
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
blk.add_attdef("H", (0.5, -1.0))

def building(name, group, x1, y1, x2, y2, height):
    p = msp.add_lwpolyline([(x1, y1), (x2, y1), (x2, y2), (x1, y2)], close=True,
                           dxfattribs={"layer": "SUN_BUILD", "thickness": height})
    p.set_xdata("_INSOLAR", [(1000, name), (1000, group)])

def window(name, x, y, z, floor, pos, household, rotation=0):
    ref = msp.add_blockref("_SUNWD", (x, y, z), dxfattribs={"layer": "SUN_WINDOW", "xscale": 1500,
                                                            "yscale": 200, "zscale": 1500,
                                                            "rotation": rotation})
    ref.add_attrib("FW", "%d-%d" % (floor, pos), (x, y))
    ref.add_attrib("W", str(pos), (x, y))
    ref.add_attrib("H", household, (x, y))
    ref.set_xdata("_INSOLAR", [(1000, name)])
)";

// "E" (21 m) from y = 20 m; two window positions on three floors (sills 1.5, 4.5, 7.5 m). "P",
// 9 m high and 1 km long, from y = 0 to 10 m: its north face stands 10 m in front of the windows.
// `groups` gives the groups of E, P and (when three) the far building "Z".
std::string site(const std::vector<std::string>& groups, const std::string& extra = {}) {
    std::string code = "building(\"E\", \"" + groups[0] + "\", 0, 20000, 30000, 32000, 21000)\n"
                       "building(\"P\", \"" + groups[1] + "\", -500000, 0, 500000, 10000, 9000)\n"
                       "for f in range(1, 4):\n"
                       "    window(\"E\", 10000, 20000, 1500 + (f - 1) * 3000, f, 1, \"%d01\" % f)\n"
                       "    window(\"E\", 20000, 20000, 1500 + (f - 1) * 3000, f, 2, \"%d02\" % f)\n"
                       "window(\"P\", 0, 0, 1500, 1, 1, \"101\")\n";
    if (groups.size() > 2) code += "building(\"Z\", \"" + groups[2] + "\", 900000, 0, 910000, 10000, 3000)\n";
    return code + extra + "doc.saveas(\"site.dxf\")\n";
}
constexpr double kWallTop = 9000, kWallDistance = 9995;   // test points stand 5 mm in front
constexpr double kLatitude = 39.9;                          // Beijing, 39°54'
constexpr int kStart = 540, kEnd = 900, kStep = 20;

const std::string kAll = "W -600000,-1000 950000,33000\n\n";
const std::string kRelation = "TSubObjTbl\n" + kAll + kAll +
                              "@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@计算高度=0\n@OK\n0,-200000\n";
// The relation table prints at the drawing's scale of 100: its first row line runs 1000 below its corner.
const std::string kPickTable = "0,-201000\n";
std::string dialog(int sort, bool upper, bool count) {
    return "@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@计算精度=10\n@" + std::to_string(1208 + sort) +
           "\n" + (sort == 2 ? std::string("@1275=") + (upper ? "1" : "0") + "\n" : "") + "@1300=" + (count ? "1" : "0") + "\n@OK\n0,-300000\n";
}
// The three selections of TApproveTbl2: P with its window, E with its windows, nothing more.
const std::string kSelections = "W -600000,-1000 600000,10500\n\nW -1000,19000 31000,33000\n\n\n";

struct Table {
    std::string title;
    int rows = 0, columns = 0;
    std::map<std::pair<int, int>, std::string> text;
    std::map<std::pair<int, int>, int> colour;
    std::string at(int r, int c) const {
        auto it = text.find({r, c});
        return it == text.end() ? "?" : it->second;
    }
};
struct Drawing {
    std::vector<Table> tables;   // window analysis tables, in drawing order
    std::vector<std::string> texts, audit;
    std::string dump;            // everything the reader printed, to compare two drawings
};

Drawing read_drawing(const fs::path& dir) {
    auto r = platform::run_command("cd " + quoted(dir) + " && /usr/bin/python3 " +
                                   quoted(fs::path(SUITE_SOURCE_DIR) / "insolar/analysis/tests/data/read_sheet.py") +
                                   " out.dxf 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    Drawing d;
    d.dump = r.output;
    std::istringstream in(r.output);
    Table* t = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("AUDIT", 0) == 0) d.audit.push_back(line);
        else if (line.rfind("TEXT ", 0) == 0) d.texts.push_back(line.substr(line.find(' ', line.find(' ', 5) + 1) + 1));
        else if (line.rfind("TABLE ", 0) == 0) {
            Table n;
            std::istringstream head(line.substr(6));
            head >> n.rows >> n.columns;
            std::getline(head >> std::ws, n.title);
            if (n.title == "主客体遮挡关系表") {
                t = nullptr;
                continue;
            }
            d.tables.push_back(n);
            t = &d.tables.back();
        } else if (t) {
            int row = 0, col = 0, colour = 0, used = 0;
            if (std::sscanf(line.c_str(), "%d,%d %d %n", &row, &col, &colour, &used) < 3) continue;
            t->text[{row, col}] = line.substr(static_cast<size_t>(used));
            t->colour[{row, col}] = colour;
        }
    }
    return d;
}

platform::CommandResult run_site(const fs::path& dir, const std::string& code, const std::string& script) {
    python(dir, std::string(kPrelude) + code);
    return cadhost(dir, "site.dxf", script, fs::path(SUITE_SOURCE_DIR) / "support");
}

platform::CommandResult run(const fs::path& dir, const std::vector<std::string>& groups, const std::string& script,
                            const std::string& extra = {}) {
    return run_site(dir, site(groups, extra), script);
}

std::string clock(double minutes) {
    const long m = std::lround(minutes);
    char text[48];
    std::snprintf(text, sizeof text, "%02ld:%02ld", m / 60, m % 60);
    return text;
}

/// What a window with its test point at height `z` shows: periods joined by "|" and the
/// duration, sampled as the approval tables sample (a lit sample stands for the half step after
/// it, runs begin at the start minute and end there at the latest), the sun of each step taken
/// from the solar-term table's winter solstice and the slab as a wall of height kWallTop at
/// `distance` due south (kWallDistance: the south facade). `wall` false: nothing in front;
/// `normal_deg` is the facade's outward normal (-90: south).
std::pair<std::string, std::string> expected(double z, bool wall, double normal_deg = -90,
                                             double distance = kWallDistance) {
    BuildSTermTables();
    TSunDate date;
    date.Month = 12;
    date.Day = 22;
    const double rad = M_PI / 180, phi = kLatitude * rad, delta = date.GetDeclination() * rad;
    auto lit = [&](double t) {
        const double hour = 15 * (t / 60 - 12) * rad;
        // Unit vector toward the sun: east, north, up.
        const double up = std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::cos(hour);
        const double north = std::sin(delta) * std::cos(phi) - std::cos(delta) * std::cos(hour) * std::sin(phi);
        const double east = -std::cos(delta) * std::sin(hour);
        if (up <= 0) return false;   // below the horizon
        if (east * std::cos(normal_deg * rad) + north * std::sin(normal_deg * rad) < 0) return false;   // behind
        // Past the wall's north face when the ray runs south, else never near it.
        return !wall || north >= 0 || z + distance * up / -north >= kWallTop;
    };
    std::vector<std::pair<double, double>> runs;
    double s = kStart, e = kStart;
    for (double t = kStart; t - kEnd <= 0.001; t += kStep) {
        if (!lit(t)) {
            if (s < e) runs.push_back({s, e});
            s = e = t + kStep / 2.0;
        } else {
            e = std::min(t + kStep / 2.0, double(kEnd));
        }
    }
    if (s < e) runs.push_back({s, e});
    std::string text;
    double total = 0;
    for (auto [a, b] : runs) {
        text += (text.empty() ? "" : "|") + clock(a) + "～" + clock(b);
        total += b - a;
    }
    return {text.empty() ? "0" : text, clock(total)};
}

double minutes_of(const std::string& text) {
    int h = 0, m = 0;
    return std::sscanf(text.c_str(), "%d:%d", &h, &m) == 2 ? h * 60.0 + m : -1;
}

// The relation-table path with sort order 2: E gets the 9-column table, each window its own row
// (no two share household and position); before construction nothing stands in front, after it
// the slab. Colours follow the one-hour requirement; P, proposed, gets the 7-column table.
TEST(ApproveTbl, PeriodsOfEveryWindowMatchTheSlabsShadow) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("reports", "approvetbl_periods");
    auto r = run(dir, {"G1", "G2"}, kRelation + "TApproveTbl\n" + kPickTable + dialog(2, false, true));
    ASSERT_EQ(r.status, 0) << r.output;
    Drawing d = read_drawing(dir);
    EXPECT_TRUE(d.audit.empty()) << d.audit.front();
    ASSERT_EQ(d.tables.size(), 2u) << r.output;
    Table& e = d.tables[0];
    EXPECT_EQ(e.title, "E楼窗分析表");
    ASSERT_EQ(e.columns, 9);
    ASSERT_EQ(e.rows, 8);
    EXPECT_EQ(e.at(0, 0), "分户编号");
    EXPECT_EQ(e.at(1, 5), "总有效日照");
    EXPECT_EQ(e.at(0, 8), "朝向");
    int failing = 0, lit_after = 0;
    for (int row = 2; row < 8; ++row) {
        SCOPED_TRACE(e.at(row, 0));
        const int floor = std::stoi(e.at(row, 2));
        const double z = 1500 + (floor - 1) * 3000;
        EXPECT_EQ(e.at(row, 3), floor == 1 ? "1.50" : floor == 2 ? "4.50" : "7.50");
        auto [before, before_time] = expected(z, false);
        auto [after, after_time] = expected(z, true);
        EXPECT_EQ(e.at(row, 4), before);
        EXPECT_EQ(e.at(row, 5), before_time);
        EXPECT_EQ(e.at(row, 6), after);
        EXPECT_EQ(e.at(row, 7), after_time);
        const int colour = minutes_of(after_time) < 60 ? 1 : 0;
        EXPECT_EQ((e.colour[{row, 6}]), colour);
        EXPECT_EQ((e.colour[{row, 7}]), colour);
        EXPECT_EQ((e.colour[{row, 5}]), 0);
        EXPECT_EQ(e.at(row, 8), "正南");
        failing += colour;
        lit_after += after != "0";
    }
    // The fixture shows windows that fail and windows that keep some sun.
    EXPECT_GT(failing, 0);
    EXPECT_GT(lit_after, 0);
    const Table& p = d.tables[1];
    EXPECT_EQ(p.title, "P楼窗分析表");
    EXPECT_EQ(p.columns, 7);
    EXPECT_EQ(p.at(0, 4), "日照时间段");
    EXPECT_EQ(p.at(1, 4), "09:00～15:00");

    // The settings line, then each table's count note; the elapsed time in whole seconds.
    ASSERT_EQ(d.texts.size(), 3u) << d.dump;
    EXPECT_NE(d.texts[0].find("分析标准:国家标准;地区:北京"), std::string::npos) << d.texts[0];
    EXPECT_EQ(d.texts[1], "建设前：0个，建设后：" + std::to_string(failing) + "个，恶化：0个，增加：" +
                              std::to_string(failing) + "个");
    EXPECT_EQ(d.texts[2], "建设前：0个，建设后：0个，恶化：0个，增加：0个");
    EXPECT_TRUE(std::regex_search(r.output, std::regex("\n共耗时[0-9]+秒；"))) << r.output;
}

// Enter at the relation-table prompt runs TApproveTbl2, whose tables for the same answers are
// those of TApproveTbl2 itself: E as "已建建筑" against P added after construction, with the same
// periods as by the relation table, and P's note in TApproveTbl2's wording.
TEST(ApproveTbl, EnterRunsTheSelectionPathAsTApproveTbl2Does) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::string answers = kSelections + dialog(1, false, true);
    std::vector<Drawing> drawings;
    for (const std::string& start : {std::string("TApproveTbl\n\n"), std::string("TApproveTbl2\n")}) {
        fs::path dir = fresh_dir("reports", "approvetbl_enter");
        auto r = run(dir, {"G1", "G2"}, start + answers);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output.find("共耗时"), std::string::npos);
        drawings.push_back(read_drawing(dir));
    }
    EXPECT_EQ(drawings[0].dump, drawings[1].dump);
    const Drawing& d = drawings[1];
    ASSERT_EQ(d.tables.size(), 2u) << d.dump;
    EXPECT_EQ(d.tables[0].title, "已建建筑楼窗分析表");
    EXPECT_EQ(d.tables[1].title, "拟建建筑楼窗分析表");
    // Sort order 1: position, floor, household; no two rows fold, as the floors differ.
    const Table& e = d.tables[0];
    ASSERT_EQ(e.rows, 8);
    for (int row = 2; row < 8; ++row) {
        const int floor = std::stoi(e.at(row, 1));
        EXPECT_EQ(e.at(row, 6), expected(1500 + (floor - 1) * 3000, true).first);
    }
    ASSERT_EQ(d.texts.size(), 3u) << d.dump;
    EXPECT_EQ(d.texts[2], "0个日照窗不满足日照时间要求!");
}

// The dialog's first split: one group leaves every building existing (two 9-column tables);
// with three the last group is proposed, so P stands before construction too and E's two
// states agree.
TEST(ApproveTbl, GroupsDecideExistingAndProposed) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        std::vector<std::string> groups;
    };
    const Case cases[] = {{"one group", {"G1", "G1"}}, {"three groups", {"G1", "G2", "G3"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("reports", "approvetbl_groups");
        auto r = run(dir, c.groups, kRelation + "TApproveTbl\n" + kPickTable + dialog(2, false, false));
        ASSERT_EQ(r.status, 0) << r.output;
        Drawing d = read_drawing(dir);
        ASSERT_EQ(d.tables.size(), 2u) << r.output;
        EXPECT_EQ(d.tables[0].columns, 9);
        EXPECT_EQ(d.tables[1].columns, 9);
        EXPECT_EQ(d.texts.size(), 1u);   // no count notes
        const Table& e = d.tables[0];
        for (int row = 2; row < e.rows; ++row) {
            const int floor = std::stoi(e.at(row, 2));
            const std::string after = expected(1500 + (floor - 1) * 3000, true).first;
            EXPECT_EQ(e.at(row, 4), after);
            EXPECT_EQ(e.at(row, 6), after);
        }
    }
}

// A cancel at the first prompt writes nothing; a break during the analysis keeps the settings
// line but no table in progress, and prints no elapsed time.
TEST(ApproveTbl, CancelAndBreak) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        std::string script;
        size_t texts;
    };
    const Case cases[] = {
        {"cancel at the table prompt", kRelation + "TApproveTbl\n@ESC\n", 0},
        {"break in the first table", kRelation + "TApproveTbl\n" + kPickTable + dialog(2, false, true) + "@BREAK\n", 1},
        {"break in the first point table",
         kRelation + "TSunPtTable\n" + kPickTable + "@日照标准=国家标准\n@OK\n0,-300000\n@BREAK\n", 1},
        {"cancel at the point table prompt", kRelation + "TSunPtTable\n@ESC\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("reports", "approvetbl_cancel");
        auto r = run(dir, {"G1", "G2"}, c.script);
        Drawing d = read_drawing(dir);
        EXPECT_TRUE(d.tables.empty()) << d.dump;
        EXPECT_EQ(d.texts.size(), c.texts) << d.dump;
        ASSERT_EQ(r.status, 0) << r.output;
        // Only TSubObjTbl's elapsed time.
        EXPECT_EQ(std::regex_search(r.output, std::regex("共耗时[^\n]*\n[^\n]*共耗时")), false) << r.output;
    }
}

// The bundled sample: samples/road.scr, samples/shading.scr and samples/approval.scr, as
// scripts/demo runs them, ending with the road's building tables. The relation table lists windows on 3# and 4#; 1# (54 m) stands 28 m
// in front of 3#, so its lower windows lose their sun after construction.
TEST(ApproveTbl, SampleWritesTheRoadsApprovalTables) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const fs::path source(SUITE_SOURCE_DIR);
    fs::path dir = fresh_dir("reports", "sample_approval");
    fs::copy_file(source / "samples/road.dxf", dir / "road.dxf");
    auto read = [&](const char* name) {
        std::ifstream in(source / "samples" / name);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    auto r = cadhost(dir, "road.dxf", read("road.scr") + read("shading.scr") + read("approval.scr"), source / "support",
                     "--plain plain.dxf");
    ASSERT_EQ(r.status, 0) << r.output;
    Drawing d = read_drawing(dir);
    EXPECT_TRUE(d.audit.empty()) << d.audit.front();
    std::vector<std::string> titles;
    for (const Table& t : d.tables) titles.push_back(t.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"3#楼窗日照分析表", "3#楼窗分析表", "4#楼窗分析表", "已建建筑楼窗分析表",
                                                "已建建筑楼沿线分析表", "基地内拟建建筑", "基地外参与叠加分析主体建筑",
                                                "基地外阴影分析范围内客体建筑"}));
    ASSERT_EQ(d.tables.size(), 8u);
    // The building tables end the sample; the object table copies the relation table's rows.
    const Table& objects = d.tables[7];
    EXPECT_EQ(objects.at(1, 0) + " " + objects.at(2, 0), "3# 4#");
    EXPECT_EQ(objects.at(1, 5) + "|" + objects.at(2, 5), "1#, 2#|1#, 2#, 5#");
    // After construction 3# stands behind 1# and 2# by the relation table and by TApproveTbl2's
    // selections alike (which count 2# as existing before it too).
    ASSERT_EQ(d.tables[1].rows, d.tables[3].rows);
    for (int row = 2; row < d.tables[1].rows; ++row) {
        EXPECT_EQ(d.tables[1].at(row, 6), d.tables[3].at(row, 6));
        EXPECT_EQ(d.tables[1].at(row, 7), d.tables[3].at(row, 7));
    }
    int red = 0;
    for (const auto& [cell, colour] : d.tables[1].colour) red += cell.second == 7 && colour == 1;
    EXPECT_GT(red, 0);
    EXPECT_TRUE(std::regex_search(r.output, std::regex("\n共耗时[0-9]+秒；"))) << r.output;
    // The point table of 4# by position: the floors of each position fold into ranges.
    const Table& points = d.tables[4];
    EXPECT_EQ(points.columns, 10);
    EXPECT_NE(points.at(2, 1).find("～"), std::string::npos) << points.at(2, 1);

    // Every table prints at the drawing's scale (100): in the plain copy, which draws each table
    // as its title, its frame, its rules and its cell texts in turn, titles stand 700 high and
    // every other text 350, the window tables' height.
    const std::string frames = python(dir, R"(
doc = ezdxf.readfile("plain.dxf")
titles = {"3#楼窗日照分析表", "3#楼窗分析表", "4#楼窗分析表", "已建建筑楼窗分析表", "已建建筑楼沿线分析表",
          "主客体遮挡关系表", "基地内拟建建筑", "基地外参与叠加分析主体建筑", "基地外阴影分析范围内客体建筑"}
title, cells = None, set()
def flush():
    if title is not None:
        print("CELLS", title[0], " ".join(sorted(cells)))
for e in doc.modelspace():
    if e.dxftype() == "TEXT" and e.dxf.text in titles:
        flush()
        title, cells = (e.dxf.text, e.dxf.height), set()
        continue
    if title is None:
        continue
    if e.dxftype() == "TEXT":
        cells.add("%g" % e.dxf.height)
    elif e.dxftype() == "LWPOLYLINE" and len(cells) == 0 and len(e) == 5:
        xs, ys = [p[0] for p in e.get_points()], [p[1] for p in e.get_points()]
        print("FRAME %s %g %.0f %.0f %.0f %.0f" % (title[0], title[1], min(xs), min(ys), max(xs), max(ys)))
flush()
)");
    std::map<std::string, std::array<double, 4>> frame;
    std::istringstream lines(frames);
    int cell_lines = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string kind, title;
        in >> kind >> title;
        if (kind == "FRAME") {
            double height = 0;
            std::array<double, 4> box{};
            in >> height >> box[0] >> box[1] >> box[2] >> box[3];
            EXPECT_EQ(height, 700) << line;
            frame[title] = box;
        } else if (kind == "CELLS") {
            ++cell_lines;
            std::string heights;
            std::getline(in >> std::ws, heights);
            EXPECT_EQ(heights, "350") << line;
        }
    }
    EXPECT_EQ(cell_lines, 9) << frames;
    ASSERT_EQ(frame.size(), 9u) << frames;

    // Plotted at 0.05 pixel a millimetre (17.5-pixel text), the window tables' texts stay inside
    // their cells: periods over two lines, floor and sill ranges ("1～6", "28.50～49.50"), merged headers.
    if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-pil is not installed";
    fs::copy_file(dir / "out.dxf", dir / "tables.dxf");
    for (const char* title : {"3#楼窗日照分析表", "3#楼窗分析表", "4#楼窗分析表", "已建建筑楼窗分析表", "主客体遮挡关系表"}) {
        SCOPED_TRACE(title);
        const auto& b = frame[title];
        const double x0 = b[0] - 500, y0 = b[1] - 500, x1 = b[2] + 500, y1 = b[3] + 1500;
        char window[160], size[40];
        std::snprintf(window, sizeof window, "%.0f,%.0f,%.0f,%.0f", x0, y0, x1, y1);
        std::snprintf(size, sizeof size, "%ldx%ld", std::lround((x1 - x0) / 20), std::lround((y1 - y0) / 20));
        auto plot = platform::run_command(cadhost_command(dir, "tables.dxf", "", source / "support",
                                                          std::string("--plot table.png --plot-size ") + size +
                                                              " --plot-window " + window));
        ASSERT_EQ(plot.status, 0) << plot.output;
        auto cells = platform::run_command("cd " + quoted(dir) + " && /usr/bin/python3 " +
                                           quoted(source / "insolar/analysis/tests/data/table_text_in_cells.py") +
                                           " table.png 2>&1");
        ASSERT_EQ(cells.status, 0) << cells.output;
        EXPECT_NE(cells.output.find(" crossings 0\n"), std::string::npos) << cells.output;
    }
}

// A name of the relation table without a building in the drawing is reported and left out: "X"
// (3 m, just south of E) shades E when the table is made and is erased before the approval.
TEST(ApproveTbl, RelatedNameWithoutABuildingIsReported) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("reports", "approvetbl_missing");
    const std::string erase = "ERASE\nW -1000,14000 31000,18000\n\n";
    auto r = run(dir, {"G1", "G2"}, kRelation + erase + "TApproveTbl\n" + kPickTable + dialog(2, false, false),
                 "building(\"X\", \"G1\", 0, 15000, 30000, 17000, 3000)\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\n未发现建筑X"), std::string::npos) << r.output;
    Drawing d = read_drawing(dir);
    ASSERT_EQ(d.tables.size(), 2u) << r.output;
    const int floor = std::stoi(d.tables[0].at(2, 2));
    EXPECT_EQ(d.tables[0].at(2, 6), expected(1500 + (floor - 1) * 3000, true).first);
}

// ---- point tables ----

/// The point table dialog: numbering 0-3, automatic floors `floor_mm` apart (0: off).
std::string point_dialog(int numbering, const std::string& floor_mm = {}, bool point = true) {
    std::string lines = "@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@计算精度=10\n@" +
                        std::to_string(numbering < 3 ? 1208 + numbering : 1268) + "\n";
    if (!floor_mm.empty()) lines += "@1367=1\n@1183=" + floor_mm + "\n";
    return lines + "@OK\n" + (point ? "0,-300000\n" : "");
}

// TSunPtTable by the relation table: the windows of E as points, floor by floor, with the same
// periods as the window tables and the worsening time; P proposed in 7 columns.
TEST(SunPtTable, PeriodsAndWorseningOfEveryPoint) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("reports", "sunpttable_periods");
    // Points on the east facade too, 16 m north of the slab's north face, turned 5° toward the
    // south so that no sample falls where the sun grazes the facade.
    const std::string east = "for f in range(1, 4):\n"
                             "    window(\"E\", 30000, 26000, 1500 + (f - 1) * 3000, f, 3, \"%d03\" % f, 85)\n";
    auto r = run(dir, {"G1", "G2"}, kRelation + "TSunPtTable\n" + kPickTable + point_dialog(2), east);
    ASSERT_EQ(r.status, 0) << r.output;
    Drawing d = read_drawing(dir);
    EXPECT_TRUE(d.audit.empty()) << d.audit.front();
    ASSERT_EQ(d.tables.size(), 2u) << r.output;
    Table& e = d.tables[0];
    EXPECT_EQ(e.title, "E楼沿线分析表");
    ASSERT_EQ(e.columns, 10);
    ASSERT_EQ(e.rows, 11);
    EXPECT_EQ(e.at(1, 8), "恶化时间");
    EXPECT_EQ(e.at(0, 3), "高度(米)");
    int east_rows = 0;
    for (int row = 2; row < 11; ++row) {
        SCOPED_TRACE(e.at(row, 0));
        const int floor = std::stoi(e.at(row, 2));
        const bool on_east = e.at(row, 1) == "3";
        east_rows += on_east;
        // An east point's centre lies half its width (750) along the facade from its insert, and its
        // test point 5 mm out along the normal.
        const double rad = M_PI / 180;
        const double z = 1500 + (floor - 1) * 3000;
        const double distance = on_east ? 16000 + 750 * std::sin(85 * rad) - 5 * std::sin(5 * rad) : kWallDistance;
        const double normal = on_east ? -5 : -90;
        auto [before, before_time] = expected(z, false, normal, distance);
        auto [after, after_time] = expected(z, true, normal, distance);
        EXPECT_EQ(e.at(row, 4), before);
        EXPECT_EQ(e.at(row, 6), after);
        EXPECT_EQ(e.at(row, 7), after_time);
        const double lost = minutes_of(before_time) - minutes_of(after_time);
        EXPECT_EQ(e.at(row, 8), lost <= 1 ? "0" : clock(lost));
        EXPECT_EQ((e.colour[{row, 7}]), minutes_of(after_time) < 60 ? 1 : 0);
        if (!on_east) {
            EXPECT_EQ(e.at(row, 9), "正南");
        }
    }
    EXPECT_EQ(east_rows, 3);
    EXPECT_EQ(d.tables[1].title, "P楼沿线分析表");
    EXPECT_EQ(d.tables[1].columns, 7);
    ASSERT_EQ(d.texts.size(), 1u);   // the settings line; no count notes
    EXPECT_EQ(r.output.find("共耗时"), r.output.rfind("共耗时"));   // TSubObjTbl's alone
}

// Numbering 3 removes the household column at the end; Enter at the relation prompt runs
// TSunPtTable2, whose drawing for the same answers is the same.
TEST(SunPtTable, NumberingThreeAndTheSelectionPath) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("reports", "sunpttable_numbering");
    auto r = run(dir, {"G1", "G2"}, kRelation + "TSunPtTable\n" + kPickTable + point_dialog(3));
    ASSERT_EQ(r.status, 0) << r.output;
    Drawing d = read_drawing(dir);
    ASSERT_EQ(d.tables.size(), 2u) << r.output;
    EXPECT_EQ(d.tables[0].columns, 9);
    EXPECT_EQ(d.tables[0].at(0, 0), "编号");
    EXPECT_EQ(d.tables[0].at(0, 1), "层号");

    std::vector<std::string> dumps;
    for (const std::string& start : {std::string("TSunPtTable\n\n"), std::string("TSunPtTable2\n")}) {
        fs::path two = fresh_dir("reports", "sunpttable_enter");
        auto r2 = run(two, {"G1", "G2"}, start + kSelections + point_dialog(1));
        ASSERT_EQ(r2.status, 0) << r2.output;
        dumps.push_back(read_drawing(two).dump);
    }
    EXPECT_EQ(dumps[0], dumps[1]);
    EXPECT_NE(dumps[1].find("TABLE 8 10 已建建筑楼沿线分析表"), std::string::npos) << dumps[1];
    EXPECT_NE(dumps[1].find("TABLE 2 7 拟建建筑楼沿线分析表"), std::string::npos) << dumps[1];
}

// Automatic floors on "Q", 30 m high, with one point at elevation 0 on its south facade, 3 m a
// floor: TSunPtTable writes 10 rows, floors 1 to 10 at 0.00 to 27.00 m; TSunPtTable2 adds 9 point
// records above the point (floor 2), floors 3 to 11. A floor height of 1 mm would make 30000
// floors: refused, naming the height, before anything is written.
TEST(SunPtTable, AutomaticFloors) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::string q = "building(\"Q\", \"G1\", 0, 20000, 30000, 32000, 30000)\n"
                          "window(\"Q\", 10000, 20000, 0, 2, 1, \"A\")\n"
                          "doc.saveas(\"site.dxf\")\n";
    const std::string relation = "TSubObjTbl\nW -1000,19000 31000,33000\n\nW -1000,19000 31000,33000\n\n"
                                 "@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@计算高度=0\n@OK\n0,-200000\n";
    struct Case {
        const char* name;
        std::string script, title;
        int first_floor;
    };
    const Case cases[] = {
        {"rows per floor", relation + "TSunPtTable\n" + kPickTable + point_dialog(0, "3000"), "Q楼沿线分析表", 1},
        {"point records", "TSunPtTable2\nW -1000,19000 31000,33000\n\n\n\n" + point_dialog(0, "3000"),
         "拟建建筑楼沿线分析表", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("reports", "sunpttable_floors");
        auto r = run_site(dir, q, c.script);
        ASSERT_EQ(r.status, 0) << r.output;
        Drawing d = read_drawing(dir);
        ASSERT_EQ(d.tables.size(), 1u) << r.output;
        const Table& t = d.tables[0];
        EXPECT_EQ(t.title, c.title);
        const int h = t.columns == 7 ? 1 : 2;
        ASSERT_EQ(t.rows, h + 10) << d.dump;
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(t.at(h + k, 0), std::to_string(c.first_floor + k));
            char height[16];
            std::snprintf(height, sizeof height, "%.2f", 3.0 * k);
            EXPECT_EQ(t.at(h + k, 3), height);
        }
    }
    fs::path dir = fresh_dir("reports", "sunpttable_floors_refused");
    auto r = run_site(dir, q, relation + "TSunPtTable\n" + kPickTable + point_dialog(0, "1", false));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("层高1"), std::string::npos) << r.output;
    Drawing d = read_drawing(dir);
    EXPECT_TRUE(d.tables.empty());
    EXPECT_TRUE(d.texts.empty()) << d.dump;
}

}  // namespace

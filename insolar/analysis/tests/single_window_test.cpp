// TSingleWin in cadhost: a south-facing window of building "C" behind two long east-west boxes
// "A" (far, tall) and "B" (near, low) whose shade lies inside A's. The times each box alone takes
// are worked out here from the sun's position over the steps of the analysis; the tables are read
// back by ezdxf (data/read_sheet.py) and their period cells from the plain copy.
#include "cadhost_run.h"
#include "window_site.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <vector>

namespace {

using namespace insolar_test;

const char* kDrawing = R"(
def building(x1, y1, x2, y2, height, name):
    p = msp.add_lwpolyline([(x1, y1), (x2, y1), (x2, y2), (x1, y2)], close=True,
                           dxfattribs={"layer": "SUN_BUILD", "thickness": height})
    p.set_xdata("_INSOLAR", [(1000, name), (1000, "")])
building(-500000, 0, 500000, 10000, 11000, "A")
building(-500000, 15000, 500000, 20000, 6000, "B")
building(0, 30000, 30000, 42000, 21000, "C")
ref = msp.add_blockref("_SUNWD", (9250, 30000, 1500),
                       dxfattribs={"layer": "SUN_WINDOW", "xscale": 1500, "yscale": 200, "zscale": 1500})
ref.add_attrib("FW", "3-2", (9250, 30000))
ref.add_attrib("W", "2", (9250, 30000))
ref.set_xdata("_INSOLAR", [(1000, "C"), (1000, "")])
doc.saveas("site.dxf")
)";

constexpr int kStart = 540, kEnd = 900;

std::string clock(double minutes) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(minutes) / 60, static_cast<int>(minutes) % 60);
    return text;
}

// The lit run of the steps (each lit step standing for half a step either side, cut to the
// analysis period): this fixture is lit in one run around noon.
std::pair<double, double> lit_run(double d, double h) {
    double first = -1, last = -1;
    for (int t = kStart; t <= kEnd; t += kStep)
        if (clears(t, 1500, d, h)) {
            if (first < 0) first = t;
            last = t;
        }
    return {std::max<double>(kStart, first - kStep / 2), std::min<double>(kEnd, last + kStep / 2)};
}

struct Table {
    std::string title;
    int rows = 0, columns = 0;
    std::vector<std::vector<std::string>> cells;
};

std::vector<Table> read_tables(const fs::path& dir, std::vector<std::string>& audit) {
    auto r = platform::run_command("cd " + quoted(dir) + " && /usr/bin/python3 " +
                                   quoted(fs::path(SUITE_TEST_DATA_DIR) / "read_sheet.py") + " out.dxf 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<Table> tables;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("AUDIT", 0) == 0) audit.push_back(line);
        if (line.rfind("TABLE ", 0) == 0) {
            Table t;
            std::istringstream head(line.substr(6));
            head >> t.rows >> t.columns;
            std::getline(head >> std::ws, t.title);
            t.cells.assign(t.rows, std::vector<std::string>(t.columns));
            tables.push_back(t);
            continue;
        }
        int row = 0, col = 0, colour = 0, used = 0;
        if (tables.empty() || std::sscanf(line.c_str(), "%d,%d %d %n", &row, &col, &colour, &used) < 3) continue;
        if (row < tables.back().rows && col < tables.back().columns)
            tables.back().cells[row][col] = line.size() > static_cast<size_t>(used) ? line.substr(used) : "";
    }
    return tables;
}

TEST(SingleWin, BodiesAddTheirShadeOneAfterTheOther) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("analysis", "singlewin");
    python(dir, replaced(std::string(kWindowSitePrelude) + kDrawing, "@UNITS@", "4"));
    const std::string script =
        std::string("TSingleWin\nW -600000,-1000 600000,50000\n\n") + kNational +
        // Pass 1: merge with nothing selected is refused, then the overlay of C, A and B.
        "9250,30100\n@6\n@OK\n@4\n@OK\n0,-30000\n"
        // Pass 2: A and B merged; the overlay shown, left and shown again keeps the merge.
        "9250,30100\n@1059:select=2,3\n@6\n@4\n@4\n@4\n@OK\n0,-60000\n"
        // Pass 3: merged, then undone by 初始状态.
        "9250,30100\n@1059:select=2,3\n@6\n@5\n@4\n@OK\n0,-90000\n"
        // Pass 4: cancelled, nothing written; the next window is asked for.
        "9250,30100\n@CANCEL\n\n";
    auto r = cadhost(dir, "site.dxf --plain plain.dxf", script, fs::path(SUITE_SOURCE_DIR) / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("请先选择要合并的主体建筑!"), std::string::npos) << r.output;

    std::vector<std::string> audit;
    std::vector<Table> tables = read_tables(dir, audit);
    EXPECT_TRUE(audit.empty()) << audit.front();
    ASSERT_EQ(tables.size(), 3u) << r.output;

    const auto [a_from, a_to] = lit_run(19995, 11000);
    const auto [b_from, b_to] = lit_run(9995, 6000);
    ASSERT_LT(a_from, a_to);
    // B's shade lies inside A's, and is shorter.
    ASSERT_LT(b_from, a_from);
    ASSERT_GT(b_to, a_to);
    const std::string all_day = clock(kStart) + "～" + clock(kEnd);
    const std::string a_lit = clock(a_from) + "～" + clock(a_to);
    const std::string a_shade = clock(kStart) + "～" + clock(a_from) + "|" + clock(a_to) + "～" + clock(kEnd);
    const std::string a_total = clock(a_to - a_from);
    const std::vector<std::string> header = {"主体建筑", "建设后有效日照", "主体遮挡时间", "总有效日照"};

    // Pass 1: the own building first, then A, B by name; B adds nothing to A's shade.
    const Table& one = tables[0];
    EXPECT_EQ(one.title, "C3层2号窗日照分析表");
    ASSERT_EQ(one.rows, 4);
    ASSERT_EQ(one.columns, 4);
    EXPECT_EQ(one.cells[0], header);
    EXPECT_EQ(one.cells[1], (std::vector<std::string>{"C(窗属建筑)", all_day, "", "06:00"}));
    EXPECT_EQ(one.cells[2], (std::vector<std::string>{"A", a_lit, a_shade, a_total}));
    EXPECT_EQ(one.cells[3], (std::vector<std::string>{"B", a_lit, "", a_total}));

    // Pass 2: the merged body unites both shades, which is A's.
    const Table& two = tables[1];
    ASSERT_EQ(two.rows, 3);
    EXPECT_EQ(two.cells[2], (std::vector<std::string>{"A+B", a_lit, a_shade, a_total}));

    // Pass 3: one row per building again.
    const Table& three = tables[2];
    ASSERT_EQ(three.rows, 4);
    EXPECT_EQ(three.cells[2][0], "A");
    EXPECT_EQ(three.cells[3][0], "B");

    // The plain copy shows each period of a cell on a line of its own.
    std::string texts = python(dir, R"(
for e in ezdxf.readfile("plain.dxf").modelspace():
    if e.dxftype() == "TEXT":
        print(e.dxf.text)
)");
    std::set<std::string> lines;
    std::istringstream in(texts);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    EXPECT_TRUE(lines.count(clock(kStart) + "～" + clock(a_from))) << texts;
    EXPECT_TRUE(lines.count(clock(a_to) + "～" + clock(kEnd))) << texts;
    EXPECT_FALSE(lines.count(clock(kStart) + "～" + clock(a_from) + "," + clock(a_to) + "～" + clock(kEnd)));
}

// The bundled sample as scripts/demo runs it: samples/road.scr, then samples/window.scr: two rays
// per effective period of the window and its table with 1# and 2# as one body.
TEST(SingleWin, SampleWindowOf3) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const fs::path source(SUITE_SOURCE_DIR);
    fs::path dir = fresh_dir("analysis", "sample_window");
    fs::copy_file(source / "samples/road.dxf", dir / "road.dxf");
    auto read = [&](const char* name) {
        std::ifstream in(source / "samples" / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    auto r = cadhost(dir, "road.dxf", read("road.scr") + read("window.scr"), source / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<std::string> audit;
    std::vector<Table> tables = read_tables(dir, audit);
    EXPECT_TRUE(audit.empty()) << audit.front();
    ASSERT_EQ(tables.size(), 2u);   // the window table of road.scr, then ours
    const Table& t = tables[1];
    EXPECT_EQ(t.title, "3#6层2号窗日照分析表");
    ASSERT_EQ(t.rows, 3);
    EXPECT_EQ(t.cells[1][0], "3#(窗属建筑)");
    EXPECT_EQ(t.cells[2][0], "1#+2#");
    const std::string rays = python(dir, R"(
for e in ezdxf.readfile("out.dxf").modelspace().query("RAY"):
    print(e.dxf.layer, e.dxf.color)
)");
    EXPECT_EQ(rays, "SUN_SHADOW 1\nSUN_SHADOW 1\n");
}

}  // namespace

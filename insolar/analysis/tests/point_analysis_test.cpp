// TSunMPoint in cadhost: hour labels over a window and over a circle around a 30 m high block,
// read back by ezdxf, and the refusal of a grid too fine for its window. TSunSPoint by script:
// its prompts, results, tips and markers in both query modes.
#include "cadhost_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;

// A 20 x 20 m block, 30 m high, south-west corner at the origin.
const char* kSite = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.layers.add("SUN_BUILD")
msp = doc.modelspace()
p = msp.add_lwpolyline([(0, 0), (20000, 0), (20000, 20000), (0, 20000)], close=True, dxfattribs={"layer": "SUN_BUILD"})
p.dxf.thickness = 30000
msp.add_circle((60000, 0), 10000)
doc.saveas("site.dxf")
)";

// Checks out.dxf: the audit, then per label its text, layer, colour, place and sunlight data,
// printed as "LABEL x y text colour name value"; the note's place as "NOTE x y".
const char* kCheck = R"(
import sys
doc = ezdxf.readfile("out.dxf")
auditor = doc.audit()
for e in auditor.errors:
    print("AUDIT", e.message)
for t in doc.modelspace().query("TEXT"):
    x = t.get_xdata("_INSOLAR") if t.has_xdata("_INSOLAR") else []
    p = t.dxf.align_point
    print("LABEL %d %d %s %d %s %s %s" % (p[0], p[1], t.dxf.text, t.dxf.color, t.dxf.layer, x[0].value, x[1].value))
lines = open("out.dxf", encoding="utf-8").read().split("\n")
for i, v in enumerate(lines):
    if v.strip() == "VSK_MTEXT" and lines[i - 1].strip() == "0":
        k = i
        while lines[k].strip() != "10":
            k += 1
        print("NOTE %d %d" % (float(lines[k + 1]), float(lines[k + 3])))
)";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> labels_and_note(const fs::path& dir) { return lines_of(python(dir, kCheck)); }

TEST(SunMPoint, LabelsOverAWindowAndACircleWithTheNoteBelow) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        std::string window;   // the script lines of the window
        size_t labels;
        const char* note;
    };
    const Case cases[] = {
        // 9 x 17 nodes every 5 m; the 25 on or in the block are skipped.
        {"window", "-10000,-40000\n30000,40000\n", 9 * 17 - 25, "NOTE -10000 -40500"},
        // The circle's nodes: its extents' grid cut to the circle (boundary nodes computed).
        {"circle", "P\n70000,0\n", 0, "NOTE 50000 -10500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("analysis", std::string("mpoint_") + c.name);
        python(dir, kSite);
        auto r = cadhost(dir, "site.dxf",
                         "TSunMPoint\nALL\n\n@网格大小=5000\n\n" + c.window, fs::path(SUITE_SOURCE_DIR) / "support");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("多点分析共耗时"), std::string::npos) << r.output;
        auto lines = labels_and_note(dir);
        EXPECT_TRUE(starting(lines, "AUDIT").empty());
        auto labels = starting(lines, "LABEL ");
        if (c.labels) {
            EXPECT_EQ(labels.size(), c.labels);
        }
        EXPECT_FALSE(labels.empty());
        for (const auto& l : labels) {
            SCOPED_TRACE(l);
            int x = 0, y = 0, colour = 0;
            char text[32] = {}, layer[64] = {}, name[64] = {}, value[16] = {};
            ASSERT_EQ(std::sscanf(l.c_str(), "LABEL %d %d %31s %d %63s %63s %15s", &x, &y, text, &colour, layer, name, value), 7);
            EXPECT_EQ(std::string(layer), "SUN_SHADOW");
            EXPECT_EQ(std::string(name), "总有效日照");
            // The default legend: i whole hours give colour i + 1 up to 7 hours.
            int hours = std::atoi(text);
            EXPECT_EQ(colour, std::min(hours, 7) + 1);
            int hh = 0, mm = 0;
            ASSERT_EQ(std::sscanf(value, "%d:%d", &hh, &mm), 2);
            EXPECT_EQ(hh, hours);
            EXPECT_EQ(std::string(text).find('+') != std::string::npos, mm >= 30);
            if (std::string(c.name) == "circle") {
                EXPECT_LE(double(x - 60000) * (x - 60000) + double(y) * y, 1e8 + 1);
            }
        }
        EXPECT_EQ(starting(lines, "NOTE "), std::vector<std::string>{c.note});
    }
}

TEST(SunMPoint, TooManyNodesAreRefusedAndTheDrawingStaysAsItWas) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("analysis", "mpoint_refused");
    python(dir, kSite);
    // 1 mm over 10 km by 10 km: 10^14 nodes.
    auto r = cadhost(dir, "site.dxf", "TSunMPoint\nALL\n\n@网格大小=1\n\n0,0\n10000000,10000000\n",
                     fs::path(SUITE_SOURCE_DIR) / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("网格节点过多"), std::string::npos) << r.output;
    auto lines = labels_and_note(dir);
    EXPECT_TRUE(starting(lines, "LABEL ").empty());
    EXPECT_TRUE(starting(lines, "NOTE ").empty());
}

// The prompt marks of out.dxf after the audit, as "MARK x y z layer shape drawText sizeX sizeY text".
const char* kMarks = R"(
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors:
    print("AUDIT", e.message)
for e in doc.modelspace():
    if e.dxftype() != "VSK_PROMPTMARK":
        continue
    v = {}
    for t in e.xtags.get_subclass("TDbPromptMark"):
        v.setdefault(t.code, t.value)
    layer = [t.value for t in e.xtags.get_subclass("AcDbEntity") if t.code == 8][0]
    p = v[10]
    print("MARK %d %d %d %s %d %d %d %d %s" % (p[0], p[1], p[2], layer, v.get(70, 0), v.get(71, 1), v.get(42, 0),
                                                v.get(43, 0), v.get(1, "")))
)";

/// The number of times `what` occurs in `text`.
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// On the winter solstice (set in the dialog, 9:00 to 15:00 by default): south of the block nothing
// is in the way and the whole range is lit.
// 0.5 m north of the middle of its 20 m wide north side the block, 30 m high, hides a winter sun
// that never stands further than 84 degrees from the south: no sun at all. 40 m up, above the
// block, the point is open again.
TEST(SunSPoint, PointAndDynamicQueriesWithTheirMarkers) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("analysis", "spoint");
    python(dir, kSite);
    const std::string script =
        // First run after loading: dynamic mode; D switches to point mode.
        "TSunSPoint\nALL\n\n@节气=冬至\n\nD\n"
        "10000,-30000\n@YES\n"
        "10000,-30000\n"          // the same point again: nothing computed, no box
        "10000,20500\n@NO\n"
        "E\n40000\n10000,21000\n@YES\n"
        "\n"
        // Second run: starts in point mode; D, a move shows the tip, a pick drops a marker.
        "TSunSPoint\nALL\n\n@节气=冬至\n\nD\n@MOVE 10000,-30000\n10000,-30000\n@ESC\n"
        // Third run: starts in dynamic mode again; E recomputes under the cursor, d returns.
        "TSunSPoint\nALL\n\n@节气=冬至\n\n@MOVE 10000,20500\nE\n40000\nd\n\n";
    auto r = cadhost(dir, "site.dxf", script, fs::path(SUITE_SOURCE_DIR) / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& out = r.output;
    const std::string dynamic = "选取测试点(当前状态：动态查询)";
    const std::string point = "选取测试点(当前状态：点选查询)";
    // Runs 1 and 3 start in dynamic mode; run 2 in the point mode run 1 ended in.
    const size_t run2 = out.find("TSunSPoint", out.find("TSunSPoint") + 1);
    const size_t run3 = out.find("TSunSPoint", run2 + 1);
    ASSERT_NE(run3, std::string::npos) << out;
    const std::string first = out.substr(0, run2), second = out.substr(run2, run3 - run2), third = out.substr(run3);
    EXPECT_LT(first.find(dynamic), first.find(point)) << first;
    EXPECT_LT(second.find(point), second.find(dynamic)) << second;
    EXPECT_LT(third.find(dynamic), third.find(point)) << third;

    // Run 1: three boxes; the repeated point computed nothing.
    EXPECT_EQ(count(first, "是否标注在图上?"), 3u) << first;
    EXPECT_EQ(count(first, "最长有效连照：00:00；总有效日照：00:00"), 1u) << first;
    EXPECT_EQ(count(first, "; 日照时段："), 2u) << first;
    // Runs 2 and 3: the tip rows, open south of the block, hidden north of it until raised.
    EXPECT_NE(second.find("日照时段"), std::string::npos) << second;
    EXPECT_NE(second.find("最长有效连照"), std::string::npos) << second;
    EXPECT_NE(third.find("总有效日照: 00:00"), std::string::npos) << third;
    // E recomputed the point under the cursor at once, 40 m up.
    const size_t height = third.find("输入测试高度");
    ASSERT_NE(height, std::string::npos) << third;
    EXPECT_NE(third.find("日照时段: 09:00～15:00", height), std::string::npos) << third;
    EXPECT_EQ(out.find("是否标注在图上?", run2), std::string::npos);

    const std::vector<std::string> lines = lines_of(python(dir, kMarks));
    EXPECT_TRUE(starting(lines, "AUDIT").empty()) << lines.front();
    auto marks = starting(lines, "MARK ");
    ASSERT_EQ(marks.size(), 4u);
    // Marks in order: south with text, north without, north raised with text, the dynamic pick.
    const char* places[] = {"MARK 10000 -30000 ", "MARK 10000 20500 ", "MARK 10000 21000 40000 ",
                            "MARK 10000 -30000 "};
    const int draws[] = {1, 0, 1, 1};
    for (size_t i = 0; i < marks.size(); ++i) {
        SCOPED_TRACE(marks[i]);
        EXPECT_EQ(marks[i].rfind(places[i], 0), 0u);
        EXPECT_NE(marks[i].find(" SUN_SHADOW 6 " + std::to_string(draws[i]) + " 700 700 最长有效连照："),
                  std::string::npos);
    }
    EXPECT_NE(marks[0].find("; 日照时段："), std::string::npos);
    EXPECT_NE(marks[1].find("最长有效连照：00:00；总有效日照：00:00"), std::string::npos);
    EXPECT_EQ(marks[1].find("日照时段"), std::string::npos);
    EXPECT_EQ(marks[3].substr(marks[3].find("最长")), marks[0].substr(marks[0].find("最长")));
}

TEST(SunSPoint, AnEndBeforeTheStartIsRefusedBeforeAnyQuery) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("analysis", "spoint_refused");
    python(dir, kSite);
    auto r = cadhost(dir, "site.dxf", "TSunSPoint\nALL\n\n@开始=15:00\n@结束=09:00\n\n",
                     fs::path(SUITE_SOURCE_DIR) / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("结束时刻540早于开始时刻900"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("选取测试点"), std::string::npos) << r.output;
    EXPECT_TRUE(lines_of(python(dir, kMarks)).empty());
}

}  // namespace

// TSunMPoint in cadhost: hour labels over a window and over a circle around a 30 m high block,
// read back by ezdxf, and the refusal of a grid too fine for its window.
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

std::vector<std::string> labels_and_note(const fs::path& dir) {
    std::string out = python(dir, kCheck);
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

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

}  // namespace

// Renumbering of sunlight windows and points in cadhost: TOrderSunWin and TOrderSunPt in plan order,
// TChWinFlr and TChWinidx with one number for many. The expected numbers are worked out here from
// the positions and floors the fixture draws.
#include "sun_inserts.h"
#include "window_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

using namespace insolar_test;

/// A drawing with the references of `drawn` (windows 1500 wide, rotation 0) in that order, and a
/// building slab the windows stand on, which no command here touches.
fs::path draw(const std::string& name, const std::vector<Drawn>& drawn) {
    fs::path dir = fresh_dir("analysis", name);
    std::string code = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.layers.add("SUN_BUILD")
doc.layers.add("SUN_WINDOW")
msp = doc.modelspace()
msp.add_lwpolyline([(-2000, -500), (14000, -500), (14000, 8000), (-2000, 8000)], close=True,
                   dxfattribs={"layer": "SUN_BUILD", "thickness": 6000})
for name, tags in (("_SUNWD", ("FW", "W")), ("_SUNPT", ("P", "N"))):
    blk = doc.blocks.new(name)
    blk.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True)
    for i, tag in enumerate(tags):
        blk.add_attdef(tag, (0.5, 0.5 - i))
def put(block, x, y, label, number):
    z = 1500 + 3000 * (int(label.split("-")[0]) - 1) if label[0].isdigit() else 1500
    ref = msp.add_blockref(block, (x, y, z), dxfattribs={"layer": "SUN_WINDOW", "xscale": 1500, "yscale": 200, "zscale": 1500})
    tags = ("FW", "W") if block == "_SUNWD" else ("P", "N")
    for tag, text in zip(tags, (label, number)):
        if text:
            ref.add_attrib(tag, text, (x, y))
)";
    for (const auto& d : drawn)
        code += "put(\"" + std::string(d.block) + "\", " + std::to_string(d.x) + ", " + std::to_string(d.y) + ", \"" +
                d.label + "\", \"" + d.number + "\")\n";
    code += "doc.saveas(\"site.dxf\")\n";
    python(dir, code);
    return dir;
}

/// The texts each reference had drawn, as the result lists them.
std::vector<std::vector<std::string>> texts_of(const std::vector<Drawn>& drawn) {
    std::vector<std::vector<std::string>> out;
    for (const auto& d : drawn) {
        out.push_back({d.label});
        if (!d.number.empty()) out.back().push_back(d.number);
    }
    return out;
}

std::vector<std::vector<std::string>> texts_of(const std::vector<SunInsert>& inserts) {
    std::vector<std::vector<std::string>> out;
    for (const auto& s : inserts) out.push_back(s.texts);
    return out;
}

// Three windows of floor 2 at x 0, 5000, 10000 and three of floor 1 at x 10000, 0, 5000.
const std::vector<Drawn> kSixWindows = {
    {"_SUNWD", 0, 0, "2-1", "1"},     {"_SUNWD", 5000, 0, "2-9", "9"},  {"_SUNWD", 10000, 0, "2-4", "4"},
    {"_SUNWD", 10000, 0, "1-3", "3"}, {"_SUNWD", 0, 0, "1-8", "8"},     {"_SUNWD", 5000, 0, "1-2", "2"},
};

TEST(OrderSunWin, NumbersFloorByFloorInPlanOrder) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        std::vector<Drawn> drawn;
        std::string start;   // the answer to the start-number prompt ("" is Enter: 1)
    };
    const Case cases[] = {
        {"six windows on two floors", kSixWindows, "1"},
        {"Enter starts at 1", kSixWindows, ""},
        // Centres 50 apart in x stand in one column: by ascending y, whatever the drawing order;
        // a lone window of floor 3 starts at the start number again ("3-7" becomes "3-4").
        {"one column by y", {{"_SUNWD", 2050, 6000, "1-1", "1"}, {"_SUNWD", 2000, 0, "1-2", "2"},
                             {"_SUNWD", 0, 3000, "1-3", "3"}, {"_SUNWD", 9000, 0, "3-7", "7"}}, "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = draw("ordersunwin", c.drawn);
        auto r = cadhost(dir, "site.dxf", "TOrderSunWin\nALL\n\n" + c.start + "\n");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("\n选择需要重新编号的日照窗:"), std::string::npos) << r.output;
        std::vector<size_t> all(c.drawn.size());
        std::iota(all.begin(), all.end(), 0);
        const auto number = plan_numbers(c.drawn, all, c.start.empty() ? 1 : std::stoi(c.start));
        const auto inserts = sun_inserts(dir);
        ASSERT_EQ(inserts.size(), c.drawn.size());
        for (size_t i = 0; i < c.drawn.size(); ++i) {
            const std::string n = std::to_string(number[i]);
            EXPECT_EQ(inserts[i].texts, (std::vector<std::string>{std::to_string(floor_of(c.drawn[i].label)) + "-" + n, n}))
                << "window " << i << " drawn at " << c.drawn[i].x << "," << c.drawn[i].y;
        }
    }
}

TEST(OrderSunWin, KeepsWhatItCannotRenumber) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // A label without a hyphen keeps its text (its number still changes); a window with one
    // attribute keeps it; a point is not selected.
    const std::vector<Drawn> drawn = {
        {"_SUNWD", 0, 0, "A7", "7"}, {"_SUNWD", 3000, 0, "0-5", ""}, {"_SUNPT", 6000, 0, "0-9", "9"},
    };
    fs::path dir = draw("ordersunwin_keeps", drawn);
    auto r = cadhost(dir, "site.dxf", "TOrderSunWin\nALL\n\n2\n");
    ASSERT_EQ(r.status, 0) << r.output;
    // "A7" and "0-5" both read as floor 0, so they are numbered 2 and 3 from west to east.
    EXPECT_EQ(texts_of(sun_inserts(dir)), (std::vector<std::vector<std::string>>{{"A7", "2"}, {"0-3"}, {"0-9", "9"}}));
}

TEST(OrderSunWin, EscapeAtTheStartNumberChangesNothing) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    for (const char* command : {"TOrderSunWin", "TOrderSunPt"}) {
        SCOPED_TRACE(command);
        fs::path dir = draw("ordersunwin_esc", kSixWindows);
        auto r = cadhost(dir, "site.dxf", std::string(command) + "\nALL\n\n@ESC\n");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(texts_of(sun_inserts(dir)), texts_of(kSixWindows));
    }
}

TEST(OrderSunPt, RenumbersOnlyTheSecondAttributeOfPoints) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    std::vector<Drawn> drawn;
    for (const auto& w : kSixWindows) drawn.push_back({"_SUNPT", w.x, w.y, w.label, w.number});
    drawn.push_back({"_SUNWD", 20000, 0, "1-5", "5"});   // a window: not selected
    fs::path dir = draw("ordersunpt", drawn);
    auto r = cadhost(dir, "site.dxf", "TOrderSunPt\nALL\n\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\n输入起始编号<1>:"), std::string::npos) << r.output;
    std::vector<size_t> points(kSixWindows.size());
    std::iota(points.begin(), points.end(), 0);
    const auto number = plan_numbers(drawn, points, 1);
    auto expected = texts_of(drawn);
    for (size_t i : points) expected[i][1] = std::to_string(number[i]);
    EXPECT_EQ(texts_of(sun_inserts(dir)), expected);
}

TEST(ChWinFlrAndIdx, WriteOneNumberIntoEverySelectedReference) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // Three windows and a point in the south row (y 0), one window north of them (y 6000).
    const std::vector<Drawn> drawn = {
        {"_SUNWD", 0, 0, "3-2", "2"}, {"_SUNWD", 4000, 0, "1-7", "7"}, {"_SUNPT", 8000, 0, "A7", "7"},
        {"_SUNWD", 12000, 0, "2-5", ""}, {"_SUNWD", 0, 6000, "4-4", "4"},
    };
    const std::string south = "W -1000,-1000 16000,1000\n\n";
    struct Case {
        const char* name;
        std::string script;
        const char* prompt;
        std::vector<std::vector<std::string>> expected;
    };
    const Case cases[] = {
        {"floor 5", "TChWinFlr\n" + south + "5\n", "\n请输入新的层号<3>:",
         {{"5-2", "2"}, {"5-7", "7"}, {"A7", "7"}, {"5-5"}, {"4-4", "4"}}},
        {"floor by default", "TChWinFlr\n" + south + "\n", "\n请输入新的层号<3>:",
         {{"3-2", "2"}, {"3-7", "7"}, {"A7", "7"}, {"3-5"}, {"4-4", "4"}}},
        // The label without a hyphen keeps its text but the number follows.
        {"window 6", "TChWinidx\n" + south + "6\n", "\n请输入新的窗号<2>:",
         {{"3-6", "6"}, {"1-6", "6"}, {"A7", "6"}, {"2-6"}, {"4-4", "4"}}},
        {"escape", "TChWinidx\n" + south + "@ESC\n", "\n请输入新的窗号<2>:", texts_of(drawn)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = draw("chwinnumber", drawn);
        auto r = cadhost(dir, "site.dxf", c.script);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(c.prompt), std::string::npos) << r.output;
        EXPECT_EQ(texts_of(sun_inserts(dir)), c.expected);
    }
}

// The bundled sample: samples/road.scr, then samples/numbering.scr, as scripts/demo runs them.
TEST(SampleNumbering, RenumbersThreeInPlanOrderAndMapsTwoWindowsOntoFive) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const fs::path source(SUITE_SOURCE_DIR);
    fs::path dir = fresh_dir("analysis", "sample_numbering");
    fs::copy_file(source / "samples/road.dxf", dir / "road.dxf");
    auto r = cadhost(dir, "road.dxf", read_sample("road.scr") + read_sample("numbering.scr"), source / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    const auto inserts = sun_inserts(dir);

    // 3#: floors 3000 apart from a sill at 1500; on each floor numbered by x from 1.
    std::vector<SunInsert> of3, of5;
    for (const auto& s : inserts) {
        if (s.xdata.find("1000:3#") != std::string::npos) of3.push_back(s);
        if (s.xdata.find("1000:5#") != std::string::npos) of5.push_back(s);
    }
    ASSERT_EQ(of3.size(), 72u);
    for (const auto& w : of3) {
        const int floor = static_cast<int>(std::lround((w.z - 1500) / 3000)) + 1;
        int number = 1;
        for (const auto& other : of3) number += std::abs(other.z - w.z) < 1 && other.x < w.x;
        EXPECT_EQ(w.texts, (std::vector<std::string>{std::to_string(floor) + "-" + std::to_string(number), std::to_string(number)}))
            << "window at " << w.x << "," << w.y << "," << w.z;
    }

    // 5#: the side runs east from 98000,40000; the outlines' middles lie 3750 and 10750 along it.
    ASSERT_EQ(of5.size(), 2u);
    std::sort(of5.begin(), of5.end(), [](const SunInsert& a, const SunInsert& b) { return a.z < b.z; });
    const double x[] = {98000 + 3750 - 750, 98000 + 10750 - 750}, z[] = {900, 3900};
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(of5[i].x, x[i], 0.5);
        EXPECT_NEAR(of5[i].y, 40000, 0.5);
        EXPECT_NEAR(of5[i].z, z[i], 0.5);
        EXPECT_NEAR(of5[i].sx, 1500, 0.5);
        EXPECT_NEAR(of5[i].sz, 1500, 0.5);
        EXPECT_EQ(of5[i].texts, (std::vector<std::string>{std::to_string(i + 1) + "-1", "1"}));
    }
}

}  // namespace

// Unfolded elevations in cadhost: TExpBudSide draws a side as a rectangle, TMapSunWin maps window
// outlines drawn on such an elevation back onto the side as sunlight windows. Positions, floors and
// numbers are worked out here from the outlines the fixture draws.
#include "sun_inserts.h"
#include "window_site.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace insolar_test;

constexpr double kTol = 0.05;   // the dump writes six significant digits

/// A building 30 m by 12 m and 18 m high standing on `base`, drawn clockwise, named "A" in group
/// "G"; a round building (radius 10 m, 9 m high) at (0, 50000); the window block; "@EXTRA@" is
/// replaced by more Python.
const char* kSite = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.appids.new("_INSOLAR")
doc.layers.add("SUN_BUILD")
doc.header["$CLAYER"] = "SUN_BUILD"
msp = doc.modelspace()
p = msp.add_lwpolyline([(0, 0), (0, 12000), (30000, 12000), (30000, 0)], close=True,
                       dxfattribs={"layer": "SUN_BUILD", "thickness": 18000, "elevation": @BASE@})
p.set_xdata("_INSOLAR", [(1000, "A"), (1000, "G")])
msp.add_circle((0, 50000), 10000, dxfattribs={"layer": "SUN_BUILD", "thickness": 9000})
blk = doc.blocks.new("_SUNWD")
blk.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True)
blk.add_attdef("FW", (0.5, 0.5))
blk.add_attdef("W", (0.5, -0.5))
def outline(x0, y0, w, h, layer="0"):
    msp.add_lwpolyline([(x0, y0), (x0 + w, y0), (x0 + w, y0 + h), (x0, y0 + h)], close=True, dxfattribs={"layer": layer})
@EXTRA@
doc.saveas("site.dxf")
)";

fs::path site(const std::string& name, const std::string& extra, const std::string& base = "0") {
    fs::path dir = fresh_dir("analysis", name);
    python(dir, replaced(replaced(kSite, "@EXTRA@", extra), "@BASE@", base));
    return dir;
}

/// A window outline on the elevation, relative to its lower left corner.
struct Outline {
    double middle, bottom, width, height;
};

/// Python drawing `outlines` on layer "0" relative to `corner_x`, `corner_y`.
std::string draw(const std::vector<Outline>& outlines, double corner_x, double corner_y) {
    std::string code;
    for (const auto& o : outlines)
        code += "outline(" + std::to_string(corner_x + o.middle - o.width / 2) + ", " + std::to_string(corner_y + o.bottom) +
                ", " + std::to_string(o.width) + ", " + std::to_string(o.height) + ")\n";
    return code;
}

/// Floors and numbers worked out from the heights: outlines whose bottoms lie within 1000 of the
/// row's lowest form one floor, numbered from west to east; each row up is the next floor.
std::vector<std::pair<int, int>> rows(const std::vector<Outline>& outlines, int start) {
    std::vector<size_t> order(outlines.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return outlines[a].bottom < outlines[b].bottom; });
    std::vector<std::vector<size_t>> floors;
    for (size_t i : order) {
        if (floors.empty() || outlines[i].bottom - outlines[floors.back().front()].bottom >= 1000) floors.push_back({});
        floors.back().push_back(i);
    }
    std::vector<std::pair<int, int>> out(outlines.size());
    for (size_t f = 0; f < floors.size(); ++f) {
        std::sort(floors[f].begin(), floors[f].end(), [&](size_t a, size_t b) { return outlines[a].middle < outlines[b].middle; });
        for (size_t k = 0; k < floors[f].size(); ++k) out[floors[f][k]] = {static_cast<int>(f) + 1, start + static_cast<int>(k)};
    }
    return out;
}

/// The window `o` should become on the south side (from (0,0) east) or the east side (from
/// (30000,0) north) of the building based at `base`, as floor-number.
SunInsert expected_on(bool east, const Outline& o, double base, std::pair<int, int> floor_number) {
    SunInsert s;
    s.block = "_SUNWD";
    s.x = east ? 30000 : o.middle - o.width / 2;
    s.y = east ? o.middle - o.width / 2 : 0;
    s.z = base + o.bottom;
    s.rotation = east ? 90 : 0;
    s.sx = o.width;
    s.sz = o.height;
    s.texts = label_texts(floor_number.first, floor_number.second);
    s.xdata = "[1000:A,1000:G]";
    return s;
}

/// Compares the windows in any order (sorted by floor label, then x, then y).
void expect_windows(std::vector<SunInsert> got, std::vector<SunInsert> expected) {
    auto by_place = [](const SunInsert& a, const SunInsert& b) {
        return std::tie(a.texts, a.x, a.y) < std::tie(b.texts, b.x, b.y);
    };
    std::sort(got.begin(), got.end(), by_place);
    std::sort(expected.begin(), expected.end(), by_place);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("window " + expected[i].texts[0]);
        expect_insert(got[i], expected[i]);
    }
}

TEST(MapSunWin, AutomaticFloorsFromTheHeightsOfTheOutlines) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // Bottoms 950 and 900 form floor 1, numbered by x whatever the drawing order; 3900 starts
    // floor 2 at the start number; 1200 wide with its middle 3000 from the corner. A flat outline
    // and one on another layer are no windows.
    const std::vector<Outline> outlines = {
        {8000, 950, 1500, 1600}, {3000, 900, 1200, 1500}, {5000, 3900, 1800, 1500}, {10000, 6900, 900, 2100},
    };
    const std::string extra = draw(outlines, 0, -30000) + "outline(12000, -29000, 1000, 0)\n" +
                              "outline(15000, -29000, 1000, 1000, layer='SUN_BUILD')\n";
    struct Case { const char* name; const char* pick; bool east; const char* base; };
    const Case cases[] = {
        {"south side", "5000,0", false, "0"},
        {"east side", "30000,5000", true, "0"},
        {"on a podium 3000 high", "5000,0", false, "3000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = site("mapsunwin_auto", extra, c.base);
        auto r = cadhost(dir, "site.dxf", std::string("TMapSunWin\n") + c.pick + "\n0,-30000\n3\nA\nALL\n\n");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("\n选择待映射的窗轮廓:"), std::string::npos) << r.output;
        const auto floors = rows(outlines, 3);
        std::vector<SunInsert> expected;
        for (size_t i = 0; i < outlines.size(); ++i)
            expected.push_back(expected_on(c.east, outlines[i], std::atof(c.base), floors[i]));
        expect_windows(sun_inserts(dir), expected);
    }
}

TEST(MapSunWin, ManualModeAsksFloorByFloor) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // Start number 1 (Enter), start floor 4: the first selection is floor 4, the second floor 5;
    // an empty selection ends the command.
    const std::vector<Outline> first = {{9000, 900, 1500, 1500}, {2000, 1000, 1500, 1500}};
    const std::vector<Outline> second = {{6000, 3900, 1500, 1500}};
    fs::path dir = site("mapsunwin_manual", draw(first, 0, -30000) + draw(second, 0, -30000));
    auto r = cadhost(dir, "site.dxf",
                     "TMapSunWin\n5000,0\n0,-30000\n\n4\nW -1,-30000 20000,-27100\n\nW -1,-27000 20000,-20000\n\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\n选择待映射的第4层窗轮廓:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n选择待映射的第5层窗轮廓:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n选择待映射的第6层窗轮廓:"), std::string::npos) << r.output;
    expect_windows(sun_inserts(dir), {expected_on(false, first[0], 0, {4, 2}), expected_on(false, first[1], 0, {4, 1}),
                                      expected_on(false, second[0], 0, {5, 1})});
}

TEST(MapSunWin, OnAnArcSideTheBlockIsTheChord) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const Outline o{3000, 900, 1800, 1500};
    fs::path dir = site("mapsunwin_arc", draw({o}, 0, -30000));
    // The south of the round building: the lower half runs counter-clockwise from its west end.
    auto r = cadhost(dir, "site.dxf", "TMapSunWin\n0,40000\n0,-30000\n\nA\nALL\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const auto got = sun_inserts(dir);
    ASSERT_EQ(got.size(), 1u);
    const double radius = 10000, chord = 2 * radius * std::sin(o.width / (2 * radius));
    const double angle = M_PI + o.middle / radius;   // of the window's middle, from the centre
    const double rotation = angle + M_PI / 2;        // the tangent, counter-clockwise
    EXPECT_NEAR(got[0].sx, chord, kTol);
    EXPECT_NEAR(got[0].rotation, rotation * 180 / M_PI, 1e-3);
    EXPECT_NEAR(got[0].x, radius * std::cos(angle) - chord / 2 * std::cos(rotation), kTol);
    EXPECT_NEAR(got[0].y, 50000 + radius * std::sin(angle) - chord / 2 * std::sin(rotation), kTol);
    EXPECT_NEAR(got[0].z, 900, kTol);
    EXPECT_EQ(got[0].texts, (std::vector<std::string>{"1-1", "1"}));
}

TEST(MapSunWin, BadPicksEndTheCommand) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::string flat = "msp.add_lwpolyline([(0, -60000), (9000, -60000), (9000, -50000)], close=True)\n"
                             "msp.add_lwpolyline([(20000, -60000), (29000, -60000), (29000, -50000)], dxfattribs={'thickness': 9000})\n";
    struct Case { const char* name; const char* script; const char* printed; };
    const Case cases[] = {
        {"flat outline", "TMapSunWin\n4500,-60000\n", "\n选择无效!"},
        {"open outline", "TMapSunWin\n24500,-60000\n", "\n选择无效!"},
        // Within the pick distance of the building but on none of its sides: no message.
        {"no side", "TMapSunWin\n5000,60\n", nullptr},
        {"escape at the corner", "TMapSunWin\n5000,0\n@ESC\n", nullptr},
        {"escape at the start floor", "TMapSunWin\n5000,0\n0,-30000\n\n@ESC\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = site("mapsunwin_bad", flat + draw({{3000, 900, 1200, 1500}}, 0, -30000));
        auto r = cadhost(dir, "site.dxf", c.script);
        ASSERT_EQ(r.status, 0) << r.output;
        if (c.printed) EXPECT_NE(r.output.find(c.printed), std::string::npos) << r.output;
        else EXPECT_EQ(r.output.find("选择无效"), std::string::npos) << r.output;
        EXPECT_TRUE(sun_inserts(dir).empty());
    }
}

TEST(ExpBudSide, DrawsTheUnfoldedSideOnTheTemporaryLayer) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case { const char* name; const char* pick; double length, height; };
    const Case cases[] = {
        {"straight side", "5000,0", 30000, 18000},
        {"short side", "30000,5000", 12000, 18000},
        {"arc side", "0,40000", M_PI * 10000, 9000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = site("expbudside", "");
        // A polyline drawn afterwards goes onto layer "0".
        auto r = cadhost(dir, "site.dxf", std::string("TExpBudSide\n") + c.pick + "\n100,-30000\nPLINE\n0,0\n1,1\n\n");
        ASSERT_EQ(r.status, 0) << r.output;
        const auto lines = dump(dir, "out.dxf", /*geometry=*/true);
        EXPECT_TRUE(starting(lines, "AUDIT").empty());
        const auto rects = starting(lines, "LWPOLYLINE layer=TEMP");
        ASSERT_EQ(rects.size(), 1u);
        char expected[256];
        std::snprintf(expected, sizeof expected, "closed=1 pts=100,-30000,0;%g,-30000,0;%g,%g,0;100,%g,0", 100 + c.length,
                      100 + c.length, -30000 + c.height, -30000 + c.height);
        EXPECT_NE(rects[0].find(expected), std::string::npos) << rects[0] << "\nexpected " << expected;
        EXPECT_EQ(starting(lines, "LWPOLYLINE layer=0 ").size(), 1u);
    }
}

TEST(ExpBudSide, AnOutlineWithoutHeightIsInvalid) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = site("expbudside_flat", "msp.add_lwpolyline([(0, -60000), (9000, -60000), (9000, -50000)], close=True)\n");
    auto r = cadhost(dir, "site.dxf", "TExpBudSide\n4500,-60000\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\n选择无效!"), std::string::npos) << r.output;
    EXPECT_TRUE(starting(dump(dir), "LWPOLYLINE layer=TEMP").empty());
}

}  // namespace

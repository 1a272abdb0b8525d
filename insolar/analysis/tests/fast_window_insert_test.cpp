// Windows spread by TAutoSunWin in cadhost through its panel; positions, widths and numbers worked
// out here from the sides and lines the fixture draws.
#include "sun_inserts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace insolar_test;

// A building 9000 east-west by 9500 north-south, 18 m high, drawn clockwise, with building data
// (which these windows do not take); a round building of radius 10 m at (0, 50000); the window block.
const char* kSite = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.appids.new("_INSOLAR")
doc.layers.add("SUN_BUILD")
msp = doc.modelspace()
p = msp.add_lwpolyline([(0, 0), (0, 9500), (9000, 9500), (9000, 0)], close=True,
                       dxfattribs={"layer": "SUN_BUILD", "thickness": 18000})
p.set_xdata("_INSOLAR", [(1000, "A"), (1000, "G")])
msp.add_circle((0, 50000), 10000, dxfattribs={"layer": "SUN_BUILD", "thickness": 9000})
blk = doc.blocks.new("_SUNWD")
blk.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True)
blk.add_attdef("FW", (0.5, 0.5))
blk.add_attdef("W", (0.5, -0.5))
doc.saveas("site.dxf")
)";

/// A window expected with its corner at `x`, `y` (sill 1500), `rotation` degrees, `width` wide.
struct Window {
    double x, y, rotation, width;
    int number;
};

/// The windows an even spread gives on a straight run from (x0, y0) in direction `degrees`,
/// `length` long: as many `width` wide as fit with `gap` between them within `end` of both ends,
/// the first at `end`, the last ending at length - end.
std::vector<Window> spread(double x0, double y0, double degrees, double length, double width, double end, double gap,
                           int first) {
    const double usable = length - 2 * end;
    const int n = static_cast<int>(std::floor((usable + gap) / (width + gap) + 1e-9));
    const double pitch = n > 1 ? (usable - width) / (n - 1) : 0, a = degrees * M_PI / 180;
    std::vector<Window> out;
    for (int j = 0; j < n; ++j)
        out.push_back({x0 + (end + pitch * j) * std::cos(a), y0 + (end + pitch * j) * std::sin(a), degrees, width, first + j});
    return out;
}

void expect_windows(const fs::path& dir, const std::vector<Window>& expected) {
    const auto got = sun_inserts(dir);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("window " + std::to_string(i));
        const Window& w = expected[i];
        expect_insert(got[i], {"_SUNWD", w.x, w.y, 1500, w.rotation, w.width, 1500, label_texts(1, w.number), ""});
    }
}

TEST(AutoSunWin, SpreadsWindowsEvenlyBetweenTheMargins) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case { const char* name; std::string script; std::vector<Window> expected; };
    const Case cases[] = {
        // 9000 / 1800: five windows edge to edge.
        {"south side 9000", "TAutoSunWin\n@1037=1800\n4000,0\n@ESC\n", spread(0, 0, 0, 9000, 1800, 0, 0, 1)},
        // 9500: five windows at a pitch of 1925.
        {"east side 9500", "TAutoSunWin\n@1037=1800\n9000,4000\n@ESC\n", spread(9000, 0, 90, 9500, 1800, 0, 0, 1)},
        // 600 from the ends, 900 between, 1500 wide: starts at 600, 3750 and 6900.
        {"margins", "TAutoSunWin\n@1037=1500\n@1047=600\n@1048=900\n4000,0\n@ESC\n", spread(0, 0, 0, 9000, 1500, 600, 900, 1)},
        // E and D switch back and forth without placing or numbering; then the side mode places.
        {"modes", "TAutoSunWin\n@1037=1800\n@1179=7\nE\nD\n4000,0\n@ESC\n", spread(0, 0, 0, 9000, 1800, 0, 0, 7)},
        // Between two points: the line from its start, in its direction.
        {"two points", "TAutoSunWin\n@1037=1800\nE\n0,-5000\n9000,-5000\n@ESC\n", spread(0, -5000, 0, 9000, 1800, 0, 0, 1)},
        {"width below 1", "TAutoSunWin\n@1037=0.5\n4000,0\n@ESC\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("analysis", "autosunwin");
        python(dir, kSite);
        auto r = cadhost(dir, "site.dxf", c.script);
        ASSERT_EQ(r.status, 0) << r.output;
        expect_windows(dir, c.expected);
    }
}

TEST(AutoSunWin, NegativeDistancesAndTooManyWindowsAreRefusedWithNothingPlaced) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case { const char* name; std::string script; const char* message; };
    const Case cases[] = {
        // Two coinciding points with a negative distance from the ends: a usable length of 2000
        // along no direction at all.
        {"coinciding points, negative end distance", "TAutoSunWin\n@1037=1800\n@1047=-1000\nE\n0,-5000\n0,-5000\n@ESC\n",
         "窗距墙端和窗间距离须不小于0!"},
        {"negative end distance on a side", "TAutoSunWin\n@1037=1800\n@1047=-600\n4000,0\n@ESC\n",
         "窗距墙端和窗间距离须不小于0!"},
        {"negative gap", "TAutoSunWin\n@1037=1800\n@1048=-1800\n4000,0\n@ESC\n", "窗距墙端和窗间距离须不小于0!"},
        // 1 mm windows over 9000, 20 floors each: 180,000 inserts.
        {"too many", "TAutoSunWin\n@1037=1\n@1226=20\n4000,0\n@ESC\n", "窗户过多(180000个，最多100000个)"},
        // 200 km between two points every 1 mm: far past an int, still refused by count.
        {"too many between two points", "TAutoSunWin\n@1037=1\nE\n0,-5000\n200000000,-5000\n@ESC\n", "窗户过多("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("analysis", "autosunwin_refused");
        python(dir, kSite);
        auto r = cadhost(dir, "site.dxf", c.script);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        expect_windows(dir, {});
    }
    // Coinciding points with no margins fit no window and need no message.
    fs::path dir = fresh_dir("analysis", "autosunwin_same_point");
    python(dir, kSite);
    auto r = cadhost(dir, "site.dxf", "TAutoSunWin\n@1037=1800\nE\n0,-5000\n0,-5000\n@ESC\n");
    ASSERT_EQ(r.status, 0) << r.output;
    expect_windows(dir, {});
}

TEST(AutoSunWin, OnAnArcSideThePositionsRunAlongTheArc) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("analysis", "autosunwin_arc");
    python(dir, kSite);
    // The south half of the round building runs counter-clockwise from its west end, pi * 10000 long.
    auto r = cadhost(dir, "site.dxf", "TAutoSunWin\n@1037=3000\n@1048=1000\n0,40000\n@ESC\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const double radius = 10000, length = M_PI * radius, w = 3000, g = 1000;
    const int n = static_cast<int>((length + g) / (w + g));
    const double pitch = (length - w) / (n - 1), chord = 2 * radius * std::sin(w / (2 * radius));
    std::vector<Window> expected;
    for (int j = 0; j < n; ++j) {
        const double angle = M_PI + (pitch * j + w / 2) / radius, rotation = angle + M_PI / 2;
        expected.push_back({radius * std::cos(angle) - chord / 2 * std::cos(rotation),
                            50000 + radius * std::sin(angle) - chord / 2 * std::sin(rotation),
                            std::fmod(rotation * 180 / M_PI, 360), chord, j + 1});
    }
    expect_windows(dir, expected);
}

TEST(AutoSunWin, TheNumberAndATypedFloorHeightCarryIntoTheNextCommands) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("analysis", "autosunwin_next");
    python(dir, kSite);
    // Five windows, then TSeqSunWin places window 6; the typed floor height 3150 comes first in the
    // next panel's combo.
    auto r = cadhost(dir, "site.dxf",
                     "TAutoSunWin\n@1037=1800\n@1184=3150\n4000,0\n@CLOSE\nTSeqSunWin\n1000,9500\n0\n\nTAutoSunWin\n@ESC\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const auto got = sun_inserts(dir);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[5].texts, (std::vector<std::string>{"1-6", "6"}));
    const auto last = r.output.rfind("Dialog \"快速插窗\"");
    ASSERT_NE(last, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("1184 combo     \"层高\" = \"3150\" {3150 | 2400", last), std::string::npos) << r.output.substr(last);
}

}  // namespace

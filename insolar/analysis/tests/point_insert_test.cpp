// Analysis points placed by TInsSunPt in cadhost through its panel and mode toolbar; the inserts
// read back by ezdxf and compared with positions worked out here from the sides drawn.
#include "sun_inserts.h"

#include <gtest/gtest.h>

namespace {

using namespace insolar_test;

// A building 10 m by 8 m, 18 m high, drawn clockwise: its south side runs 10000 east from the
// origin. A flat outline and an open one; the point block.
const char* kSite = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.layers.add("SUN_BUILD")
msp = doc.modelspace()
msp.add_lwpolyline([(0, 0), (0, 8000), (10000, 8000), (10000, 0)], close=True,
                   dxfattribs={"layer": "SUN_BUILD", "thickness": 18000})
msp.add_lwpolyline([(0, -30000), (9000, -30000), (9000, -20000)], close=True)
msp.add_lwpolyline([(20000, -30000), (29000, -30000), (29000, -20000)], dxfattribs={"thickness": 9000})
blk = doc.blocks.new("_SUNPT")
blk.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True)
blk.add_attdef("FW", (0.5, 0.5))
blk.add_attdef("W", (0.5, -0.5))
doc.saveas("site.dxf")
)";

/// A point expected at `x`, `y`, `z` facing south of a side running east, labelled floor-number.
struct Point {
    double x, y, z;
    int floor, number;
};

/// The points spread along a run of `length` east from `x0`, `y` at `spacing`, stacked over
/// `floors` from `z0`, numbered from `first`: one every spacing from half a spacing on, while the
/// point lies before the end.
std::vector<Point> spread(double x0, double y, double length, double spacing, int floors, double z0, int floor, int first) {
    std::vector<Point> out;
    int number = first;
    for (double d = spacing / 2; d < length - 100; d += spacing, ++number)
        for (int i = 0; i < floors; ++i) out.push_back({x0 + d, y, z0 + 3000 * i, floor + i, number});
    return out;
}

void expect_points(const fs::path& dir, const std::vector<Point>& expected) {
    const auto got = sun_inserts(dir);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        const Point& p = expected[i];
        // The point block is as wide as a window is thick (200), one unit high.
        expect_insert(got[i], {"_SUNPT", p.x, p.y, p.z, 0, 200, 1, label_texts(p.floor, p.number), ""});
    }
}

template <class... Runs>
std::vector<Point> joined(const Runs&... runs) {
    std::vector<Point> out;
    (out.insert(out.end(), runs.begin(), runs.end()), ...);
    return out;
}

TEST(InsSunPt, SpreadsAlongASideOrALineAndPlacesSinglePoints) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case { const char* name; std::string script; std::vector<Point> expected; std::vector<const char*> printed; };
    const Case cases[] = {
        {"a side, two floors", "TInsSunPt\n@间距=3000\n@层数=2\n5000,0\n@CLOSE\n", spread(0, 0, 10000, 3000, 2, 1500, 1, 1),
         {"\n请点取要插入日照点的外墙线或 <退出>:", "选墙边自动插入", "点取两点自动插入", "选墙边插入一点"}},
        // Floor 3 raises the elevation by two floor heights.
        {"floor 3", "TInsSunPt\n@间距=3000\n@层号=3\n5000,0\n@CLOSE\n", spread(0, 0, 10000, 3000, 1, 7500, 3, 1), {}},
        {"a line", "TInsSunPt\n@5126=32799\n@间距=3000\n0,-5000\n10000,-5000\n@CLOSE\n",
         spread(0, -5000, 10000, 3000, 1, 1500, 1, 1), {"\n起点<退出>:", "\n终点<退出>:"}},
        // The single-point button restarts the prompt; the number runs on from the side's points.
        {"then one point", "TInsSunPt\n@间距=3000\n5000,0\n@5126=32800\n2000,0\n@CLOSE\n",
         joined(spread(0, 0, 10000, 3000, 1, 1500, 1, 1), std::vector<Point>{{2000, 0, 1500, 1, 4}}),
         {"\n请在外墙线上指定插入点位置或<退出>:"}},
        // Two points in one place make no line: nothing is placed and the start point is asked again.
        {"one point twice", "TInsSunPt\n@5126=32799\n0,-5000\n0,-5000\n@CLOSE\n", {}, {}},
        // Outlines that are flat or open are refused and the prompt comes again.
        {"invalid outlines", "TInsSunPt\n4500,-30000\n24500,-30000\n@CLOSE\n", {}, {"\n选择无效!"}},
        // Too small a spacing ends the command and closes its panel: the script ends there.
        {"spacing below the window thickness", "TInsSunPt\n@间距=150\n5000,0\n", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("analysis", "inssunpt");
        python(dir, kSite);
        auto r = cadhost(dir, "site.dxf", c.script);
        ASSERT_EQ(r.status, 0) << r.output;
        for (const char* text : c.printed) EXPECT_NE(r.output.find(text), std::string::npos) << text << "\n" << r.output;
        expect_points(dir, c.expected);
    }
}

TEST(InsSunPt, TheNextRunStartsInTheLastModeWithItsFieldsDisabled) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("analysis", "inssunpt_mode");
    python(dir, kSite);
    auto r = cadhost(dir, "site.dxf", "TInsSunPt\n@层号=2\n@5126=32800\n@CLOSE\nTInsSunPt\n2000,0\n7000,0\n@CLOSE\n");
    ASSERT_EQ(r.status, 0) << r.output;
    // The second panel shows the single-point button pressed and spacing, floors, floor height
    // and floor number disabled; its points carry the floor number it shows.
    const auto second = r.output.rfind("Dialog \"布分析点\"");
    ASSERT_NE(second, std::string::npos) << r.output;
    const std::string listing = r.output.substr(second, r.output.find("\n\n", second) - second);
    EXPECT_NE(listing.find("32800 \"选墙边插入一点\"*"), std::string::npos) << listing;
    for (const char* id : {"1276 edit", "1226 edit", "1184 combo", "1185 edit"}) {
        const auto at = listing.find(id);
        ASSERT_NE(at, std::string::npos) << id;
        EXPECT_NE(listing.substr(at, listing.find('\n', at) - at).find("disabled"), std::string::npos) << id << listing;
    }
    expect_points(dir, {{2000, 0, 4500, 2, 1}, {7000, 0, 4500, 2, 2}});
}

// The bundled sample: samples/road.scr, then samples/points.scr, as scripts/demo runs them.
TEST(SamplePoints, PointsAlongFourAndWindowsSpreadOverTheNorthOfThree) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const fs::path source(SUITE_SOURCE_DIR);
    fs::path dir = fresh_dir("analysis", "sample_points");
    fs::copy_file(source / "samples/road.dxf", dir / "road.dxf");
    auto r = cadhost(dir, "road.dxf", read_sample("road.scr") + read_sample("points.scr"), source / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<SunInsert> points, north;
    for (const auto& s : sun_inserts(dir)) {
        if (s.block == "_SUNPT") points.push_back(s);
        if (s.block == "_SUNWD" && s.rotation > 179 && s.rotation < 181) north.push_back(s);
    }
    // 4#'s south side runs 30000 east from 60000,42000: every 6000 from 3000, six floors.
    std::vector<Point> expected;
    for (const auto& p : spread(60000, 42000, 30000, 6000, 6, 1500, 1, 1)) expected.push_back(p);
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& p = expected[i];
        expect_insert(points[i], {"_SUNPT", p.x, p.y, p.z, 0, 200, 1, label_texts(p.floor, p.number), ""});
    }
    // 3#'s north side runs 45000 west from 45000,52000: 1200 from both ends, at least 1800 apart.
    const double usable = 45000 - 2 * 1200, width = 1500;
    const int n = static_cast<int>((usable + 1800) / (width + 1800));
    const double pitch = (usable - width) / (n - 1);
    ASSERT_EQ(north.size(), 6u * n);
    for (size_t i = 0; i < north.size(); ++i) {
        const int j = static_cast<int>(i) / 6, floor = static_cast<int>(i) % 6;
        expect_insert(north[i], {"_SUNWD", 45000 - 1200 - pitch * j, 52000, 1500 + 3000.0 * floor, 180, width, 1500,
                                 label_texts(floor + 1, j + 1), "[1000:3#,1000:现状]"});
    }
}

}  // namespace

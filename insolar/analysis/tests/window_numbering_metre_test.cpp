// The numbering and mapping of sunlight windows on drawings in metres: TOrderSunWin, TOrderSunPt
// and TChWinFlr give the numbers plan order gives (worked out here), the same as on the drawing in
// millimetres; TExpBudSide and TMapSunWin draw and map the same geometry scaled by 0.001.
#include "sun_inserts.h"
#include "window_numbers.h"
#include "window_site.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

using namespace insolar_test;

/// A drawing unit: its $INSUNITS code and the factor from millimetres to it.
struct Unit {
    const char* name;
    int insunits;
    double u;
};
const Unit kUnits[] = {{"millimetres", 4, 1.0}, {"metres", 6, 0.001}};

/// A number as Python reads it.
std::string num(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

/// A drawing in `unit` with the references of `drawn` (windows 1500 wide, texts 250 mm high) in
/// that order, their sills 3000 apart by floor from 1500, and a building slab they stand on.
fs::path draw_windows(const std::string& name, const Unit& unit, const std::vector<Drawn>& drawn) {
    fs::path dir = fresh_dir("analysis", name);
    std::string code = "U = " + num(unit.u) + "\n" + replaced(kWindowSitePrelude, "@UNITS@", std::to_string(unit.insunits)) + R"(
msp.add_lwpolyline([(-2000 * U, -500 * U), (14000 * U, -500 * U), (14000 * U, 8000 * U), (-2000 * U, 8000 * U)],
                   close=True, dxfattribs={"layer": "SUN_BUILD", "thickness": 6000 * U})
blk = doc.blocks.new("_SUNPT")
blk.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True)
blk.add_attdef("P", (0.5, 0.5))
blk.add_attdef("N", (0.5, -0.5))
def put(block, x, y, label, number):
    z = 1500 + 3000 * (int(label.split("-")[0]) - 1)
    ref = msp.add_blockref(block, (x * U, y * U, z * U), dxfattribs={"layer": "SUN_WINDOW", "xscale": 1500 * U,
                                                                   "yscale": 200 * U, "zscale": 1500 * U})
    for tag, text in zip(("FW", "W") if block == "_SUNWD" else ("P", "N"), (label, number)):
        ref.add_attrib(tag, text, (x * U, y * U), dxfattribs={"height": 250 * U})
)";
    for (const auto& d : drawn)
        code += "put(\"" + std::string(d.block) + "\", " + num(d.x) + ", " + num(d.y) + ", \"" + d.label + "\", \"" +
                d.number + "\")\n";
    python(dir, code + "doc.saveas(\"site.dxf\")\n");
    return dir;
}

// Windows and points whose middles lie 50 mm apart in x stand in one column (ordered by y), 150 mm
// apart they do not: in metres the column is 0.1 m wide as it is 100 mm in millimetres.
TEST(NumberingInMetres, PlanOrderTakesTheColumnWidthInTheDrawingUnit) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    for (const char* block : {"_SUNWD", "_SUNPT"}) {
        const std::vector<Drawn> drawn = {
            {block, 2050, 6000, "1-1", "1"}, {block, 2000, 0, "1-2", "2"},   {block, 0, 3000, "1-3", "3"},
            {block, 5150, 0, "1-4", "4"},    {block, 5000, 6000, "1-5", "5"}, {block, 9000, 0, "2-7", "7"},
            {block, 9000, 3000, "2-8", "8"},
        };
        std::vector<size_t> all(drawn.size());
        std::iota(all.begin(), all.end(), 0);
        const auto number = plan_numbers(drawn, all, 1);
        const bool windows = std::string(block) == "_SUNWD";
        for (const Unit& unit : kUnits) {
            SCOPED_TRACE(std::string(block) + " in " + unit.name);
            fs::path dir = draw_windows("numbering_metres", unit, drawn);
            auto r = cadhost(dir, "site.dxf", std::string(windows ? "TOrderSunWin" : "TOrderSunPt") + "\nALL\n\n\n");
            ASSERT_EQ(r.status, 0) << r.output;
            const auto inserts = sun_inserts(dir);
            ASSERT_EQ(inserts.size(), drawn.size());
            for (size_t i = 0; i < drawn.size(); ++i) {
                const std::string n = std::to_string(number[i]);
                const std::string label = windows ? std::to_string(floor_of(drawn[i].label)) + "-" + n : drawn[i].label;
                EXPECT_EQ(inserts[i].texts, (std::vector<std::string>{label, n})) << "drawn at " << drawn[i].x << "," << drawn[i].y;
                EXPECT_NEAR(inserts[i].x, drawn[i].x * unit.u, 1e-6 + 1e-5 * std::fabs(drawn[i].x * unit.u));
            }
        }
    }
}

// TChWinFlr over a window selection given in the drawing's unit: the south row gets floor 5.
TEST(NumberingInMetres, ChangingTheFloorOfTheWindowsOfAWindowSelection) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::vector<Drawn> drawn = {
        {"_SUNWD", 0, 0, "3-2", "2"}, {"_SUNWD", 4000, 0, "1-7", "7"}, {"_SUNWD", 0, 6000, "4-4", "4"},
    };
    for (const Unit& unit : kUnits) {
        SCOPED_TRACE(unit.name);
        fs::path dir = draw_windows("chwinflr_metres", unit, drawn);
        auto r = cadhost(dir, "site.dxf", "TChWinFlr\nW " + num(-1000 * unit.u) + "," + num(-1000 * unit.u) + " " +
                                              num(16000 * unit.u) + "," + num(1000 * unit.u) + "\n\n5\n");
        ASSERT_EQ(r.status, 0) << r.output;
        std::vector<std::vector<std::string>> texts;
        for (const auto& s : sun_inserts(dir)) texts.push_back(s.texts);
        EXPECT_EQ(texts, (std::vector<std::vector<std::string>>{{"5-2", "2"}, {"5-7", "7"}, {"4-4", "4"}}));
    }
}

/// The site of the mapping tests in `unit`: a building 30 m by 12 m and 18 m high, a round one of
/// radius 10 m and 9 m high at (0, 50 m); window outlines on layer "0" from `outlines` (middle,
/// bottom, width, height in millimetres, from the elevation's corner at (0, -30 m)).
struct Outline {
    double middle, bottom, width, height;
};

fs::path mapping_site(const std::string& name, const Unit& unit, const std::vector<Outline>& outlines) {
    fs::path dir = fresh_dir("analysis", name);
    std::string code = "U = " + num(unit.u) + "\n" + replaced(kWindowSitePrelude, "@UNITS@", std::to_string(unit.insunits)) + R"(
p = msp.add_lwpolyline([(0, 0), (0, 12000 * U), (30000 * U, 12000 * U), (30000 * U, 0)], close=True,
                       dxfattribs={"layer": "SUN_BUILD", "thickness": 18000 * U})
p.set_xdata("_INSOLAR", [(1000, "A"), (1000, "G")])
msp.add_circle((0, 50000 * U), 10000 * U, dxfattribs={"layer": "SUN_BUILD", "thickness": 9000 * U})
def outline(x0, y0, w, h):
    msp.add_lwpolyline([(x0 * U, y0 * U), ((x0 + w) * U, y0 * U), ((x0 + w) * U, (y0 + h) * U), (x0 * U, (y0 + h) * U)],
                       close=True, dxfattribs={"layer": "0"})
)";
    for (const auto& o : outlines)
        code += "outline(" + num(o.middle - o.width / 2) + ", " + num(-30000 + o.bottom) + ", " + num(o.width) + ", " +
                num(o.height) + ")\n";
    python(dir, code + "doc.saveas(\"site.dxf\")\n");
    return dir;
}

/// A point "x,y" given in millimetres, written in `unit`.
std::string point(const Unit& unit, double x, double y) { return num(x * unit.u) + "," + num(y * unit.u); }

// TMapSunWin with automatic floors: bottoms 900 mm apart share a floor, 1100 mm apart do not (the
// row is 1 m in either unit); each window lands on the south side scaled, numbered west to east.
// On the round building's south the block is the chord of the arc the outline's width spans.
TEST(MappingInMetres, WindowsLandOnTheSideScaledWithTheirFloorsAndNumbers) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::vector<Outline> outlines = {
        {8000, 1800, 1500, 1600}, {3000, 900, 1200, 1500}, {5000, 2900, 1800, 1500}, {11000, 4000, 900, 2100},
    };
    // Floors: 900 and 1800 within 1000 of each other; 2900 is 1100 above 1800; 4000 is 1100 above.
    const std::vector<std::pair<int, int>> floors = {{1, 2}, {1, 1}, {2, 1}, {3, 1}};
    for (const Unit& unit : kUnits) {
        SCOPED_TRACE(unit.name);
        fs::path dir = mapping_site("mapsunwin_metres", unit, outlines);
        auto r = cadhost(dir, "site.dxf", "TMapSunWin\n" + point(unit, 5000, 0) + "\n" + point(unit, 0, -30000) +
                                              "\n\nA\nALL\n\n");
        ASSERT_EQ(r.status, 0) << r.output;
        auto got = sun_inserts(dir);
        ASSERT_EQ(got.size(), outlines.size()) << r.output;
        std::sort(got.begin(), got.end(), [](const SunInsert& a, const SunInsert& b) { return a.z < b.z; });
        std::vector<size_t> order(outlines.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return outlines[a].bottom < outlines[b].bottom; });
        for (size_t k = 0; k < order.size(); ++k) {
            const Outline& o = outlines[order[k]];
            const double tol = 1e-5 * 30000 * unit.u;
            EXPECT_NEAR(got[k].x, (o.middle - o.width / 2) * unit.u, tol);
            EXPECT_NEAR(got[k].y, 0, tol);
            EXPECT_NEAR(got[k].z, o.bottom * unit.u, tol);
            EXPECT_NEAR(got[k].sx, o.width * unit.u, tol);
            EXPECT_NEAR(got[k].sz, o.height * unit.u, tol);
            EXPECT_EQ(got[k].texts, label_texts(floors[order[k]].first, floors[order[k]].second)) << o.bottom;
        }
    }
}

TEST(MappingInMetres, OnAnArcSideTheBlockIsTheChordScaled) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const Outline o{3000, 900, 1800, 1500};
    for (const Unit& unit : kUnits) {
        SCOPED_TRACE(unit.name);
        fs::path dir = mapping_site("mapsunwin_arc_metres", unit, {o});
        auto r = cadhost(dir, "site.dxf", "TMapSunWin\n" + point(unit, 0, 40000) + "\n" + point(unit, 0, -30000) +
                                              "\n\nA\nALL\n\n");
        ASSERT_EQ(r.status, 0) << r.output;
        const auto got = sun_inserts(dir);
        ASSERT_EQ(got.size(), 1u);
        const double radius = 10000, chord = 2 * radius * std::sin(o.width / (2 * radius));
        const double angle = M_PI + o.middle / radius, rotation = angle + M_PI / 2;
        const double tol = 1e-5 * 50000 * unit.u;
        EXPECT_NEAR(got[0].sx, chord * unit.u, tol);
        EXPECT_NEAR(got[0].rotation, rotation * 180 / M_PI, 1e-3);
        EXPECT_NEAR(got[0].x, (radius * std::cos(angle) - chord / 2 * std::cos(rotation)) * unit.u, tol);
        EXPECT_NEAR(got[0].y, (50000 + radius * std::sin(angle) - chord / 2 * std::sin(rotation)) * unit.u, tol);
        EXPECT_NEAR(got[0].z, 900 * unit.u, tol);
        EXPECT_EQ(got[0].texts, (std::vector<std::string>{"1-1", "1"}));
    }
}

// TExpBudSide: the unfolded side is the side's length (along the arc for a curved one) by the
// building's height, in the drawing's unit.
TEST(MappingInMetres, TheUnfoldedSideIsItsLengthByTheHeight) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        double x, y, length, height;   // pick and expected sizes in millimetres
    };
    const Case cases[] = {
        {"straight side", 5000, 0, 30000, 18000},
        {"arc side", 0, 40000, M_PI * 10000, 9000},
    };
    for (const Unit& unit : kUnits)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in " + unit.name);
            fs::path dir = mapping_site("expbudside_metres", unit, {});
            auto r = cadhost(dir, "site.dxf", "TExpBudSide\n" + point(unit, c.x, c.y) + "\n" + point(unit, 100, -30000) + "\n");
            ASSERT_EQ(r.status, 0) << r.output;
            const std::string found = python(dir, R"(
doc = ezdxf.readfile("out.dxf")
for e in doc.modelspace().query("LWPOLYLINE"):
    if e.dxf.layer == "TEMP":
        xs = [p[0] for p in e.get_points("xy")]
        ys = [p[1] for p in e.get_points("xy")]
        print("RECT %.9g %.9g %.9g %.9g" % (min(xs), min(ys), max(xs), max(ys)))
)");
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            ASSERT_EQ(std::sscanf(found.c_str(), "RECT %lf %lf %lf %lf", &x0, &y0, &x1, &y1), 4) << found;
            const double tol = 1e-6 * 30000 * unit.u;
            EXPECT_NEAR(x0, 100 * unit.u, tol);
            EXPECT_NEAR(y0, -30000 * unit.u, tol);
            EXPECT_NEAR(x1 - x0, c.length * unit.u, tol);
            EXPECT_NEAR(y1 - y0, c.height * unit.u, tol);
        }
}

// TSeqSunWin on a tower 90 m high: 30 floors of windows 1.8 m wide from 1 m along the south side,
// then the next along the side; TInsWin2p between two sill points, a pair closer than 1 mm placing
// nothing. The windows, their floors and numbers are the millimetre drawing's scaled, and
// TOrderSunWin renumbers all 62 floor by floor.
TEST(InsertionInMetres, ThirtyFloorsAlongASideAndBetweenTwoPoints) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    for (const Unit& unit : kUnits) {
        SCOPED_TRACE(unit.name);
        fs::path dir = fresh_dir("analysis", "insertion_metres");
        python(dir, "U = " + num(unit.u) + "\n" + replaced(kWindowSitePrelude, "@UNITS@", std::to_string(unit.insunits)) + R"(
p = msp.add_lwpolyline([(0, 0), (0, 12000 * U), (30000 * U, 12000 * U), (30000 * U, 0)], close=True,
                       dxfattribs={"layer": "SUN_BUILD", "thickness": 90000 * U})
doc.saveas("site.dxf")
)");
        auto r = cadhost(dir, "site.dxf",
                         "TSeqSunWin\n" + point(unit, 1000, 0) + "\n@重复层数=30\n@窗宽=" + num(1800 * unit.u) + "\n" +
                             num(1000 * unit.u) + "\nL\n\n" + "TInsWin2p\n@重复层数=2\n@窗位=5\n" + point(unit, 30000, 2000) +
                             "\n" + point(unit, 30000, 3200) + "\n" + point(unit, 30000, 5000) + "\n" +
                             point(unit, 30000, 5000.5) + "\n\n");
        ASSERT_EQ(r.status, 0) << r.output;
        const auto got = sun_inserts(dir);
        // Two columns of 30 floors on the south side, then two floors between the points.
        ASSERT_EQ(got.size(), 62u) << r.output;
        const double tol = 1e-5 * 90000 * unit.u;
        for (size_t i = 0; i < 60; ++i) {
            const int column = static_cast<int>(i / 30), floor = static_cast<int>(i % 30) + 1;
            SCOPED_TRACE("window " + std::to_string(i));
            EXPECT_NEAR(got[i].x, (1000 + column * 2800) * unit.u, tol);
            EXPECT_NEAR(got[i].y, 0, tol);
            EXPECT_NEAR(got[i].z, (1500 + 3000 * (floor - 1)) * unit.u, tol);
            EXPECT_NEAR(got[i].sx, 1800 * unit.u, tol);
            EXPECT_EQ(got[i].texts, label_texts(floor, column + 1));
        }
        for (size_t i = 60; i < 62; ++i) {
            EXPECT_NEAR(got[i].x, 30000 * unit.u, tol);
            EXPECT_NEAR(got[i].y, 2000 * unit.u, tol);
            EXPECT_NEAR(got[i].z, (1500 + 3000 * (i - 60)) * unit.u, tol);
            EXPECT_NEAR(got[i].sx, 1200 * unit.u, tol);
            EXPECT_NEAR(got[i].rotation, 90, 1e-3);
            EXPECT_EQ(got[i].texts, label_texts(static_cast<int>(i) - 59, 5));
        }
        // Renumbered from 3 in plan order: on each floor the south side's two columns by x, then,
        // on floors 1 and 2, the window of the east side.
        fs::copy_file(dir / "out.dxf", dir / "inserted.dxf", fs::copy_options::overwrite_existing);
        r = cadhost(dir, "inserted.dxf", "TOrderSunWin\nALL\n\n3\n");
        ASSERT_EQ(r.status, 0) << r.output;
        const auto renumbered = sun_inserts(dir);
        ASSERT_EQ(renumbered.size(), got.size());
        for (size_t i = 0; i < renumbered.size(); ++i) {
            const int floor = i < 60 ? static_cast<int>(i % 30) + 1 : static_cast<int>(i) - 59;
            const int number = i < 60 ? 3 + static_cast<int>(i / 30) : 5;
            EXPECT_EQ(renumbered[i].texts, label_texts(floor, number)) << "window " << i;
        }
    }
}

}  // namespace

// DrawCurtainWalls and ToggleWallEndFlag run by scripts in cadhost with the insolar plug-in, with the
// drawing panel steered by its script lines; the walls are read back by ezdxf (data/curtain_walls.py)
// and checked against the geometry each case computes: chains of straight walls, rectangles, arcs
// by radius and by three points, walls that cross or run along others, and walls along outlines.
#include "cadhost_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;

constexpr double kTol = 1e-3;

struct Wall {
    std::string layer;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, bulge = 0, w0 = 0, w1 = 0, elevation = 0, height = 0;
    unsigned flags = 0;
    std::string glass;
};

struct Drawn {
    int status = -1;
    std::string output;
    std::vector<Wall> walls;
    std::vector<std::string> others;
};

const char* kEmptyMm = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.saveas("site.dxf")
)";

/// The walls and other entities of out.dxf in `dir`, as ezdxf reads them.
void read_back(const fs::path& dir, Drawn& out) {
    auto m = platform::run_command("cd " + quoted(dir) + " && /usr/bin/python3 " +
                                   quoted(fs::path(SUITE_SOURCE_DIR) / "insolar/reflection/tests/data/curtain_walls.py") +
                                   " out.dxf 2>&1");
    EXPECT_EQ(m.status, 0) << m.output;
    std::istringstream in(m.output);
    for (std::string line; std::getline(in, line);) {
        EXPECT_NE(line.rfind("AUDIT", 0), 0u) << line;
        if (line.rfind("OTHER ", 0) == 0) {
            out.others.push_back(line.substr(6));
            continue;
        }
        Wall w;
        char layer[64] = "", glass[128] = "";
        if (std::sscanf(line.c_str(), "WALL %63s %lf %lf %lf %lf %lf %lf %lf %lf %lf %x %127s", layer, &w.x1, &w.y1,
                        &w.x2, &w.y2, &w.bulge, &w.w0, &w.w1, &w.elevation, &w.height, &w.flags, glass) == 12) {
            w.layer = layer;
            w.glass = glass;
            out.walls.push_back(w);
        }
    }
}

/// Runs `script` on the drawing `fixture` makes and reads the walls of the result.
Drawn run(const std::string& name, const std::string& fixture, const std::string& script) {
    Drawn out;
    const fs::path dir = fresh_dir("insolar-curtain-draw", name);
    python(dir, fixture);
    auto r = cadhost(dir, "site.dxf", script);
    out.status = r.status;
    out.output = r.output;
    read_back(dir, out);
    return out;
}

bool same(double a, double b) { return std::fabs(a - b) < kTol; }

/// The wall from (x1, y1) to (x2, y2), in that direction; null when there is none.
const Wall* find(const Drawn& r, double x1, double y1, double x2, double y2) {
    for (const Wall& w : r.walls)
        if (same(w.x1, x1) && same(w.y1, y1) && same(w.x2, x2) && same(w.y2, y2)) return &w;
    return nullptr;
}

std::string list(const Drawn& r) {
    std::ostringstream s;
    for (const Wall& w : r.walls)
        s << "\n  " << w.x1 << "," << w.y1 << " -> " << w.x2 << "," << w.y2 << " bulge " << w.bulge << " flags 0x"
          << std::hex << w.flags << std::dec << " elev " << w.elevation << " h " << w.height;
    return s.str();
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

constexpr const char* kStart = "起点或 [参考点(R)]<退出>: ";
constexpr const char* kNext = "直墙下一点或 [弧墙(A)/矩形画墙(E)/闭合(C)/回退(U)]<另一段>: ";
constexpr const char* kCorner = "另一个角点或 [直墙(L)/弧墙(A)]<取消>:";

TEST(DrawCurtainWalls, StraightChainClosesAndTakesBackItsLastPoint) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    {
        SCOPED_TRACE("close");
        const Drawn r = run("close", kEmptyMm, "DrawCurtainWalls\n0,0\n10000,0\n10000,8000\nC\n\n");
        ASSERT_EQ(r.status, 0) << r.output;
        ASSERT_EQ(r.walls.size(), 3u) << list(r);
        const Wall* walls[] = {find(r, 0, 0, 10000, 0), find(r, 10000, 0, 10000, 8000), find(r, 10000, 8000, 0, 0)};
        for (const Wall* w : walls) {
            ASSERT_NE(w, nullptr) << list(r);
            EXPECT_EQ(w->layer, "SUN_CURTWALL");
            EXPECT_EQ(w->flags, 0x800u);
            // Half of the 200 mm window thickness on each side, 24 m high from 0, plain glass.
            EXPECT_DOUBLE_EQ(w->w0, 100);
            EXPECT_DOUBLE_EQ(w->w1, 100);
            EXPECT_DOUBLE_EQ(w->elevation, 0);
            EXPECT_DOUBLE_EQ(w->height, 24000);
            EXPECT_EQ(w->glass, "普通玻璃");
            EXPECT_DOUBLE_EQ(w->bulge, 0);
        }
        // C ends the chain: the next question is a start point again, which Enter leaves.
        EXPECT_EQ(count(r.output, kStart), 2u) << r.output;
    }
    {
        SCOPED_TRACE("undo");
        // U after the second point takes back the second wall and that point: the next segment
        // starts at the first point.
        const Drawn r = run("undo", kEmptyMm, "DrawCurtainWalls\n0,0\n10000,0\n10000,8000\nU\n5000,-5000\n\n\n");
        ASSERT_EQ(r.status, 0) << r.output;
        ASSERT_EQ(r.walls.size(), 2u) << list(r);
        EXPECT_NE(find(r, 0, 0, 10000, 0), nullptr) << list(r);
        EXPECT_NE(find(r, 10000, 0, 5000, -5000), nullptr) << list(r);
    }
    {
        SCOPED_TRACE("undo twice, then a refused segment");
        // Each U takes back one wall; a segment shorter than the shortest wall makes nothing and
        // leaves no mark for a later U.
        const Drawn r = run("undo2", kEmptyMm,
                          "DrawCurtainWalls\n0,0\n10000,0\n10000,8000\n10000,8010\nU\nU\n0,9000\n\n\n");
        ASSERT_EQ(r.status, 0) << r.output;
        ASSERT_EQ(r.walls.size(), 1u) << list(r);
        EXPECT_NE(find(r, 0, 0, 0, 9000), nullptr) << list(r);
    }
}

TEST(DrawCurtainWalls, RectanglesRunCounterClockwiseFromTheirStart) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    {
        SCOPED_TRACE("E at the first point");
        const Drawn r = run("rect", kEmptyMm, "DrawCurtainWalls\n0,0\nE\n6000,4000\n\n");
        ASSERT_EQ(r.status, 0) << r.output;
        ASSERT_EQ(r.walls.size(), 4u) << list(r);
        EXPECT_NE(find(r, 0, 0, 6000, 0), nullptr) << list(r);
        EXPECT_NE(find(r, 6000, 0, 6000, 4000), nullptr) << list(r);
        EXPECT_NE(find(r, 6000, 4000, 0, 4000), nullptr) << list(r);
        EXPECT_NE(find(r, 0, 4000, 0, 0), nullptr) << list(r);
    }
    {
        SCOPED_TRACE("corner picked below and left of the start");
        const Drawn r = run("rect-sw", kEmptyMm, "DrawCurtainWalls\n6000,4000\nE\n0,0\n\n");
        ASSERT_EQ(r.walls.size(), 4u) << list(r);
        EXPECT_NE(find(r, 0, 0, 6000, 0), nullptr) << list(r);
        EXPECT_NE(find(r, 0, 4000, 0, 0), nullptr) << list(r);
    }
    {
        SCOPED_TRACE("E after a segment");
        // The chain ends; the next start is in rectangle mode and asks for the corner at once.
        const Drawn r = run("rect-after", kEmptyMm, "DrawCurtainWalls\n0,0\n5000,0\nE\n20000,0\n26000,4000\n\n");
        ASSERT_EQ(r.status, 0) << r.output;
        ASSERT_EQ(r.walls.size(), 5u) << list(r);
        EXPECT_NE(find(r, 0, 0, 5000, 0), nullptr) << list(r);
        EXPECT_NE(find(r, 26000, 0, 26000, 4000), nullptr) << list(r);
        EXPECT_EQ(count(r.output, kCorner), 1u) << r.output;
        EXPECT_EQ(count(r.output, kNext), 2u) << r.output;
    }
}

TEST(DrawCurtainWalls, ArcsByRadiusAndByThreePoints) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    struct Case {
        const char* name;
        const char* answers;   // the chord's end point, then the lines from the radius prompt on
        double angle;          // included angle expected; < 0: no wall
    };
    // After an arc the prompt is the straight one: Enter ends the chain, Enter the command. A
    // refused radius ends the chain at once.
    const Case cases[] = {
        {"radius 5000, chord 6000", "6000,0\nR\n5000\n\n\n", 2 * std::asin(0.6)},
        {"Enter keeps the remembered 5000", "6000,0\nR\n\n\n\n", 2 * std::asin(0.6)},
        {"chord of the diameter: a half circle", "10000,0\nR\n5000\n\n\n", M_PI},
        {"radius too small for the chord", "10000.1,0\nR\n5000\n\n", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "arc-" + std::to_string(&c - cases);
        const Drawn r = run(name, kEmptyMm, std::string("DrawCurtainWalls\n0,0\nA\n") + c.answers);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(count(r.output, kStart), 2u) << r.output;
        if (c.angle < 0) {
            EXPECT_TRUE(r.walls.empty()) << list(r);
            EXPECT_NE(r.output.find("半径值太小!"), std::string::npos) << r.output;
            continue;
        }
        ASSERT_EQ(r.walls.size(), 1u) << list(r);
        const Wall& w = r.walls[0];
        EXPECT_NEAR(4 * std::atan(std::fabs(w.bulge)), c.angle, 1e-9) << list(r);
        EXPECT_EQ(w.flags & 0x802u, 0x800u);
        EXPECT_EQ(count(r.output, kNext), 2u) << r.output;
    }
    {
        SCOPED_TRACE("Esc at the radius");
        const Drawn r = run("arc-esc", kEmptyMm, "DrawCurtainWalls\n0,0\nA\n6000,0\nR\n@ESC\n\n");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(r.walls.empty()) << list(r);
        EXPECT_EQ(count(r.output, kStart), 2u) << r.output;
    }
    {
        SCOPED_TRACE("three points");
        // Through (3000, -2000) the arc turns left from the start: it runs from the start. Through
        // (3000, 2000) it turns right: the curve runs from the end back, and the wall says so.
        const Drawn r = run("arc-3p", kEmptyMm,
                          "DrawCurtainWalls\n0,0\nA\n6000,0\n3000,-2000\n\n0,10000\nA\n6000,10000\n3000,12000\n\n\n");
        ASSERT_EQ(r.status, 0) << r.output;
        ASSERT_EQ(r.walls.size(), 2u) << list(r);
        // Three points on a circle of radius 3250 (centre 3000,1250 below, 3000,8750 above).
        const double angle = 2 * std::atan2(3000, 3250 - 2000);
        const Wall* left = find(r, 0, 0, 6000, 0);
        ASSERT_NE(left, nullptr) << list(r);
        EXPECT_EQ(left->flags, 0x800u);
        EXPECT_NEAR(4 * std::atan(left->bulge), angle, 1e-9);
        const Wall* right = find(r, 6000, 10000, 0, 10000);
        ASSERT_NE(right, nullptr) << list(r);
        EXPECT_EQ(right->flags, 0x802u);
        EXPECT_NEAR(4 * std::atan(right->bulge), angle, 1e-9);
    }
}

TEST(DrawCurtainWalls, CrossingsDivideAndOverlapsAreRefused) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    {
        SCOPED_TRACE("a wall across two walls");
        const Drawn r = run("cross", kEmptyMm,
                          "DrawCurtainWalls\n2000,-3000\n2000,3000\n\n4000,-3000\n4000,3000\n\n0,0\n6000,0\n\n\n");
        ASSERT_EQ(r.status, 0) << r.output;
        ASSERT_EQ(r.walls.size(), 7u) << list(r);
        for (double x : {2000.0, 4000.0}) {
            EXPECT_NE(find(r, x, -3000, x, 0), nullptr) << x << list(r);
            EXPECT_NE(find(r, x, 0, x, 3000), nullptr) << x << list(r);
        }
        EXPECT_NE(find(r, 0, 0, 2000, 0), nullptr) << list(r);
        EXPECT_NE(find(r, 2000, 0, 4000, 0), nullptr) << list(r);
        EXPECT_NE(find(r, 4000, 0, 6000, 0), nullptr) << list(r);
    }
    {
        SCOPED_TRACE("along a wall");
        // The same line again overlaps in height; on the first wall's top (24 m) it does not. Both
        // end on the first wall, so each ends its chain.
        const Drawn r = run("along", kEmptyMm,
                          "DrawCurtainWalls\n0,0\n10000,0\n\n2000,0\n8000,0\n@1047=24000\n2000,0\n8000,0\n\n");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(count(r.output, "不能与已有墙重叠!"), 1u) << r.output;
        ASSERT_EQ(r.walls.size(), 2u) << list(r);
        const Wall* top = find(r, 2000, 0, 8000, 0);
        ASSERT_NE(top, nullptr) << list(r);
        EXPECT_DOUBLE_EQ(top->elevation, 24000);
    }
    {
        SCOPED_TRACE("a segment ending on a wall");
        // The wall is made (dividing the one it meets) and the chain ends there.
        const Drawn r = run("onwall", kEmptyMm, "DrawCurtainWalls\n0,0\n0,10000\n\n5000,5000\n0,5000\n\n");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.walls.size(), 3u) << list(r);
        EXPECT_NE(find(r, 5000, 5000, 0, 5000), nullptr) << list(r);
        EXPECT_EQ(count(r.output, kStart), 3u) << r.output;
    }
}

const char* kOutlines = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = DRAWING_UNITS
msp = doc.modelspace()
# Clockwise: the walls must come out counter-clockwise.
msp.add_lwpolyline([(0, 0), (0, 10000), (20000, 10000), (20000, 0)], close=True,
                   dxfattribs={"layer": "SUN_BUILD", "elevation": 3000, "thickness": 9000})
msp.add_lwpolyline([(40000, 0), (50000, 0), (50000, 8000)], dxfattribs={"layer": "0"})
doc.saveas("site.dxf")
)";

std::string outline_fixture(int insunits) {
    std::string f = kOutlines;
    const std::string key = "DRAWING_UNITS";
    f.replace(f.find(key), key.size(), std::to_string(insunits));
    return f;
}

TEST(DrawCurtainWalls, OutlinesGiveWallsAlongTheirEdges) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    {
        SCOPED_TRACE("a slab with the height taken from it, then an open polyline");
        const Drawn r = run("outline", outline_fixture(4),
                          "TPoly2Slab\nW -1,-1 20001,10001\n\n"
                          "DrawCurtainWalls\n@1151=32792\n@1307\n10000,0\n@1307\n45000,0\n@CLOSE\n");
        ASSERT_EQ(r.status, 0) << r.output;
        ASSERT_EQ(r.walls.size(), 6u) << list(r);
        const double ccw[4][4] = {{0, 0, 20000, 0}, {20000, 0, 20000, 10000}, {20000, 10000, 0, 10000}, {0, 10000, 0, 0}};
        for (const auto& e : ccw) {
            const Wall* w = find(r, e[0], e[1], e[2], e[3]);
            ASSERT_NE(w, nullptr) << list(r);
            EXPECT_DOUBLE_EQ(w->elevation, 3000);
            EXPECT_DOUBLE_EQ(w->height, 9000);
        }
        // The open polyline: two walls, no closing one, with the panel's height.
        const Wall* a = find(r, 40000, 0, 50000, 0);
        const Wall* b = find(r, 50000, 0, 50000, 8000);
        ASSERT_NE(a, nullptr) << list(r);
        ASSERT_NE(b, nullptr) << list(r);
        EXPECT_DOUBLE_EQ(a->height, 24000);
        EXPECT_DOUBLE_EQ(a->elevation, 0);
    }
    {
        SCOPED_TRACE("metre drawing");
        // 200 mm of window thickness is 0.2 drawing units; the default height is 24 m.
        const Drawn r = run("outline-m", outline_fixture(6), "DrawCurtainWalls\n@1151=32792\n45000,0\n@CLOSE\n");
        ASSERT_EQ(r.status, 0) << r.output;
        ASSERT_EQ(r.walls.size(), 2u) << list(r);
        for (const Wall& w : r.walls) {
            EXPECT_DOUBLE_EQ(w.w0, 0.1);
            EXPECT_DOUBLE_EQ(w.w1, 0.1);
            EXPECT_DOUBLE_EQ(w.height, 24);
        }
    }
}

TEST(DrawCurtainWalls, PanelButtonsSteerTheWaitingPrompt) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    {
        SCOPED_TRACE("arc button at the straight prompt");
        const Drawn r = run("panel-arc", kEmptyMm, "DrawCurtainWalls\n0,0\n@1151=32785\n6000,0\nR\n5000\n\n\n");
        ASSERT_EQ(r.status, 0) << r.output;
        ASSERT_EQ(r.walls.size(), 1u) << list(r);
        EXPECT_NEAR(4 * std::atan(std::fabs(r.walls[0].bulge)), 2 * std::asin(0.6), 1e-9);
    }
    {
        SCOPED_TRACE("straight button at the rectangle prompt, glass type and height from the panel");
        const Drawn r = run("panel-straight", kEmptyMm,
                          "DrawCurtainWalls\n@1048=12000\n0,0\nE\n@1151=32789\n@1312=全反射玻璃\n@1151=32791\n"
                          "3000,0\n\n\n");
        ASSERT_EQ(r.status, 0) << r.output;
        ASSERT_EQ(r.walls.size(), 1u) << list(r);
        EXPECT_DOUBLE_EQ(r.walls[0].height, 12000);
        EXPECT_EQ(r.walls[0].glass, "全反射玻璃");
    }
    {
        SCOPED_TRACE("close box");
        // Two escapes: the waiting prompt and the next one end; the command is over.
        const Drawn r = run("panel-close", kEmptyMm, "DrawCurtainWalls\n0,0\n3000,0\n@CLOSE\nLINE\n0,0\n1,1\n\n");
        ASSERT_EQ(r.status, 0) << r.output;
        ASSERT_EQ(r.walls.size(), 1u) << list(r);
        ASSERT_EQ(r.others.size(), 1u);
        EXPECT_EQ(r.others[0].rfind("LINE", 0), 0u);
    }
}

TEST(DrawCurtainWalls, SampleDrawsARectangleAndAnArcBesideTheTower) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const fs::path dir = fresh_dir("insolar-curtain-draw", "sample");
    fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "samples" / "glass.dxf", dir / "glass.dxf");
    auto r = cadhost(dir, "glass.dxf", read_sample("glass_draw.scr"), fs::path(SUITE_SOURCE_DIR) / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    Drawn d;
    read_back(dir, d);
    ASSERT_EQ(d.walls.size(), 5u) << list(d);
    for (const Wall& w : d.walls) {
        EXPECT_EQ(w.glass, "镀膜玻璃");
        EXPECT_DOUBLE_EQ(w.height, 36000);
    }
    EXPECT_NE(find(d, -30000, 0, -15000, 0), nullptr) << list(d);
    const Wall* arc = find(d, 0, -15000, 30000, -15000);
    ASSERT_NE(arc, nullptr) << list(d);
    // A 30 m chord on a 20 m radius.
    EXPECT_NEAR(4 * std::atan(arc->bulge), 2 * std::asin(0.75), 1e-9);
    // The tower's four glass faces are still there.
    size_t faces = 0;
    for (const std::string& o : d.others) faces += o == "3DFACE SUN_CURTWALL";
    EXPECT_EQ(faces, 4u);
}

TEST(ToggleWallEndFlag, FlipsTheFlagOfWallsWithAFreeEnd) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    // A closed rectangle has no free end; the lone wall has two.
    const Drawn r = run("toggle", kEmptyMm,
                      "DrawCurtainWalls\n0,0\nE\n6000,4000\n@1151=32791\n20000,0\n25000,0\n\n\n"
                      "ToggleWallEndFlag\nALL\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(r.walls.size(), 5u) << list(r);
    for (const Wall& w : r.walls) {
        const bool lone = same(w.x1, 20000);
        EXPECT_EQ(w.flags, lone ? 0x880u : 0x800u) << list(r);
    }
}

}  // namespace

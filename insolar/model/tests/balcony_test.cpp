// TSunBalcony in cadhost: balconies of every kind, read back by ezdxf with their outline, elevation
// and the edges that carry a rail (rails=... one digit per edge, edge i from vertex i).
#include "cadhost_run.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>

namespace {

using namespace insolar_test;

const char* kEmpty = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.saveas("empty.dxf")
)";

const std::string kHead = "VSK_BALCONY layer=SUN_BALCONY colour=256 ";
const std::string kFlat = " rail=1000 railwidth=0 girder=0 slab=0 ref=SUN_GROUND ";

std::vector<std::string> balconies(const fs::path& dir) {
    auto lines = dump(dir);
    EXPECT_TRUE(starting(lines, "AUDIT").empty()) << lines.front();
    return starting(lines, "VSK_BALCONY");
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A wall line from (0,0) to (3000,0), projection 1500: the right side (y -1500) at first, the left
// after F. Edges of the right: start side, outer, end side, wall; of the left: wall, end side,
// outer, start side.
TEST(Balcony, RectangularKindsCarryTheirRailsOnEitherSide) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::string right = "pts=0,0,0;0,-1500,0;3000,-1500,0;3000,0,0";
    const std::string left = "pts=0,0,0;3000,0,0;3000,1500,0;0,1500,0";
    struct Case {
        const char* name;
        const char* button;   // empty: the first kind, 矩形三面阳台
        bool flip;
        std::string expected;
    };
    const Case cases[] = {
        {"凹阳台 right", "@5125=32896\n", false, "rails=0100 " + right},
        {"凹阳台 left", "@5125=32896\n", true, "rails=0010 " + left},
        {"矩形三面阳台 right", "", false, "rails=1110 " + right},
        {"矩形三面阳台 left", "", true, "rails=0111 " + left},
        {"阴角阳台 right", "@5125=32905\n", false, "rails=0110 " + right},
        {"阴角阳台 left", "@5125=32905\n", true, "rails=0110 " + left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("model", "balcony_rect");
        python(dir, kEmpty);
        auto r = cadhost(dir, "empty.dxf",
                         std::string("TSunBalcony\n") + c.button + "0,0\n" + (c.flip ? "F\n" : "") + "3000,0\n@ESC\n");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(balconies(dir), std::vector<std::string>{kHead + "elev=0" + kFlat + c.expected});
    }
}

TEST(Balcony, FloorsRepeatTheBalconyAndTheListingShowsTheKinds) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("model", "balcony_floors");
    python(dir, kEmpty);
    // Three floors 2900 apart from 600; a cancelled drag makes nothing and the start is asked again.
    auto r = cadhost(dir, "empty.dxf",
                     "TSunBalcony\n@重复层数=3\n@层高=2900\n@标高=600\n0,0\n@ESC\n0,0\n3000,0\n@ESC\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("5125 toolbar   {32896 \"凹阳台\" | 32906 \"矩形三面阳台\"* | 32905 \"阴角阳台\" | "
                            "32893 \"任意绘制\" | 32892 \"选择已有路径生成\"}"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(count(r.output, "\n阳台起点<退出>: "), 6) << r.output;
    const std::string pts = "rails=1110 pts=0,0,0;0,-1500,0;3000,-1500,0;3000,0,0";
    const std::vector<std::string> expected = {kHead + "elev=600" + kFlat + pts, kHead + "elev=3500" + kFlat + pts,
                                               kHead + "elev=6400" + kFlat + pts};
    EXPECT_EQ(balconies(dir), expected);
}

TEST(Balcony, AKindButtonRestartsThePromptAndEscOrTheCloseBoxEnds) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    for (const char* end : {"@ESC", "@CLOSE"}) {
        SCOPED_TRACE(end);
        fs::path dir = fresh_dir("model", "balcony_restart");
        python(dir, kEmpty);
        // The next line is a command again: the command has ended. The kind stays for the next run.
        auto r = cadhost(dir, "empty.dxf", std::string("TSunBalcony\n@5125=32893\n") + end + "\nTSunBalcony\n@ESC\n");
        ASSERT_EQ(r.status, 0) << r.output;
        const auto second = r.output.find("Command: TSunBalcony", r.output.find("Command: TSunBalcony") + 1);
        ASSERT_NE(second, std::string::npos) << r.output;
        EXPECT_EQ(count(r.output.substr(0, second), "\n起点<退出>: "), 1) << r.output;
        EXPECT_EQ(count(r.output.substr(second), "\n起点<退出>: "), 1) << r.output;
    }
}

// Kind 3, drawn paths. Arcs: through (2000, -1000) on a 4000 chord, bulge 0.5 to the right; by a
// radius of 2000 with the cursor left of the chord, a half circle the other way (bulge -1).
TEST(Balcony, DrawnPathsCloseAlongAWallAndBendTheirArcs) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        const char* path;   // after the start point (0,0)
        std::string expected;
    };
    const Case cases[] = {
        {"rectangle closed along a wall", "4000,0\n4000,1500\n0,1500\n\nY\n\n",
         "rails=1110 pts=0,0,0;4000,0,0;4000,1500,0;0,1500,0"},
        {"U does nothing after the first vertex and takes one back after three",
         "U\n4000,0\n4000,1500\nU\n0,1500\n\nY\n\n", "rails=110 pts=0,0,0;4000,0,0;0,1500,0"},
        {"a wall edge picked twice", "4000,0\n4000,1500\n0,1500\n\nY\n2000,0\n2000,-10\n\n",
         "rails=0110 pts=0,0,0;4000,0,0;4000,1500,0;0,1500,0"},
        {"arc through a point", "A\n4000,0\n2000,-1000\n4000,1500\n\nY\n\n",
         "rails=110 pts=0,0,0.5;4000,0,0;4000,1500,0"},
        // The half circle above makes the outline run clockwise: it is turned round from its first
        // vertex, so the closing edge, along the wall, becomes edge 0.
        {"arc by a radius bent to the cursor's side", "A\n4000,0\nR\n4000,2000\n4000,-1500\n\nY\n\n",
         "rails=011 pts=0,0,0;4000,-1500,0;4000,0,1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("model", "balcony_path");
        python(dir, kEmpty);
        auto r = cadhost(dir, "empty.dxf", std::string("TSunBalcony\n@5125=32893\n0,0\n") + c.path + "@ESC\n");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("\n是否认为两端点接邻一段直墙"), std::string::npos) << r.output;
        EXPECT_EQ(balconies(dir), std::vector<std::string>{kHead + "elev=0" + kFlat + c.expected}) << r.output;
    }
}

// Kind 4 on existing curves: a closed rectangle (no question; its top edge along a wall), a single
// line (closed, it has no area: dropped, the line stays) and a 3D polyline (no outline).
TEST(Balcony, ExistingCurvesGiveWayToBalconiesOrAreRefused) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("model", "balcony_curve");
    python(dir, R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
msp = doc.modelspace()
msp.add_lwpolyline([(0, 0), (4000, 0), (4000, 1500), (0, 1500)], close=True)
msp.add_line((0, 5000), (4000, 5000))
msp.add_polyline3d([(0, 9000, 0), (4000, 9000, 500), (4000, 10000, 0)])
doc.saveas("curves.dxf")
)");
    auto r = cadhost(dir, "curves.dxf",
                     "TSunBalcony\n@5125=32892\n2000,0\n2000,1500\n\n2000,5000\nY\n2000,9000\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(count(r.output, "\n是否认为两端点接邻一段直墙"), 1) << r.output;
    EXPECT_NE(r.output.find("\n无效的选择!"), std::string::npos) << r.output;
    auto lines = dump(dir);
    EXPECT_EQ(starting(lines, "VSK_BALCONY"),
              std::vector<std::string>{kHead + "elev=0" + kFlat + "rails=1101 pts=0,0,0;4000,0,0;4000,1500,0;0,1500,0"});
    EXPECT_TRUE(starting(lines, "LWPOLYLINE").empty());
    EXPECT_EQ(starting(lines, "LINE").size(), 1u);
    EXPECT_EQ(starting(lines, "POLYLINE").size(), 1u);
}

/// "row,col text" of the cells of the `n`th table (from 0) of read_sheet.py's listing.
std::vector<std::string> table(const std::string& listing, int n) {
    std::vector<std::string> cells;
    std::istringstream in(listing);
    int at = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("TABLE ", 0) == 0) ++at;
        else if (at == n && !line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) cells.push_back(line);
    }
    return cells;
}

/// The text of the cell at `where` ("row,col"), without its colour flag.
std::string cell(const std::vector<std::string>& cells, const std::string& where) {
    for (const auto& c : cells)
        if (c.rfind(where + " ", 0) == 0) return c.substr(c.find(' ', where.size() + 1) + 1);
    return "missing " + where;
}

// The bundled sample: samples/road.scr, then samples/balcony.scr, as scripts/demo runs them. The
// window table of 3# before and after: window 2 lies under the first balcony, 3600 deep, one
// floor above its sill. At noon on the winter solstice in Beijing the sun stands 26.6 degrees high
// (90 - 39.95 - 23.44): its ray from the sill rises 1800 over 3600, under the balcony's floor
// (1500 above the sill) from 3000 out, so the window loses the sun around noon.
TEST(Balcony, SampleBalconiesShadeTheWindowsBelowThemAtWinterNoon) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const fs::path source(SUITE_SOURCE_DIR);
    fs::path dir = fresh_dir("model", "sample_balcony");
    fs::copy_file(source / "samples/road.dxf", dir / "road.dxf");
    auto r = cadhost(dir, "road.dxf", read_sample("road.scr") + read_sample("balcony.scr"), source / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    auto lines = dump(dir);
    EXPECT_TRUE(starting(lines, "AUDIT").empty()) << lines.front();
    auto balconies = starting(lines, "VSK_BALCONY");
    ASSERT_EQ(balconies.size(), 18u);
    EXPECT_EQ(balconies[0], kHead + "elev=3000" + kFlat +
                                "rails=1110 pts=2000,40000,0;2000,36400,0;8000,36400,0;8000,40000,0 xdata=[1000:,1000:现状]");
    auto listing = platform::run_command("cd " + quoted(dir) + " && /usr/bin/python3 " +
                                         quoted(source / "insolar/analysis/tests/data/read_sheet.py") + " out.dxf 2>&1");
    ASSERT_EQ(listing.status, 0) << listing.output;
    auto before = table(listing.output, 0), after = table(listing.output, 1);
    // Window 2 (row 3), against its own group 现状: all day before, not around noon after.
    EXPECT_EQ(cell(before, "3,3"), "09:00～15:00");
    EXPECT_EQ(cell(before, "3,4"), "06:00");
    const std::string periods = cell(after, "3,3");
    EXPECT_EQ(periods.find("12:00"), std::string::npos) << periods;
    EXPECT_LT(cell(after, "3,4"), "06:00");   // clock texts of one width compare as times
    EXPECT_NE(periods.find("|"), std::string::npos) << periods;   // lit before and after the balcony's shade
}

}  // namespace

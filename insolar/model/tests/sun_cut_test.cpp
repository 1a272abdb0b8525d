// TSunCut, TSunCutter and the cutter's edit handler in cadhost on drawings made by ezdxf, read back
// by ezdxf: slab heights against surface heights computed here from the faces as ezdxf reads them,
// grid cells against the slab they come from, and the cutters' stored fields.
#include "cadhost_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace insolar_test;

/// The drawing's start: millimetres, the building layer and the names application; `building`
/// draws an extruded closed rectangle that TPoly2Slab makes a slab.
const char* kHead = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.appids.new("_INSOLAR")
msp = doc.modelspace()
def building(x0, y0, x1, y1, base, height, name=None):
    p = msp.add_lwpolyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], close=True,
                           dxfattribs={"layer": "SUN_BUILD", "elevation": base, "thickness": height})
    if name:
        p.set_xdata("_INSOLAR", [(1000, name), (1000, "A组"), (1070, 0), (1070, 0)])
)";

/// The slab line of dump() for a rectangle building, without its area.
std::string slab(const std::string& box, double base, double height, int colour = 256) {
    char text[160];
    std::snprintf(text, sizeof text, "VSK_SLAB layer=SUN_BUILD colour=%d elev=%g height=%g", colour, base, height);
    return std::string(text) + " nodes=4 box=" + box;
}

/// The slab lines of out.dxf with their areas cut out (kept by grid tests on their own).
std::vector<std::string> slabs(const fs::path& dir) {
    auto lines = dump(dir);
    EXPECT_TRUE(starting(lines, "AUDIT").empty()) << lines.front();
    std::vector<std::string> out;
    for (std::string l : starting(lines, "VSK_SLAB")) {
        const auto a = l.find(" area="), b = l.find(" box=");
        if (a != std::string::npos && b != std::string::npos) l.erase(a, b - a);
        out.push_back(l);
    }
    return out;
}

/// Five buildings under a level 3D face at 45000 (A lowered, B lower already, D too close under
/// it), one outside every face (C), one partly under a sloping pair of triangles (E), and a vertical
/// face over A that must count for nothing.
const char* kCutDrawing = R"(
building(0, 0, 10000, 10000, 0, 60000)          # A
building(20000, 0, 30000, 10000, 0, 20000)      # B
building(200000, 0, 210000, 10000, 0, 60000)    # C
building(40000, 0, 50000, 10000, 44800, 10000)  # D
building(110000, 5000, 140000, 15000, 0, 90000) # E
msp.add_3dface([(-5000, -5000, 45000), (55000, -5000, 45000), (55000, 15000, 45000), (-5000, 15000, 45000)])
msp.add_3dface([(5000, 0, 0), (5000, 10000, 0), (5000, 10000, 1000), (5000, 0, 1000)])
def z(x, y): return 40000 + 0.2 * (x - 100000) + 0.1 * y
c = [(100000, 0), (130000, 0), (130000, 20000), (100000, 20000)]
msp.add_3dface([(x, y, z(x, y)) for x, y in (c[0], c[1], c[2], c[2])])
msp.add_3dface([(x, y, z(x, y)) for x, y in (c[0], c[2], c[3], c[3])])
doc.saveas("cut.dxf")
)";

/// The lowest height of the non-vertical faces of cut.dxf (as ezdxf reads them) along the outline
/// of E, sampled every 10 units, less 300.
const char* kExpectedE = R"(
doc = ezdxf.readfile("cut.dxf")
faces = [[tuple(f.dxf.get(k)) for k in ("vtx0", "vtx1", "vtx2", "vtx3")] for f in doc.modelspace().query("3DFACE")]
def heights(x, y):
    for f in faces:
        (ax, ay, az), (bx, by, bz), (cx, cy, cz) = f[0], f[1], f[2]
        d = (by - cy) * (ax - cx) + (cx - bx) * (ay - cy)
        if abs(d) < 1e-9:
            continue   # vertical in plan
        l1 = ((by - cy) * (x - cx) + (cx - bx) * (y - cy)) / d
        l2 = ((cy - ay) * (x - cx) + (ax - cx) * (y - cy)) / d
        if min(l1, l2, 1 - l1 - l2) >= -1e-9:
            yield l1 * az + l2 * bz + (1 - l1 - l2) * cz
corners = [(110000, 5000), (140000, 5000), (140000, 15000), (110000, 15000)]
zs = []
for (x0, y0), (x1, y1) in zip(corners, corners[1:] + corners[:1]):
    n = int(max(abs(x1 - x0), abs(y1 - y0)) / 10)
    for i in range(n + 1):
        zs += list(heights(x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n))
print("%.3f" % (min(zs) - 300))
)";

TEST(SunCut, LowersEachSlabTo300BelowTheLowestSurfaceAboveItsOutline) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("model", "suncut");
    python(dir, std::string(kHead) + kCutDrawing);
    const double e_height = std::atof(python(dir, kExpectedE).c_str());
    EXPECT_NEAR(e_height, 42200, 1e-6);   // at the corner (110000, 5000): 40000 + 2000 + 500 - 300
    auto r = cadhost(dir, "cut.dxf", "TPoly2Slab\nALL\n\nTSunCut\nALL\n\nALL\n\nN\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\n1个建筑与切割面的距离不足300"), std::string::npos) << r.output;
    EXPECT_EQ(slabs(dir), (std::vector<std::string>{
                              slab("0,0,10000,10000", 0, 44700),
                              slab("20000,0,30000,10000", 0, 20000),
                              slab("200000,0,210000,10000", 0, 60000),
                              slab("40000,0,50000,10000", 44800, 10000),
                              slab("110000,5000,140000,15000", 0, e_height),
                          }));
}

TEST(SunCut, VerticalFacesOnlyOrAnEscapeAtTheGridSizeChangeNothing) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        const char* faces;
        const char* answers;
    } cases[] = {
        {"vertical", "msp.add_3dface([(5000, 0, 0), (5000, 10000, 0), (5000, 10000, 90000), (5000, 0, 90000)])\n", "N\n"},
        {"escape", "msp.add_3dface([(-5000, -5000, 45000), (55000, -5000, 45000), (55000, 15000, 45000), (-5000, 15000, 45000)])\n",
         "Y\n@ESC\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("model", std::string("suncut-") + c.name);
        python(dir, std::string(kHead) + "building(0, 0, 20000, 10000, 0, 60000)\n" + c.faces + "doc.saveas('cut.dxf')\n");
        auto r = cadhost(dir, "cut.dxf", std::string("TPoly2Slab\nALL\n\nTSunCut\nALL\n\nALL\n\n") + c.answers);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(slabs(dir), std::vector<std::string>{slab("0,0,20000,10000", 0, 60000)});
    }
}

TEST(SunCut, GridCellsReplaceTheSlabCarryItsDataAndAreLoweredEachOnItsOwn) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("model", "suncut-grid");
    // The level face at 45000 covers the slab's west half only; the east half lies under nothing.
    python(dir, std::string(kHead) + "building(0, 0, 20000, 10000, 0, 60000, '1#')\n"
                "msp.add_3dface([(-5000, -5000, 45000), (10000, -5000, 45000), (10000, 15000, 45000), (-5000, 15000, 45000)])\n"
                "doc.saveas('cut.dxf')\n");
    auto r = cadhost(dir, "cut.dxf", "TPoly2Slab\nALL\n\nTSunCut\nALL\n\nALL\n\nY\n5000\n");
    ASSERT_EQ(r.status, 0) << r.output;
    auto lines = dump(dir);
    EXPECT_TRUE(starting(lines, "AUDIT").empty()) << lines.front();
    auto cells = starting(lines, "VSK_SLAB");
    ASSERT_EQ(cells.size(), 8u) << r.output;
    double area = 0;
    for (const std::string& cell : cells) {
        SCOPED_TRACE(cell);
        EXPECT_NE(cell.find("layer=SUN_BUILD colour=2 elev=0 "), std::string::npos);
        EXPECT_NE(cell.find(" xdata=[1000:1#,1000:A组"), std::string::npos);
        double x0, y0, x1, y1;
        ASSERT_EQ(std::sscanf(cell.c_str() + cell.find(" box=") + 5, "%lf,%lf,%lf,%lf", &x0, &y0, &x1, &y1), 4);
        EXPECT_LE(x1 - x0, 5000 + 1e-6);
        EXPECT_LE(y1 - y0, 5000 + 1e-6);
        area += std::atof(cell.c_str() + cell.find(" area=") + 6);
        // Cells west of x = 10000 lie under the face, and so does the west edge of the next column.
        const double height = x0 <= 10000 ? 44700 : 60000;
        EXPECT_NE(cell.find(" height=" + std::to_string(static_cast<int>(height)) + " "), std::string::npos);
    }
    EXPECT_NEAR(area, 2e8, 8);
}

/// cadhost on `drawing` in `dir` at a pseudo-terminal with the plug-in loaded, typing the keys of
/// each step once the screen shows its text (see pty_session.py); the screen as the user saw it.
platform::CommandResult at_terminal(const fs::path& dir, const std::string& drawing,
                                    const std::vector<std::pair<std::string, std::string>>& steps) {
    std::string cmd = "cd " + quoted(dir) + " && CADHOST_REGISTRY=" + quoted(dir / "registry.reg") +
                      " XDG_CONFIG_HOME=" + quoted(dir / "config") + " CADHOST_SUPPORT_DIR=" + quoted(dir / "config") +
                      " /usr/bin/python3 " + quoted(fs::path(SUITE_SOURCE_DIR) / "platform/host/tests/editor/pty_session.py") +
                      " " CADHOST_PROGRAM " --load insolar " + drawing + " --out out.dxf --steps";
    for (const auto& [wait_for, keys] : steps) cmd += " '" + wait_for + "' '" + keys + "'";
    return platform::run_command(cmd + " 2>&1");
}

TEST(SunCut, AtATerminalTheGridSizeRefusesZeroAndNegativeSizesAndAsksAgain) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("model", "suncut-grid-terminal");
    python(dir, std::string(kHead) + "building(0, 0, 20000, 10000, 0, 60000)\n"
                "msp.add_3dface([(-5000, -5000, 45000), (25000, -5000, 45000), (25000, 15000, 45000), (-5000, 15000, 45000)])\n"
                "doc.saveas('cut.dxf')\n");
    auto r = at_terminal(dir, "cut.dxf",
                         {{"default @OK]", "\\r"},   // no settings of a last analysis yet: the defaults
                          {"Command: ", "TPoly2Slab\\r"}, {"轮廓:", "ALL\\r"}, {"轮廓:", "\\r"},
                          {"Command: ", "TSunCut\\r"}, {"圆锥面:", "ALL\\r"}, {"圆锥面:", "\\r"},
                          {"的建筑:", "ALL\\r"}, {"的建筑:", "\\r"}, {"<Y>:", "Y\\r"},
                          {"请输入网格大小", "0\\r"}, {"Value must be nonzero.", "-5000\\r"},
                          {"Value must be positive.", "5000\\r"}, {"Command: ", "QUIT\\r"}});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("EXIT 0"), std::string::npos) << r.output;
    auto lines = dump(dir);
    EXPECT_TRUE(starting(lines, "AUDIT").empty()) << lines.front();
    auto cells = starting(lines, "VSK_SLAB");
    EXPECT_EQ(cells.size(), 8u) << r.output;
    for (const std::string& cell : cells) EXPECT_NE(cell.find(" colour=2 elev=0 height=44700 "), std::string::npos) << cell;
}

/// The stored fields of every cutter of out.dxf: "calc=H start=S end=E line=x,y;x,y", after the
/// audit's error count.
std::vector<std::string> cutters(const fs::path& dir) {
    auto out = python(dir, R"(
doc = ezdxf.readfile("out.dxf")
print("audit", len(doc.audit().errors))
for e in doc.modelspace().query("VSK_SUN_CUTTER"):
    v = {}
    pts = []
    for t in e.xtags.get_subclass("TDbSunCutter"):
        if t.code == 10:
            pts.append("%g,%g" % (t.value[0], t.value[1]))
        else:
            v.setdefault(t.code, t.value)
    print("calc=%g start=%g end=%g line=%s" % (v[46], v[44], v[45], ";".join(pts)))
)");
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

TEST(SunCutter, PlacesCuttersOnWallEdgesAndTwoPointsAndRefusesANorthFacingLine) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("model", "suncutter");
    python(dir, std::string(kHead) + "building(0, 0, 20000, 10000, 3000, 30000)\ndoc.saveas('site.dxf')\n");
    // Wall mode by its button while the first point is asked; then the south edge; @ESC ends the
    // command. The second run starts in wall mode again, goes back to two points and draws the
    // same east-west line both ways: one faces north and is refused.
    auto r = cadhost(dir, "site.dxf",
                     "TPoly2Slab\nALL\n\n"
                     "TSunCutter\n@1492=32797\n10000,0\n@ESC\n"
                     "TSunCutter\n@1492=32794\n0,-30000\n10000,-30000\n10000,-30000\n0,-30000\n@ESC\n",
                     fs::path(SUITE_SOURCE_DIR) / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    std::size_t refused = 0;
    for (std::size_t at = 0; (at = r.output.find("\n参数无效!", at)) != std::string::npos; ++at) ++refused;
    EXPECT_EQ(refused, 1u) << r.output;
    auto lines = cutters(dir);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "audit 0");
    ASSERT_EQ(lines.size(), 3u) << r.output;
    EXPECT_EQ(lines[1], "calc=3900 start=660 end=780 line=0,0;20000,0") << r.output;
    EXPECT_EQ(lines[2].substr(0, 26), "calc=900 start=660 end=780") << r.output;
}

// Once a script stops on bad input every prompt fails at once: the command ends instead of asking
// again for ever, in each mode.
TEST(SunCutter, EndsWhenTheScriptStopsOnBadInputAtAnyModesPrompt) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const struct {
        const char* name;
        const char* mode;
        const char* prompt;
    } cases[] = {{"two points", "@1492=32794\n", "\n起点<退出>:"},
                 {"sunlight window", "@1492=32796\n", "\n请选择日照窗:"},
                 {"wall edge", "@1492=32797\n", "\n请点取外墙线<退出>:"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("model", std::string("suncutter-stop-") + c.name);
        python(dir, std::string(kHead) + "building(0, 0, 20000, 10000, 3000, 30000)\ndoc.saveas('site.dxf')\n");
        auto r = cadhost(dir, "site.dxf", std::string("TPoly2Slab\nALL\n\nTSunCutter\n") + c.mode + "abc\n",
                         fs::path(SUITE_SOURCE_DIR) / "support");
        EXPECT_NE(r.status, 0) << "the script stopped";
        const std::size_t bad = r.output.find("abc");
        ASSERT_NE(bad, std::string::npos) << r.output.substr(0, 4000);
        EXPECT_EQ(r.output.find(c.prompt, bad), std::string::npos) << r.output.substr(0, 4000);
        EXPECT_LT(r.output.size(), 100000u);
    }
}

TEST(SunCutter, VskEditRunsThePanelOnACutterAndKeepsItWhenCancelledOrGivenAnInvalidRange) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("model", "suncutter-edit");
    python(dir, std::string(kHead) + "doc.saveas('site.dxf')\n");
    // One of the two directions faces south and is kept; then a cancel, an edit of the height and
    // an edit to 05:00-06:00, before sunrise, which must change nothing (the height included).
    auto r = cadhost(dir, "site.dxf",
                     "TSunCutter\n0,-30000\n10000,-30000\n10000,-30000\n0,-30000\n@ESC\n"
                     "VSKEDIT\n5000,-30000\n@1180=2500\n@CANCEL\n"
                     "VSKEDIT\n5000,-30000\n@1180=1500\n@OK\n"
                     "VSKEDIT\n5000,-30000\n@1180=2000\n@1245=05:00\n@1246=06:00\n@OK\n",
                     fs::path(SUITE_SOURCE_DIR) / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\n时间无效!"), std::string::npos) << r.output;
    auto lines = cutters(dir);
    ASSERT_EQ(lines.size(), 2u) << r.output;
    EXPECT_EQ(lines[0], "audit 0");
    EXPECT_EQ(lines[1].substr(0, 27), "calc=1500 start=660 end=780") << r.output;
}

TEST(SunCutter, VskEditSaysSoForAnEntityWithoutAnEditHandler) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("model", "suncutter-edit-slab");
    python(dir, std::string(kHead) + "building(0, 0, 20000, 10000, 0, 30000)\ndoc.saveas('site.dxf')\n");
    auto r = cadhost(dir, "site.dxf", "TPoly2Slab\nALL\n\nVSKEDIT\n10000,0\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\n该对象没有编辑方法!"), std::string::npos) << r.output;
}

TEST(SunCutter, SampleCutterSpansAWindowAtItsHeightAndCutsTheBuildingSouthOfIt) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("model", "suncutter-sample");
    const fs::path source(SUITE_SOURCE_DIR);
    fs::copy_file(source / "samples/road.dxf", dir / "road.dxf");
    // 1180 holds 5000 when the window is picked: the window's own height counts.
    std::string script = read_sample("cutter.scr");
    script.replace(script.find("@1492=32796\n"), 12, "@1180=5000\n@1492=32796\n");
    auto r = cadhost(dir, "road.dxf", read_sample("road.scr") + script, source / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    auto lines = cutters(dir);
    ASSERT_EQ(lines.size(), 2u) << r.output;
    EXPECT_EQ(lines[0], "audit 0");
    // The window's test points: 1800 apart along the facade (the standard limits no
    // width), at the window's elevation, in front of the wall at y = 40000.
    double calc = 0, start = 0, end = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "calc=%lf start=%lf end=%lf line=%lf,%lf;%lf,%lf", &calc, &start, &end, &x0,
                          &y0, &x1, &y1), 7) << lines[1];
    EXPECT_NEAR(std::hypot(x1 - x0, y1 - y0), 1800, 1e-6);
    EXPECT_NEAR(y0, y1, 1e-6);
    EXPECT_LT(y0, 40000);
    // The pick takes the top one of the six stacked windows; each stands 1500 above its floor.
    EXPECT_EQ(calc, 16500);
    auto slabs = starting(dump(dir), "VSK_SLAB");
    ASSERT_FALSE(slabs.empty());
    // 1# was 54000 high; the cutter's surface is lower over it.
    EXPECT_EQ(slabs[0].find("height=54000"), std::string::npos) << slabs[0];
    EXPECT_NE(slabs[0].find("xdata=[1000:1#"), std::string::npos) << slabs[0];
}

}  // namespace

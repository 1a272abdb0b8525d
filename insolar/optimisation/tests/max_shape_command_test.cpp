// The envelope search command TMaxShape run by scripts in cadhost with the insolar plug-in, on
// drawings that ezdxf makes and reads back: escapes that change nothing, outlines that are skipped,
// the height prompt in metre drawings, and a run of three passes whose slabs are checked against
// the outlines' geometry.
#include "cadhost_run.h"

#include <gtest/gtest.h>

#include <cctype>

#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;

/// Six south-facing windows (_SUNWD on SUN_WINDOW) along y = 30 m at two heights, an existing
/// slab building to the south-west (24 m, on SUN_BUILD), two proposed outlines (20 x 10 m and 15 x 15 m), an open
/// polyline, a polyline of one vertex, and the red line (60 x 30 m); lengths times `u`.
std::string site(double u, int insunits) {
    return "u = " + std::to_string(u) + "\n" + "insunits = " + std::to_string(insunits) + "\n" + R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = insunits
doc.layers.add("SUN_WINDOW")
doc.layers.add("SUN_BUILD")
doc.blocks.new("_SUNWD").add_lwpolyline([(-0.5, 0), (0.5, 0), (0.5, 1), (-0.5, 1)], close=True)
msp = doc.modelspace()
for x in (5000, 15000, 30000):
    for z in (1500, 7500):
        msp.add_blockref("_SUNWD", (x * u, 30000 * u, z * u),
                         dxfattribs={"layer": "SUN_WINDOW", "xscale": 1500 * u, "yscale": 200 * u, "zscale": 1500 * u})
def rect(x0, y0, x1, y1, **attribs):
    return msp.add_lwpolyline([(x0 * u, y0 * u), (x1 * u, y0 * u), (x1 * u, y1 * u), (x0 * u, y1 * u)], close=True,
                              dxfattribs=attribs)
rect(-30000, -5000, -20000, 5000, layer="SUN_BUILD", thickness=24000 * u)
rect(0, 0, 20000, 10000)
rect(25000, -5000, 40000, 10000)
msp.add_lwpolyline([(45000 * u, 0), (50000 * u, 0), (50000 * u, 5000 * u)])
msp.add_lwpolyline([(52000 * u, 2000 * u)], close=True)
rect(-5000, -10000, 55000, 20000)
doc.saveas("site.dxf")
)";
}

class MaxShapeCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
        dir_ = fresh_dir("insolar-optimisation-command", ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "support" / "zone.dbf", dir_ / "config" / "cadhost" / "zone.dbf");
    }
    void draw(double u = 1, int insunits = 4) { python(dir_, site(u, insunits)); }
    platform::CommandResult run(const std::string& script) { return cadhost(dir_, "site.dxf", script); }
    fs::path dir_;
};

/// The selections up to the red line in millimetres: all windows, the existing building, outline A
/// at 30 m on base 0, outline B at 45 m on base 1 m.
const char* kSelections =
    "TMaxShape\nALL\n\n-25000,-5000\n\n10000,0\n\n30000\n0\n32500,-5000\n\n45000\n1000\n\n";

TEST_F(MaxShapeCommandTest, EscapesAndEmptySelectionsChangeNothing) {
    draw();
    const std::vector<std::string> before = dump(dir_, "site.dxf");
    struct Case {
        const char* name;
        std::string script;
        std::string last_prompt;   // the prompt the command reached; none after it
    } cases[] = {
        {"escape at the window prompt", "TMaxShape\n@ESC\n", "请选择需要分析的日照窗<退出>:"},
        {"escape at the existing buildings", "TMaxShape\nALL\n\n@ESC\n", "请选择可能造成遮挡的已建建筑:"},
        {"enter at the first outline prompt", "TMaxShape\nALL\n\n\n\n", "请选择拟建建筑平面轮廓线<退出>:"},
        {"escape at the height", "TMaxShape\nALL\n\n\n10000,0\n\n@ESC\n", "请输入拟建建筑最大高度<100000>:"},
        {"escape at the base elevation", "TMaxShape\nALL\n\n\n10000,0\n\n30000\n@ESC\n", "请输入拟建建筑底标高<0>:"},
        {"only an open polyline and one of a single vertex", "TMaxShape\nALL\n\n\n47500,0\n52000,2000\n\n30000\n0\n\n",
         "请输入拟建建筑底标高<0>:"},
        {"escape at the red line", std::string(kSelections) + "@ESC\n", "请选择拟建建筑规划范围(红线)<退出>:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run(c.script);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(c.last_prompt), std::string::npos) << r.output;
        if (c.last_prompt.find("红线") == std::string::npos) {
            EXPECT_EQ(r.output.find("红线"), std::string::npos) << "ended before the red line: " << r.output;
        }
        EXPECT_EQ(dump(dir_, "out.dxf"), before);
    }
}

TEST_F(MaxShapeCommandTest, AMetreDrawingShowsAndStoresHeightsInMetres) {
    draw(0.001, 6);
    // The first run stores 50 m; the second shows it as its default.
    auto r = run("TMaxShape\nALL\n\n\n10,0\n\n50\n@ESC\nTMaxShape\nALL\n\n\n10,0\n\n@ESC\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const auto first = r.output.find("请输入拟建建筑最大高度<100>:");
    ASSERT_NE(first, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("请输入拟建建筑最大高度<50>:", first), std::string::npos) << r.output;
}

/// The fields of a dumped slab line.
struct Slab {
    std::string layer;
    int colour = 0;
    double elevation = 0, height = 0, area = 0;
};

std::vector<Slab> slabs_of(const std::vector<std::string>& lines) {
    std::vector<Slab> out;
    const std::regex re(R"(VSK_SLAB layer=(\S+) colour=(\d+) elev=(\S+) height=(\S+) nodes=\d+ area=(\S+))");
    for (const auto& l : starting(lines, "VSK_SLAB")) {
        std::smatch m;
        if (!std::regex_search(l, m, re)) {
            ADD_FAILURE() << l;
            continue;
        }
        out.push_back({m[1], std::stoi(m[2]), std::stod(m[3]), std::stod(m[4]), std::stod(m[5])});
    }
    return out;
}

TEST_F(MaxShapeCommandTest, ThreePassesLeaveOneSlabPerUnitOverTheOutlines) {
    draw();
    // Dialog OK, then: on after the initialisation pass, on after the first generation, end after
    // the second.
    auto r = run(std::string(kSelections) + "25000,20000\n\n\n\n@1\n");
    ASSERT_EQ(r.status, 0) << r.output;
    // After each of the three passes the panel is listed again with what the pass showed: the 17
    // units in place of the empty label it opened with, and from the first generation on (the
    // initialisation judges no candidate) the floor-area ratio.
    std::size_t listed = 0, ratios = 0;
    for (std::size_t at = r.output.find("\"单元数量:17\""); at != std::string::npos; at = r.output.find("\"单元数量:17\"", at + 1))
        ++listed;
    for (std::size_t at = r.output.find("\"当前容积率:"); at != std::string::npos; at = r.output.find("\"当前容积率:", at + 1))
        ratios += std::isdigit(static_cast<unsigned char>(r.output[at + std::string("\"当前容积率:").size()])) ? 1 : 0;
    EXPECT_EQ(listed, 3u) << r.output;
    EXPECT_EQ(ratios, 2u) << r.output;
    const std::vector<std::string> lines = dump(dir_, "out.dxf");
    EXPECT_TRUE(starting(lines, "AUDIT").empty()) << lines.front();
    const std::vector<Slab> slabs = slabs_of(lines);
    // 4 x 2 cells of A, 3 x 3 of B: rewritten in place after every pass, never added again.
    ASSERT_EQ(slabs.size(), 17u) << r.output;
    double area_a = 0, area_b = 0;
    for (const Slab& s : slabs) {
        EXPECT_EQ(s.layer, "SUN_BUILD");
        EXPECT_EQ(s.colour, 2);
        ASSERT_TRUE(s.elevation == 0 || s.elevation == 1000) << s.elevation;
        const double top = s.elevation == 0 ? 30000 : 45000;
        EXPECT_GE(s.height, 0);
        EXPECT_LE(s.height, top);
        (s.elevation == 0 ? area_a : area_b) += s.area;
    }
    EXPECT_NEAR(area_a, 20000.0 * 10000.0, 1);
    EXPECT_NEAR(area_b, 15000.0 * 15000.0, 1);
    // The red line is red now; the other polylines keep their colour.
    std::vector<std::string> red;
    for (const auto& l : starting(lines, "LWPOLYLINE"))
        if (l.find("colour=1 ") != std::string::npos) red.push_back(l);
    EXPECT_EQ(red.size(), 1u);
}

TEST_F(MaxShapeCommandTest, CopiesAfterEveryPassKeepTheOldOnesAndAFailedCopyCostsOnlyItself) {
    draw();
    // "自动保存每次优化结果" on, then OK; three passes.
    const std::string script = std::string(kSelections) + "25000,20000\n@1304=1\n\n\n\n@1\n";
    auto r = run(script);
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* copy : {"site_0.dxf", "site_1.dxf", "site_2.dxf"}) {
        SCOPED_TRACE(copy);
        ASSERT_TRUE(fs::exists(dir_ / copy)) << r.output;
        const std::vector<std::string> lines = dump(dir_, copy);
        EXPECT_TRUE(starting(lines, "AUDIT").empty()) << lines.front();
        EXPECT_EQ(slabs_of(lines).size(), 17u);
    }
    EXPECT_FALSE(fs::exists(dir_ / "site_0.bak"));
    // Nothing is left of the staging.
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().string().find("staging"), std::string::npos) << entry.path();

    // Again: the earlier copies are kept as .bak; where pass 1's copy cannot go (a folder holds its
    // name and its backup's), that copy fails with the message and the search goes on.
    fs::remove(dir_ / "site_1.dxf");
    fs::create_directories(dir_ / "site_1.dxf" / "held");
    fs::create_directories(dir_ / "site_1.bak" / "held");
    r = run(script);
    ASSERT_EQ(r.status, 0) << r.output;
    // The message names the copy by its whole path, in the drawing's folder.
    const std::string folder = fs::weakly_canonical(dir_).string() + "/";
    EXPECT_NE(r.output.find("\n保存" + folder + "site_1.dxf失败!"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("site_0.dxf失败!"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(dir_ / "site_0.bak"));
    EXPECT_TRUE(fs::exists(dir_ / "site_2.bak"));
    EXPECT_TRUE(fs::is_directory(dir_ / "site_1.dxf"));
    EXPECT_EQ(slabs_of(dump(dir_, "site_2.dxf")).size(), 17u);
    EXPECT_EQ(slabs_of(dump(dir_, "out.dxf")).size(), 17u) << "the search went on to its end";
}

TEST_F(MaxShapeCommandTest, TheSampleRunLeavesOneSlabPerUnitAndACopyPerPass) {
    fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "samples" / "envelope.dxf", dir_ / "envelope.dxf");
    auto r = cadhost(dir_, "envelope.dxf", read_sample("envelope.scr"), fs::path(SUITE_SOURCE_DIR) / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<std::string> lines = dump(dir_, "out.dxf");
    EXPECT_TRUE(starting(lines, "AUDIT").empty()) << lines.front();
    const std::vector<Slab> slabs = slabs_of(lines);
    // The bar's 6 x 3 cells and the square's 4 x 4, on base 0 below their heights.
    ASSERT_EQ(slabs.size(), 34u);
    double area = 0;
    for (const Slab& s : slabs) {
        EXPECT_EQ(s.colour, 2);
        EXPECT_EQ(s.elevation, 0);
        EXPECT_LE(s.height, 54000);
        area += s.area;
    }
    EXPECT_NEAR(area, 30000.0 * 12000 + 18000.0 * 18000, 1);
    for (const char* copy : {"envelope_0.dxf", "envelope_1.dxf", "envelope_2.dxf"}) {
        SCOPED_TRACE(copy);
        const std::vector<std::string> copied = dump(dir_, copy);
        EXPECT_TRUE(starting(copied, "AUDIT").empty()) << copied.front();
        EXPECT_EQ(slabs_of(copied).size(), 34u);
    }
}

TEST_F(MaxShapeCommandTest, AtATerminalALineTypedDuringAPassIsTakenAtOnce) {
    // The sample typed at a pseudo-terminal; "@1" follows the dialog's Enter at once, so it waits
    // on the terminal while the initialisation pass runs and ends the search there.
    fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "samples" / "envelope.dxf", dir_ / "envelope.dxf");
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"default @OK]", "\\r"}, {"Command: ", "TMaxShape\\r"}, {"<退出>:", "ALL\\r"}, {"total", "\\r"},
        {"已建建筑:", "30000,52000\\r"}, {"total", "-24000,-10000\\r"}, {"total", "\\r"},
        {"轮廓线<退出>:", "15000,0\\r"}, {"total", "\\r"}, {"最大高度", "36000\\r"}, {"底标高", "0\\r"},
        {"轮廓线<结束选择>:", "47000,-5000\\r"}, {"total", "\\r"}, {"最大高度", "54000\\r"}, {"底标高", "0\\r"},
        {"轮廓线<结束选择>:", "\\r"}, {"红线)<退出>:", "30000,20000\\r"}, {"Dialog", "\\r@1\\r"},
        {"Command: ", "QUIT\\r"}, {"[Yes/No]", "N\\r"}};
    std::string cmd = "cd " + quoted(dir_) + " && CADHOST_REGISTRY=" + quoted(dir_ / "registry.reg") +
                      " XDG_CONFIG_HOME=" + quoted(dir_ / "config") + " CADHOST_SUPPORT_DIR=" +
                      quoted(fs::path(SUITE_SOURCE_DIR) / "support") + " timeout 600 /usr/bin/python3 " +
                      quoted(fs::path(SUITE_SOURCE_DIR) / "platform/host/tests/editor/pty_session.py") +
                      " " CADHOST_PROGRAM " --load insolar envelope.dxf --steps";
    for (const auto& [wait_for, keys] : steps) cmd += " '" + wait_for + "' '" + keys + "'";
    auto r = platform::run_command(cmd + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("方案优化> @1"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("<回车>继续"), std::string::npos) << "no pass was asked about: " << r.output;
    EXPECT_NE(r.output.find("EXIT 0"), std::string::npos) << r.output;
}

TEST_F(MaxShapeCommandTest, AMetreDrawingsCopyCarriesTheMetreFlag) {
    draw(0.001, 6);
    auto r = run("TMaxShape\nALL\n\n-25,-5\n\n10,0\n\n30\n0\n32.5,-5\n\n45\n1\n\n25,20\n@1304=1\n\n@1\n");
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(fs::exists(dir_ / "site_0.dxf")) << r.output;
    EXPECT_EQ(slabs_of(dump(dir_, "site_0.dxf")).size(), 17u);
    // The configuration object's flags (group 90) and the header's units, read as plain tags.
    write_text(dir_ / "flags.py", R"(
tags = open("site_0.dxf", encoding="utf-8").read().splitlines()
pairs = list(zip(tags[0::2], tags[1::2]))
units = None
for (c, v), (c2, v2) in zip(pairs, pairs[1:]):
    if c.strip() == "9" and v.strip() == "$INSUNITS":
        units = v2.strip()
flags = None
for i, (c, v) in enumerate(pairs):
    if c.strip() == "0" and v.strip() == "VSK_DBCONFIG":
        for c2, v2 in pairs[i + 1:]:
            if c2.strip() == "0":
                break
            if c2.strip() == "90":
                flags = int(v2)
print("INSUNITS", units, "FLAGS", flags)
)");
    auto f = platform::run_command("cd " + quoted(dir_) + " && /usr/bin/python3 flags.py 2>&1");
    ASSERT_EQ(f.status, 0) << f.output;
    EXPECT_NE(f.output.find("INSUNITS 6 "), std::string::npos) << f.output;
    const auto at = f.output.find("FLAGS ");
    ASSERT_NE(at, std::string::npos) << f.output;
    const int flags = std::atoi(f.output.c_str() + at + 6);
    EXPECT_EQ(flags & 0x80, 0x80) << f.output;
}

}  // namespace

// The envelope search settings dialog run by scripts in cadhost, through a test plug-in that opens
// it for a given outline area: the cell count and ratio edits following the controls, lengths in
// drawing units with non-positive ones refused, window groups picked in the drawing while the
// dialog lends the command line, showing a group's windows with the view restored exactly, and
// what the settings keep between openings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/run_command.h"

namespace fs = std::filesystem;

namespace {

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

/// Five windows (_SUNWD on SUN_WINDOW, 1500 wide) at x = 0, 10, 20, 30, 40 m along y = 0, an
/// analysis point (_SUNPT) at x = 50 m, and a window on another layer at x = 60 m that no
/// selection may take; lengths in `unit` (1 for millimetres, 0.001 for metres).
std::string fixture(double unit, int insunits) {
    std::ostringstream py;
    py << "import ezdxf\n"
          "u = " << unit << "\n"
          "doc = ezdxf.new('R2010')\n"
          "doc.header['$INSUNITS'] = " << insunits << "\n"
          "doc.layers.add('SUN_WINDOW')\n"
          "msp = doc.modelspace()\n"
          "for name in ('_SUNWD', '_SUNPT'):\n"
          "    doc.blocks.new(name).add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True)\n"
          "for i in range(5):\n"
          "    msp.add_blockref('_SUNWD', (i * 10000 * u, 0), dxfattribs={'layer': 'SUN_WINDOW', 'xscale': 1500 * u,\n"
          "                     'yscale': 200 * u, 'zscale': 1500 * u})\n"
          "msp.add_blockref('_SUNPT', (50000 * u, 0), dxfattribs={'layer': 'SUN_WINDOW', 'xscale': 200 * u, 'yscale': 200 * u})\n"
          "msp.add_blockref('_SUNWD', (60000 * u, 0), dxfattribs={'layer': '0', 'xscale': 1500 * u, 'yscale': 200 * u})\n"
          "msp.add_line((0, -50000 * u), (100000 * u, 50000 * u))\n"
          "doc.saveas('site.dxf')\n";
    return py.str();
}

class MaxShapeDlgHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "insolar-optimisation" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "config" / "cadhost");
        fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "support" / "zone.dbf", dir_ / "config" / "cadhost" / "zone.dbf");
    }

    /// Writes the drawing of `fixture` with ezdxf.
    void draw(double unit = 1, int insunits = 4) {
        std::ofstream(dir_ / "fixture.py", std::ios::binary) << fixture(unit, insunits);
        auto r = platform::run_command("cd " + q(dir_) + " && /usr/bin/python3 fixture.py 2>&1");
        ASSERT_EQ(r.status, 0) << r.output;
    }

    /// One cadhost session on the drawing (when drawn) with the probe loaded.
    platform::CommandResult cadhost(const std::string& script) {
        std::ofstream(dir_ / "run.scr", std::ios::binary) << script;
        const std::string drawing = fs::exists(dir_ / "site.dxf") ? " site.dxf" : "";
        return platform::run_command("cd " + q(dir_) + " && CADHOST_REGISTRY=" + q(dir_ / "registry.reg") +
                                     " XDG_CONFIG_HOME=" + q(dir_ / "config") + " CADHOST_PLUGIN_PATH=" +
                                     q(MAX_SHAPE_PROBE_DIR) + " timeout 300 " CADHOST_PROGRAM
                                     " --load insolar_max_shape_probe" + drawing + " --script run.scr </dev/null 2>&1");
    }

    /// The lines of `out` that start with `prefix`.
    static std::vector<std::string> lines(const std::string& out, const std::string& prefix) {
        std::vector<std::string> found;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            auto at = line.find_first_not_of(' ');
            if (at != std::string::npos && line.compare(at, prefix.size(), prefix) == 0) found.push_back(line.substr(at));
        }
        return found;
    }

    /// How often `text` occurs in `out`.
    static size_t count(const std::string& out, const std::string& text) {
        size_t n = 0;
        for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size())) ++n;
        return n;
    }

    fs::path dir_;
};

TEST_F(MaxShapeDlgHostTest, CellCountAndRatioEditsFollowTheControlsAtOnce) {
    // 10^8 square units in cells of 5000: 4; of 2000: 25; of 3000: int(11.1) = 11.
    auto r = cadhost(
        "TMAXSHAPEPROBE\n100000000\n@OK\n"
        "TMAXSHAPEPROBE\n100000000\n@网格大小=2000\n@1302\n@OK\n"
        "TMAXSHAPEPROBE\n100000000\n@网格大小=3000\n@1302\n@CANCEL\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("1275 text      \"网格数量:4\""), std::string::npos) << r.output;
    const auto ui = lines(r.output, "MAXSHAPEUI");
    ASSERT_EQ(ui.size(), 3u) << r.output;
    EXPECT_EQ(ui[0], "MAXSHAPEUI 网格数量:4 max_enabled=0 min_enabled=0");
    EXPECT_EQ(ui[1], "MAXSHAPEUI 网格数量:25 max_enabled=1 min_enabled=1");
    EXPECT_EQ(ui[2], "MAXSHAPEUI 网格数量:11 max_enabled=0 min_enabled=0") << "unticked again after the second OK";
}

TEST_F(MaxShapeDlgHostTest, LengthsAreShownAndTypedInDrawingUnitsAndNonPositiveOnesRefused) {
    draw(0.001, 6);
    auto r = cadhost(
        "TMAXSHAPEPROBE\n100\n"
        // Refused on OK, each time with the dialog left open: zero, below zero, not a number.
        "@网格大小=0\n@OK\n"
        "@网格大小=-1\n@OK\n"
        "@网格大小=6\n@层高=0\n@OK\n"
        "@层高=abc\n@OK\n"
        "@层高=2.8\n@OK\n"
        "TMAXSHAPEPROBE\n100\n@CANCEL\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const auto codes = lines(r.output, "MAXSHAPE code=");
    ASSERT_EQ(codes.size(), 2u) << r.output;
    EXPECT_EQ(codes[0], "MAXSHAPE code=1") << "the dialog stayed open until valid values came";
    // 1 mm to 100 km, in metres.
    EXPECT_EQ(count(r.output, "** Please enter a number between 0.001 and 100000."), 3u) << r.output;
    EXPECT_EQ(count(r.output, "** Please enter a number."), 1u) << r.output;
    const auto set = lines(r.output, "MAXSHAPESET");
    ASSERT_EQ(set.size(), 2u);
    EXPECT_NE(set[0].find(" grid=6000 floor=2800 "), std::string::npos) << set[0];
    // A metre drawing shows the stored millimetres as metres: 5000 mm first, then 6000 mm.
    EXPECT_NE(r.output.find("1276 edit      \"网格大小\" = \"5\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("1276 edit      \"网格大小\" = \"6\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("1260 edit      \"层高\" = \"2.8\""), std::string::npos) << r.output;
    // 100 m² in cells of 5 m: 4.
    EXPECT_NE(r.output.find("\"网格数量:4\""), std::string::npos);
}

TEST_F(MaxShapeDlgHostTest, WindowGroupsArePickedInTheDrawingWhileTheDialogWaits) {
    draw();
    auto r = cadhost(
        "TMAXSHAPEPROBE\n100000000\n"
        "@1351\n"
        // No row yet: the messages of deleting and selecting without a row.
        "@4\n@6\n"
        // A new row, its selection cancelled: kept with "未选择!".
        "@3\n@ESC\n"
        // Windows 0 and 1 into a new row below row 0 (inserted at 1).
        "@1306=#0\n@3\nW -100,-100 11600,300\n\n"
        // Row 1 again, everything on the window layer: 0 and 1 are taken, so windows 2 to 4 and the
        // analysis point; the window on layer 0 is not taken.
        "@1306=#1\n@3\nW -100,-100 70000,300\n\n"
        // Cancelling a new selection keeps row 1's windows.
        "@1306=#1\n@6\n@ESC\n"
        // Row 0 has no windows to show.
        "@1306:dblclick=0,3\n"
        "@1306:cell=1,1,120\n@1306:cell=2,2,08301530\n"
        "@OK\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(count(r.output, "** 请先选择要删除的日照窗组"), 1u) << r.output;
    EXPECT_EQ(count(r.output, "** 请先选择一个日照窗组"), 1u) << r.output;
    EXPECT_EQ(count(r.output, "** 未选择日照窗！"), 1u) << r.output;
    // Every pick lends the command line: the prompt, then the dialog printed anew.
    EXPECT_EQ(count(r.output, "请选择需要分析的日照窗<取消>:"), 4u + 2u) << "two selections ended by an empty line";
    EXPECT_EQ(count(r.output, "Dialog \"方案优化\" (1140)"), 1u + 4u);
    const auto rows = lines(r.output, "MAXSHAPEROW");
    ASSERT_EQ(rows.size(), 3u) << r.output;
    EXPECT_EQ(rows[0], "MAXSHAPEROW 1||00:00～00:00|未选择!| windows=-1");
    EXPECT_EQ(rows[1].substr(0, rows[1].find(" windows=")), "MAXSHAPEROW 2|120|00:00～00:00|数量:2|");
    EXPECT_EQ(rows[2].substr(0, rows[2].find(" windows=")), "MAXSHAPEROW 3||08:30～15:30|数量:4|");
    EXPECT_NE(rows[1].find(" windows=2 "), std::string::npos);
    EXPECT_NE(rows[2].find(" windows=4 "), std::string::npos);
    // No window is in two rows.
    std::istringstream a(rows[1].substr(rows[1].find(" windows=") + 11)), b(rows[2].substr(rows[2].find(" windows=") + 11));
    std::vector<std::string> first{std::istream_iterator<std::string>(a), {}}, second{std::istream_iterator<std::string>(b), {}};
    for (const std::string& h : first) EXPECT_EQ(std::count(second.begin(), second.end(), h), 0) << h;
}

TEST_F(MaxShapeDlgHostTest, DeletingARowRenumbersFromOne) {
    draw();
    auto r = cadhost(
        "TMAXSHAPEPROBE\n100000000\n@1351\n"
        "@3\n@ESC\n@3\n@ESC\n@3\n@ESC\n"
        "@1306:cell=0,4,a\n@1306:cell=1,4,b\n@1306:cell=2,4,c\n"
        "@1306=#0\n@4\n"
        // Nothing is selected after a deletion; the message box takes the first @OK.
        "@4\n@OK\n"
        "@OK\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const auto rows = lines(r.output, "MAXSHAPEROW");
    ASSERT_EQ(rows.size(), 2u) << r.output;
    EXPECT_EQ(rows[0], "MAXSHAPEROW 1||00:00～00:00|未选择!|b windows=-1");
    EXPECT_EQ(rows[1], "MAXSHAPEROW 2||00:00～00:00|未选择!|c windows=-1");
    EXPECT_EQ(count(r.output, "** 请先选择要删除的日照窗组"), 1u) << r.output;
}

TEST_F(MaxShapeDlgHostTest, ShowingAGroupZoomsAwayAndLeavesTheViewExactlyAsItWas) {
    draw();
    // A view whose corners do not give its centre and height back by plain arithmetic.
    auto r = cadhost(
        "VIEWCTR\n12345.678901,-987.654321\nVIEWSIZE\n33333.3333333\n"
        "TMAXSHAPEVIEWPROBE\n"
        "TMAXSHAPEPROBE\n100000000\n@1351\n"
        "@3\nW -100,-100 21600,300\n\n"
        "@1306:dblclick=0,3\n\n"          // Enter returns
        "@1306:dblclick=0,3\nany key\n"   // so does any text
        "@1306:dblclick=0,3\n@ESC\n"      // and Escape
        "@OK\n"
        "TMAXSHAPEVIEWPROBE\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(count(r.output, "按任意键返回:"), 3u) << r.output;
    const auto views = lines(r.output, "MAXSHAPEVIEW");
    ASSERT_EQ(views.size(), 2u) << r.output;
    EXPECT_EQ(views[0], views[1]);
    EXPECT_EQ(count(r.output, "Dialog \"方案优化\" (1140)"), 1u + 1u + 3u) << "printed again after each lending";
}

TEST_F(MaxShapeDlgHostTest, SettingsLastForTheSessionAndCancelKeepsOnlyTheGroupState) {
    auto r = cadhost(
        "TMAXSHAPESETPROBE\n"
        // OK with the group opened: the values and the open group stay.
        "TMAXSHAPEPROBE\n100000000\n@1351\n@最少日照时间=90\n@最大计算规模=300\n@1304\n@1305\n@1302\n"
        "@最大容积率=3.5\n@最小容积率=1.5\n@OK\n"
        // Cancel with changes and the group folded: only the fold stays.
        "TMAXSHAPEPROBE\n100000000\n@最少日照时间=120\n@网格大小=1000\n@1304\n@1351\n@CANCEL\n"
        "TMAXSHAPEPROBE\n100000000\n@CANCEL\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const auto set = lines(r.output, "MAXSHAPESET");
    ASSERT_EQ(set.size(), 4u) << r.output;
    EXPECT_EQ(set[0], "MAXSHAPESET min=60 scale=200 grid=5000 floor=3000 maxr=2.5 minr=0 limit=0 save=0 noworse=0 open=0 "
                      "height=100000 base=0")
        << "the initial values";
    EXPECT_EQ(set[1], "MAXSHAPESET min=90 scale=300 grid=5000 floor=3000 maxr=3.5 minr=1.5 limit=1 save=1 noworse=1 open=1 "
                      "height=100000 base=0");
    EXPECT_EQ(set[2], "MAXSHAPESET min=90 scale=300 grid=5000 floor=3000 maxr=3.5 minr=1.5 limit=1 save=1 noworse=1 open=0 "
                      "height=100000 base=0");
    EXPECT_EQ(set[3], set[2]);
    const auto groups = lines(r.output, "1351 foldgroup");
    ASSERT_EQ(groups.size(), 3u) << r.output;
    EXPECT_EQ(groups[0], "1351 foldgroup \"高级选项\" = folded") << "folded the first time";
    EXPECT_EQ(groups[1], "1351 foldgroup \"高级选项\" = open");
    EXPECT_EQ(groups[2], "1351 foldgroup \"高级选项\" = folded");
    EXPECT_NE(r.output.find("1259 edit      \"最少日照时间\" = \"90\""), std::string::npos);
}

}  // namespace

// The bundled sample: samples/road.scr on samples/road.dxf makes the buildings, names and groups
// them, places the windows, with the shipped window block, and writes the window table of 3#,
// whose texts stay inside their cells on the plot.
#include "cadhost_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

using namespace insolar_test;

TEST(SampleRoad, BuildingsNamesGroupsAndWindows) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const fs::path source(SUITE_SOURCE_DIR);
    fs::path dir = fresh_dir("analysis", "sample_road");
    fs::copy_file(source / "samples/road.dxf", dir / "road.dxf");
    std::ifstream in(source / "samples/road.scr");
    std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto r = cadhost(dir, "road.dxf --plot road.png --plain plain.dxf", script, source / "support");
    ASSERT_EQ(r.status, 0) << r.output;

    auto lines = dump(dir);
    EXPECT_TRUE(starting(lines, "AUDIT").empty()) << lines.front();
    EXPECT_TRUE(starting(lines, "LWPOLYLINE layer=建筑").empty());
    const std::vector<std::string> slabs = {
        "VSK_SLAB layer=SUN_BUILD colour=256 elev=0 height=54000 nodes=4 area=648000000 box=0,0,54000,12000 xdata=[1000:1#,1000:规划]",
        "VSK_SLAB layer=SUN_BUILD colour=256 elev=0 height=33000 nodes=4 area=468000000 box=70000,0,106000,13000 xdata=[1000:2#,1000:规划]",
        "VSK_SLAB layer=SUN_BUILD colour=256 elev=0 height=18000 nodes=4 area=540000000 box=0,40000,45000,52000 xdata=[1000:3#,1000:现状]",
        "VSK_SLAB layer=SUN_BUILD colour=256 elev=0 height=18000 nodes=4 area=360000000 box=60000,42000,90000,54000 xdata=[1000:4#,1000:现状]",
        "VSK_SLAB layer=SUN_BUILD colour=256 elev=0 height=9000 nodes=4 area=360000000 box=98000,40000,113000,64000 xdata=[1000:5#,1000:现状]",
    };
    EXPECT_EQ(starting(lines, "VSK_SLAB"), slabs);
    // Twelve windows on 3#, five on 4#, each over six floors, all carrying their building.
    auto windows = starting(lines, "INSERT layer=SUN_WINDOW colour=256 block=_SUNWD");
    EXPECT_EQ(windows.size(), (12u + 5u) * 6u);
    size_t of3 = 0, of4 = 0;
    for (const auto& w : windows) {
        of3 += w.find("xdata=[1000:3#,1000:现状]") != std::string::npos;
        of4 += w.find("xdata=[1000:4#,1000:现状]") != std::string::npos;
    }
    EXPECT_EQ(of3, 72u);
    EXPECT_EQ(of4, 30u);

    // The table of 3#: its own group, then the planned buildings in front; one row per window
    // position, the six floors folded (the 54 m tower 1# shades them all alike).
    auto table = platform::run_command("cd " + quoted(dir) + " && /usr/bin/python3 " +
                                       quoted(fs::path(SUITE_TEST_DATA_DIR) / "read_sheet.py") + " out.dxf 2>&1");
    ASSERT_EQ(table.status, 0) << table.output;
    EXPECT_NE(table.output.find("TABLE 14 7 3#楼窗日照分析表\n"), std::string::npos) << table.output;
    for (const char* cell : {"\n0,3 0 现状\n", "\n0,5 0 现状+规划\n", "\n2,1 0 1～6\n", "\n2,2 0 1.50～16.50\n",
                             "\n13,0 0 12\n", "\n13,3 0 09:00～15:00\n"})
        EXPECT_NE(table.output.find(cell), std::string::npos) << cell << table.output;
    EXPECT_EQ(table.output.find("AUDIT"), std::string::npos);

    // The plain copy's table texts keep their style: its font, big font and width factor.
    std::string styles = python(dir, R"(
import ezdxf
doc = ezdxf.readfile('plain.dxf')
for t in doc.modelspace().query('TEXT'):
    if t.dxf.text == '1～6':
        s = doc.styles.get(t.dxf.style)
        print('cell', t.dxf.style, s.dxf.font, s.dxf.bigfont, round(s.dxf.width, 3), round(t.dxf.width, 3))
        break
print('audit', len(doc.audit().errors))
)");
    EXPECT_NE(styles.find("cell VSK_TEXT8 txt gbcbig 0.7 0.7\n"), std::string::npos) << styles;
    EXPECT_NE(styles.find("audit 0\n"), std::string::npos) << styles;

    // On the plot at its default size, every text of the table stays inside its cell's borders.
    if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-pil is not installed";
    auto cells = platform::run_command("cd " + quoted(dir) + " && /usr/bin/python3 " +
                                       quoted(fs::path(SUITE_TEST_DATA_DIR) / "table_text_in_cells.py") + " road.png 2>&1");
    ASSERT_EQ(cells.status, 0) << cells.output;
    EXPECT_NE(cells.output.find("columns 8 "), std::string::npos) << cells.output;   // 7 columns
    EXPECT_NE(cells.output.find(" crossings 0\n"), std::string::npos) << cells.output;
}

}  // namespace

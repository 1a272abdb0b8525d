// The bundled sample: samples/road.scr on samples/road.dxf makes the buildings, names and groups
// them and places the windows, with the shipped window block.
#include "cadhost_run.h"

#include <gtest/gtest.h>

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
    auto r = cadhost(dir, "road.dxf", script, source / "support");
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
}

}  // namespace

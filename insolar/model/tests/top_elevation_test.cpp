// TBudTopElev in cadhost: the labels' texts and flags against the buildings' exact heights, read
// back by ezdxf.
#include "cadhost_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace insolar_test;

// Millimetre drawing. A: rectangle 0..20000 x 0..10000 on base 3000, 30000 high (top 33000).
// B: circle about (20000, 5000) of radius 8000 on base 0, 45000 high. (15000, 5000) lies in both;
// (2000, 5000) in A only; (20000, 12900) inside B's arc (beyond any chord), (20000, 13100) outside.
// A thin polyline (thickness 10) and a thick one on another layer are no buildings.
const char* kTwoBuildings = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
msp = doc.modelspace()
b = {"layer": "SUN_BUILD"}
msp.add_lwpolyline([(0, 0), (20000, 0), (20000, 10000), (0, 10000)], close=True,
                   dxfattribs=dict(b, elevation=3000, thickness=30000))
msp.add_circle((20000, 5000, 0), 8000, dxfattribs=dict(b, thickness=45000))
msp.add_lwpolyline([(0, 0), (40000, 0), (40000, 40000), (0, 40000)], close=True,
                   dxfattribs=dict(b, thickness=10))
msp.add_lwpolyline([(0, 0), (40000, 0), (40000, 40000), (0, 40000)], close=True,
                   dxfattribs={"layer": "OTHER", "thickness": 90000})
doc.saveas("site.dxf")
)";

TEST(TopElevation, LabelsTheLargestValueOfTheModeInMetres) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("model", "top_elev");
    python(dir, kTwoBuildings);
    // Top mode; then height (S, radio 1270); then base (S, radio 1269), where a point outside
    // every building labels nothing and the prompt repeats; Enter ends. The next run proposes the
    // base mode, and a cancelled dialog keeps it.
    auto r = cadhost(dir, "site.dxf",
                     "TBudTopElev\n15000,5000\n2000,5000\n20000,12900\n20000,13100\n"
                     "S\n@1270\n@OK\n15000,5000\n"
                     "S\n@1269\n@OK\n15000,5000\n50000,50000\n\n"
                     "TBudTopElev\nS\n@CANCEL\n2000,5000\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("建筑标高选项"), std::string::npos) << r.output;
    // The second run's dialog proposes the base mode chosen in the first.
    const auto second = r.output.rfind("Command: TBudTopElev");
    ASSERT_NE(second, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("1269 radio     \"标注建筑底标高\" = 1", second), std::string::npos) << r.output;
    // One prompt for each of the 13 answers: points inside or outside, S and Enter alike.
    std::string::size_type at = 0;
    int prompts = 0;
    while ((at = r.output.find("\n点取位置 [设置(S)]<退出>:", at)) != std::string::npos) ++prompts, ++at;
    EXPECT_EQ(prompts, 13) << r.output;

    auto lines = dump(dir);
    EXPECT_TRUE(starting(lines, "AUDIT").empty()) << lines.front();
    const std::string top = "baselen=20 style=VSK_TEXT4";
    const std::string base = "baselen=3 style=VSK_TEXT4";
    std::vector<std::string> expected = {
        "VSK_ELEVATION layer=0 colour=256 at=15000,5000 text=45.000 flags=0x0 " + top,
        "VSK_ELEVATION layer=0 colour=256 at=2000,5000 text=33.000 flags=0x0 " + top,
        "VSK_ELEVATION layer=0 colour=256 at=20000,12900 text=45.000 flags=0x0 " + top,
        "VSK_ELEVATION layer=0 colour=256 at=15000,5000 text=45.000 flags=0x0 " + top,
        "VSK_ELEVATION layer=0 colour=256 at=15000,5000 text=3.000 flags=0x20 " + base,
        "VSK_ELEVATION layer=0 colour=256 at=2000,5000 text=3.000 flags=0x20 " + base,
    };
    EXPECT_EQ(starting(lines, "VSK_ELEVATION"), expected);
}

TEST(TopElevation, MetreDrawingsWriteMetresToo) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("model", "top_elev_m");
    python(dir, R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 6
msp = doc.modelspace()
msp.add_lwpolyline([(0, 0), (20, 0), (20, 10), (0, 10)], close=True,
                   dxfattribs={"layer": "SUN_BUILD", "thickness": 24})
doc.saveas("metres.dxf")
)");
    auto r = cadhost(dir, "metres.dxf", "TBudTopElev\n5,5\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    auto labels = starting(dump(dir), "VSK_ELEVATION");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_NE(labels[0].find("at=5,5 text=24.000 flags=0x0"), std::string::npos) << labels[0];
}

TEST(TopElevation, WithoutBuildingsItSaysSoAndEnds) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("model", "top_elev_none");
    python(dir, R"(
doc = ezdxf.new("R2010")
doc.modelspace().add_lwpolyline([(0, 0), (20, 0), (20, 10)], close=True, dxfattribs={"layer": "SUN_BUILD"})
doc.saveas("flat.dxf")
)");
    // The command ends at once: the next line is a command again.
    auto r = cadhost(dir, "flat.dxf", "TBudTopElev\nTBudTopElev\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\n请先绘制建筑模型!"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("点取位置"), std::string::npos) << r.output;
    EXPECT_TRUE(starting(dump(dir), "VSK_ELEVATION").empty());
}

// The bundled sample: samples/road.scr, then samples/elevations.scr, as scripts/demo runs them.
TEST(TopElevation, SampleLabelsTheRoadsFiveBuildingsAndConvertsOneBackAndForth) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const fs::path source(SUITE_SOURCE_DIR);
    fs::path dir = fresh_dir("model", "sample_elevations");
    fs::copy_file(source / "samples/road.dxf", dir / "road.dxf");
    auto r = cadhost(dir, "road.dxf", read_sample("road.scr") + read_sample("elevations.scr"), source / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    auto lines = dump(dir);
    EXPECT_TRUE(starting(lines, "AUDIT").empty()) << lines.front();
    std::vector<std::string> texts;
    for (const auto& l : starting(lines, "VSK_ELEVATION")) texts.push_back(l.substr(l.find(" at=") + 1, l.find(" flags") - l.find(" at=") - 1));
    const std::vector<std::string> expected = {"at=3000,3000 text=54.000", "at=73000,3000 text=33.000",
                                               "at=3000,43000 text=18.000", "at=63000,45000 text=18.000",
                                               "at=101000,43000 text=9.000"};
    EXPECT_EQ(texts, expected);
    // 5# is a slab again, now the last entity, with its name and group.
    auto slabs = starting(lines, "VSK_SLAB");
    ASSERT_EQ(slabs.size(), 5u);
    EXPECT_EQ(slabs.back(), "VSK_SLAB layer=SUN_BUILD colour=256 elev=0 height=9000 nodes=4 area=360000000 "
                            "box=98000,40000,113000,64000 xdata=[1000:5#,1000:现状]");
}

}  // namespace

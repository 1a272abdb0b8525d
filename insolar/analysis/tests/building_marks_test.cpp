// Window marks of building outlines and household numbers of windows, written by the commands in
// cadhost and read back by ezdxf.
#include "building_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace insolar_test;

TEST(WinOwner, WritesTheHouseholdWithTheFloorPrefixAndClearsIt) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fixture("owner");
    auto r = cadhost(dir, "site.dxf", "TWinOwner\n201\nY\nW 79000,-1000 82000,2000\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    auto inserts = starting(dump(dir), "INSERT");
    ASSERT_EQ(inserts.size(), 2u);
    EXPECT_NE(inserts[0].find("attribs=FW=3-2@SUN_WINDOW;W=2@SUN_WINDOW;OWNER=3-201@SUN_WINDOW(hidden)"), std::string::npos) << inserts[0];
    EXPECT_EQ(inserts[1].find("OWNER"), std::string::npos) << inserts[1];

    // Without the prefix into the existing attribute, then cleared.
    fs::rename(dir / "out.dxf", dir / "owned.dxf");
    r = cadhost(dir, "owned.dxf", "TWinOwner\n305\nN\nW 79000,-1000 82000,2000\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    inserts = starting(dump(dir), "INSERT");
    EXPECT_NE(inserts[0].find("OWNER=305@SUN_WINDOW(hidden)"), std::string::npos) << inserts[0];
    r = cadhost(dir, "owned.dxf", "TWinOwner\n\nW 79000,-1000 82000,2000\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    inserts = starting(dump(dir), "INSERT");
    EXPECT_NE(inserts[0].find("OWNER=@SUN_WINDOW(hidden)"), std::string::npos) << inserts[0];
}

TEST(WinBuild, MarksAnOutlineWithAWindowAndFloor) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fixture("winbuild");
    auto r = cadhost(dir, "site.dxf", "TWinBuild\n20000,5000\n5\n2\nTWinBuild\n40000,5000\n7\n0\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\n输入附属的窗号(0－取消附属性质)<0>:"), std::string::npos) << r.output;
    auto lines = starting(dump(dir), "LWPOLYLINE");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(xdata_of(lines, 1), "[1000:A,1000:G1,1070:5,1070:2]");
    EXPECT_NE(lines[1].find("colour=6"), std::string::npos) << lines[1];
    // A number as item 1 stays; the missing group comes in as an empty text.
    EXPECT_EQ(xdata_of(lines, 2), "[1070:5,1000:,1070:7,1070:0]");

    // Window 0 removes the mark: the floor is not asked and stays.
    fs::rename(dir / "out.dxf", dir / "marked.dxf");
    r = cadhost(dir, "marked.dxf", "TWinBuild\n20000,5000\n0\n");
    ASSERT_EQ(r.status, 0) << r.output;
    lines = starting(dump(dir), "LWPOLYLINE");
    EXPECT_EQ(xdata_of(lines, 1), "[1000:A,1000:G1,1070:0,1070:2]");
    EXPECT_NE(lines[1].find("colour=256"), std::string::npos) << lines[1];
}

}  // namespace

namespace {

using namespace insolar_test;

TEST(PickFirst, CommandsWithThePickFirstFlagTakeWhatAQuerySelected) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fixture("pickfirst");
    // TNameInq selects building A (an outline and both windows): TWinOwner takes the windows
    // among them without asking. Then the two unnamed outlines go to TPoly2Build the same way.
    auto r = cadhost(dir, "site.dxf", "TNameInq\n90000,100\nTWinOwner\n201\nN\nTNameInq\n0,5000\nTPoly2Build\n30000\n0\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("选择日照窗"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("选择闭合的pline"), std::string::npos) << r.output;
    auto lines = dump(dir);
    auto inserts = starting(lines, "INSERT");
    ASSERT_EQ(inserts.size(), 2u);
    for (const auto& w : inserts) EXPECT_NE(w.find("OWNER=201@SUN_WINDOW(hidden)"), std::string::npos) << w;
    EXPECT_EQ(starting(lines, "VSK_SLAB").size(), 2u);
    EXPECT_EQ(starting(lines, "LWPOLYLINE").size(), 2u);
}

}  // namespace

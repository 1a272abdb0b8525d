// Building names, groups, window marks and household numbers written by the commands in cadhost and
// read back by ezdxf; the queries' counts and selections.
#include "building_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace insolar_test;

TEST(BuildNameAndGroup, WriteTheirItemsAndKeepTheOthers) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case { const char* name; std::string script; std::vector<std::string> xdata; };
    const std::string outlines = "W -1,-1 70001,10001\n\n";
    const Case cases[] = {
        // An empty name still writes the record; a label point places nothing.
        {"empty name", "TBuildName\n\n" + outlines + "5000,5000\n",
         {"[1000:]", "[1000:,1000:G1]", "[1000:]", "[1000:]"}},
        {"name replaces item 1 only when it is a text", "TBuildName\nB\n" + outlines + "\n",
         {"[1000:B]", "[1000:B,1000:G1]", "[1000:B]", "[1000:B]"}},
        {"group", "TBuildGroup\nG2\n" + outlines,
         {"[1000:,1000:G2]", "[1000:A,1000:G2]", "[1000:,1000:G2]", "[1000:N,1000:G2]"}},
        {"empty group", "TBuildGroup\n\n" + outlines,
         {"[1000:,1000:]", "[1000:A,1000:]", "[1000:,1000:]", "[1000:N,1000:]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fixture("names");
        auto r = cadhost(dir, "site.dxf", c.script);
        ASSERT_EQ(r.status, 0) << r.output;
        auto all = dump(dir);
        EXPECT_TRUE(starting(all, "VSK_TEXT").empty());
        auto lines = starting(all, "LWPOLYLINE");
        ASSERT_EQ(lines.size(), 4u);
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(xdata_of(lines, i), c.xdata[i]) << lines[i];
    }
}

TEST(BuildName, LabelsTheBuildingAtTheGivenPoint) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fixture("label");
    auto r = cadhost(dir, "site.dxf", "TBuildName\n住宅A\nW -1,-1 10001,10001\n\n5000,5000\n");
    ASSERT_EQ(r.status, 0) << r.output;
    auto lines = dump(dir);
    EXPECT_TRUE(starting(lines, "AUDIT").empty()) << lines.front();
    auto texts = starting(lines, "VSK_TEXT");
    ASSERT_EQ(texts.size(), 1u) << r.output;
    EXPECT_NE(texts[0].find("text=住宅A"), std::string::npos) << texts[0];
}

TEST(NameAndGroupInquiry, CountAndSelectTheSameBuildingRegardlessOfCase) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // `left`: the objects ERASE leaves of the six, when it takes the selection the query made.
    struct Case { const char* name; const char* script; const char* report; size_t left; };
    const Case cases[] = {
        // "A" and "a": the outline, both windows.
        {"name of a window", "TNameInq\n90000,100\n", "\n同属于建筑A的图元数目: 3\n其中日照窗数目: 2", 3},
        {"group of an outline", "TGroupInq\n20000,5000\n", "\n同属于建筑G1的图元数目: 1\n其中日照窗数目: 0", 5},
        // Unnamed: the outline without data and the one whose first item is a number.
        {"no name", "TNameInq\n0,5000\n", "\n未命名的图元数目: 2\n其中日照窗数目: 0", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fixture("inquiry");
        // ERASE takes the pick-first set the inquiry leaves.
        auto r = cadhost(dir, "site.dxf", std::string(c.script) + "ERASE\n");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(c.report), std::string::npos) << r.output;
        EXPECT_EQ(dump(dir).size(), c.left);
    }
}

}  // namespace

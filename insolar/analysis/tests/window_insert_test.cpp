// Sunlight windows placed by TSeqSunWin along a building side and by TInsWin2p between two sill
// points, in cadhost, through the window panel; the inserts read back by ezdxf.
#include "cadhost_run.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace insolar_test;

// A building 30 m by 12 m (drawn clockwise) named "A" in group "G", and the window block.
const char* kFixture = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.appids.new("_INSOLAR")
doc.layers.add("SUN_BUILD")
msp = doc.modelspace()
p = msp.add_lwpolyline([(0, 0), (0, 12000), (30000, 12000), (30000, 0)], close=True,
                       dxfattribs={"layer": "SUN_BUILD", "thickness": 18000})
p.set_xdata("_INSOLAR", [(1000, "A"), (1000, "G")])
blk = doc.blocks.new("_SUNWD")
blk.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True)
blk.add_attdef("FW", (0.5, 0.5))
blk.add_attdef("W", (0.5, -0.5))
doc.saveas("site.dxf")
)";

/// The inserts of the result as "x,y,z rot width floor-number", in drawing order.
std::vector<std::string> windows(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& line : starting(dump(dir), "INSERT")) {
        auto field = [&](const char* key) {
            auto at = line.find(key);
            if (at == std::string::npos) return std::string("?");
            at += std::string(key).size();
            return line.substr(at, line.find(' ', at) - at);
        };
        // The attributes' texts without their layers.
        std::string attribs, all = field("attribs=");
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i] == '@') i = std::min(all.find(';', i), all.size()) - 1;
            else attribs += all[i];
        }
        out.push_back(field("at=") + " " + field("rot=") + " " + field("sx=") + " " + attribs +
                      (line.find("xdata=[1000:A,1000:G]") != std::string::npos ? " A/G" : ""));
    }
    return out;
}

TEST(SeqSunWin, LaysStackedWindowsAlongTheSideFromTheNearerEnd) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case { const char* name; const char* script; std::vector<std::string> expected; const char* printed; };
    const Case cases[] = {
        // From the west end of the south side: 1000 of wall, a window 1800, then "L" again.
        {"from the start", "TSeqSunWin\n1000,0\n@重复层数=2\n@窗宽=1800\n1000\nL\n\n",
         {"1000,0,1500 0 1800 FW=1-1;W=1 A/G", "1000,0,4500 0 1800 FW=2-1;W=1 A/G",
          "3800,0,1500 0 1800 FW=1-2;W=2 A/G", "3800,0,4500 0 1800 FW=2-2;W=2 A/G"},
         nullptr},
        // Near the east end: the first window lies against that end, facing south all the same.
        {"from the end", "TSeqSunWin\n29000,0\n@窗宽=1800\n1000\n\n", {"27200,0,1500 0 1800 FW=1-1;W=1 A/G"}, nullptr},
        // The first floor number 3 raises the sill two floors; "W" only changes the width.
        {"floor and width", "TSeqSunWin\n1000,0\n@层号=3\nW\n2400\n0\n\n", {"0,0,7500 0 2400 FW=3-1;W=1 A/G"}, nullptr},
        // Floors of two digits typed key by key: the panel refreshes itself after every key,
        // which must not move the caret in front of the digits typed so far.
        {"floor 12", "TSeqSunWin\n1000,0\n@层号=12\nW\n2400\n0\n\n", {"0,0,34500 0 2400 FW=12-1;W=1 A/G"}, nullptr},
        {"floor 10", "TSeqSunWin\n1000,0\n@层号=10\nW\n2400\n0\n\n", {"0,0,28500 0 2400 FW=10-1;W=1 A/G"}, nullptr},
        {"floor 21", "TSeqSunWin\n1000,0\n@层号=21\nW\n2400\n0\n\n", {"0,0,61500 0 2400 FW=21-1;W=1 A/G"}, nullptr},
        // The spin buttons write into their edits: floor 5 (the sill follows), window 7, two floors.
        {"spin buttons", "TSeqSunWin\n1000,0\n@1186=5\n@1178=7\n@1187=2\nW\n2400\n0\n\n",
         {"0,0,13500 0 2400 FW=5-7;W=7 A/G", "0,0,16500 0 2400 FW=6-7;W=7 A/G"}, nullptr},
        {"past the end", "TSeqSunWin\n1000,0\n40000\n\n", {}, "\n超出边界! 基准点返回起点"},
        {"not a building", "TSeqSunWin\n-5000,-5000\n\n", {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("analysis", "seqsunwin");
        python(dir, kFixture);
        auto r = cadhost(dir, "site.dxf", c.script);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(windows(dir), c.expected) << r.output;
        if (c.printed) { EXPECT_NE(r.output.find(c.printed), std::string::npos) << r.output; }
        EXPECT_TRUE(starting(dump(dir), "AUDIT").empty());
    }
}

TEST(SeqSunWin, OnAnArcSideTheBlockIsTheChordOfTheWindowsArc) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("analysis", "seqsunwin_arc");
    python(dir, R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.layers.add("SUN_BUILD")
msp = doc.modelspace()
msp.add_circle((0, 0), 10000, dxfattribs={"layer": "SUN_BUILD", "thickness": 9000})
blk = doc.blocks.new("_SUNWD")
blk.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True)
blk.add_attdef("FW", (0.5, 0.5))
blk.add_attdef("W", (0.5, -0.5))
doc.saveas("round.dxf")
)");
    // Picked 30 degrees below east: the lower half runs counter-clockwise to the east end, which
    // is nearer, so the window lies against it. Its middle is on the arc 900 from that end; the
    // block, as wide as the chord of 1800 of arc, runs along the tangent there.
    auto r = cadhost(dir, "round.dxf", "TSeqSunWin\n8660.254,-5000\n0\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(windows(dir), std::vector<std::string>{"9878.75,-1793.93,1500 84.8434 1797.57 FW=1-1;W=1"}) << r.output;
}

TEST(InsWin2p, PlacesAWindowBetweenTwoSillPointsAndNumbersOn) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("analysis", "inswin2p");
    python(dir, kFixture);
    // The second pair lies closer than 1 mm: nothing placed, the number stays.
    auto r = cadhost(dir, "site.dxf",
                     "TInsWin2p\n@重复层数=3\n@窗位=5\n2000,0\n3500,0\n5000,0\n5000.5,0\n30000,2000\n30000,3200\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("两点插窗"), std::string::npos) << r.output;
    std::vector<std::string> expected = {
        "2000,0,1500 0 1500 FW=1-5;W=5", "2000,0,4500 0 1500 FW=2-5;W=5", "2000,0,7500 0 1500 FW=3-5;W=5",
        "30000,2000,1500 90 1200 FW=1-6;W=6", "30000,2000,4500 90 1200 FW=2-6;W=6", "30000,2000,7500 90 1200 FW=3-6;W=6",
    };
    EXPECT_EQ(windows(dir), expected) << r.output;
}

TEST(InsWin2p, ClosingThePanelEndsTheCommand) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("analysis", "inswin2p_close");
    python(dir, kFixture);
    // The close box cancels the waiting prompt; the next run opens a panel of its own.
    auto r = cadhost(dir, "site.dxf", "TInsWin2p\n@CLOSE\nTInsWin2p\n0,0\n1500,0\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(windows(dir), std::vector<std::string>{"0,0,1500 0 1500 FW=1-1;W=1"}) << r.output;
}

}  // namespace

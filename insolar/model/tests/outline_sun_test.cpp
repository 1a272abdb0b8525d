// TOutlineSun in cadhost on a drawing ezdxf makes, read back (and audited) by ezdxf: which outlines
// are sampled at the analysis height, a new height, a drawn outline that crosses itself, the
// deterioration form and the loss it keeps after a new height, the parameter note and a refused step.
#include "cadhost_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;

// A wall 100 m long, 20 m high; north of it, 10 m off, object building A (30 m high), a flat
// closed polyline F at elevation 7777, slab-like B based at 5 m, and C whose top is at 3 m.
const char* kSite = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.layers.add("SUN_BUILD")
msp = doc.modelspace()
def box(x0, y0, x1, y1, base, height, layer="SUN_BUILD"):
    p = msp.add_lwpolyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], close=True, dxfattribs={"layer": layer})
    p.dxf.elevation = base
    if height:
        p.dxf.thickness = height
box(-50000, 0, 50000, 1000, 0, 20000)            # the wall
box(-5000, 11000, 5000, 20000, 0, 30000)          # A
box(60000, 11000, 70000, 20000, 7777, 0, "0")     # F
box(100000, 11000, 110000, 20000, 5000, 10000)    # B
box(130000, 11000, 140000, 20000, 0, 3000)        # C
doc.saveas("site.dxf")
)";

// Per result text: "TEXT x y z layer text" and its _INSOLAR pairs; per note "NOTE contents";
// audit errors first.
const char* kCheck = R"(
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors:
    print("AUDIT", e.message)
for t in doc.modelspace().query("TEXT"):
    p = t.dxf.align_point
    pairs = [v.value for v in t.get_xdata("_INSOLAR")] if t.has_xdata("_INSOLAR") else []
    print("TEXT %d %d %d %s %s %d %s" % (round(p[0]), round(p[1]), round(p[2]), t.dxf.layer, t.dxf.text,
                                         t.dxf.color, "|".join(pairs)))
others = [e.dxftype() for e in doc.modelspace() if e.dxftype() not in ("TEXT", "LWPOLYLINE")]
print("OTHER", " ".join(others))
)";

// The dialog: Beijing, winter solstice, 9:00 to 15:00 by the national standard.
const std::string kDialog = "@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@采样点距=2000\n@显示小于1小时的日照时间=1\n";

struct Text {
    int x, y, z;
    std::string layer, text;
    int colour;
    std::vector<std::string> pairs;
};

struct Result {
    std::vector<Text> texts;
    std::vector<std::string> audit;
    std::string others;
};

Result read_result(const fs::path& dir) {
    Result r;
    std::istringstream in(python(dir, kCheck));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("AUDIT", 0) == 0) r.audit.push_back(line);
        if (line.rfind("OTHER", 0) == 0) r.others = line.substr(5);
        if (line.rfind("TEXT ", 0) != 0) continue;
        std::istringstream s(line.substr(5));
        Text t;
        std::string pairs;
        s >> t.x >> t.y >> t.z >> t.layer >> t.text >> t.colour >> pairs;
        std::istringstream p(pairs);
        for (std::string v; std::getline(p, v, '|');) t.pairs.push_back(v);
        r.texts.push_back(t);
    }
    return r;
}

/// Minutes of a clock text "HH:MM".
int minutes(const std::string& clock) { return std::stoi(clock.substr(0, 2)) * 60 + std::stoi(clock.substr(3, 2)); }

class OutlineSun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    }
    /// Runs TOutlineSun with `dialog` lines and the rest of `script` on a fresh copy of the site.
    platform::CommandResult run(const std::string& name, const std::string& dialog, const std::string& script) {
        dir_ = fresh_dir("model", "outline_sun_" + name);
        python(dir_, kSite);
        return cadhost(dir_, "site.dxf", "TOutlineSun\n" + kDialog + dialog + "@OK\n" + script,
                       fs::path(SUITE_SOURCE_DIR) / "support");
    }
    fs::path dir_;
};

// The obstruction: the wall alone.
const std::string kWall = "W -51000,-100 51000,1100\n\n";
// The objects: A, F, B and C.
const std::string kObjects = "\nW -6000,10000 141000,21000\n\n";

TEST_F(OutlineSun, SamplesOutlinesThatReachTheAnalysisHeightOrAreFlat) {
    auto r = run("select", "@计算高度=3000\n@恶化分析=0\n", kWall + kObjects + "@ESC\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const Result res = read_result(dir_);
    EXPECT_TRUE(res.audit.empty()) << res.audit.front();
    // A and F run 38 m each: 19 samples every 2 m from 1 m; B and C give none.
    ASSERT_EQ(res.texts.size(), 38u) << r.output;
    int onA = 0, onF = 0, southA = 0;
    for (const Text& t : res.texts) {
        EXPECT_EQ(t.layer, "SUN_SHADOW");
        EXPECT_EQ(t.z, 3000) << "at the analysis height, whatever the outline's elevation";
        ASSERT_EQ(t.pairs.size(), 2u);
        EXPECT_EQ(t.pairs[0], "总有效日照");
        if (t.x < 10000) ++onA;
        else if (t.x < 80000) ++onF;
        if (t.x < 10000 && t.y < 11000) {
            ++southA;
            EXPECT_LT(minutes(t.pairs[1]), 6 * 60) << "the wall takes some of the south face's sun";
        }
    }
    EXPECT_EQ(onA, 19);
    EXPECT_EQ(onF, 19);
    EXPECT_EQ(southA, 5);
}

TEST_F(OutlineSun, ANewHeightRecomputesTheShadows) {
    // At 25 m the 20 m wall casts nothing: the south face of A gets the whole period.
    auto r = run("height", "@计算高度=3000\n@恶化分析=0\n",
                 kWall + "E\n25000\n\nW -6000,10000 6000,21000\n\n@ESC\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const Result res = read_result(dir_);
    ASSERT_EQ(res.texts.size(), 19u) << r.output;
    for (const Text& t : res.texts) {
        EXPECT_EQ(t.z, 25000);
        if (t.y < 11000) {
            EXPECT_EQ(t.pairs[1], "06:00") << t.x;
        }
    }
}

TEST_F(OutlineSun, ADrawnOutlineThatCrossesItselfIsRefused) {
    auto r = run("crossing", "@计算高度=0\n@恶化分析=0\n",
                 kWall + "D\nP\n200000,0\n210000,10000\n210000,0\n200000,10000\n\n@ESC\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("无效轮廓线!"), std::string::npos) << r.output;
    EXPECT_TRUE(read_result(dir_).texts.empty());
}

TEST_F(OutlineSun, DeteriorationAgainstTheOpenSiteKeepsItsLossAfterANewHeight) {
    // No existing obstruction, the wall planned: the south face of A loses sun, in the first
    // pass and again after "E" (the same height, every shadow computed anew).
    auto r = run("worse", "@计算高度=3000\n@恶化分析=1\n@报警时间=2\n",
                 "\n" + kWall + "\nW -6000,10000 6000,21000\n\nE\n3000\n\nW -6000,10000 6000,21000\n\n@ESC\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const Result res = read_result(dir_);
    EXPECT_TRUE(res.audit.empty()) << res.audit.front();
    ASSERT_EQ(res.texts.size(), 38u) << r.output;
    for (size_t pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        int worse = 0;
        for (size_t i = pass * 19; i < pass * 19 + 19; ++i) {
            const Text& t = res.texts[i];
            ASSERT_EQ(t.pairs.size(), 6u);
            EXPECT_EQ(t.pairs[0], "现总有效日照");
            EXPECT_EQ(t.pairs[2], "原总有效日照");
            EXPECT_EQ(t.pairs[4], "恶化时间");
            EXPECT_EQ(minutes(t.pairs[3]) - minutes(t.pairs[1]), minutes(t.pairs[5]));
            if (t.y < 11000) {
                EXPECT_EQ(t.pairs[3], "06:00") << "the open site";
                EXPECT_GT(minutes(t.pairs[5]), 0);
                EXPECT_EQ(t.colour, 1) << "worse, but not below the alarm time before";
                ++worse;
            }
        }
        EXPECT_EQ(worse, 5);
    }
}

TEST_F(OutlineSun, TheNoteNamesTheTermOfATermDateAndEscapeAtItsPlacementRemovesIt) {
    // The standard's date is the winter solstice. The second note is placed with Escape and goes
    // again: one note stays.
    struct Case {
        const char* name;
        const char* date;
        const char* expected;
    };
    const Case cases[] = {
        {"term date", "", "TERM True DATE True"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run(std::string("note_") + (*c.date ? "date" : "term"), std::string(c.date) + "@计算高度=3000\n@恶化分析=0\n",
                     kWall + "B\n5000,-5000\nB\n@ESC\n@ESC\n");
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string notes = python(dir_, R"(
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors:
    print("AUDIT", e.message)
text = open("out.dxf", encoding="utf-8").read()
lines = text.split("\n")
print("NOTES", sum(1 for i, v in enumerate(lines) if v.strip() == "VSK_MTEXT" and lines[i - 1].strip() == "0"))
print("TERM", "分析时间: 冬至 " in text, "DATE", "分析时间: " in text)
)");
        EXPECT_NE(notes.find("NOTES 1"), std::string::npos) << notes << r.output;
        EXPECT_NE(notes.find(c.expected), std::string::npos) << notes;
        EXPECT_EQ(notes.find("AUDIT"), std::string::npos) << notes;
    }
}

TEST_F(OutlineSun, ABreakWhileShadowsAreComputedEndsWithoutOutput) {
    auto r = run("break", "@计算高度=3000\n@恶化分析=0\n", kWall + "@BREAK\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("客体建筑轮廓线(D)"), std::string::npos) << "no prompt after the break: " << r.output;
    EXPECT_TRUE(read_result(dir_).texts.empty());
}

TEST_F(OutlineSun, ATinySpacingIsRefusedBeforeSamplingAndTheNextSelectionStillWorks) {
    // Every micrometre, A and F (38 m each) would ask for 38,000,000 samples each. The command
    // refuses the selection, writes nothing and asks again; its own step count stays untouched.
    auto r = run("tiny", "@计算高度=3000\n@恶化分析=0\n@采样点距=0.001\n", kWall + kObjects + "@ESC\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("采样点过多(76000000个，最多1000000个)"), std::string::npos) << r.output;
    const Result res = read_result(dir_);
    EXPECT_TRUE(res.audit.empty()) << res.audit.front();
    EXPECT_TRUE(res.texts.empty());
    // The prompt came back after the refusal (the @ESC answers it).
    const auto refused = r.output.find("采样点过多");
    EXPECT_NE(r.output.find("绘制客体建筑轮廓线(D)", refused), std::string::npos) << r.output;
}

TEST_F(OutlineSun, AStepOrSpacingOfZeroIsRefusedWithNothingWritten) {
    struct Case {
        const char* name;
        const char* dialog;
        const char* message;
    };
    const Case cases[] = {
        {"step", "@计算精度=0\n", "时间步长须大于0"},
        {"spacing", "@采样点距=0\n", "采样点距须大于0!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run(std::string("zero_") + c.name, std::string("@计算高度=3000\n@恶化分析=0\n") + c.dialog, "");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("选择遮挡物"), std::string::npos) << "no selection asked: " << r.output;
        EXPECT_TRUE(read_result(dir_).texts.empty());
    }
}

}  // namespace

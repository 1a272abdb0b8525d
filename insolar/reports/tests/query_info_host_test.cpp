// TQueryInfo in cadhost on a drawing that ezdxf makes: a sunlight window, a text and a ray carrying
// sunlight data, and a slab. Moves print the tip's rows on the command line; picks place leader
// notes, which ezdxf reads back (audit, the plain copy) and TDelShadow erases.
#include "cadhost_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;

// A window of the block _SUNWD (floor 3, position 2, building 3# of group G) at the origin, 1500
// wide; a text with one
// unit at (10000, 0); a ray from (0, 10000) to the east with two units; a closed polyline that
// TPoly2Slab makes a slab at (20000, 0)-(30000, 10000); a text without data at (10000, 5000).
const char* kFixture = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.appids.new("_INSOLAR")
doc.layers.add("SUN_WINDOW")
doc.layers.add("NUMBERS")
doc.layers.add("SUN_BUILD")
msp = doc.modelspace()
blk = doc.blocks.new("_SUNWD")
blk.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True)
blk.add_attdef("FW", (0.5, 0.5))
blk.add_attdef("W", (0.5, -0.5))
ref = msp.add_blockref("_SUNWD", (0, 0), dxfattribs={"layer": "SUN_WINDOW", "xscale": 1500, "yscale": 200, "zscale": 1500})
ref.add_attrib("FW", "3-2", (0, 0))
ref.add_attrib("W", "2", (0, 0))
ref.set_xdata("_INSOLAR", [(1000, "3#"), (1000, "G"), (1000, "总有效日照"), (1000, "03:10")])
t = msp.add_text("2:30", dxfattribs={"layer": "NUMBERS", "height": 350, "color": 3, "insert": (10000, 0)})
t.set_xdata("_INSOLAR", [(1000, "总有效日照"), (1000, "02:30")])
msp.add_text("bare", dxfattribs={"height": 350, "insert": (10000, 5000)})
r = msp.add_ray((0, 10000), (1, 0), dxfattribs={"color": 256})
r.set_xdata("_INSOLAR", [(1000, "日照时间"), (1000, "09:00～10:00"), (1000, "总有效日照"), (1000, "01:00")])
msp.add_lwpolyline([(20000, 0), (30000, 0), (30000, 10000), (20000, 10000)], close=True,
                   dxfattribs={"layer": "SUN_BUILD", "thickness": 3000})
doc.saveas("query.dxf")
)";

const std::string kSlab = "TPoly2Slab\nW 19000,-1000 31000,11000\n\n";

/// The rows printed after each "@MOVE" line of the run, in order: one block of "name: value"
/// lines per tip.
std::vector<std::vector<std::string>> tips(const std::string& output) {
    std::vector<std::vector<std::string>> out;
    const size_t start = output.find("TQueryInfo");
    std::istringstream in(start == std::string::npos ? std::string() : output.substr(start));
    bool in_tip = false;
    for (std::string line; std::getline(in, line);) {
        const bool row = line.find(": ") != std::string::npos && line.find("found") == std::string::npos &&
                         line.rfind("Command", 0) != 0 && line.find("请") == std::string::npos;
        if (row && !in_tip) out.emplace_back();
        if (row) out.back().push_back(line);
        in_tip = row;
    }
    return out;
}

std::string joined(const std::vector<std::string>& rows) {
    std::string s;
    for (const auto& r : rows) s += r + "|";
    return s;
}

TEST(QueryInfoHost, MovesPrintTheRowsOfTheObjectUnderTheCursor) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    auto dir = fresh_dir("query_info", "moves");
    python(dir, kFixture);
    // The window's bottom edge, the text, the text again (no new tip), the ray, the slab's edge,
    // then empty ground, and the right button ends the command.
    auto r = cadhost(dir, "query.dxf",
                     kSlab + "TQueryInfo\n@MOVE 750,0\n@MOVE 10000,0\n@MOVE 10000,0\n@MOVE 5000,10000\n"
                             "@MOVE 25000,10000\n@MOVE 60000,60000\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    // A tip ends its line: the echo of the next script line starts one of its own.
    EXPECT_NE(r.output.find("\n线型: ByLayer\n@MOVE 10000,0\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("ByLayer@MOVE"), std::string::npos) << r.output;
    auto shown = tips(r.output);
    ASSERT_EQ(shown.size(), 4u) << r.output;
    EXPECT_EQ(joined(shown[0]), "层号: 3|窗号: 2|建筑名: 3#|建筑分组: G|总有效日照: 03:10|DXF类型: INSERT|图层: SUN_WINDOW|颜色: 随层|线型: ByLayer|")
        << r.output;
    EXPECT_EQ(joined(shown[1]), "总有效日照: 02:30|DXF类型: TEXT|图层: NUMBERS|颜色: 绿色(3)|线型: ByLayer|");
    EXPECT_EQ(joined(shown[2]),
              "日照时间: 09:00～10:00|总有效日照: 01:00|DXF类型: RAY|图层: 0|颜色: 随层|线型: ByLayer|");
    // The slab: its (empty) building name and group, its own tips, its print scale as a whole number.
    EXPECT_EQ(joined(shown[3]), "建筑名: |建筑分组: |图层: SUN_BUILD|底标高: 0|高度: 3000|比例: 1|DXF类型: VSK_SLAB|"
                                "图层: SUN_BUILD|颜色: 随层|线型: ByLayer|");
}

struct Drawing {
    std::map<std::string, int> kinds;   // model-space entity counts by type
    std::vector<std::string> notes;     // VSK_COMPOSING: "layer|text" (group 1)
    std::vector<std::string> texts;     // TEXT: "layer|text"
    std::vector<std::string> audit;
};

/// Reads `file` with ezdxf: its audit's errors, its entities by type, its notes and texts.
Drawing read(const fs::path& dir, const std::string& file) {
    const std::string out = python(dir, R"(
import sys
doc = ezdxf.readfile(")" + file + R"(")
auditor = doc.audit()
for e in auditor.errors:
    print("AUDIT", e.code, e.message)
for e in doc.modelspace():
    t = e.dxftype()
    print("KIND", t)
    if t == "VSK_COMPOSING":
        # Not an entity ezdxf knows: its tags, the layer in the common part, the text in its own.
        common = [v.value for sc in e.xtags.subclasses[:-1] for v in sc if v.code == 8]
        text = [v.value for v in e.xtags.subclasses[-1] if v.code == 1]
        print("NOTE", (common[0] if common else "?") + "|" + (text[0] if text else ""))
    if t == "TEXT":
        print("TEXT", e.dxf.layer + "|" + e.dxf.text)
)");
    Drawing d;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("AUDIT", 0) == 0) d.audit.push_back(line);
        else if (line.rfind("KIND ", 0) == 0) ++d.kinds[line.substr(5)];
        else if (line.rfind("NOTE ", 0) == 0) d.notes.push_back(line.substr(5));
        else if (line.rfind("TEXT ", 0) == 0) d.texts.push_back(line.substr(5));
    }
    return d;
}

TEST(QueryInfoHost, PicksPlaceLeaderNotesThatSurviveDxfAndDelShadowErases) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    auto dir = fresh_dir("query_info", "notes");
    python(dir, kFixture);
    // The text, then the ray, each with its two drag steps; a pick on the bare text, on the slab
    // and on the window do nothing; a note cancelled at its text line (on the ray again) adds
    // nothing; a key ends the command.
    const std::string script = kSlab +
                               "TQueryInfo\n10000,0\n@MOVE 11000,2000\n12000,2000\n14000,2000\n"
                               "5000,10000\n6000,12000\n3000,12000\n"
                               "10000,5000\n25000,10000\n750,0\n"
                               "8000,10000\n9000,12000\n@ESC\n"
                               "x\n";
    auto r = cadhost(dir, "query.dxf", script, {}, "--plain plain.dxf");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("请给出标注第二点<退出>:"), std::string::npos);
    EXPECT_NE(r.output.find("请给出文字线方向和长度<退出>:"), std::string::npos);

    Drawing out = read(dir, "out.dxf");
    EXPECT_TRUE(out.audit.empty()) << out.audit.front();
    EXPECT_EQ(out.kinds["VSK_COMPOSING"], 2);
    std::vector<std::string> expected = {"SUN_SHADOW|总有效日照:02:30", "SUN_SHADOW|日照时间:09:00～10:00;总有效日照:01:00"};
    EXPECT_EQ(out.notes, expected);

    // The plain copy shows each note as its leader, its text line and its text on the text's layer.
    Drawing plain = read(dir, "plain.dxf");
    EXPECT_TRUE(plain.audit.empty()) << plain.audit.front();
    EXPECT_EQ(plain.kinds.count("VSK_COMPOSING"), 0u);
    EXPECT_NE(std::find(plain.texts.begin(), plain.texts.end(), "NUMBERS|总有效日照:02:30"), plain.texts.end());
    EXPECT_NE(std::find(plain.texts.begin(), plain.texts.end(), "PUB_TEXT|日照时间:09:00～10:00;总有效日照:01:00"),
              plain.texts.end());
    EXPECT_GE(plain.kinds["LINE"] + plain.kinds["LWPOLYLINE"], 4);

    // Reopened by cadhost, the notes are erased with the other results.
    fs::rename(dir / "out.dxf", dir / "noted.dxf");
    auto del = cadhost(dir, "noted.dxf", "TDelShadow\nALL\n\n");
    ASSERT_EQ(del.status, 0) << del.output;
    Drawing after = read(dir, "out.dxf");
    EXPECT_EQ(after.kinds.count("VSK_COMPOSING"), 0u);
    EXPECT_EQ(after.kinds["TEXT"], 2);   // the analysts' texts are on other layers
}

TEST(QueryInfoHost, TheSampleHoversOverTheRoadAfterItsBuildingsAndWindows) {
    auto dir = fresh_dir("query_info", "sample");
    const fs::path support = fs::path(SUITE_SOURCE_DIR) / "support";
    auto road = cadhost(dir, quoted(fs::path(SUITE_SOURCE_DIR) / "samples" / "road.dxf"), read_sample("road.scr"), support);
    ASSERT_EQ(road.status, 0) << road.output;
    fs::rename(dir / "out.dxf", dir / "road.dxf");
    auto r = cadhost(dir, "road.dxf", read_sample("query.scr"), support);
    ASSERT_EQ(r.status, 0) << r.output;
    auto shown = tips(r.output);
    ASSERT_EQ(shown.size(), 2u) << r.output;
    EXPECT_NE(joined(shown[0]).find("建筑名: 3#|建筑分组: 现状|"), std::string::npos) << r.output;
    EXPECT_NE(joined(shown[1]).find("DXF类型: INSERT|图层: SUN_WINDOW|"), std::string::npos) << r.output;
}

}  // namespace

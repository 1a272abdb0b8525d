// EditCurtainWallModel, NumberCurtainWall and MakeCurtainWallFromModel run by scripts in cadhost with
// the insolar plug-in and the dialogs "幕墙编辑" and "幕墙材料"; the models, their curtain-wall data
// and the number labels are read back by ezdxf (data/curtain_walls.py).
#include "cadhost_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;

// A slab to take heights from (elevation 3000, 9000 thick, once TPoly2Slab has made it), two glass
// faces on the curtain-wall layer (one typed, one bare) and two 3D faces elsewhere (one typed).
const char* kSite = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.header["$LUPREC"] = 0
doc.appids.new("_VSK_TLEA")
doc.layers.add("SUN_CURTWALL")
msp = doc.modelspace()
msp.add_lwpolyline([(0, 0), (20000, 0), (20000, 10000), (0, 10000)], close=True,
                   dxfattribs={"layer": "SUN_BUILD", "elevation": 3000, "thickness": 9000})
bare = msp.add_3dface([(0, 50000, 0), (10000, 50000, 0), (10000, 50000, 3000), (0, 50000, 3000)],
                      dxfattribs={"layer": "SUN_CURTWALL"})
typed = msp.add_3dface([(0, 60000, 0), (10000, 60000, 0), (10000, 60000, 3000), (0, 60000, 3000)],
                       dxfattribs={"layer": "SUN_CURTWALL"})
typed.set_xdata("_VSK_TLEA", [(1000, "普通玻璃")])
m1 = msp.add_3dface([(0, 70000, 0), (10000, 70000, 0), (10000, 70000, 3000), (0, 70000, 3000)])
m1.set_xdata("_VSK_TLEA", [(1000, "普通玻璃")])
m2 = msp.add_3dface([(0, 80000, 0), (10000, 80000, 0), (10000, 80000, 3000), (0, 80000, 3000)])
doc.saveas("site.dxf")
)";

/// The slab and a curtain wall from (0, 30000) to (10000, 30000), 100 each side, 24 m high.
const char* kPrepare = "TPoly2Slab\nW -1,-1 20001,10001\n\nDrawCurtainWalls\n0,30000\n10000,30000\n\n\n";

struct Result {
    int status = -1;
    std::string output;
    std::vector<std::string> lines;   // the dump of out.dxf
};

Result run(const std::string& name, const std::string& script) {
    Result out;
    const fs::path dir = fresh_dir("insolar-curtain-models", name);
    python(dir, kSite);
    auto r = cadhost(dir, "site.dxf", std::string(kPrepare) + script);
    out.status = r.status;
    out.output = r.output;
    auto m = platform::run_command("cd " + quoted(dir) + " && /usr/bin/python3 " +
                                   quoted(fs::path(SUITE_SOURCE_DIR) / "insolar/reflection/tests/data/curtain_walls.py") +
                                   " out.dxf 2>&1");
    EXPECT_EQ(m.status, 0) << m.output;
    std::istringstream in(m.output);
    for (std::string line; std::getline(in, line);) {
        EXPECT_NE(line.rfind("AUDIT", 0), 0u) << line;
        out.lines.push_back(line);
    }
    return out;
}

std::string dump(const Result& r) {
    std::string s;
    for (const auto& l : r.lines) s += "\n  " + l;
    return s;
}

/// The wall line split in words.
std::vector<std::string> wall(const Result& r) {
    for (const auto& l : r.lines)
        if (l.rfind("WALL ", 0) == 0) {
            std::istringstream in(l);
            std::vector<std::string> w;
            for (std::string x; in >> x;) w.push_back(x);
            return w;
        }
    return {};
}

/// The entity lines of the faces, in drawing order: "3DFACE layer" with its "XDATA ..." line, if any.
std::vector<std::string> faces(const Result& r) {
    std::vector<std::string> out;
    for (size_t i = 0; i < r.lines.size(); ++i)
        if (r.lines[i] == "OTHER 3DFACE SUN_CURTWALL" || r.lines[i] == "OTHER 3DFACE 0") {
            std::string f = r.lines[i].substr(6);
            if (i + 1 < r.lines.size() && r.lines[i + 1].rfind("XDATA ", 0) == 0) f += " " + r.lines[i + 1].substr(6);
            out.push_back(f);
        }
    return out;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Fields of a WALL line: 0 WALL, 1 layer, 2..5 ends, 6 bulge, 7 and 8 widths, 9 elevation, 10 height,
// 11 flags, 12 glass, 13 outer sides (bit 0 outer wall, bit 1 side 0, bit 2 side 1).
TEST(EditCurtainWallModel, WallDialogSetsHeightSlabHeightsGlassAndOuterSide) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    {
        SCOPED_TRACE("typed height");
        const Result r = run("typed", "OSMODE\n\nEditCurtainWallModel\n5000,29900\n@1048=12000\n@OK\nOSMODE\n\n");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("Dialog \"幕墙编辑\" (1153)"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("\"24000\""), std::string::npos) << r.output;   // LUPREC 0
        const auto w = wall(r);
        ASSERT_EQ(w.size(), 14u) << dump(r);
        EXPECT_EQ(w[10], "12000");
        EXPECT_EQ(w[9], "0");
        // OSMODE as it was before the command.
        const size_t first = r.output.find("Enter new value for OSMODE <");
        const size_t second = r.output.find("Enter new value for OSMODE <", first + 1);
        ASSERT_NE(second, std::string::npos) << r.output;
        EXPECT_EQ(r.output.substr(first, 34), r.output.substr(second, 34));
    }
    {
        SCOPED_TRACE("slab heights, glass type, outer side");
        const Result r = run("slab",
                             "EditCurtainWallModel\n5000,29900\n@1311\n10000,0\n@1312=全反射玻璃\n"
                             "@1314\n5000,30000\n5000,29900\n5000,30100\n\n@OK\n");
        ASSERT_EQ(r.status, 0) << r.output;
        // The dialog comes back showing the slab's elevation and thickness.
        EXPECT_NE(r.output.find("\"3000\""), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("\"9000\""), std::string::npos) << r.output;
        // The pick between the sides is asked again: three picks, four prompts.
        EXPECT_EQ(count(r.output, "请点取当前所编辑墙体的外皮<退出>: "), 4u) << r.output;
        const auto w = wall(r);
        ASSERT_EQ(w.size(), 14u) << dump(r);
        EXPECT_EQ(w[9], "3000");
        EXPECT_EQ(w[10], "9000");
        EXPECT_EQ(w[12], "全反射玻璃");
        EXPECT_EQ(w[13], "5") << "an outer wall whose side 1 (the last picked) faces out";
    }
    {
        SCOPED_TRACE("escape at the slab prompt, then cancel");
        const Result r = run("cancel", "EditCurtainWallModel\n5000,29900\n@1311\n@ESC\n@1048=1\n@CANCEL\n");
        ASSERT_EQ(r.status, 0) << r.output;
        const auto w = wall(r);
        ASSERT_EQ(w.size(), 14u) << dump(r);
        EXPECT_EQ(w[10], "24000");
        EXPECT_EQ(w[13], "0");
    }
}

TEST(EditCurtainWallModel, OtherModelsGetTheMaterialDialog) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const Result r = run("face", "EditCurtainWallModel\n5000,50000\n@1312=全反射玻璃\n@OK\n"
                                 "EditCurtainWallModel\n5000,60000\n@OK\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Dialog \"幕墙材料\" (1158)"), std::string::npos) << r.output;
    const auto f = faces(r);
    ASSERT_EQ(f.size(), 4u) << dump(r);
    EXPECT_EQ(f[0], "3DFACE SUN_CURTWALL 全反射玻璃");
    EXPECT_EQ(f[1], "3DFACE SUN_CURTWALL 普通玻璃");
}

TEST(NumberCurtainWall, NumbersGoThirdAndLabelsOnlyWhenPlaced) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const Result r = run("number",
                         "NumberCurtainWall\nM-9\n5000,50000\n\n"               // bare face, no label
                         "NumberCurtainWall\nA1\n5000,60000\n\n"                // typed face
                         "NumberCurtainWall\nA2\n5000,60000\n-20000,20000\n"   // again, with a label
                         "NumberCurtainWall\n\n5000,29900\n\n");                 // the wall: empty number
    ASSERT_EQ(r.status, 0) << r.output;
    const auto f = faces(r);
    ASSERT_EQ(f.size(), 4u) << dump(r);
    EXPECT_EQ(f[0], "3DFACE SUN_CURTWALL |M-9");
    EXPECT_EQ(f[1], "3DFACE SUN_CURTWALL 普通玻璃|A2");
    // The wall numbered with an empty answer: its glass type stays, an empty number follows.
    const auto w = wall(r);
    ASSERT_EQ(w.size(), 14u) << dump(r);
    EXPECT_EQ(w[12], "普通玻璃");
    std::vector<std::string> texts;
    for (size_t i = 0; i < r.lines.size(); ++i)
        if (r.lines[i] == "OTHER VSK_TEXT SUN_CURTWALL" && i + 1 < r.lines.size()) texts.push_back(r.lines[i + 1]);
    ASSERT_EQ(texts.size(), 1u) << dump(r);
    std::istringstream t(texts[0]);
    std::string tag, x, y, text;
    t >> tag >> x >> y >> text;
    EXPECT_EQ(x, "-20000");
    EXPECT_EQ(y, "20000");
    EXPECT_EQ(text, "A2");
    EXPECT_NE(texts[0].find(" 1,2"), std::string::npos) << texts[0] << " (middle centre)";
}

TEST(MakeCurtainWallFromModel, CancelKeepsEverythingAndNoChoiceKeepsTypes) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    struct Case {
        const char* name;
        const char* dialog;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"cancel", "@CANCEL\n", "3DFACE 0 普通玻璃", "3DFACE 0"},
        {"a type for all", "@1312=全反射玻璃\n@OK\n", "3DFACE SUN_CURTWALL 全反射玻璃",
         "3DFACE SUN_CURTWALL 全反射玻璃"},
        {"no choice", "@OK\n", "3DFACE SUN_CURTWALL 普通玻璃", "3DFACE SUN_CURTWALL "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = run(std::string("make-") + std::to_string(&c - cases),
                             std::string("MakeCurtainWallFromModel\nC -1,69000 10001,81000\n\n") + c.dialog);
        ASSERT_EQ(r.status, 0) << r.output;
        const auto f = faces(r);
        ASSERT_EQ(f.size(), 4u) << dump(r);
        EXPECT_EQ(f[2], c.first);
        EXPECT_EQ(f[3], c.second);
    }
}

TEST(CurtainWallModels, SampleMakesTypesAndNumbersASlab) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const fs::path dir = fresh_dir("insolar-curtain-models", "sample");
    fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "samples" / "glass.dxf", dir / "glass.dxf");
    auto r = cadhost(dir, "glass.dxf", read_sample("glass_models.scr"), fs::path(SUITE_SOURCE_DIR) / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    auto m = platform::run_command("cd " + quoted(dir) + " && /usr/bin/python3 " +
                                   quoted(fs::path(SUITE_SOURCE_DIR) / "insolar/reflection/tests/data/curtain_walls.py") +
                                   " out.dxf 2>&1");
    ASSERT_EQ(m.status, 0) << m.output;
    EXPECT_NE(m.output.find("OTHER VSK_SLAB SUN_CURTWALL\nXDATA 镀膜玻璃|M-5\n"), std::string::npos) << m.output;
    EXPECT_NE(m.output.find("OTHER VSK_TEXT SUN_CURTWALL\nTEXT 15000 36000 M-5 "), std::string::npos) << m.output;
}

}  // namespace

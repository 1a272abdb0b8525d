// cadhost's PROPERTIES on the bundled sample with both plug-ins: the listing of the tray label
// and of the other entities, values set as the palette sets them and found in the saved DXF by
// ezdxf, and the answers a script stops at.
#include "platform/run_command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Single-quotes a path for the shell lines built by run() and python(), so a folder with blanks
// stays one word; /tmp/a b becomes '/tmp/a b'.
std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

/// Python helpers over the saved out.dxf: `entities(kind)` in drawing order and
/// `named_values(entity)`, each key with its value.
constexpr const char* kNamedValuesPy = R"(
import ezdxf
doc = ezdxf.readfile("out.dxf")
auditor = doc.audit()
assert not auditor.has_errors and not auditor.has_fixes, [str(e) for e in auditor.errors + auditor.fixes]
def entities(kind):
    return [e for e in doc.modelspace() if e.dxftype() == kind]
def named_values(e):
    tags = list(e.xtags.subclasses[-1])
    return {t.value: tags[i + 2].value for i, t in enumerate(tags) if t.code == 300}
)";

// Runs the system python3 only to import ezdxf, with all output thrown away; exit status 0 means
// the module loaded, and each test calls this before its Python part and skips that part when it
// fails.
bool have_ezdxf() { return std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0; }

// Fixture giving each test one empty folder where run() writes run.scr, registry.reg and out.dxf,
// and where python() runs its checks against that out.dxf.
class Properties : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the running test, so no two tests share a script, a registry
        // file or a saved drawing.
        dir_ = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "mepbridge-properties" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Removing it first keeps a registry file or out.dxf left by an earlier run of the same
        // test from passing for this run's result.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    /// cadhost with both plug-ins on the sample, running `script`, writing out.dxf; the registry
    /// file is `registry` (registry.reg in the test's folder when empty).
    platform::CommandResult run(const std::string& script, fs::path registry = {}) {
        // The temporary stream is flushed and closed at the end of this statement, so run.scr is
        // complete before cadhost starts below.
        std::ofstream(dir_ / "run.scr") << script;
        // An empty path selects the test's own registry.reg; the registry test passes a damaged
        // file, or a path beneath a plain file, instead.
        if (registry.empty()) registry = dir_ / "registry.reg";
        // The shell changes into the test folder so the relative run.scr and out.dxf resolve
        // there; CADHOST_REGISTRY is set for this one command only, and 2>&1 puts error text into
        // the output the tests search.
        return platform::run_command("cd " + q(dir_) + " && CADHOST_REGISTRY=" + q(registry) +
                                     " " CADHOST_PROGRAM " --load mepcore --load mepbridge " +
                                     q(fs::path(SUITE_SOURCE_DIR) / "samples" / "mep.dxf") +
                                     " --script run.scr --out out.dxf 2>&1");
    }
    // Writes `code` to check.py and runs it from the test folder, so its relative out.dxf is the
    // one cadhost saved; a failed assert gives a nonzero status with the traceback in the output.
    platform::CommandResult python(const std::string& code) {
        std::ofstream(dir_ / "check.py") << code;
        return platform::run_command("cd " + q(dir_) + " && /usr/bin/python3 check.py 2>&1");
    }
    fs::path dir_;
};

/// The lines of `text` from the one starting with `from` up to (not including) the next line
/// that does not start with two blanks.
std::string group_of(const std::string& text, const std::string& from) {
    std::istringstream in(text);
    std::string line, out;
    bool inside = false;
    // Example: for "常规\n  颜色 = 1\n基本属性\n  宽度 = 2\n" and `from` 基本属性, the first two lines are
    // passed over, the heading and its indented row are kept, and the result is empty if `from`
    // never appears as a whole line.
    while (std::getline(in, line)) {
        // This test precedes the heading test, so the heading line itself, which has no leading
        // blanks, does not end the group; only the first group with that heading is returned.
        if (inside && line.rfind("  ", 0) != 0) break;
        if (line == from) inside = true;
        if (inside) out += line + "\n";
    }
    return out;
}

// Runs the bundled mep.scr end to end; cadhost's listing is checked first, then the Python part
// checks the label, the tray run and the elbow in the saved drawing.
TEST_F(Properties, TheSampleScriptSetsTheLabelsHeightAndStyle) {
    std::ifstream sample(fs::path(SUITE_SOURCE_DIR) / "samples" / "mep.scr");
    std::string script((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
    auto r = run(script);
    ASSERT_EQ(r.status, 0) << r.output;
    // group_of returns only the first 基本属性 group, so the height found here is the 300 listed
    // before the script sets 3.5.
    std::string basic = group_of(r.output, "基本属性");
    EXPECT_NE(basic.find("  文字高度 (1) = 300\n"), std::string::npos) << r.output;
    EXPECT_NE(basic.find("  文字样式 (2) = Standard  {Standard}\n"), std::string::npos) << r.output;
    std::string general = group_of(r.output, "常规");
    // Each name is matched as a substring without leading blanks or newline, so a row need only
    // appear somewhere in the 常规 group.
    for (const char* name : {"颜色 (0x500) = 256", "图层 (0x501) = 0", "出图比例 (0x300) = 1", "布局转角 (0x301) = 0"})
        EXPECT_NE(general.find(name), std::string::npos) << name << "\n" << r.output;
    // Searched in the whole output, since the listing after the change comes later than the first
    // group.
    EXPECT_NE(r.output.find("  文字高度 (1) = 3.5\n"), std::string::npos) << "shown again once set";
    EXPECT_NE(r.output.find("Value for 文字样式: Standard"), std::string::npos) << r.output;
    // "宽度" found the run's "宽    度".
    EXPECT_NE(r.output.find("Value for 宽    度: 400"), std::string::npos) << r.output;

    // GTEST_SKIP ends the test here, after all the checks on cadhost's own output have already
    // run.
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // Group codes 40 and 7 of the label's last subclass must hold the height and style the script
    // set; kNamedValuesPy is appended after this part and reads and audits out.dxf again.
    auto peer = python(R"(
import ezdxf
doc = ezdxf.readfile("out.dxf")
auditor = doc.audit()
assert not auditor.has_errors and not auditor.has_fixes, [str(e) for e in auditor.errors + auditor.fixes]
labels = [e for e in doc.modelspace() if e.dxftype() == "MEP_TRAYLABEL"]
assert len(labels) == 1
own = {t.code: t.value for t in labels[0].xtags.subclasses[-1] if t.code in (40, 7)}
assert own == {40: 3.5, 7: "Standard"}, own
)" + std::string(kNamedValuesPy) + R"(
# The joined run went down to 2800; the elbow's port at the run's end followed, its other port
# and its centre stayed.
run = named_values(entities("MEP_CABLETRAY")[1])
elbow = named_values(entities("MEP_TRAYFITTING")[1])
assert run["Start"] == (26000, 0, 2800) and run["End"] == (28000, 0, 2800), run
assert run["B"] == 400, run
assert elbow["Port1"] == (28000, 0, 2800), elbow
assert elbow["Port2"] == (28400, 400, 3000) and elbow["Mid"] == (28400, 0, 3000), elbow
print("ok")
)");
    EXPECT_EQ(peer.status, 0) << peer.output;
}

TEST_F(Properties, TheSampleScriptEditsTheDuctAsItDescribesItself) {
    std::ifstream sample(fs::path(SUITE_SOURCE_DIR) / "samples" / "mep.scr");
    std::string script((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
    auto r = run(script);
    ASSERT_EQ(r.status, 0) << r.output;
    // The duct's listing is cut from its header line onward; without that header, find returns
    // npos and substr throws std::out_of_range, which fails the test.
    std::string duct = r.output.substr(r.output.find("TDbHvacDuct  (HvacDuctEntity.Entity.1)\n"));
    std::string shared = group_of(duct, "暖通"), own = group_of(duct, "风管");
    // A row with {a | b} shows the items of a drop list and [read-only] marks a value that cannot
    // be set; the coordinate rows under a point are indented four blanks and so stay inside the
    // group.
    for (const char* row : {"  单双线 (241) = 0  {双线 | 单线}\n", "  标高 (252) = 2800\n",
                            "  法向 (255) = 0,0,1  [read-only]\n    法向 X 坐标 = 0\n", "  截面类型 (1) = 0  {矩形 | 圆形}\n"})
        EXPECT_NE(shared.find(row), std::string::npos) << row << "\n" << duct;
    for (const char* row : {"  始端 (0x101) = 14000,0,2800\n    始端 X 坐标 = 14000\n", "  长度 (77) = 2000  [read-only]\n",
                            "  宽度 (51) = 500\n", "  材料 (99) = 镀锌钢板  {镀锌钢板 | 不锈钢板 | 玻璃钢}\n"})
        EXPECT_NE(own.find(row), std::string::npos) << row << "\n" << duct;
    // Searched in everything from the header onward, so no listing of the duct may show this key.
    EXPECT_EQ(duct.find("偏心距离"), std::string::npos) << "a key the duct does not describe is hidden";
    EXPECT_EQ(duct.find("中点 (0x103)"), std::string::npos);
    // These rows are the values after the script's edits, found anywhere after the header rather
    // than in the first groups.
    EXPECT_NE(duct.find("  宽度 (51) = 630\n"), std::string::npos) << duct;
    EXPECT_NE(duct.find("  截面类型 (1) = 1  {矩形 | 圆形}\n"), std::string::npos);
    EXPECT_NE(duct.find("  始端 (0x101) = 13500,0,2800\n"), std::string::npos);

    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // The saved duct's R2 and I0 must hold the 630 and 1 the listing showed, and its start must
    // have moved to 13500 while its end stayed at 16000.
    auto peer = python(std::string(kNamedValuesPy) + R"(
duct = named_values(entities("MEP_HVACDUCT")[0])
assert duct["R2"] == 630 and duct["I0"] == 1, duct
assert duct["Start"] == (13500, 0, 2800) and duct["End"] == (16000, 0, 2800), duct
assert duct["S2"] == "镀锌钢板", duct
print("ok")
)");
    EXPECT_EQ(peer.status, 0) << peer.output;
}

TEST_F(Properties, OtherEntitiesShowTheirStandardPropertiesOrSayTheyHaveNone) {
    // The duct dimension shows the properties it describes under "标注"; the run at the origin gets colour 1
    // by display name and a layout angle by DISPID; the HVAC object has no class of its own.
    auto r = run("PROPERTIES\n24000,0\n\nPROPERTIES\n0,0\n颜色\n1\n0x301\n90\n图层\nNOPE\n\nPROPERTIES\n12000,0\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("TDbHvacDimension  (HvacDimensionEntity.Entity.1)\n常规\n"), std::string::npos) << r.output;
    // The 超级链接 row, the 标注 heading and its first row are matched as one string, which proves
    // nothing is listed between them.
    EXPECT_NE(r.output.find("  超级链接 (0x515) =   [read-only]\n标注\n  箭头样式 (10) =   {无 | 圆点 | 斜线}\n"),
              std::string::npos)
        << "no print scale, and only the keys the dimension describes";
    EXPECT_NE(r.output.find("TDbECabletry  (ECabletryEntity.Entity.1)\n常规\n  颜色 (0x500) = 256\n"), std::string::npos)
        << r.output;
    // The stored 0.5 radians is listed in degrees: 0.5 × 180 / π = 28.64788975654116.
    EXPECT_NE(r.output.find("  布局转角 (0x301) = 28.64788975654116\n"), std::string::npos) << "0.5 radians as stored";
    EXPECT_NE(r.output.find("  颜色 (0x500) = 1\n"), std::string::npos);
    EXPECT_NE(r.output.find("  布局转角 (0x301) = 90\n"), std::string::npos);
    EXPECT_NE(r.output.find("Cannot set 图层: Layer \"NOPE\" not found."), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("TDbInterfacesObj: no automation class is registered"), std::string::npos) << r.output;

    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // Group 62 must hold the colour 1 set above, and group 8 must still be layer 0, because NOPE
    // was refused.
    auto peer = python(R"(
import ezdxf
doc = ezdxf.readfile("out.dxf")
assert not doc.audit().has_errors
run = [e for e in doc.modelspace() if e.dxftype() == "MEP_CABLETRAY"][0]
common = {t.code: t.value for t in run.xtags.subclasses[1]}  # the AcDbEntity groups
assert common.get(62) == 1, common
assert common.get(8) == "0", common
print("ok")
)");
    EXPECT_EQ(peer.status, 0) << peer.output;
}

TEST_F(Properties, AScriptStopsAtAnAnswerThatDoesNotFit) {
    struct Case {
        const char* name;
        const char* script;
        const char* message;
    } cases[] = {
        {"not a number", "PROPERTIES\n8200,0\n文字高度\nabc\n\n", "run.scr:4: Invalid value for 文字高度: \"abc\" (expected a number)"},
        {"not a whole number", "PROPERTIES\n8200,0\n颜色\n2.5\n\n", "run.scr:4: Invalid value for 颜色: \"2.5\" (expected a whole number)"},
        {"unknown property", "PROPERTIES\n8200,0\n宽度\n\n", "run.scr:3: Unknown property: 宽度"},
        // A property with a value list is a drop list: the answer must be one of its items.
        {"not in the styles", "PROPERTIES\n8200,0\n文字样式\nVSK_TEXT8\n\n",
         "run.scr:4: Invalid value for 文字样式: \"VSK_TEXT8\" (expected one of: Standard)"},
        {"not a tray style", "PROPERTIES\n27500,100\n桥架样式\n网格式桥架\n\n",
         "run.scr:4: Invalid value for 桥架样式: \"网格式桥架\" (expected one of: 槽式桥架 | 盘式桥架 | 梯式桥架)"},
        {"not yes or no", "PROPERTIES\n27500,100\n是否封盖\n1\n\n",
         "run.scr:4: Invalid value for 是否封盖: \"1\" (expected one of: 是 | 否)"},
        {"read-only", "PROPERTIES\n8200,0\n0x515\n\n", "run.scr:3: 超级链接 is read-only."},
        // A miss asks again, and an answer that is no point then stops the script.
        {"no point after a miss", "PROPERTIES\n27500,0\n中点标高\n2800\n\n", "run.scr:3: Invalid point: 中点标高"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // out.dxf is removed before each case, so the check below sees only what this run wrote.
        fs::remove(dir_ / "out.dxf");
        auto r = run(c.script);
        EXPECT_NE(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(dir_ / "out.dxf")) << "a stopped script writes nothing";
    }
    // A value the label refuses is reported and the session goes on.
    auto r = run("PROPERTIES\n8200,0\n文字高度\n-1\n\n");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Cannot set 文字高度: A text height must be a positive number."), std::string::npos) << r.output;
}

TEST_F(Properties, TheClassesServeWhateverTheRegistryFilesState) {
    // A damaged file is left as it is and one that cannot be written (its folder is a plain
    // file) stays unwritten; either way the label's properties are listed and set, and the
    // registry's state is reported once.
    const std::string damaged = "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\X\n";
    // Written in binary so the file holds exactly these bytes, which the end of the test demands
    // are unchanged; the section header is left unclosed.
    std::ofstream(dir_ / "damaged.reg", std::ios::binary) << damaged;
    // An empty plain file with a folder's role in the path below, so a registry file beneath it
    // cannot be created.
    std::ofstream(dir_ / "not-a-folder") << "";
    struct Case {
        const char* name;
        fs::path registry;
        const char* reason;
    } cases[] = {
        {"damaged", dir_ / "damaged.reg", "damaged.reg, line 3"},
        {"cannot be written", dir_ / "not-a-folder" / "registry.reg", "cannot write the registry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir_ / "out.dxf");
        auto r = run("PROPERTIES\n8200,0\n文字高度\n3.5\n\n", c.registry);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("TDbCableDim  (ECabletrayDim.Entity.1)\n"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("  文字高度 (1) = 300\n"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("  文字高度 (1) = 3.5\n"), std::string::npos) << r.output;
        const std::string report = "mepbridge: the classes are not registered in the registry file";
        // Searching again from first + 1 finds any second copy of the report.
        const size_t first = r.output.find(report);
        EXPECT_NE(first, std::string::npos) << r.output;
        EXPECT_EQ(r.output.find(report, first + 1), std::string::npos) << "reported once";
        EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
        EXPECT_TRUE(fs::exists(dir_ / "out.dxf"));
    }
    // Read back in binary to compare byte for byte with what was written before the runs.
    std::ifstream kept(dir_ / "damaged.reg", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), damaged);
}

TEST_F(Properties, TheRunsCentreElevationMovesBothEnds) {
    // 19 names the run's centre elevation by DISPID, as the 中点标高 (19) row shows, then the tray
    // style is switched to 盘式桥架.
    auto r = run("PROPERTIES\n0,0\n19\n2800\n桥架样式\n盘式桥架\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    std::string basic = group_of(r.output, "基本属性");
    EXPECT_NE(basic.find("  宽    度 (1) = 300\n"), std::string::npos) << r.output;
    EXPECT_NE(basic.find("  是否封盖 (5) = 是  {是 | 否}\n"), std::string::npos);
    EXPECT_EQ(basic.find("支架间距"), std::string::npos) << "a tray hides the trench's support spacing";
    EXPECT_NE(r.output.find("  中点标高 (19) = 2800\n"), std::string::npos);
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // The third coordinate of both ends must be 2800, and Style must be 1, the index of 盘式桥架 in
    // the list 槽式桥架 | 盘式桥架 | 梯式桥架 that the drop-list error gives.
    auto peer = python(R"(
import ezdxf
doc = ezdxf.readfile("out.dxf")
assert not doc.audit().has_errors
run = [e for e in doc.modelspace() if e.dxftype() == "MEP_CABLETRAY"][0]
tags = list(run.xtags.subclasses[-1])
values = {}
for i, t in enumerate(tags):
    if t.code == 300:
        values[t.value] = tags[i + 2].value
assert values["Start"][2] == 2800 and values["End"][2] == 2800, (values["Start"], values["End"])
assert values["Style"] == 1, values["Style"]
print("ok")
)");
    EXPECT_EQ(peer.status, 0) << peer.output;
}

TEST_F(Properties, AFittingsCentreElevationTakesTheJoinedRunsEndAlong) {
    // The sample's elbow (centre 28400,0, a box 200 wide) goes down to 2500: its ports move
    // with it, and the run joined at the first one follows there; the run's start stays.
    auto r = run("PROPERTIES\n28400,100\n8\n2500\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("TDbEFitting  (EFittingEntity.Entity.1)\n"), std::string::npos) << r.output;
    std::string basic = group_of(r.output, "基本属性");
    EXPECT_NE(basic.find("  宽    度 (1) = 200\n"), std::string::npos) << r.output;
    EXPECT_EQ(basic.find("宽    度2"), std::string::npos) << "an elbow hides the second width";
    EXPECT_NE(r.output.find("  中点标高 (8) = 2500\n"), std::string::npos) << r.output;
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // In the first test the run went to 2800 while the elbow's Port2 and Mid stayed at 3000; here
    // all three elbow points go to 2500, and the run's end follows while its start stays at 3000.
    auto peer = python(std::string(kNamedValuesPy) + R"(
run = named_values(entities("MEP_CABLETRAY")[1])
elbow = named_values(entities("MEP_TRAYFITTING")[1])
assert elbow["Mid"] == (28400, 0, 2500), elbow
assert elbow["Port1"] == (28000, 0, 2500) and elbow["Port2"] == (28400, 400, 2500), elbow
assert run["End"] == (28000, 0, 2500) and run["Start"] == (26000, 0, 3000), run
print("ok")
)");
    EXPECT_EQ(peer.status, 0) << peer.output;
}

}  // namespace

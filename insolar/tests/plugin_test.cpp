// End-to-end runs of cadhost with the insolar plug-in: its commands and flags, unloading and demand
// loading through the entries it writes, help offering its commands before it is loaded,
// TDelShadow on a drawing made by ezdxf, the settings archive across sessions, and breaking a long
// grid at a terminal.
#include "platform/host_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

using namespace insolar_test;

fs::path temp_dir(const std::string& name) { return fresh_dir("insolar", name); }

}  // namespace

TEST(InsolarPlugin, RegistersAllCommandsWithTheirFlagsAndDemandLoadEntries) {
    fs::path dir = temp_dir("list");
    HostRun r = cadhost(dir, "--load insolar --list-commands", "");
    ASSERT_EQ(r.status, 0) << r.out;
    // Every line "INSOLAR NAME FLAGS": 69 commands, only these with flags.
    std::map<std::string, int> flags = commands_of(r.out, "INSOLAR");
    EXPECT_EQ(flags.size(), 69u) << r.out;
    const std::map<std::string, int> with_flags = {
        {"TPoly2Build", 2}, {"TShadow2d", 2},   {"TWinOwner", 2},   {"TChWinFlr", 2}, {"TChWinidx", 2},
        {"TMakeRoof", 2},   {"TMakeGround", 2}, {"TSunBalcony", 2}, {"TWinBuild", 2}, {"TSunSurface", 2},
        {"TSunCutter", 2},  {"TSunCut", 2},     {"TNameInq", 4},    {"TGroupInq", 4},
    };
    for (const auto& [name, f] : flags) {
        SCOPED_TRACE(name);
        auto it = with_flags.find(name);
        EXPECT_EQ(f, it == with_flags.end() ? 0 : it->second);
    }
    for (const char* name : {"TPoly2Build", "TShadow", "TLoadConfig", "TSunReportJin", "TDelShadow", "TChWinidx"})
        EXPECT_TRUE(flags.count(name)) << name;

    // The demand-load entries name the loader and every command.
    std::string reg = read_file(dir / "registry.reg");
    EXPECT_NE(reg.find("[HKEY_CURRENT_USER\\Software\\cadhost\\Applications\\INSOLAR]"), std::string::npos) << reg;
    EXPECT_NE(reg.find("libinsolar.so\""), std::string::npos) << reg;
    EXPECT_NE(reg.find("\"TSunReportJin\"=\"TSunReportJin\""), std::string::npos) << reg;
    EXPECT_NE(reg.find("\"TPoly2Build\"=\"TPoly2Build\""), std::string::npos) << reg;
}

TEST(InsolarPlugin, UnloadRemovesTheCommandsAndANewSessionLoadsOnDemand) {
    fs::path dir = temp_dir("demand");
    // After APPUNLOAD no command of the group is known, and demand loading stays off for the rest
    // of the session.
    HostRun r = cadhost(dir, "--load insolar", "TDelShadow\n\nAPPUNLOAD\ninsolar\nTDelShadow\n");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("Unknown command \"TDELSHADOW\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("run.scr:5:"), std::string::npos) << r.out;

    // A new session, no --load: typing the command loads the plug-in through its entries.
    r = cadhost(dir, "", "TDelShadow\n\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("选择日照分析生成的图线或数字:"), std::string::npos) << r.out;
}

TEST(InsolarPlugin, ReflectionGroupComesAndGoesWithThePluginAndLoadsOnDemand) {
    fs::path dir = temp_dir("reflect");
    HostRun r = cadhost(dir, "--load insolar --list-commands", "");
    ASSERT_EQ(r.status, 0) << r.out;
    std::map<std::string, int> flags = commands_of(r.out, "INSOLAR_REFLECT");
    const char* names[] = {"EditGlassLibrary", "DrawCurtainWalls", "ToggleWallEndFlag", "EditCurtainWallModel",
                           "NumberCurtainWall", "MakeCurtainWallFromModel", "TReflectSPoint", "TReflectArea",
                           "TReflectScope", "TReflectScope2", "TReflectSubObjTbl", "TReflectPosRay", "TWallFaceShadow",
                           "TWallFaceReflect", "TReflectBright", "TReflectMPoint", "TReflectSPoint2", "TReflectWin",
                           "TReflectMWin", "TReflectWinTbl", "TSunScene"};
    EXPECT_EQ(flags.size(), std::size(names)) << r.out;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(flags.count(name));
        EXPECT_EQ(flags[name], 0);
    }
    std::string reg = read_file(dir / "registry.reg");
    EXPECT_NE(reg.find("\"EditGlassLibrary\"=\"EditGlassLibrary\""), std::string::npos) << reg;

    // Unloaded, none of them is known.
    r = cadhost(dir, "--load insolar", "APPUNLOAD\ninsolar\nTReflectArea\n");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("Unknown command \"TREFLECTAREA\""), std::string::npos) << r.out;
    // A new session loads the plug-in when one is typed: the glass-type library editor opens.
    r = cadhost(dir, "", "EditGlassLibrary\n@CANCEL\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("幕墙材料库"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("全反射玻璃"), std::string::npos) << r.out;
}

TEST(InsolarPlugin, DelShadowErasesResultTypesOnTheGridAndResultLayersOnly) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed (scripts/setup installs it)";
    fs::path dir = temp_dir("delshadow");
    // Every listed host type on QV_GRID, on the result layer and on another layer; on the result
    // layer also a block reference, a circle and a multiline text, which stay.
    HostRun made = python(dir, R"(import ezdxf
doc = ezdxf.new('R2010')
blk = doc.blocks.new('MARK')
blk.add_line((0, 0), (1, 1))
msp = doc.modelspace()
for n, layer in enumerate(['QV_GRID', 'SUN_SHADOW', 'WALL']):
    a = {'layer': layer}
    y = n * 100
    msp.add_text('8', dxfattribs=a).set_placement((0, y))
    msp.add_lwpolyline([(0, y), (10, y), (10, y + 10)], dxfattribs=a)
    msp.add_polyline2d([(20, y), (30, y), (30, y + 10)], dxfattribs=a)
    msp.add_ray((40, y), (1, 0, 0), dxfattribs=a)
    msp.add_line((50, y), (60, y), dxfattribs=a)
    msp.add_3dface([(70, y, 0), (80, y, 0), (80, y + 10, 0)], dxfattribs=a)
r = {'layer': 'SUN_SHADOW'}
msp.add_blockref('MARK', (0, 150), dxfattribs=r)
msp.add_circle((20, 150), 3, dxfattribs=r)
msp.add_mtext('9 h', dxfattribs=r).set_location((40, 150))
doc.saveas('site.dxf')
)");
    ASSERT_EQ(made.status, 0) << made.out;

    HostRun r = cadhost(dir, "--load insolar site.dxf --out out.dxf", "TDelShadow\nALL\n\n");
    ASSERT_EQ(r.status, 0) << r.out;
    HostRun check = python(dir, R"(import ezdxf
doc = ezdxf.readfile('out.dxf')
print('errors', len(doc.audit().errors))
print(sorted((e.dxftype(), e.dxf.layer) for e in doc.modelspace()))
)");
    ASSERT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("errors 0"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("[('3DFACE', 'WALL'), ('CIRCLE', 'SUN_SHADOW'), ('INSERT', 'SUN_SHADOW'), "
                             "('LINE', 'WALL'), ('LWPOLYLINE', 'WALL'), ('MTEXT', 'SUN_SHADOW'), "
                             "('POLYLINE', 'WALL'), ('RAY', 'WALL'), ('TEXT', 'WALL')]"),
              std::string::npos)
        << check.out;

    // A cancelled selection erases nothing.
    r = cadhost(dir, "--load insolar site.dxf --out kept.dxf", "TDelShadow\n@ESC\n");
    ASSERT_EQ(r.status, 0) << r.out;
    check = python(dir, "import ezdxf\nprint(len(ezdxf.readfile('kept.dxf').modelspace()))\n");
    EXPECT_NE(check.out.find("21"), std::string::npos) << check.out;
}

TEST(InsolarPlugin, SettingsArchiveIsWrittenAtUnloadAndReadBackNextTime) {
    fs::path dir = temp_dir("settings");
    const fs::path archive = dir / "config" / "cadhost" / "sunSet.dat";
    // Damaged: the load says so, starts from the defaults, keeps a copy of the file, and the
    // unload writes a sound one.
    write_file(archive, std::string("\x05\x00\x00garbage", 10));
    HostRun r = cadhost(dir, "--load insolar", "");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("建立默认设置"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("sunSet.dat.bad\n"), std::string::npos) << r.out;   // the message ends its line
    EXPECT_TRUE(fs::exists(dir / "config" / "cadhost" / "sunSet.dat.bad"));
    const std::string written = read_file(archive);
    ASSERT_GT(written.size(), 10u);

    // The next session reads it without a word and writes the same bytes back.
    r = cadhost(dir, "--load insolar", "");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("建立默认设置"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(archive), written);
}

TEST(InsolarPlugin, SettingsThatCannotBeSavedFailTheRunOnceAndStayAsTheyWere) {
    fs::path dir = temp_dir("full-disk");
    HostRun r = cadhost(dir, "--load insolar", "");
    ASSERT_EQ(r.status, 0) << r.out;
    const fs::path archive = dir / "config" / "cadhost" / "sunSet.dat";
    // A registry that only gets back what it holds is not written at all: take one value out, so
    // that the session has something to write into it.
    std::string registry = read_file(dir / "registry.reg");
    const size_t avi = registry.find("\"SunAviFile\"=");
    ASSERT_NE(avi, std::string::npos) << registry;
    registry.erase(avi, registry.find('\n', avi) + 1 - avi);
    write_file(dir / "registry.reg", registry);
    const std::string settings = read_file(archive);
    ASSERT_FALSE(registry.empty());
    ASSERT_FALSE(settings.empty());
    // No byte can go into any file, as on a full disk (writes fail with EFBIG instead of a signal).
    r = cadhost(dir, "--load insolar", "", {}, "trap '' XFSZ && ulimit -f 0");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("未能保存当前日照分析设置环境!"), std::string::npos) << r.out;
    size_t first = r.out.find("cannot write the registry");
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("cannot write the registry", first + 1), std::string::npos) << r.out;   // said once
    EXPECT_EQ(r.out.compare(first, 26, "cannot write the registry\n"), 0) << r.out;         // and its line ends
    EXPECT_EQ(read_file(dir / "registry.reg"), registry);
    EXPECT_EQ(read_file(archive), settings);
    for (const fs::path& folder : {dir, archive.parent_path()})
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST(InsolarPlugin, RegistryValuesAreReadAtLoadAfterwardsConfigIniAndWrittenAtUnload) {
    fs::path dir = temp_dir("registry");
    // Registry values as an earlier session left them; config.ini sets the main range radius
    // (120 m), which must win over the registry's 100000 mm, and carries a line that is not INI.
    write_file(dir / "registry.reg",
               "Windows Registry Editor Version 5.00\n\n"
               "[HKEY_CURRENT_USER\\Software\\nexcore\\Settings]\n"
               "\"SunAviFile\"=\"/data/sun.avi\"\n"
               "\"SunDistPrec\"=hex:00,00,00,00,00,00,d0,3f\n"
               "\"MainScopeRadius\"=hex:00,00,00,00,00,6a,f8,40\n");
    write_file(dir / "config" / "cadhost" / "config.ini",
               "[分析/主客体范围]\n主体范围半径(米)=120\n\x01\x02 not a setting\n");
    HostRun r = cadhost(dir, "--load insolar", "");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("config.ini 中有无法读取的行，这些选项保持默认值："),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("config.ini:3:"), std::string::npos) << r.out;

    const std::string reg = read_file(dir / "registry.reg");
    struct Case {
        const char* value;
    } cases[] = {
        {"\"SunAviFile\"=\"/data/sun.avi\""},                   // read at load, written back
        {"\"SunDistPrec\"=hex:00,00,00,00,00,00,d0,3f"},        // 0.25, likewise
        {"\"MainScopeRadius\"=hex:00,00,00,00,00,4c,fd,40"},    // 120000 from config.ini
        {"\"SunAngPrec\"=hex:"},                                // every value is written
        {"\"SunNJZtWERatio\"=hex:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_NE(reg.find(c.value), std::string::npos) << reg;
    }
}

TEST(InsolarPlugin, SkippedLinesOfTheUsersConfigIniShowAtLoadAndThoseOfTheDrawingsAtOpen) {
    fs::path dir = temp_dir("config-at-open");
    fs::create_directories(dir / "dwg");
    fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "samples" / "site.dxf", dir / "dwg" / "site.dxf");
    write_file(dir / "config" / "cadhost" / "config.ini", "user line\n[分析]\n是否忽略阳台对自身建筑的遮挡=0\n");
    write_file(dir / "dwg" / "config.ini", "[分析/主客体范围]\n主体范围半径 120\n");
    HostRun r = cadhost(dir, "--load insolar dwg/site.dxf", "");
    ASSERT_EQ(r.status, 0) << r.out;
    // Each copy is named once, with its own skipped line, the user's first.
    const std::string user = (dir / "config" / "cadhost" / "config.ini").string() + " 中有无法读取的行，这些选项保持默认值：\n"
                             "  config.ini:1: expected name=value or [section]: user line\n";
    const std::string drawing = (dir / "dwg" / "config.ini").string() + " 中有无法读取的行，这些选项保持默认值：\n"
                                "  config.ini:2: expected name=value or [section]: 主体范围半径 120\n";
    const size_t at_load = r.out.find(user), at_open = r.out.find(drawing);
    ASSERT_NE(at_load, std::string::npos) << r.out;
    ASSERT_NE(at_open, std::string::npos) << r.out;
    EXPECT_LT(at_load, at_open) << r.out;
    EXPECT_EQ(r.out.find(user, at_load + 1), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(drawing, at_open + 1), std::string::npos) << r.out;
}

TEST(InsolarPlugin, APaintworkCommandBesideItRunsAndTheScriptGoesOn) {
    fs::path dir = temp_dir("beside");
    HostRun r = cadhost(dir, "--load insolar --load paintwork --out out.dxf", "LINE\n0,0\n1,1\n\nTMkBlk3d\nLINE\n2,2\n3,3\n\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("本版本尚未提供此命令"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2,2"), std::string::npos) << r.out;   // what follows runs
    EXPECT_TRUE(fs::exists(dir / "out.dxf"));
}

TEST(InsolarPlugin, AtATerminalTabCompletesItsCommandsAndThoseOfAPlugInNotLoaded) {
    fs::path dir = temp_dir("terminal");
    auto r = capture("cd " + q(dir) + " && CADHOST_REGISTRY=" + q(dir / "registry.reg") + " XDG_CONFIG_HOME=" +
                     q(dir / "config") + " /usr/bin/python3 " SUITE_SOURCE_DIR
                     "/platform/host/tests/editor/pty_session.py " CADHOST_PROGRAM " --load insolar --steps"
                     " 'default @OK]' '@OK\\r' 'Command: ' 'TWinS\\t\\r' '选择' '\\e' 'Command: ' 'TMKB\\t\\r' 'Command: ' 'QUIT\\r' '<Yes>: ' 'No\\r' 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Command: TWinSunAna\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("*Cancel*"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Command: TMkBlk3d\n"), std::string::npos) << r.out;   // completed, loaded and run
    EXPECT_NE(r.out.find("Command: (C:ResetGroupName)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("EXIT 0"), std::string::npos) << r.out;
}

namespace {

/// The names in the tables of a plug-in's UNBUILT-COMMANDS.md ("| `NAME` | ..."), as the host
/// lists commands: a LISP function's "C:" taken off. None when the plug-in has no such file.
std::set<std::string> unbuilt_in_doc(const std::string& plugin) {
    std::set<std::string> names;
    std::istringstream lines(read_file(fs::path(SUITE_SOURCE_DIR) / plugin / "UNBUILT-COMMANDS.md"));
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("| `")) continue;
        std::string name = line.substr(3, line.find('`', 3) - 3);
        if (name.starts_with("C:")) name.erase(0, 2);
        names.insert(name);
    }
    return names;
}

struct Listed {
    std::set<std::string> names, not_built;
};

/// The commands of `group` in a --list-commands listing, and those it marks "not-built".
Listed listed(const std::string& listing, const std::string& group) {
    Listed out;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string g, name, flags, mark;
        if (!(fields >> g >> name >> flags) || g != group) continue;
        out.names.insert(name);
        if (fields >> mark && mark == "not-built") out.not_built.insert(name);
    }
    return out;
}

}  // namespace

TEST(InsolarPlugin, ListsOfferCommandsOfPlugInsNotLoadedAndMarkThoseNotBuiltAsTheirListsSay) {
    fs::path dir = temp_dir("offer");
    const std::set<std::string> insolar_doc = unbuilt_in_doc("insolar");
    const std::set<std::string> paintwork_doc = unbuilt_in_doc("paintwork");
    ASSERT_EQ(insolar_doc.size(), 0u);
    ASSERT_EQ(paintwork_doc.size(), 0u);

    // Nothing loaded: each installed plug-in is a group of its own, flags not known yet.
    HostRun r = cadhost(dir, "--list-commands", "");
    ASSERT_EQ(r.status, 0) << r.out;
    Listed insolar = listed(r.out, "insolar(not-loaded)");
    EXPECT_EQ(insolar.names.size(), 16u + 53u + 21u) << r.out;
    EXPECT_TRUE(insolar.names.count("TPoly2Build") && insolar.names.count("EditGlassLibrary")) << r.out;
    EXPECT_EQ(insolar.not_built, insolar_doc);
    Listed paintwork = listed(r.out, "paintwork(not-loaded)");
    EXPECT_EQ(paintwork.names, (std::set<std::string>{"PAINTWORK", "TMatMan", "TMaterial", "TMkBlk3d"})) << r.out;
    // The first table's commands not built yet are marked, as its list says.
    for (const std::string& name : paintwork.names) EXPECT_EQ(paintwork.not_built.count(name), paintwork_doc.count(name)) << name;
    EXPECT_FALSE(paintwork.not_built.count("PAINTWORK")) << r.out;

    // Loaded: its groups carry the marks, and it is no longer offered for loading.
    r = cadhost(dir, "--load insolar --load paintwork --list-commands", "");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("(not-loaded)"), std::string::npos) << r.out;
    std::set<std::string> marked;
    for (const char* group : {"INSOLAR", "INSOLAR_REFLECT"}) {
        Listed l = listed(r.out, group);
        marked.insert(l.not_built.begin(), l.not_built.end());
    }
    EXPECT_EQ(marked, insolar_doc);
    for (const char* group : {"PAINTWORK", "LISP"}) {
        SCOPED_TRACE(group);
        Listed l = listed(r.out, group);
        EXPECT_FALSE(l.names.empty()) << r.out;
        for (const std::string& name : l.names) EXPECT_EQ(l.not_built.count(name), paintwork_doc.count(name)) << name;
    }
}

TEST(InsolarPlugin, AtATerminalHelpAndTabOfferItsCommandsBeforeItIsLoaded) {
    fs::path dir = temp_dir("terminal_offer");
    auto r = capture("cd " + q(dir) + " && CADHOST_REGISTRY=" + q(dir / "registry.reg") + " XDG_CONFIG_HOME=" +
                     q(dir / "config") + " /usr/bin/python3 " SUITE_SOURCE_DIR
                     "/platform/host/tests/editor/pty_session.py " CADHOST_PROGRAM " --steps"
                     " 'Command: ' 'TPoly2\\t\\e' 'Command: ' 'HELP\\r' 'Enter repeats' 'QUIT\\r' 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Command: TPoly2Build"), std::string::npos) << r.out;
    const size_t group = r.out.find("Plug-in insolar (loaded when one of its commands is typed):\n");
    ASSERT_NE(group, std::string::npos) << r.out;
    const size_t group_end = std::min(r.out.find("\nPlug-in ", group + 1), r.out.find("\n* not built", group));
    EXPECT_EQ(r.out.substr(group, group_end - group).find('*'), std::string::npos) << "every insolar command is built: " << r.out;
    EXPECT_EQ(r.out.find(" TShadow*", group), std::string::npos) << "the simulation is built: " << r.out;
    // A built command carries no mark, wherever the listing's line ends.
    const size_t built = r.out.find(" TSunMPoint", group);
    ASSERT_NE(built, std::string::npos) << r.out;
    EXPECT_NE(r.out[built + std::strlen(" TSunMPoint")], '*') << r.out;
    EXPECT_NE(r.out.find("Plug-in paintwork (loaded when one of its commands is typed):\n  PAINTWORK TMaterial TMatMan TMkBlk3d\n"),
              std::string::npos) << r.out;
    // Every command of both plug-ins is built: no mark, no footnote.
    EXPECT_EQ(r.out.find("* not built yet"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("EXIT 0"), std::string::npos) << r.out;
    // HELP loaded nothing: the plug-in wrote no demand-load entries.
    EXPECT_EQ(read_file(dir / "registry.reg").find("INSOLAR"), std::string::npos);
}

namespace {

// A 20 x 20 m block, 30 m high, on the layers the grid draws on.
const char* kGridSite = R"(
import ezdxf
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.layers.add("SUN_BUILD")
doc.layers.add("SUN_SHADOW")
p = doc.modelspace().add_lwpolyline([(0, 0), (20000, 0), (20000, 20000), (0, 20000)], close=True,
                                    dxfattribs={"layer": "SUN_BUILD"})
p.dxf.thickness = 30000
doc.saveas("site.dxf")
)";

/// cadhost on a pseudo-terminal in `dir` with site.dxf, through a grid of `grid_mm` over 120 x 120 m
/// (0.1 m: about 1,440,000 nodes, seconds of work even on every core), typing `keys` once the node
/// phase shows its meter, then the steps of `after`.
HostRun grid_at_terminal(const fs::path& dir, const std::string& before, const std::string& keys, const std::string& after,
                         int grid_mm) {
    return capture("cd " + q(dir) + " && CADHOST_REGISTRY=" + q(dir / "registry.reg") + " XDG_CONFIG_HOME=" +
                   q(dir / "config") + " /usr/bin/python3 " SUITE_SOURCE_DIR
                   "/platform/host/tests/editor/pty_session.py " CADHOST_PROGRAM " site.dxf --steps " + before +
                   " 'Command: ' 'TSunMPoint\\r' '遮挡物:' 'ALL\\r' '遮挡物:' '\\r' '> ' '@网格大小=" +
                   std::to_string(grid_mm) + "\\r' '> ' '\\r'"
                   " '<退出>：' '-50000,-50000\\r' '<退出>：' '70000,70000\\r' '多点计算' '" + keys + "' " + after + " 2>&1");
}

}  // namespace

TEST(InsolarPlugin, CtrlCAndEscDuringALongGridBreakItAndLeaveTheDrawingAsItWas) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = temp_dir("grid_break");
    ASSERT_EQ(python(dir, kGridSite).status, 0);
    // The first load writes the settings: done before the drawing is saved for comparison.
    ASSERT_EQ(cadhost(dir, "--load insolar", "").status, 0);
    struct Case {
        const char* name;
        const char* keys;
    } cases[] = {
        {"Ctrl-C", "\\c"},
        // Esc, and a command typed right behind it: it arrives whole.
        {"Esc", "\\eSAVEAS\\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "before.dxf");
        fs::remove(dir / "after.dxf");
        const bool typed_ahead = std::string(c.keys).size() > 2;
        HostRun r = grid_at_terminal(dir, "'Command: ' 'SAVEAS\\r' 'file name: ' 'before\\r'", c.keys,
                                     std::string(typed_ahead ? "" : "'Command: ' 'SAVEAS\\r' ") +
                                         "'file name: ' 'after\\r' 'Command: ' 'QUIT\\r'",
                                     100);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("窗口的第二点<退出>：70000,70000\n*Break*\nCommand: SAVEAS\nEnter file name: after\nSaved after.dxf\n"),
                  std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("共耗时"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("EXIT 0"), std::string::npos) << r.out;
        const std::string before = read_file(dir / "before.dxf");
        ASSERT_FALSE(before.empty());
        EXPECT_TRUE(before == read_file(dir / "after.dxf")) << "the break left a partial grid in the drawing";
    }
}

namespace {

// A round slab (a CIRCLE 6 m in radius, 30 m high) whose walls and roof the surface analysis
// divides into triangles of at most 0.25 m: some 180,000 of them, seconds of work.
const char* kRoundSite = R"(
import ezdxf
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.layers.add("SUN_BUILD")
doc.modelspace().add_circle((0, 0), 6000, dxfattribs={"layer": "SUN_BUILD", "thickness": 30000})
doc.saveas("site.dxf")
)";

}  // namespace

TEST(InsolarPlugin, CtrlCAndEscDuringSurfaceSunlightBreakItAndLeaveTheDrawingAsItWas) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = temp_dir("surface_break");
    ASSERT_EQ(python(dir, kRoundSite).status, 0);
    ASSERT_EQ(cadhost(dir, "--load insolar", "").status, 0);
    for (const char* keys : {"\\c", "\\e"}) {
        SCOPED_TRACE(keys);
        fs::remove(dir / "before.dxf");
        fs::remove(dir / "after.dxf");
        HostRun r = capture(
            "cd " + q(dir) + " && CADHOST_REGISTRY=" + q(dir / "registry.reg") + " XDG_CONFIG_HOME=" + q(dir / "config") +
            " /usr/bin/python3 " SUITE_SOURCE_DIR "/platform/host/tests/editor/pty_session.py " CADHOST_PROGRAM
            " site.dxf --steps 'Command: ' 'SAVEAS\\r' 'file name: ' 'before\\r' 'Command: ' 'TSunSurface\\r'"
            " '> ' '@建筑表面分析=1\\r' '> ' '@网格大小=250\\r' '> ' '@显示网格=1\\r' '> ' '\\r'"
            " '遮挡物:' 'ALL\\r' '遮挡物:' '\\r' '模型:' 'ALL\\r' '模型:' '\\r' '多点计算' '" +
            std::string(keys) + "' 'Command: ' 'SAVEAS\\r' 'file name: ' 'after\\r' 'Command: ' 'QUIT\\r' 2>&1");
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("*Break*\nCommand: SAVEAS\nEnter file name: after\nSaved after.dxf\n"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("EXIT 0"), std::string::npos) << r.out;
        const std::string before = read_file(dir / "before.dxf");
        ASSERT_FALSE(before.empty());
        EXPECT_TRUE(before == read_file(dir / "after.dxf")) << "the break left results in the drawing";
    }
}

TEST(InsolarPlugin, KeysTypedDuringLongWorkShowAfterTheNextPromptNotInsideItsMessages) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = temp_dir("grid_typeahead");
    ASSERT_EQ(python(dir, kGridSite).status, 0);
    ASSERT_EQ(cadhost(dir, "--load insolar", "").status, 0);
    // The whole run is waited for: a coarser grid keeps it within a step's time at the terminal.
    HostRun r = grid_at_terminal(dir, "", "SAVEAS\\r", "'file name: ' 'typed\\r' 'Command: ' 'QUIT\\r'", 250);
    ASSERT_EQ(r.status, 0) << r.out;
    const size_t done = r.out.find("\n多点分析共耗时");
    ASSERT_NE(done, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("sec；\nCommand: SAVEAS\nEnter file name: typed\nSaved typed.dxf\n", done), std::string::npos)
        << r.out;
    // The typed line shows once: after its prompt, never echoed into the work's output.
    size_t shown = 0;
    for (size_t at = r.out.find("SAVEAS"); at != std::string::npos; at = r.out.find("SAVEAS", at + 1)) ++shown;
    EXPECT_EQ(shown, 1u) << r.out;
    EXPECT_TRUE(fs::exists(dir / "typed.dxf"));
}


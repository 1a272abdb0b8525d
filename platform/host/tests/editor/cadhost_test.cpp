// End-to-end runs of cadhost on scripts: a drawing built from commands and checked with ezdxf,
// a test plug-in driven through its prompts, a jig and a panel, INSERT through acedCommand,
// blocks from the support path, unloading and demand loading, and the exit status of failures.
#include "../test_support.h"
#include "platform/run_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;
using host_test::q;
using host_test::read_file;
using host_test::temp_dir;
using host_test::write_file;

namespace {

struct HostRun {
    int status = -1;
    std::string out;
};

/// Runs cadhost in `dir` with the registry, config folder and plug-in path of that folder.
HostRun cadhost(const fs::path& dir, const std::string& args, const std::string& script, const std::string& env = "") {
    write_file(dir / "run.scr", script);
    std::string cmd = "cd " + q(dir) + " && CADHOST_REGISTRY=" + q(dir / "registry.reg") +
                      " XDG_CONFIG_HOME=" + q(dir / "config") + " CADHOST_PLUGIN_PATH=" EDTEST_PLUGIN_DIR " " + env +
                      " " CADHOST_PROGRAM " " + args + " --script run.scr </dev/null 2>&1";
    auto r = platform::run_command(cmd);
    return {r.status, r.output};
}

/// Runs a Python check with ezdxf; its printed lines come back.
HostRun python(const fs::path& dir, const std::string& code) {
    write_file(dir / "check.py", code);
    auto r = platform::run_command("cd " + q(dir) + " && /usr/bin/python3 check.py 2>&1");
    return {r.status, r.output};
}

// Two layers, a closed polyline with thickness on each, a circle, and a block with two
// attributes inserted once.
constexpr const char* kBuildScript = R"(; layers
LAYER
Make
WALL
New
GLASS
Color
3
GLASS

THICKNESS
3
PLINE
0,0
@10,0
@0,10
@-10,0
C
LAYER
Set
GLASS

PLINE
20,0
30,0
30,5
C
CIRCLE
50,50
4
; a block with two attributes
LAYER
Set
0

ATTDEF
NO
Window number
1
100,100
1
0
ATTDEF
FLOOR
Floor
0
100,98
1
0
BLOCK
WINBLK
100,100
W 99,97 110,102

INSERT
WINBLK
200,200
XYZ
2
2
1
0
A-7
3
LIST
W -1,-1 11,11

LIST
C 25,-1 26,1
R
0,0

LIST
F 49,40 49,60

)";

TEST(CadhostSession, BuildsADrawingAndListsIt) {
    REQUIRE_EZDXF();
    fs::path dir = temp_dir("editor_build");
    HostRun r = cadhost(dir, "--out out.dxf", kBuildScript);
    ASSERT_EQ(r.status, 0) << r.out;
    // The listing shows each selected entity with its groups.
    EXPECT_NE(r.out.find("LWPOLYLINE  Layer: \"WALL\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(39 3)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("LWPOLYLINE  Layer: \"GLASS\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("CIRCLE  Layer: \"GLASS\""), std::string::npos) << r.out;
    // The crossing picked the GLASS outline, then "R" and a pick on 0,0 removed nothing from it.
    EXPECT_NE(r.out.find("1 found, 1 total"), std::string::npos);

    HostRun check = python(dir, R"(
import ezdxf
doc = ezdxf.readfile('out.dxf')
auditor = doc.audit()
print('errors', len(auditor.errors))
msp = doc.modelspace()
print('layers', sorted(l.dxf.name for l in doc.layers))
print('glass colour', doc.layers.get('GLASS').color)
for p in msp.query('LWPOLYLINE'):
    print('pline', p.dxf.layer, p.closed, p.dxf.thickness, len(p))
for c in msp.query('CIRCLE'):
    print('circle', c.dxf.layer, c.dxf.radius, c.dxf.thickness)
for i in msp.query('INSERT'):
    print('insert', i.dxf.name, [ (a.dxf.tag, a.dxf.text) for a in i.attribs ], i.dxf.xscale, i.dxf.yscale)
print('block attdefs', [a.dxf.tag for a in doc.blocks.get('WINBLK').query('ATTDEF')])
print('loose attdefs', len(msp.query('ATTDEF')))
)");
    ASSERT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("errors 0"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("'GLASS'"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("'WALL'"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("glass colour 3"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("pline WALL True 3.0 4"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("pline GLASS True 3.0 3"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("circle GLASS 4.0 3.0"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("insert WINBLK [('NO', 'A-7'), ('FLOOR', '3')] 2.0 2.0"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("block attdefs ['NO', 'FLOOR']"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("loose attdefs 0"), std::string::npos) << check.out;
}

TEST(CadhostSession, PluginReceivesWhatTheScriptAnswers) {
    fs::path dir = temp_dir("editor_plugin");
    HostRun r = cadhost(dir, "--load edtestplug", R"(LAYER
Make
WALL-A

PLINE
0,0
10,0
10,10
C
LINE
0,20
10,20

EDASK
1,2

g
ALL

@MOVE 3,4
@MOVE 3,4
@MOVE 5,6
7,8
@BREAK
EDVARS
EDPANEL
1,1
@200=202
2,2
@ESC
Exit
(EDADD 1 2.5)
APPUNLOAD
edtestplug
)");
    ASSERT_EQ(r.status, 0) << r.out;
    const char* expected[] = {
        "EDTEST loaded",
        "EDTEST point 5100 1,2,0",
        "EDTEST dist 5000 5.000000",     // Enter: the command's own default
        "EDTEST kword 5100 Green",
        "EDTEST ss 5100 1",              // ALL through the filter: only the polyline on WALL*
        "EDTEST jig 0 7,8,0 updates=3",  // the repeated @MOVE does not update again
        "EDTEST work 0",                 // @BREAK before the first step
        "EDTEST osmode 5100 5003 4133",  // integers come back as 16-bit
        "EDTEST two-points 5100 1,1,0",
        "EDTEST restart 202",            // the toolbar click restarts the prompt
        "EDTEST window 5100 2,2,0",
        "EDTEST restart 202",            // @ESC cancels the prompt; the panel is still open
        "EDTEST panel-end -5005",
        "3.5",
        "EDTEST unloaded",
    };
    size_t at = 0;
    for (const char* e : expected) {
        SCOPED_TRACE(e);
        size_t found = r.out.find(e, at);
        ASSERT_NE(found, std::string::npos) << r.out;
        at = found;
    }
}

TEST(CadhostSession, FailingScriptsNameTheirLine) {
    struct Case {
        const char* name;
        const char* script;
        const char* message;
    } cases[] = {
        {"invalid point", "EDASK\nabc\n", "run.scr:2:"},
        {"unknown keyword", "EDASK\n1,1\n2\npurple\n", "run.scr:4:"},
        {"unknown command", "LINE\n0,0\n1,1\n\nNOSUCH\n", "run.scr:5:"},
        {"input ends at a prompt", "EDASK\n1,1\n", "the input ended"},
        {"unknown panel line", "EDASK\n@77=1\n", "run.scr:2:"},
        {"block name the table refuses", "LINE\n0,0\n1,1\n\nBLOCK\nbad<name>\n0,0\nL\n\n", "run.scr:6:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = temp_dir("editor_fail");
        HostRun r = cadhost(dir, "--load edtestplug --out out.dxf", c.script);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(dir / "out.dxf"));
    }
}

TEST(CadhostSession, EscapeCancelsThePrompt) {
    fs::path dir = temp_dir("editor_escape");
    HostRun r = cadhost(dir, "--load edtestplug", "EDASK\n@ESC\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("EDTEST point -5002"), std::string::npos) << r.out;
}

TEST(CadhostSession, InsertThroughCommandCallsAndBlocksFromTheSupportPath) {
    REQUIRE_EZDXF();
    fs::path dir = temp_dir("editor_insert");
    // The block drawing: two attribute definitions in model space, saved as WINBLK.dxf.
    fs::create_directories(dir / "support");
    HostRun make = cadhost(dir, "--out support/WINBLK.dxf", "ATTDEF\nNO\nNumber\n0\n0,0\n1\n0\nATTDEF\nFLOOR\nFloor\n0\n0,-2\n1\n0\n");
    ASSERT_EQ(make.status, 0) << make.out;
    // The new drawing has no WINBLK: INSERT loads it from the support folder.
    HostRun r = cadhost(dir, "--load edtestplug --out out.dxf", "EDINSERT\n",
                    "CADHOST_SUPPORT_DIR=" + q(dir / "support"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("EDTEST insert 5100"), std::string::npos) << r.out;
    HostRun check = python(dir, R"(
import ezdxf
doc = ezdxf.readfile('out.dxf')
print('errors', len(doc.audit().errors))
for i in doc.modelspace().query('INSERT'):
    print('insert', i.dxf.name, tuple(i.dxf.insert), [(a.dxf.tag, a.dxf.text) for a in i.attribs])
)");
    ASSERT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("errors 0"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("insert WINBLK (100.0, 50.0, 0.0) [('NO', 'A-1'), ('FLOOR', '7')]"), std::string::npos)
        << check.out;
}

TEST(CadhostSession, UnloadRemovesTheGroupAndDemandLoadingBringsItBack) {
    fs::path dir = temp_dir("editor_demand");
    write_file(dir / "registry.reg",
               "Windows Registry Editor Version 5.00\n\n"
               "[HKEY_CURRENT_USER\\Software\\cadhost\\Applications\\EDTEST]\n\"LOADER\"=\"edtestplug\"\n\n"
               "[HKEY_CURRENT_USER\\Software\\cadhost\\Applications\\EDTEST\\Commands]\n\"EDVARS\"=\"EDVARS\"\n");
    // Typing a registered command loads its plug-in.
    HostRun r = cadhost(dir, "", "EDVARS\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("EDTEST loaded"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("EDTEST osmode 5100"), std::string::npos) << r.out;
    // After APPUNLOAD its commands are unknown, and demand loading stays off for the session.
    r = cadhost(dir, "--load edtestplug", "EDVARS\nAPPUNLOAD\nedtestplug\nEDVARS\n");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("EDTEST unloaded"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Unknown command \"EDVARS\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("run.scr:4:"), std::string::npos) << r.out;
}

TEST(CadhostSession, ListsCommandsAndRejectsBadArguments) {
    fs::path dir = temp_dir("editor_list");
    HostRun r = cadhost(dir, "--load edtestplug --list-commands", "");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("EDTEST EDPICK 2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("EDTEST EDVARS 4"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("HOST INSERT 0"), std::string::npos) << r.out;

    r = cadhost(dir, "--bogus", "");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("unknown option --bogus"), std::string::npos) << r.out;
    r = cadhost(dir, "--load nosuchplug", "");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("libnosuchplug.so not found"), std::string::npos) << r.out;
}

}  // namespace

// End-to-end runs of cadhost on scripts: a drawing built from commands and checked with ezdxf,
// a test plug-in driven through its prompts, a jig and a panel, INSERT through acedCommand,
// blocks from the support path, unloading and demand loading, and the exit status of failures.
#include "../test_support.h"
#include "platform/run_command.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

/// Expects every text of `expected` in `out`, each at or after the one before it.
template <size_t N>
void expect_in_order(const std::string& out, const char* const (&expected)[N]) {
    size_t at = 0;
    for (const char* e : expected) {
        SCOPED_TRACE(e);
        size_t found = out.find(e, at);
        ASSERT_NE(found, std::string::npos) << out;
        at = found;
    }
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
    expect_in_order(r.out, expected);
}

// "@BREAK n" lets the work's first n - 1 break tests pass and breaks at the n-th; a break line the
// work never reaches is passed over at the command prompt.
TEST(CadhostSession, CountedBreakLinesBreakLaterTests) {
    struct Case {
        const char* line;
        const char* work;
    };
    const Case cases[] = {{"@BREAK", "EDTEST work 0"},   {"@break 1", "EDTEST work 0"},
                          {"@BREAK 2", "EDTEST work 1"}, {"@BREAK  3", "EDTEST work 2"},
                          {"@BREAK 9", "EDTEST work 3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fs::path dir = temp_dir("editor_counted_break");
        HostRun r = cadhost(dir, "--load edtestplug",
                            std::string("EDASK\n1,2\n\ng\nALL\n\n7,8\n") + c.line + "\nEDVARS\n");
        ASSERT_EQ(r.status, 0) << r.out;
        const char* expected[] = {c.work, "EDTEST osmode"};
        expect_in_order(r.out, expected);
        EXPECT_EQ(r.out.find("unknown command line"), std::string::npos) << r.out;
    }
}

// Call lines carry texts with escaped quotes and backslashes, Chinese, numbers and nil exactly;
// posted calls keep a ";" or a line end inside their quoted texts.
TEST(CadhostSession, LispCallLinesCarryTheirArgumentsExactly) {
    fs::path dir = temp_dir("editor_lisp");
    HostRun r = cadhost(dir, "--load edtestplug", R"((EDECHO "say \"hi\"" "back\\slash" "日照 采光" 12 2.5 nil)
  ( EDECHO )
(EDPOST)
)");
    ASSERT_EQ(r.status, 0) << r.out;
    const char* expected[] = {
        "EDTEST arg str [say \"hi\"]",
        "EDTEST arg str [back\\slash]",
        "EDTEST arg str [日照 采光]",
        "EDTEST arg short 12",
        "EDTEST arg real 2.5",
        "EDTEST arg nil",
        "EDTEST echo 6",
        "EDTEST echo 0",
        "EDTEST arg str [a;b\\nc]",   // posted: the ";" and the line end stay inside the text
        "EDTEST arg str [q\"\\]",
        "EDTEST echo 2",
        "EDTEST arg str [plain]",
        "EDTEST echo 1",
        "EDTEST osmode",              // the ";" outside the quotes still ends the posted line
    };
    expect_in_order(r.out, expected);
}

// A call line that is not one plain call is refused whole: nothing of it runs and a script stops
// at that line, saying why.
TEST(CadhostSession, MalformedCallLinesRunNothing) {
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {R"((EDECHO "a") (EDECHO "b"))", "a second call on the line"},
        {R"((EDECHO (EDECHO "b")))", "a call inside a call"},
        {R"((EDECHO "a")))", "text after the closing parenthesis"},
        {R"((EDECHO "a") x)", "text after the closing parenthesis"},
        {R"((EDECHO abc))", "\"abc\" is neither a number"},
        {R"((EDECHO "a\nb"))", "after a backslash"},
        {R"((EDECHO "open))", "unbalanced quote"},
        {R"((EDECHO "a")", "no closing parenthesis"},
        {R"(("EDECHO"))", "the function name is a text"},
        {R"(())", "no function name"},
        {R"((NOSUCH 1))", "Unknown function \"NOSUCH\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fs::path dir = temp_dir("editor_lisp_bad");
        HostRun r = cadhost(dir, "--load edtestplug", std::string(c.line) + "\nEDVARS\n");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("run.scr:1:"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("EDTEST echo"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("EDTEST osmode"), std::string::npos) << r.out;
    }
}

TEST(CadhostSession, FailingScriptsNameTheirLine) {
    struct Case {
        const char* name;
        const char* script;
        const char* message;
    } cases[] = {
        {"invalid point", "EDASK\nabc\n", "run.scr:2:"},
        {"a distance that is no number", "EDASK\n1,1\nabc\n", "run.scr:3: Invalid distance: abc"},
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
    // A plot that could not be written is refused before the script runs: nothing is written.
    struct Refused {
        const char* args;
        const char* message;
    } refused[] = {
        {"--plot out.bmp", "out.bmp: plots are PNG, SVG or PDF"},
        {"--plot out", "plots are PNG, SVG or PDF"},
        {"--plot out.png --plot-size 800", "plot size \"800\": expected WxH"},
        {"--plot out.png --plot-size 0x10", "plot size \"0x10\""},
        {"--plot out.png --plot-size 80x60x2", "plot size \"80x60x2\""},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.args);
        r = cadhost(dir, std::string("--out out.dxf ") + c.args, "CIRCLE\n0,0\n1\n");
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Command:"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(dir / "out.dxf"));
    }
    r = cadhost(dir, "--load nosuchplug", "");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("libnosuchplug.so not found"), std::string::npos) << r.out;
}

/// A PNG read back with cairo: whether there is ink (a dark pixel) at or in a box of pixels.
class Picture {
public:
    explicit Picture(const fs::path& png) : surface_(cairo_image_surface_create_from_png(png.c_str())) {}
    ~Picture() { cairo_surface_destroy(surface_); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface_); }
    int height() const { return cairo_image_surface_get_height(surface_); }
    bool ink(int x, int y) const {
        if (x < 0 || y < 0 || x >= width() || y >= height()) return false;
        const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
        std::uint32_t px;
        std::memcpy(&px, row + 4 * x, 4);
        int r = (px >> 16) & 255, g = (px >> 8) & 255, b = px & 255;
        return r + g + b < 3 * 160;
    }
    bool ink_in(int x0, int y0, int x1, int y1) const {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (ink(x, y)) return true;
        return false;
    }

private:
    cairo_surface_t* surface_;
};

TEST(CadhostPlot, DimensionsDrawTheirBlockOnAPageOfTheGivenSize) {
    REQUIRE_EZDXF();
    fs::path dir = temp_dir("editor_plot_dimension");
    // ezdxf draws the dimension's block: extension lines at x 0 and 100, the dimension line at
    // y 20 between filled arrows 5 long, the text "100" 5 high above its middle. A frame from
    // (-50,-50) to (150,100) fixes the extents.
    HostRun made = python(dir, R"(
import ezdxf
doc = ezdxf.new('R2010', setup=True)
msp = doc.modelspace()
msp.add_lwpolyline([(-50, -50), (150, -50), (150, 100), (-50, 100)], close=True)
msp.add_linear_dim(base=(50, 20), p1=(0, 0), p2=(100, 0),
                   override={'dimasz': 5, 'dimtxt': 5, 'dimblk': ezdxf.ARROWS.closed_filled}).render()
doc.saveas('dim.dxf')
)");
    ASSERT_EQ(made.status, 0) << made.out;
    HostRun r = cadhost(dir, "dim.dxf --plot dim.png --plot-size 1080x830", "HELP\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("HOST:\n  3DFACE"), std::string::npos) << r.out;
    Picture pic(dir / "dim.png");
    ASSERT_TRUE(pic.ok());
    ASSERT_EQ(pic.width(), 1080);
    ASSERT_EQ(pic.height(), 830);
    // The frame and its 4% margin make 216 x 166 units: 5 pixels a unit, origin at (-58,-58).
    auto px = [](double x) { return static_cast<int>(std::lround((x + 58) * 5)); };
    auto py = [](double y) { return static_cast<int>(std::lround(830 - (y + 58) * 5)); };
    struct Spot {
        const char* what;
        double x, y;
        bool ink;
    } spots[] = {
        {"dimension line", 25, 20, true},
        {"left extension line", 0, 10, true},
        {"right extension line", 100, 10, true},
        {"left arrow, off the line", 4, 20.5, true},
        {"right arrow, off the line", 96, 20.5, true},
        {"beside the line, between the arrows", 25, 20.6, false},
        {"inside the frame, away from the dimension", 50, 60, false},
    };
    for (const Spot& s : spots) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(pic.ink(px(s.x), py(s.y)), s.ink);
    }
    EXPECT_TRUE(pic.ink_in(px(45), py(25), px(55), py(21))) << "the text above the middle";
    EXPECT_FALSE(pic.ink_in(px(20), py(25), px(30), py(21))) << "nothing above the line away from the text";
}

/// How often `what` occurs in `text`.
size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

TEST(CadhostSession, RefusesDwgAndBinaryDxfAsAKindItDoesNotRead) {
    fs::path dir = temp_dir("editor_dwg");
    struct Case {
        const char* name;
        std::string bytes;
        int status;
        const char* message;
    } cases[] = {
        // The first bytes of drawings saved by AutoCAD 2018 and R14: version, then binary data.
        {"DWG 2018", std::string("AC1032\0\0\0\0\0\x01\x03\x55", 14), 2,
         "in.dxf: cadhost reads DXF only: save the drawing as DXF (ASCII) and open that"},
        {"DWG R14", std::string("AC1014\0\0\0\0\0\x0f\x01\0", 14), 2,
         "in.dxf: cadhost reads DXF only: save the drawing as DXF (ASCII) and open that"},
        {"binary DXF", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), 2, "in.dxf: binary DXF is not supported"},
        // Not a DWG signature: read as DXF text, which it is not (a damaged drawing, status 1).
        {"AC10 without two digits", "AC10X2\n0\nEOF\n", 1, "expected a group code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir / "in.dxf", c.bytes);
        fs::remove(dir / "out.dxf");
        HostRun r = cadhost(dir, "in.dxf --out out.dxf", "CIRCLE\n0,0\n1\n");
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        if (c.status == 2) EXPECT_EQ(r.out.find("expected a group code"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(dir / "out.dxf"));
    }
}

TEST(CadhostSession, SaysWhereEachOutputWent) {
    fs::path dir = temp_dir("editor_saved");
    HostRun r = cadhost(dir, "--out out.dxf --plain plain.dxf --plot picture.png", "CIRCLE\n0,0\n5\nSAVEAS\ncopy\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const char* const lines[] = {"Enter file name: copy\nSaved copy.dxf\n", "\nSaved out.dxf\n", "\nSaved plain.dxf\n",
                                 "\nPlotted picture.png\n"};
    expect_in_order(r.out, lines);
    for (const char* f : {"copy.dxf", "out.dxf", "plain.dxf", "picture.png"}) {
        SCOPED_TRACE(f);
        EXPECT_TRUE(fs::is_regular_file(dir / f));
        EXPECT_EQ(occurrences(r.out, std::string(" ") + f + "\n"), 1u) << r.out;
    }
}

TEST(CadhostSession, AnOutputThatCannotBeWrittenFailsOnceNamingThePathAndTheReason) {
    fs::path dir = temp_dir("editor_unwritable");
    // Nobody can write there, root included: the path goes through a regular file.
    write_file(dir / "plain-file", "not a folder\n");
    struct Case {
        const char* name;
        const char* args;
        const char* path;
        bool script_ran;   // a plot is refused before the run; drawings are written after it
    } cases[] = {
        {"--out", "--out plain-file/out.dxf", "plain-file/out.dxf", true},
        {"--plain", "--plain plain-file/plain.dxf", "plain-file/plain.dxf", true},
        {"--plot", "--plot plain-file/picture.png", "plain-file/picture.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "copy.dxf");
        HostRun r = cadhost(dir, c.args, "CIRCLE\n0,0\n5\nSAVEAS\ncopy\n");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_EQ(occurrences(r.out, std::string("cadhost: ") + c.path + ":"), 1u) << r.out;
        EXPECT_NE(r.out.find("Not a directory"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(std::string("Saved ") + c.path), std::string::npos) << r.out;
        EXPECT_EQ(fs::exists(dir / "copy.dxf"), c.script_ran) << r.out;
    }
    // Nothing was left behind in the folder that could be written.
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        EXPECT_EQ(name.find(".probe"), std::string::npos) << name;
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

TEST(CadhostSession, AnOpenedDrawingNamesItsFolderAndFile) {
    fs::path dir = temp_dir("editor_dwgprefix");
    fs::create_directories(dir / "site plans");
    // A new drawing keeps the defaults; the drawing it saves, opened from another folder, names
    // its own folder (with the separator) and file.
    HostRun made = cadhost(dir, "--out \"site plans/a.dxf\"", "DWGPREFIX\n\nDWGNAME\n\n");
    ASSERT_EQ(made.status, 0) << made.out;
    EXPECT_NE(made.out.find("DWGPREFIX <>"), std::string::npos) << made.out;
    EXPECT_NE(made.out.find("DWGNAME <Drawing1.dxf>"), std::string::npos) << made.out;
    HostRun opened = cadhost(dir, "\"site plans/a.dxf\"", "DWGPREFIX\n\nDWGNAME\n\n");
    ASSERT_EQ(opened.status, 0) << opened.out;
    const std::string folder = fs::weakly_canonical(dir / "site plans").string() + "/";
    EXPECT_NE(opened.out.find("DWGPREFIX <" + folder + ">"), std::string::npos) << opened.out;
    EXPECT_NE(opened.out.find("DWGNAME <a.dxf>"), std::string::npos) << opened.out;
}

TEST(CadhostSession, AHugeLineIsShownByItsStart) {
    fs::path dir = temp_dir("editor_huge_line");
    const std::string huge(10 * 1000 * 1000, '9');
    struct Case {
        const char* name;
        std::string script;
        const char* message;
    } cases[] = {
        {"a point", "CIRCLE\n1," + huge + "x\n", "Invalid point: 1,999"},
        {"a command", "Q" + huge + "\n", "Unknown command \"Q999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostRun r = cadhost(dir, "", c.script);
        EXPECT_EQ(r.status, 1);
        EXPECT_LT(r.out.size(), 4000u) << r.out.substr(0, 4000);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out.substr(0, 4000);
        // Every shown piece of the line is cut and ends with the ellipsis.
        EXPECT_GE(occurrences(r.out, "9\xE2\x80\xA6"), 2u) << r.out.substr(0, 4000);
        EXPECT_NE(r.out.find("run.scr:"), std::string::npos) << r.out.substr(0, 4000);
    }
}

/// The first column from `x0` towards `x1` (either way) that has ink in row `y`; -1 when none.
int first_ink_in_row(const Picture& pic, int y, int x0, int x1) {
    const int step = x1 >= x0 ? 1 : -1;
    for (int x = x0; x != x1 + step; x += step)
        if (pic.ink(x, y)) return x;
    return -1;
}
/// The first row from `y0` towards `y1` that has ink in column `x`; -1 when none.
int first_ink_in_column(const Picture& pic, int x, int y0, int y1) {
    const int step = y1 >= y0 ? 1 : -1;
    for (int y = y0; y != y1 + step; y += step)
        if (pic.ink(x, y)) return y;
    return -1;
}

// A drawing whose highest entity is a text and whose rightmost is a text turned downwards: the
// extents take the glyphs' box (a text height above the baseline, its advance along it), so
// both plot whole. "日照 Ag" is 3.5 heights long (full-width 1, half-width 0.5); the turned text's
// glyphs stand right of its baseline, which runs 200 down from (1000,0). Extents x 0..1100,
// y -200..600; with the 4% margin (44) a 1188 x 888 window on a page 1600 wide.
TEST(CadhostPlot, TextsAtTheEdgesPlotWhole) {
    REQUIRE_EZDXF();
    fs::path dir = temp_dir("editor_plot_edge_texts");
    HostRun made = python(dir, R"(
import ezdxf
doc = ezdxf.new('R2010')
msp = doc.modelspace()
msp.add_line((0, 0), (1000, 0))
msp.add_text('日照 Ag', dxfattribs={'insert': (0, 500), 'height': 100})
msp.add_text('东东', dxfattribs={'insert': (1000, 0), 'height': 100, 'rotation': -90})
doc.saveas('edge.dxf')
)");
    ASSERT_EQ(made.status, 0) << made.out;
    HostRun r = cadhost(dir, "edge.dxf --plot edge.png", "");
    ASSERT_EQ(r.status, 0) << r.out;
    Picture pic(dir / "edge.png");
    ASSERT_TRUE(pic.ok());
    ASSERT_EQ(pic.width(), 1600);
    const double unit = 1600 / 1188.0;   // pixels a drawing unit
    auto px = [&](double x) { return static_cast<int>(std::lround((x + 44) * unit)); };
    auto py = [&](double y) { return static_cast<int>(std::lround(pic.height() - (y + 200 + 44) * unit)); };
    EXPECT_NEAR(pic.height(), std::lround(888 * unit), 1);
    // The upper half of the top text's glyphs (baseline 500, top 600) is on the sheet, inside
    // its margin, and nothing is inked above the glyphs' top.
    EXPECT_TRUE(pic.ink_in(px(0), py(600), px(350), py(560))) << "the top of 日照 Ag";
    EXPECT_FALSE(pic.ink_in(0, 0, pic.width() - 1, py(600) - 3)) << "above the top text";
    // The turned text's glyphs reach from its baseline at x 1000 to 1100.
    EXPECT_TRUE(pic.ink_in(px(1060), py(-10), px(1100), py(-190))) << "the right of 东东";
    EXPECT_FALSE(pic.ink_in(px(1100) + 3, 0, pic.width() - 1, pic.height() - 1)) << "right of the turned text";
}

// Texts take the advances of their style's fonts: half a height for Latin letters, digits and
// signs, a whole height for Chinese and full-width forms, times the width factor; each glyph is
// fitted into its advance, so a text inks exactly the run that alignment and extents lay out
// for it. At one pixel a unit: "0123456789" 100 high at width 0.7 runs 350, "日照分析" 400, and
// "28.50～49.50" (ten half advances and one full, 420 at width 0.7) centred on (500,-450) from 290
// to 710 on the baseline -500.
TEST(CadhostPlot, TextsTakeTheAdvancesOfTheirFonts) {
    REQUIRE_EZDXF();
    fs::path dir = temp_dir("editor_plot_advances");
    HostRun made = python(dir, R"(
import ezdxf
from ezdxf.enums import TextEntityAlignment
doc = ezdxf.new('R2010')
msp = doc.modelspace()
msp.add_lwpolyline([(-100, -700), (1100, -700), (1100, 300), (-100, 300)], close=True)
msp.add_text('0123456789', dxfattribs={'insert': (0, 0), 'height': 100, 'width': 0.7})
msp.add_text('日照分析', dxfattribs={'insert': (0, -250), 'height': 100})
t = msp.add_text('28.50～49.50', dxfattribs={'height': 100, 'width': 0.7})
t.set_placement((500, -450), align=TextEntityAlignment.MIDDLE_CENTER)
doc.saveas('adv.dxf')
)");
    ASSERT_EQ(made.status, 0) << made.out;
    // The frame with its 4% margin (48) spans 1296 x 1096 units: one pixel each.
    HostRun r = cadhost(dir, "adv.dxf --plot adv.png --plot-size 1296x1096", "");
    ASSERT_EQ(r.status, 0) << r.out;
    Picture pic(dir / "adv.png");
    ASSERT_TRUE(pic.ok());
    auto px = [](double x) { return static_cast<int>(std::lround(x + 148)); };
    auto py = [](double y) { return static_cast<int>(std::lround(1096 - (y + 748))); };
    struct Run {
        const char* text;
        double left, right, baseline;
    } runs[] = {{"0123456789", 0, 350, 0}, {"日照分析", 0, 400, -250}, {"28.50～49.50", 290, 710, -500}};
    for (const Run& run : runs) {
        SCOPED_TRACE(run.text);
        const int top = py(run.baseline + 95), bottom = py(run.baseline + 5);
        // Ink within the run, and near both of its ends: the glyphs fill it, no more.
        EXPECT_FALSE(pic.ink_in(px(run.left - 60), top, px(run.left) - 2, bottom)) << "before the run";
        EXPECT_FALSE(pic.ink_in(px(run.right) + 2, top, px(run.right + 60), bottom)) << "after the run";
        EXPECT_TRUE(pic.ink_in(px(run.left), top, px(run.left + 30), bottom)) << "its start";
        EXPECT_TRUE(pic.ink_in(px(run.right - 30), top, px(run.right), bottom)) << "its end";
    }
}

// --plot-window plots that window, without margin, fitted into the page: the corners of a
// rectangle from (100,100) to (900,400) land on their pixels within one, whatever lies outside.
// Without it, a view the script set through VIEWCTR and VIEWSIZE is plotted (1.6 times as wide
// as VIEWSIZE is high); otherwise the extents.
TEST(CadhostPlot, WindowAndViewPlots) {
    REQUIRE_EZDXF();
    fs::path dir = temp_dir("editor_plot_window");
    HostRun made = python(dir, R"(
import ezdxf
doc = ezdxf.new('R2010')
msp = doc.modelspace()
msp.add_lwpolyline([(100, 100), (900, 100), (900, 400), (100, 400)], close=True)
msp.add_line((5000, 5000), (6000, 6000))
doc.saveas('win.dxf')
)");
    ASSERT_EQ(made.status, 0) << made.out;
    struct Case {
        const char* name;
        std::string args, script;
        int width, height;
        double x0, y0, per_unit;   // the plotted window's lower left corner and pixels a unit
    };
    const Case cases[] = {
        {"window", "--plot-window 0,0,1000,500 --plot-size 2000x1000", "", 2000, 1000, 0, 0, 2},
        {"corners in any order", "--plot-window 1000,0,0,500 --plot-size 2000x1000", "", 2000, 1000, 0, 0, 2},
        {"window, page of its shape", "--plot-window 50,50,1050,550", "", 1600, 800, 50, 50, 1.6},
        // A taller page: the window is centred, 1.5 a unit, 125 pixels of page above and below.
        {"window in a taller page", "--plot-window 0,0,1000,500 --plot-size 1500x1000", "", 1500, 1000, 0, -500.0 / 6, 1.5},
        // VIEWCTR 500,250 and VIEWSIZE 600: the view spans 960 x 600 from (20,-50).
        {"view", "--plot-size 1600x1000", "VIEWCTR\n500,250\nVIEWSIZE\n600\n", 1600, 1000, 20, -50, 1600.0 / 960},
        {"the window wins over the view", "--plot-window 0,0,1000,500 --plot-size 2000x1000",
         "VIEWCTR\n500,250\nVIEWSIZE\n600\n", 2000, 1000, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "win.png");
        HostRun r = cadhost(dir, "win.dxf --plot win.png " + c.args, c.script);
        ASSERT_EQ(r.status, 0) << r.out;
        Picture pic(dir / "win.png");
        ASSERT_TRUE(pic.ok());
        ASSERT_EQ(pic.width(), c.width);
        ASSERT_EQ(pic.height(), c.height);
        auto px = [&](double x) { return (x - c.x0) * c.per_unit; };
        auto py = [&](double y) { return c.height - (y - c.y0) * c.per_unit; };
        // The rectangle's sides, found along its middle lines from outside.
        const int mid_row = static_cast<int>(std::lround(py(250))), mid_col = static_cast<int>(std::lround(px(500)));
        EXPECT_NEAR(first_ink_in_row(pic, mid_row, 0, c.width - 1), px(100), 1.0);
        EXPECT_NEAR(first_ink_in_row(pic, mid_row, c.width - 1, 0), px(900), 1.0);
        EXPECT_NEAR(first_ink_in_column(pic, mid_col, 0, c.height - 1), py(400), 1.0);
        EXPECT_NEAR(first_ink_in_column(pic, mid_col, c.height - 1, 0), py(100), 1.0);
        EXPECT_FALSE(pic.ink_in(0, 0, static_cast<int>(px(100)) - 3, static_cast<int>(py(100)) - 3)) << "the far line is outside";
    }
    // Without a window or a view the extents are plotted, the far line with them.
    HostRun r = cadhost(dir, "win.dxf --plot win.png --plot-size 1000x1000", "VIEWSIZE\n\n");
    ASSERT_EQ(r.status, 0) << r.out;
    Picture pic(dir / "win.png");
    ASSERT_TRUE(pic.ok());
    EXPECT_TRUE(pic.ink_in(900, 0, 999, 100)) << "the far line's end";
    // A window that is no window is refused before the run.
    for (const char* bad : {"1,2,3", "0,0,0,5", "0,0,a,5", "0,0,1,2,3", "0,0,inf,5"}) {
        SCOPED_TRACE(bad);
        HostRun refused = cadhost(dir, std::string("win.dxf --plot x.png --plot-window ") + bad, "");
        EXPECT_EQ(refused.status, 2) << refused.out;
        EXPECT_NE(refused.out.find("plot window \"" + std::string(bad) + "\""), std::string::npos) << refused.out;
    }
}

}  // namespace

// The result drawing of the bundled sample in other programs: its buildings, labels and window
// table carry proxy graphics that ezdxf decodes into what the plain copy holds and draws.
#include "cadhost_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace {

using namespace insolar_test;

const fs::path kPeer = fs::path(SUITE_SOURCE_DIR) / "platform/host/tests/data/proxy_graphics.py";
const fs::path kAudit = fs::path(SUITE_SOURCE_DIR) / "platform/host/tests/data/audit_dxf.py";

/// Runs cadhost in `dir` with the kernel and the plug-in loaded (so that their entities are read
/// as such) on `drawing` with `script`; `outputs` are the --out/--plain arguments.
platform::CommandResult run_cadhost(const fs::path& dir, const std::string& drawing, const std::string& script,
                                    const std::string& outputs) {
    write_text(dir / "run.scr", script);
    return platform::run_command("cd " + quoted(dir) + " && CADHOST_REGISTRY=" + quoted(dir / "registry.reg") +
                                 " XDG_CONFIG_HOME=" + quoted(dir / "config") + " CADHOST_SUPPORT_DIR=" +
                                 quoted(fs::path(SUITE_SOURCE_DIR) / "support") +
                                 " " CADHOST_PROGRAM " --load nexcore --load insolar " + drawing + " --script run.scr " +
                                 outputs + " </dev/null 2>&1");
}

platform::CommandResult peer(const fs::path& dir, const fs::path& script, const std::string& args) {
    return platform::run_command("cd " + quoted(dir) + " && /usr/bin/python3 " + quoted(script) + " " + args + " 2>&1");
}

/// The decoded primitives of each entity, by handle, as the peer prints them.
std::map<std::string, std::string> graphics_by_handle(const std::string& decoded) {
    std::map<std::string, std::string> out;
    std::istringstream in(decoded);
    std::string line, handle;
    while (std::getline(in, line)) {
        if (line.rfind("ENTITY ", 0) == 0) {
            std::istringstream w(line);
            std::string word, type;
            w >> word >> type >> handle;
            out[handle] = type + "\n";
        } else if (!handle.empty()) {
            out[handle] += line + "\n";
        }
    }
    return out;
}

/// The share of non-background pixels in each box, as the peer prints them ("box share" lines).
std::map<std::string, double> ink(const std::string& printed) {
    std::map<std::string, double> out;
    std::istringstream in(printed);
    std::string box;
    double share;
    while (in >> box >> share) out[box] = share;
    return out;
}

TEST(SampleRoad, ResultDrawingShowsInOtherPrograms) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const fs::path source(SUITE_SOURCE_DIR);
    fs::path dir = fresh_dir("analysis", "sample_road_proxy");
    fs::copy_file(source / "samples/road.dxf", dir / "road.dxf");
    std::ifstream in(source / "samples/road.scr");
    std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto r = run_cadhost(dir, "road.dxf", script, "--out out.dxf --plain plain.dxf");
    ASSERT_EQ(r.status, 0) << r.output;
    // The same drawing saved without graphics, as a user who wants small files would.
    r = run_cadhost(dir, "out.dxf", "PROXYGRAPHICS\n0\n", "--out bare.dxf");
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* f : {"out.dxf", "bare.dxf"}) {
        auto a = peer(dir, kAudit, f);
        EXPECT_EQ(a.status, 0) << f << "\n" << a.output;
    }

    // Every custom entity decodes into what the plain copy holds for it, kind by kind.
    auto c = peer(dir, kPeer, "compare out.dxf plain.dxf");
    EXPECT_EQ(c.status, 0) << c.output;
    for (const char* kinds : {"VSK_SLAB POLYLINE=5 entities=5\n", "VSK_TEXT TEXT=6 entities=6\n",
                              "VSK_MTEXT TEXT=1 entities=1\n"})
        EXPECT_NE(c.output.find(kinds), std::string::npos) << kinds << c.output;
    EXPECT_NE(c.output.find("VSK_SHEET POLYLINE="), std::string::npos) << c.output;
    EXPECT_NE(c.output.find(" entities=1\n", c.output.find("VSK_SHEET")), std::string::npos) << c.output;

    // The graphics must not double the file.
    auto with = fs::file_size(dir / "out.dxf"), without = fs::file_size(dir / "bare.dxf");
    std::printf("road sample --out: %ju bytes with proxy graphics, %ju without\n", static_cast<std::uintmax_t>(with),
                static_cast<std::uintmax_t>(without));
    EXPECT_LT(with, 2 * without);

    // Moved by a command, building 1# and its name carry new graphics; the others keep theirs.
    auto before = graphics_by_handle(peer(dir, kPeer, "decode out.dxf").output);
    r = run_cadhost(dir, "out.dxf", "MOVE\nW -1000,-1000 55000,13000\n\n0,0\n0,1000\n", "--out moved.dxf");
    ASSERT_EQ(r.status, 0) << r.output;
    auto after = graphics_by_handle(peer(dir, kPeer, "decode moved.dxf").output);
    auto audit = peer(dir, kAudit, "moved.dxf");
    EXPECT_EQ(audit.status, 0) << audit.output;
    ASSERT_EQ(before.size(), after.size());
    int changed = 0;
    for (const auto& [handle, prims] : before) {
        if (after[handle] == prims) continue;
        ++changed;
        if (prims.rfind("VSK_SLAB", 0) == 0) {   // its corner 54000,12000 went up by 1000
            EXPECT_NE(prims.find("(54000.000000,12000.000000,0.000000)"), std::string::npos) << prims;
            EXPECT_NE(after[handle].find("(54000.000000,13000.000000,0.000000)"), std::string::npos) << after[handle];
        } else {
            EXPECT_EQ(prims.rfind("VSK_TEXT", 0), 0u) << prims;
        }
    }
    EXPECT_EQ(changed, 2);

    // ezdxf's drawing add-on (LibreCAD's dxf2pdf draws no proxy graphics) shows the buildings and
    // the table only through their graphics. Boxes: inside the table (placed at -5000,80000),
    // around 1# and 5#, and empty ground as a control.
    const std::string table = "-4000,71000,9000,79000", b1 = "0,0,54000,12000", b5 = "98000,40000,113000,64000",
                      ground = "60000,20000,90000,35000";
    if (std::system("/usr/bin/python3 -c 'import matplotlib' >/dev/null 2>&1") != 0) {
        std::printf("python3-matplotlib is not installed: the picture check is skipped\n");
        return;
    }
    const std::string boxes = table + " " + b1 + " " + b5 + " " + ground;
    auto shown = peer(dir, kPeer, "picture out.dxf out.png " + boxes);
    ASSERT_EQ(shown.status, 0) << shown.output;
    auto lit = ink(shown.output);
    EXPECT_GT(lit[table], 0.05) << shown.output;
    EXPECT_GT(lit[b1], 0.005) << shown.output;
    EXPECT_GT(lit[b5], 0.005) << shown.output;
    EXPECT_EQ(lit[ground], 0.0) << shown.output;
    auto bare = peer(dir, kPeer, "picture bare.dxf bare.png " + boxes);
    ASSERT_EQ(bare.status, 0) << bare.output;
    lit = ink(bare.output);
    EXPECT_EQ(lit[table], 0.0) << bare.output;
    EXPECT_EQ(lit[b1], 0.0) << bare.output;
}

}  // namespace

// PAINTWORK run by script in cadhost on a millimetre drawing written by ezdxf: the view's saved
// pictures read by Pillow, the same window refilled, Escape at the point prompts, and the view gone
// after the plug-in unloads.
#include "platform/host_run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace insolar_test;

/// A drawing in millimetres: on layer RED (colour 1) a slab building 4 x 4 m and 6 m high, 9 m in
/// front of the eye used below, and a 3D face left of it, both coloured by layer; a line on layer 0.
constexpr const char* kMakeDrawing = R"(import ezdxf
doc = ezdxf.new('R2010')
doc.header['$INSUNITS'] = 4
doc.layers.add('RED', color=1)
msp = doc.modelspace()
msp.add_lwpolyline([(3000, 12000), (7000, 12000), (7000, 16000), (3000, 16000)], close=True,
                   dxfattribs={'layer': 'RED', 'thickness': 6000})
msp.add_3dface([(1000, 11000, 0), (2500, 11000, 0), (2500, 11000, 3000), (1000, 11000, 3000)], dxfattribs={'layer': 'RED'})
msp.add_line((-20000, -20000, 0), (-19000, -20000, 0))
doc.saveas('site.dxf')
)";

/// Pillow's summary of each saved view, one line each: name, size, the colour at the centre, the
/// count of pixels that are pure red (g = b = 0, r > 100) and of those that are not black.
constexpr const char* kReadPicture = R"(import sys
from PIL import Image
for name in sys.argv[1:]:
    im = Image.open(name).convert('RGB')
    w, h = im.size
    px = list(im.getdata())
    red = sum(1 for r, g, b in px if r > 100 and g == 0 and b == 0)
    lit = sum(1 for p in px if p != (0, 0, 0))
    c = im.getpixel((w // 2, h // 2))
    print(name, w, h, c[0], c[1], c[2], red, lit)
)";

bool have_pillow(const fs::path& dir) { return python(dir, "import PIL\nprint('ok')\n").out == "ok\n"; }

TEST(PaintworkView, ScriptShowsRedFacesThenABlackRefillOfTheSameWindow) {
    const fs::path dir = fresh_dir("paintwork", "view");
    if (!have_ezdxf() || !have_pillow(dir)) GTEST_SKIP() << "python3-ezdxf and python3-pil are needed (scripts/setup)";
    ASSERT_EQ(python(dir, kMakeDrawing).status, 0);

    // Everything, then only the line (a window around it): no faces at all.
    HostRun r = cadhost(dir, "--load paintwork site.dxf",
                        "PAINTWORK\n5000,3000\n5000,8000\nALL\n\n@0:snapshot=all.png\n"
                        "PAINTWORK\n5000,3000\n5000,8000\nW -21000,-21000 -18000,-19000\n\n@0:snapshot=line.png\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("初始观察位置: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("初始观察方向: "), std::string::npos) << r.out;
    // The window is made (and listed) once; the second run refills it.
    const size_t listed = r.out.find("Render");
    ASSERT_NE(listed, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Render", listed + 1), std::string::npos) << r.out;

    write_file(dir / "read.py", kReadPicture);
    HostRun read = capture("cd " + q(dir) + " && /usr/bin/python3 read.py all.png line.png 2>&1");
    std::istringstream lines(read.out);
    struct Summary {
        std::string name;
        int w = 0, h = 0, r = -1, g = -1, b = -1, red = -1, lit = -1;
    } all, line;
    lines >> all.name >> all.w >> all.h >> all.r >> all.g >> all.b >> all.red >> all.lit;
    lines >> line.name >> line.w >> line.h >> line.r >> line.g >> line.b >> line.red >> line.lit;
    ASSERT_EQ(all.name, "all.png") << read.out;
    ASSERT_EQ(line.name, "line.png") << read.out;
    EXPECT_GT(all.w, 100);
    EXPECT_GT(all.h, 100);
    // The building stands in the middle of the view; everything lit is pure red (both entities
    // take colour 1 from their layer).
    EXPECT_GT(all.r, 100) << read.out;
    EXPECT_EQ(all.g + all.b, 0) << read.out;
    EXPECT_GT(all.red, all.w * all.h / 50) << read.out;
    EXPECT_EQ(all.red, all.lit) << read.out;
    // The refill without faces: black all over.
    EXPECT_EQ(line.w, all.w);
    EXPECT_EQ(line.lit, 0) << read.out;
}

TEST(PaintworkView, EscapeAtEitherPointPromptShowsNoView) {
    const fs::path dir = fresh_dir("paintwork", "view_escape");
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is needed (scripts/setup)";
    ASSERT_EQ(python(dir, kMakeDrawing).status, 0);
    for (const char* answers : {"@ESC\n", "5000,3000\n@ESC\n", "5000,3000\n5000,8000\n@ESC\n"}) {
        SCOPED_TRACE(answers);
        fs::remove(dir / "none.png");
        // With no view open, a panel line at the command prompt is refused and stops the script.
        HostRun r = cadhost(dir, "--load paintwork site.dxf", std::string("PAINTWORK\n") + answers + "@0:snapshot=none.png\n");
        EXPECT_NE(r.status, 0) << r.out;
        EXPECT_EQ(r.out.find("Render"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("@0:snapshot=none.png"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(dir / "none.png"));
    }
}

TEST(PaintworkView, CloseHidesTheViewAndUnloadingClosesIt) {
    const fs::path dir = fresh_dir("paintwork", "view_unload");
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is needed (scripts/setup)";
    ASSERT_EQ(python(dir, kMakeDrawing).status, 0);
    // @CLOSE hides the view; the next run shows it again.
    HostRun r = cadhost(dir, "--load paintwork site.dxf",
                        "PAINTWORK\n5000,3000\n5000,8000\nALL\n\n@CLOSE\nPAINTWORK\n5000,3000\n5000,8000\nALL\n\n"
                        "@0:snapshot=again.png\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::exists(dir / "again.png"));
    // After the plug-in is unloaded no view is left to take the line.
    r = cadhost(dir, "--load paintwork site.dxf", "PAINTWORK\n5000,3000\n5000,8000\nALL\n\nAPPUNLOAD\npaintwork\n@0:snapshot=gone.png\n");
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("run.scr:8:"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "gone.png"));
}

}  // namespace

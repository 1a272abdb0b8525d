// TReflectWin in cadhost on a drawing made by ezdxf: a glass face "1" 400 m wide on the line y = 0,
// 16.4 m high, and a glass face "2" far to the east, both facing south; a window of building A 30 m
// south of them facing north. A vertical mirror facing south sends the sun's light back north at
// the sun's altitude, so the light that reaches the window's top (z) comes from the glass at
// z + d tan(h) / cos(A) (d the distance, h the altitude, A the azimuth from south): the window is
// reached while that height lies on the glass, in the morning and the afternoon, not around noon.
// Face 2 lies too far east for the sun of a winter day ever to mirror it onto the window. The
// table is read back by ezdxf (data/glare_sheets.py) and the plain copy audited.
#include "cadhost_run.h"
#include "window_site.h"
#include "glare_sheets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;
using namespace glare_test;

constexpr double kGlassTop = 16400, kDistance = 30000, kWindowTop = 1500 + 1500;
constexpr int kStart = 540, kEnd = 900;

const char* kDrawing = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.appids.new("_VSK_TLEA")
doc.appids.new("_INSOLAR")
doc.layers.add("SUN_CURTWALL")
doc.layers.add("SUN_WINDOW")
msp = doc.modelspace()
def glass(x0, x1, top, number):
    f = msp.add_3dface([(x0, 0, 0), (x1, 0, 0), (x1, 0, top), (x0, 0, top)], dxfattribs={"layer": "SUN_CURTWALL"})
    f.set_xdata("_VSK_TLEA", [(1000, "镀膜玻璃"), (1000, number)])
glass(300000, 310000, 3000, "2")
glass(-200000, 200000, 16400, "1")
blk = doc.blocks.new("_SUNWD")
blk.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True)
blk.add_attdef("FW", (0.5, 0.5))
blk.add_attdef("W", (0.5, -0.5))
blk.add_attdef("HH", (0.5, -1))
ref = msp.add_blockref("_SUNWD", (5000, -30000, 1500),
                       dxfattribs={"layer": "SUN_WINDOW", "xscale": 1500, "yscale": 200, "zscale": 1500,
                                   "rotation": 180})
ref.add_attrib("FW", "3-2", (5000, -30000))
ref.add_attrib("W", "2", (5000, -30000))
ref.add_attrib("HH", "0301", (5000, -30000))
ref.set_xdata("_INSOLAR", [(1000, "A"), (1000, "")])
doc.saveas("site.dxf")
)";

/// The command up to its dialog: every numbered glass face, no obstruction, the national
/// standard's day, the window.
const std::string kUpToDialog = std::string("TReflectWin\nALL\n\n\n") + kNational + "5000,-30100\n";

/// Reflected light of the wide face reaches the window top at `minute` (closed form above).
bool reached(double minute) {
    const Sun s = sun_at(minute);
    return s.alt > 0 && std::cos(s.az) > 0 && kWindowTop + kDistance * std::tan(s.alt) / std::cos(s.az) <= kGlassTop;
}

/// The periods of the steps `reached` gives.
Periods expected_periods() { return reached_periods(kStart, kEnd, kStep, [](int t) { return reached(t); }); }

/// "hh:mm～hh:mm" items joined by ",".
Periods parse(const std::string& text) { return parse_periods(text, ','); }

TEST(ReflectWin, EachWallGetsTheTimesItsLightReachesTheWindow) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const fs::path dir = fresh_dir("insolar-glare-window", "walls");
    python(dir, kDrawing);
    // Three runs: a table; a cancelled dialog; Esc at the table position.
    const std::string script = kUpToDialog + "@叠加分析\n@OK\n0,100000\n" + kUpToDialog + "@CANCEL\n" + kUpToDialog +
                               "@4\n@OK\n@ESC\n";
    auto r = cadhost(dir, "site.dxf", script, fs::path(SUITE_SOURCE_DIR) / "support", "--plain plain.dxf");
    ASSERT_EQ(r.status, 0) << r.output;
    const Sheets out = read_sheets(dir, "out.dxf");
    EXPECT_TRUE(out.audit.empty()) << out.output;
    ASSERT_EQ(out.tables.size(), 1u) << r.output << out.output;
    const Table& t = out.tables[0];
    EXPECT_EQ(t.title, "A建筑3层2号窗(分户号：0301)影响分析表");
    ASSERT_EQ(t.rows, 3);
    ASSERT_EQ(t.columns, 4);
    EXPECT_EQ(t.row_texts(0), (std::vector<std::string>{"幕墙主体", "影响时间段", "累计影响时间", "亮度(Cd/m^U2^U)"}));

    // Wall 1: morning and afternoon, not noon.
    const Periods expected = expected_periods();
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(t.cells[1][0].text, "1");
    const Periods got = parse(t.cells[1][1].text);
    ASSERT_EQ(got.size(), expected.size()) << t.cells[1][1].text;
    double total = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, expected[i].first, kStep) << t.cells[1][1].text;
        EXPECT_NEAR(got[i].second, expected[i].second, kStep) << t.cells[1][1].text;
        total += got[i].second - got[i].first;
    }
    EXPECT_EQ(got.front().first, kStart);
    EXPECT_EQ(got.back().second, kEnd);
    EXPECT_EQ(t.cells[1][2].text, clock_text(total));
    // Luminance of the coated glass (reflectance 0.3 in support/glass.dbf): 100000 cd/m2 × 0.3 ×
    // cos(incidence) / pi, the incidence cosine of light on a south-facing mirror cos(h) cos(A).
    double lo_expected = 1e300, hi_expected = 0;
    for (int t = kStart; t <= kEnd; t += kStep) {
        if (!reached(t)) continue;
        const Sun s = sun_at(t);
        const double v = 100000 * 0.3 * std::cos(s.alt) * std::cos(s.az) / M_PI;
        lo_expected = std::min(lo_expected, v);
        hi_expected = std::max(hi_expected, v);
    }
    int lo = 0, hi = 0;
    ASSERT_EQ(std::sscanf(t.cells[1][3].text.c_str(), "%d～%d", &lo, &hi), 2) << t.cells[1][3].text;
    EXPECT_NEAR(lo, lo_expected, lo_expected * 0.002 + 1);
    EXPECT_NEAR(hi, hi_expected, hi_expected * 0.002 + 1);

    // Wall 2 never reaches the window.
    EXPECT_EQ(t.row_texts(2), (std::vector<std::string>{"2", "", "00:00", "0～0"}));

    const Sheets plain = read_sheets(dir, "plain.dxf");
    EXPECT_TRUE(plain.audit.empty()) << plain.output;
    EXPECT_NE(plain.output.find("PLAIN A建筑3层2号窗(分户号：0301)影响分析表"), std::string::npos) << plain.output;
}

TEST(ReflectWin, LeavingAnyStepWritesNothing) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const fs::path dir = fresh_dir("insolar-glare-window", "leave");
    python(dir, kDrawing);
    struct Case {
        const char* what;
        std::string script;
    };
    const Case cases[] = {
        {"walls cancelled", "TReflectWin\n@ESC\n"},
        {"obstructions cancelled", "TReflectWin\nALL\n\n@ESC\n"},
        {"settings cancelled", "TReflectWin\nALL\n\n\n@CANCEL\n"},
        {"window cancelled", std::string("TReflectWin\nALL\n\n\n") + kNational + "@ESC\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A run afterwards shows the command ended cleanly and left the switches as they were.
        auto r = cadhost(dir, "site.dxf", c.script + kUpToDialog + "@4\n@OK\n0,100000\n",
                         fs::path(SUITE_SOURCE_DIR) / "support");
        EXPECT_EQ(r.status, 0) << r.output;
        const Sheets out = read_sheets(dir, "out.dxf");
        ASSERT_EQ(out.tables.size(), 1u) << r.output;
    }
}

// The bundled sample as the README runs it: samples/glass.scr, then samples/reflect_window.scr. A
// window 30 m south of the middle of the tower's south facade (30 m wide) sees the facade's
// mirrored light while the point it comes from, 30 m × tan(A) to the side, stays on the glass:
// around noon, never from the other three facades.
TEST(ReflectWin, SampleWindowSouthOfTheTower) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const fs::path source(SUITE_SOURCE_DIR);
    const fs::path dir = fresh_dir("insolar-glare-window", "sample");
    fs::copy_file(source / "samples/glass.dxf", dir / "glass.dxf");
    auto r = cadhost(dir, "glass.dxf", read_sample("glass.scr") + read_sample("reflect_window.scr"), source / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    const Sheets out = read_sheets(dir, "out.dxf");
    EXPECT_TRUE(out.audit.empty()) << out.output;
    ASSERT_EQ(out.tables.size(), 1u) << out.output;
    const Table& t = out.tables[0];
    EXPECT_EQ(t.title.rfind("南楼建筑", 0), 0u) << t.title;
    ASSERT_EQ(t.rows, 5);
    EXPECT_EQ(t.cells[1][0].text, "M-1");
    const Periods m1 = parse(t.cells[1][1].text);
    ASSERT_EQ(m1.size(), 1u) << t.cells[1][1].text;
    EXPECT_LT(m1[0].first, 12 * 60);
    EXPECT_GT(m1[0].second, 12 * 60);
    int lo = 0, hi = 0;
    ASSERT_EQ(std::sscanf(t.cells[1][3].text.c_str(), "%d～%d", &lo, &hi), 2);
    EXPECT_GT(lo, 0);
    for (int row = 2; row <= 4; ++row) {
        EXPECT_EQ(t.cells[row][1].text, "") << t.cells[row][0].text;
        EXPECT_EQ(t.cells[row][3].text, "0～0") << t.cells[row][0].text;
    }
}

}  // namespace

// TReflectMWin in cadhost on a drawing made by ezdxf: one glass face 400 m wide on the line y = 0,
// 16.4 m high, facing south, and four windows facing it: window 1 on floors 1 and 2 at 30 m,
// window 2 on floors 1 and 2 at 25 m. A vertical mirror facing south sends the sun's light back
// north at the sun's altitude, so the light that reaches a window top at height z and distance d
// comes from the glass at z + d tan(h) / cos(A) (h the altitude, A the azimuth from south): the
// window is reached while that lies below the glass top. The table is read back by ezdxf
// (data/glare_sheets.py).
#include "cadhost_run.h"
#include "window_site.h"
#include "glare_sheets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;
using namespace glare_test;

constexpr double kGlassTop = 16400;
constexpr int kStart = 540, kEnd = 900;

const char* kDrawing = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.appids.new("_VSK_TLEA")
doc.appids.new("_INSOLAR")
doc.layers.add("SUN_CURTWALL")
doc.layers.add("SUN_WINDOW")
msp = doc.modelspace()
f = msp.add_3dface([(-200000, 0, 0), (200000, 0, 0), (200000, 0, 16400), (-200000, 0, 16400)],
                   dxfattribs={"layer": "SUN_CURTWALL"})
f.set_xdata("_VSK_TLEA", [(1000, "镀膜玻璃"), (1000, "1")])
blk = doc.blocks.new("_SUNWD")
blk.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True)
blk.add_attdef("FW", (0.5, 0.5))
blk.add_attdef("W", (0.5, -0.5))
def window(x, y, floor, number):
    z = 1500 + 3000 * (floor - 1)
    ref = msp.add_blockref("_SUNWD", (x, y, z), dxfattribs={"layer": "SUN_WINDOW", "xscale": 1500, "yscale": 200,
                                                             "zscale": 1500, "rotation": 180})
    ref.add_attrib("FW", "%d-%d" % (floor, number), (x, y))
    ref.add_attrib("W", str(number), (x, y))
    ref.set_xdata("_INSOLAR", [(1000, "A"), (1000, "")])
window(5000, -30000, 2, 1)
window(-20000, -25000, 1, 2)
window(5000, -30000, 1, 1)
window(-20000, -25000, 2, 2)
doc.saveas("site.dxf")
)";

struct Window {
    int floor, number;
    double distance;
    double top() const { return 1500 + 3000 * (floor - 1) + 1500; }
};

const Window kWindows[] = {{1, 1, 30000}, {2, 1, 30000}, {1, 2, 25000}, {2, 2, 25000}};

bool reached(const Window& w, double minute) {
    const Sun s = sun_at(minute);
    return s.alt > 0 && std::cos(s.az) > 0 && w.top() + w.distance * std::tan(s.alt) / std::cos(s.az) <= kGlassTop;
}

Periods expected_periods(const Window& w) {
    return reached_periods(kStart, kEnd, kStep, [&](int t) { return reached(w, t); });
}

/// "hh:mm～hh:mm" items, one a line ("|" in the dump); "0" for none.
Periods parse(const std::string& text) { return parse_periods(text, '|'); }

/// The command with every window, every curtain wall, no obstruction and the national standard's
/// day at the driver's lines `settings`, the table at (0, 100000).
std::string command(const std::string& settings) {
    return "TReflectMWin\nALL\n\nALL\n\n\n@1244=国家标准\n@1007=北京\n@1009=冬至\n@1116=10\n" + settings +
           "@OK\n0,100000\n";
}


TEST(ReflectMWin, EveryWindowGetsItsPeriodsInEitherOrder) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    struct Case {
        const char* what;
        std::string settings;
        std::vector<int> rows;   // kWindows indices in table order
        const char* first_header;
    };
    const Case cases[] = {
        {"by window", "", {0, 1, 2, 3}, "窗位"},
        {"by floor", "@按层号排序\n", {0, 2, 1, 3}, "层号"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = fresh_dir("insolar-glare-multi-window", c.what[3] == 'w' ? "window" : "floor");
        python(dir, kDrawing);
        auto r = cadhost(dir, "site.dxf", command(c.settings), fs::path(SUITE_SOURCE_DIR) / "support");
        ASSERT_EQ(r.status, 0) << r.output;
        // "\n共耗时N秒；" after the run.
        const size_t said = r.output.find("\n共耗时");
        ASSERT_NE(said, std::string::npos) << r.output;
        int seconds = -1, used = 0;
        EXPECT_EQ(std::sscanf(r.output.c_str() + said + std::strlen("\n共耗时"), "%d%n", &seconds, &used), 1);
        EXPECT_GE(seconds, 0);
        EXPECT_EQ(r.output.compare(said + std::strlen("\n共耗时") + used, std::strlen("秒；"), "秒；"), 0) << r.output;
        const Sheets out = read_sheets(dir, "out.dxf");
        EXPECT_TRUE(out.audit.empty()) << out.output;
        EXPECT_EQ(out.texts.size(), 1u) << out.output;
        ASSERT_EQ(out.tables.size(), 1u) << r.output;
        const Table& t = out.tables[0];
        EXPECT_EQ(t.title, "窗光污染影响分析表");
        ASSERT_EQ(t.rows, 2 + 4) << out.output;
        EXPECT_EQ(t.cells[0][0].text, c.first_header);
        for (int k = 0; k < 4; ++k) {
            const Window& w = kWindows[c.rows[k]];
            SCOPED_TRACE("floor " + std::to_string(w.floor) + " window " + std::to_string(w.number));
            const auto& row = t.cells[2 + k];
            EXPECT_EQ(row[1].text, std::to_string(c.rows == std::vector<int>{0, 1, 2, 3} ? w.floor : w.number));
            const Periods expected = expected_periods(w);
            const Periods got = parse(row[3].text);
            ASSERT_EQ(got.size(), expected.size()) << row[3].text;
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_NEAR(got[i].first, expected[i].first, kStep) << row[3].text;
                EXPECT_NEAR(got[i].second, expected[i].second, kStep) << row[3].text;
            }
            EXPECT_EQ(row[4].text, clock_text(total_of(got)));
            // Over the 2-hour limit: red.
            EXPECT_EQ(row[4].colour == 1, total_of(got) > 120) << row[4].text;
        }
    }
}

TEST(ReflectMWin, OnlyWindowsOverTheLimitAreListed) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    // Totals: 2:20, 0:20, 6:00 and 1:40 (closed form above).
    struct Case {
        const char* what;
        std::string settings;
        int data_rows;
    };
    const Case cases[] = {
        {"none over", "@1229=7\n", 0},
        {"exactly at the limit is not over", "@1229=6\n", 0},
        {"a minute less", "@分钟\n@1229=359\n", 1},
        {"two over", "@1229=2\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = fresh_dir("insolar-glare-multi-window", "limit");
        python(dir, kDrawing);
        auto r = cadhost(dir, "site.dxf", command("@只输出影响时间超限的窗\n" + c.settings),
                         fs::path(SUITE_SOURCE_DIR) / "support");
        ASSERT_EQ(r.status, 0) << r.output;
        const Sheets out = read_sheets(dir, "out.dxf");
        ASSERT_EQ(out.tables.size(), 1u) << r.output;
        EXPECT_EQ(out.tables[0].rows, 2 + c.data_rows) << out.output;
    }
}

TEST(ReflectMWin, ABreakOnTheFirstWindowLeavesTheDrawingAsItWas) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const fs::path dir = fresh_dir("insolar-glare-multi-window", "break");
    python(dir, kDrawing);
    auto before = cadhost(dir, "site.dxf", "", fs::path(SUITE_SOURCE_DIR) / "support");
    ASSERT_EQ(before.status, 0) << before.output;
    const std::vector<std::string> untouched = dump(dir);
    auto r = cadhost(dir, "site.dxf", command("") + "@BREAK\n", fs::path(SUITE_SOURCE_DIR) / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(dump(dir), untouched);
    EXPECT_EQ(r.output.find("共耗时"), std::string::npos) << r.output;

    // Leaving at any prompt or the dialog writes nothing either.
    for (const std::string& script :
         {std::string("TReflectMWin\n@ESC\n"), std::string("TReflectMWin\nALL\n\n@ESC\n"),
          std::string("TReflectMWin\nALL\n\nALL\n\n\n@CANCEL\n"), command("").substr(0, command("").size() - 9) + "@ESC\n"}) {
        SCOPED_TRACE(script);
        auto left = cadhost(dir, "site.dxf", script, fs::path(SUITE_SOURCE_DIR) / "support");
        EXPECT_EQ(left.status, 0) << left.output;
        EXPECT_EQ(dump(dir), untouched);
    }
}

// The bundled samples as the README runs them: samples/glass.scr, samples/reflect_window.scr (a
// building 南楼 with three windows 30 m south of the tower), then samples/reflect_windows.scr by
// floor with a one-hour limit. Only 南楼's windows face the coated south facade (30 m wide, 60 m
// high); the light that reaches a window top at height z from 30 m comes from the glass at height
// z + 30 m × tan(h) / cos(A) and 30 m × tan(A) to the side of the window, which stands in front of
// the facade's middle: they see it around noon, while the sun stands within 26.6° of south.
TEST(ReflectMWin, SampleWindowsOfTheGlassSite) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const fs::path source(SUITE_SOURCE_DIR);
    const fs::path dir = fresh_dir("insolar-glare-multi-window", "sample");
    fs::copy_file(source / "samples/glass.dxf", dir / "glass.dxf");
    auto r = cadhost(dir, "glass.dxf",
                     read_sample("glass.scr") + read_sample("reflect_window.scr") + read_sample("reflect_windows.scr"),
                     source / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    const Sheets out = read_sheets(dir, "out.dxf");
    EXPECT_TRUE(out.audit.empty()) << out.output;
    ASSERT_EQ(out.tables.size(), 2u) << out.output;
    const Table& t = out.tables[1];
    EXPECT_EQ(t.title, "窗光污染影响分析表");
    EXPECT_EQ(t.cells[0][0].text, "层号");
    // Closed form of the window 30 m south, its top z high: reached at t when
    // z + 30000 tan(h) / cos(A) <= 60000 and 30000 |tan(A)| <= 15000.
    int reached_rows = 0;
    for (int row = 2; row < t.rows; ++row) {
        const auto& cells = t.cells[row];
        if (cells[3].text == "0") continue;
        ++reached_rows;
        const double z = std::stod(cells[2].text) * 1000;
        Periods expected;
        for (int m = kStart; m <= kEnd; m += kStep) {
            const Sun s = sun_at(m);
            if (!(s.alt > 0 && std::cos(s.az) > 0 && z + 30000 * std::tan(s.alt) / std::cos(s.az) <= 60000 &&
                  30000 * std::abs(std::tan(s.az)) <= 15000))
                continue;
            const double from = std::max<double>(kStart, m - kStep / 2.0), to = std::min<double>(kEnd, m + kStep / 2.0);
            if (!expected.empty() && std::abs(expected.back().second - from) < 1e-9) expected.back().second = to;
            else expected.emplace_back(from, to);
        }
        const Periods got = parse(cells[3].text);
        ASSERT_EQ(got.size(), expected.size()) << cells[3].text;
        EXPECT_NEAR(got[0].first, expected[0].first, kStep);
        EXPECT_NEAR(got[0].second, expected[0].second, kStep);
        EXPECT_EQ(cells[4].colour, 1) << "over the one-hour limit";
    }
    EXPECT_EQ(reached_rows, 3) << out.output;
}

// The dialog's values outlive one run but not the plug-in: after an unload and a new load the
// dialog shows its first values again (the host keeps the library mapped in between).
TEST(ReflectMWin, TheDialogKeepsItsValuesWhileThePlugInIsLoaded) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const fs::path dir = fresh_dir("insolar-glare-multi-window", "reload");
    python(dir, kDrawing);
    const std::string to_dialog = "TReflectMWin\nALL\n\nALL\n\n\n";
    const std::string script = to_dialog + "@按层号排序\n@分钟\n@1229=90\n@只输出影响时间超限的窗\n@OK\n@ESC\n" +
                               to_dialog + "@CANCEL\nAPPUNLOAD\ninsolar\nAPPLOAD\ninsolar\n" + to_dialog + "@CANCEL\n";
    auto r = cadhost(dir, "site.dxf", script, fs::path(SUITE_SOURCE_DIR) / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    // The listings of the three dialogs, in order.
    std::vector<std::string> dialogs;
    for (size_t at = r.output.find("Dialog \"多窗分析\""); at != std::string::npos;
         at = r.output.find("Dialog \"多窗分析\"", at + 1))
        dialogs.push_back(r.output.substr(at, r.output.find("\n@", at) - at));
    ASSERT_EQ(dialogs.size(), 3u) << r.output;
    auto shows = [](const std::string& listing, const std::string& what) {
        return listing.find(what) != std::string::npos;
    };
    struct Expect {
        const char* what;
        bool first, again, reloaded;
    };
    const Expect expects[] = {
        {"\"按窗号排序\" = 1", true, false, true},
        {"\"按层号排序\" = 1", false, true, false},
        {"\"小时\" = 1", true, false, true},
        {"\"分钟\" = 1", false, true, false},
        {"\"窗影响时间上限\" = \"2\"", true, false, true},
        {"\"窗影响时间上限\" = \"90\"", false, true, false},
        {"\"只输出影响时间超限的窗\" = 0", true, false, true},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.what);
        EXPECT_EQ(shows(dialogs[0], e.what), e.first) << dialogs[0];
        EXPECT_EQ(shows(dialogs[1], e.what), e.again) << dialogs[1];
        EXPECT_EQ(shows(dialogs[2], e.what), e.reloaded) << dialogs[2];
    }
}

}  // namespace

// Facade lines of TSunEqCurve in cadhost: the 2-hour line on the south facade of a building behind
// a long wall against the closed form of the sun, the 3D lines on the facade matching the unfolded
// ones, the picking of walls and slabs, cancelling, smoothing and the number grid, every result read
// back by ezdxf after its audit.
#include "cadhost_run.h"
#include "sun_formulas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;

// Beijing on the winter solstice, 9:00 to 15:00 solar time, steps of 10 minutes (as the plan test).
constexpr double kLatitude = 39.9, kDeclination = -23.45;
constexpr int kStart = 9 * 60, kEnd = 15 * 60, kStep = 10;
const std::string kPlace = "@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@计算精度=5\n";

// The site: a wall 400 m long east to west, 0.2 m thick and 20 m high (a polyline building), and
// north of it, 20 m away, a slab building 20 m by 10 m and 30 m high made by TPoly2Build.
const char* kSite = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.layers.add("SUN_BUILD")
msp = doc.modelspace()
def box(x0, y0, x1, y1, h):
    p = msp.add_lwpolyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], close=True, dxfattribs={"layer": "SUN_BUILD"})
    p.dxf.thickness = h
box(-200000, 0, 200000, 200, 20000)
box(-10000, 20200, 10000, 30200, 0)
box(40000, 20200, 50000, 30200, 0)
doc.saveas("site.dxf")
)";
const std::string kSlabs = "TPoly2Build\n0,30200\n45000,30200\n\n30000\n0\n";

/// The command with the dialog `fields`, everything selected, then `picks`.
std::string facade_script(const std::string& fields, const std::string& picks) {
    return kSlabs + "TSunEqCurve\n" + kPlace + "@1016=2\n@立面等照时线\n" + fields + "@OK\nALL\n\n" + picks;
}

// out.dxf after the audit: "AUDIT ..."; per result curve "CURVE type colour closed fit name value"
// then "V x y z" per drawn vertex; "RECT colour x0 y0 x1 y1" per closed four-point polyline on
// SUN_SHADOW; "TEXT x y z string"; "LINE"; "BUILD type" per polyline on SUN_BUILD; "MARK x y" per
// prompt mark and "NOTE x y" for the reference note.
const char* kRead = R"(
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors:
    print("AUDIT", e.message)
for e in doc.modelspace():
    t = e.dxftype()
    if not e.dxf.is_supported("layer"):
        continue
    layer = e.dxf.layer
    if layer == "SUN_BUILD":
        print("BUILD", t)
        continue
    if t == "INSERT":
        a = e.get_attrib("LAYER")
        print("INSERT %.1f %.1f %.1f %.1f %.1f %s" % (e.dxf.insert[0], e.dxf.insert[1], e.dxf.insert[2], e.dxf.xscale,
                                                     e.dxf.zscale, a.dxf.text if a else "-"))
        continue
    if layer != "SUN_SHADOW":
        continue
    if t == "TEXT":
        print("TEXT %.1f %.1f %.1f %s" % (e.dxf.insert[0], e.dxf.insert[1], e.dxf.insert[2], e.dxf.text))
        continue
    if t == "LINE":
        print("LINE")
        continue
    if t not in ("LWPOLYLINE", "POLYLINE"):
        continue
    if not e.has_xdata("_INSOLAR"):
        if t == "LWPOLYLINE" and e.closed and len(e) == 4:
            xs = [p[0] for p in e.get_points("xy")]
            ys = [p[1] for p in e.get_points("xy")]
            print("RECT %d %.1f %.1f %.1f %.1f" % (e.dxf.color, min(xs), min(ys), max(xs), max(ys)))
        continue
    x = e.get_xdata("_INSOLAR")
    if t == "LWPOLYLINE":
        pts = [(p[0], p[1], e.dxf.elevation) for p in e.get_points("xy")]
        fit = 0
        closed = e.closed
    else:
        fit = 1 if e.dxf.flags & 4 else 0
        pts = [tuple(v.dxf.location) for v in e.vertices if not (v.dxf.flags & 16)]
        closed = e.is_closed
        if e.is_3d_polyline:
            t = "POLY3D"
    print("CURVE %s %d %d %d %s %s" % (t, e.dxf.color, 1 if closed else 0, fit, x[0].value, x[1].value))
    for p in pts:
        print("V %.3f %.3f %.3f" % (p[0], p[1], p[2]))
lines = open("out.dxf", encoding="utf-8").read().split("\n")
for i, v in enumerate(lines):
    name = v.strip()
    if name in ("VSK_MTEXT", "VSK_PROMPTMARK") and lines[i - 1].strip() == "0":
        k = i
        while lines[k].strip() != "10":
            k += 1
        print("%s %.0f %.0f" % ("NOTE" if name == "VSK_MTEXT" else "MARK", float(lines[k + 1]), float(lines[k + 3])))
)";

struct Curve {
    std::string type, name, value;
    int colour = 0, closed = 0, fit = 0;
    std::vector<std::array<double, 3>> points;
};

struct Rect {
    int colour = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct Result {
    std::vector<std::string> audit, notes, marks, build, texts, inserts;
    std::vector<Curve> curves;
    std::vector<Rect> rects;
    int lines = 0;
    std::vector<const Curve*> of(const std::string& type) const {
        std::vector<const Curve*> out;
        for (const Curve& c : curves)
            if (c.type == type) out.push_back(&c);
        return out;
    }
};

Result read_result(const fs::path& dir) {
    Result r;
    std::istringstream in(python(dir, kRead));
    for (std::string line; std::getline(in, line);) {
        std::istringstream l(line);
        std::string tag;
        l >> tag;
        if (tag == "AUDIT") r.audit.push_back(line);
        else if (tag == "NOTE") r.notes.push_back(line);
        else if (tag == "MARK") r.marks.push_back(line);
        else if (tag == "BUILD") r.build.push_back(line);
        else if (tag == "TEXT") r.texts.push_back(line);
        else if (tag == "INSERT") r.inserts.push_back(line);
        else if (tag == "LINE") ++r.lines;
        else if (tag == "RECT") {
            Rect q;
            l >> q.colour >> q.x0 >> q.y0 >> q.x1 >> q.y1;
            r.rects.push_back(q);
        } else if (tag == "CURVE") {
            Curve c;
            l >> c.type >> c.colour >> c.closed >> c.fit >> c.name >> c.value;
            r.curves.push_back(c);
        } else if (tag == "V" && !r.curves.empty()) {
            std::array<double, 3> p{};
            l >> p[0] >> p[1] >> p[2];
            r.curves.back().points.push_back(p);
        }
    }
    return r;
}

platform::CommandResult run(const fs::path& dir, const std::string& script) {
    return cadhost(dir, "site.dxf", script, fs::path(SUITE_SOURCE_DIR) / "support");
}

TEST(FacadeLines, TwoHourLineOnASouthFacadeFollowsTheClosedFormAndTheFacade) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("analysis", "facade_wall");
    python(dir, kSite);
    // The south wall of the west slab, then Enter; the unfolded drawing placed at (0, -60000).
    auto r = run(dir, facade_script("@1275=0\n@网格大小=1000\n", "0,20200\n\n0,-60000\n"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("已选择1条墙线。"), std::string::npos) << r.output;

    // The height on the facade (offset 5 mm south of it) from which a point gets 120 minutes: the
    // wall's height counts above that height.
    constexpr double H = 20000, D = 20000 + 5, g = 1000;
    double z = 0;
    while (analysis_test::lit_minutes_north_of_wall(kLatitude, kDeclination, kStart, kEnd, kStep, H - z, D) < 120)
        z += 10;
    ASSERT_GT(z, 2000);
    ASSERT_LT(z, 18000);

    const Result res = read_result(dir);
    EXPECT_TRUE(res.audit.empty()) << res.audit.front();
    // The outline of the unfolded wall: 20 m by 30 m at the placement point, colour 41.
    ASSERT_EQ(res.rects.size(), 1u) << r.output;
    EXPECT_EQ(res.rects[0].colour, 41);
    EXPECT_NEAR(res.rects[0].x0, 0, 1e-6);
    EXPECT_NEAR(res.rects[0].y0, -60000, 1e-6);
    EXPECT_NEAR(res.rects[0].x1, 20000, 1e-6);
    EXPECT_NEAR(res.rects[0].y1, -30000, 1e-6);

    const auto unfolded = res.of("LWPOLYLINE"), facade = res.of("POLY3D");
    ASSERT_FALSE(unfolded.empty()) << r.output;
    ASSERT_EQ(unfolded.size(), facade.size());
    int checked = 0;
    for (std::size_t k = 0; k < unfolded.size(); ++k) {
        for (const Curve* c : {unfolded[k], facade[k]}) {
            EXPECT_EQ(c->colour, 3) << "2 hours in the default legend";
            EXPECT_EQ(c->name, "总有效日照");
            EXPECT_EQ(c->value, "02:00");
        }
        ASSERT_EQ(unfolded[k]->points.size(), facade[k]->points.size());
        for (std::size_t n = 0; n < unfolded[k]->points.size(); ++n) {
            const auto& u = unfolded[k]->points[n];
            const auto& f = facade[k]->points[n];
            // The facade point of the unfolded vertex: along the wall from its west end, 5 mm out.
            EXPECT_NEAR(f[0], -10000 + u[0], 1e-6);
            EXPECT_NEAR(f[1], 20200 - 5, 1e-6);
            EXPECT_NEAR(f[2], u[1] + 60000, 1e-6);
            if (u[0] < 2000 || u[0] > 18000) continue;
            ++checked;
            EXPECT_NEAR(u[1] + 60000, z, g) << u[0];
        }
    }
    EXPECT_GT(checked, 10);
    EXPECT_EQ(res.notes, std::vector<std::string>{"NOTE 0 -60000"});
    // No temporary wall curve is left on SUN_BUILD: only the long wall's polyline.
    EXPECT_EQ(res.build.size(), 1u);
}

TEST(FacadeLines, PickingWallsAndSlabsUnfoldsThemInOrder) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        std::string picks;
        const char* repeated;                        // printed exactly once
        std::vector<std::pair<double, double>> rects;   // x extents after placing at (0, -60000)
        std::vector<std::string> marks;
    };
    const Case cases[] = {
        {"the same wall twice, then a wall that does not meet it: 5 m apart",
         "0,20200\n0,20200\n45000,20200\n\n0,-60000\n", "\n墙线已经选择！", {{0, 20000}, {25000, 35000}}, {}},
        {"a slab whole, twice: its walls from the top-left vertex edge to edge, the north side left out",
         "\n45000,30200\n45000,30200\n\n0,-60000\n", "\n此平板建筑已经选择！",
         {{0, 10000}, {10000, 20000}, {20000, 30000}}, {"MARK 40000 30200"}},
        {"a wall, then a slab by keyword: the slab's walls follow the wall",
         "0,20200\nS\n45000,30200\n\n0,-60000\n", nullptr, {{0, 20000}, {25000, 35000}, {35000, 45000}, {45000, 55000}},
         {"MARK 40000 30200"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("analysis", "facade_picks");
        python(dir, kSite);
        auto r = run(dir, facade_script("@1275=0\n@网格大小=2000\n", c.picks));
        ASSERT_EQ(r.status, 0) << r.output;
        if (c.repeated) {
            const std::size_t at = r.output.find(c.repeated);
            ASSERT_NE(at, std::string::npos) << r.output;
            EXPECT_EQ(r.output.find(c.repeated, at + 1), std::string::npos) << r.output;
        }
        const Result res = read_result(dir);
        EXPECT_TRUE(res.audit.empty()) << res.audit.front();
        std::vector<std::pair<double, double>> rects;
        for (const Rect& q : res.rects) {
            EXPECT_EQ(q.colour, 41);
            EXPECT_NEAR(q.y0, -60000, 1e-6);
            EXPECT_NEAR(q.y1, -30000, 1e-6);
            rects.emplace_back(std::round(q.x0), std::round(q.x1));
        }
        EXPECT_EQ(rects, c.rects) << r.output;
        EXPECT_EQ(res.marks, c.marks);
        EXPECT_FALSE(res.of("POLY3D").empty());
        EXPECT_EQ(res.build.size(), 1u) << "the temporary wall curves are erased";
        EXPECT_EQ(res.notes.size(), 1u);
    }
}

TEST(FacadeLines, CancellingAfterTheFirstWallOrAtThePlacement) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        std::string picks;
        bool facade_lines;
    };
    const Case cases[] = {
        {"Esc at the second wall: nothing is computed", "0,20200\n@ESC\n", false},
        {"Esc at the placement: the facade lines stay", "0,20200\n\n@ESC\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("analysis", "facade_cancel");
        python(dir, kSite);
        auto r = run(dir, facade_script("@1275=0\n@网格大小=2000\n", c.picks));
        ASSERT_EQ(r.status, 0) << r.output;
        const Result res = read_result(dir);
        EXPECT_TRUE(res.audit.empty()) << res.audit.front();
        EXPECT_TRUE(res.rects.empty());
        EXPECT_TRUE(res.of("LWPOLYLINE").empty());
        EXPECT_EQ(res.of("POLY3D").empty(), !c.facade_lines) << r.output;
        EXPECT_TRUE(res.notes.empty());
        EXPECT_EQ(res.build.size(), 1u);
    }
}

// A grid size that would ask for more samples than the plan grid may have nodes is refused after
// the picking, with the grid's message, and nothing is drawn: no unfolded wall, no line, no note.
TEST(FacadeLines, AGridSizeTooSmallForTheWallsIsRefusedAndNothingIsDrawn) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // The slab's south wall is 20 m long and 30 m high.
    const struct {
        const char* size;
        const char* count;
    } cases[] = {
        {"5", "网格节点过多(24010001个，最多10000000个)，请加大间距或缩小范围!"},   // 4001 x 6001
        {"0.001", "网格节点过多("},                                                 // past an int
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        fs::path dir = fresh_dir("analysis", "facade_too_fine");
        python(dir, kSite);
        auto r = run(dir, facade_script(std::string("@1275=0\n@网格大小=") + c.size + "\n", "0,20200\n\n"));
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(c.count), std::string::npos) << r.output;
        const Result res = read_result(dir);
        EXPECT_TRUE(res.audit.empty()) << res.audit.front();
        EXPECT_TRUE(res.rects.empty());
        EXPECT_TRUE(res.curves.empty());
        EXPECT_TRUE(res.texts.empty());
        EXPECT_TRUE(res.notes.empty());
        EXPECT_EQ(res.lines, 0);
    }
}

// At a terminal the sampling shows the meter "立面多点计算" after the picking and before the
// placement prompt, moving through the rows to 100 %; Esc after the first wall computes nothing
// and shows none.
TEST(FacadeLines, SamplingShowsItsProgressMeterAtATerminal) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "util-linux script is not installed";
    struct Case {
        const char* name;
        std::string picks;
        bool meter;
    };
    const Case cases[] = {
        {"one wall, placed", "0,20200\n\n0,-60000\n", true},
        {"Esc at the second wall", "0,20200\n@ESC\n", false},
    };
    const std::string label = "\r立面多点计算 [";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("analysis", "facade_meter");
        python(dir, kSite);
        // Spacing 1000: 31 rows of 21 samples, more than one batch of the period routine.
        auto r = cadhost_on_terminal(dir, "site.dxf", facade_script("@1275=0\n@网格大小=1000\n", c.picks),
                                     fs::path(SUITE_SOURCE_DIR) / "support");
        ASSERT_EQ(r.status, 0) << r.output;
        const std::size_t first = r.output.find(label);
        if (!c.meter) {
            EXPECT_EQ(first, std::string::npos) << r.output;
            continue;
        }
        ASSERT_NE(first, std::string::npos) << r.output;
        EXPECT_LT(r.output.find("已选择1条墙线。"), first) << r.output;
        const std::size_t placement = r.output.find("请点取插入位置");
        ASSERT_NE(placement, std::string::npos) << r.output;
        // Every redraw of the meter before the placement prompt, as its percentage.
        std::vector<int> shown;
        for (std::size_t at = first; at != std::string::npos && at < placement; at = r.output.find(label, at + 1)) {
            const std::size_t end = r.output.find(']', at);
            ASSERT_NE(end, std::string::npos) << r.output;
            shown.push_back(std::stoi(r.output.substr(end + 1, 5)));
        }
        ASSERT_GE(shown.size(), 3u) << r.output;
        EXPECT_EQ(shown.front(), 0);
        EXPECT_EQ(shown.back(), 100);
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << r.output;
        EXPECT_FALSE(read_result(dir).of("POLY3D").empty()) << r.output;
    }
}

TEST(FacadeLines, SmoothedLinesAreSplineFitAndTheNumberGridLabelsEveryNthNode) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // The wall is 20 m by 30 m: at 2 m 11 columns and 16 rows of nodes.
    struct Case {
        const char* step;
        int labelled;   // per drawing
    };
    for (const Case& c : {Case{"2", 6 * 8}, Case{"1", 11 * 16}}) {
        SCOPED_TRACE(c.step);
        fs::path dir = fresh_dir("analysis", "facade_grid");
        python(dir, kSite);
        auto r = run(dir, facade_script(std::string("@1275=1\n@1272=1\n@1008=") + c.step + "\n@网格大小=2000\n",
                                        "0,20200\n\n0,-60000\n"));
        ASSERT_EQ(r.status, 0) << r.output;
        const Result res = read_result(dir);
        EXPECT_TRUE(res.audit.empty()) << res.audit.front();
        const auto facade = res.of("POLY3D");
        ASSERT_FALSE(facade.empty());
        for (const Curve* f : facade) {
            EXPECT_EQ(f->fit, 1);
            EXPECT_GT(f->points.size(), 4u);
            for (const auto& p : f->points) EXPECT_NEAR(p[1], 20195, 1e-6);
        }
        for (const Curve* u : res.of("POLYLINE")) EXPECT_EQ(u->fit, 1);
        EXPECT_EQ(res.texts.size(), 2u * c.labelled);
        // Unfolded: 14 row and 9 column lines; on the facade the 9 column lines (rows are arcs' kin:
        // polylines).
        EXPECT_EQ(res.lines, 14 + 9 + 9);
    }
}

TEST(FacadeLines, WindowsStandInTheUnfoldedDrawingAtTheirPlaceAndHeight) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("analysis", "facade_windows");
    python(dir, kSite);
    // Windows 1800 wide on two floors of the west slab's south wall, then its facade lines.
    auto r = run(dir, kSlabs + "TSeqSunWin\n-9000,20200\n@重复层数=2\n@窗宽=1800\n1000\n\n" +
                          facade_script("@1275=0\n@网格大小=2000\n", "0,20200\n\n0,-60000\n").substr(kSlabs.size()));
    ASSERT_EQ(r.status, 0) << r.output;
    const Result res = read_result(dir);
    EXPECT_TRUE(res.audit.empty()) << res.audit.front();
    ASSERT_EQ(res.inserts.size(), 2u) << r.output;
    std::vector<std::pair<double, double>> expected, found;
    std::vector<std::string> labels;
    for (const std::string& line : res.inserts) {
        std::istringstream l(line);
        std::string tag, label;
        double x = 0, y = 0, z = 0, sx = 0, sz = 0;
        l >> tag >> x >> y >> z >> sx >> sz >> label;
        EXPECT_NEAR(y, 20200, 1e-6);
        // Its middle: along the wall from its west end, at its height, with the placement.
        expected.emplace_back(x + sx / 2 + 10000, z + sz / 2 - 60000);
        labels.push_back(label);
    }
    for (const Rect& q : res.rects)
        if (q.colour == 6) {
            found.emplace_back((q.x0 + q.x1) / 2, (q.y0 + q.y1) / 2);
            EXPECT_NEAR(q.x1 - q.x0, 1800, 1e-6);
        }
    ASSERT_EQ(found.size(), expected.size()) << r.output;
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_NEAR(found[i].first, expected[i].first, 1e-3);
        EXPECT_NEAR(found[i].second, expected[i].second, 1e-3);
    }
    // Their labels stand at their middles.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        bool seen = false;
        for (const std::string& t : res.texts) {
            std::istringstream l(t);
            std::string tag, text;
            double x = 0, y = 0, z = 0;
            l >> tag >> x >> y >> z >> text;
            seen = seen || (std::fabs(x - expected[i].first) < 1 && std::fabs(y - expected[i].second) < 1 &&
                            std::find(labels.begin(), labels.end(), text) != labels.end());
        }
        EXPECT_TRUE(seen) << expected[i].first << "," << expected[i].second;
    }
}

}  // namespace

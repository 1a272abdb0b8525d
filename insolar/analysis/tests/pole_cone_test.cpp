// TPoleDiagram in cadhost against the closed-form sun: every curve point is where the pole's top
// must stand toward the sun (reverse diagram) or the pole's shadow tip (normal diagram), one curve
// a height in its colour, the labels, the rays of the highest pole and the group.
#include "cadhost_run.h"
#include "equal_hour_py.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;

const char* kSite = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.layers.add("SUN_BUILD")
msp = doc.modelspace()
p = msp.add_lwpolyline([(0, 0), (20000, 0), (20000, 10000), (0, 10000)], close=True, dxfattribs={"layer": "SUN_BUILD"})
p.dxf.thickness = 30000
doc.saveas("site.dxf")
)";

// P and REVERSE come first. Prints "CURVE colour height points error" per polyline on QV_GRID
// (the largest distance of a vertex from the closed form, the samples every 60 minutes from 9:00),
// "HEIGHTS n" (labels "%.1fm"), "TIMES n", "LINES n", "FACES n", "GROUPS n", "LOOSE n" (geometry
// outside the group) and "GROUPED_TEXTS n".
const std::string kRead = std::string(kSunPy) + R"(
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors:
    print("AUDIT", e.message)
grouped = set()
groups = 0
for name, group in doc.groups:
    groups += 1
    for e in group:
        grouped.add(e.dxf.handle)
def expected(k, h):
    a_h, a_a = sun(540 + 60 * k)
    V = (-math.cos(a_h) * math.sin(a_a), -math.cos(a_h) * math.cos(a_a), math.sin(a_h))
    s = (h - P[2]) / V[2]
    F = (P[0] + V[0] * s, P[1] + V[1] * s, P[2] + V[2] * s)
    return F if REVERSE else (2 * P[0] - F[0], 2 * P[1] - F[1], 0)
heights = times = lines = faces = loose = grouped_texts = 0
for e in doc.modelspace():
    t = e.dxftype()
    if t == "LWPOLYLINE" and e.dxf.layer == "QV_GRID":
        z = e.dxf.elevation
        pts = list(e.get_points("xy"))
        h = z if REVERSE else None
        if h is None:
            # The normal diagram lies at 0: the height comes from the first point's distance.
            hh, aa = sun(540)
            h = P[2] + math.hypot(pts[0][0] - P[0], pts[0][1] - P[1]) * math.tan(hh)
        err = max(math.dist((x, y, z), expected(k, h)) for k, (x, y) in enumerate(pts))
        print("CURVE %d %.1f %d %.2e" % (e.dxf.color, h, len(pts), err))
        loose += e.dxf.handle not in grouped
    elif t == "LINE":
        lines += 1
        loose += e.dxf.handle not in grouped
    elif t == "3DFACE":
        faces += 1
        loose += e.dxf.handle not in grouped
    elif t == "VSK_TEXT":
        text = [x.value for x in e.xtags.get_subclass("TDbText") if x.code == 1][0]
        if text.endswith("m"):
            heights += 1
        else:
            times += 1
        grouped_texts += e.dxf.handle in grouped
print("HEIGHTS %d" % heights)
print("TIMES %d" % times)
print("LINES %d" % lines)
print("FACES %d" % faces)
print("GROUPS %d" % groups)
print("LOOSE %d" % loose)
print("GROUPED_TEXTS %d" % grouped_texts)
)";

struct Outcome {
    std::string output;
    std::vector<std::string> lines;
};

Outcome run(const std::string& name, const std::string& dialog, bool reverse, const std::string& after) {
    fs::path dir = fresh_dir("analysis", "pole_" + name);
    python(dir, kSite);
    Outcome o;
    auto r = cadhost(dir, "site.dxf",
                     "TPoleDiagram\n30000,40000\n@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n" + dialog +
                         (reverse ? "@绘制反日影棒图\n" : "@绘制正日影棒图\n") + "@OK\n" + after,
                     fs::path(SUITE_SOURCE_DIR) / "support");
    EXPECT_EQ(r.status, 0) << r.output;
    o.output = r.output;
    std::istringstream in(python(dir, std::string("P = (30000, 40000, 0)\nREVERSE = ") + (reverse ? "True" : "False") +
                                          "\n" + kRead));
    for (std::string line; std::getline(in, line);) o.lines.push_back(line);
    return o;
}

std::string value(const Outcome& o, const std::string& key) {
    auto l = starting(o.lines, key + " ");
    return l.size() == 1 ? l[0].substr(key.size() + 1) : "?";
}

const char* kHourly = "@计算多个时刻=1\n@开始=0900\n@结束=1500\n@1116=60\n@受影面高度=0\n";

TEST(PoleDiagram, TenHeightsGiveTenCurvesOnTheClosedFormWithTheRaysOfTheHighest) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    for (bool reverse : {true, false}) {
        SCOPED_TRACE(reverse ? "reverse" : "normal");
        Outcome o = run(reverse ? "reverse" : "normal",
                        std::string(kHourly) + "@计算多个高度=1\n@1181=10000\n@1182=100000\n@1183=10000\n", reverse,
                        reverse ? "ALL\n\n" : "");
        EXPECT_TRUE(starting(o.lines, "AUDIT").empty());
        const auto curves = starting(o.lines, "CURVE ");
        ASSERT_EQ(curves.size(), 10u) << o.output;
        for (int k = 0; k < 10; ++k) {
            SCOPED_TRACE(curves[static_cast<size_t>(k)]);
            std::istringstream l(curves[static_cast<size_t>(k)]);
            std::string tag;
            int colour = 0, points = 0;
            double height = 0, error = 0;
            l >> tag >> colour >> height >> points >> error;
            EXPECT_EQ(colour, k + 1);
            EXPECT_NEAR(height, 10000.0 * (k + 1), reverse ? 1e-6 : 1.0);
            EXPECT_EQ(points, 7);
            EXPECT_LT(error, reverse ? 1e-3 : 1.0);
        }
        EXPECT_EQ(value(o, "HEIGHTS"), "20");
        EXPECT_EQ(value(o, "TIMES"), "7");
        EXPECT_EQ(value(o, "FACES"), reverse ? "6" : "0");
        EXPECT_EQ(value(o, "GROUPS"), "1");
        EXPECT_EQ(value(o, "LOOSE"), "0");
        EXPECT_EQ(value(o, "GROUPED_TEXTS"), "0");
        // The normal diagram asks for no obstructions.
        EXPECT_EQ(o.output.find("选择遮挡物") == std::string::npos, !reverse);
    }
}

TEST(PoleDiagram, OneHeightOrOneMomentAndARefusedZeroInterval) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // Several heights off: one curve, with its rays and time labels.
    Outcome one_height = run("one_height", std::string(kHourly) + "@计算多个高度=0\n@1181=20000\n", true, "\n");
    EXPECT_EQ(starting(one_height.lines, "CURVE ").size(), 1u) << one_height.output;
    EXPECT_EQ(value(one_height, "TIMES"), "7");
    EXPECT_EQ(value(one_height, "LINES"), "7");   // nothing selected: every ray clear
    // One moment: no curve and no height labels, but its ray and time label.
    Outcome moment = run("moment", "@计算多个时刻=0\n@1075=1000\n@受影面高度=0\n@计算多个高度=0\n@1181=20000\n", true, "\n");
    EXPECT_TRUE(starting(moment.lines, "CURVE ").empty());
    EXPECT_EQ(value(moment, "HEIGHTS"), "0");
    EXPECT_EQ(value(moment, "TIMES"), "1");
    EXPECT_EQ(value(moment, "LINES"), "1");
    // Several moments at an interval of 0: refused, nothing drawn.
    Outcome zero = run("zero", "@计算多个时刻=1\n@1116=0\n@受影面高度=0\n@计算多个高度=0\n@1181=20000\n", true, "");
    EXPECT_NE(zero.output.find("计算间隔须大于0"), std::string::npos) << zero.output;
    EXPECT_EQ(value(zero, "LINES"), "0");
}

TEST(PoleDiagram, TheHeightFieldOpensAtThePointAndBecomesTheSharedHeightOnlyWhenConfirmed) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // The pole dialog at a point 7 m up, then the light cone, whose dialog opens at the shared
    // analysis height: its rays start there. Confirmed, the pole diagram's surface is the point's
    // 7 m and it becomes the shared height; cancelled, the shared height stays 0.
    const std::string pole = "TPoleDiagram\n30000,40000,7000\n@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n";
    const std::string cone = "TLightCone\n10000,-20000\n@开始=0900\n@结束=1500\n@计算精度=60\n@OK\n\n";
    struct Case {
        const char* name;
        std::string script;
        std::vector<std::string> starts;   // "layer z" of the lines' start points, each once
    } cases[] = {
        {"confirmed",
         pole + "@计算多个时刻=0\n@1075=1000\n@计算多个高度=0\n@1181=20000\n@绘制反日影棒图\n@OK\n\n" + cone,
         {"QV_GRID 7000", "SUN_SHADOW 7000"}},
        {"cancelled", pole + "@CANCEL\n" + cone, {"SUN_SHADOW 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("analysis", std::string("pole_height_") + c.name);
        python(dir, kSite);
        auto r = cadhost(dir, "site.dxf", c.script, fs::path(SUITE_SOURCE_DIR) / "support");
        ASSERT_EQ(r.status, 0) << r.output;
        std::istringstream in(python(dir, R"(
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors:
    print("AUDIT", e.message)
for s in sorted(set("%s %.0f" % (e.dxf.layer, e.dxf.start[2]) for e in doc.modelspace().query("LINE"))):
    print(s)
)"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        EXPECT_EQ(lines, c.starts) << r.output;
    }
}

}  // namespace

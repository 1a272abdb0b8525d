// TReflectMPoint, TReflectSPoint2 and TReflectSPoint in cadhost on a drawing made by ezdxf: one
// glass face W = 10 m wide and H = 30 m high on the line y = 0 facing south, and a box building
// 3 m high over x 2..8 m, y -22..-20 m in its light. Sunlight travelling along d is mirrored along
// r = (d.x, -d.y, d.z); the light that reaches a point P south of the glass left it at
// G = P - s r with s = -P.y / d.y, so P is reached when G lies on the glass and neither the segment
// P..G nor the ray from G toward the sun meets the box. The run rule then makes a lit moment t
// stand for t - step/2 .. t + step/2 inside the span. Results are read back by ezdxf.
#include "cadhost_run.h"
#include "window_site.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;

constexpr double kW = 10000, kH = 30000;
constexpr double kBox[5] = {2000, -22000, 8000, -20000, 3000};   // x0, y0, x1, y1, height
constexpr int kStart = 540, kEnd = 900;
constexpr double kRho = 0.3;   // "镀膜玻璃" of support/glass.dbf

// K: drawing units per millimetre (1, or 0.001 for the same site drawn in metres).
const char* kDrawing = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4 if K == 1 else 6
doc.appids.new("_VSK_TLEA")
doc.layers.add("SUN_CURTWALL")
doc.layers.add("SUN_BUILD")
msp = doc.modelspace()
f = msp.add_3dface([(0, 0, 0), (10000 * K, 0, 0), (10000 * K, 0, 30000 * K), (0, 0, 30000 * K)],
                   dxfattribs={"layer": "SUN_CURTWALL"})
f.set_xdata("_VSK_TLEA", [(1000, "镀膜玻璃"), (1000, "1")])
msp.add_lwpolyline([(2000 * K, -22000 * K), (8000 * K, -22000 * K), (8000 * K, -20000 * K), (2000 * K, -20000 * K)],
                   close=True, dxfattribs={"layer": "SUN_BUILD", "thickness": 3000 * K})
doc.saveas("site.dxf")
)";

// The texts and prompt marks of out.dxf after the audit:
// "NUMBER x y text height colour layer halign valign name value" and
// "MARK x y z layer shape drawText sizeX sizeY text".
const char* kRead = R"(
doc = ezdxf.readfile("out.dxf")
for e in doc.audit().errors:
    print("AUDIT", e.message)
for t in doc.modelspace().query("TEXT"):
    x = t.get_xdata("_INSOLAR") if t.has_xdata("_INSOLAR") else []
    p = t.dxf.align_point
    print("NUMBER %.3f %.3f %s %.3f %d %s %d %d %s %s" % (p[0], p[1], t.dxf.text, t.dxf.height, t.dxf.color, t.dxf.layer,
          t.dxf.halign, t.dxf.valign, x[0].value if x else "-", x[1].value if x else "-"))
for e in doc.modelspace():
    if e.dxftype() != "VSK_PROMPTMARK":
        continue
    v = {}
    for t in e.xtags.get_subclass("TDbPromptMark"):
        v.setdefault(t.code, t.value)
    layer = [t.value for t in e.xtags.get_subclass("AcDbEntity") if t.code == 8][0]
    p = v[10]
    print("MARK %d %d %d %s %d %d %d %d %s" % (p[0], p[1], p[2], layer, v.get(70, 0), v.get(71, 1), v.get(42, 0),
                                                v.get(43, 0), v.get(1, "")))
)";

struct Vec {
    double x, y, z;
};

/// The direction sunlight travels at `minute` of the national standard's day.
Vec light_at(double minute) {
    const Sun s = sun_at(minute);
    return {std::cos(s.alt) * std::sin(s.az), std::cos(s.alt) * std::cos(s.az), -std::sin(s.alt)};
}

/// Whether the segment p + t (q - p), 0 <= t <= t_max, passes through the box (slab test).
bool meets_box(const Vec& p, const Vec& q, double t_max) {
    const double lo[3] = {kBox[0], kBox[1], 0}, hi[3] = {kBox[2], kBox[3], kBox[4]};
    const double o[3] = {p.x, p.y, p.z}, w[3] = {q.x - p.x, q.y - p.y, q.z - p.z};
    double t0 = 0, t1 = t_max;
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(w[k]) < 1e-12) {
            if (o[k] <= lo[k] || o[k] >= hi[k]) return false;
            continue;
        }
        double a = (lo[k] - o[k]) / w[k], b = (hi[k] - o[k]) / w[k];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    return t1 > t0;
}

/// The luminance of the mirrored light at `p` at `minute`, -1 when none reaches it.
double reflected(const Vec& p, double minute) {
    const Vec d = light_at(minute);
    if (!(d.z < 0) || !(d.y > 0) || !(p.y < 0)) return -1;
    const double s = -p.y / d.y;
    const Vec g{p.x - s * d.x, 0, p.z - s * d.z};
    if (g.x < 0 || g.x > kW || g.z < 0 || g.z > kH) return -1;
    if (meets_box(p, g, 1)) return -1;
    if (meets_box(g, Vec{g.x - d.x, g.y - d.y, g.z - d.z}, 1e9)) return -1;
    // Incidence on a face whose normal is (0, -1, 0): cos = d.y.
    return 100000 * d.y * kRho / M_PI;
}

using Periods = std::vector<std::pair<double, double>>;

Periods expected_periods(const Vec& p, int start = kStart, int end = kEnd, int step = kStep) {
    Periods out;
    for (int t = start; t <= end; t += step) {
        if (reflected(p, t) < 0) continue;
        const double from = std::max<double>(start, t - step / 2.0), to = std::min<double>(end, t + step / 2.0);
        if (!out.empty() && std::abs(out.back().second - from) < 1e-9) out.back().second = to;
        else if (to > from) out.emplace_back(from, to);
    }
    return out;
}

double total_of(const Periods& p) {
    double t = 0;
    for (auto [a, b] : p) t += b - a;
    return t;
}

double minutes_of(const std::string& clock) {
    int h = 0, m = 0;
    EXPECT_EQ(std::sscanf(clock.c_str(), "%d:%d", &h, &m), 2) << clock;
    return h * 60 + m;
}

/// "hh:mm～hh:mm" items separated by `separator`.
Periods parse_periods(const std::string& text) {
    Periods out;
    int h1, m1, h2, m2, used = 0;
    for (const char* p = text.c_str(); std::sscanf(p, "%d:%d～%d:%d%n", &h1, &m1, &h2, &m2, &used) == 4;) {
        out.emplace_back(h1 * 60 + m1, h2 * 60 + m2);
        p += used;
        if (std::string(p).rfind("；", 0) != 0) break;
        p += std::string("；").size();
    }
    return out;
}

/// The periods agree with the closed form, each end within one step.
void expect_periods(const Periods& got, const Periods& want, const std::string& where, int step = kStep) {
    ASSERT_EQ(got.size(), want.size()) << where;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, step) << where;
        EXPECT_NEAR(got[i].second, want[i].second, step) << where;
    }
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

/// The day of the national standard, without the OK.
const std::string kDay = "@1244=国家标准\n@当前地点=北京\n@节气=冬至\n@计算精度=10\n";
/// Walls: every face; obstructions: everything.
const std::string kSelect = "ALL\n\nALL\n\n";

struct Outcome {
    std::string output;
    std::vector<std::string> numbers, marks, audit;
};

/// Runs `script` on the site (drawn in metres when `metres`), with `config_ini` as a config.ini
/// beside the drawing when it is not empty.
Outcome run(const std::string& name, const std::string& script, bool metres = false,
            const std::string& config_ini = "") {
    Outcome out;
    const fs::path dir = fresh_dir("insolar-reflect-points", name);
    python(dir, std::string(metres ? "K = 0.001\n" : "K = 1\n") + kDrawing);
    if (!config_ini.empty()) write_text(dir / "config.ini", config_ini);
    auto r = cadhost(dir, "site.dxf", script, fs::path(SUITE_SOURCE_DIR) / "support");
    EXPECT_EQ(r.status, 0) << r.output;
    out.output = r.output;
    const std::vector<std::string> lines = lines_of(python(dir, kRead));
    out.numbers = starting(lines, "NUMBER ");
    out.marks = starting(lines, "MARK ");
    out.audit = starting(lines, "AUDIT");
    EXPECT_TRUE(out.audit.empty()) << out.audit.front();
    return out;
}

struct Number {
    double x, y, height;
    std::string text, layer, name, value;
    int colour, halign, valign;
};

Number parse_number(const std::string& line) {
    Number n{};
    char text[32] = {}, layer[64] = {}, name[64] = {}, value[32] = {};
    EXPECT_EQ(std::sscanf(line.c_str(), "NUMBER %lf %lf %31s %lf %d %63s %d %d %63s %31s", &n.x, &n.y, text, &n.height,
                          &n.colour, layer, &n.halign, &n.valign, name, value),
              10)
        << line;
    n.text = text;
    n.layer = layer;
    n.name = name;
    n.value = value;
    return n;
}

// The grid over the glass's light and the box's shade behind it: 9 columns from x = -4 m and 19 rows
// from y = -51 m, 2.5 m apart (no point on the glass's edge lines), every number against the
// closed form.
TEST(ReflectMPoint, EveryNumberIsTheClosedFormsHours) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const double g = 2500;
    const Outcome r = run("grid", "TReflectMPoint\n" + kSelect + kDay + "@网格大小=2500\n@计算高度=0\n@OK\n-4000,-51000\n16000,-6000\n");
    EXPECT_NE(r.output.find("Dialog \"多点分析\""), std::string::npos) << r.output;
    std::map<std::pair<long, long>, Number> got;
    for (const std::string& line : r.numbers) {
        const Number n = parse_number(line);
        got[{std::lround(n.x), std::lround(n.y)}] = n;
    }
    int lit = 0, shaded_by_box = 0;
    for (int j = 0; j <= 18; ++j)
        for (int i = 0; i <= 8; ++i) {
            const Vec p{-4000 + i * g, -51000 + j * g, 0};
            SCOPED_TRACE("point " + std::to_string(p.x) + ", " + std::to_string(p.y));
            const double want = total_of(expected_periods(p));
            const auto it = got.find({std::lround(p.x), std::lround(p.y)});
            if (p.x > kBox[0] && p.x < kBox[2] && p.y < kBox[1] && p.y > -27000 && want == 0) ++shaded_by_box;
            if (it == got.end()) {
                EXPECT_LE(want, kStep) << "no number";
                continue;
            }
            ++lit;
            const Number& n = it->second;
            EXPECT_EQ(n.layer, "SUN_SHADOW");
            EXPECT_EQ(n.halign, 1);   // centre
            EXPECT_EQ(n.valign, 2);   // middle
            EXPECT_EQ(n.name, "累计影响时间");
            const double minutes = minutes_of(n.value);
            EXPECT_NEAR(minutes, want, kStep) << n.value;
            // The number shows the hours of its own data: whole hours, "+" from half an hour.
            const int whole = static_cast<int>(minutes) / 60;
            const bool plus = static_cast<int>(minutes) % 60 >= 30;
            EXPECT_EQ(n.text, std::to_string(whole) + (plus ? "+" : ""));
            EXPECT_NEAR(n.height, g * (plus ? 0.5 : 0.8), 1e-6);
            // The national standard's colour table: n whole hours give colour n + 1 up to 7.
            EXPECT_EQ(n.colour, std::min(whole, 7) + 1);
        }
    EXPECT_GT(lit, 20);
    EXPECT_GT(shaded_by_box, 0) << "the fixture must show the box's shade";
    EXPECT_EQ(static_cast<int>(got.size()), lit) << "numbers off the grid";
}

TEST(ReflectMPoint, NarrowWindowBreakAndTooManyNodes) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const std::string to_window = "TReflectMPoint\n" + kSelect + kDay;
    {
        SCOPED_TRACE("a window narrower than half a cell: one column at its left edge");
        const Outcome r = run("narrow", to_window + "@网格大小=5000\n@OK\n5000,-40000\n7400,-10000\n");
        ASSERT_FALSE(r.numbers.empty()) << r.output;
        for (const std::string& line : r.numbers) EXPECT_EQ(parse_number(line).x, 5000) << line;
        EXPECT_LE(r.numbers.size(), 7u);
    }
    {
        SCOPED_TRACE("a break while the light sets are built");
        const Outcome r = run("break", to_window + "@网格大小=2500\n@OK\n-4000,-51000\n16000,-6000\n@BREAK\n");
        EXPECT_TRUE(r.numbers.empty()) << r.output;
    }
    {
        SCOPED_TRACE("1 mm over 10 km square");
        const Outcome r = run("nodes", to_window + "@网格大小=1\n@OK\n0,0\n10000000,-10000000\n");
        EXPECT_NE(r.output.find("网格节点过多(100000020000001个，最多10000000个)，请加大间距或缩小范围!"), std::string::npos)
            << r.output;
        EXPECT_TRUE(r.numbers.empty());
    }
    for (const std::string& left : {std::string("TReflectMPoint\n@ESC\n"), to_window + "@CANCEL\n",
                                     to_window + "@OK\n@ESC\n", to_window + "@OK\n0,0\n@ESC\n"}) {
        SCOPED_TRACE(left);
        const Outcome r = run("left", left);
        EXPECT_TRUE(r.numbers.empty());
    }
}

// Three picked points: (5, -30) m in the light about noon; (5, -25) m on the ground behind the box,
// whose shade covers it whenever the glass would light it; the same point 10 m up, above the shade.
TEST(ReflectSPoint2, MessagesAndMarksOfPickedPoints) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const Outcome r = run("spoint2", "TReflectSPoint2\n" + kSelect + kDay + "@OK\n" +
                                     "5000,-30000\n0\n@YES\n"
                                     "5000,-25000\n\n@NO\n"
                                     "5000,-25000\n10000\n@YES\n"
                                     "@ESC\n");
    EXPECT_NE(r.output.find("Dialog \"单点分析\""), std::string::npos) << r.output;
    EXPECT_EQ(count(r.output, "选取测试点： "), 4u) << r.output;
    EXPECT_EQ(count(r.output, "输入测试高度"), 3u) << r.output;
    const Vec points[] = {{5000, -30000, 0}, {5000, -25000, 0}, {5000, -25000, 10000}};
    const bool shown[] = {true, false, true};
    ASSERT_EQ(r.marks.size(), 3u) << r.output;
    size_t from = r.output.find("Command: TReflectSPoint2");
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const Periods want = expected_periods(points[k]);
        EXPECT_EQ(want.empty(), k == 1) << "the fixture's closed form";
        // The box text, then the question.
        const size_t box = r.output.find("** ", from);
        ASSERT_NE(box, std::string::npos);
        const size_t ask = r.output.find("\n是否标注在图上? [@YES @NO; default @YES]", box);
        ASSERT_NE(ask, std::string::npos);
        const std::string text = r.output.substr(box + 3, ask - box - 3);
        from = ask + 1;
        const std::string head = "累计影响时间：";
        ASSERT_EQ(text.rfind(head, 0), 0u) << text;
        const size_t semi = text.find("；最长连续影响时间：");
        ASSERT_NE(semi, std::string::npos) << text;
        const double total = minutes_of(text.substr(head.size(), 5));
        const double longest = minutes_of(text.substr(semi + std::string("；最长连续影响时间：").size(), 5));
        EXPECT_NEAR(total, total_of(want), kStep) << text;
        EXPECT_LE(longest, total);
        const std::string tail = text.substr(semi + std::string("；最长连续影响时间：").size() + 5);
        if (want.empty()) {
            EXPECT_EQ(tail, "") << text;
        } else {
            const std::string lead = "; 影响时段：";
            ASSERT_EQ(tail.rfind(lead, 0), 0u) << text;
            EXPECT_EQ(tail.substr(tail.size() - std::string("；").size()), "；") << text;
            expect_periods(parse_periods(tail.substr(lead.size())), want, text);
        }
        // The mark: at the point and its height, with the text, shown after Yes only.
        char where[64];
        std::snprintf(where, sizeof where, "MARK %d %d %d SUN_SHADOW 6 %d 700 700 ", static_cast<int>(points[k].x),
                      static_cast<int>(points[k].y), static_cast<int>(points[k].z), shown[k] ? 1 : 0);
        EXPECT_EQ(r.marks[k], where + text);
    }
}

// The dynamic query and the point-pick query of TReflectSPoint at (5, -30) m.
TEST(ReflectSPoint, DynamicAndPointQueriesWithTipsAndMarks) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const std::string dynamic = "选取测试点(当前状态：动态查询)或 [输入高度(E)/状态切换(D)]<退出>:";
    const std::string point = "\n选取测试点(当前状态：点选查询)或 [输入高度(E)/状态切换(D)]<退出>:";
    const Outcome r = run("spoint", "TReflectSPoint\n" + kSelect + kDay + "@计算高度=0\n@OK\n" +
                                    "@MOVE 5000,-30000\n"
                                    "@MOVE 5000.0000001,-30000\n"   // less than 1e-6 away: nothing
                                    "5000,-30000\n"                 // a pick marks it with the tip's text
                                    "x\n"                           // other keys change nothing
                                    "e\n10000\n"                    // 10 m up, analysed again at once
                                    "D\n"
                                    "5000,-25000\n@NO\n"            // point-pick: a box and a hidden mark
                                    "D\n"
                                    "@MOVE 5000,-25000\n"           // dynamic again, 10 m up
                                    "\n");
    const std::string& out = r.output;
    EXPECT_NE(out.find("Dialog \"单点分析\""), std::string::npos) << out;
    // At the start, after the height and after the switch back.
    EXPECT_EQ(count(out, dynamic), 3u) << out;
    // Tips: after the first move, after the height and after the last move.
    EXPECT_EQ(count(out, "\n累计影响时间: "), 3u) << out;
    EXPECT_EQ(count(out, "\n最长连续影响时间: "), 3u) << out;
    EXPECT_EQ(count(out, "\n影响时段: "), 3u) << out;
    EXPECT_EQ(count(out, "\n亮度: "), 3u) << out;
    const size_t height = out.find("\n输入测试高度:");
    ASSERT_NE(height, std::string::npos) << out;
    EXPECT_NE(out.find("\n累计影响时间: ", height), std::string::npos) << "analysed again after E";
    EXPECT_NE(out.find(point), std::string::npos) << out;
    EXPECT_LT(out.find(point), out.find("是否标注在图上?")) << out;
    EXPECT_EQ(count(out, "是否标注在图上?"), 1u) << out;
    EXPECT_NE(out.find("\n" + dynamic, out.find("是否标注在图上?")), std::string::npos) << "D switches back";

    // The first tip against the closed form.
    const Vec p{5000, -30000, 0};
    const Periods want = expected_periods(p);
    const size_t tip = out.find("\n累计影响时间: ");
    const auto row = [&](const std::string& name) {
        const size_t at = out.find("\n" + name + ": ", tip);
        const size_t from = at + name.size() + 3;
        return out.substr(from, out.find('\n', from) - from);
    };
    EXPECT_NEAR(minutes_of(row("累计影响时间")), total_of(want), kStep);
    expect_periods(parse_periods(row("影响时段")), want, row("影响时段"));
    std::vector<int> luminances;
    for (int t = kStart; t <= kEnd; t += kStep)
        if (const double v = reflected(p, t); v >= 0) luminances.push_back(static_cast<int>(v));
    ASSERT_GE(luminances.size(), 2u);
    // The script's next line is echoed after the last row.
    std::string bright = row("亮度");
    bright = bright.substr(0, bright.find(" Cd/m2") + 6);
    int low = 0, high = 0;
    ASSERT_EQ(std::sscanf(bright.c_str(), "%d～%d Cd/m2", &low, &high), 2) << bright;
    EXPECT_NEAR(low, *std::min_element(luminances.begin(), luminances.end()), 2);
    EXPECT_NEAR(high, *std::max_element(luminances.begin(), luminances.end()), 2);
    EXPECT_EQ(bright.substr(bright.size() - 6), " Cd/m2");

    // Marks: the pick with the dynamic text, then the hidden point-pick mark 10 m up.
    ASSERT_EQ(r.marks.size(), 2u) << out;
    const std::string dynamic_text = "累计影响时间：" + row("累计影响时间") + "；最长连续影响时间：" +
                                     row("最长连续影响时间") + "；影响时段：" + row("影响时段") + "；亮度：" + bright;
    EXPECT_EQ(r.marks[0], "MARK 5000 -30000 0 SUN_SHADOW 6 1 700 700 " + dynamic_text);
    ASSERT_EQ(r.marks[1].rfind("MARK 5000 -25000 10000 SUN_SHADOW 6 0 700 700 累计影响时间：", 0), 0u) << r.marks[1];
    EXPECT_NE(r.marks[1].find("; 影响时段："), std::string::npos) << r.marks[1];
    EXPECT_NE(r.marks[1].find("；亮度："), std::string::npos) << r.marks[1];
    EXPECT_EQ(r.marks[1].substr(r.marks[1].size() - 6), " Cd/m2") << r.marks[1];
}

/// The text of the first answer box ("** ..." up to the question) in `output`; empty when none.
std::string first_box(const std::string& output) {
    const size_t box = output.find("** 累计影响时间");
    if (box == std::string::npos) return "";
    const size_t ask = output.find("\n是否标注在图上?", box);
    return ask == std::string::npos ? "" : output.substr(box + 3, ask - box - 3);
}

/// The periods of a box text ("...; 影响时段：a～b；...").
Periods box_periods(const std::string& text) {
    const std::string lead = "; 影响时段：";
    const size_t at = text.find(lead);
    return at == std::string::npos ? Periods{} : parse_periods(text.substr(at + lead.size()));
}

// TReflectSPoint takes its height in drawing units: the same site in millimetres and in metres,
// the point behind the box 10 m up (10000 and 10 typed), gives the same answer, and it is the
// closed form's 10 m up, above the box's shade (at the ground the box shades it all day).
TEST(ReflectSPoint, TheHeightIsTypedInDrawingUnitsInEitherUnit) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const Vec p{5000, -25000, 10000};
    const Periods want = expected_periods(p);
    ASSERT_FALSE(want.empty()) << "the fixture's closed form";
    ASSERT_TRUE(expected_periods({5000, -25000, 10}).empty()) << "the fixture's closed form 10 mm up";
    const Outcome mm = run("spoint-height-mm", "TReflectSPoint\n" + kSelect + kDay +
                                                  "@计算高度=10000\n@OK\nD\n5000,-25000\n@NO\n\n");
    const Outcome m = run("spoint-height-m", "TReflectSPoint\n" + kSelect + kDay + "@计算高度=10\n@OK\nD\n5,-25\n@NO\n\n",
                          /*metres=*/true);
    const std::string text = first_box(mm.output);
    ASSERT_FALSE(text.empty()) << mm.output;
    EXPECT_EQ(first_box(m.output), text) << m.output;
    expect_periods(box_periods(text), want, text);
    ASSERT_EQ(m.marks.size(), 1u) << m.output;
    EXPECT_EQ(m.marks[0].rfind("MARK 5 -25 10 SUN_SHADOW", 0), 0u) << m.marks[0];
}

// 是否计算精度等同计算间隔 in a config.ini beside the drawing counts from the first command on, as
// after TLoadConfig: the step is the interval shown (10 min, not 20), in the settings echo and in
// the periods.
TEST(ReflectSPoint2, AConfigIniBesideTheDrawingIsReadOnOpening) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const std::string config = "[分析/高级设置]\n是否计算精度等同计算间隔=1\n";
    const std::string query = "TReflectSPoint2\n" + kSelect + kDay + "@OK\n5000,-30000\n0\n@NO\n@ESC\n";
    const Outcome beside = run("config-beside", query, false, config);
    const Outcome loaded = run("config-loaded", "TLoadConfig\n" + query, false, config);
    const Outcome none = run("config-none", query);
    const Vec p{5000, -30000, 0};
    struct Case {
        const char* name;
        const Outcome& r;
        int step;
    } cases[] = {{"beside the drawing", beside, 10}, {"read by TLoadConfig", loaded, 10}, {"none", none, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(c.r.output.find("时间间隔：" + std::to_string(c.step) + "分"), std::string::npos) << c.r.output;
        const std::string text = first_box(c.r.output);
        expect_periods(box_periods(text), expected_periods(p, kStart, kEnd, c.step), text, c.step);
    }
    EXPECT_EQ(first_box(beside.output), first_box(loaded.output));
    EXPECT_NE(first_box(beside.output), first_box(none.output));
}

// One reflecting moment (noon alone) shows one luminance; the sun due south at 26.65 degrees.
TEST(ReflectSPoint, OneReflectingMomentShowsOneLuminance) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const Outcome r = run("spoint-noon", "TReflectSPoint\n" + kSelect + kDay +
                                         "@开始=1200\n@结束=1200\n@计算高度=0\n@OK\n@MOVE 5000,-30000\n\n");
    const size_t at = r.output.find("\n亮度: ");
    ASSERT_NE(at, std::string::npos) << r.output;
    const std::string bright = r.output.substr(at + 9, r.output.find('\n', at + 1) - at - 9);
    int value = 0;
    char rest[32] = {};
    ASSERT_EQ(std::sscanf(bright.c_str(), "%d%31[^\n]", &value, rest), 2) << bright;
    EXPECT_EQ(std::string(rest), " Cd/m2") << bright;
    EXPECT_NEAR(value, reflected({5000, -30000, 0}, 720), 1.5);
}

}  // namespace

namespace {

// The bundled sample as the README runs it: samples/glass.scr, then samples/reflect_points.scr on
// the summer solstice. The numbers agree with their own data, and the two picked points get marks.
TEST(ReflectMPoint, SampleCourtOfTheGlassTower) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const fs::path source(SUITE_SOURCE_DIR);
    const fs::path dir = fresh_dir("insolar-reflect-points", "sample");
    fs::copy_file(source / "samples/glass.dxf", dir / "glass.dxf");
    auto r = cadhost(dir, "glass.dxf", read_sample("glass.scr") + read_sample("reflect_points.scr"), source / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<std::string> lines = lines_of(python(dir, kRead));
    EXPECT_TRUE(starting(lines, "AUDIT").empty());
    int numbers = 0;
    for (const std::string& line : starting(lines, "NUMBER ")) {
        if (line.find(" SUN_SHADOW ") == std::string::npos) continue;   // the drawing's own labels
        const Number n = parse_number(line);
        ++numbers;
        SCOPED_TRACE(line);
        EXPECT_EQ(n.name, "累计影响时间");
        const int minutes = static_cast<int>(minutes_of(n.value));
        EXPECT_GT(minutes, 0);
        EXPECT_EQ(n.text, std::to_string(minutes / 60) + (minutes % 60 >= 30 ? "+" : ""));
        // On the 4 m grid from (-2, 22) m.
        EXPECT_NEAR(std::remainder(n.x + 2000, 4000), 0, 1e-6);
        EXPECT_NEAR(std::remainder(n.y - 22000, 4000), 0, 1e-6);
    }
    EXPECT_GT(numbers, 30) << r.output;
    const auto marks = starting(lines, "MARK ");
    ASSERT_EQ(marks.size(), 2u) << r.output;
    EXPECT_EQ(marks[0].rfind("MARK 15000 30000 1500 SUN_SHADOW 6 1 700 700 累计影响时间：", 0), 0u) << marks[0];
    EXPECT_EQ(marks[1].rfind("MARK 38000 20000 1500 SUN_SHADOW 6 1 700 700 累计影响时间：", 0), 0u) << marks[1];
}

}  // namespace

// TWinSunRay in cadhost: a south-facing window behind a long east-west box. The rays of the lit
// period must stand at the ends of the period the box's shadow leaves (worked out here from the
// sun's position) and point at the sun of the times they carry; the plain copy's labels and the
// rays are read back by ezdxf after its audit.
#include "cadhost_run.h"
#include "window_site.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

namespace {

using namespace insolar_test;

const char* kDrawing = R"(
def building(x1, y1, x2, y2, height):
    msp.add_lwpolyline([(x1, y1), (x2, y1), (x2, y2), (x1, y2)], close=True,
                       dxfattribs={"layer": "SUN_BUILD", "thickness": height})
s = @SCALE@
building(-500000 * s, 0, 500000 * s, 10000 * s, @BOX@ * s)
building(0, 30000 * s, 30000 * s, 42000 * s, 21000 * s)
ref = msp.add_blockref("_SUNWD", (9250 * s, 30000 * s, 1500 * s),
                       dxfattribs={"layer": "SUN_WINDOW", "xscale": 1500 * s, "yscale": 200 * s, "zscale": 1500 * s})
ref.add_attrib("FW", "1-1", (9250 * s, 30000 * s))
ref.add_attrib("W", "1", (9250 * s, 30000 * s))
doc.saveas("site.dxf")
)";

// Rays as "RAY colour layer bx by bz dx dy dz|name=value|...", labels (VSK_TEXT) as
// "TEXT colour layer hmode x y height scaled text"; both drawings are audited.
const char* kReader = R"(
for path in ("out.dxf", "plain.dxf"):
    doc = ezdxf.readfile(path)
    for e in doc.audit().errors:
        print("AUDIT", path, e.message)
doc = ezdxf.readfile("out.dxf")
for e in doc.modelspace():
    if e.dxftype() == "RAY":
        items = [str(v) for c, v in (e.get_xdata("_INSOLAR") if e.has_xdata("_INSOLAR") else [])]
        b, d = e.dxf.start, e.dxf.unit_vector
        print("RAY", e.dxf.color, e.dxf.layer, b.x, b.y, b.z, d.x, d.y, d.z, "|".join(items))
    if e.dxftype() == "VSK_TEXT":
        tags = {t.code: t.value for t in e.xtags.get_subclass("TDbText")}
        common = {t.code: t.value for t in e.xtags.get_subclass("AcDbEntity")}
        p = tags[10]
        print("TEXT", common.get(62, 256), common[8], tags[72], p[0], p[1], tags[40], tags.get(70, 1), tags[1])
)";

struct Ray {
    int colour = 0;
    std::string layer;
    double b[3] = {}, d[3] = {};
    std::vector<std::string> items;   // name, value, name, value, ...
};
struct Label {
    int colour = 0, halign = 0;
    std::string layer, text;
    double x = 0, y = 0, height = 0;
    int scaled = 1;
};
struct Result {
    std::vector<Ray> rays;
    std::vector<Label> labels;
    std::vector<std::string> audit;
};

Result read_back(const fs::path& dir) {
    Result out;
    std::istringstream in(python(dir, kReader));
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string kind;
        f >> kind;
        if (kind == "AUDIT") out.audit.push_back(line);
        if (kind == "RAY") {
            Ray ray;
            f >> ray.colour >> ray.layer >> ray.b[0] >> ray.b[1] >> ray.b[2] >> ray.d[0] >> ray.d[1] >> ray.d[2];
            std::string rest;
            std::getline(f >> std::ws, rest);
            std::istringstream items(rest);
            for (std::string item; std::getline(items, item, '|');) ray.items.push_back(item);
            out.rays.push_back(ray);
        }
        if (kind == "TEXT") {
            Label l;
            f >> l.colour >> l.layer >> l.halign >> l.x >> l.y >> l.height >> l.scaled;
            std::getline(f >> std::ws, l.text);
            out.labels.push_back(l);
        }
    }
    return out;
}

// The first or last minute (to 0.01) at which the point sees the sun; the fixture is lit around
// noon and shaded at 9:00 and 15:00.
double edge(double z, double d, double h, bool first) {
    double lo = first ? 540 : 720, hi = first ? 720 : 900;   // lit at the noon end
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (clears(mid, z, d, h) == first ? hi : lo) = mid;
    }
    return (lo + hi) / 2;
}

double minutes_of(const std::string& clock) {
    int h = 0, m = 0;
    return std::sscanf(clock.c_str(), "%d:%d", &h, &m) == 2 ? h * 60.0 + m : -1;
}

fs::path make_site(const std::string& name, double scale, int box) {
    fs::path dir = fresh_dir("analysis", name);
    std::string code = std::string(kWindowSitePrelude) + kDrawing;
    code = replaced(code, "@UNITS@", scale < 1 ? "6" : "4");
    code = replaced(code, "@SCALE@", scale < 1 ? "0.001" : "1");
    code = replaced(code, "@BOX@", std::to_string(box));
    python(dir, code);
    return dir;
}

platform::CommandResult run(const fs::path& dir, const std::string& window_lines) {
    return cadhost(dir, "site.dxf --plain plain.dxf",
                   "TWinSunRay\nW -600000,-1000 600000,11000\n\n" + std::string(kNational) + window_lines,
                   fs::path(SUITE_SOURCE_DIR) / "support");
}

// The three ways to give the window, each against the closed form: the picked window is tested at
// its two side points (start ray from the east one), the two sill points likewise, the wall point
// from one point; a T or S pass is the last.
TEST(WinSunRay, RaysBoundTheLitPeriodOfTheClosedForm) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    constexpr int kBox = 11000;
    struct Case {
        const char* name;
        std::string lines;
        bool two_points;
    };
    const Case cases[] = {
        {"picked window", "9250,30100\n\n", true},
        {"two sill points", "T\n9250,30000\n10750,30000\n1500\n", true},
        {"wall point", "S\n10000,30000\n1500\n", false},
    };
    const double lit_from = edge(1500, 19995, kBox, true), lit_to = edge(1500, 19995, kBox, false);
    ASSERT_GT(lit_from, 540 + kStep);
    ASSERT_LT(lit_to, 900 - kStep);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = make_site("winsunray_ways", 1, kBox);
        platform::CommandResult r = run(dir, c.lines + "TWinSunRay\n@ESC\n");
        ASSERT_EQ(r.status, 0) << r.output;
        Result res = read_back(dir);
        EXPECT_TRUE(res.audit.empty()) << res.audit.front();
        ASSERT_EQ(res.rays.size(), 2u) << r.output;
        ASSERT_EQ(res.labels.size(), 2u) << r.output;
        for (int k = 0; k < 2; ++k) {
            const Ray& ray = res.rays[k];
            SCOPED_TRACE(k);
            EXPECT_EQ(ray.colour, 1);
            EXPECT_EQ(ray.layer, "SUN_SHADOW");
            ASSERT_EQ(ray.items.size(), 6u);
            EXPECT_EQ(ray.items[0], "光线时刻");
            EXPECT_EQ(ray.items[2], "高度角");
            EXPECT_EQ(ray.items[4], "方位角");
            const double t = minutes_of(ray.items[1]);
            EXPECT_NEAR(t, k == 0 ? lit_from : lit_to, kStep) << ray.items[1];
            const Sun s = sun_at(t);
            const double to_sun[3] = {-std::cos(s.alt) * std::sin(s.az), -std::cos(s.alt) * std::cos(s.az), std::sin(s.alt)};
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(ray.d[i], to_sun[i], 1e-3);
            int deg = 0, min = 0;
            ASSERT_EQ(std::sscanf(ray.items[3].c_str(), "%d度%d分", &deg, &min), 2) << ray.items[3];
            EXPECT_NEAR(deg + min / 60.0, s.alt * 180 / M_PI, 0.05);
            // Test point 5 mm in front of the sill.
            EXPECT_NEAR(ray.b[1], 29995, 1e-6);
            EXPECT_NEAR(ray.b[2], 1500, 1e-6);

            const Label& l = res.labels[k];
            EXPECT_EQ(l.text, ray.items[1]);
            EXPECT_EQ(l.colour, 1);
            EXPECT_EQ(l.halign, k == 0 ? 0 : 2);
            EXPECT_EQ(l.layer, "SUN_SHADOW");
            EXPECT_NEAR(l.height, 700, 1e-6);
            EXPECT_EQ(l.scaled, 0);   // drawing units, not paper
            EXPECT_NEAR(l.x, ray.b[0] + 10000 * ray.d[0], 1e-3);
            EXPECT_NEAR(l.y, ray.b[1] + 10000 * ray.d[1], 1e-3);
        }
        if (c.two_points) EXPECT_GT(res.rays[0].b[0], res.rays[1].b[0] + 100);
        else EXPECT_EQ(res.rays[0].b[0], res.rays[1].b[0]);
        EXPECT_NEAR((res.rays[0].b[0] + res.rays[1].b[0]) / 2, 10000, 1e-6);
    }
}

// The passes that draw nothing or ask again: a window the box shades all day, a wall point on a
// corner of the outline (asked again, then a good point), and the same window in a metre drawing,
// where every length shrinks by 1000.
TEST(WinSunRay, ShadeCornersAndMetreDrawings) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    {
        fs::path dir = make_site("winsunray_shade", 1, 30000);
        platform::CommandResult r = run(dir, "9250,30100\n\n");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("无有效日照!"), std::string::npos) << r.output;
        Result res = read_back(dir);
        EXPECT_TRUE(res.audit.empty());
        EXPECT_TRUE(res.rays.empty());
        EXPECT_TRUE(res.labels.empty());
    }
    {
        fs::path dir = make_site("winsunray_corner", 1, 11000);
        platform::CommandResult r = run(dir, "S\n0,30000\nS\n10000,30000\n1500\n");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("选择无效!"), std::string::npos) << r.output;
        EXPECT_EQ(read_back(dir).rays.size(), 2u) << r.output;
    }
    {
        fs::path dir = make_site("winsunray_metres", 0.001, 11000);
        platform::CommandResult r = cadhost(dir, "site.dxf --plain plain.dxf",
                            "TWinSunRay\nW -600,-1 600,11\n\n" + std::string(kNational) + "S\n10,30\n1.5\n",
                            fs::path(SUITE_SOURCE_DIR) / "support");
        ASSERT_EQ(r.status, 0) << r.output;
        Result res = read_back(dir);
        EXPECT_TRUE(res.audit.empty());
        ASSERT_EQ(res.rays.size(), 2u) << r.output;
        ASSERT_EQ(res.labels.size(), 2u);
        EXPECT_NEAR(res.rays[0].b[1], 29.995, 1e-9);
        EXPECT_NEAR(res.labels[0].height, 0.7, 1e-9);
        EXPECT_NEAR(res.labels[0].x, res.rays[0].b[0] + 10 * res.rays[0].d[0], 1e-6);
        EXPECT_NEAR(minutes_of(res.rays[0].items[1]), edge(1500, 19995, 11000, true), kStep);
    }
    {
        // A step of 0 would never end: refused before any window is asked, nothing drawn.
        fs::path dir = make_site("winsunray_step0", 1, 11000);
        platform::CommandResult r = cadhost(dir, "site.dxf --plain plain.dxf",
                                            "TWinSunRay\nW -600000,-1000 600000,11000\n\n" +
                                                std::string(kNational).replace(std::string(kNational).size() - 4, 4,
                                                                               "@计算精度=0\n@OK\n"),
                                            fs::path(SUITE_SOURCE_DIR) / "support");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("时间步长须大于0"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("选择日照窗"), std::string::npos) << r.output;
        EXPECT_TRUE(read_back(dir).rays.empty());
    }
}

// The wall point on an arc wall: a round tower of radius 9 m (a closed polyline of two half arcs)
// behind the same box. Picked at the south point of the circle the window faces south along the
// tangent, 5 mm out from the wall, and its rays bound the lit period of the closed form exactly as
// on the straight wall; picked at 240° round the circle it faces out along the radius there, both
// rays leave the picked point plus 5 mm and point at the sun of their times, in front of the wall.
TEST(WinSunRay, WallPointOnAnArcWallTakesTheTangent) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    constexpr int kBox = 11000;
    constexpr double kR = 9000, kCx = 10000, kCy = 30000 + kR;
    const char* tower = R"(
msp.add_lwpolyline([(10000 - 9000, 39000, 1), (10000 + 9000, 39000, 1)], format="xyb", close=True,
                   dxfattribs={"layer": "SUN_BUILD", "thickness": 21000})
msp.add_lwpolyline([(-500000, 0), (500000, 0), (500000, 10000), (-500000, 10000)], close=True,
                   dxfattribs={"layer": "SUN_BUILD", "thickness": @BOX@})
doc.saveas("site.dxf")
)";
    const double lit_from = edge(1500, 19995, kBox, true), lit_to = edge(1500, 19995, kBox, false);
    struct Case {
        const char* name;
        double angle;   // of the picked point round the tower, degrees
    };
    for (const Case& c : {Case{"south point", 270}, Case{"at 240°", 240}, Case{"at 300°", 300}}) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("analysis", "winsunray_arc");
        python(dir, replaced(replaced(std::string(kWindowSitePrelude), "@UNITS@", "4") + tower, "@BOX@",
                             std::to_string(kBox)));
        const double a = c.angle * M_PI / 180;
        const double px = kCx + kR * std::cos(a), py = kCy + kR * std::sin(a);
        char pick[96];
        std::snprintf(pick, sizeof pick, "S\n%.9f,%.9f\n1500\n", px, py);
        platform::CommandResult r = cadhost(dir, "site.dxf --plain plain.dxf",
                                            "TWinSunRay\nW -600000,-1000 600000,49000\n\n" + std::string(kNational) +
                                                pick,
                                            fs::path(SUITE_SOURCE_DIR) / "support");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output.find("选择无效!"), std::string::npos) << r.output;
        Result res = read_back(dir);
        EXPECT_TRUE(res.audit.empty()) << res.audit.front();
        ASSERT_EQ(res.rays.size(), 2u) << r.output;
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            const Ray& ray = res.rays[k];
            ASSERT_EQ(ray.items.size(), 6u);
            // From the picked point, 5 mm out along the radius (the tangent's outward normal).
            EXPECT_NEAR(ray.b[0], px + 5 * std::cos(a), 1e-6);
            EXPECT_NEAR(ray.b[1], py + 5 * std::sin(a), 1e-6);
            EXPECT_NEAR(ray.b[2], 1500, 1e-6);
            const double t = minutes_of(ray.items[1]);
            const Sun s = sun_at(t);
            const double to_sun[3] = {-std::cos(s.alt) * std::sin(s.az), -std::cos(s.alt) * std::cos(s.az), std::sin(s.alt)};
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(ray.d[i], to_sun[i], 1e-3);
            EXPECT_GT(to_sun[0] * std::cos(a) + to_sun[1] * std::sin(a), 0) << "in front of the wall";
            if (c.angle == 270) {
                EXPECT_NEAR(t, k == 0 ? lit_from : lit_to, kStep) << ray.items[1];
            }
        }
    }
}

// A window laid by TInsWin2p as a 1.5 m chord across the south of a lone round tower (radius 9 m,
// 30 m high) and analysed under the sill-midpoint rule: the chord's midpoint lies 31 mm inside
// the wall, so the test point goes out to the wall plus 5 mm, and the lit period is that of an
// exact ray/cylinder test from there: the whole of 9:00 to 15:00.
TEST(WinSunRay, ChordWindowOnARoundTowerUnderTheSillMidpointRule) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    constexpr double kR = 9000, kTop = 30000, kSill = 1500;
    fs::path dir = fresh_dir("analysis", "winsunray_chord");
    python(dir, replaced(std::string(kWindowSitePrelude), "@UNITS@", "4") +
                    "msp.add_circle((0, 0), 9000, dxfattribs={\"layer\": \"SUN_BUILD\", \"thickness\": 30000})\n"
                    "doc.saveas(\"site.dxf\")\n");
    const double y = -std::sqrt(kR * kR - 750.0 * 750.0);
    char sill[128];
    std::snprintf(sill, sizeof sill, "-750,%.9f\n750,%.9f\n\n", y, y);
    char pick[64];
    std::snprintf(pick, sizeof pick, "0,%.9f\n\n", y);
    platform::CommandResult r =
        cadhost(dir, "site.dxf --plain plain.dxf",
                "TInsWin2p\n" + std::string(sill) + "TWinSunRay\nW -10000,-10000 10000,10000\n\n"
                "@1244=配置管理器...\n@1233\n@OK\n@当前地点=北京\n@节气=冬至\n@计算精度=10\n@OK\n" + pick,
                fs::path(SUITE_SOURCE_DIR) / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    Result res = read_back(dir);
    EXPECT_TRUE(res.audit.empty()) << res.audit.front();
    ASSERT_EQ(res.rays.size(), 2u) << r.output;
    // The exact test: from (0, -r - 5, sill) the ray toward the sun clears the cylinder unless it
    // meets its side below the top; lit while the sun is up and in front of the south wall.
    auto lit = [&](double minute) {
        const Sun s = sun_at(minute);
        if (s.alt <= 0 || std::cos(s.az) <= 0) return false;
        const double px = 0, py = -kR - 5, dx = -std::sin(s.az), dy = -std::cos(s.az);
        const double b = px * dx + py * dy, c = px * px + py * py - kR * kR, disc = b * b - c;
        if (disc <= 0 || -b - std::sqrt(disc) <= 0) return true;
        return kSill + (-b - std::sqrt(disc)) * std::tan(s.alt) >= kTop;
    };
    double first = -1, last = -1;
    for (double t = 540; t <= 900; t += 0.5)
        if (lit(t)) {
            if (first < 0) first = t;
            last = t;
        }
    ASSERT_GE(first, 0);
    EXPECT_NEAR(last - first, 360, 1) << "the south face of the lone tower sees the sun all six hours";
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(res.rays[k].b[0], 0, 1e-6);
        EXPECT_NEAR(res.rays[k].b[1], -kR - 5, 1e-6);
        EXPECT_NEAR(minutes_of(res.rays[k].items[1]), k == 0 ? first : last, kStep) << res.rays[k].items[1];
    }
}

// A window on the west wall of the building behind the box, which is all it selects, analysed from 12:00 to 18:00: the sun sets at
// about 16:35 (solar time), so the lit period ends there, not at 18:00 as it would if a sun below
// the horizon counted as unobstructed.
TEST(WinSunRay, TheSunBelowTheHorizonLightsNothing) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = make_site("winsunray_sunset", 1, 1);
    platform::CommandResult r = cadhost(
        dir, "site.dxf --plain plain.dxf",
        "TWinSunRay\nW -1000,29000 31000,43000\n\n@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n"
        "@开始=1200\n@结束=1800\n@计算精度=10\n@OK\nT\n0,37000\n0,35000\n1500\n",
        fs::path(SUITE_SOURCE_DIR) / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    Result res = read_back(dir);
    EXPECT_TRUE(res.audit.empty());
    ASSERT_EQ(res.rays.size(), 2u) << r.output;
    const double rad = M_PI / 180;
    const double sunset = 720 + std::acos(-std::tan(kLatitude * rad) * std::tan(kDeclination * rad)) / rad * 4;
    EXPECT_NEAR(minutes_of(res.rays[1].items[1]), sunset, kStep) << res.rays[1].items[1];
    EXPECT_GT(res.rays[1].d[2], 0);   // the end ray still rises toward the sun
}

}  // namespace

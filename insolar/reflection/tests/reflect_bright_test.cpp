// TReflectBright in cadhost on glass towers 10 m square and 30 m high drawn by ezdxf, the chart read
// back by ezdxf (data/drawn_entities.py). The picked face is a tower's south side, so light along
// L = (cos h sin a, cos h cos a, -sin h) (altitude h, azimuth a from south, west positive) meets it
// at cos θ = cos h cos a, and the glass mirrors 100000 × cos θ × ρ / π Cd/m2 (ρ = 0.3 for
// "镀膜玻璃"). Beijing (39.9042° as the place list has it) in true solar time; at the winter
// solstice the declination is -23.45°. Print scale 100: text 350, an hour 1400 wide, 1000 Cd/m2
// 1050 high.
#include "cadhost_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;

const fs::path kData = fs::path(SUITE_SOURCE_DIR) / "insolar/reflection/tests/data";

// Two towers: A at the origin with its building name and wall number, B 20 m east.
const char* kDrawing = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.appids.new("_VSK_TLEA")
doc.appids.new("_INSOLAR")
msp = doc.modelspace()
def tower(x, glass, number, name):
    t = msp.add_lwpolyline([(x, 0), (x + 10000, 0), (x + 10000, 10000), (x, 10000)], close=True,
                           dxfattribs={"layer": "SUN_CURTWALL", "thickness": 30000})
    t.set_xdata("_VSK_TLEA", [(1000, glass), (1000, number)])
    if name:
        t.set_xdata("_INSOLAR", [(1000, name), (1000, "")])
tower(0, "@GLASS_A@", "@NUMBER_A@", "@NAME_A@")
tower(20000, "无此玻璃", "2", "")
# An upright 3D face 20 m south of A, looking south.
f = msp.add_3dface([(0, -20000, 0), (10000, -20000, 0), (10000, -20000, 30000), (0, -20000, 30000)],
                   dxfattribs={"layer": "SUN_CURTWALL"})
f.set_xdata("_VSK_TLEA", [(1000, "镀膜玻璃"), (1000, "3")])
doc.saveas("site.dxf")
)";

struct Entity {
    std::string kind, handle, layer, text;
    int colour = 0;
    std::vector<double> v;
};
struct Result {
    std::vector<Entity> entities;
    std::vector<std::set<std::string>> groups;
    std::string output;
};

std::string replaced(std::string s, const std::string& what, const std::string& with) {
    s.replace(s.find(what), what.size(), with);
    return s;
}

Result run(const std::string& name, const std::string& script, const std::string& glass = "镀膜玻璃",
           const std::string& number = "", const std::string& building = "") {
    const fs::path dir = fresh_dir("insolar-reflect-bright", name);
    python(dir, replaced(replaced(replaced(kDrawing, "@GLASS_A@", glass), "@NUMBER_A@", number), "@NAME_A@", building));
    auto r = cadhost(dir, "site.dxf", script, fs::path(SUITE_SOURCE_DIR) / "support");
    EXPECT_EQ(r.status, 0) << r.output;
    auto m = platform::run_command("cd " + quoted(dir) + " && /usr/bin/python3 " +
                                   quoted(kData / "drawn_entities.py") + " out.dxf 2>&1");
    EXPECT_EQ(m.status, 0) << m.output;
    Result out;
    out.output = r.output + m.output;
    std::istringstream in(m.output);
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        Entity e;
        f >> e.kind;
        EXPECT_NE(e.kind, "AUDIT") << line;
        if (e.kind == "GROUP") {
            std::string handles, h;
            f >> handles;
            std::istringstream hs(handles);
            std::set<std::string> group;
            while (std::getline(hs, h, ',')) group.insert(h);
            out.groups.push_back(group);
            continue;
        }
        f >> e.handle >> e.colour >> e.layer;
        const int numbers = e.kind == "TEXT" ? 8 : e.kind == "LINE" ? 6 : 1 << 20;
        double x = 0;
        for (int i = 0; i < numbers && f >> x; ++i) e.v.push_back(x);
        if (e.kind == "TEXT") std::getline(f >> std::ws, e.text);
        out.entities.push_back(e);
    }
    return out;
}

std::vector<Entity> of_kind(const Result& r, const std::string& kind) {
    std::vector<Entity> out;
    for (const Entity& e : r.entities)
        if (e.kind == kind && e.layer == "SUN_SHADOW") out.push_back(e);
    return out;
}

const Entity* text(const Result& r, const std::string& s) {
    for (const Entity& e : r.entities)
        if (e.kind == "TEXT" && e.text == s) return &e;
    return nullptr;
}

/// Brightness at the south face by the closed form, or -1 with the sun down or behind the face.
double south_face_brightness(double minute, double reflectance) {
    const double kDeg = M_PI / 180, phi = 39.9042 * kDeg, d = -23.45 * kDeg;
    const double w = 15 * (minute / 60 - 12) * kDeg;
    const double h = std::asin(std::sin(phi) * std::sin(d) + std::cos(phi) * std::cos(d) * std::cos(w));
    const double sin_a = std::cos(d) * std::sin(w) / std::cos(h);
    const double cos_a = (std::sin(h) * std::sin(phi) - std::sin(d)) / (std::cos(h) * std::cos(phi));
    const double cos_theta = std::cos(h) * cos_a / std::hypot(sin_a, cos_a);
    if (h <= 0 || cos_theta <= 0) return -1;
    return 100000 * cos_theta * reflectance / M_PI;
}

/// The chart's curve, placed with its origin at (ox, oy), for 08:30 to 16:00: one vertex a minute,
/// each at the closed form's brightness of the south face (within 0.1 %).
void expect_south_curve(const Result& r, double ox, double oy) {
    const double dx = 1400, dy = 1050;
    const auto curves = of_kind(r, "PLINE");
    ASSERT_EQ(curves.size(), 1u) << r.output;
    const Entity& curve = curves[0];
    EXPECT_EQ(curve.colour, 2);
    const size_t vertices = (curve.v.size() - 2) / 2;
    EXPECT_EQ(vertices, 451u);
    for (size_t i = 0; i < vertices; ++i) {
        const double x = curve.v[2 + 2 * i] - ox, y = curve.v[3 + 2 * i] - oy;
        const double minute = (x / dx + 8) * 60;
        ASSERT_NEAR(minute, 510 + static_cast<double>(i), 1e-6);
        const double want = south_face_brightness(minute, 0.3);
        ASSERT_GT(want, 0);
        EXPECT_NEAR(y / dy * 1000, want, 1e-3 * want) << minute;
    }
}

std::string this_year() {
    std::time_t now = std::time(nullptr);
    return std::to_string(std::localtime(&now)->tm_year + 1900);
}

const std::string kDialog = "TReflectBright\n@节气=冬至\n";

TEST(ReflectBright, ChartOfTheSouthFaceOverTheDay) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    // 08:30 to 16:00, the chart dragged from the origin to (100000, 50000).
    const double ox = 100000, oy = 50000;
    const Result r = run("south", kDialog + "@开始=0830\n@结束=1600\n@OK\n5000,0\n100000,50000\n\n", "镀膜玻璃", "1", "A座");
    const double th = 350, dx = 1400, dy = 1050;
    // The dialog: the brightness caption, no interval controls, the standard's own label.
    EXPECT_NE(r.output.find("亮度分析"), std::string::npos) << r.output;
    for (const char* id : {" 1116 ", " 1190 ", " 1030 ", " 1120 "})
        EXPECT_EQ(r.output.find(id), std::string::npos) << id << " is shown\n" << r.output;
    EXPECT_NE(r.output.find("日照标准:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n北京：" + this_year() + "年12月22日\n测试时间：8～16；时间间隔："), std::string::npos)
        << r.output;

    // Hour labels 8 to 16 below the axis, every 1400; brightness labels every 1000 Cd/m2 up to the
    // chart's top: the noon brightness, 100000 × cos 26.65° × 0.3 / π = 8535, lies between 5000
    // and 10000, so 0 to 10000.
    for (int k = 0; k <= 8; ++k) {
        const Entity* label = text(r, std::to_string(8 + k));
        ASSERT_NE(label, nullptr) << k << "\n" << r.output;
        EXPECT_NEAR(label->v[0], ox + k * dx, 1e-6);
        EXPECT_NEAR(label->v[1], oy - th, 1e-6);
        EXPECT_NEAR(label->v[3], th, 1e-9);
        EXPECT_EQ(label->v[4], 0) << "a height in drawing units";
    }
    EXPECT_EQ(text(r, "17"), nullptr);
    ASSERT_GT(south_face_brightness(720, 0.3), 5000);
    ASSERT_LT(south_face_brightness(720, 0.3), 10000);
    for (int k = 0; k <= 10; ++k) {
        const Entity* label = text(r, std::to_string(k * 1000));
        ASSERT_NE(label, nullptr) << k;
        EXPECT_NEAR(label->v[0], ox - th / 2, 1e-6);
        EXPECT_NEAR(label->v[1], oy + k * dy, 1e-6);
    }
    EXPECT_EQ(text(r, "11000"), nullptr);
    const Entity* unit = text(r, "亮度(Cd/m^U2^U)");
    ASSERT_NE(unit, nullptr);
    EXPECT_NEAR(unit->v[5], M_PI / 2, 1e-9);
    ASSERT_NE(text(r, "时间(H)"), nullptr);
    const Entity* title = text(r, "A座建筑1幕墙反射亮度(反射率30%),时间:" + this_year() + "年12月22日(冬至)08:30～16:00");
    ASSERT_NE(title, nullptr) << r.output;
    EXPECT_NEAR(title->v[0], ox + 8 * dx / 2, 1e-6);
    EXPECT_NEAR(title->v[1], oy + th + 10 * dy, 1e-6);

    // Lines: eleven grid lines across, the two borders, seven hour ticks 100 long.
    int grid = 0, borders = 0, ticks = 0;
    for (const Entity& e : of_kind(r, "LINE")) {
        const double x0 = e.v[0] - ox, y0 = e.v[1] - oy, x1 = e.v[3] - ox, y1 = e.v[4] - oy;
        if (std::fabs(y0 - y1) < 1e-6 && std::fabs(x0) < 1e-6 && std::fabs(x1 - 8 * dx) < 1e-6 &&
            std::fabs(y0 / dy - std::round(y0 / dy)) < 1e-9)
            ++grid;
        else if (std::fabs(x0 - x1) < 1e-6 && std::fabs(y0) < 1e-6 && std::fabs(y1 - 10 * dy) < 1e-6)
            ++borders;
        else if (std::fabs(x0 - x1) < 1e-6 && std::fabs(y0) < 1e-6 && std::fabs(y1 - 100) < 1e-6)
            ++ticks;
        else
            ADD_FAILURE() << "a line of no part of the chart: " << x0 << "," << y0 << " " << x1 << "," << y1;
    }
    EXPECT_EQ(grid, 11);
    EXPECT_EQ(borders, 2);
    EXPECT_EQ(ticks, 7);

    expect_south_curve(r, ox, oy);
    // One group of the whole chart: 9 hour labels, 11 brightness labels, 3 more texts, 20 lines,
    // the curve.
    ASSERT_EQ(r.groups.size(), 1u);
    EXPECT_EQ(r.groups[0].size(), 9u + 11u + 3u + 20u + 1u);
}

TEST(ReflectBright, TitlesSpansAndHours) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    struct Case {
        const char* name;
        std::string settings;
        const char *number, *building;
        std::string title, echo;
        int last_hour;
    } cases[] = {
        {"ending 16:10: hours 8 to 17; no building name: the short title", "@开始=0830\n@结束=1610\n", "1", "",
         "反射亮度(反射率30%),时间:" + this_year() + "年12月22日(冬至)08:30～16:10", "测试时间：8～16；", 17},
        {"a date off the terms: no term name; 540 to 900 echoes 9 and 15",
         "@1243=" + this_year() + "-12-25\n@开始=0900\n@结束=1500\n", "1", "A座",
         "A座建筑1幕墙反射亮度(反射率30%),时间:" + this_year() + "年12月25日09:00～15:00",
         "北京：" + this_year() + "年12月25日\n测试时间：9～15；", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = run(std::string("titles-") + std::to_string(&c - cases),
                             kDialog + c.settings + "@OK\n5000,0\n0,0\n\n", "镀膜玻璃", c.number, c.building);
        EXPECT_NE(text(r, c.title), nullptr) << r.output;
        EXPECT_NE(r.output.find(c.echo), std::string::npos) << r.output;
        EXPECT_NE(text(r, std::to_string(c.last_hour)), nullptr) << r.output;
        EXPECT_EQ(text(r, std::to_string(c.last_hour + 1)), nullptr) << r.output;
    }
}

TEST(ReflectBright, BadGlassEmptyChartsAndCancelledDrags) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    // Tower B's glass is not in the library: the message, then the next pick; A's chart dragged and
    // cancelled: erased; A's chart again, placed: the only chart left.
    {
        const Result r = run("bad-glass", kDialog + "@OK\n25000,0\n5000,0\n@ESC\n5000,0\n0,0\n\n");
        EXPECT_NE(r.output.find("幕墙材料无效！"), std::string::npos) << r.output;
        EXPECT_EQ(of_kind(r, "PLINE").size(), 1u) << r.output;
        EXPECT_EQ(r.groups.size(), 1u) << r.output;
        int titles = 0;
        for (const Entity& e : r.entities) titles += e.kind == "TEXT" && e.text.rfind("反射亮度", 0) == 0;
        EXPECT_EQ(titles, 1) << r.output;
    }
    // "普通玻璃" reflects nothing: a chart without a curve, 0 to 5000. The morning from 6:00 on the
    // east face: nothing before sunrise, brightness from then on.
    {
        const Result r = run("plain-glass", kDialog + "@OK\n5000,0\n0,0\n\n", "普通玻璃");
        ASSERT_EQ(r.groups.size(), 1u) << r.output;
        const auto curves = of_kind(r, "PLINE");
        for (const Entity& c : curves) {
            for (size_t i = 3; i < c.v.size(); i += 2) EXPECT_NEAR(c.v[i], 0, 1e-9);
        }
        EXPECT_NE(text(r, "5000"), nullptr);
        EXPECT_EQ(text(r, "6000"), nullptr);
        EXPECT_NE(text(r, "反射亮度(反射率0%),时间:" + this_year() + "年12月22日(冬至)09:00～15:00"), nullptr) << r.output;
    }
    {
        const Result r = run("sunrise", kDialog + "@开始=0600\n@结束=1000\n@OK\n10000,5000\n0,0\n\n");
        const auto curves = of_kind(r, "PLINE");
        ASSERT_EQ(curves.size(), 1u) << r.output;
        // Sunrise: sin h = 0, cos w = -tan φ tan δ.
        const double kDeg = M_PI / 180;
        const double sunrise = 12 * 60 - std::acos(-std::tan(39.9042 * kDeg) * std::tan(-23.45 * kDeg)) / kDeg * 4;
        const double first = (curves[0].v[2] / 1400 + 6) * 60;
        EXPECT_NEAR(first, std::ceil(sunrise), 1.0) << "the first sample at sunrise, not at 6:00";
    }
}

TEST(ReflectBright, AnUprightFaceChartsAsTheSideItStandsFor) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    // The 3D face looks south as tower A's south side does: the same curve, its wall number in the
    // title only with a building name (it has none).
    const Result r = run("upright", kDialog + "@开始=0830\n@结束=1600\n@OK\n5000,-20000\n0,0\n\n");
    expect_south_curve(r, 0, 0);
    EXPECT_NE(text(r, "反射亮度(反射率30%),时间:" + this_year() + "年12月22日(冬至)08:30～16:00"), nullptr) << r.output;
}

}  // namespace

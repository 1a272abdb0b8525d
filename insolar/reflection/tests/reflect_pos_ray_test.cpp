// TReflectPosRay in cadhost on a glass tower 10 m square and 30 m high whose south face is the
// mirror, read back by ezdxf (data/pos_ray.py). At solar noon of the winter solstice in Beijing the sun stands
// due south at h = 90° - 39.9° - 23.45°; light mirrored by the glass reaches the ground point
// P = (5 m, -30 m, 0) from the glass point (5 m, 0, 30 m × tan h) and nowhere else, the
// brightness being 100000 × cos θ × ρ / π with θ = h (the glass is upright) and ρ = 0.3 for
// "镀膜玻璃". An hour earlier or later the beam has moved 8 m or more east or west at P's distance.
#include "cadhost_run.h"
#include "mirror_construction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;

const char* kDrawing = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.appids.new("_VSK_TLEA")
msp = doc.modelspace()
tower = msp.add_lwpolyline([(0, 0), (10000, 0), (10000, 10000), (0, 10000)], close=True,
                           dxfattribs={"layer": "SUN_CURTWALL", "thickness": 30000})
tower.set_xdata("_VSK_TLEA", [(1000, "@GLASS@"), (1000, "1")])
@EXTRA@
doc.saveas("site.dxf")
)";

struct Entity {
    std::string kind, handle, layer, text;
    int colour = 0;
    double v[9] = {};
};
struct Result {
    std::vector<Entity> entities;
    std::vector<std::vector<std::string>> groups;
    std::string output;
};

/// Runs `script` on the drawing that the ezdxf code `drawing` makes, and reads what it drew.
Result run_drawing(const std::string& name, const std::string& drawing, const std::string& script) {
    Result out;
    const fs::path dir = fresh_dir("insolar-reflect-pos-ray", name);
    python(dir, drawing);
    auto r = cadhost(dir, "site.dxf", script, fs::path(SUITE_SOURCE_DIR) / "support");
    EXPECT_EQ(r.status, 0) << r.output;
    auto m = platform::run_command("cd " + quoted(dir) + " && /usr/bin/python3 " +
                                   quoted(fs::path(SUITE_SOURCE_DIR) / "insolar/reflection/tests/data/pos_ray.py") +
                                   " out.dxf 2>&1");
    EXPECT_EQ(m.status, 0) << m.output;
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
            std::vector<std::string> group;
            while (std::getline(hs, h, ',')) group.push_back(h);
            out.groups.push_back(group);
            continue;
        }
        f >> e.handle >> e.colour >> e.layer;
        for (int i = 0; i < 6; ++i) f >> e.v[i];
        if (e.kind == "TEXT") std::getline(f >> std::ws, e.text);
        out.entities.push_back(e);
    }
    return out;
}

Result run(const std::string& name, const std::string& point, const std::string& span,
           const std::string& glass = "镀膜玻璃", const std::string& extra = "") {
    std::string drawing = kDrawing;
    drawing.replace(drawing.find("@GLASS@"), 7, glass);
    drawing.replace(drawing.find("@EXTRA@"), 7, extra);
    // Walls: the glass tower, which is a building of the model too (so the reflected leg is the
    // segment from the glass to the point: the ray on past the glass would meet the tower);
    // obstructions: the box when there is one.
    const std::string obstructions = extra.empty() ? "" : "W -1000,-21000 11000,-9000\n";
    return run_drawing(name, drawing,
                       "TReflectPosRay\nW -1000,-1000 11000,11000\n\n" + obstructions + "\n" + point +
                           "\n@当前地点=北京\n@节气=冬至\n" + span + "@OK\n");
}

std::vector<Entity> of_kind(const Result& r, const std::string& kind) {
    std::vector<Entity> out;
    for (const Entity& e : r.entities)
        if (e.kind == kind) out.push_back(e);
    return out;
}

const double kAltitude = (90 - 39.9 - 23.45) * M_PI / 180;

TEST(ReflectPosRay, RaysOfTheMomentThatReachesThePoint) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    struct Case {
        const char* name;
        const char* glass;
        int brightness;
    } cases[] = {
        {"coated glass", "镀膜玻璃", static_cast<int>(100000 * std::cos(kAltitude) * 0.3 / M_PI)},
        {"a glass type missing from the library: brightness 0", "无此玻璃", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 10:00, 11:00, 12:00, 13:00: only the third moment reaches P, so its colour is 3.
        const Result r = run(std::string("noon-") + std::to_string(&c - cases), "5000,-30000",
                             "@计算多个时刻=1\n@开始=1000\n@结束=1300\n@计算间隔=60\n", c.glass);
        const auto rays = of_kind(r, "RAY"), lines = of_kind(r, "LINE"), texts = of_kind(r, "TEXT");
        ASSERT_EQ(rays.size(), 1u) << r.output;
        ASSERT_EQ(lines.size(), 1u) << r.output;
        ASSERT_EQ(texts.size(), 1u) << r.output;
        const double hz = 30000 * std::tan(kAltitude);
        // The glass point, 5 mm off the glass on its lit side.
        const Entity& ray = rays[0];
        EXPECT_NEAR(ray.v[0], 5000, 1);
        EXPECT_NEAR(ray.v[1], -5, 1);
        EXPECT_NEAR(ray.v[2], hz, 15);
        // Toward the sun: south and up.
        EXPECT_NEAR(ray.v[3], 0, 1e-4);
        EXPECT_NEAR(ray.v[4], -std::cos(kAltitude), 1e-4);
        EXPECT_NEAR(ray.v[5], std::sin(kAltitude), 1e-4);
        const Entity& line = lines[0];
        EXPECT_NEAR(line.v[0], ray.v[0], 1e-6);
        EXPECT_NEAR(line.v[2], ray.v[2], 1e-6);
        EXPECT_NEAR(line.v[3], 5000, 1e-6);
        EXPECT_NEAR(line.v[4], -30000, 1e-6);
        EXPECT_NEAR(line.v[5], 0, 1e-6);
        const Entity& text = texts[0];
        // The text stands on the ray, toward the sun, at the paper height 3.5.
        const double to_text[3] = {text.v[0] - ray.v[0], text.v[1] - ray.v[1], text.v[2] - ray.v[2]};
        const double along = to_text[0] * ray.v[3] + to_text[1] * ray.v[4] + to_text[2] * ray.v[5];
        EXPECT_GT(along, 0);
        EXPECT_NEAR(std::hypot(to_text[0], to_text[1], to_text[2]), along, 1e-6 * along);
        EXPECT_EQ(text.v[3], 3.5);
        EXPECT_EQ(text.v[4], 1) << "a paper height";
        // The engine's sun may differ from this closed form in the last decimals of the altitude,
        // enough to move the truncated brightness by one.
        const std::string head = "时间：12:00，反射光亮度： ", tail = " Cd/m2";
        ASSERT_EQ(text.text.rfind(head, 0), 0u) << text.text;
        ASSERT_GE(text.text.size(), head.size() + tail.size());
        ASSERT_EQ(text.text.substr(text.text.size() - tail.size()), tail) << text.text;
        const std::string number = text.text.substr(head.size(), text.text.size() - head.size() - tail.size());
        ASSERT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << "a whole number: " << number;
        EXPECT_NEAR(std::stoi(number), c.brightness, c.brightness ? 1 : 0) << text.text;
        for (const Entity* e : {&ray, &line, &text}) {
            EXPECT_EQ(e->colour, 3) << e->kind;
            EXPECT_EQ(e->layer, "SUN_SHADOW") << e->kind;
        }
        ASSERT_EQ(r.groups.size(), 1u) << r.output;
        EXPECT_EQ(std::set<std::string>(r.groups[0].begin(), r.groups[0].end()),
                  (std::set<std::string>{ray.handle, line.handle, text.handle}));
        EXPECT_EQ(r.output.find("未找到通过分析点的反射光线"), std::string::npos);
    }
}

TEST(ReflectPosRay, BlockedLegOrAPointNeverReachedDrawsNothing) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    // A box 18 m high between P and the glass: the reflected leg from (5, 0, 15 m) down to P passes
    // it at most 10 m high, the sun's leg from the glass above it at 20 m.
    const char* box = R"(msp.add_lwpolyline([(0, -20000), (10000, -20000), (10000, -10000), (0, -10000)], close=True,
                   dxfattribs={"layer": "SUN_BUILD", "thickness": 18000}))";
    struct Case {
        const char* name;
        const char* point;
        const char* extra;
    } cases[] = {
        {"a box between the glass and the point", "5000,-30000", box},
        {"a point behind the glass", "5000,30000", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = run(std::string("none-") + std::to_string(&c - cases), c.point,
                             "@计算多个时刻=0\n@1075=1200\n", "镀膜玻璃", c.extra);
        EXPECT_TRUE(of_kind(r, "RAY").empty()) << r.output;
        EXPECT_TRUE(of_kind(r, "TEXT").empty()) << r.output;
        EXPECT_TRUE(r.groups.empty()) << r.output;
        EXPECT_NE(r.output.find("未找到通过分析点的反射光线"), std::string::npos) << r.output;
    }
}

// A run across sunrise: a glass face 60 m wide and 40 m high on y = 0 facing north, and the point
// (10, 20, 20) m in front of it, Beijing on the summer solstice, every minute from 04:20 to 04:50
// solar time. The mirror construction reaches the point at every minute, the sun's light rising
// from below the horizon before sunrise included; rays are drawn for exactly the minutes the sun
// is up, each in the colour of its minute's number.
TEST(ReflectPosRay, NoRayWhileTheSunIsDown) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const char* drawing = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.appids.new("_VSK_TLEA")
msp = doc.modelspace()
f = msp.add_3dface([(60000, 0, 0), (0, 0, 0), (0, 0, 40000), (60000, 0, 40000)], dxfattribs={"layer": "SUN_CURTWALL"})
f.set_xdata("_VSK_TLEA", [(1000, "镀膜玻璃"), (1000, "1")])
doc.saveas("site.dxf")
)";
    const int start = 260, end = 290;
    const mirror_test::Pt p{10000, 20000, 20000}, b0{60000, 0, 0}, u{-60000, 0, 0}, w{0, 0, 40000};
    std::map<int, int> want;   // minute -> colour
    int reached_in_the_dark = 0;
    for (int t = start; t <= end; ++t) {
        // The sun of Beijing (39.9042 N in the places list) at the summer solstice in solar time.
        const mirror_test::Pt d = mirror_test::sun_direction(t, 39.9042, 23.45);
        ASSERT_GT(std::fabs(d.z), 1e-4) << "no minute at the horizon itself: " << t;
        const int reached = mirror_test::mirror_construction(p, d, b0, u, w, {}, 1);
        ASSERT_EQ(reached, 1) << "the glass reaches the point at every minute: " << t;
        if (d.z < 0) want[t] = t - start + 1;
        else ++reached_in_the_dark;
    }
    ASSERT_GT(reached_in_the_dark, 5);
    ASSERT_GT(want.size(), 5u);
    const Result r = run_drawing("sunrise", drawing,
                                 "TReflectPosRay\nALL\n\n\n10000,20000,20000\n@当前地点=北京\n@节气=夏至\n"
                                 "@计算多个时刻=1\n@开始=0420\n@结束=0450\n@计算间隔=1\n@OK\n");
    std::map<int, int> drawn;
    for (const Entity& text : of_kind(r, "TEXT")) {
        int h = 0, m = 0;
        ASSERT_EQ(std::sscanf(text.text.c_str(), "时间：%d:%d，", &h, &m), 2) << text.text;
        EXPECT_FALSE(drawn.count(h * 60 + m)) << "one ray a minute: " << text.text;
        drawn[h * 60 + m] = text.colour;
    }
    EXPECT_EQ(drawn, want) << r.output;
    EXPECT_EQ(of_kind(r, "RAY").size(), want.size());
    EXPECT_EQ(of_kind(r, "LINE").size(), want.size());
    EXPECT_EQ(r.groups.size(), want.size());
    // Every ray points up toward a sun above the horizon.
    for (const Entity& ray : of_kind(r, "RAY")) EXPECT_GT(ray.v[5], 0);
}

}  // namespace

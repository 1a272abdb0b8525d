// TReflectArea in cadhost on one glass face W = 10 m wide and H = 30 m high facing south (and a box
// building north of it, out of the light, and a block reference with an attribute), read back by ezdxf (data/reflect_area.py). At a moment
// when sunlight travels along d = (cos h sin A, cos h cos A, -sin h) the glass mirrors it along
// (d.x, -d.y, d.z), so its lit area on the ground is the parallelogram of the glass's foot (0,0)-(W,0)
// and its top corners moved by H / sin h × (d.x, -d.y): area W × H × cos A / tan h. The label of a
// moment lies 3500 (times the unit factor) below the lowest vertex as read turned by A, at the mean
// turned x of the vertices on that level, written along -A.
#include "cadhost_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;

// The fixture in millimetres or metres (`s` the size of a millimetre in drawing units).
const char* kDrawing = R"(
doc = ezdxf.new("R2010")
s = @SCALE@
doc.header["$INSUNITS"] = 4 if s == 1 else 6
doc.appids.new("_VSK_TLEA")
msp = doc.modelspace()
f = msp.add_3dface([(0, 0, 0), (10000 * s, 0, 0), (10000 * s, 0, 30000 * s), (0, 0, 30000 * s)],
                   dxfattribs={"layer": "SUN_CURTWALL"})
f.set_xdata("_VSK_TLEA", [(1000, "镀膜玻璃"), (1000, "1")])
msp.add_lwpolyline([(0, 20000 * s), (20000 * s, 20000 * s), (20000 * s, 40000 * s), (0, 40000 * s)], close=True,
                   dxfattribs={"layer": "SUN_BUILD", "thickness": 24000 * s})
# Last, a block reference with attributes, which the host's entity walk steps into: they must not
# join the first moment's group.
tag = doc.blocks.new("TAG")
tag.add_attdef("NO", (0, 0), dxfattribs={"height": 500 * s})
ref = msp.add_blockref("TAG", (-50000 * s, 50000 * s))
ref.add_attrib("NO", "7", (-50000 * s, 50000 * s), dxfattribs={"height": 500 * s})
doc.saveas("site.dxf")
)";

struct Region {
    std::string handle, layer, time;
    int colour = 0;
    double area = 0;
    std::vector<std::pair<double, double>> vertices;
};
struct Label {
    std::string handle, layer, text;
    int colour = 0, scaled = 1, halign = 0, valign = 0;
    double x = 0, y = 0, height = 0, rotation = 0;
};
struct Result {
    std::vector<Region> regions;
    std::vector<Label> labels;
    std::vector<std::vector<std::string>> groups;
    std::vector<std::string> audit;
    std::string output;
};

std::vector<std::string> split(const std::string& s, char c) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(s);
    while (std::getline(in, item, c)) out.push_back(item);
    return out;
}

/// Runs TReflectArea on the fixture with the dialog lines `dialog`, then `after`.
Result run(const std::string& name, double scale, const std::string& dialog, const std::string& after = "") {
    Result out;
    const fs::path dir = fresh_dir("insolar-reflect-area", name);
    std::string drawing = kDrawing;
    drawing.replace(drawing.find("@SCALE@"), 7, scale == 1 ? "1" : "0.001");
    python(dir, drawing);
    // Walls: the whole drawing (the glass face is the curtain wall); obstructions: none.
    const std::string script = "TReflectArea\nALL\n\n\n@当前地点=北京\n@节气=冬至\n" + dialog + "@OK\n" + after;
    auto r = cadhost(dir, "site.dxf", script, fs::path(SUITE_SOURCE_DIR) / "support");
    EXPECT_EQ(r.status, 0) << r.output;
    auto m = platform::run_command("cd " + quoted(dir) + " && /usr/bin/python3 " +
                                   quoted(fs::path(SUITE_SOURCE_DIR) / "insolar/reflection/tests/data/reflect_area.py") +
                                   " out.dxf 2>&1");
    EXPECT_EQ(m.status, 0) << m.output;
    out.output = r.output + m.output;
    std::istringstream in(m.output);
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string kind;
        f >> kind;
        if (kind == "AUDIT") out.audit.push_back(line);
        if (kind == "REGION") {
            Region g;
            std::string pts;
            f >> g.handle >> g.colour >> g.layer >> g.time >> g.area >> pts;
            for (const std::string& p : split(pts, ';')) {
                const auto xy = split(p, ',');
                if (xy.size() == 2) g.vertices.emplace_back(std::stod(xy[0]), std::stod(xy[1]));
            }
            out.regions.push_back(g);
        }
        if (kind == "TEXT") {
            Label l;
            f >> l.handle >> l.colour >> l.layer >> l.x >> l.y >> l.height >> l.scaled >> l.rotation >> l.halign >>
                l.valign;
            std::getline(f >> std::ws, l.text);
            out.labels.push_back(l);
        }
        if (kind == "GROUP") {
            std::string handles;
            f >> handles;
            out.groups.push_back(split(handles, ','));
        }
    }
    EXPECT_TRUE(out.audit.empty()) << out.output;
    return out;
}

/// The sun of Beijing (39.9° N) at the winter solstice (declination -23.45°) at a minute of solar
/// time: the direction its light travels and its azimuth A from south, west positive.
struct Sun {
    double dx, dy, dz, azimuth;
};
Sun sun_at(double minute) {
    const double rad = M_PI / 180, phi = 39.9 * rad, delta = -23.45 * rad;
    const double omega = (minute / 60 - 12) * 15 * rad;
    const double up = std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::cos(omega);
    const double east = -std::cos(delta) * std::sin(omega);
    const double north = std::cos(phi) * std::sin(delta) - std::sin(phi) * std::cos(delta) * std::cos(omega);
    return {-east, -north, -up, std::atan2(-east, -north)};
}

/// Where the label of one moment must stand, from the lit parallelogram of the closed form.
std::pair<double, double> expected_label(const Sun& sun, double s) {
    const double w = 10000 * s, h = 30000 * s, ox = sun.dx * h / -sun.dz, oy = -sun.dy * h / -sun.dz;
    const std::pair<double, double> corners[] = {{0, 0}, {w, 0}, {w + ox, oy}, {ox, oy}};
    const double c = std::cos(sun.azimuth), n = std::sin(sun.azimuth);
    double y_min = 1e300, x_sum = 0;
    int count = 0;
    for (auto [x, y] : corners) {
        const double tx = x * c - y * n, ty = x * n + y * c;
        if (std::fabs(ty - y_min) < 1e-6 * s) {
            x_sum += tx, ++count;
        } else if (ty < y_min) {
            y_min = ty, x_sum = tx, count = 1;
        }
    }
    const double lx = x_sum / count, ly = y_min - 3500 * s;
    return {lx * c + ly * n, -lx * n + ly * c};
}

TEST(ReflectArea, OneMomentInMillimetreAndMetreDrawings) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    struct Case {
        const char* name;
        double scale;
        const char* dialog;
        double minute;
        const char* time;
    } cases[] = {
        {"10:00 by the single moment, mm", 1, "@计算多个时刻=0\n@1075=1000\n", 600, "10:00"},
        {"14:30 as a span of one moment, mm", 1, "@计算多个时刻=1\n@开始=1430\n@结束=1430\n", 870, "14:30"},
        {"10:00 in metres", 0.001, "@计算多个时刻=0\n@1075=1000\n", 600, "10:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = run(std::string("one-") + std::to_string(&c - cases), c.scale, c.dialog);
        const Sun sun = sun_at(c.minute);
        const double expected = 10000 * c.scale * 30000 * c.scale * sun.dy / -sun.dz;
        ASSERT_GE(r.regions.size(), 1u) << r.output;
        double area = 0;
        for (const Region& g : r.regions) {
            area += g.area;
            EXPECT_EQ(g.colour, 1);
            EXPECT_EQ(g.layer, "SUN_SHADOW");
            EXPECT_EQ(g.time, std::string("日照时刻=") + c.time);
        }
        EXPECT_NEAR(area, expected, expected * 0.005) << r.output;

        ASSERT_EQ(r.labels.size(), 1u) << r.output;
        const Label& l = r.labels[0];
        EXPECT_EQ(l.text, c.time);
        EXPECT_EQ(l.colour, 1);
        EXPECT_EQ(l.layer, "SUN_SHADOW");
        EXPECT_NEAR(l.height, 3500 * c.scale, 1e-9);
        EXPECT_EQ(l.scaled, 0) << "a height in drawing units, whatever the print scale";
        EXPECT_EQ(l.halign, 1) << "alignment 11: the middle of the baseline (host centre, baseline)";
        EXPECT_EQ(l.valign, 0);
        EXPECT_NEAR(l.rotation, -sun.azimuth, 1e-4);
        const auto [ex, ey] = expected_label(sun, c.scale);
        // The sun of the closed form agrees with the engine's to 1e-4 rad; the label is 60 m away.
        EXPECT_NEAR(l.x, ex, 20 * c.scale) << r.output;
        EXPECT_NEAR(l.y, ey, 20 * c.scale) << r.output;

        // The label and the regions are one group.
        ASSERT_EQ(r.groups.size(), 1u) << r.output;
        std::set<std::string> members(r.groups[0].begin(), r.groups[0].end()), drawn{l.handle};
        for (const Region& g : r.regions) drawn.insert(g.handle);
        EXPECT_EQ(members, drawn);
    }
}

TEST(ReflectArea, LabelIsCentredUnderALowestEdgeAcrossTheSunsPath) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    // At solar noon A = 0: the far edge of the parallelogram runs east-west, both its vertices are
    // lowest, and the label stands under its middle, x = W / 2, 3500 below y = -H / tan h.
    const Result r = run("noon", 1, "@计算多个时刻=0\n@1075=1200\n");
    ASSERT_EQ(r.labels.size(), 1u) << r.output;
    const double h = (90 - 39.9 - 23.45) * M_PI / 180;
    EXPECT_NEAR(r.labels[0].x, 5000, 1) << r.output;
    EXPECT_NEAR(r.labels[0].y, -30000 / std::tan(h) - 3500, 20) << r.output;
    EXPECT_NEAR(r.labels[0].rotation, 0, 1e-6);
    EXPECT_EQ(r.labels[0].text, "12:00");
}

TEST(ReflectArea, EveryMomentItsColourTimeAndGroup) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    struct Case {
        const char* name;
        const char* span;
        const char* after;
        std::vector<std::string> times;   // of the moments drawn, colour 1, 2, ...
    } cases[] = {
        {"three moments", "@开始=1000\n@结束=1100\n@计算间隔=30\n", "", {"10:00", "10:30", "11:00"}},
        {"a break at the third moment keeps two", "@开始=1000\n@结束=1200\n@计算间隔=30\n", "@BREAK 3\n",
         {"10:00", "10:30"}},
        {"end before start draws nothing", "@开始=1100\n@结束=1000\n@计算间隔=30\n", "", {}},
        {"a step of 0 is refused before the first moment", "@开始=1000\n@结束=1100\n@计算间隔=0\n", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = run(std::string("moments-") + std::to_string(&c - cases), 1,
                             std::string("@计算多个时刻=1\n") + c.span, c.after);
        std::map<std::string, int> colour_of;   // handle -> colour
        std::map<int, std::string> label_of;    // colour -> label text
        std::map<int, std::set<std::string>> region_times;
        for (const Region& g : r.regions) {
            colour_of[g.handle] = g.colour;
            region_times[g.colour].insert(g.time);
        }
        for (const Label& l : r.labels) {
            colour_of[l.handle] = l.colour;
            EXPECT_FALSE(label_of.count(l.colour)) << "one label a moment";
            label_of[l.colour] = l.text;
        }
        ASSERT_EQ(label_of.size(), c.times.size()) << r.output;
        ASSERT_EQ(region_times.size(), c.times.size()) << r.output;
        for (size_t k = 0; k < c.times.size(); ++k) {
            const int colour = static_cast<int>(k) + 1;
            EXPECT_EQ(label_of[colour], c.times[k]);
            EXPECT_EQ(region_times[colour], std::set<std::string>{"日照时刻=" + c.times[k]});
        }
        // One group a moment, holding exactly that moment's regions and label.
        ASSERT_EQ(r.groups.size(), c.times.size()) << r.output;
        std::set<int> group_colours;
        size_t grouped = 0;
        for (const auto& group : r.groups) {
            std::set<int> colours;
            for (const std::string& h : group) {
                ASSERT_TRUE(colour_of.count(h)) << h;
                colours.insert(colour_of[h]);
            }
            ASSERT_EQ(colours.size(), 1u);
            group_colours.insert(*colours.begin());
            grouped += group.size();
        }
        EXPECT_EQ(group_colours.size(), c.times.size());
        EXPECT_EQ(r.output.find("计算间隔必须大于0!") != std::string::npos, std::string(c.span).find("间隔=0\n") != std::string::npos)
            << r.output;
        EXPECT_EQ(grouped, colour_of.size()) << "every region and label in a group";
    }
}

}  // namespace

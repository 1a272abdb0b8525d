// TReflectScope and TReflectScope2 in cadhost on one glass face 10 m wide and 30 m high facing
// south; the regions are read back by ezdxf's ACIS reader and measured by shapely
// (data/region_area.py). At one moment the mirrored light of a vertical rectangle facing south
// covers a parallelogram of the ground whose area is the glass width times the depth the glass
// height throws: 10 m × 30 m × cos A / tan h (A the sun's azimuth from south, h its altitude).
#include "cadhost_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

using namespace insolar_test;

const char* kDrawing = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.appids.new("_VSK_TLEA")
msp = doc.modelspace()
f = msp.add_3dface([(0, 0, 0), (10000, 0, 0), (10000, 0, 30000), (0, 0, 30000)], dxfattribs={"layer": "SUN_CURTWALL"})
f.set_xdata("_VSK_TLEA", [(1000, "镀膜玻璃"), (1000, "1")])
doc.saveas("site.dxf")
)";

struct Regions {
    int count = -1;
    std::string layer;
    double sum = 0, united = 0;
    std::string output;
};

/// Runs `command` with the dialog `span` lines on the fixture and measures its regions.
Regions run(const std::string& name, const std::string& command, const std::string& span,
            const std::string& after = "") {
    Regions out;
    const fs::path dir = fresh_dir("insolar-reflect-scope", name);
    python(dir, kDrawing);
    // Walls: all; obstructions: none.
    const std::string script = command + "\nALL\n\n\n@当前地点=北京\n@节气=冬至\n" + span + "@OK\n" + after;
    auto r = cadhost(dir, "site.dxf", script, fs::path(SUITE_SOURCE_DIR) / "support");
    EXPECT_EQ(r.status, 0) << r.output;
    auto m = platform::run_command("cd " + quoted(dir) + " && /usr/bin/python3 " +
                                   quoted(fs::path(SUITE_SOURCE_DIR) / "insolar/reflection/tests/data/region_area.py") +
                                   " out.dxf 2>&1");
    EXPECT_EQ(m.status, 0) << m.output;
    out.output = r.output + m.output;
    std::istringstream in(m.output);
    for (std::string line; std::getline(in, line);) {
        EXPECT_NE(line.rfind("AUDIT", 0), 0u) << line;
        char layer[64] = "";
        if (std::sscanf(line.c_str(), "REGIONS %d %63s %lf %lf", &out.count, layer, &out.sum, &out.united) == 4)
            out.layer = layer;
        else if (std::sscanf(line.c_str(), "REGIONS %d", &out.count) == 1)
            out.sum = out.united = 0;
    }
    return out;
}

TEST(ReflectScope, OneMomentCoversTheGroundTheGlassMirrorsTo) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    // Solar noon at the winter solstice in Beijing (39.9° N, declination -23.45°): the sun due
    // south at 26.65°.
    const double h = (90 - 39.9 - 23.45) * M_PI / 180;
    const double expected = 10000.0 * 30000.0 / std::tan(h);
    for (const char* command : {"TReflectScope", "TReflectScope2"}) {
        SCOPED_TRACE(command);
        const Regions r = run(std::string("noon-") + command, command, "@开始=1200\n@结束=1200\n");
        ASSERT_GE(r.count, 1) << r.output;
        EXPECT_EQ(r.layer, "SUN_SHADOW");
        EXPECT_NEAR(r.sum, expected, expected * 0.005) << r.output;
        EXPECT_NEAR(r.united, r.sum, expected * 1e-6);
    }
}

TEST(ReflectScope, HostUnionAndKernelUnionCoverTheSameRange) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const std::string span = "@开始=0900\n@结束=1500\n@计算精度=30\n";
    const Regions host = run("span-host", "TReflectScope", span);
    const Regions kernel = run("span-kernel", "TReflectScope2", span);
    ASSERT_GE(host.count, 1) << host.output;
    ASSERT_GE(kernel.count, 1) << kernel.output;
    // United: what is left does not overlap.
    EXPECT_NEAR(host.united, host.sum, host.sum * 1e-6) << host.output;
    EXPECT_NEAR(kernel.united, kernel.sum, kernel.sum * 1e-6) << kernel.output;
    EXPECT_NEAR(host.united, kernel.united, kernel.united * 0.005);
    // More than any single moment covers.
    const double noon = 10000.0 * 30000.0 / std::tan((90 - 39.9 - 23.45) * M_PI / 180);
    EXPECT_GT(host.united, noon * 1.5);
}

TEST(ReflectScope, BreakDrawsNothing) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const Regions r = run("break", "TReflectScope", "@开始=0900\n@结束=1500\n", "@BREAK\n");
    EXPECT_EQ(r.count, 0) << r.output;
}

TEST(ReflectScope, EndBeforeStartDrawsNothing) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    for (const char* command : {"TReflectScope", "TReflectScope2"}) {
        SCOPED_TRACE(command);
        const Regions r = run(std::string("backwards-") + command, command, "@开始=1300\n@结束=1200\n");
        EXPECT_EQ(r.count, 0) << r.output;
    }
}

}  // namespace

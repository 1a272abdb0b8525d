// TMakeRoof and TMakeGround in cadhost: which objects each takes onto its layer, read back by ezdxf.
#include "cadhost_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace insolar_test;

// One object of each kind, in this order: a polyline that TPoly2Slab makes a slab at the end of the
// script (so the slab is the last entity), closed polylines 5 and 11 thick, a circle 11 thick, a 3D
// polyline, a polyface mesh and a line.
const char* kModels = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
msp = doc.modelspace()
msp.add_lwpolyline([(0, 0), (10000, 0), (10000, 10000), (0, 10000)], close=True,
                   dxfattribs={"layer": "SUN_BUILD", "thickness": 30000})
msp.add_lwpolyline([(20000, 0), (30000, 0), (30000, 10000)], close=True, dxfattribs={"thickness": 5})
msp.add_lwpolyline([(40000, 0), (50000, 0), (50000, 10000)], close=True, dxfattribs={"thickness": 11})
msp.add_circle((60000, 5000), 5000, dxfattribs={"thickness": 11})
msp.add_polyline3d([(70000, 0, 0), (80000, 0, 3000), (80000, 10000, 0)], close=True)
mesh = msp.add_polyface()
mesh.append_face([(90000, 0, 0), (100000, 0, 0), (100000, 10000, 5000)])
msp.add_line((110000, 0), (120000, 0))
doc.saveas("models.dxf")
)";

// The layers of the model-space entities, in drawing order (the slab last).
std::vector<std::string> layers(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) {
        if (l.rfind("AUDIT", 0) == 0) continue;
        auto at = l.find(" layer=");
        out.push_back(l.substr(0, l.find(' ')) + "@" + l.substr(at + 7, l.find(' ', at + 7) - at - 7));
    }
    return out;
}

TEST(RoofGround, EachCommandTakesItsModelsOntoItsLayerOnce) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        const char* command;
        std::vector<std::string> layers;
    };
    const Case cases[] = {
        {"roof", "TMakeRoof",
         {"LWPOLYLINE@0", "LWPOLYLINE@SUN_ROOF", "CIRCLE@SUN_ROOF", "POLYLINE@0", "POLYLINE@SUN_ROOF", "LINE@0",
          "VSK_SLAB@SUN_ROOF"}},
        {"ground", "TMakeGround",
         {"LWPOLYLINE@0", "LWPOLYLINE@0", "CIRCLE@0", "POLYLINE@0", "POLYLINE@SUN_GROUND", "LINE@0",
          "VSK_SLAB@SUN_BUILD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("model", std::string("roof_ground_") + c.name);
        python(dir, kModels);
        auto r = cadhost(dir, "models.dxf", std::string("TPoly2Slab\nW -1,-1 10001,10001\n\n") + c.command + "\nALL\n\n");
        ASSERT_EQ(r.status, 0) << r.output;
        auto first = dump(dir);
        EXPECT_TRUE(starting(first, "AUDIT").empty()) << first.front();
        EXPECT_EQ(layers(first), c.layers);
        // A second run finds the same objects and changes nothing.
        fs::rename(dir / "out.dxf", dir / "once.dxf");
        r = cadhost(dir, "once.dxf", std::string(c.command) + "\nALL\n\n");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(dump(dir), first);
    }
}

TEST(RoofGround, ACancelledSelectionChangesNothing) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("model", "roof_cancel");
    python(dir, kModels);
    auto r = cadhost(dir, "models.dxf", "TMakeRoof\n@ESC\nTMakeGround\n@ESC\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\n请选择作为建筑的三维模型:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n请选择将作为地面的三维模型(包括3DSOLID、多面网格等):"), std::string::npos) << r.output;
    // Neither layer was made.
    auto check = python(dir, "doc = ezdxf.readfile('out.dxf')\nprint(sorted(l.dxf.name for l in doc.layers))\n");
    EXPECT_EQ(check.find("SUN_ROOF"), std::string::npos) << check;
    EXPECT_EQ(check.find("SUN_GROUND"), std::string::npos) << check;
}

}  // namespace

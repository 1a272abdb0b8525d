// TReflectSubObjTbl in cadhost: two numbered glass faces facing south, named buildings south and
// north of them; the relation table read back by ezdxf (data/glare_sheets.py). At the winter
// solstice in Beijing the sun stands at most 26.7° high, so mirrored light from glass 30 m high
// reaches at least 59 m south of the glass at noon, and light leaves the south-facing glass only
// southward; the walls stand 200 m apart, so in the six hours around noon the light of each stays
// within 81 m east or west of it (at 9:00 and 15:00, the sun 14° high and 42° from south:
// 30 m × cot 14° × sin 42°).
#include "cadhost_run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;

const char* kDrawing = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.appids.new("_INSOLAR")
doc.appids.new("_VSK_TLEA")
msp = doc.modelspace()
def glass(x, number):
    f = msp.add_3dface([(x, 0, 0), (x + 10000, 0, 0), (x + 10000, 0, 30000), (x, 0, 30000)],
                       dxfattribs={"layer": "SUN_CURTWALL"})
    f.set_xdata("_VSK_TLEA", [(1000, "镀膜玻璃"), (1000, number)])
def building(x1, y1, x2, y2, name):
    p = msp.add_lwpolyline([(x1, y1), (x2, y1), (x2, y2), (x1, y2)], close=True,
                           dxfattribs={"layer": "SUN_BUILD", "thickness": 10000})
    p.set_xdata("_INSOLAR", [(1000, name), (1000, "")])
glass(0, "2")          # reaches A (south of it) and C
glass(200000, "1")     # reaches only C
building(0, -30000, 10000, -20000, "A")
building(0, 50000, 10000, 60000, "B")           # north of the glass: no light
building(-50000, -45000, 260000, -40000, "C")   # south of both
@EXTRA@
doc.saveas("site.dxf")
)";

// Beijing at the winter solstice, 9:00 to 15:00, every 20 minutes.
const char* kDialog = "@当前地点=北京\n@节气=冬至\n@计算精度=10\n@OK\n";

struct RelationRun {
    std::string printed, dump;
};

RelationRun run(const std::string& name, const std::string& objects, const std::string& after_point = "",
                const std::string& extra = "") {
    const fs::path dir = fresh_dir("insolar-reflect-relation", name);
    std::string drawing = kDrawing;
    drawing.replace(drawing.find("@EXTRA@"), 7, extra);
    python(dir, drawing);
    const std::string script =
        "TReflectSubObjTbl\nALL\n\n" + objects + "\n" + kDialog + "0,-200000\n" + after_point;
    auto r = cadhost(dir, "site.dxf", script, fs::path(SUITE_SOURCE_DIR) / "support");
    EXPECT_EQ(r.status, 0) << r.output;
    auto d = platform::run_command("cd " + quoted(dir) + " && /usr/bin/python3 " +
                                   quoted(fs::path(SUITE_SOURCE_DIR) / "insolar/reflection/tests/data/glare_sheets.py") +
                                   " out.dxf 2>&1");
    EXPECT_EQ(d.status, 0) << d.output;
    return {r.output, d.output};
}

std::vector<std::string> lines_of(const std::string& dump, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

TEST(ReflectSubObjTbl, WallsThatReachEachBuildingInLabelOrder) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const RelationRun r = run("three", "ALL\n");
    EXPECT_TRUE(lines_of(r.dump, "AUDIT").empty()) << r.dump;
    EXPECT_EQ(lines_of(r.dump, "TABLE"), (std::vector<std::string>{"TABLE 0.00 -200000.00 主客体关系表"})) << r.printed;
    EXPECT_EQ(lines_of(r.dump, "CELL"), (std::vector<std::string>{
                                            "CELL 0,0 0 客体编号", "CELL 0,1 0 幕墙主体",
                                            "CELL 1,0 0 A", "CELL 1,1 0 2",
                                            "CELL 2,0 0 B", "CELL 2,1 0 ",
                                            "CELL 3,0 0 C", "CELL 3,1 0 1, 2",
                                        }))
        << r.dump;
    EXPECT_EQ(lines_of(r.dump, "WIDTHS"), (std::vector<std::string>{"WIDTHS 15.00 80.00"}));
    EXPECT_EQ(lines_of(r.dump, "TITLE"), (std::vector<std::string>{"TITLE 10 7 1"}));
}

TEST(ReflectSubObjTbl, OneObjectGivesTwoRows) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const RelationRun r = run("one", "W -1000,-31000 11000,-19000\n");
    EXPECT_EQ(lines_of(r.dump, "SIZE"), (std::vector<std::string>{"SIZE 2 2"})) << r.printed;
    EXPECT_EQ(lines_of(r.dump, "CELL 1,"), (std::vector<std::string>{"CELL 1,0 0 A", "CELL 1,1 0 2"}));
}

TEST(ReflectSubObjTbl, BreakDuringTheSpanAddsNoTable) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    const RelationRun r = run("break", "ALL\n", "@BREAK\n");
    EXPECT_TRUE(lines_of(r.dump, "TABLE").empty()) << r.dump;
}

TEST(ReflectSubObjTbl, BreakDuringTheRowsAddsNoTable) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    // 9:00 to 15:00 every 20 minutes is 19 moments, each asking once; the 21st question is the
    // second wall of the first row.
    const RelationRun r = run("break-rows", "ALL\n", "@BREAK 21\n");
    EXPECT_TRUE(lines_of(r.dump, "TABLE").empty()) << r.dump;
    EXPECT_TRUE(lines_of(r.dump, "CELL").empty()) << r.dump;
}

TEST(ReflectSubObjTbl, BuildingWithoutAPlanGetsTheMessageRowAndTheOthersTheirWalls) {
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf is missing";
    // "D" is a single upright face: named, but its plan is a line, so no plan region comes of it.
    const char* upright = R"(doc.layers.add("3D_D")
f = msp.add_3dface([(-100000, -30000, 0), (-90000, -30000, 0), (-90000, -30000, 10000), (-100000, -30000, 10000)],
                   dxfattribs={"layer": "3D_D"})
f.set_xdata("_INSOLAR", [(1000, "D"), (1000, "")]))";
    const RelationRun r = run("no-plan", "W -1000,-31000 11000,-19000\nW -101000,-31000 -89000,-29000\n", "", upright);
    EXPECT_EQ(lines_of(r.dump, "SIZE"), (std::vector<std::string>{"SIZE 3 2"})) << r.printed << r.dump;
    EXPECT_EQ(lines_of(r.dump, "CELL 1,"), (std::vector<std::string>{"CELL 1,0 0 A", "CELL 1,1 0 2"})) << r.dump;
    EXPECT_EQ(lines_of(r.dump, "CELL 2,"),
              (std::vector<std::string>{"CELL 2,0 0 D", "CELL 2,1 0 无法创建投影区域，请检查模型!"}))
        << r.dump;
    EXPECT_NE(r.printed.find("计算建筑D平面轮廓失败，请检查模型!"), std::string::npos) << r.printed;
}

}  // namespace

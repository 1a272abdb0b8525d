// TFloor2Build in cadhost: plans of walls with openings, a roof and a balcony made here with the
// kernel's entities, floor tables written by our dBASE writer (and read back by dbfread), project
// files; the model read back by ezdxf and checked against geometry computed in the test.
#include "cadhost_run.h"

#include "nexcore/arch_entities.h"
#include "nexcore/drawing.h"
#include "nexcore/entity_base.h"
#include "nexcore/wall.h"
#include "nexkit/floor_data.h"

#include "platform/host/dbdatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;

constexpr double kPi = std::numbers::pi;

/// One wall of a plan: base line (or arc of included angle `arc`), both side widths, openings.
struct WallSpec {
    TADSGePoint3d start, end;
    double arc = 0, width = 100;
    std::vector<TWallOpening> openings;
};

struct PlanSpec {
    std::vector<WallSpec> walls;
    bool roof = false, balcony = false;
    double level = 0;   // the drawing's floor level (configuration record), 0: no record
};

TWallOpening window(double offset, double width, double sill, double height, int kind = TWallOpening::kWindow) {
    TWallOpening o;
    o.offset = offset;
    o.width = width;
    o.sill = sill;
    o.height = height;
    o.kind = kind;
    return o;
}

WallSpec wall(TADSGePoint3d start, TADSGePoint3d end, double arc = 0) {
    WallSpec w;
    w.start = start;
    w.end = end;
    w.arc = arc;
    return w;
}

/// Four walls on the base rectangle x..x+w by 0..h, running counter-clockwise, 100 either side.
std::vector<WallSpec> box(double w, double h, double x = 0) {
    return {wall({x, 0, 0}, {x + w, 0, 0}), wall({x + w, 0, 0}, {x + w, h, 0}), wall({x + w, h, 0}, {x, h, 0}),
            wall({x, h, 0}, {x, 0, 0})};
}

void write_plan(const fs::path& path, const PlanSpec& spec) {
    VskSubExport::RegisterEntityClasses();
    VskSubExport::RegisterClassId();
    AcDbDatabase db;
    for (const WallSpec& w : spec.walls) {
        auto* wall = new TDbWall(w.start, w.end, w.arc);
        wall->SetWidth(0, w.width);
        wall->SetWidth(1, w.width);
        wall->SetHeight(3000);
        wall->SetOpenings(w.openings);
        VskExport::AddToModelSpace(wall, 1, &db);
    }
    if (spec.roof) {
        auto* roof = new TDbSlopeRoof();
        roof->AddFace({AcGePoint3d(0, 0, 3000), AcGePoint3d(4000, 0, 3000), AcGePoint3d(4000, 2000, 4000),
                       AcGePoint3d(0, 2000, 4000)});
        VskExport::AddToModelSpace(roof, 1, &db);
    }
    if (spec.balcony) {
        auto* balcony = new TDbBalcony();
        balcony->SetOutline(TBulgeOutline{{1000, -100, 0}, {3000, -100, 0}, {3000, -1600, 0}, {1000, -1600, 0}});
        balcony->SetElevation(0);
        VskExport::AddToModelSpace(balcony, 1, &db);
    }
    if (spec.level != 0) {
        TDbConfig* config = nullptr;
        ASSERT_EQ(GetDwgGlobal(config, AcDb::kForWrite, &db, /*create=*/true), Acad::eOk);
        config->SetLevel(spec.level);
        config->close();
    }
    ASSERT_EQ(db.dxfOut(path.wstring().c_str()), Acad::eOk) << db.host_last_error();
}

XFloorData floor_of(int number, const std::string& plan, double height) {
    XFloorData f;
    f.Number = number;
    f.PlanFile = std::wstring(plan.begin(), plan.end()).c_str();
    f.Height = height;
    return f;
}

/// Model-space entities of out.dxf: slabs with exact vertices, windows with their attributes,
/// roofs with their lowest corner, balconies with their elevation; ezdxf's audit findings first.
const char* kReadModel = R"(
import sys
doc = ezdxf.readfile(sys.argv[1] if len(sys.argv) > 1 else "out.dxf")
for err in doc.audit().errors:
    print("AUDIT", err.message)
def layer(e):
    for sub in e.xtags.subclasses:
        for t in sub:
            if t.code == 8:
                return t.value
    return "0"
for e in doc.modelspace():
    t = e.dxftype()
    if t == "VSK_SLAB":
        tags = e.xtags.get_subclass("TDbSlab")
        v = {x.code: x.value for x in tags if x.code in (148, 149)}
        pts = ";".join("%r,%r" % (x.value[0], x.value[1]) for x in tags if x.code == 10)
        print("SLAB", layer(e), repr(v.get(148, 0.0)), repr(v.get(149, 0.0)), pts)
    elif t == "INSERT":
        a = {x.dxf.tag: x.dxf.text for x in e.attribs}
        p = e.dxf.insert
        print("WINDOW", e.dxf.layer, e.dxf.name, "%r,%r,%r" % (p[0], p[1], p[2]), repr(e.dxf.rotation),
              repr(e.dxf.xscale), repr(e.dxf.zscale), ",".join("%s=%s" % kv for kv in sorted(a.items())))
    elif t == "VSK_SLOPEROOF":
        zs = [x.value[2] for sub in e.xtags.subclasses for x in sub if x.code in (10, 11, 12, 13)]
        print("ROOF", layer(e), repr(min(zs)))
    elif t == "VSK_BALCONY":
        v = {x.code: x.value for x in e.xtags.get_subclass("TDbBalcony")}
        print("BALCONY", layer(e), repr(v[38]))
    else:
        print("OTHER", t)
)";

std::vector<std::pair<double, double>> points_of(const std::string& text) {
    std::vector<std::pair<double, double>> pts;
    std::istringstream in(text);
    for (std::string p; std::getline(in, p, ';');) {
        const auto comma = p.find(',');
        pts.emplace_back(std::stod(p.substr(0, comma)), std::stod(p.substr(comma + 1)));
    }
    return pts;
}

/// The rows of kReadModel, after checking that ezdxf's audit found nothing.
std::vector<std::vector<std::string>> read_model(const fs::path& dir) {
    const std::string text = python(dir, kReadModel);
    EXPECT_EQ(text.find("AUDIT"), std::string::npos) << text;
    std::istringstream in(text);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string w; words >> w;) row.push_back(w);
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

/// The plan extents "xmin,ymin,xmax,ymax" of a slab row's vertices.
std::string slab_box(const std::vector<std::string>& slab) {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto& [x, y] : points_of(slab[4])) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    std::ostringstream s;
    s << x0 << "," << y0 << "," << x1 << "," << y1;
    return s.str();
}

std::vector<std::vector<std::string>> rows_of(const std::vector<std::vector<std::string>>& rows, const std::string& kind) {
    std::vector<std::vector<std::string>> out;
    for (const auto& r : rows)
        if (r[0] == kind) out.push_back(r);
    return out;
}

/// The triple "x,y,z".
std::vector<double> xyz(const std::string& text) {
    std::vector<double> v;
    std::istringstream in(text);
    for (std::string p; std::getline(in, p, ',');) v.push_back(std::stod(p));
    return v;
}

/// A drawing to import into: empty, in millimetres or metres.
void empty_site(const fs::path& dir, int insunits = 4) {
    python(dir, "doc = ezdxf.new('R2010')\ndoc.header['$INSUNITS'] = " + std::to_string(insunits) +
                    "\ndoc.modelspace().add_line((-50000, -50000), (-49000, -50000))\ndoc.saveas('site.dxf')\n");
}

/// The script that imports `file` with the options dialog answered by `dialog` (lines of
/// "@id" and "@OK"/"@CANCEL") and the model dragged to `to` (an empty `to` gives no answer).
std::string import_script(const fs::path& file, const std::string& dialog, const std::string& to) {
    std::string s = "TFloor2Build\n" + file.string() + "\n" + dialog;
    if (!to.empty()) s += to + "\n";
    return s;
}

class FloorImport : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    }
    fs::path support() const { return fs::path(SUITE_SOURCE_DIR) / "support"; }
};

// Floors 1 to 4, the last three one plan: two slabs, floor 2's windows repeated with their own
// floor numbers, roofs and balconies at each floor's height; every slab is the outer face of the
// walls and every window lies on it, facing out, at its floor's base plus its sill.
TEST_F(FloorImport, StacksRunsOfIdenticalFloorsFromAProjectFile) {
    fs::path dir = fresh_dir("model", "floor_import_project");
    empty_site(dir);
    PlanSpec f1;
    f1.walls = box(12000, 9000);
    f1.walls[0].openings = {window(2000, 1500, 900, 1500)};
    f1.level = 450;
    PlanSpec f2;
    f2.walls = box(12000, 9000);
    f2.walls[0].openings = {window(7000, 1200, 900, 1500), window(2000, 1500, 900, 1500), window(5000, 900, 0, 2100, TWallOpening::kDoor)};
    f2.walls[1].openings = {window(3000, 1800, 600, 1800)};
    f2.roof = f2.balcony = true;
    write_plan(dir / "F1.dxf", f1);
    write_plan(dir / "F2.dxf", f2);
    write_text(dir / "site.qpf", "QPF 1\n# number, height, plan\nfloor\t1\t3000\tF1.dwg\nfloor\t2\t3000\tF2.dwg\n"
                                  "floor\t3\t3000\tF2.dwg\nfloor\t4\t3000\tF2.dwg\n");
    auto r = cadhost(dir, "site.dxf", import_script(dir / "site.qpf", "@OK\n", "0,0"), support());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("导入建筑模型"), std::string::npos) << r.output;
    const auto rows = read_model(dir);
    for (const auto& row : rows) EXPECT_NE(row[0], "AUDIT") << row.back();

    // Slabs: 0 to the top of floor 1 with the level of its drawing, then floors 2 to 4 as one.
    const auto slabs = rows_of(rows, "SLAB");
    ASSERT_EQ(slabs.size(), 2u) << r.output;
    EXPECT_EQ(slabs[0][1], "SUN_BUILD");
    EXPECT_DOUBLE_EQ(std::stod(slabs[0][2]), 0);
    EXPECT_DOUBLE_EQ(std::stod(slabs[0][3]), 3450);
    EXPECT_DOUBLE_EQ(std::stod(slabs[1][2]), 3450);
    EXPECT_DOUBLE_EQ(std::stod(slabs[1][3]), 9000);
    // The outer face of walls 100 thick on the base rectangle: the rectangle grown by 100,
    // counter-clockwise.
    const std::vector<std::pair<double, double>> face = {{-100, -100}, {12100, -100}, {12100, 9100}, {-100, 9100}};
    for (const auto& slab : slabs) {
        auto pts = points_of(slab[4]);
        ASSERT_EQ(pts.size(), 4u) << slab[4];
        std::size_t start = 0;
        while (start < 4 && !(std::fabs(pts[start].first + 100) < 1e-6 && std::fabs(pts[start].second + 100) < 1e-6)) ++start;
        ASSERT_LT(start, 4u) << slab[4];
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(pts[(start + k) % 4].first, face[k].first, 1e-6) << slab[4];
            EXPECT_NEAR(pts[(start + k) % 4].second, face[k].second, 1e-6) << slab[4];
        }
    }

    // Windows: floor 1 one; floors 2 to 4 three each (the door is none), numbered along each
    // wall's run: on the south face x from the opening's start, facing south (rotation 0); on the
    // east face facing east (rotation 90).
    struct Expected { std::string number; double x, y, z, rotation, width, height; };
    std::map<std::string, Expected> want;
    want["1-1"] = {"1", 2000, -100, 450 + 900, 0, 1500, 1500};
    for (int floor = 2; floor <= 4; ++floor) {
        const double base = 3450 + (floor - 2) * 3000.0;
        const std::string f = std::to_string(floor) + "-";
        want[f + "1"] = {"1", 2000, -100, base + 900, 0, 1500, 1500};
        want[f + "2"] = {"2", 7000, -100, base + 900, 0, 1200, 1500};
        want[f + "3"] = {"3", 12100, 3000, base + 600, 90, 1800, 1800};
    }
    const auto windows = rows_of(rows, "WINDOW");
    ASSERT_EQ(windows.size(), want.size()) << r.output;
    for (const auto& w : windows) {
        EXPECT_EQ(w[1], "SUN_WINDOW");
        EXPECT_EQ(w[2], "_SUNWD");
        // Attributes: "<floor>-<window>" and the window number, whatever their tags.
        std::vector<std::string> values;
        {
            std::istringstream in(w[7]);
            for (std::string kv; std::getline(in, kv, ',');) values.push_back(kv.substr(kv.find('=') + 1));
        }
        std::string label;
        for (const auto& v : values)
            if (want.count(v)) label = v;
        ASSERT_FALSE(label.empty()) << w[7];
        const Expected& e = want[label];
        SCOPED_TRACE(label);
        EXPECT_NE(std::find(values.begin(), values.end(), e.number), values.end()) << w[7];
        const auto p = xyz(w[3]);
        EXPECT_NEAR(p[0], e.x, 1e-6);
        EXPECT_NEAR(p[1], e.y, 1e-6);
        EXPECT_NEAR(p[2], e.z, 1e-6);
        EXPECT_NEAR(std::stod(w[4]), e.rotation, 1e-9);
        EXPECT_NEAR(std::stod(w[5]), e.width, 1e-9);
        EXPECT_NEAR(std::stod(w[6]), e.height, 1e-9);
        want.erase(label);
    }
    EXPECT_TRUE(want.empty());

    // Roofs and balconies of floor 2, copied to floors 3 and 4.
    std::vector<double> roof_z, balcony_z;
    for (const auto& row : rows_of(rows, "ROOF")) {
        EXPECT_EQ(row[1], "SUN_ROOF");
        roof_z.push_back(std::stod(row[2]));
    }
    for (const auto& row : rows_of(rows, "BALCONY")) {
        EXPECT_EQ(row[1], "SUN_BALCONY");
        balcony_z.push_back(std::stod(row[2]));
    }
    std::sort(roof_z.begin(), roof_z.end());
    std::sort(balcony_z.begin(), balcony_z.end());
    EXPECT_EQ(roof_z, (std::vector<double>{3450 + 3000, 6450 + 3000, 9450 + 3000}));
    EXPECT_EQ(balcony_z, (std::vector<double>{3450, 6450, 9450}));
}

// A floor table written by our dBASE writer (dbfread reads it back as written): a floor below
// ground is skipped without raising the rest, "F3" without folder comes from the table's folder,
// a name with a folder is read as written; with every option cleared only slabs are made.
TEST_F(FloorImport, FloorTableWithOptionsCleared) {
    fs::path dir = fresh_dir("model", "floor_import_table");
    fs::create_directories(dir / "plans");
    empty_site(dir);
    PlanSpec plan;
    plan.walls = box(6000, 6000);
    plan.walls[0].openings = {window(1000, 1500, 900, 1500)};
    plan.roof = plan.balcony = true;
    write_plan(dir / "F3.dxf", plan);
    write_plan(dir / "plans" / "top.dxf", plan);
    std::vector<XFloorData> floors = {floor_of(-1, "B1", 4000), floor_of(1, "F3", 3000),
                                      floor_of(2, (dir / "plans" / "top.dxf").string(), 3300)};
    {
        auto written = nexkit::write_floor_table(dir / "floors.dbf", floors);
        ASSERT_TRUE(written) << written.error().message;
    }
    const std::string peer = python(dir, R"(
from dbfread import DBF
for r in DBF("floors.dbf"):
    print(r["FLOOR"], r["PLAN"], r["HEIGHT"], r["INFRAME"])
)");
    EXPECT_EQ(peer, "-1 B1 4000 False\n1 F3 3000 False\n2 " + (dir / "plans" / "top.dxf").string() + " 3300 False\n");

    auto r = cadhost(dir, "site.dxf", import_script(dir / "floors.dbf", "@1236\n@1237\n@1238\n@OK\n", "0,0"), support());
    ASSERT_EQ(r.status, 0) << r.output;
    const auto rows = read_model(dir);
    const auto slabs = rows_of(rows, "SLAB");
    ASSERT_EQ(slabs.size(), 2u) << r.output;
    EXPECT_DOUBLE_EQ(std::stod(slabs[0][2]), 0);
    EXPECT_DOUBLE_EQ(std::stod(slabs[0][3]), 3000);
    EXPECT_DOUBLE_EQ(std::stod(slabs[1][2]), 3000);
    EXPECT_DOUBLE_EQ(std::stod(slabs[1][3]), 3300);
    EXPECT_TRUE(rows_of(rows, "WINDOW").empty());
    EXPECT_TRUE(rows_of(rows, "ROOF").empty());
    EXPECT_TRUE(rows_of(rows, "BALCONY").empty());
}

// A run that stops leaves the drawing as it was: a cancelled options dialog, a cancelled drag, a
// plan missing at the third floor (after two floors were built), a truncated floor table.
TEST_F(FloorImport, StoppedRunsLeaveTheDrawingAsItWas) {
    fs::path dir = fresh_dir("model", "floor_import_stop");
    empty_site(dir);
    PlanSpec plan;
    plan.walls = box(6000, 6000);
    plan.walls[0].openings = {window(1000, 1500, 900, 1500)};
    plan.roof = true;
    write_plan(dir / "A.dxf", plan);
    write_plan(dir / "B.dxf", plan);
    write_text(dir / "ok.qpf", "QPF 1\nfloor\t1\t3000\tA.dwg\nfloor\t2\t3000\tB.dwg\n");
    write_text(dir / "missing.qpf", "QPF 1\nfloor\t1\t3000\tA.dwg\nfloor\t2\t3000\tB.dwg\nfloor\t3\t3000\tC.dwg\n");
    write_text(dir / "bad.qpf", "QPF 1\nfloor\t1\tthree metres\tA.dwg\n");
    {
        auto written = nexkit::write_floor_table(dir / "whole.dbf", {floor_of(1, "A", 3000), floor_of(2, "B", 3000)});
        ASSERT_TRUE(written) << written.error().message;
    }
    {
        std::ifstream in(dir / "whole.dbf", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        write_text(dir / "cut.dbf", bytes.substr(0, bytes.size() - 200));
    }
    write_text(dir / "empty.qpf", "QPF 1\n");
    write_text(dir / "below.qpf", "QPF 1\nfloor\t-2\t3000\tA.dwg\nfloor\t-1\t3000\tB.dwg\n");
    // The plan exists, in the folder above the project's.
    fs::create_directories(dir / "sub");
    write_text(dir / "sub" / "climbs.qpf", "QPF 1\nfloor\t1\t3000\t../A.dwg\n");
    {
        auto written = nexkit::write_floor_table(dir / "noplan.dbf", {floor_of(1, "A", 3000), floor_of(2, "", 3000)});
        ASSERT_TRUE(written) << written.error().message;
    }
    // Floor tables keep to the project file's rules: plans that exist outside the table's folder,
    // and a height written in hexadecimal (dbfread reads the text as written), as in a project file.
    for (const auto& [table, plan] : {std::pair{dir / "sub" / "outside.dbf", (dir / "A.dwg").string()},
                                      std::pair{dir / "sub" / "climbs.dbf", std::string("../A.dwg")},
                                      std::pair{dir / "hex.dbf", std::string("A")}}) {
        auto written = nexkit::write_floor_table(table, {floor_of(1, plan, 3000)});
        ASSERT_TRUE(written) << written.error().message;
    }
    {
        std::ifstream in(dir / "hex.dbf", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const std::size_t at = bytes.find("3000 ");
        ASSERT_NE(at, std::string::npos);
        write_text(dir / "hex.dbf", bytes.replace(at, 4, "0x10"));
    }
    EXPECT_EQ(python(dir, "from dbfread import DBF\nfor r in DBF('hex.dbf'): print(r['PLAN'], r['HEIGHT'])\n"), "A 0x10\n");
    write_text(dir / "hex.qpf", "QPF 1\nfloor\t1\t0x10\tA.dwg\n");

    const struct {
        const char* name;
        std::string script;
        const char* message;
    } cases[] = {
        {"options cancelled", import_script(dir / "ok.qpf", "@CANCEL\n", ""), nullptr},
        {"file dialog cancelled", "TFloor2Build\n@CANCEL\n", nullptr},
        {"drag cancelled", import_script(dir / "ok.qpf", "@OK\n", "@ESC"), nullptr},
        {"plan missing at floor 3", import_script(dir / "missing.qpf", "@OK\n", ""), "\n找不到文件: "},
        {"damaged project file", import_script(dir / "bad.qpf", "", ""), "\n工程文件有错误!"},
        {"truncated floor table", import_script(dir / "cut.dbf", "", ""), "\n无法打开楼层表文件: "},
        {"empty project", import_script(dir / "empty.qpf", "", ""), "\n楼层表为空!"},
        {"floors below ground only", import_script(dir / "below.qpf", "", ""), "\n楼层表为空!"},
        {"plan outside the project's folder", import_script(dir / "sub" / "climbs.qpf", "", ""), "\n工程文件有错误!"},
        {"floor without a plan", import_script(dir / "noplan.dbf", "", ""), "\n楼层表数据有错误!"},
        {"table's plan outside its folder", import_script(dir / "sub" / "outside.dbf", "", ""), "\n楼层表数据有错误!"},
        {"table's plan climbing out", import_script(dir / "sub" / "climbs.dbf", "", ""), "\n楼层表数据有错误!"},
        {"hexadecimal height in a table", import_script(dir / "hex.dbf", "", ""), "\n楼层表数据有错误!"},
        {"hexadecimal height in a project file", import_script(dir / "hex.qpf", "", ""), "\n工程文件有错误!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = cadhost(dir, "site.dxf", c.script + "LINE\n0,0\n1,1\n\n", support());
        ASSERT_EQ(r.status, 0) << r.output;
        if (c.message) {
            EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        }
        const auto rows = read_model(dir);
        // The site's line and the one the script draws after the command: nothing else.
        EXPECT_EQ(rows.size(), 2u) << r.output;
        for (const auto& row : rows) EXPECT_EQ(row[0], "OTHER") << row[0];
    }
}

// Frames: a plan with two buildings gives one per floor, each floor's base point carried onto
// the first floor's. Floors whose walls enclose nothing, or that have no walls, get no slab and
// still count their height.
TEST_F(FloorImport, FramedFloorsAndFloorsWithoutSpace) {
    fs::path dir = fresh_dir("model", "floor_import_frames");
    empty_site(dir);
    PlanSpec two;
    two.walls = box(6000, 6000);
    for (const WallSpec& w : box(6000, 6000, 20000)) two.walls.push_back(w);
    write_plan(dir / "two.dxf", two);
    PlanSpec open;
    open.walls = box(6000, 6000);
    open.walls.pop_back();
    write_plan(dir / "open.dxf", open);
    write_plan(dir / "none.dxf", PlanSpec{});
    PlanSpec plain;
    plain.walls = box(6000, 6000);
    write_plan(dir / "plain.dxf", plain);
    // Floor 1: the right building, base point at its corner; floor 2: the left one.
    write_text(dir / "frames.qpf", "QPF 1\n"
                                   "floor\t1\t3000\ttwo.dwg\t20000\t0\t19000\t-1000\t27000\t7000\n"
                                   "floor\t2\t3000\ttwo.dwg\t0\t0\t-1000\t-1000\t7000\t7000\n"
                                   "floor\t3\t2800\topen.dwg\n"
                                   "floor\t4\t2900\tnone.dwg\n"
                                   "floor\t5\t3000\tplain.dwg\n");
    auto r = cadhost(dir, "site.dxf", import_script(dir / "frames.qpf", "@OK\n", "20000,0"), support());
    ASSERT_EQ(r.status, 0) << r.output;
    const auto slabs = rows_of(read_model(dir), "SLAB");
    ASSERT_EQ(slabs.size(), 3u) << r.output;
    const double base[3] = {0, 3000, 3000 + 3000 + 2800 + 2900};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(slab_box(slabs[i]), "19900,-100,26100,6100");
        EXPECT_DOUBLE_EQ(std::stod(slabs[i][2]), base[i]);
        EXPECT_DOUBLE_EQ(std::stod(slabs[i][3]), 3000);
    }
}

// A metre drawing gets the millimetre model scaled: a floor 3000 high gives a slab 3 high; an
// opening of a straight (bay) window on an arc wall gives a window as wide as its chord.
TEST_F(FloorImport, MetreDrawingAndBayWindowOnAnArc) {
    fs::path dir = fresh_dir("model", "floor_import_metres");
    empty_site(dir, 6);
    // A half-disc: the straight wall along the x axis and an arc of radius 5000 over it.
    PlanSpec plan;
    WallSpec straight = wall({-5000, 0, 0}, {5000, 0, 0});
    WallSpec arc = wall({5000, 0, 0}, {-5000, 0, 0}, kPi);
    arc.openings = {window(3000, 2000, 900, 1500, TWallOpening::kBayWindow)};
    plan.walls = {straight, arc};
    write_plan(dir / "half.dxf", plan);
    write_text(dir / "half.qpf", "QPF 1\nfloor\t1\t3000\thalf.dwg\n");
    auto r = cadhost(dir, "site.dxf", import_script(dir / "half.qpf", "@OK\n", "0,0"), support());
    ASSERT_EQ(r.status, 0) << r.output;
    const auto rows = read_model(dir);
    const auto slabs = rows_of(rows, "SLAB");
    ASSERT_EQ(slabs.size(), 1u) << r.output;
    EXPECT_NEAR(std::stod(slabs[0][2]), 0, 1e-9);
    EXPECT_NEAR(std::stod(slabs[0][3]), 3, 1e-9);
    const auto windows = rows_of(rows, "WINDOW");
    ASSERT_EQ(windows.size(), 1u) << r.output;
    const double chord = 2 * 5000 * std::sin(2000.0 / 5000 / 2);
    EXPECT_NEAR(std::stod(windows[0][5]), chord * 0.001, 1e-9);
    EXPECT_NEAR(xyz(windows[0][3])[2], 0.9, 1e-9);
}

}  // namespace

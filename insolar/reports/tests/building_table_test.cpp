// TBuildingTable in cadhost on a small site (Beijing, winter solstice): two proposed buildings
// south of the object "A", one existing building, the objects "A" and "C"; TSubObjTbl writes the
// relation table first, whose shading buildings the object table copies. The tables are read back
// by ezdxf (data/read_relation.py) after its audit.
#include "cadhost_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;

// Buildings are closed polylines on SUN_BUILD standing on their elevation with a height
// (thickness) and a name; `units` 4 is millimetres, 6 metres.
std::string prelude(int units) {
    return R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = )" +
           std::to_string(units) + R"(
doc.appids.new("_INSOLAR")
doc.layers.add("SUN_BUILD")
msp = doc.modelspace()

def building(name, x1, y1, x2, y2, base, height):
    p = msp.add_lwpolyline([(x1, y1), (x2, y1), (x2, y2), (x1, y2)], close=True,
                           dxfattribs={"layer": "SUN_BUILD", "thickness": height, "elevation": base})
    p.set_xdata("_INSOLAR", [(1000, name), (1000, "G")])
)";
}

// In millimetres: "1#" (base -3 mm) due south of "A" shades it; "2#" (base 1500) far east; "E"
// existing to the south-west.
const char* kSiteMm = R"(
building("1#", 0, -40000, 30000, -30000, -3, 30000)
building("2#", 100000, -40000, 130000, -30000, 1500, 30000)
building("E", -40000, -30000, -10000, -20000, 0, 30000)
building("A", 0, 0, 30000, 12000, 0, 6000)
building("C", 0, 100000, 30000, 110000, 0, 6000)
doc.saveas("site.dxf")
)";
// In metres: one proposed building on 1.5 m, one existing.
const char* kSiteM = R"(
building("M1", 0, -40, 30, -30, 1.5, 30)
building("M2", -40, -30, -10, -20, 0, 30)
doc.saveas("site.dxf")
)";

const std::string kProposed = "W -1000,-41000 131000,-29000\n\n";
const std::string kExisting = "W -41000,-31000 -9000,-19000\n\n";
const std::string kObjects = "W -1000,-1000 31000,111000\n\n";
const std::string kRelation = "TSubObjTbl\n" + kObjects + "W -50000,-50000 140000,-19000\n\n" +
                              "@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@计算精度=10\n@计算高度=0\n@OK\n"
                              "0,-200000\n";
// On the line under the relation table's title (10 high at the print scale of 100).
const std::string kPickRelation = "0,-201000\n";
const std::string kPoint = "200000,0\n";

struct Table {
    double x = 0, y = 0;
    std::string title, widths, align;
    int rows = 0, columns = 0;
    std::map<std::pair<int, int>, std::string> cells;
    std::string at(int r, int c) const {
        auto it = cells.find({r, c});
        return it == cells.end() ? "?" : it->second;
    }
    std::string column(int c) const {
        std::string out;
        for (int r = 1; r < rows; ++r) out += (r > 1 ? "|" : "") + at(r, c);
        return out;
    }
};

struct Drawing {
    std::vector<std::string> audit;
    std::map<std::string, Table> tables;   // by title
};

Drawing read_tables(const fs::path& dir) {
    auto r = platform::run_command("cd " + quoted(dir) + " && /usr/bin/python3 " +
                                   quoted(fs::path(SUITE_SOURCE_DIR) / "insolar/reports/tests/data/read_relation.py") +
                                   " out.dxf 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    Drawing d;
    Table* t = nullptr;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) {
        auto rest = [&](size_t n) { return line.size() > n ? line.substr(n) : std::string(); };
        if (line.rfind("AUDIT", 0) == 0) d.audit.push_back(line);
        else if (line.rfind("TABLE ", 0) == 0) {
            std::istringstream head(rest(6));
            Table table;
            head >> table.rows >> table.columns;
            std::getline(head >> std::ws, table.title);
            t = &(d.tables[table.title] = table);
        } else if (!t) continue;
        else if (line.rfind("AT ", 0) == 0) std::sscanf(line.c_str(), "AT %lf %lf", &t->x, &t->y);
        else if (line.rfind("WIDTHS ", 0) == 0) t->widths = rest(7);
        else if (line.rfind("ALIGN ", 0) == 0) t->align = rest(6);
        else if (line.rfind("CELL ", 0) == 0) {
            int row = 0, col = 0, used = 0;
            if (std::sscanf(line.c_str(), "CELL %d,%d %n", &row, &col, &used) >= 2)
                t->cells[{row, col}] = line.substr(static_cast<size_t>(used));
        }
    }
    return d;
}

platform::CommandResult run(const fs::path& dir, const std::string& script, bool metres = false) {
    python(dir, prelude(metres ? 6 : 4) + (metres ? kSiteM : kSiteMm));
    fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "support" / "zone.dbf", dir / "config" / "zone.dbf");
    return cadhost(dir, "site.dxf", script);
}

const char* kProposedTitle = "基地内拟建建筑";
const char* kExistingTitle = "基地外参与叠加分析主体建筑";
const char* kObjectTitle = "基地外阴影分析范围内客体建筑";
const char* kRelationTitle = "主客体遮挡关系表";

// With every option on: three tables 60000 apart, base elevations (-3 mm reads 0.00), every
// column centred, and the object table's shading column copied from the picked relation table.
// Without the elevation option the tables stand 50000 apart and only the object table is
// centred. A table whose option is off leaves no gap.
TEST(BuildingTable, TablesSideBySide) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        std::string options;
        bool existing, elevations;
        double step;
    };
    const Case cases[] = {
        {"all options", "", true, true, 60000},
        {"no elevations", "@1364\n", true, false, 50000},
        {"no existing table", "@1363\n", false, true, 60000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("reports", "building_table_sides");
        const std::string script = kRelation + "TBuildingTable\n" + c.options + "@OK\n" + kProposed +
                                   (c.existing ? kExisting : "") + kObjects + kPickRelation + kPoint;
        auto r = run(dir, script);
        ASSERT_EQ(r.status, 0) << r.output;
        Drawing d = read_tables(dir);
        EXPECT_TRUE(d.audit.empty()) << d.audit.front();
        ASSERT_EQ(d.tables.size(), c.existing ? 4u : 3u) << r.output;
        const Table& relation = d.tables[kRelationTitle];
        const Table& proposed = d.tables[kProposedTitle];
        const Table& objects = d.tables[kObjectTitle];
        EXPECT_EQ(proposed.x, 200000);
        EXPECT_EQ(proposed.y, 0);
        if (c.existing) {
            const Table& existing = d.tables[kExistingTitle];
            EXPECT_EQ(existing.x, 200000 + c.step);
            EXPECT_EQ(existing.column(0), "E");
            EXPECT_EQ(existing.column(3), "30.00");
        }
        EXPECT_EQ(objects.x, 200000 + c.step * (c.existing ? 2 : 1));
        EXPECT_EQ(objects.y, 0);

        EXPECT_EQ(proposed.column(0), "1#|2#");
        EXPECT_EQ(proposed.column(3), "30.00|30.00");
        EXPECT_EQ(objects.column(0), "A|C");
        EXPECT_EQ(objects.at(0, 3), "高度(米)");
        const int shading = c.elevations ? 5 : 4;
        ASSERT_EQ(objects.columns, shading + 1);
        EXPECT_EQ(objects.at(0, shading), "对其产生遮挡的建筑编号");
        // The relation table names the objects in the same order.
        EXPECT_EQ(relation.column(0), "A|C");
        EXPECT_EQ(objects.column(shading), relation.column(1));
        EXPECT_NE(relation.column(1).find("1#"), std::string::npos) << relation.column(1);
        if (c.elevations) {
            ASSERT_EQ(proposed.columns, 5);
            EXPECT_EQ(proposed.at(0, 4), "底标高(米)");
            EXPECT_EQ(proposed.column(4), "0.00|1.50");
            EXPECT_EQ(objects.column(4), "0.00|0.00");
            EXPECT_EQ(proposed.widths, "20 20 20 20 20");
            EXPECT_EQ(proposed.align, "4 4 4 4 4");
            EXPECT_EQ(objects.widths, "20 20 20 20 20 60");
            EXPECT_EQ(objects.align, "4 4 4 4 4 4");
        } else {
            EXPECT_EQ(proposed.columns, 4);
            EXPECT_EQ(proposed.align, "- - - -");
            EXPECT_EQ(d.tables[kExistingTitle].align, "- - - -");
            EXPECT_EQ(objects.widths, "20 20 20 20 60");
            EXPECT_EQ(objects.align, "4 4 4 4 4");
        }
    }
}

// All options off: only the point is asked and nothing is made; Enter at the relation table
// prompt leaves the shading column empty; a cancel at any prompt makes no table.
TEST(BuildingTable, PromptsAndCancels) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        std::string script;
        size_t tables;
    };
    const Case cases[] = {
        {"all off", "TBuildingTable\n@1361\n@1362\n@1363\n@1364\n@OK\n" + kPoint, 0},
        {"no relation table", "TBuildingTable\n@1361\n@1363\n@OK\n" + kObjects + "\n" + kPoint, 1},
        {"dialog cancelled", "TBuildingTable\n@CANCEL\n", 0},
        {"selection cancelled", "TBuildingTable\n@ESC\n", 0},
        {"relation pick cancelled", "TBuildingTable\n@1361\n@1363\n@OK\n" + kObjects + "@ESC\n", 0},
        {"point cancelled", "TBuildingTable\n@OK\n" + kProposed + kExisting + kObjects + "\n@ESC\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("reports", "building_table_prompts");
        auto r = run(dir, c.script);
        ASSERT_EQ(r.status, 0) << r.output;
        Drawing d = read_tables(dir);
        EXPECT_TRUE(d.audit.empty()) << d.audit.front();
        EXPECT_EQ(d.tables.size(), c.tables) << r.output;
        if (c.tables) {
            const Table& objects = d.tables[kObjectTitle];
            EXPECT_EQ(objects.column(0), "A|C");
            EXPECT_EQ(objects.column(5), "|");
        }
        if (std::string(c.name) == "all off") {
            EXPECT_EQ(r.output.find("请选择"), std::string::npos) << r.output;
            EXPECT_NE(r.output.find("点取列表位置<退出>:"), std::string::npos) << r.output;
        }
    }
}

// In a metre drawing the tables stand 60 apart and a base of 1.5 reads 1.50.
TEST(BuildingTable, MetreDrawing) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("reports", "building_table_metres");
    auto r = run(dir, "TBuildingTable\n@1362\n@OK\nW -1,-41 31,-29\n\nW -41,-31 -9,-19\n\n200,0\n", /*metres=*/true);
    ASSERT_EQ(r.status, 0) << r.output;
    Drawing d = read_tables(dir);
    EXPECT_TRUE(d.audit.empty()) << d.audit.front();
    ASSERT_EQ(d.tables.size(), 2u) << r.output;
    EXPECT_EQ(d.tables[kProposedTitle].x, 200);
    EXPECT_EQ(d.tables[kProposedTitle].column(4), "1.50");
    EXPECT_EQ(d.tables[kProposedTitle].column(3), "30.00");
    EXPECT_EQ(d.tables[kExistingTitle].x, 260);
    EXPECT_EQ(d.tables[kExistingTitle].column(4), "0.00");
}

// Every table prints at the drawing's scale as the window tables do (print scale 100): cell texts
// 3.5 and titles 7 on paper stand 350 and 700 high in millimetres and 0.35 and 0.7 in metres, as
// the plain copy's texts read back by ezdxf show. Plotted at 0.05 pixel a millimetre (17.5-pixel
// text), no text of the relation and object tables runs over a cell border.
TEST(BuildingTable, TablesPrintAtTheDrawingsScale) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const bool pil = std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
    for (const bool metres : {false, true}) {
        SCOPED_TRACE(metres ? "metres" : "millimetres");
        const double u = metres ? 0.001 : 1.0;
        auto n = [&](double v) {
            char text[32];
            std::snprintf(text, sizeof text, "%.9g", v * u);
            return std::string(text);
        };
        auto pt = [&](double x, double y) { return n(x) + "," + n(y); };
        fs::path dir = fresh_dir("reports", metres ? "table_scale_m" : "table_scale_mm");
        python(dir, prelude(metres ? 6 : 4) + "U = " + n(1) + R"(
for name, x1, y1, x2, y2, base, height in (("1#", 0, -40000, 30000, -30000, -3, 30000),
                                           ("E", -40000, -30000, -10000, -20000, 0, 30000),
                                           ("A", 0, 0, 30000, 12000, 0, 6000)):
    building(name, x1 * U, y1 * U, x2 * U, y2 * U, base * U, height * U)
doc.saveas("site.dxf")
)");
        fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "support" / "zone.dbf", dir / "config" / "zone.dbf");
        const std::string objects = "W " + pt(-1000, -1000) + " " + pt(31000, 13000) + "\n\n";
        const std::string script =
            "TSubObjTbl\n" + objects + "W " + pt(-50000, -50000) + " " + pt(40000, -19000) + "\n\n" +
            "@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@计算高度=0\n@OK\n" + pt(0, -200000) + "\n" +
            "TBuildingTable\n@OK\nW " + pt(-1000, -41000) + " " + pt(31000, -29000) + "\n\nW " + pt(-41000, -31000) + " " +
            pt(-9000, -19000) + "\n\n" + objects + pt(0, -201000) + "\n" + pt(200000, 0) + "\n";
        auto r = cadhost(dir, "site.dxf", script, {}, "--plain plain.dxf");
        ASSERT_EQ(r.status, 0) << r.output;
        Drawing d = read_tables(dir);
        EXPECT_TRUE(d.audit.empty()) << d.audit.front();
        ASSERT_EQ(d.tables.size(), 4u) << r.output;
        EXPECT_NE(d.tables[kObjectTitle].column(5).find("1#"), std::string::npos) << d.tables[kObjectTitle].column(5);

        // The texts of the plain copy: every one is a table's.
        const std::string heights = python(dir, R"(
doc = ezdxf.readfile("plain.dxf")
titles = {"主客体遮挡关系表", "基地内拟建建筑", "基地外参与叠加分析主体建筑", "基地外阴影分析范围内客体建筑"}
seen = set()
for t in doc.modelspace().query("TEXT"):
    kind = "title" if t.dxf.text in titles else "cell"
    seen.add("%s %.6g" % (kind, t.dxf.height / )" + n(1) + R"())
print(sorted(seen))
print("audit", len(doc.audit().errors))
)");
        EXPECT_NE(heights.find("['cell 350', 'title 700']\n"), std::string::npos) << heights;
        EXPECT_NE(heights.find("audit 0\n"), std::string::npos) << heights;

        if (!pil) continue;
        fs::copy_file(dir / "out.dxf", dir / "tables.dxf", fs::copy_options::overwrite_existing);
        // The relation table: 95 wide and 10 + 2 x 7 high on paper from (0,-200000); the object
        // table: 5 x 20 + 60 wide and 10 + 2 x 7 high from (320000,0).
        struct Window {
            const char* name;
            double x0, y0, x1, y1;
            const char* columns;
        } windows[] = {{"relation", -500, -203000, 10000, -199500, "columns 3 "},
                       {"objects", 319500, -3000, 336500, 500, "columns 7 "}};
        for (const Window& w : windows) {
            SCOPED_TRACE(w.name);
            const std::string size = std::to_string(std::lround((w.x1 - w.x0) / 20)) + "x" +
                                      std::to_string(std::lround((w.y1 - w.y0) / 20));
            auto plot = platform::run_command(cadhost_command(
                dir, "tables.dxf", "", {},
                "--plot table.png --plot-size " + size + " --plot-window " + pt(w.x0, w.y0) + "," + pt(w.x1, w.y1)));
            ASSERT_EQ(plot.status, 0) << plot.output;
            auto cells = platform::run_command(
                "cd " + quoted(dir) + " && /usr/bin/python3 " +
                quoted(fs::path(SUITE_SOURCE_DIR) / "insolar/analysis/tests/data/table_text_in_cells.py") + " table.png 2>&1");
            ASSERT_EQ(cells.status, 0) << cells.output;
            EXPECT_NE(cells.output.find(w.columns), std::string::npos) << cells.output;
            EXPECT_NE(cells.output.find(" crossings 0\n"), std::string::npos) << cells.output;
        }
    }
}

}  // namespace

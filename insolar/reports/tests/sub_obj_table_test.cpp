// TSubObjTbl in cadhost on a small site in millimetres (Beijing, winter solstice, 9:00 to 15:00):
// the object "A" with tall subjects to its south and south-west, one due north, one far east and
// one named "a"; the table is read back by ezdxf (data/read_relation.py) and by the kernel's own
// DXF reader with ReadShadingTableRow.
#include "cadhost_run.h"

#include "insolar/core/model_shadow.h"

#include "nexcore/entity_base.h"
#include "nexcore/sheet.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;

// Buildings are closed polylines on SUN_BUILD with a height (thickness) and a name.
const char* kPrelude = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.appids.new("_INSOLAR")
doc.layers.add("SUN_BUILD")
msp = doc.modelspace()

def building(name, x1, y1, x2, y2, height):
    p = msp.add_lwpolyline([(x1, y1), (x2, y1), (x2, y2), (x1, y2)], close=True,
                           dxfattribs={"layer": "SUN_BUILD", "thickness": height})
    p.set_xdata("_INSOLAR", [(1000, name), (1000, "G")])
)";

// At 39°54' N on the winter solstice the sun stands at most 26.65° high (noon) and 14.0° at
// 9:00 and 15:00, 42° from south: a 30 m subject casts at least 59.8 m of shadow, at most 120 m,
// reaching at most 89 m north of its north face; a 6 m one at most 18 m.
// - "E" (drawn first), 30 m, south-west of "A": at 15:00 its shadow runs 80 m east and 89 m
//   north, over the west part of "A".
// - "B", 30 m, 30 m due south of "A": its noon shadow (59.8 m) covers "A".
// - "a", 30 m, 10 m south of "A": it would shade it, but it bears A's name.
// - "C", 6 m, 88 m north of "A" and 70 m beyond the reach of any southern shadow: an object
//   that nothing shades, and a subject that shades nothing.
// - "D", 30 m, 470 m east: beyond any shadow.
// - "0": a closed outline of no area far west, an object without a plan region.
const char* kSite = R"(
building("E", -40000, -30000, -10000, -20000, 30000)
building("B", 0, -40000, 30000, -30000, 30000)
building("a", 0, -15000, 30000, -10000, 30000)
building("A", 0, 0, 30000, 12000, 6000)
building("C", 0, 100000, 30000, 110000, 6000)
building("D", 500000, 0, 530000, 12000, 30000)
p = msp.add_lwpolyline([(-300000, 0), (-290000, 0), (-280000, 0)], close=True,
                       dxfattribs={"layer": "SUN_BUILD", "thickness": 9000})
p.set_xdata("_INSOLAR", [(1000, "0"), (1000, "G")])
doc.saveas("site.dxf")
)";

// Objects "0", "A" and "C"; subjects everything but "0".
const std::string kObjects = "W -1000,-1000 31000,111000\nW -301000,-1000 -279000,1000\n\n";
const std::string kSubjects = "W -50000,-50000 540000,120000\n\n";
const std::string kDialog = "@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@计算精度=10\n@计算高度=0\n@OK\n";
const std::string kPoint = "0,-200000\n";
const std::string kRun = "TSubObjTbl\n" + kObjects + kSubjects + kDialog + kPoint;
const char* kQuestion = "是否生成主客体关系核对图";
const char* kNoRegion = "无法创建投影区域，请检查模型!";

struct Drawing {
    std::vector<std::string> audit, entities;   // entities: the regions, "REGION layer colour"
    bool table = false;
    int rows = 0, columns = 0;
    std::string title, widths, styles;
    std::map<std::pair<int, int>, std::string> cells;
    std::string at(int r, int c) const {
        auto it = cells.find({r, c});
        return it == cells.end() ? "?" : it->second;
    }
};

Drawing read_drawing(const fs::path& dir) {
    auto r = platform::run_command("cd " + quoted(dir) + " && /usr/bin/python3 " +
                                   quoted(fs::path(SUITE_SOURCE_DIR) / "insolar/reports/tests/data/read_relation.py") +
                                   " out.dxf 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    Drawing d;
    std::istringstream in(r.output);
    bool mine = false;   // the lines belong to a relation table (other tables are skipped)
    for (std::string line; std::getline(in, line);) {
        auto rest = [&](size_t n) { return line.size() > n ? line.substr(n) : std::string(); };
        if (line.rfind("AUDIT", 0) == 0) d.audit.push_back(line);
        else if (line.rfind("REGION ", 0) == 0) d.entities.push_back(line);
        else if (line.rfind("TABLE ", 0) == 0) {
            std::istringstream head(rest(6));
            int rows = 0, columns = 0;
            std::string title;
            head >> rows >> columns;
            std::getline(head >> std::ws, title);
            mine = title == "主客体遮挡关系表";
            if (mine) {
                d.rows = rows;
                d.columns = columns;
                d.title = title;
                d.table = true;
            }
        } else if (!mine) continue;
        else if (line.rfind("WIDTHS ", 0) == 0) d.widths = rest(7);
        else if (line.rfind("STYLES ", 0) == 0) d.styles = rest(7);
        else if (line.rfind("CELL ", 0) == 0) {
            int row = 0, col = 0, used = 0;
            if (std::sscanf(line.c_str(), "CELL %d,%d %n", &row, &col, &used) >= 2)
                d.cells[{row, col}] = line.substr(static_cast<size_t>(used));
        }
    }
    return d;
}

/// Runs the site through cadhost with `script`; `config` (when given) becomes config.ini. The
/// place database comes from the suite's support folder.
platform::CommandResult run(const fs::path& dir, const std::string& script, const std::string& config = {}) {
    python(dir, std::string(kPrelude) + kSite);
    fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "support" / "zone.dbf", dir / "config" / "zone.dbf");
    if (!config.empty()) write_text(dir / "config" / "config.ini", config);
    return cadhost(dir, "site.dxf", script);
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

const std::string kAdvanced = "[分析/高级设置/遮挡分析]\n是否启用高级遮挡=1\n";

std::string narrow(const wchar_t* text) {
    std::string out;
    for (const wchar_t* p = text; *p; ++p) {
        const auto c = static_cast<unsigned>(*p);
        if (c < 0x80) out += static_cast<char>(c);
        else if (c < 0x800) out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        else
            out += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (c & 0x3F))};
    }
    return out;
}

// The table lists the shading subjects in label order, leaves the unshaded object empty and
// names the object without a plan region; under the shadow test alone (no flags) and under the
// range test alone (advanced) the answer is the same on this site.
TEST(SubObjTbl, TableListsTheSubjectsThatShadeEachObject) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        std::string config, answer;
    };
    const Case cases[] = {
        {"shadow test alone", "", ""},
        {"range test alone", kAdvanced, "N\n"},
        {"range then shadow", "[分析/高级设置/遮挡分析]\n是否限定最大客体范围=1\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("reports", "subobjtbl_table");
        auto r = run(dir, kRun + c.answer, c.config);
        ASSERT_EQ(r.status, 0) << r.output;
        Drawing d = read_drawing(dir);
        ASSERT_TRUE(d.table) << r.output;
        EXPECT_TRUE(d.audit.empty()) << d.audit.front();
        EXPECT_EQ(d.title, "主客体遮挡关系表");
        EXPECT_EQ(d.rows, 4);
        EXPECT_EQ(d.columns, 2);
        EXPECT_EQ(d.widths, "15 80");
        EXPECT_EQ(d.styles.substr(d.styles.find(' ') + 1), "3 3 3");
        EXPECT_EQ(d.at(0, 0), "客体编号");
        EXPECT_EQ(d.at(0, 1), "遮挡主体");
        EXPECT_EQ(d.at(1, 0), "0");
        EXPECT_EQ(d.at(1, 1), kNoRegion);
        EXPECT_EQ(d.at(2, 0), "A");
        EXPECT_EQ(d.at(2, 1), "B, E") << r.output;
        EXPECT_EQ(d.at(3, 0), "C");
        EXPECT_EQ(d.at(3, 1), "");
        EXPECT_TRUE(d.entities.empty());
        // Whole seconds of the wall clock.
        EXPECT_TRUE(std::regex_search(r.output, std::regex("\n共耗时[0-9]+秒；"))) << r.output;
        EXPECT_EQ(count(r.output, kQuestion), c.config == kAdvanced ? 1u : 0u) << r.output;
    }
}

// The table read back through the kernel's DXF reader gives every row to ReadShadingTableRow.
TEST(SubObjTbl, RowsReadBackAfterADxfRoundTrip) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("reports", "subobjtbl_roundtrip");
    auto r = run(dir, kRun);
    ASSERT_EQ(r.status, 0) << r.output;
    VskSubExport::RegisterEntityClasses();
    auto db = platform::host::read_dxf_file((dir / "out.dxf").string());
    ASSERT_TRUE(db) << db.error().message;
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, (*db)->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    const auto ids = ms->host_entities();
    ms->close();
    const TDbSheet* sheet = nullptr;
    AcDbEntity* entity = nullptr;
    for (const AcDbObjectId& id : ids) {
        ASSERT_EQ(acdbOpenAcDbEntity(entity, id, AcDb::kForRead), Acad::eOk);
        if ((sheet = dynamic_cast<TDbSheet*>(entity))) break;
        entity->close();
    }
    ASSERT_NE(sheet, nullptr);
    // Paper widths 15 and 80, printed at the drawing's scale of 100.
    EXPECT_EQ(sheet->GetColumnWidth(0, 1), 15);
    EXPECT_EQ(sheet->GetColumnWidth(1, 1), 80);
    EXPECT_EQ(sheet->GetColumnWidth(0, 0), 1500);
    EXPECT_EQ(sheet->GetColumnWidth(1, 0), 8000);
    // The reader splits at full-width commas too, so the message reads as two items.
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"0", {"无法创建投影区域", "请检查模型!"}}, {"A", {"B", "E"}}, {"C", {}}};
    ASSERT_EQ(sheet->GetRowNum(), 4);
    for (int i = 0; i < 3; ++i) {
        TObjectSubjectRel row;
        ASSERT_EQ(ReadShadingTableRow(row, *sheet, i + 1), 1);
        EXPECT_EQ(narrow(row.ObjectName), expected[i].first);
        std::vector<std::string> subjects;
        for (int k = 0; k < row.Subjects.Length(); ++k) subjects.push_back(narrow(row.Subjects[k]));
        EXPECT_EQ(subjects, expected[i].second);
    }
    entity->close();
}

// The check drawing: Yes leaves yellow plan regions and green range regions on the shadow layer,
// and the next run in the same session offers Yes; a cancel keeps the table, draws nothing and
// keeps the old default.
TEST(SubObjTbl, CheckDrawingAndItsRememberedAnswer) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        std::string answers;
        bool regions;
        std::vector<std::string> defaults;   // the default offered by each question
    };
    const Case cases[] = {
        {"yes, then Enter takes yes", "Y\n", true, {"<N>", "<Y>"}},
        {"cancel keeps no", "@ESC\n", false, {"<N>", "<N>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("reports", "subobjtbl_check");
        // The second run answers Enter: it takes the offered default.
        auto r = run(dir, kRun + c.answers + kRun + "\n", kAdvanced);
        ASSERT_EQ(r.status, 0) << r.output;
        std::vector<std::string> offered;
        for (size_t at = r.output.find(kQuestion); at != std::string::npos; at = r.output.find(kQuestion, at + 1)) {
            const size_t open = r.output.find('<', at);
            offered.push_back(r.output.substr(open, 3));
        }
        EXPECT_EQ(offered, c.defaults) << r.output;
        Drawing d = read_drawing(dir);
        ASSERT_TRUE(d.table);
        EXPECT_TRUE(d.audit.empty()) << d.audit.front();
        std::map<std::string, int> regions;
        for (const auto& e : d.entities) ++regions[e];
        if (c.regions) {
            // Both runs draw (the second takes Yes): "A" and "C" have plan regions; the range
            // regions are those of the five subject models ("a" and "A" make one, as names
            // are compared ignoring case).
            EXPECT_EQ(regions["REGION SUN_SHADOW 2"], 4) << r.output;
            EXPECT_EQ(regions["REGION SUN_SHADOW 3"], 10) << r.output;
            EXPECT_EQ(regions.size(), 2u);
        } else {
            EXPECT_TRUE(regions.empty());
        }
    }
}

// A break after the first row, or a cancel at any input before the tests, leaves the drawing as
// it was: no table, no question.
TEST(SubObjTbl, BreakAndCancelLeaveTheDrawingUnchanged) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Case {
        const char* name;
        std::string script;
    };
    const Case cases[] = {
        {"break during the second row", kRun + "@BREAK\n"},
        {"cancel at the objects", "TSubObjTbl\n@ESC\n"},
        {"cancel at the subjects", "TSubObjTbl\n" + kObjects + "@ESC\n"},
        {"no named building among the objects", "TSubObjTbl\nW 1000000,1000000 1100000,1100000\n\n"},
        {"cancel in the dialog", "TSubObjTbl\n" + kObjects + kSubjects + "@CANCEL\n"},
        {"cancel at the point", "TSubObjTbl\n" + kObjects + kSubjects + kDialog + "@ESC\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("reports", "subobjtbl_cancel");
        auto r = run(dir, c.script, kAdvanced);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(dump(dir, "out.dxf"), dump(dir, "site.dxf")) << r.output;
        EXPECT_EQ(r.output.find(kQuestion), std::string::npos);
        EXPECT_EQ(r.output.find("共耗时"), std::string::npos);
    }
}

// The bundled sample: samples/road.scr, then samples/shading.scr, as scripts/demo runs them.
TEST(SubObjTbl, SampleShadingNamesTheBuildingsInFrontOfThree) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const fs::path source(SUITE_SOURCE_DIR);
    fs::path dir = fresh_dir("reports", "sample_shading");
    fs::copy_file(source / "samples/road.dxf", dir / "road.dxf");
    auto read = [&](const char* name) {
        std::ifstream in(source / "samples" / name);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    auto r = cadhost(dir, "road.dxf", read("road.scr") + read("shading.scr"), source / "support");
    ASSERT_EQ(r.status, 0) << r.output;
    Drawing d = read_drawing(dir);
    ASSERT_TRUE(d.table) << r.output;
    EXPECT_TRUE(d.audit.empty()) << d.audit.front();
    ASSERT_EQ(d.rows, 6);
    // The 54 m tower 1# stands 28 m south of 3#; the 33 m 2# 29 m south of 4#.
    const std::vector<std::string> names = {"1#", "2#", "3#", "4#", "5#"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d.at(i + 1, 0), names[i]);
    EXPECT_NE(d.at(3, 1).find("1#"), std::string::npos) << d.at(3, 1);
    EXPECT_EQ(d.at(3, 1).find("3#"), std::string::npos) << d.at(3, 1);
    EXPECT_NE(d.at(4, 1).find("2#"), std::string::npos) << d.at(4, 1);
    EXPECT_EQ(d.at(1, 1), "") << r.output;
}

}  // namespace

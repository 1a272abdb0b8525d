// TSunReport and TSunReportJin in cadhost on the road of samples/road.scr (built once here): the
// object buildings 3# and 4# with their windows, the existing 5#, the proposed 1# and 2#; for the
// picked-tables path the road also gets the relation table of samples/shading.scr and the window
// tables of samples/approval.scr. The documents are read back by python-docx and LibreOffice.
#include "platform/host_run.h"
#include "word_docs.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using insolar_test::cadhost;
using insolar_test::fresh_dir;
using insolar_test::read_file;
using insolar_test::write_file;
using word_test::Docx;
using word_test::read_docx;
namespace fs = std::filesystem;

const fs::path kSource = SUITE_SOURCE_DIR;
const char* kGeneric = "通用日照分析报告模板.dotx";
const char* kTianjin = "天津日照分析报告模板.dotx";

/// A support folder in `dir` with the place database, the window blocks and `templates` (from
/// the repository's support folder, under the names given).
fs::path support(const fs::path& dir, const std::vector<std::pair<std::string, std::string>>& templates) {
    const fs::path s = dir / "support";
    fs::create_directories(s);
    for (const char* f : {"zone.dbf", "_SUNWD.dxf", "_SUNPT.dxf"}) fs::copy_file(kSource / "support" / f, s / f);
    for (const auto& [from, to] : templates) fs::copy_file(kSource / "support" / from, s / to);
    return s;
}

/// The road after samples/road.scr, and after shading.scr and approval.scr too (`tables`), made
/// once a test program and copied into `dir` as road.dxf. Its folder is named after the test that
/// asks first, since ctest runs the tests side by side, each in a program of its own.
void road(const fs::path& dir, bool tables = false) {
    static fs::path made[2];
    fs::path& out = made[tables ? 1 : 0];
    if (out.empty()) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const fs::path folder =
            fresh_dir("sunreport", std::string("road-") + test->test_suite_name() + "-" + test->name());
        const fs::path s = support(folder, {});
        const std::pair<const char*, const char*> steps[] = {
            {"road.scr", "road.dxf"}, {"shading.scr", "road-shading.dxf"}, {"approval.scr", "road-tables.dxf"}};
        std::string input = (kSource / "samples/road.dxf").string();
        for (const auto& [script, output] : steps) {
            auto r = cadhost(folder, "--load insolar " + insolar_test::q(input) + " --out " + output,
                             read_file(kSource / "samples" / script), s);
            ASSERT_EQ(r.status, 0) << r.out;
            input = (folder / output).string();
            if (!tables) break;
        }
        out = fs::path(input);
    }
    fs::copy_file(out, dir / "road.dxf");
}

std::vector<std::string> docx_files(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".docx") out.push_back(e.path().filename().string());
    return out;
}

// The report dialog: place 北京, winter solstice, one hour; `existing` is the option to take the
// analysis results from the drawing, `count` the count lines.
std::string dialog(bool existing, bool count, const std::string& more = "") {
    return std::string("@1300=") + (existing ? "1" : "0") + "\n@1301=" + (count ? "1" : "0") +
           "\n@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n" + more + "@OK\n";
}
const std::string kObjects = "W -1000,39000 91000,55000\n\n";     // 3#, 4#
const std::string kExisting = "W 97000,39000 114000,65000\n\n";   // 5#
const std::string kProposed = "W -1000,-1000 107000,14000\n\n";   // 1#, 2#
const std::string kSelections = kObjects + kExisting + kProposed;

/// The texts of a table's column `c` from row `first`, "|" between.
std::string column(const Docx& d, int t, int c, int first = 1) {
    std::string out;
    for (const auto& [pos, line] : d.cells(t)) {
        if (pos.second != c || pos.first < first) continue;
        std::string text = line.substr(line.find('|') + 1);
        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
        out += (pos.first == first ? "" : "|") + text;
    }
    return out;
}
/// A cell's colour field ("FF0000" red, "FFFF00" yellow, "-" none).
std::string colour(const Docx& d, int t, int r, int c) {
    std::istringstream in(d.cells(t)[{r, c}]);
    std::string field;
    for (int k = 0; k < 9 && in >> field;) ++k;
    return field;
}

/// Runs the script in a fresh folder with the road and `templates`.
struct ReportRun {
    fs::path dir;
    insolar_test::HostRun host;
};
ReportRun report(const std::string& name, const std::string& script,
           const std::vector<std::pair<std::string, std::string>>& templates = {{kGeneric, kGeneric}},
           bool tables = false) {
    ReportRun r;
    r.dir = fresh_dir("sunreport", name);
    road(r.dir, tables);
    r.host = cadhost(r.dir, "--load insolar road.dxf --out out.dxf", script, support(r.dir, templates));
    return r;
}

// The whole report from the generic template: the object names, the building lists, the
// shading table and a window table per object building with its count line, which a recount of
// the table's red and yellow cells in the document confirms. LibreOffice lays it out.
TEST(SunReport, FillsTheBookmarksOfTheGenericTemplate) {
    ReportRun r = report("generic", "TSunReport\n" + dialog(false, true) + "@YES\n" + kSelections);
    ASSERT_EQ(r.host.status, 0) << r.host.out;
    EXPECT_NE(r.host.out.find("没有发现 北京日照分析报告模板.dotx 文件！\n是否以通用日照报告样式输出?"), std::string::npos)
        << r.host.out;
    ASSERT_EQ(docx_files(r.dir), std::vector<std::string>{"日照分析报告1.docx"}) << r.host.out;
    EXPECT_NE(r.host.out.find((r.dir / "日照分析报告1.docx").string()), std::string::npos) << r.host.out;
    Docx d = read_docx(r.dir / "日照分析报告1.docx");
    ASSERT_TRUE(d.ok) << d.output;

    const auto paragraphs = d.of("P ");
    auto has = [&](const std::string& text) {
        for (const auto& p : paragraphs)
            if (p.size() >= text.size() && p.compare(p.size() - text.size(), text.size(), text) == 0) return true;
        return false;
    };
    EXPECT_TRUE(has("| 3#、4#")) << d.output;
    // The report is titled as what it is, named after it rather than after its template.
    ASSERT_FALSE(paragraphs.empty());
    EXPECT_TRUE(paragraphs.front().ends_with("| 日照分析报告")) << paragraphs.front();
    EXPECT_EQ(d.output.find("模板"), std::string::npos) << d.output;
    ASSERT_EQ(d.of("T ").size(), 5u) << d.output;
    EXPECT_EQ(column(d, 0, 0), "1#|2#");
    EXPECT_EQ(column(d, 0, 3), "54.00|33.00");
    EXPECT_EQ(column(d, 1, 0), "5#");
    EXPECT_EQ(column(d, 2, 0, 0), "编号(名称)|3#|4#");
    EXPECT_EQ(column(d, 2, 4, 0), "对其产生遮挡的建筑编号|1#, 2#|1#, 2#, 5#");
    // Window tables in label order, titled, each followed by its count line.
    std::vector<std::string> titles, counts;
    for (const auto& p : paragraphs) {
        if (p.find("楼窗分析表") != std::string::npos) titles.push_back(p.substr(p.find("| ") + 2));
        if (p.find("建设前：") != std::string::npos) counts.push_back(p.substr(p.find("| ") + 2));
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"3#楼窗分析表", "4#楼窗分析表"}));
    ASSERT_EQ(counts.size(), 2u);
    for (int t = 3; t < 5; ++t) {
        SCOPED_TRACE(t);
        // Household, window position, floor; floors fold into ranges.
        EXPECT_EQ(column(d, t, 0, 0).substr(0, std::string("分户编号").size()), "分户编号");
        int a = 0, b = 0, c = 0;
        const auto cells = d.cells(t);
        for (const auto& [pos, line] : cells) {
            if (pos.second != 2 || pos.first < 2) continue;
            const std::string floor = line.substr(line.find("| ") + 2);
            const size_t sep = floor.find("～");
            const int n = sep == std::string::npos ? 1 : 1 + std::stoi(floor.substr(sep + 3)) - std::stoi(floor);
            if (colour(d, t, pos.first, 5) == "FF0000") a += n;
            if (colour(d, t, pos.first, 7) == "FF0000") b += n;
            if (colour(d, t, pos.first, 7) == "FFFF00") c += n;
        }
        EXPECT_EQ(counts[static_cast<size_t>(t - 3)], "建设前：" + std::to_string(a) + "个，建设后：" +
                                                         std::to_string(b + c) + "个，恶化：" + std::to_string(c) +
                                                         "个，增加：" + std::to_string(b + c - a) + "个");
        EXPECT_GT(b + c, 0);
    }
    if (!word_test::have_libreoffice()) GTEST_SKIP() << "LibreOffice is not installed";
    std::string why;
    const std::string text = word_test::libreoffice_text(r.dir / "日照分析报告1.docx", r.dir / "lo", why);
    EXPECT_NE(text.find("4#楼窗分析表"), std::string::npos) << why;
    EXPECT_NE(text.find("对其产生遮挡的建筑编号"), std::string::npos) << why;
}

// The template of the place first; the generic one after Yes; No, or no generic template, or a
// template that is no package ends without a document.
TEST(SunReport, TemplateLookup) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> templates;
        std::string answer;
        const char* document;   // null: none
        const char* message;
    };
    const Case cases[] = {
        {"the place's own", {{kGeneric, "北京日照分析报告模板.dotx"}}, "", "北京日照分析报告1.docx", nullptr},
        {"generic after yes", {{kGeneric, kGeneric}}, "@YES\n", "日照分析报告1.docx", nullptr},
        {"no", {{kGeneric, kGeneric}}, "@NO\n", nullptr, nullptr},
        {"no generic template", {}, "@YES\n", nullptr, "对不起，没有发现 通用日照分析报告模板.dotx 文件！"},
        {"no package", {{"zone.dbf", kGeneric}}, "@YES\n", nullptr, "通用日照分析报告模板.dotx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A run that ends at the template gets no selections (they would be read as commands).
        const bool selects = c.document != nullptr || std::string(c.name) == "no package";
        ReportRun r = report("lookup", "TSunReport\n" + dialog(false, false) + c.answer + (selects ? kSelections : ""),
                             c.templates);
        ASSERT_EQ(r.host.status, 0) << r.host.out;
        EXPECT_EQ(docx_files(r.dir), c.document ? std::vector<std::string>{c.document} : std::vector<std::string>{})
            << r.host.out;
        if (c.message) {
            EXPECT_NE(r.host.out.rfind(c.message), std::string::npos) << r.host.out;
        }
        // The selections come only after a template was found.
        EXPECT_EQ(r.host.out.find("选择待分析的客体建筑") != std::string::npos, selects) << r.host.out;
    }
}

// An object building also selected as existing leaves the existing list silently; a proposed one
// also existing stops the report; without existing buildings OLD_TABLE stays unfilled.
TEST(SunReport, OverlappingSelections) {
    struct Case {
        const char* name;
        std::string selections;
        size_t tables;   // building lists and shading table; 0: no document
        const char* existing;
    };
    const Case cases[] = {
        {"object 4# also existing", kObjects + "W 59000,39000 114000,65000\n\n" + kProposed, 3, "5#"},
        {"no existing", kObjects + "\n" + kProposed, 2, nullptr},
        {"proposed 2# also existing", kObjects + "W 69000,-1000 114000,65000\n\n" + kProposed, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Picked window tables, none picked: only the lists and the shading table are written.
        ReportRun r = report("overlap", "TSunReport\n" + dialog(false, false) + "@YES\n" + c.selections);
        ASSERT_EQ(r.host.status, 0) << r.host.out;
        const bool stopped = c.tables == 0;
        EXPECT_EQ(r.host.out.find("选择的已建建筑与拟建主体建筑重复，命令不能继续执行！") != std::string::npos, stopped)
            << r.host.out;
        if (stopped) {
            EXPECT_TRUE(docx_files(r.dir).empty());
            continue;
        }
        Docx d = read_docx(r.dir / "日照分析报告1.docx");
        ASSERT_TRUE(d.ok) << d.output;
        ASSERT_EQ(d.of("T ").size(), c.tables + 2) << d.output;
        if (c.existing) {
            EXPECT_EQ(column(d, 1, 0), c.existing);
        }
        EXPECT_EQ(column(d, static_cast<int>(c.tables) - 1, 0), "3#|4#");
    }
}

/// Pick points for the window tables of 3# and 4# in the drawing: a point on each table's left
/// edge, read from its location.
std::map<std::string, std::string> table_picks(const fs::path& dxf) {
    auto r = platform::run_command("/usr/bin/python3 " +
                                   insolar_test::q(kSource / "insolar/reports/tests/data/read_relation.py") + " " +
                                   insolar_test::q(dxf) + " 2>&1");
    std::map<std::string, std::string> picks;
    std::istringstream in(r.output);
    std::string title;
    for (std::string line; std::getline(in, line);) {
        int rows = 0, columns = 0, used = 0;
        double x = 0, y = 0;
        if (std::sscanf(line.c_str(), "TABLE %d %d %n", &rows, &columns, &used) == 2) title = line.substr(static_cast<size_t>(used));
        if (std::sscanf(line.c_str(), "AT %lf %lf", &x, &y) == 2)
            picks[title] = std::to_string(x) + "," + std::to_string(y - 1500) + "\n";
    }
    return picks;
}

// With the results taken from the drawing: the relation table and the window tables are picked;
// the tables come out in the label order of their titles whatever the pick order, and the
// drawing is unchanged. A cancelled pick writes nothing; an empty one no window tables; a break
// while the tables are written leaves no document.
TEST(SunReport, TablesFromTheDrawing) {
    const fs::path probe = fresh_dir("sunreport", "probe");
    road(probe, /*tables=*/true);
    auto picks = table_picks(probe / "road.dxf");
    ASSERT_EQ(picks.count("3#楼窗分析表"), 1u);
    ASSERT_EQ(picks.count("4#楼窗分析表"), 1u);
    // The shading names of the drawing's relation table, row by row.
    std::string relation;
    {
        auto tables = platform::run_command("/usr/bin/python3 " +
                                            insolar_test::q(kSource / "insolar/reports/tests/data/read_relation.py") +
                                            " " + insolar_test::q(probe / "road.dxf") + " 2>&1");
        std::istringstream in(tables.output);
        bool mine = false;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("TABLE ", 0) == 0) mine = line.find("主客体遮挡关系表") != std::string::npos;
            int row = 0, col = 0, used = 0;
            if (mine && std::sscanf(line.c_str(), "CELL %d,%d %n", &row, &col, &used) >= 2 && row > 0 && col == 1)
                relation += (relation.empty() && row == 1 ? "" : "|") + line.substr(static_cast<size_t>(used));
        }
    }
    // The relation table of shading.scr lists all five buildings.
    const std::string head = "TSunReport\n" + dialog(true, true) + "@YES\nW -1000,-1000 115000,66000\n\n\n" +
                             kProposed + "125000,59000\n";
    struct Case {
        const char* name;
        std::string pick;
        int analysis;   // window tables written; -1: no document
    };
    const Case cases[] = {
        {"4# then 3#", picks["4#楼窗分析表"] + picks["3#楼窗分析表"] + "\n", 2},
        {"nothing picked", "\n", 0},
        {"pick cancelled", "@ESC\n", -1},
        {"break while writing", picks["3#楼窗分析表"] + "\n@BREAK\n", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportRun r = report("existing", head + c.pick, {{kGeneric, kGeneric}}, /*tables=*/true);
        ASSERT_EQ(r.host.status, 0) << r.host.out;
        EXPECT_NE(r.host.out.find("选择图中已有楼窗分析表<取消>:"), std::string::npos) << r.host.out;
        // The drawing keeps its tables as they were.
        EXPECT_EQ(table_picks(r.dir / "out.dxf"), picks);
        auto dump = [](const fs::path& f) {
            return platform::run_command("/usr/bin/python3 " +
                                         insolar_test::q(kSource / "insolar/model/tests/data/dump_drawing.py") + " " +
                                         insolar_test::q(f) + " 2>&1")
                .output;
        };
        EXPECT_EQ(dump(r.dir / "out.dxf"), dump(r.dir / "road.dxf"));
        if (c.analysis < 0) {
            EXPECT_TRUE(docx_files(r.dir).empty()) << r.host.out;
            continue;
        }
        Docx d = read_docx(r.dir / "日照分析报告1.docx");
        ASSERT_TRUE(d.ok) << d.output;
        std::vector<std::string> titles;
        for (const auto& p : d.of("P "))
            if (p.find("楼窗分析表") != std::string::npos) titles.push_back(p.substr(p.find("| ") + 2));
        EXPECT_EQ(titles.size(), static_cast<size_t>(c.analysis));
        if (c.analysis == 2) {
            EXPECT_EQ(titles, (std::vector<std::string>{"3#楼窗分析表", "4#楼窗分析表"}));
        }
        // No existing buildings: the proposed list, then the shading table copied from the drawing's.
        EXPECT_EQ(column(d, 1, 0), "1#|2#|3#|4#|5#");
        EXPECT_EQ(column(d, 1, 4), relation);
    }
}

// A dialog step of 5 minutes: the shading relation is decided at 10 (its steps before sunrise are
// reported at whole ten minutes), the window tables sampled at 5 (they differ from a run at 10).
TEST(SunReport, RelationAtTenMinutesWindowsAtTheDialogStep) {
    std::string periods[2];
    for (int k = 0; k < 2; ++k) {
        const std::string step = k == 0 ? "5" : "10";
        ReportRun r = report("steps", "TSunReport\n" + dialog(false, false, "@开始=06:00\n@计算精度=" + step + "\n") +
                                    "@YES\n" + kSelections);
        ASSERT_EQ(r.host.status, 0) << r.host.out;
        EXPECT_NE(r.host.out.find("在06:10无法计算出阴影轮廓!"), std::string::npos) << r.host.out;
        EXPECT_EQ(r.host.out.find("在06:05无法计算出阴影轮廓!"), std::string::npos) << r.host.out;
        Docx d = read_docx(r.dir / "日照分析报告1.docx");
        ASSERT_TRUE(d.ok) << d.output;
        periods[k] = column(d, 3, 4, 2) + column(d, 3, 6, 2);
    }
    EXPECT_NE(periods[0], periods[1]);
}

// The regional report: its own building tables (column widths in points are the sheet's widths
// scaled alike), the shading names repeated in the object table, no names paragraph; without its
// template, Yes goes on with a blank document.
TEST(SunReportJin, BuildingTablesOfTheRegionalTemplate) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> templates;
        std::string answer;
        const char* document;
    };
    const Case cases[] = {
        {"its template", {{kTianjin, kTianjin}}, "", "天津日照分析报告1.docx"},
        {"none, yes", {}, "@YES\n", "天津日照分析报告1.docx"},
        {"none, no", {}, "@NO\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportRun r = report("jin", "TSunReportJin\n" + dialog(false, true) + c.answer + (c.document ? kSelections : ""),
                             c.templates);
        ASSERT_EQ(r.host.status, 0) << r.host.out;
        EXPECT_EQ(docx_files(r.dir), c.document ? std::vector<std::string>{c.document} : std::vector<std::string>{})
            << r.host.out;
        if (!c.document) continue;
        Docx d = read_docx(r.dir / c.document);
        ASSERT_TRUE(d.ok) << d.output;
        if (c.templates.empty()) {
            EXPECT_NE(r.host.out.find("未使用报告模板"), std::string::npos) << r.host.out;
            EXPECT_TRUE(d.of("T ").empty());   // a blank document has no bookmarks
            continue;
        }
        EXPECT_EQ(d.output.find("3#、4#"), std::string::npos);   // CLIENT_NAME stays unfilled
        const auto tables = d.of("T ");
        ASSERT_EQ(tables.size(), 5u) << d.output;
        EXPECT_EQ(column(d, 0, 0, 0), "日照分析编号|1#|2#");
        EXPECT_EQ(column(d, 0, 3), "54.00|33.00");
        EXPECT_EQ(column(d, 1, 0, 0) + " " + column(d, 1, 1, 0) + " " + column(d, 1, 4), "日照分析编号|5# 原建筑名| 9.00");
        EXPECT_EQ(column(d, 2, 5, 0), "对其产生遮挡的建筑编号|1#, 2#|1#, 2#, 5#");
        EXPECT_EQ(column(d, 2, 4), "18.00|18.00");
        // Widths in proportion to 21 25 22 22, 16 25 16 16 15 and 16 16 11 7 12 27.
        std::vector<double> widths[3];
        for (int t = 0; t < 3; ++t) {
            std::istringstream in(tables[static_cast<size_t>(t)]);
            std::string kind, rows, cols, list;
            in >> kind >> rows >> cols >> list;
            for (size_t at = 0; at < list.size();) {
                const size_t comma = list.find(',', at);
                widths[t].push_back(std::stod(list.substr(at, comma - at)));
                at = comma == std::string::npos ? list.size() : comma + 1;
            }
        }
        const std::vector<std::vector<double>> expected = {
            {21, 25, 22, 22}, {16, 25, 16, 16, 15}, {16, 16, 11, 7, 12, 27}};
        for (int t = 0; t < 3; ++t) {
            ASSERT_EQ(widths[t].size(), expected[static_cast<size_t>(t)].size());
            for (size_t k = 1; k < widths[t].size(); ++k)
                EXPECT_NEAR(widths[t][k] / widths[t][0], expected[static_cast<size_t>(t)][k] / expected[static_cast<size_t>(t)][0], 0.05)
                    << t << "," << k;
        }
        if (!word_test::have_libreoffice()) continue;
        std::string why;
        const std::string text = word_test::libreoffice_text(r.dir / c.document, r.dir / "lo", why);
        EXPECT_NE(text.find("3#楼窗分析表"), std::string::npos) << why;
    }
}

}  // namespace

namespace {

// On a small site in millimetres: a proposed building from -300 to 54000 reads 54.30; an object
// whose outline has no area carries the shading table's message into column 5; without existing
// buildings the regional report says so at OLD_TABLE.
TEST(SunReportJin, HeightsAndShadingTextOnASmallSite) {
    if (!insolar_test::have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("sunreport", "jin-site");
    auto made = insolar_test::python(dir, R"(
import ezdxf
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.appids.new("_INSOLAR")
doc.layers.add("SUN_BUILD")
msp = doc.modelspace()
def building(name, points, base, height):
    p = msp.add_lwpolyline(points, close=True,
                           dxfattribs={"layer": "SUN_BUILD", "thickness": height, "elevation": base})
    p.set_xdata("_INSOLAR", [(1000, name), (1000, "G")])
building("P", [(0, -40000), (30000, -40000), (30000, -30000), (0, -30000)], -300, 54300)
building("A", [(0, 0), (30000, 0), (30000, 12000), (0, 12000)], 0, 6000)
building("0", [(-300000, 0), (-290000, 0), (-280000, 0)], 0, 9000)
doc.saveas("site.dxf")
)");
    ASSERT_EQ(made.status, 0) << made.out;
    const fs::path s = support(dir, {{kTianjin, kTianjin}});
    auto r = cadhost(dir, "--load insolar site.dxf --out out.dxf",
                     "TSunReportJin\n" + dialog(false, false) + "W -1000,-1000 31000,13000\nW -301000,-1000 -279000,1000\n\n" +
                         "\nW -1000,-41000 31000,-29000\n\n",
                     s);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\n无可输出的已建建筑！"), std::string::npos) << r.out;
    Docx d = read_docx(dir / "天津日照分析报告1.docx");
    ASSERT_TRUE(d.ok) << d.output;
    ASSERT_EQ(d.of("T ").size(), 2u) << d.output;
    EXPECT_EQ(column(d, 0, 3), "54.30");
    EXPECT_EQ(column(d, 1, 0), "0|A");
    EXPECT_EQ(column(d, 1, 5), "无法创建投影区域，请检查模型!|P");
}

}  // namespace

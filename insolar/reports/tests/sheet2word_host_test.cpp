// TSheet2Word in cadhost on a drawing made here: a window sheet with colours and a merged block,
// a relation table and a line. The tables land in the document in selection order with their
// titles; cancelling writes nothing; an existing file is replaced only on @YES.
#include "platform/host_run.h"
#include "word_docs.h"

#include "nexcore/drawing.h"
#include "nexcore/sheet.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dxf.h"

#include <gtest/gtest.h>

namespace {

using insolar_test::cadhost;
using insolar_test::fresh_dir;
using insolar_test::read_file;
using insolar_test::write_file;
using word_test::Docx;
using word_test::read_docx;
namespace fs = std::filesystem;

/// "W x1,y1 x2,y2" around a sheet whose top-left corner is (x, y); wide, as a title may be
/// wider than its table.
std::string window_around(const TDbSheet& s, double x, double y) {
    const double w = s.GetSheetWidth(0), h = s.GetSheetHeight(0);
    return "W " + std::to_string(x - 200) + "," + std::to_string(y + 1) + " " + std::to_string(x + w + 200) + "," +
           std::to_string(y - h - 1) + "\n";
}

struct Site {
    std::string relation, window, line;   // selection lines
};

/// The drawing: the relation table at (0, 0), the window sheet at (0, -1000), a line at y 2000.
Site make_drawing(const fs::path& file) {
    VskSubExport::RegisterEntityClasses();
    AcDbDatabase db;
    Site site;
    auto* relation = new TDbSheet();
    relation->SetTitleText(L"主客体遮挡关系表");
    relation->InitSheet(3, 2, 7, 25);
    const wchar_t* cells[3][2] = {{L"客体编号", L"遮挡主体"}, {L"1#", L"2#,3#"}, {L"2#", L""}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) (*relation)(r, c).SetText(cells[r][c]);
    relation->SetLocation(AcGePoint3d(0, 0, 0));
    site.relation = window_around(*relation, 0, 0);

    auto* window = new TDbSheet();
    window->SetTitleText(L"3#楼窗分析表");
    window->GetTitle()->GetCell().GetGridStyle().SetTextColor(1);
    window->InitSheet(4, 3, 7, 20);
    const wchar_t* header[3] = {L"户号", L"层号", L"日照时间"};
    for (int c = 0; c < 3; ++c) (*window)(0, c).SetText(header[c]);
    (*window)(1, 0).SetText(L"301");
    (*window)(1, 1).SetText(L"1～6");
    (*window)(1, 2).SetText(L"1:05");
    (*window)(1, 2).GetGridStyle().SetTextColor(1);
    (*window)(2, 0).SetText(L"合计");
    window->MergeCells(2, 0, 3, 2);
    window->SetLocation(AcGePoint3d(0, -1000, 0));
    site.window = window_around(*window, 0, -1000);

    VskExport::AddToModelSpace(relation, 1, &db);
    VskExport::AddToModelSpace(window, 1, &db);
    VskExport::AddToModelSpace(new AcDbLine(AcGePoint3d(0, 2000, 0), AcGePoint3d(100, 2000, 0)), 1, &db);
    site.line = "W -10,2010 110,1990\n";
    auto written = platform::host::write_dxf_file(db, file.string());
    EXPECT_TRUE(written) << written.error().message;
    return site;
}

std::vector<std::string> docx_files(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".docx" || e.path().extension() == ".doc") out.push_back(e.path().filename().string());
    return out;
}

TEST(TSheet2Word, WritesTheSelectedTablesInSelectionOrder) {
    fs::path dir = fresh_dir("sheet2word", "order");
    Site site = make_drawing(dir / "tables.dxf");
    // The window sheet first, then the relation table; the line is no table.
    auto run = cadhost(dir, "--load insolar tables.dxf",
                       "TSheet2Word\n" + site.window + site.line + site.relation + "\n表格.doc\n");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("请选择表格<退出>: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("WORD (*.docx)"), std::string::npos) << run.out;
    EXPECT_EQ(docx_files(dir), std::vector<std::string>{"表格.docx"});   // a .doc name is written as .docx
    EXPECT_NE(run.out.find((dir / "表格.docx").string()), std::string::npos) << run.out;

    Docx d = read_docx(dir / "表格.docx");
    ASSERT_TRUE(d.ok) << d.output;
    // Title, spacing line, empty line, table, then two spacing lines and an empty line; each
    // title in 宋体 15 pt bold, centred, in its colour.
    EXPECT_EQ(d.order, "PPPTPPPPPPTPPPP");
    auto runs = d.of("R ");
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs[0], "R 宋体 宋体 15 1 0 FF0000 | 3#楼窗分析表");
    auto paragraphs = d.of("P ");
    EXPECT_EQ(paragraphs[0], "P CENTER 10 | 3#楼窗分析表");
    EXPECT_EQ(paragraphs[6], "P CENTER 10 | 主客体遮挡关系表");
    auto tables = d.of("T ");
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0], "T 4 3 142,142,142");
    EXPECT_EQ(tables[1], "T 3 2 214,214");
    auto window = d.cells(0);
    auto cell = [&](int r, int c) { return window[std::make_pair(r, c)]; };
    EXPECT_NE(cell(1, 2).find("C0C0C0 center 宋体 宋体 9 1 - FF0000 | 1:05"), std::string::npos) << cell(1, 2);
    EXPECT_NE(cell(1, 1).find("| 1～6"), std::string::npos);
    EXPECT_EQ(cell(3, 2).substr(0, 2), cell(2, 0).substr(0, 2));   // one merged cell
    EXPECT_NE(cell(3, 2).find("| 合计"), std::string::npos);
    EXPECT_NE(d.cells(1)[std::make_pair(1, 1)].find("| 2#,3#"), std::string::npos);
}

// A document that cannot be written fails the run, as a drawing that cannot be saved does: the
// reason is printed, the exit status is 1 and no file (nor a temporary one) is left.
TEST(TSheet2Word, ADocumentThatCannotBeWrittenFailsTheRun) {
    fs::path dir = fresh_dir("sheet2word", "unwritable");
    Site site = make_drawing(dir / "tables.dxf");
    auto run = cadhost(dir, "--load insolar tables.dxf", "TSheet2Word\n" + site.window + "\nmissing/表格.docx\n");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find((dir / "missing" / "表格.docx").string()), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(dir / "missing"));

    EXPECT_TRUE(docx_files(dir).empty()) << run.out;
    for (const auto& e : fs::recursive_directory_iterator(dir))   // no temporary file either
        EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
}

// As samples/word.scr does: "@YES" after the name replaces the document of an earlier run and
// is taken as well the first time, when there is none, so the same script runs again.
TEST(TSheet2Word, AScriptThatSaysYesInAdvanceRunsAgain) {
    fs::path dir = fresh_dir("sheet2word", "again");
    Site site = make_drawing(dir / "tables.dxf");
    const std::string script = "TSheet2Word\n" + site.window + "\n表格.docx\n@YES\nLINE\n0,0\n1,1\n\n";
    for (int run_no = 1; run_no <= 2; ++run_no) {
        SCOPED_TRACE(run_no);
        auto run = cadhost(dir, "--load insolar tables.dxf --out out.dxf", script);
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out.find("already exists") != std::string::npos, run_no == 2) << run.out;
        EXPECT_EQ(docx_files(dir), std::vector<std::string>{"表格.docx"});
        Docx d = read_docx(dir / "表格.docx");
        ASSERT_TRUE(d.ok) << d.output;
        EXPECT_EQ(d.of("T ").size(), 1u);
    }
}

TEST(TSheet2Word, CancelsAndRefusalsWriteNothing) {
    struct Case {
        const char* name;
        std::string script;   // after the selection command
        bool existing;        // keep.docx is there before the run
        bool replaced;
    };
    fs::path dir0 = fresh_dir("sheet2word", "cases");
    Site site = make_drawing(dir0 / "tables.dxf");
    const Case cases[] = {
        {"selection cancelled", "@ESC\n", false, false},
        {"file dialog cancelled", site.window + "\n@CANCEL\n", false, false},
        {"existing file, no", site.window + "\nkeep.docx\n@NO\n@CANCEL\n", true, false},
        {"existing file through .doc, no", site.window + "\nkeep.doc\n@NO\n", true, false},
        {"existing file, yes", site.window + "\nkeep.docx\n@YES\n", true, true},
    };
    const std::string old = "an older document of the user's";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("sheet2word", std::string("case-") + std::to_string(&c - cases));
        fs::copy_file(dir0 / "tables.dxf", dir / "tables.dxf");
        if (c.existing) write_file(dir / "keep.docx", old);
        auto run = cadhost(dir, "--load insolar tables.dxf", "TSheet2Word\n" + c.script);
        ASSERT_EQ(run.status, 0) << run.out;
        if (!c.existing) {
            EXPECT_TRUE(docx_files(dir).empty()) << run.out;
            continue;
        }
        EXPECT_NE(run.out.find((dir / "keep.docx").string() + " already exists."), std::string::npos) << run.out;
        EXPECT_EQ(docx_files(dir), std::vector<std::string>{"keep.docx"});
        if (!c.replaced) {
            EXPECT_EQ(read_file(dir / "keep.docx"), old);
            continue;
        }
        Docx d = read_docx(dir / "keep.docx");
        ASSERT_TRUE(d.ok) << d.output;
        EXPECT_EQ(d.of("T ").size(), 1u);
    }
}

}  // namespace

// The Word table writers in-process, each document read back by python-docx: title colours by the
// colour table, the cell colour rule, widths, merges, fonts and bold headers of both writers,
// the cursor below each table, a user break, all-zero column widths; LibreOffice lays one out.
#include "insolar/reports/sheet_to_word.h"

#include "word_docs.h"

#include "nexcore/sheet.h"
#include "nexkit/word.h"

#include "platform/host/aced.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"
#include "platform/mfc/ui/script_reader.h"

#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

namespace {

using namespace word_test;

struct Session {
    explicit Session(const std::string& script = "")
        : in(script), reader(in, /*terminal=*/false, "test.scr", &out), scope(reader) {}
    std::istringstream in;
    std::ostringstream out;
    ui::ScriptReader reader;
    ui::ReaderScope scope;
};

fs::path fresh_dir(const std::string& name) {
    fs::path p = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "sheet-to-word" / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// Word's palette by colour index, as Word documents it.
const char* kRgb[17] = {"-",      "000000", "0000FF", "00FFFF", "00FF00", "FF00FF", "FF0000", "FFFF00", "FFFFFF",
                        "000080", "008080", "008000", "800080", "800000", "808000", "808080", "C0C0C0"};

/// A table with a header row, a row of colours 0, 1, 2, a row of colours 3, 7, 0 and a block of
/// 2 x 3 merged cells whose first cell says "合并"; columns 10, 15 and 15 wide.
std::unique_ptr<TDbSheet> colour_sheet(const wchar_t* title) {
    auto s = std::make_unique<TDbSheet>();
    s->SetTitleText(title);
    s->InitSheet(5, 3, 7, 10);
    s->GetColumn(1)->SetWidth(15);
    s->GetColumn(2)->SetWidth(15);
    const wchar_t* header[] = {L"编号", L"时间", L"结论"};
    const int colours[2][3] = {{0, 1, 2}, {3, 7, 0}};
    for (int c = 0; c < 3; ++c) {
        (*s)(0, c).SetText(header[c]);
        for (int r = 1; r <= 2; ++r) {
            (*s)(r, c).SetText((L"格" + std::to_wstring(r) + std::to_wstring(c)).c_str());
            (*s)(r, c).GetGridStyle().SetTextColor(colours[r - 1][c]);
        }
        for (int r = 3; r <= 4; ++r) (*s)(r, c).SetText(L"不应出现");
    }
    (*s)(3, 0).SetText(L"合并");
    EXPECT_TRUE(s->MergeCells(3, 0, 4, 2));
    return s;
}

/// The fields of a cell line: id fill valign font east size bold underline colour, then the text.
struct CellView {
    std::string id, fill, valign, font, east, size, bold, underline, colour, text;
};
CellView view(const std::string& line) {
    CellView v;
    std::istringstream in(line);
    in >> v.id >> v.fill >> v.valign >> v.font >> v.east >> v.size >> v.bold >> v.underline >> v.colour;
    const auto bar = line.find(" | ");
    v.text = bar == std::string::npos ? "" : line.substr(bar + 3);
    return v;
}

TEST(AciToWordColor, FollowsTheColourTable) {
    const std::int16_t word[] = {1, 6, 7, 4, 3, 2, 5, 8, 13, 14, 11, 10, 9, 12, 16, 15, 1};
    for (std::int16_t aci = 0; aci <= 16; ++aci) EXPECT_EQ(AciToWordColor(aci), word[aci]) << aci;
    for (std::int16_t aci : {-1, 17, 255, 256, 257}) EXPECT_EQ(AciToWordColor(aci), 1) << aci;
}

TEST(WriteSheetToWord, TitlesTakeTheirColourInWord) {
    Session s;
    fs::path dir = fresh_dir("titles");
    const std::int16_t cases[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 256};
    // Word colour index of each host colour above, written out independently of the code.
    const int expected[] = {1, 6, 7, 4, 3, 2, 5, 8, 13, 14, 11, 10, 9, 12, 16, 15, 1, 1};
    {
        CWordApplication word;
        word.InitWordApplication(0);
        word.CreateAndOpenDocument(platform::win::widen((dir / "titles.docx").string()).c_str());
        for (std::int16_t aci : cases) {
            TDbSheet sheet;
            sheet.SetTitleText((L"颜色" + std::to_wstring(aci)).c_str());
            sheet.GetTitle()->GetCell().GetGridStyle().SetTextColor(aci);
            sheet.InitSheet(1, 1, 7, 10);
            ASSERT_EQ(WriteSheetToWord(&sheet, &word, 0), 1);
        }
        word.Show(TRUE);
    }
    Docx d = read_docx(dir / "titles.docx");
    ASSERT_TRUE(d.ok) << d.output;
    std::vector<std::string> titles;
    for (const auto& r : d.of("R "))
        if (r.find("颜色") != std::string::npos) titles.push_back(r);
    ASSERT_EQ(titles.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i]);
        EXPECT_EQ(titles[i], std::string("R 宋体 宋体 15 1 0 ") + kRgb[expected[i]] + " | 颜色" + std::to_string(cases[i]));
    }
}

TEST(WriteSheetToWord, CellsFollowTheColourRuleWidthsAndMerges) {
    Session s;
    fs::path dir = fresh_dir("cells");
    struct Case {
        const char* name;
        bool jin;
        int flag;
        bool title;
        const char* size;
        const char* title_size;
        const char* bold_row0;   // a header cell of colour 0
        const char* bold_row1;   // (1, 0), colour 0
    };
    const Case cases[] = {
        {"report, flag 0", false, 0, true, "9", "15", "0", "0"},
        {"report, flag 1", false, 1, false, "12", "", "0", "0"},
        {"regional, flag 0", true, 0, false, "12", "", "1", "0"},
        {"regional, flag 1", true, 1, true, "12", "12", "1", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / (std::string(c.jin ? "jin" : "report") + std::to_string(c.flag) + ".docx");
        {
            CWordApplication word;
            word.InitWordApplication(0);
            word.CreateAndOpenDocument(platform::win::widen(file.string()).c_str());
            auto sheet = colour_sheet(L"1#楼窗分析表");
            auto write = c.jin ? WriteSheetToWordJin : WriteSheetToWord;
            // Two tables: the second one starts below the first.
            ASSERT_EQ(write(sheet.get(), &word, c.flag), 1);
            ASSERT_EQ(write(sheet.get(), &word, c.flag), 1);
            word.Show(TRUE);
        }
        Docx d = read_docx(file);
        ASSERT_TRUE(d.ok) << d.output;
        // Title (when written), an empty line and the spacing line before each table; the cursor
        // ends in the paragraph after the table.
        EXPECT_EQ(d.order, c.title ? "PPPTPPPTP" : "PPTPPTP");
        if (c.title) {
            EXPECT_EQ(d.of("R ")[0], std::string("R 宋体 宋体 ") + c.title_size + " 1 0 000000 | 1#楼窗分析表");
        }
        EXPECT_EQ(d.of("T ")[0], "T 5 3 107,160,160");
        auto cells = d.cells(1);
        ASSERT_EQ(cells.size(), 15u);
        auto at = [&](int r, int col) { return view(cells[{r, col}]); };
        struct Expect {
            int r, c;
            const char *fill, *bold, *underline, *colour;
        };
        const Expect rule[] = {
            {1, 1, "C0C0C0", "1", "-", "FF0000"},   // colour 1: red, bold, grey 25 %
            {1, 2, "C0C0C0", "1", "1", "0000FF"},   // 2: blue, bold, underlined, grey 25 %
            {2, 0, "-", "1", "1", "008000"},        // 3: green, bold, underlined, unshaded
            {2, 1, "-", "1", "1", "008000"},        // 7 counts as 3
            {2, 2, "-", "0", "-", "-"},             // 0: as the table
        };
        for (const auto& e : rule) {
            SCOPED_TRACE(std::to_string(e.r) + "," + std::to_string(e.c));
            CellView v = at(e.r, e.c);
            EXPECT_EQ(v.fill, e.fill);
            EXPECT_EQ(v.valign, "center");
            EXPECT_EQ(v.font + " " + v.east + " " + v.size, std::string("宋体 宋体 ") + c.size);
            EXPECT_EQ(v.bold + " " + v.underline + " " + v.colour, std::string(e.bold) + " " + e.underline + " " + e.colour);
            EXPECT_EQ(v.text, "格" + std::to_string(e.r) + std::to_string(e.c));
        }
        EXPECT_EQ(at(0, 1).bold, c.bold_row0);
        EXPECT_EQ(at(1, 0).bold, c.bold_row1);
        // The merged block is one cell at all six places, holding the first cell's text.
        for (int r = 3; r <= 4; ++r)
            for (int col = 0; col < 3; ++col) {
                EXPECT_EQ(at(r, col).id, at(3, 0).id) << r << "," << col;
                EXPECT_EQ(at(r, col).text, "合并");
            }
        EXPECT_NE(at(3, 0).id, at(2, 2).id);
    }
}

TEST(WriteSheetToWord, ABreakStopsBeforeTheNextRow) {
    fs::path dir = fresh_dir("break");
    Session s("@BREAK\n");
    {
        CWordApplication word;
        word.InitWordApplication(0);
        word.CreateAndOpenDocument(platform::win::widen((dir / "break.docx").string()).c_str());
        auto sheet = colour_sheet(L"中断");
        EXPECT_EQ(WriteSheetToWord(sheet.get(), &word, 0), 0);
        word.Show(TRUE);
    }
    EXPECT_NE(s.out.str().find("*Break*"), std::string::npos);
    Docx d = read_docx(dir / "break.docx");
    ASSERT_TRUE(d.ok) << d.output;
    ASSERT_EQ(d.of("T ").size(), 1u);   // the table stays, without text
    for (const auto& [pos, line] : d.cells(0)) EXPECT_EQ(view(line).text, "") << pos.first << "," << pos.second;
}

TEST(WriteSheetToWord, ColumnsWithoutWidthShareTheTableEqually) {
    // Widths of 0 come only from a file: the kernel refuses to set them. A sheet of three
    // columns is written to DXF and read back with its widths (group 44) set to 0.
    Session s;
    fs::path dir = fresh_dir("zero-widths");
    VskSubExport::RegisterEntityClasses();
    AcDbDatabase db;
    auto* sheet = new TDbSheet();
    sheet->SetTitleText(L"零宽");
    sheet->InitSheet(1, 3, 7, 10);
    VskExport::AddToModelSpace(sheet, 1, &db);
    auto text = platform::host::write_dxf_text(db);
    ASSERT_TRUE(text);
    std::string zero = std::regex_replace(*text, std::regex("\n 44\n10(\\.0*)?\n"), "\n 44\n0.0\n");
    ASSERT_NE(zero, *text);
    auto back = platform::host::read_dxf_text(zero);
    ASSERT_TRUE(back) << back.error().message;
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, (*back)->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    auto ids = ms->host_entities();
    ms->close();
    ASSERT_EQ(ids.size(), 1u);
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, ids[0], AcDb::kForRead), Acad::eOk);
    const TDbSheet* read = TDbSheet::cast(e);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetSheetWidth(1), 0);
    {
        CWordApplication word;
        word.InitWordApplication(0);
        word.CreateAndOpenDocument(platform::win::widen((dir / "zero.docx").string()).c_str());
        EXPECT_EQ(WriteSheetToWord(read, &word, 1), 1);
        word.Show(TRUE);
    }
    e->close();
    Docx d = read_docx(dir / "zero.docx");
    ASSERT_TRUE(d.ok) << d.output;
    EXPECT_EQ(d.of("T ")[0], "T 1 3 142,142,142");
}

TEST(WriteSheetToWord, LibreOfficeLaysOutTitlesAndCells) {
    if (!have_libreoffice()) GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
    Session s;
    fs::path dir = fresh_dir("libreoffice");
    {
        CWordApplication word;
        word.InitWordApplication(0);
        word.CreateAndOpenDocument(platform::win::widen((dir / "tables.docx").string()).c_str());
        auto sheet = colour_sheet(L"3#楼窗分析表");
        ASSERT_EQ(WriteSheetToWord(sheet.get(), &word, 0), 1);
        ASSERT_EQ(WriteSheetToWordJin(sheet.get(), &word, 1), 1);
        word.Show(TRUE);
    }
    std::string why;
    std::string text = libreoffice_text(dir / "tables.docx", dir, why);
    ASSERT_FALSE(text.empty()) << why;
    // pdftotext sets Chinese characters apart by blanks.
    std::erase(text, ' ');
    for (const char* expected : {"3#楼窗分析表", "编号", "时间", "结论", "格11", "格22", "合并"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("不应出现"), std::string::npos) << text;
}

}  // namespace

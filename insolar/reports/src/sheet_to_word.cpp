// Writing table entities into Word: one table-writing routine whose layout depends on who calls
// it (the command or one of the two report writers), over the Word wrappers.
#include "insolar/reports/sheet_to_word.h"

#include "nexcore/bitmatrix.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"
#include "nexcore/sheet.h"
#include "nexkit/word.h"

#include "platform/host/aced.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "platform/mfc/ui/driver.h"
#include "platform/win/codepage.h"

#include <cwctype>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const wchar_t* kFont = L"宋体";
// Word's total table width, in points, that the columns share in proportion to their widths.
constexpr double kTableWidth = 428;
// Word constants.
constexpr int kCentred = 1;            // wdAlignParagraphCenter, wdCellAlignVerticalCenter
constexpr int kSingleLine = 1;         // wdLineStyleSingle, wdUnderlineSingle
constexpr int kLineSpaceMultiple = 5;  // wdLineSpaceMultiple
constexpr int kGrey25 = 16, kRed = 6, kBlue = 2, kGreen = 11;   // wdColorIndex
constexpr short kGoToLine = 3, kGoToNext = 2;
// The last argument of CreateTable: rows at least 15 pt high.
constexpr int kRowHeight = 30;

enum class Caller { Command, Report, Jin };

/// What differs between the command and the two writers.
struct Layout {
    bool title;
    float title_size, title_space;
    bool line_spacing_and_bold_off;
    float table_font_size;
    int bold_header_rows;   // rows from 0 written bold before the colour rule
    bool per_table_progress;
};

Layout layout_of(Caller caller, int flag) {
    switch (caller) {
        case Caller::Command: return {true, 15, 10, false, 9, 0, false};
        case Caller::Report: return {flag == 0, 15, 15, true, flag == 1 ? 12.0f : 9.0f, 0, true};
        case Caller::Jin: return {flag == 1, 12, 15, true, 12, flag == 1 ? 2 : 1, true};
    }
    return {};
}

/// Column widths in points: each column's share of kTableWidth, cut toward zero. A table whose
/// columns all have no width shares it equally rather than dividing by zero.
CWordArray word_widths(const TDbSheet& sheet) {
    const int n = sheet.GetColumnNum();
    double total = 0;
    for (int c = 0; c < n; ++c) total += sheet.GetColumnWidth(c, 1);
    CWordArray widths;
    for (int c = 0; c < n; ++c) {
        const double share = total > 0 ? kTableWidth * sheet.GetColumnWidth(c, 1) / total : kTableWidth / n;
        widths.Add(static_cast<WORD>(static_cast<int>(share)));
    }
    return widths;
}

/// The cell colour rule: 1 below the minimum, 2 worse than before, 3 and above the alarm margin.
void apply_cell_colour(int k, Cell& cell, _Font& font) {
    if (k <= 0) return;
    if (k > 3) k = 3;
    font.SetColorIndex(k == 1 ? kRed : k == 2 ? kBlue : kGreen);
    font.SetBold(1);
    if (k >= 2) font.SetUnderline(kSingleLine);
    if (k <= 2) Shading(cell.GetShading()).SetBackgroundPatternColorIndex(kGrey25);
}

void spacing_line(CWordApplication& word, int bold, float space) { word.AddText(L" ", kFont, 12, bold, space, 0, 0, 0); }

/// Writes `sheet` at the cursor; false when the user broke off.
bool write_table(const TDbSheet& sheet, CWordApplication& word, Caller caller, int flag) {
    const Layout l = layout_of(caller, flag);
    const int rows = sheet.GetRowNum(), columns = sheet.GetColumnNum();
    if (l.title && sheet.GetTitle()->IsVisible())
        word.AddText(sheet.GetTitleText(), kFont, l.title_size, 1, l.title_space, kCentred, 0,
                     AciToWordColor(static_cast<std::int16_t>(sheet.GetTitleTextColor())));
    if (caller == Caller::Command) {
        spacing_line(word, 1, 10);
        word.InsertEmptyLines(1);
    } else {
        word.InsertEmptyLines(1);
        word.AddText(L"", kFont, 12, 0, 12, 0, 0, 0);
    }
    if (rows < 1 || columns < 1) return true;

    _Table table = word.CreateTable(rows, columns, word_widths(sheet), kRowHeight);
    Borders borders(table.GetBorders());
    borders.SetOutsideLineStyle(kSingleLine);
    borders.SetInsideLineStyle(kSingleLine);
    Range whole(table.GetRange());
    Paragraphs paragraphs(whole.GetParagraphs());
    paragraphs.SetAlignment(kCentred);
    _Font font(whole.GetFont());
    if (l.line_spacing_and_bold_off) {
        paragraphs.SetLineSpacingRule(kLineSpaceMultiple);
        font.SetBold(0);
    }
    font.SetName(kFont);
    font.SetSize(l.table_font_size);

    // Every Word cell once, before any is written.
    std::vector<Cell> cells;
    cells.reserve(static_cast<size_t>(rows) * columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) cells.emplace_back(table.Cell(r + 1, c + 1));
    TBitMatrix covered(rows, columns);

    CString meter;
    meter.Format(L"输出%ls到word文档", sheet.GetTitleText());
    if (l.per_table_progress) acedSetStatusBarProgressMeter(meter, 0, rows - 1);
    for (int r = 0; r < rows; ++r) {
        if (l.per_table_progress) {
            if (acedUsrBrk()) {
                acedRestoreStatusBar();
                return false;
            }
            acedSetStatusBarProgressMeterPos(r);
        }
        for (int c = 0; c < columns; ++c) {
            if (covered.Get(r, c)) continue;
            Cell cell = cells[static_cast<size_t>(r) * columns + c];
            const TGridCell& source = sheet(r, c);
            if (source.IsRange()) {
                const int last_row = source.GetRange().GetCoordMax(1), last_column = source.GetRange().GetCoordMax(0);
                cell.Merge(cells[static_cast<size_t>(last_row) * columns + last_column].m_lpDispatch);
                covered.SetRange(r, c, last_row, last_column);
            }
            Range range(cell.GetRange());
            _Font cell_font(range.GetFont());
            if (r < l.bold_header_rows) cell_font.SetBold(1);
            apply_cell_colour(static_cast<std::int16_t>(source.GetGridStyle().GetTextColor()), cell, cell_font);
            cell.SetVerticalAlignment(kCentred);
            range.SetText(source.GetText());
        }
    }
    cells.clear();

    if (caller == Caller::Command) {
        word.GoToTheEnd();
        spacing_line(word, 1, 10);
        spacing_line(word, 1, 10);
        word.InsertEmptyLines(1);
    } else {
        COleVariant what(kGoToLine), which(kGoToNext), count(static_cast<short>(rows)), name(L"");
        word.m_Selection.GoTo(&what, &which, &count, &name);
        acedRestoreStatusBar();
    }
    return true;
}

/// A ".doc" name becomes ".docx": the document written is a .docx package.
CString docx_path(const CString& chosen) {
    std::wstring p = chosen.GetString();
    std::wstring ext = platform::win::widen(std::filesystem::path(platform::win::narrow(p)).extension().string());
    for (auto& ch : ext) ch = static_cast<wchar_t>(std::towlower(ch));
    if (ext == L".doc") p += L"x";
    return CString(p.c_str());
}

}  // namespace

std::int16_t AciToWordColor(std::int16_t color) {
    static constexpr std::int16_t kWord[16] = {1, 6, 7, 4, 3, 2, 5, 8, 13, 14, 11, 10, 9, 12, 16, 15};
    return color >= 1 && color <= 15 ? kWord[color] : 1;
}

int WriteSheetToWord(const TDbSheet* sheet, CWordApplication* word, int flag) {
    if (!sheet || !word) return 1;
    return write_table(*sheet, *word, Caller::Report, flag) ? 1 : 0;
}

int WriteSheetToWordJin(const TDbSheet* sheet, CWordApplication* word, int flag) {
    if (!sheet || !word) return 1;
    return write_table(*sheet, *word, Caller::Jin, flag) ? 1 : 0;
}

void TSheet2Word() {
    TRBList filter;
    filter.Append(RTDXF0, L"VSK_SHEET");
    TPickEntSet set(TPickEntSet::kAutoFree);
    if (SelectEntities(L"\n请选择表格<退出>: ", set, filter) != RTNORM) return;

    constexpr DWORD kFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    CFileDialog dialog(FALSE, L"", nullptr, kFlags, L"WORD (*.docx)|*.docx||", AfxGetMainWnd());
    if (dialog.DoModal() != IDOK) return;
    const CString chosen = dialog.GetPathName();
    const CString path = docx_path(chosen);
    // The dialog asked about the name typed; the .docx it becomes may be another file.
    if (path != chosen && std::filesystem::exists(std::filesystem::path(platform::win::narrow(path.GetString())))) {
        CString question;
        question.Format(L"%ls already exists.\nDo you want to replace it?", path.GetString());
        if (AfxMessageBox(question, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) return;
    }

    CWordApplication word;
    word.InitWordApplication(0);
    word.CreateAndOpenDocument(path);
    const int count = set.Length();
    acedSetStatusBarProgressMeter(L"输出到WORD文档", 0, count);
    for (int i = 0; i < count; ++i) {
        acedSetStatusBarProgressMeterPos(i);
        TAcDbObjectPtr object(set[i].ObjectId());
        if (const TDbSheet* sheet = !object ? nullptr : TDbSheet::cast(object.get()))
            write_table(*sheet, word, Caller::Command, 0);
    }
    acedRestoreStatusBar();
    word.Show(TRUE);
}

// The window analysis sheet: building, filling, colouring, folding and counting.
#include "insolar/reports/window_sheet.h"

#include "insolar/analysis/window_table.h"
#include "insolar/core/result_table.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/sun_position.h"
#include "insolar/core/win_sunlight.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"

#include "nexcore/annotation.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/sheet.h"

#include <cmath>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Converts the normalised window rotation from radians to degrees for the facing label.
constexpr double kRadToDeg = 57.29577951308232;
// Indexed by state: state 0 is the one-state layout or the before half of the two-state layout
// (columns 4 and 5), and state 1 is the after half (columns 6 and 7).
constexpr int kPeriodsColumn[2] = {4, 6};
constexpr int kDurationColumn[2] = {5, 7};
constexpr int kSillColumn = 3;
constexpr double kNoteDrop = 4.2;   // paper units between the table and its count note

bool same_text(const wchar_t* a, const wchar_t* b) { return std::wcscmp(a, b) == 0; }
bool same_text_no_case(const wchar_t* a, const wchar_t* b) { return CString(a).CompareNoCase(b) == 0; }

/// Merges every run of two or more data rows from `first` whose cells in `column` are equal
/// under `same` (and, with `key` >= 0, whose cells in column `key` are too).
template <typename Same>
void merge_runs(TDbSheet& sheet, int first, int column, int key, Same same) {
    // The loop runs to r == rows so that the last run is merged too. For example, with rows = 7,
    // first = 2 and column texts A A B B B, row 4 ends the run 2–3 and r = 7 ends the run 4–6.
    // With a key, a run also breaks where the key column changes, so merges stay inside one key
    // group.
    const int rows = sheet.GetRowNum();
    int start = first;
    for (int r = first + 1; r <= rows; ++r) {
        const bool joins = r < rows && same(sheet(start, column).GetText(), sheet(r, column).GetText()) &&
                           (key < 0 || same(sheet(start, key).GetText(), sheet(r, key).GetText()));
        if (joins) continue;
        if (r - 1 > start) sheet.MergeCells(start, column, r - 1, column);
        start = r;
    }
}

/// Widens the range text of `cell` ("lo～hi" or one value) over `value`.
void widen_range(TGridCell& cell, double value, bool whole) {
    // Reads the cell as a low and high value and rewrites it as a range that also covers `value`.
    // For example, "3～5" widened by 7 becomes a range from 3 to 7.
    double low = 0, high = 0;
    ParseTimeRange(cell.GetText(), low, high);
    cell.SetText(FormatValueRange(std::fmin(low, value), std::fmax(high, value), whole));
}

/// Folds rows with equal keys and results into the first of them, from `first` on. Keys are
/// column 0 (and column 1 with `two_keys`); the floor range goes to `floor_column`, the sill range
/// to column 3, households (`household_column` >= 0) are collected.
void fold(TDbSheet& sheet, int first, bool two_keys, int floor_column, int household_column, int last_compared) {
    // Each candidate f is compared with the anchor a, not with the row above it. Folded rows are
    // only collected here and removed after the loop, so row indices stay valid while the loop
    // runs. A row that differs becomes the new anchor.
    std::vector<int> folded;   // removed at the end, all at once
    for (int a = first, f = first + 1; f < sheet.GetRowNum();) {
        bool same = same_text(sheet(a, 0).GetText(), sheet(f, 0).GetText()) &&
                    (!two_keys || same_text(sheet(a, 1).GetText(), sheet(f, 1).GetText()));
        // The result columns from 4 up to last_compared must also match. Rows with the same keys
        // but different sunlight results are never folded.
        for (int c = 4; same && c <= last_compared; ++c) same = same_text(sheet(a, c).GetText(), sheet(f, c).GetText());
        if (!same) {
            a = f++;
            continue;
        }
        widen_range(sheet(a, floor_column), std::wcstod(sheet(f, floor_column).GetText(), nullptr), /*whole=*/true);
        if (household_column >= 0) {
            const std::wstring anchor = sheet(a, household_column).GetText();
            const wchar_t* other = sheet(f, household_column).GetText();
            // A household is added on a new line only when it is non-empty and its text does not
            // already appear in the anchor's cell.
            if (*other && anchor.find(other) == std::wstring::npos)
                sheet(a, household_column).SetText((anchor + L"\n" + other).c_str());
        }
        // The sill range is widened with whole set to false, unlike the floor range.
        widen_range(sheet(a, kSillColumn), std::wcstod(sheet(f, kSillColumn).GetText(), nullptr), /*whole=*/false);
        folded.push_back(f++);
    }
    sheet.RemoveRows(std::move(folded));
}

/// Windows a failing row stands for: 1, or hi - lo + 1 for a folded floor range "lo～hi".
int windows_of_row(TDbSheet& sheet, int row, int floor_column) {
    // A folded floor range "3～7" counts 1 + 7 - 3 = 5 windows. Text without the separator counts
    // as one window.
    const wchar_t* text = sheet(row, floor_column).GetText();
    const wchar_t* sep = std::wcsstr(text, L"～");
    if (!sep) return 1;
    const int left = static_cast<int>(std::wcstol(std::wstring(text, sep).c_str(), nullptr, 10));
    const int right = static_cast<int>(std::wcstol(sep + 1, nullptr, 10));
    return 1 + right - left;
}

}  // namespace

namespace {

/// What tells the window and line sheets apart.
struct SheetShape {
    const wchar_t* title;      // format of the title, %ls the model's name
    const wchar_t* position;   // the position column's title
    const wchar_t* height;     // the sill or height column's title
    bool worsening;            // the two-state layout has the column "恶化时间"
};
constexpr SheetShape kWindowShape{L"%ls楼窗分析表", L"窗位", L"窗台高(米)", false};
constexpr SheetShape kLineShape{L"%ls楼沿线分析表", L"编号", L"高度(米)", true};

// Returns a new sheet that the caller owns. The proposed layout has one header row, so n + 1 rows
// and 7 columns: three label columns, the sill, periods, duration and facing. The two-state layout
// has two header rows, so n + 2 rows and 9 columns, or 10 with the worsening column.
TDbSheet* new_sheet(const SheetShape& shape, const TSunBuildingEx& model, TADSGePoint3d location, int isProposed,
                    int order, int useTotal, int n) {
    auto* sheet = new TDbSheet;
    sheet->SetLocation(AcGePoint3d(location.x, location.y, location.z));
    sheet->SetPScale(DocGetPScale());
    CString title;
    title.Format(shape.title, model.Name.c_str());
    insolar::core::SetResultTitle(*sheet, title);
    sheet->SetGridStyle(insolar::core::ResultCellStyle(AcDb::kTextMid));
    sheet->SetRowHeight(7, 1);
    const wchar_t* duration = useTotal ? L"总有效日照" : L"最长有效连照";
    auto& s = *sheet;
    if (isProposed) {
        sheet->InitSheet(n + 1, 7, 7, 25);
        s(0, 4).SetText(L"日照时间段");
        s(0, 5).SetText(duration);
    } else {
        const int columns = shape.worsening ? 10 : 9;
        sheet->InitSheet(n + 2, columns, 7, 25);
        // Columns 0–3 and the facing column span both header rows. Row 0 joins columns 4 to
        // columns - 2 under one heading: 4–7 with 9 columns, or 4–8 with 10.
        for (int c : {0, 1, 2, 3, columns - 1}) sheet->MergeCells(0, c, 1, c);
        sheet->MergeCells(0, 4, 0, columns - 2);
        s(0, 4).SetText(L"日照时间");
        s(1, 4).SetText(L"建设前日照");
        s(1, 5).SetText(duration);
        s(1, 6).SetText(L"建设后日照");
        s(1, 7).SetText(duration);
        if (shape.worsening) s(1, 8).SetText(L"恶化时间");
    }
    const wchar_t* labels[3][3] = {{L"层号", L"分户编号", shape.position},
                                   {shape.position, L"层号", L"分户编号"},
                                   {L"分户编号", shape.position, L"层号"}};
    // Any order other than 0 or 1 uses layout 2 (household, position, floor). The widths belong to
    // column positions, not to labels.
    const int o = order == 0 || order == 1 ? order : 2;
    const double widths[3] = {10, 15, 15};
    for (int c = 0; c < 3; ++c) {
        s(0, c).SetText(labels[o][c]);
        sheet->GetColumn(c)->SetWidth(widths[c]);
    }
    s(0, kSillColumn).SetText(shape.height);
    s(0, sheet->GetColumnNum() - 1).SetText(insolar::reports::FacingHeader());
    return sheet;
}

}  // namespace

TDbSheet* BuildWindowSheet(const TSunBuildingEx& model, TADSGePoint3d location, int isProposed, int sortOrder,
                           int useTotal) {
    const int n = model.Windows.Length();
    // Returns no sheet for a model without windows. Otherwise there is one data row per window.
    if (n < 1) return nullptr;
    return new_sheet(kWindowShape, model, location, isProposed, sortOrder, useTotal, n);
}

TDbSheet* BuildLineSheet(const TSunBuildingEx& model, TADSGePoint3d location, int isProposed, int numbering,
                         int useTotal, int useRowCount, int rowCount) {
    if (model.Windows.Length() < 1) return nullptr;
    // With useRowCount, the data row count comes from rowCount instead of from the window count.
    const int n = useRowCount ? rowCount : model.Windows.Length();
    return new_sheet(kLineShape, model, location, isProposed, numbering, useTotal, n);
}

namespace insolar::reports {

// Returns 0 when no colour applies. Example with required 120 and tolerance 1: 100 minutes is
// below 119. State 0 then fails. In state 1, before = 110 gives kColourWorse, because it already
// failed and dropped by more than the tolerance. Before = 130 gives kColourFails.
int StateColour(const ColourRule& rule, int state, double minutes, double before) {
    const double d = rule.tolerance;
    if (rule.required - d > minutes) {
        if (state == 0) return kColourFails;
        return rule.required - d > before && before - d > minutes ? kColourWorse : kColourFails;
    }
    // The alarm covers results that pass but stay within alarm_minutes of required. For example,
    // required 120 and alarm 30 mark 140 minutes, since 149 > 140.
    if (rule.alarm && rule.required + rule.alarm_minutes - d > minutes) return kColourAlarm;
    return 0;
}

const wchar_t* FacingHeader() {
    return TSunSettings::CurCity == L"上海" ? L"朝向\n\r(有效时间段)" : L"朝向";
}

void FillWindowLabels(TDbSheet& sheet, int row, const TWinSunlightInfo& w, const SheetRules& rules) {
    FillPointLabels(sheet, row, w, rules, w.FloorNo, 0);
}

void FillPointLabels(TDbSheet& sheet, int row, const TWinSunlightInfo& w, const SheetRules& rules, int floor_no,
                     double raise) {
    sheet.GetRow(row)->SetRowHeightStyle(3);
    CString floor, position;
    floor.Format(L"%d", floor_no);
    position.Format(L"%d", w.WindowNo);
    const wchar_t* household = w.Household.c_str();
    // These three orders match the header labels of new_sheet, so each value lands under its own
    // heading.
    const wchar_t* order[3][3] = {{floor, household, position}, {position, floor, household}, {household, position, floor}};
    const int o = rules.sort_order == 0 || rules.sort_order == 1 ? rules.sort_order : 2;
    for (int c = 0; c < 3; ++c) sheet(row, c).SetText(order[o][c]);
    const double u = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    CString sill;
    // Converts to metres. When the drawing is in metres, u is 0.001, so z = 3 gives 3 / 0.001 /
    // 1000 = 3.00. In a millimetre drawing, z = 3000 gives the same 3.00.
    sill.Format(L"%.2f", (w.Center.z + raise) / u / 1000.0);
    sheet(row, kSillColumn).SetText(sill);
    sheet(row, sheet.GetColumnNum() - 1)
        .SetText(FormatFacingLabel(NormalizeAngle(w.Rotation) * kRadToDeg, rules.in_facing ? 1 : 0));
}

CString WorseningText(double before, double after) {
    // A difference of at most one minute prints "0" instead of a time.
    if (std::fabs(before - after) <= 1) return L"0";
    return CDegree((before - after) / 60.0).FormatTime(false);
}

// Returns the rounded minutes written for this state. For state 1 it needs the before duration
// cell of the row to be filled first.
double FillStateCells(TDbSheet& sheet, int row, int state, TWinSunlightInfo& w, const SheetRules& rules) {
    TWCString periods;
    w.FormatSunPeriods(periods, rules.in_facing);
    double minutes = 0;
    if (rules.in_facing) minutes = rules.use_total ? w.GetTotalSunTimeInFacing() : w.GetLongestSunTimeInFacing();
    else minutes = rules.use_total ? w.GetTotalSunTime() : w.GetLongestSunTime();
    minutes = std::round(minutes);   // halves away from zero
    // The before value is read back from the displayed time text for state 1. For state 0 it
    // equals minutes, so only the fail and alarm tests apply.
    const double before = state == 1 ? CDegree(sheet(row, kDurationColumn[0]).GetText()).GetValue() * 60.0 : minutes;
    const int colour = StateColour(rules.colour, state, minutes, before);
    TGridCell& text = sheet(row, kPeriodsColumn[state]);
    TGridCell& time = sheet(row, kDurationColumn[state]);
    text.SetText(periods.c_str());
    time.SetText(CDegree(minutes / 60.0).FormatTime(false));
    // An uncoloured result keeps the grid's default style. CountWindows and FoldRows read these
    // colours later.
    if (colour != 0) {
        TGridStyle coloured = insolar::core::ResultCellStyle(AcDb::kTextMid);
        coloured.SetTextColor(colour);
        text.SetGridStyle(coloured);
        time.SetGridStyle(coloured);
    }
    return minutes;
}

void FoldRows(TDbSheet& sheet, const FoldRules& rules) {
    const int h = rules.header_rows;
    const int columns = sheet.GetColumnNum();
    // A negative last_compared or upper_column means columns - 2, the last result column before
    // facing.
    const int last_compared = rules.last_compared >= 0 ? rules.last_compared : columns - 2;
    const int upper = rules.upper_column >= 0 ? rules.upper_column : columns - 2;
    // The first column and the facing column are merged in every order. The remaining columns are
    // merged or folded according to sort_order.
    merge_runs(sheet, h, 0, -1, same_text_no_case);
    merge_runs(sheet, h, columns - 1, -1, same_text_no_case);
    switch (rules.sort_order) {
    case 0: merge_runs(sheet, h, 1, -1, same_text_no_case); break;
    case 1: fold(sheet, h, /*two_keys=*/false, /*floor_column=*/1, /*household_column=*/2, last_compared); break;
    default:
        // Column 1 merges only within equal column-0 cells. Folding then uses both columns as
        // keys, with the floor in column 2.
        merge_runs(sheet, h, 1, 0, same_text_no_case);
        fold(sheet, h, /*two_keys=*/true, /*floor_column=*/2, /*household_column=*/-1, last_compared);
        if (!rules.skip_upper) break;
        std::vector<int> upper_rows;
        // Walking upward, row g is dropped when it has the same two keys as the row above and both
        // rows are uncoloured in the upper column. This keeps the top row of each such run.
        for (int g = sheet.GetRowNum() - 1; g >= h + 1; --g) {
            if (same_text(sheet(g - 1, 0).GetText(), sheet(g, 0).GetText()) &&
                same_text(sheet(g - 1, 1).GetText(), sheet(g, 1).GetText()) &&
                sheet(g, upper).GetGridStyle().GetTextColor() == 0 &&
                sheet(g - 1, upper).GetGridStyle().GetTextColor() == 0)
                upper_rows.push_back(g);
        }
        sheet.RemoveRows(std::move(upper_rows));
        break;
    }
}

SheetCounts CountWindows(TDbSheet& sheet, int floor_column) {
    SheetCounts n;
    // Nine or more columns means the two-state layout.
    const bool two_states = sheet.GetColumnNum() >= 9;
    for (int r = 0; r < sheet.GetRowNum(); ++r) {
        // Each row is counted by the text colour of its duration cell, weighted by the windows it
        // stands for.
        if (sheet(r, kDurationColumn[0]).GetGridStyle().GetTextColor() == kColourFails)
            n.before += windows_of_row(sheet, r, floor_column);
        if (!two_states) continue;
        const int after = sheet(r, kDurationColumn[1]).GetGridStyle().GetTextColor();
        if (after == kColourFails) n.after += windows_of_row(sheet, r, floor_column);
        else if (after == kColourWorse) n.worse += windows_of_row(sheet, r, floor_column);
    }
    return n;
}

CString CountNoteText(const SheetCounts& counts, bool two_states, bool approval_wording) {
    CString text;
    if (two_states) {
        // Worsened windows also fail after construction, so they are added to the after total. For
        // example, before 3, after 4 and worse 2 give after 6 and an increase of 3.
        const int after = counts.after + counts.worse;
        text.Format(L"建设前：%d个，建设后：%d个，恶化：%d个，增加：%d个", counts.before, after, counts.worse,
                    after - counts.before);
    } else if (approval_wording) {
        // In the one-state layout, every failing window is reported as a post-construction result.
        text.Format(L"建设前：0个，建设后：%d个，恶化：0个，增加：0个", counts.before);
    } else {
        text.Format(L"%d个日照窗不满足日照时间要求!", counts.before);
    }
    return text;
}

bool AddCountNote(const TDbSheet& sheet, const wchar_t* text) {
    const double pscale = DocGetPScale();
    AcGePoint3d lo, hi;
    // If the sheet has no extents, its location is used instead. The note goes kNoteDrop paper
    // units below, which is 420 drawing units at a paper scale of 100.
    if (!sheet.GetExtents2d(lo, hi)) lo = sheet.GetLocation();
    auto* note = new TDbText(AcGePoint3d(lo.x, lo.y - kNoteDrop * pscale, 0), text, 3.5);
    note->SetPScale(pscale);
    note->style = TextStyleName(8);
    // The note is deleted here only when it could not be added to model space.
    if (note->AddToMSpace(1).isNull()) {
        delete note;
        return false;
    }
    return true;
}

}  // namespace insolar::reports

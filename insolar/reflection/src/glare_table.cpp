// The glare tables: styles, cell texts, colour marks, merged runs and folded rows of the
// single-window, multi-window and building tables, the settings note and the statistics line.
#include "insolar/reflection/glare_table.h"

#include "insolar/analysis/window_table.h"
#include "insolar/core/win_sunlight.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"

#include "nexcore/annotation.h"
#include "nexcore/drawing.h"

#include "platform/mfc/afx.h"
#include "platform/win/crt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <functional>

namespace insolar::reflection {

namespace {

constexpr double kCellTextHeight = 3.5;     // paper units, every cell and line of text
constexpr double kRowHeight = 7;
constexpr int kTextStyle = 8;               // the kernel's numbered text style of result tables
constexpr int kTitleFlagBit = 67;           // set on the title cell's style of every result table
constexpr double kLimitTol = 1e-6;          // hours: a total must exceed the limit by more
constexpr double kTableGap = 10;            // paper units between two building tables
constexpr double kStatisticsDrop = 4.2;     // paper units from the table's bottom to the line

// Multi-window table.
constexpr double kMultiTitleRow = 10, kMultiTitleText = 7, kMultiColumnWidth = 25;
// Building table.
constexpr double kBuildingTitleRow = 10, kBuildingTitleText = 7, kBuildingColumnWidth = 25;
// Single-window table.
constexpr double kSingleTitleRow = 7, kSingleTitleText = 3.5, kSingleColumnWidth = 30;

constexpr int kGrowingRow = 3;              // row-height style of rows that grow with their texts

std::wstring format(const wchar_t* fmt, auto... args) {
    CString s;
    s.Format(fmt, args...);
    return std::wstring(s.GetString());
}

void set_text(TDbSheet& sheet, int row, int column, const std::wstring& text) {
    sheet(row, column).SetText(text.c_str());
}

const wchar_t* text_of(const TDbSheet& sheet, int row, int column) { return sheet(row, column).GetText(); }

int colour_of(const TDbSheet& sheet, int row, int column) {
    return sheet(row, column).GetGridStyle().GetTextColor();
}

/// Minutes of a clock text "hh:mm" as a table shows it.
double clock_minutes(const wchar_t* text) { return CDegree(text).GetValue() * 60; }

/// Merges column `column` over every run (longer than one row) of rows first..last that `same`
/// calls equal to the run's first row. A block the sheet refuses is skipped.
void merge_runs(TDbSheet& sheet, int first, int column, const std::function<bool(int, int)>& same) {
    const int last = sheet.GetRowNum() - 1;
    int start = first;
    for (int r = first + 1; r <= last + 1; ++r) {
        if (r <= last && same(start, r)) continue;
        if (r - 1 > start) sheet.MergeCells(start, column, r - 1, column);
        start = r;
    }
}

/// How rows fold: which columns must read the same, and which columns of the kept row widen.
struct FoldRule {
    std::vector<int> equal_columns;
    int number_column = -1;      // integer range ("3～5")
    int height_column = -1;      // "%.2f" range
    int household_column = -1;   // households of the folded rows, one a line
};

bool entry_present(const std::wstring& lines, const std::wstring& entry) {
    size_t from = 0;
    while (from <= lines.size()) {
        const size_t end = std::min(lines.find(L'\n', from), lines.size());
        if (lines.compare(from, end - from, entry) == 0) return true;
        from = end + 1;
    }
    return false;
}

/// Widens the range text of (kept, column) by the number in (folded, column).
void widen(TDbSheet& sheet, int kept, int folded, int column, bool whole) {
    double low = 0, high = 0;
    ParseTimeRange(CString(text_of(sheet, kept, column)), low, high);
    const double v = std::wcstod(text_of(sheet, folded, column), nullptr);
    low = std::min(low, v);
    high = std::max(high, v);
    sheet(kept, column).SetText(FormatValueRange(low, high, whole).GetString());
}

/// Folds each row that reads as the row kept before it into that row, from `first` on; `joined`
/// (one count a table row) adds the folded row's windows to the kept row's.
void fold_rows(TDbSheet& sheet, int first, const FoldRule& rule, std::vector<int>* joined) {
    int kept = first;
    for (int m = first + 1; m < sheet.GetRowNum();) {
        const bool same = std::all_of(rule.equal_columns.begin(), rule.equal_columns.end(), [&](int c) {
            return std::wcscmp(text_of(sheet, kept, c), text_of(sheet, m, c)) == 0;
        });
        if (!same) {
            kept = m++;
            continue;
        }
        if (rule.number_column >= 0) widen(sheet, kept, m, rule.number_column, /*whole=*/true);
        if (rule.household_column >= 0) {
            std::wstring households = text_of(sheet, kept, rule.household_column);
            const std::wstring added = text_of(sheet, m, rule.household_column);
            // A household is listed once: as a whole line, so "1" is not taken for part of "12".
            if (!added.empty() && !entry_present(households, added)) {
                households += households.empty() ? added : L"\n" + added;
                set_text(sheet, kept, rule.household_column, households);
            }
        }
        if (rule.height_column >= 0) widen(sheet, kept, m, rule.height_column, /*whole=*/false);
        if (joined) {
            (*joined)[kept] += (*joined)[m];
            joined->erase(joined->begin() + m);
        }
        sheet.RemoveRow(m);
    }
}

void mark(TDbSheet& sheet, int row, int column, int colour) {
    sheet(row, column).SetGridStyle(GlareColorStyle(colour));
}

}  // namespace

double GlareInfluenceMinutes(TWinSunlightInfo& window, const std::vector<GlarePeriod>& periods) {
    window.Periods.Reset();
    for (const auto& p : periods) window.Periods.Append(new TADSGePoint3d(p.start, p.end, 0));
    return window.GetTotalSunTime();
}

double GlareTopHeight(double elevation, double height) {
    const double f = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;   // drawing units per millimetre
    return (elevation + height) / f / 1000;
}

std::wstring GlarePeriodText(const std::vector<GlarePeriod>& periods) {
    if (periods.empty()) return L"0";
    std::wstring out;
    for (const auto& p : periods) {
        if (!out.empty()) out += L"\r\n";
        out += format(L"%s～%s", CDegree(p.start / 60).FormatTime(false).GetString(),
                      CDegree(p.end / 60).FormatTime(false).GetString());
    }
    return out;
}

std::wstring GlareTotalText(double minutes) { return CDegree(minutes / 60).FormatTime(false).GetString(); }

std::wstring GlareLuminanceText(double minimum, double maximum, bool zero_as_0) {
    // Truncated toward zero; values beyond int are clamped rather than left undefined.
    auto whole = [](double v) {
        if (!std::isfinite(v)) return 0;
        return static_cast<int>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
    };
    const int lo = whole(minimum), hi = whole(maximum);
    if (zero_as_0 && lo == 0 && hi == 0) return L"0";
    return format(L"%d～%d", lo, hi);
}

TGridStyle GlareCellStyle() {
    TGridStyle s;
    s.SetOverrideAll(true);
    s.SetTextWrap(false);
    s.SetTextStyleId(InitTextStyle(kTextStyle));
    s.SetTextHeight(kCellTextHeight);
    s.SetHorMode(AcDb::kTextMid);
    s.SetVerMode(AcDb::kTextVertMid);
    return s;
}

TGridStyle GlareColorStyle(int color) {
    TGridStyle s = GlareCellStyle();
    s.SetTextColor(color);
    return s;
}

std::unique_ptr<TDbSheet> NewGlareSheet(const AcGePoint3d& at, const wchar_t* title, double title_row_height,
                                        double title_text_height) {
    auto sheet = std::make_unique<TDbSheet>();
    sheet->SetLocation(at);
    // Sizes are paper sizes: the table prints at the drawing's scale like every result table.
    sheet->SetPScale(DocGetPScale());
    sheet->SetTitleText(title);
    sheet->GetTitle()->SetHeight(title_row_height);
    TGridStyle& ts = sheet->GetTitle()->GetCell().GetGridStyle();
    ts.SetFlagBit(kTitleFlagBit, 1);
    ts.SetTextHeight(title_text_height);
    ts.SetHorMode(AcDb::kTextMid);
    ts.SetVerMode(AcDb::kTextVertMid);
    sheet->SetGridStyle(GlareCellStyle());
    sheet->SetRowHeight(kRowHeight, 1);
    return sheet;
}

bool AddGlareNote(const AcGePoint3d& at) {
    auto* note = new TDbText;
    note->SetLocation(at);
    note->SetHeight(kCellTextHeight, 1);
    note->SetStyleId(InitTextStyle(kTextStyle));
    note->SetText(GetSunSettingText().GetString());
    if (note->AddToMSpace(0).isNull()) {
        delete note;
        return false;
    }
    double width = 0, height = 0;
    note->GetExtents(width, height);
    note->SetLocation(AcGePoint3d(at.x, at.y + height / 3, at.z));
    note->close();
    return true;
}

void FillSingleWindowTable(TDbSheet& sheet, const std::vector<std::wstring>& column_names,
                           const std::vector<std::vector<std::wstring>>& rows) {
    const int columns = static_cast<int>(column_names.size());
    if (!sheet.InitSheet(static_cast<int>(rows.size()) + 1, columns, kRowHeight, kSingleColumnWidth)) return;
    sheet.GetRow(0)->SetRowHeightStyle(kGrowingRow);
    for (int c = 0; c < columns; ++c) set_text(sheet, 0, c, column_names[c]);
    for (size_t r = 0; r < rows.size(); ++r) {
        const int row = static_cast<int>(r) + 1;
        sheet.GetRow(row)->SetRowHeightStyle(kGrowingRow);
        for (int c = 0; c < columns && c < static_cast<int>(rows[r].size()); ++c) set_text(sheet, row, c, rows[r][c]);
    }
    sheet.CalculateRowHeight(0, sheet.GetRowNum() - 1);
}

std::unique_ptr<TDbSheet> BuildSingleWindowTable(const AcGePoint3d& at, const wchar_t* title,
                                                 const std::vector<std::wstring>& column_names,
                                                 const std::vector<std::vector<std::wstring>>& rows) {
    auto sheet = NewGlareSheet(at, title, kSingleTitleRow, kSingleTitleText);
    FillSingleWindowTable(*sheet, column_names, rows);
    return sheet;
}

std::unique_ptr<TDbSheet> BuildMultiWindowTable(const AcGePoint3d& at, const std::vector<GlareWindow>& windows,
                                                int order, double limit_hours) {
    auto owned = NewGlareSheet(at, L"窗光污染影响分析表", kMultiTitleRow, kMultiTitleText);
    TDbSheet& sheet = *owned;
    const int n = static_cast<int>(windows.size());
    sheet.InitSheet(n + 2, 6, kRowHeight, kMultiColumnWidth);
    sheet.GetColumn(0)->SetWidth(10);
    sheet.GetColumn(1)->SetWidth(15);
    const bool by_floor = order == 0;
    set_text(sheet, 0, 0, by_floor ? L"层号" : L"窗位");
    set_text(sheet, 0, 1, by_floor ? L"窗位" : L"层数");
    set_text(sheet, 0, 2, L"窗顶高(米)");
    set_text(sheet, 0, 3, L"光污染影响程度");
    set_text(sheet, 1, 3, L"影响时间段");
    set_text(sheet, 1, 4, L"影响总时间数");
    set_text(sheet, 1, 5, L"亮度(Cd/m^U2^U)");
    for (int c = 0; c < 3; ++c) sheet.MergeCells(0, c, 1, c);
    sheet.MergeCells(0, 3, 0, 5);

    auto first_key = [&](const GlareWindow& w) { return by_floor ? w.floor : w.window; };
    auto second_key = [&](const GlareWindow& w) { return by_floor ? w.window : w.floor; };
    for (int k = 0; k < n; ++k) {
        const GlareWindow& w = windows[k];
        const GlarePhase& p = w.phases[0];
        const int row = k + 2;
        sheet.GetRow(row)->SetRowHeightStyle(kGrowingRow);
        set_text(sheet, row, 0, format(L"%d", first_key(w)));
        set_text(sheet, row, 1, format(L"%d", second_key(w)));
        set_text(sheet, row, 2, format(L"%.2f", w.top_height));
        set_text(sheet, row, 3, GlarePeriodText(p.periods));
        set_text(sheet, row, 4, GlareTotalText(p.total));
        set_text(sheet, row, 5, GlareLuminanceText(p.luminance_min, p.luminance_max, /*zero_as_0=*/!by_floor));
        // The limit is judged on the total as shown (whole minutes).
        if (CDegree(text_of(sheet, row, 4)).GetValue() > limit_hours + kLimitTol) {
            const int own = colour_of(sheet, row, 2);
            const int colour = own != 0 ? own : kGlareOverLimitColor;
            mark(sheet, row, 3, colour);
            mark(sheet, row, 4, colour);
        }
    }
    // Rows of one first key share one column-0 cell.
    merge_runs(sheet, 2, 0, [&](int a, int b) { return first_key(windows[a - 2]) == first_key(windows[b - 2]); });
    // Neighbours of one first key that read the same fold into one row with a range.
    fold_rows(sheet, 2, FoldRule{{0, 3, 4, 5}, /*number=*/1, /*height=*/2, /*household=*/-1}, nullptr);
    sheet.CalculateRowHeight(0, sheet.GetRowNum() - 1);
    return owned;
}

// --- building table ---------------------------------------------------------------------------

GlareBuildingTable::GlareBuildingTable(std::unique_ptr<TDbSheet> sheet, bool single_phase, int order)
    : sheet_(std::move(sheet)), phases_(single_phase ? 1 : 2), order_(std::clamp(order, 0, 2)) {
    joined_.assign(static_cast<size_t>(sheet_->GetRowNum()), 1);
    for (int r = 0; r < FirstDataRow() && r < sheet_->GetRowNum(); ++r) joined_[r] = 0;
}

std::unique_ptr<GlareBuildingTable> BuildReflectionTable(const wchar_t* building, int window_count,
                                                         const AcGePoint3d& at, bool single_phase, int order) {
    if (window_count <= 0) return nullptr;
    auto sheet = NewGlareSheet(at, format(L"%s楼窗光污染分析表", building ? building : L"").c_str(),
                               kBuildingTitleRow, kBuildingTitleText);
    const int header = single_phase ? 1 : 2, columns = single_phase ? 7 : 10;
    if (!sheet->InitSheet(window_count + header, columns, kRowHeight, kBuildingColumnWidth)) return nullptr;
    sheet->GetColumn(0)->SetWidth(10);
    sheet->GetColumn(1)->SetWidth(15);
    sheet->GetColumn(2)->SetWidth(15);
    static const wchar_t* const kKeys[3][3] = {
        {L"层号", L"分户编号", L"窗位"},
        {L"窗位", L"层号", L"分户编号"},
        {L"分户编号", L"窗位", L"层号"},
    };
    const int o = std::clamp(order, 0, 2);
    TDbSheet& s = *sheet;
    for (int c = 0; c < 3; ++c) set_text(s, 0, c, kKeys[o][c]);
    set_text(s, 0, 3, L"窗顶高(米)");
    static const wchar_t* const kPhaseColumns[3] = {L"影响时间段", L"影响总时间数", L"亮度(Cd/m^U2^U)"};
    if (single_phase) {
        for (int c = 0; c < 3; ++c) set_text(s, 0, 4 + c, kPhaseColumns[c]);
    } else {
        for (int c = 0; c <= 3; ++c) s.MergeCells(0, c, 1, c);
        set_text(s, 0, 4, L"建设前影响程度");
        s.MergeCells(0, 4, 0, 6);
        set_text(s, 0, 7, L"建设后影响程度");
        s.MergeCells(0, 7, 0, 9);
        for (int c = 0; c < 3; ++c) {
            set_text(s, 1, 4 + c, kPhaseColumns[c]);
            set_text(s, 1, 7 + c, kPhaseColumns[c]);
        }
    }
    return std::make_unique<GlareBuildingTable>(std::move(sheet), single_phase, o);
}

bool GlareBuildingTable::WriteWindow(int k, const GlareWindow& w, double limit_minutes) {
    TDbSheet& s = *sheet_;
    const int row = FirstDataRow() + k;
    if (k < 0 || row >= s.GetRowNum()) return false;
    s.GetRow(row)->SetRowHeightStyle(kGrowingRow);
    const std::wstring floor = format(L"%d", w.floor), window = format(L"%d", w.window);
    const std::wstring keys[3][3] = {
        {floor, w.household, window},
        {window, floor, w.household},
        {w.household, window, floor},
    };
    for (int c = 0; c < 3; ++c) set_text(s, row, c, keys[order_][c]);
    set_text(s, row, 3, format(L"%.2f", w.top_height));
    for (int j = 0; j < phases_; ++j) {
        const GlarePhase& p = w.phases[j];
        const int c = 4 + 3 * j;
        set_text(s, row, c, GlarePeriodText(p.periods));
        set_text(s, row, c + 2, GlareLuminanceText(p.luminance_min, p.luminance_max, /*zero_as_0=*/true));
        const double total = std::round(p.total);   // whole minutes, half away from zero
        set_text(s, row, c + 1, GlareTotalText(total));
        if (!(total > limit_minutes)) continue;
        int colour = kGlareOverLimitColor;
        if (j == 1) {
            // Worse than before: over the limit already and longer now. The before total is read
            // as the table shows it, in whole minutes.
            const double before = std::round(clock_minutes(text_of(s, row, 5)));
            if (before > limit_minutes && total > before) colour = kGlareWorsenedColor;
        }
        mark(s, row, c, colour);
        mark(s, row, c + 1, colour);
    }
    return true;
}

void GlareBuildingTable::Finish(AcGePoint3d& next) {
    TDbSheet& s = *sheet_;
    const int u = FirstDataRow();
    auto same_text = [&](int column) {
        return [&s, column](int a, int b) { return _wcsicmp(text_of(s, a, column), text_of(s, b, column)) == 0; };
    };
    merge_runs(s, u, 0, same_text(0));
    // Columns compared when rows fold: the phases' texts up to the last phase's luminance, which
    // may differ (the kept row keeps its own).
    std::vector<int> phase_columns;
    for (int c = 4; c <= s.GetColumnNum() - 2; ++c) phase_columns.push_back(c);
    auto with = [&](std::vector<int> keys) {
        keys.insert(keys.end(), phase_columns.begin(), phase_columns.end());
        return keys;
    };
    if (order_ == 0) {
        merge_runs(s, u, 1, same_text(1));
    } else if (order_ == 1) {
        fold_rows(s, u, FoldRule{with({0}), /*number=*/1, /*height=*/3, /*household=*/2}, &joined_);
    } else if (order_ == 2) {
        merge_runs(s, u, 1, [&](int a, int b) { return same_text(0)(a, b) && same_text(1)(a, b); });
        fold_rows(s, u, FoldRule{with({0, 1}), /*number=*/2, /*height=*/3, /*household=*/-1}, &joined_);
    }
    next.x += kTableGap * DocGetPScale() + s.GetSheetWidth(0);
    s.CalculateRowHeight(0, s.GetRowNum() - 1);
}

GlareWindowCounts GlareBuildingTable::CountWindows() const {
    GlareWindowCounts n;
    const TDbSheet& s = *sheet_;
    for (int r = FirstDataRow(); r < s.GetRowNum(); ++r) {
        const int windows = joined_[r];
        if (colour_of(s, r, 5) == kGlareOverLimitColor) n.before += windows;
        if (phases_ == 2) {
            const int after = colour_of(s, r, 8);
            if (after == kGlareOverLimitColor) n.after_over += windows;
            else if (after == kGlareWorsenedColor) n.worsened += windows;
        }
    }
    return n;
}

std::wstring GlareBuildingTable::StatisticsText() const {
    const GlareWindowCounts n = CountWindows();
    if (phases_ == 1) return format(L"建设前：0个，建设后：%d个，恶化：0个，增加：0个", n.before);
    const int after = n.after_over + n.worsened;
    return format(L"建设前：%d个，建设后：%d个，恶化：%d个，增加：%d个", n.before, after, n.worsened, after - n.before);
}

bool GlareBuildingTable::AddStatisticsLine() const {
    AcGePoint3d lo, hi;
    if (!sheet_->GetExtents2d(lo, hi)) lo = sheet_->GetLocation();
    auto* line = new TDbText;
    line->SetLocation(AcGePoint3d(lo.x, lo.y - kStatisticsDrop * DocGetPScale(), 0));
    line->SetHeight(kCellTextHeight, 1);
    line->SetStyleId(InitTextStyle(kTextStyle));
    line->SetText(StatisticsText().c_str());
    if (line->AddToMSpace(1).isNull()) {
        delete line;
        return false;
    }
    return true;
}

AcDbObjectId AddGlareTable(std::unique_ptr<TDbSheet> sheet) {
    if (!sheet) return AcDbObjectId();
    TDbSheet* raw = sheet.release();
    const AcDbObjectId id = raw->AddToMSpace(1);
    if (id.isNull()) delete raw;
    return id;
}

}  // namespace insolar::reflection

#pragma once
// The tables in which the glare analyses hand their results to approval offices: the single-window
// table of the result dialog, the multi-window table "窗光污染影响分析表" and the per-building table
// "%s楼窗光污染分析表". They are built from rows the analyses computed (made-up rows in tests), with
// their styles, cell texts, colour marks, merged cells and folded rows, the settings note above
// them and the statistics line below a building table.
#include "nexcore/sheet.h"

#include <memory>
#include <string>
#include <vector>

class TWinSunlightInfo;

namespace insolar::reflection {

/// Text colour (host colour index) of a window whose influence time exceeds the limit.
inline constexpr int kGlareOverLimitColor = 1;   // red
/// Text colour of a window over the limit before construction and longer still after it.
inline constexpr int kGlareWorsenedColor = 2;    // yellow

/// One period of reflected light on a window, in minutes of the day.
struct GlarePeriod {
    double start = 0;
    double end = 0;
};

/// What a window receives in one phase (the present state, or before or after construction).
struct GlarePhase {
    std::vector<GlarePeriod> periods;
    /// Total influence time in minutes, as the window's effective-time rules count the periods.
    double total = 0;
    /// Range of the luminance that arrived (Cd/m²); 0 and 0 when no reflected light arrived.
    double luminance_min = 0;
    double luminance_max = 0;
};

/// One window row of the multi-window and building tables.
struct GlareWindow {
    int floor = 0;
    int window = 0;
    std::wstring household;
    /// Height of the window's top in metres.
    double top_height = 0;
    /// 0: the only phase or before construction; 1: after construction (building tables only).
    GlarePhase phases[2];
};

/// The total influence time (minutes) of `periods` as the current standard counts effective time
/// (minimum longest period, how many periods count, minimum length of the others). The window's
/// stored periods become `periods`.
double GlareInfluenceMinutes(TWinSunlightInfo& window, const std::vector<GlarePeriod>& periods);
/// Height in metres of a window's top from its insertion elevation and its height (drawing units:
/// millimetres, or metres in a metre drawing).
double GlareTopHeight(double elevation, double height);

/// One line "hh:mm～hh:mm" per period, joined by "\r\n"; "0" without periods.
std::wstring GlarePeriodText(const std::vector<GlarePeriod>& periods);
/// The clock text "hh:mm" of a time in minutes.
std::wstring GlareTotalText(double minutes);
/// "%d～%d" of the range, each end truncated toward zero; with `zero_as_0` a range whose two
/// integers are both 0 reads "0".
std::wstring GlareLuminanceText(double minimum, double maximum, bool zero_as_0);

/// The cell style of every glare table: text 3.5 high in kernel text style 8, centred both ways,
/// not wrapped, overriding its column's style.
TGridStyle GlareCellStyle();
/// The same style in text colour `color`: the style of marked cells.
TGridStyle GlareColorStyle(int color);

/// A new table at `at` (WCS, the top-left corner of its title) with the glare tables' cell style,
/// rows 7 high, the title `title` in a title row `title_row_height` high with text
/// `title_text_height` high, and the current drawing's print scale. It has no rows yet.
std::unique_ptr<TDbSheet> NewGlareSheet(const AcGePoint3d& at, const wchar_t* title, double title_row_height,
                                        double title_text_height);

/// Writes the one-line description of the analysis settings into model space, standing on `at`
/// raised by a third of its own height: the note above the multi-window and building tables.
/// False when it could not be added.
bool AddGlareNote(const AcGePoint3d& at);

/// Fills the single-window table `sheet` (made by NewGlareSheet): row 0 holds `column_names`, grid
/// row r becomes table row r + 1, columns 30 wide, rows growing with their texts. Cells beyond the
/// column names are dropped, missing ones stay empty.
void FillSingleWindowTable(TDbSheet& sheet, const std::vector<std::wstring>& column_names,
                           const std::vector<std::vector<std::wstring>>& rows);
/// The single-window table: title `title` (row 7 high, text 3.5) at `at`, filled as above.
std::unique_ptr<TDbSheet> BuildSingleWindowTable(const AcGePoint3d& at, const wchar_t* title,
                                                 const std::vector<std::wstring>& column_names,
                                                 const std::vector<std::vector<std::wstring>>& rows);

/// The multi-window table "窗光污染影响分析表" at `at` for `windows` in the order they are to
/// appear: `order` 0 lists floor then window number, any other order window then floor number.
/// Windows whose total, as the table shows it, exceeds `limit_hours` are marked red; rows of one
/// first key are merged in column 0; windows of one first key with equal periods, totals and
/// luminance fold into one row with the range of their second keys and heights. Without windows
/// the table has its two header rows only.
std::unique_ptr<TDbSheet> BuildMultiWindowTable(const AcGePoint3d& at, const std::vector<GlareWindow>& windows,
                                                int order, double limit_hours);

/// Windows that a building table marks: over the limit before construction (or in the only phase),
/// over the limit after construction, and worsened (over the limit before and longer after).
struct GlareWindowCounts {
    int before = 0;
    int after_over = 0;
    int worsened = 0;
};

/// The building table "%s楼窗光污染分析表" of one building while it is filled: its sheet and, per
/// data row, how many windows the row stands for (more than one once rows fold).
class GlareBuildingTable {
public:
    GlareBuildingTable(std::unique_ptr<TDbSheet> sheet, bool single_phase, int order);

    TDbSheet& Sheet() { return *sheet_; }
    const TDbSheet& Sheet() const { return *sheet_; }
    /// The first data row: 1 for one phase, 2 for two (two header rows).
    int FirstDataRow() const { return phases_ == 1 ? 1 : 2; }
    int Phases() const { return phases_; }
    int Order() const { return order_; }

    /// Writes window `w` into data row `k` (table row FirstDataRow() + k): floor, household and
    /// window number in the order's columns, the top height, and per phase the period, total and
    /// luminance texts, the total rounded to whole minutes and marked against `limit_minutes`.
    /// False, with nothing written, for a row outside the table.
    bool WriteWindow(int k, const GlareWindow& w, double limit_minutes);

    /// After all rows: merges equal neighbours, folds equal rows as the order says, moves `next`
    /// (the next building's table point) right by 10 × print scale + the table's width, and
    /// recomputes the row heights.
    void Finish(AcGePoint3d& next);

    /// The windows the marked rows stand for (after Finish, folded rows count every window they
    /// joined).
    GlareWindowCounts CountWindows() const;
    /// "建设前：%d个，建设后：%d个，恶化：%d个，增加：%d个" of the counts (two phases), or
    /// "建设前：0个，建设后：%d个，恶化：0个，增加：0个" with the red windows (one phase).
    std::wstring StatisticsText() const;
    /// Writes the statistics line into model space 4.2 × print scale below the table's lower-left
    /// corner. False when it could not be added.
    bool AddStatisticsLine() const;

    /// Hands the sheet over (for adding to model space); the table is empty afterwards.
    std::unique_ptr<TDbSheet> ReleaseSheet() { return std::move(sheet_); }

private:
    void FoldRows(int kept_floor_column, bool by_household);

    std::unique_ptr<TDbSheet> sheet_;
    int phases_;
    int order_;
    std::vector<int> joined_;   // windows per table row (0 for header rows)
};

/// Starts the building table of `building` for `window_count` windows at `at`: one phase
/// (7 columns) when `single_phase`, else before and after construction (10 columns); `order` 0
/// "层号-户号-窗位", 1 "窗位-层号-户号", 2 "户号-窗位-层号". Null without windows.
std::unique_ptr<GlareBuildingTable> BuildReflectionTable(const wchar_t* building, int window_count,
                                                         const AcGePoint3d& at, bool single_phase, int order);

/// Adds a finished table to model space and closes it; the database owns it then. The null id
/// (and the table deleted) when it could not be added.
AcDbObjectId AddGlareTable(std::unique_ptr<TDbSheet> sheet);

}  // namespace insolar::reflection

#pragma once
// The window analysis sheet of one analysed building: a row per window with its labels, sill
// height, lit periods and effective sunlight (one state, or before and after construction) and
// facing; the colours that mark failing, worsened and nearly failing windows; the merging and
// folding of equal rows; and the count note under the table. The approval tables fill it; the
// point and report tables apply the same rules through the parameters below.
#include "nexcore/ge_point.h"
#include "platform/mfc/afx.h"

class TDbSheet;
class TSunBuildingEx;
class TWinSunlightInfo;

/// A new, unfilled table for the windows of `model` (the caller owns it; it is not in the
/// drawing): title "%s楼窗分析表" of the model's name, one header row and 7 columns when
/// `isProposed`, else two header rows and 9 columns (before and after construction), one empty
/// row per window. `sortOrder` places the labels (0 floor-household-position, 1
/// position-floor-household, any other value household-position-floor); `useTotal` heads the
/// durations "总有效日照", else "最长有效连照". Null when the model has no window.
TDbSheet* BuildWindowSheet(const TSunBuildingEx& model, TADSGePoint3d location, int isProposed, int sortOrder,
                           int useTotal);

/// A new, unfilled line analysis sheet for the analysis points of `model`, as BuildWindowSheet
/// but titled "%s楼沿线分析表", with "编号" for the position, "高度(米)" for the height and, in the
/// two-state layout, the column "恶化时间" (8) before the facing (10 columns). `numbering` 3 gives
/// the titles of 2 (the caller removes column 0). With `useRowCount` the table gets `rowCount`
/// data rows, else one per point. Null when the model has no point, whatever the row count.
TDbSheet* BuildLineSheet(const TSunBuildingEx& model, TADSGePoint3d location, int isProposed, int numbering,
                         int useTotal, int useRowCount, int rowCount);

namespace insolar::reports {

/// Cell colours (host colour indexes); 0 is a cell never coloured.
inline constexpr int kColourFails = 1, kColourWorse = 2, kColourAlarm = 3;

/// The requirement a state's duration is held against.
struct ColourRule {
    double required = 0;     // minutes
    double tolerance = 0.1;  // minutes a duration may fall short and still pass
    bool alarm = false;      // the configuration's management alarm
    double alarm_minutes = 0;
};

/// The colour of a state's cells for duration `minutes`: 0 (only or before construction) fails
/// with kColourFails; 1 (after) fails with kColourWorse when `before` failed too and the window
/// lost more than the tolerance, else kColourFails. A passing duration within the alarm margin
/// gets kColourAlarm; any other 0.
int StateColour(const ColourRule& rule, int state, double minutes, double before);

/// What the filled rows show.
struct SheetRules {
    ColourRule colour;
    bool in_facing = false;  // orientation mode: periods and durations inside the facing window
    bool use_total = true;   // total effective sunlight, else the longest continuous
    int sort_order = 2;
};

/// The facing header: "朝向\n\r(有效时间段)" when the current place is exactly "上海", else "朝向".
const wchar_t* FacingHeader();

/// Label, sill height (metres, "%.2f") and facing cells of `row` for window `w`; the row's height
/// grows with its texts.
void FillWindowLabels(TDbSheet& sheet, int row, const TWinSunlightInfo& w, const SheetRules& rules);
/// The same for floor `floor` of a point raised by `raise` drawing units (automatic floors).
void FillPointLabels(TDbSheet& sheet, int row, const TWinSunlightInfo& w, const SheetRules& rules, int floor,
                     double raise);

/// The periods and duration cells of `state` (columns 4 and 5, or 6 and 7 for state 1) from the
/// window's current period list, both coloured by StateColour; state 1 reads the before duration
/// back from column 5. Returns the duration written, in whole minutes.
double FillStateCells(TDbSheet& sheet, int row, int state, TWinSunlightInfo& w, const SheetRules& rules);

/// The worsening text of a point: "0" when the two durations (minutes) differ by at most 1 minute,
/// else the loss as a clock text ("-" leading when the point gains).
CString WorseningText(double before, double after);

/// How a filled table is compacted.
struct FoldRules {
    int header_rows = 1;
    int sort_order = 2;
    int last_compared = -1;   // rows fold when columns 4..this are equal; -1: the last but one
    int upper_column = -1;    // colour column of the upper-floor removal; -1: the last but one
    bool skip_upper = false;  // remove satisfied upper rows (sort order 2)
};

/// Merges runs of equal cells in column 0 and the last column (and column 1 in sort order 0),
/// folds equal rows of one position (sort order 1) or household and position (2) into one row
/// with floor and sill ranges "lo～hi", and with `skip_upper` removes each uncoloured row whose
/// row below holds the same household and position and is uncoloured too.
void FoldRows(TDbSheet& sheet, const FoldRules& rules);

/// Failing windows of a table: before (or only) construction, after it, and worsened; a folded
/// row "lo～hi" counts hi - lo + 1 windows.
struct SheetCounts {
    int before = 0, after = 0, worse = 0;
};
SheetCounts CountWindows(TDbSheet& sheet, int floor_column);

/// The count note: "建设前：%d个，建设后：%d个，恶化：%d个，增加：%d个" for a two-state table; for a
/// one-state table the same with the after count alone (`approval_wording`) or
/// "%d个日照窗不满足日照时间要求!".
CString CountNoteText(const SheetCounts& counts, bool two_states, bool approval_wording);

/// Appends the note `text` (3.5 high, text style 8) 4.2 below the table's lower-left corner, at
/// the drawing's print scale. False when it could not be added.
bool AddCountNote(const TDbSheet& sheet, const wchar_t* text);

}  // namespace insolar::reports

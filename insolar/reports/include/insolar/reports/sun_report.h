#pragma once
// The sunlight reports TSunReport and TSunReportJin: the object, existing and proposed buildings
// selected, the shading relation and every object building's window sheet computed (or taken
// from the drawing), then a Word document made from the office's template and filled at its
// bookmarks. The drawing is never changed.

#include "platform/mfc/afx.h"

class TDbSheet;

/// Label order of two window sheets by their titles without "楼窗分析表" (so "2#楼窗分析表" comes
/// before "10#楼窗分析表"). Negative, 0 or positive.
int CompareWindowSheetTitles(const TDbSheet* a, const TDbSheet* b);

/// The report from "%s日照分析报告模板.dotx" of the current place (or, on request, the generic
/// "通用日照分析报告模板.dotx"): the object names, the building lists, the shading table and one
/// window table per object building with, on request, its count line. Any cancel ends quietly.
void TSunReport();

/// The regional report from "天津日照分析报告模板.dotx" (a blank document when the user goes on
/// without it): its own three building tables, no names paragraph.
void TSunReportJin();

namespace insolar::reports {

/// The count line written under a window sheet of a report: failing windows before and after
/// construction, worsened ones and the increase (floor ranges "lo～hi" in column 2 count
/// hi - lo + 1); the after-construction wording alone for a one-state sheet. False, `line`
/// untouched, for a sheet that is no window sheet (6 columns or fewer, or no "楼窗分析表" in
/// its title).
bool ReportCountLine(TDbSheet& sheet, CString& line);

}  // namespace insolar::reports

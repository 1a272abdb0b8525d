#pragma once
// The settings commands a user runs from the command line: the colour legend, the settings note in
// the drawing, the regional range values and the calculation precision with the drawing unit.
// The command TColorTable shares its name with the legend class of sun_std.h, which is therefore
// declared first; code that includes this header names the class as `class TColorTable`.
#include "insolar/shell/sun_std.h"
#include "platform/mfc/cstring.h"

#include <string>

/// Edits the colour legend of the current standard in the dialog "颜色表"; its button "标 注<"
/// also places the legend in the drawing.
void TColorTable();
/// The work of TColorTable: runs the colour-table dialog with the plug-in's resources current.
void RunColorTableDialog();
/// Places a multi-line note of the current standard and settings, dragged to where the user
/// points; a cancelled drag removes it again. Without a current text style nothing happens.
void TSettingDim();
/// Edits the six range values of the regional rule; they reach the registry at unload.
void TNJSet();
/// Edits the calculation tolerances, the drawing unit, the current standard and place.
void TSetSunPrec();
/// TSetSunPrec for the curtain-wall light-pollution standards (template "分析设置").
void RunGlarePrecDialog();
/// Sets (true) or clears bit 0x80 of the current drawing's configuration, which makes it a drawing
/// in metres, then scales the kernel's snap distance to the new unit. A drawing without a
/// configuration object keeps its unit; the snap distance is still recomputed.
void SetDwgMeterUnit(bool meters);

namespace insolar::shell {

/// The text of the settings note: standard, city, date and time range with its time basis,
/// interval, statistics and window rule, one line each, every line ended by a line break.
CString setting_note_text();

/// Appends "分析时间: ", the standard's date (the solar term's name when it is exactly a term
/// date), its period " 9:05～15:00" and its time basis "(北京时间)" or "(真太阳时)" with a line break.
void append_analysis_time(CString& text, const TSunStdSet& standard);

/// Adds a multiline note of `text` at the origin (paper height `height`, lines 0.4 heights apart,
/// in the text style named `style`; empty: the note's own) and asks where it goes ("请点取插入位
/// 置<取消>: "); any answer but a point removes it again.
void place_note(const CString& text, double height, const std::wstring& style);

}  // namespace insolar::shell

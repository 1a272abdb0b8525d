#pragma once
// The common look of the result tables: cell text 3.5 high in text style 8, vertically centred,
// and a title row 10 high with its text 7 high in the middle; and the settings line written with
// them.
#include "nexcore/sheet.h"

namespace insolar::core {

/// The grid style of a result table's cells, with horizontal mode `hor_mode` (AcDb::TextHorzMode).
TGridStyle ResultCellStyle(int hor_mode);

/// Sets the title text of `sheet` and the title row's height and style.
void SetResultTitle(TDbSheet& sheet, const wchar_t* title);

/// Appends to model space the one-line description of the analysis settings (GetSunSettingText)
/// in text style 8, 3.5 high at the drawing's print scale, standing on `at` raised by a third of
/// its own height. False when it could not be added.
bool AddSettingsLine(const AcGePoint3d& at);

}  // namespace insolar::core

#pragma once
// The common look of the result tables: cell text 3.5 high in text style 8, vertically centred,
// and a title row 10 high with its text 7 high in the middle.
#include "nexcore/sheet.h"

namespace insolar::reports {

/// The grid style of a result table's cells, with horizontal mode `hor_mode` (AcDb::TextHorzMode).
TGridStyle ResultCellStyle(int hor_mode);

/// Sets the title text of `sheet` and the title row's height and style.
void SetResultTitle(TDbSheet& sheet, const wchar_t* title);

}  // namespace insolar::reports

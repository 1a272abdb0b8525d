// The common look of the result tables.
#include "insolar/reports/result_table.h"

#include "nexcore/drawing.h"

namespace insolar::reports {

// Text is 3.5 high and not wrapped, centred vertically, with the horizontal alignment taken from
// the caller.
TGridStyle ResultCellStyle(int hor_mode) {
    TGridStyle s;
    s.SetOverrideAll(true);
    s.SetTextWrap(false);
    s.SetTextHeight(3.5);
    s.SetTextStyleId(InitTextStyle(8));
    s.SetHorMode(hor_mode);
    s.SetVerMode(AcDb::kTextVertMid);
    return s;
}

// The title row is 10 high and holds text 7 high, centred both ways.
void SetResultTitle(TDbSheet& sheet, const wchar_t* title) {
    sheet.SetTitleText(title);
    sheet.GetTitle()->SetHeight(10);
    TGridStyle& ts = sheet.GetTitle()->GetCell().GetGridStyle();
    ts.SetFlagBit(67, 1);
    ts.SetTextHeight(7);
    ts.SetHorMode(AcDb::kTextMid);
    ts.SetVerMode(AcDb::kTextVertMid);
}

}  // namespace insolar::reports

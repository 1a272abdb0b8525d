// The common look of the result tables.
#include "insolar/core/result_table.h"

#include "insolar/shell/sun_settings.h"

#include "nexcore/annotation.h"
#include "nexcore/drawing.h"

namespace insolar::core {

// Text height is 3.5 in text style 8, centred vertically and without wrapping; only the horizontal
// alignment comes from the caller.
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

void SetResultTitle(TDbSheet& sheet, const wchar_t* title) {
    sheet.SetTitleText(title);
    sheet.GetTitle()->SetHeight(10);
    // The title row is 10 high with text 7, centred both ways.
    TGridStyle& ts = sheet.GetTitle()->GetCell().GetGridStyle();
    ts.SetFlagBit(67, 1);
    ts.SetTextHeight(7);
    ts.SetHorMode(AcDb::kTextMid);
    ts.SetVerMode(AcDb::kTextVertMid);
}

bool AddSettingsLine(const AcGePoint3d& at) {
    // Heights are paper heights: the line prints at the drawing's scale.
    auto* line = new TDbText(at, GetSunSettingText(), 3.5);
    line->SetPScale(DocGetPScale());
    line->style = TextStyleName(8);
    // When the text cannot be added to model space it is deleted here; once added it is closed
    // instead of deleted.
    if (line->AddToMSpace(0).isNull()) {
        delete line;
        return false;
    }
    AcGePoint3d lo, hi;
    // The text is raised by a third of its measured height, or of 3.5 when extents fail; e.g. a
    // measured height of 4.5 moves it up 1.5 from `at`.
    const double e = line->GetExtents2d(lo, hi) ? hi.y - lo.y : 3.5;
    line->position = AcGePoint3d(at.x, at.y + e / 3, 0);
    line->close();
    return true;
}

}  // namespace insolar::core

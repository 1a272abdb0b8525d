// TBuildingTable: the building lists of the report put into the drawing. Each table is the
// report's building list sheet, widened by the base elevation column when asked; the object
// buildings' table always gets a column for their shading buildings, copied by name from a
// subject-object relation table when one is picked.
#include "insolar/reports/building_table.h"

#include "insolar/reports/report_sheets.h"

#include "insolar/analysis/building_table_dlg.h"
#include "insolar/core/model_selector.h"
#include "insolar/core/sun_model.h"
#include "insolar/shell/sun_config.h"

#include "nexcore/drawing.h"
#include "nexcore/ge_point.h"
#include "nexcore/guards.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/resource_scope.h"
#include "nexcore/selection.h"
#include "nexcore/sheet.h"

#include "platform/host/aced.h"
#include "platform/mfc/afx.h"
#include "platform/mfc/ui/driver.h"

#include <cmath>
#include <memory>

namespace {

using Models = TDPtrList<TSunBuildingEx>;

// Drawing millimetres between the left edges of neighbouring tables: room for the base
// elevation column, or without it.
constexpr double kSpacingWithElevation = 60000;
constexpr double kSpacingPlain = 50000;
constexpr double kZeroElevation = 0.01;   // metres: a smaller base elevation reads 0.00
constexpr double kShadingWidth = 60;
constexpr double kElevationWidth = 20;
constexpr const wchar_t* kShadingHeader = L"对其产生遮挡的建筑编号";

/// The table's grid style centred, given to every column it has.
TGridStyle centre_columns(TDbSheet& sheet) {
    TGridStyle mid = sheet.GetGridStyle();
    mid.SetHorMode(AcDb::kTextMid);
    for (int c = 0; c < sheet.GetColumnNum(); ++c) sheet.GetColumn(c)->SetGridStyle(mid);
    return mid;
}

/// Appends a column of `width` in `style` headed `header`; its index.
int add_column(TDbSheet& sheet, const TGridStyle& style, double width, const wchar_t* header) {
    const int c = sheet.GetColumnNum();
    auto* column = new TSheetColumn(width);
    column->SetGridStyle(style);
    sheet.AddColumnAt(c, column);
    sheet(0, c).SetText(header);
    return c;
}

/// Appends "底标高(米)": each building's base elevation in metres, "%.2f", with values closer to
/// 0 than a centimetre written 0.00; every column is centred.
void add_base_elevations(TDbSheet& sheet, Models& models, double f) {
    const int c = add_column(sheet, centre_columns(sheet), kElevationWidth, L"底标高(米)");
    for (int k = 0; k < models.Length(); ++k) {
        double v = models[k]->GetBaseElevation() / (1000 * f);
        if (std::fabs(v) - kZeroElevation < -1e-6) v = 0;
        CString text;
        text.Format(L"%.2f", v);
        sheet(k + 1, c).SetText(text);
        sheet.CalculateRowHeight(k + 1);
    }
}

/// Copies the shading buildings of the picked relation table into `column`, row by object name
/// (ignoring case); a pick that is no table leaves the column empty.
void copy_shading(TDbSheet& sheet, int column, const TEntitySet& picked) {
    if (!picked) return;
    TAcDbObjectPtr object(picked.Name());
    const TDbSheet* table = !object ? nullptr : TDbSheet::cast(object.get());
    // A table without a second column has no shading buildings to give.
    if (!table || table->GetColumnNum() < 2) return;
    for (int r = 1; r < table->GetRowNum(); ++r) {
        for (int s = 1; s < sheet.GetRowNum(); ++s) {
            if (CString(sheet(s, 0).GetText()).CompareNoCase((*table)(r, 0).GetText()) != 0) continue;
            sheet(s, column).SetText((*table)(r, 1).GetText());
            break;
        }
    }
}

/// Puts `sheet` at `at` into model space.
void place(std::unique_ptr<TDbSheet> sheet, const AcGePoint3d& at) {
    sheet->SetLocation(at);
    if (!VskExport::AddToModelSpace(sheet.get(), 1).isNull()) sheet.release();
}

/// One building selection, sorted by name. False when cancelled or nothing named was selected.
bool select_models(TSunModelSelector& selector, Models& models, const wchar_t* prompt) {
    if (selector.SelectBuildingGroups(models, prompt) != RTNORM) return false;
    models.QuickSort(TSunBuildingEx::CompareName);
    return true;
}

}  // namespace

void TBuildingTable() {
    const double f = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    TPushValue<int> box_test(g_bRayBoxTest, 1);
    TPushPrec precision(SunDistPrec * f, SunAngPrec);
    TResourceScope resources;

    {
        CBuildingTableDlg dialog(AfxGetMainWnd());
        if (dialog.DoModal() != IDOK) return;
    }
    const bool want_proposed = CBuildingTableDlg::s_nPlannedInSite != 0;
    const bool want_existing = CBuildingTableDlg::s_nSubjectsOutside != 0;
    const bool want_objects = CBuildingTableDlg::s_nObjectsOutside != 0;
    const bool elevations = CBuildingTableDlg::s_nBaseElevation != 0;

    Models proposed(/*own_items=*/1), existing(/*own_items=*/1), objects(/*own_items=*/1);
    TSunModelSelector selector(0);
    TEntitySet shading;
    if (want_proposed && !select_models(selector, proposed, L"\n请选择基地内拟建建筑:")) return;
    if (want_existing && !select_models(selector, existing, L"\n请选择基地外参与叠加分析主体建筑:")) return;
    if (want_objects) {
        if (!select_models(selector, objects, L"\n请选择基地外阴影分析范围内的客体建筑:")) return;
        TRBList filter;
        filter.Append(RTDXF0, L"VSK_SHEET");
        const int status = shading.FilterSelect(L"\n请选择图上已有主客体遮挡关系表<不选>:", filter);
        // Enter, like a pick of nothing, means no relation table.
        if (status == RTNONE || status == RTERROR) shading.Set(nullptr);
        else if (status != RTNORM) return;
    }

    ads_point picked;
    if (acedGetPoint(nullptr, L"点取列表位置<退出>:", picked) != RTNORM) return;
    const TADSGePoint3d at = UcsToWcs(TADSGePoint3d(picked[0], picked[1], picked[2]), 0);
    const double spacing = (elevations ? kSpacingWithElevation : kSpacingPlain) * f;
    int placed = 0;
    auto next_place = [&] { return AcGePoint3d(at.x + spacing * placed, at.y, 0); };

    if (want_proposed && proposed.Length() > 0) {
        std::unique_ptr<TDbSheet> sheet(BuildBuildingSheet(proposed, L"基地内拟建建筑"));
        if (elevations) add_base_elevations(*sheet, proposed, f);
        place(std::move(sheet), AcGePoint3d(at.x, at.y, at.z));
        ++placed;
    }
    if (want_existing && existing.Length() > 0) {
        std::unique_ptr<TDbSheet> sheet(BuildBuildingSheet(existing, L"基地外参与叠加分析主体建筑"));
        if (elevations) add_base_elevations(*sheet, existing, f);
        place(std::move(sheet), next_place());
        ++placed;
    }
    if (want_objects) {
        std::unique_ptr<TDbSheet> sheet(BuildBuildingSheet(objects, L"基地外阴影分析范围内的客体建筑"));
        int column = 0;
        if (elevations) {
            add_base_elevations(*sheet, objects, f);
            column = add_column(*sheet, *sheet->GetColumn(0)->GetGridStyle(), kShadingWidth, kShadingHeader);
        } else {
            column = add_column(*sheet, centre_columns(*sheet), kShadingWidth, kShadingHeader);
        }
        copy_shading(*sheet, column, shading);
        sheet->SetTitleText(L"基地外阴影分析范围内客体建筑");
        place(std::move(sheet), next_place());
    }
}

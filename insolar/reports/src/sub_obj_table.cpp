// TSubObjTbl: which subject buildings can shade each object building. Objects and subjects are
// models of building names, sorted by label; each pair is decided by the shading rule of the
// configuration (range test, shadow test or both). The subjects live for the whole command, so
// the range region and shadows a subject computes for the first object serve all later ones.
#include "insolar/reports/sub_obj_table.h"

#include "insolar/core/result_table.h"
#include "insolar/reports/shading_rule.h"

#include "insolar/core/elapsed_time.h"
#include "insolar/core/model_selector.h"
#include "insolar/core/shadow_range.h"
#include "insolar/core/sun_model.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/ui/analysis_dialogs.h"

#include "nexcore/drawing.h"
#include "nexcore/ge_point.h"
#include "nexcore/guards.h"
#include "nexcore/input.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resource_scope.h"
#include "nexcore/sheet.h"
#include "nexcore/tdptrlist.h"

#include "platform/host/aced.h"
#include "platform/host/dbregion.h"
#include "platform/mfc/afx.h"
#include "platform/mfc/ui/driver.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr UINT kDialogTemplate = 1131;
constexpr const wchar_t* kNoPlanRegion = L"无法创建投影区域，请检查模型!";

/// The answer to the check-drawing question, offered as the next default (No at load).
int g_lastCheckAnswer = 0;

using Models = TDPtrList<TSunBuildingEx>;

/// What the dialog returns.
struct Params {
    double longitude = 0, latitude = 0, declination = 0, time_equation = 0, height = 0;
    int start = 0, end = 0, step = 1, orientation = 0;
};

bool same_name(const TSunBuildingEx& a, const TSunBuildingEx& b) {
    return CString(a.Name.str().c_str()).CompareNoCase(b.Name.str().c_str()) == 0;
}

/// An empty relation table for `objects` object rows at `at`, with its title and header.
std::unique_ptr<TDbSheet> new_table(int objects, const AcGePoint3d& at) {
    auto sheet = std::make_unique<TDbSheet>();
    // Its sizes are paper sizes: the table prints at the drawing's scale, as the window tables do.
    sheet->SetPScale(DocGetPScale());
    insolar::core::SetResultTitle(*sheet, L"主客体遮挡关系表");
    sheet->SetGridStyle(insolar::core::ResultCellStyle(AcDb::kTextLeft));
    sheet->SetRowHeight(7, 1);
    sheet->InitSheet(objects + 1, 2, 7, 25);
    (*sheet)(0, 0).SetText(L"客体编号");
    sheet->GetColumn(0)->SetWidth(15);
    (*sheet)(0, 1).SetText(L"遮挡主体");
    sheet->GetColumn(1)->SetWidth(80);
    sheet->SetLocation(at);
    return sheet;
}

/// The names of the subjects that shade `object`, in the subjects' order, joined by ", ".
/// False when the user breaks.
bool shading_subjects(TSunBuildingEx& object, Models& subjects, const Params& p, insolar::reports::ShadingRule rule,
                      std::wstring& text) {
    CString label;
    label.Format(L"确定%ls遮挡主体", object.Name.str().c_str());
    acedSetStatusBarProgressMeter(label, 0, subjects.Length());
    for (int k = 0; k < subjects.Length(); ++k) {
        if (acedUsrBrk()) {
            acedRestoreStatusBar();
            return false;
        }
        acedSetStatusBarProgressMeterPos(k);
        TSunBuildingEx& subject = *subjects[k];
        if (same_name(object, subject)) continue;
        const bool shades = insolar::reports::SubjectShadesObject(
            rule,
            [&] {
                return object.BuildObjectRange(subject, p.longitude, p.latitude, p.declination, p.start, p.end, p.step,
                                               p.height) == 1;
            },
            [&] {
                return object.BuildShadowOnModel(subject, p.longitude, p.latitude, p.declination, p.start, p.end,
                                                 p.step, p.height) == 1;
            });
        if (!shades) continue;
        if (!text.empty()) text += L", ";
        text += subject.Name.str();
    }
    acedRestoreStatusBar();
    return true;
}

/// Puts `region` on `layer` in `colour` into model space; the model gives it up on success.
void draw_region(AcDbRegion*& region, AcDbObjectId layer, int colour) {
    if (!region) return;
    region->setLayer(layer);
    region->setColorIndex(static_cast<std::int16_t>(colour));
    if (!VskExport::AddToModelSpace(region, 1).isNull()) region = nullptr;
}

/// The check drawing: the objects' plan regions in yellow, the subjects' range regions in green.
void check_drawing(Models& objects, Models& subjects) {
    const int answer = VskExport::YesNoQuestion(L"\n是否生成主客体关系核对图", g_lastCheckAnswer);
    if (answer != 0 && answer != 1) return;
    const AcDbObjectId layer = InitLayer(LAY_SUN_SHADOW);
    g_lastCheckAnswer = answer;
    if (answer != 1) return;
    for (int i = 0; i < objects.Length(); ++i) draw_region(objects[i]->PlanRegion, layer, 2);
    for (int i = 0; i < subjects.Length(); ++i) draw_region(subjects[i]->ObjectRange, layer, 3);
}

}  // namespace

void TSubObjTbl() {
    const double u = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    TPushPrec precision(SunDistPrec * u, SunAngPrec);
    TPushValue<int> box_test(g_bRayBoxTest, 1);

    Models objects, subjects;
    TSunModelSelector selector(0);
    if (selector.SelectBuildingGroups(objects, L"\n选择待分析的客体建筑:") != RTNORM) return;
    if (selector.SelectBuildingGroups(subjects, L"\n选择可能对客体造成遮挡的主体建筑:") != RTNORM) return;
    objects.QuickSort(TSunBuildingEx::CompareName);
    subjects.QuickSort(TSunBuildingEx::CompareName);

    TResourceScope resources;
    CClientScopeDlg dialog(AfxGetMainWnd(), kDialogTemplate);
    if (dialog.DoModal() != IDOK) return;
    Params p;
    dialog.GetSunParams(p.longitude, p.latitude, p.declination, p.time_equation, p.start, p.end, p.step, p.orientation,
                        p.height);

    ads_point picked;
    if (acedGetPoint(nullptr, L"\n表格位置:", picked) != RTNORM) return;
    const TADSGePoint3d at = UcsToWcs(TADSGePoint3d(picked[0], picked[1], picked[2]), 0);

    g_bLimitObjScope = (TSunConfig::Flags & TSunConfig::kLimitObjectRangeOcclusion) ? 1 : 0;
    TPushValue<int> fast(VskGeLib::g_bFastCalMode, 1);
    acutPrintf(L"\n ");
    const auto started = std::chrono::steady_clock::now();

    const bool advanced = (TSunConfig::Flags & TSunConfig::kAdvancedOcclusion) != 0;
    const auto rule = insolar::reports::ShadingRuleOf(advanced, g_bLimitObjScope != 0);
    std::unique_ptr<TDbSheet> sheet = new_table(objects.Length(), AcGePoint3d(at.x, at.y, at.z));
    for (int i = 0; i < objects.Length(); ++i) {
        TSunBuildingEx& object = *objects[i];
        std::wstring text;
        if (object.BuildPlanRegion() != 1) text = kNoPlanRegion;
        else if (!shading_subjects(object, subjects, p, rule, text)) return;
        const int r = i + 1;
        (*sheet)(r, 0).SetText(object.Name.str().c_str());
        (*sheet)(r, 1).SetText(text.c_str());
        sheet->GetRow(r)->SetRowHeightStyle(3);
        sheet->CalculateRowHeight(r);
    }
    if (!VskExport::AddToModelSpace(sheet.get(), 1).isNull()) sheet.release();

    // Wall-clock seconds, rounded.
    acutPrintf(L"\n共耗时%ld秒；", insolar::core::RoundedSeconds(std::chrono::steady_clock::now() - started));

    if (advanced) check_drawing(objects, subjects);
}

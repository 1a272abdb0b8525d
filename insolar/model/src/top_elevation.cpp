// TBudTopElev: elevation labels, in metres, of the top, height or base of the buildings under the
// points the user picks, and the dialog that chooses which.
#include "insolar/model/building_commands.h"

#include "build_elev_dlg.h"
#include "model_resources.h"
#include "slab_making.h"

#include "insolar/core/sun_building.h"

#include "nexcore/annotation.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/input.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"

#include "platform/host/aced.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/resources.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

using namespace insolar::model;
using namespace insolar::model::control_ids;

CBuildElev::CBuildElev(int mode, CWnd* parent) : CDialog(IDD, parent), m_nMode(mode) {}

void CBuildElev::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Radio(dx, kTopElevationRadio, m_nMode);
}

namespace {

enum LabelMode { kTopElevation = 0, kHeight = 1, kBaseElevation = 2 };

/// The label mode, kept while the plug-in is loaded.
int g_label_mode = kTopElevation;

/// Text base length of base-elevation labels, millimetres of paper.
constexpr double kBaseLabelTextBaseLen = 3.0;
/// The kernel's text style of elevation labels.
constexpr int kLabelTextStyle = 4;

/// (-4 "<AND") (0 types) (8 layers) [(70 1)] [(-4 ">") (39 t)] (-4 "AND>").
void and_group(TRBList& f, const wchar_t* types, const wchar_t* layers, bool closed, bool thick) {
    f.Append(-4, L"<AND").Append(RTDXF0, types).Append(8, layers);
    if (closed) f.Append(70, 1);
    if (thick) f.Append(-4, L">").Append(39, min_building_thickness());
    f.Append(-4, L"AND>");
}

/// Slab buildings, closed polylines and circles with thickness on the building, balcony and roof
/// layers.
void building_filter(TRBList& f) {
    TWCString layers;
    layers.Format(L"%s,%s,%s", LAY_SUN_BUILD, LAY_BALCONY, LAY_ROOF);
    f.Append(-4, L"<OR");
    and_group(f, L"VSK_SLAB", layers.c_str(), /*closed=*/false, /*thick=*/false);
    and_group(f, L"POLYLINE,LWPOLYLINE", layers.c_str(), /*closed=*/true, /*thick=*/true);
    and_group(f, L"CIRCLE", layers.c_str(), /*closed=*/false, /*thick=*/true);
    f.Append(-4, L"OR>");
}

double label_value(const TSunBuilding& b, int mode) {
    switch (mode) {
    case kHeight: return b.Height;
    case kBaseElevation: return b.Elevation;
    default: return b.Elevation + b.Height;
    }
}

/// The largest value of the mode over the buildings whose outline holds `at` (plan), if any.
std::optional<double> value_at(std::vector<std::unique_ptr<TSunBuilding>>& buildings, const TADSGePoint3d& at, int mode) {
    std::optional<double> best;
    const TADSGePoint3d plan(at.x, at.y, 0);
    for (auto& b : buildings) {
        if (!PtInPoly2D(plan, b->Outline)) continue;
        const double v = label_value(*b, mode);
        best = best ? std::max(*best, v) : v;
    }
    return best;
}

void add_label(const TADSGePoint3d& at, double value, int mode, AcDbObjectId style) {
    auto symbol = std::make_unique<TDbSymbElevation>();
    symbol->SetPScale(DocGetPScale());   // its sizes are paper sizes, as the drawing prints
    symbol->SetLocation(at);
    TWCString text;
    text.Format(L"%.3f", value / unit_scale() / 1000);   // metres in either drawing unit
    symbol->SetText(text.c_str());
    symbol->SetTextStyleId(style);
    if (mode == kBaseElevation) {
        symbol->SetFlag(TDbSymbElevation::kBaseElevation, 1);
        symbol->SetTextBaseLen(kBaseLabelTextBaseLen, /*paper=*/1);
    } else {
        symbol->SetFlag(TDbSymbElevation::kBaseElevation, 0);
        symbol->SetTextBaseLen(symbol->GetDefaultTextBaseLen(1), /*paper=*/1);
    }
    if (!symbol->AddToMSpace(/*close=*/1).isNull()) symbol.release();   // the drawing owns it now
}

}  // namespace

void TBudTopElev() {
    TRBList filter;
    building_filter(filter);
    TPickEntSet set;
    if (set.Get(L"X", nullptr, nullptr, filter) != RTNORM || set.Length() == 0) {
        acutPrintf(L"\n请先绘制建筑模型!");
        return;
    }
    std::vector<std::unique_ptr<TSunBuilding>> buildings;
    for (int i = 0; i < set.Length(); ++i) {
        auto b = std::make_unique<TSunBuilding>();
        b->InitFromEntity(set[i], 0);
        if (b->Outline.Length() >= 2 && b->Outline.IsClosed() && b->Height > VskGeLib::_DIST_SNAP)
            buildings.push_back(std::move(b));
    }
    const AcDbObjectId style = InitTextStyle(kLabelTextStyle, nullptr);

    while (true) {
        VskExport::InitGetBegin(0, L"S");
        ads_point picked;
        const int rc = acedGetPoint(nullptr, L"\n点取位置 [设置(S)]<退出>:", picked);
        VskExport::InitLocalMsg(0);
        if (rc == RTKWORD) {
            ui::ResourceScope resources(model_resources());
            CBuildElev dialog(g_label_mode, AfxGetMainWnd());
            if (dialog.DoModal() == IDOK && dialog.m_nMode >= kTopElevation && dialog.m_nMode <= kBaseElevation)
                g_label_mode = dialog.m_nMode;
            continue;
        }
        if (rc != RTNORM) return;
        const TADSGePoint3d at = UcsToWcs(TADSGePoint3d(picked[0], picked[1], picked[2]), 0);
        if (auto value = value_at(buildings, at, g_label_mode)) add_label(at, *value, g_label_mode, style);
    }
}

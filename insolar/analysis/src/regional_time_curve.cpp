// TNJTimeCurve: two runs of the grid engine over one window, each traced at its threshold, cut by
// the building outlines and written in its colour, spline-fitted when the dialog asks.
#include "insolar/analysis/regional_time_curve.h"

#include "insolar/analysis/grid_engine.h"

#include "insolar/core/model_selector.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/ui/analysis_dialogs.h"

#include "nexcore/drawing.h"
#include "nexcore/ge_fit.h"
#include "nexcore/ge_point.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resource_scope.h"

#include "platform/host/aced.h"
#include "platform/host/acstatus.h"
#include "platform/host/dbents.h"
#include "platform/host/dwgview.h"
#include "platform/mfc/ui/dialog.h"

#include <cmath>
#include <memory>
#include <vector>

namespace insolar::analysis {

double NJThresholdHours(double value, bool minutes) { return minutes ? value / 60 : value; }

}  // namespace insolar::analysis

namespace {

using namespace insolar::analysis;

/// Colours of the two curve sets: total effective sunlight yellow, continuous red.
constexpr int kTotalColour = 2, kContinuousColour = 1;

struct CurveRun {
    int rule;          // 0 total, 1 longest continuous
    double level;      // hours
    int colour;
};

struct Settings {
    double longitude = 0, latitude = 0, declination = 0, time_equation = 0, height = 0, grid_size = 0;
    int start = 0, end = 0, step = 0;
    bool smooth = false;
};

/// Writes one traced piece in `colour` on `layer`: a lightweight polyline, or with `smooth` the 2D
/// polyline that takes its place (and id) and is spline-fitted.
void add_piece(const QVObject& piece, int colour, bool smooth, AcDbObjectId layer) {
    std::unique_ptr<AcDbEntity> entity(VskSubExport::Obj2Entity(piece));
    if (!entity) return;
    entity->setColorIndex(static_cast<std::int16_t>(colour));
    entity->setLayer(layer);
    if (VskExport::AddToModelSpace(entity.get(), /*close=*/smooth ? 0 : 1).isNull()) return;
    AcDbEntity* added = entity.release();
    if (!smooth) return;
    auto* pline = dynamic_cast<AcDbPolyline*>(added);
    AcDb2dPolyline* fitted = nullptr;
    if (!pline || pline->convertTo(fitted, /*transferId=*/true) != Acad::eOk || !fitted) {
        added->close();
        return;
    }
    fitted->splineFit();
    fitted->close();
    delete pline;   // left the drawing when the fitted polyline took its place
}

/// One curve set; false when the engine's run ends the command (a cancel, or a break while the
/// shadows or the nodes were computed: nothing is traced from a table the break left half done,
/// and the sets drawn before stay).
bool draw_run(TDPtrList<TSunBuilding>& buildings, TDPtrList<TShadowSource>& sources, const Settings& s,
              const CurveRun& run, const TADSGePoint3d& corner1, const TADSGePoint3d& corner2, AcDbObjectId grid_layer,
              AcDbObjectId curve_layer) {
    TSqTable2<float> grid;
    TADSGePoint3d origin;
    int columns = 0, rows = 0;
    if (!CalcMultiPointSunlight(buildings, sources, run.rule, s.grid_size, s.longitude, s.latitude, s.declination,
                                s.start, s.end, s.step, s.height, /*writeLabels=*/0, /*compact=*/true, /*interval=*/1,
                                columns, rows, origin, grid, grid_layer, /*askWindow=*/false, /*detailed=*/0, corner1,
                                corner2))
        return false;
    // Nodes on a footprint are no ground (the engine leaves them at 0): without a value there, a
    // level is traced where the ground's hours cross it, not along every sunlit wall.
    const std::vector<char> footprint = GridFootprintNodes(buildings, s.grid_size, s.height, origin, columns, rows);
    for (int i = 0; i <= rows; ++i)
        if (TSqTable<float>* row = grid.GetRow(i))
            for (int j = 0; j <= columns && j < row->GetLength(); ++j)
                if (footprint[static_cast<std::size_t>(i) * (columns + 1) + j]) (*row)[j] = std::nanf("");
    TPGeFitGraph graph;
    if (!VskSubExport::PrepareFit(origin, s.grid_size, rows + 1, columns + 1, grid, graph)) return false;
    graph.Fit(run.level, -1);
    auto pieces = std::make_unique<QVObjectList>();
    graph.CreateCurve(*pieces);
    // The footprints with their arcs followed, as the equal-hour curves cut theirs: a round
    // building's two nodes and two half arcs would leave only a chord.
    const double unit = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    for (int i = 0; i < buildings.Length(); ++i) {
        const TSunBuilding* b = buildings[i];
        if (!b || b->Outline.Length() < 2) continue;
        std::unique_ptr<QVPLine2D> outline(VskSubExport::QVGePoly2DToQVPLine2D(b->Outline.Disperse1(SunDivPrec * unit)));
        if (!outline) continue;
        QVObjectList scratch;
        auto kept = std::make_unique<QVObjectList>();
        pieces->CutBy(*outline, scratch, *kept, scratch);
        pieces = std::move(kept);
    }
    for (int k = 0; k < pieces->GetLength(); ++k)
        if (const QVObject* piece = pieces->GetAt(k)) add_piece(*piece, run.colour, s.smooth, curve_layer);
    return true;
}

}  // namespace

void TNJTimeCurve() {
    const double f = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    TPushPrec precision(SunDistPrec * f, SunAngPrec);
    Settings s;
    std::vector<CurveRun> runs;
    {
        TResourceScope resources;
        CNJTimeLineDlg dialog(acedGetAcadFrame());
        if (dialog.DoModal() != IDOK) return;
        int orientation = 0, stat_method = 0, label_step = 0;
        CString series;
        dialog.GetSunParams(s.longitude, s.latitude, s.declination, s.time_equation, s.start, s.end, s.step, orientation,
                            series, s.height, stat_method, s.grid_size, label_step);
        s.smooth = CTimeLineDlg::Smooth != 0;
        if (CNJTimeLineDlg::TotalOn)
            runs.push_back({0, NJThresholdHours(CNJTimeLineDlg::TotalValue, CNJTimeLineDlg::TotalUnit == 1), kTotalColour});
        if (CNJTimeLineDlg::ContOn)
            runs.push_back({1, NJThresholdHours(CNJTimeLineDlg::ContValue, CNJTimeLineDlg::ContUnit == 1),
                            kContinuousColour});
    }
    TDPtrList<TSunBuilding> buildings;
    TDPtrList<TShadowSource> sources;
    TSunModelSelector selector(0);
    if (selector.SelectBuildings(buildings, sources, L"\n选择遮挡物:") != RTNORM) return;
    const AcDbObjectId curve_layer = InitLayer(LAY_SUN_SHADOW, 1);
    const AcDbObjectId grid_layer = InitLayer(L"QV_GRID", 1);
    TPushValue<int> fast(VskGeLib::g_bFastCalMode, 1);

    ads_point p1{0, 0, 0}, p2{0, 0, 0};
    if (acedGetPoint(nullptr, L"\n请给出窗口的第一点<退出>：", p1) != RTNORM) return;
    if (acedGetCorner(p1, L"\n窗口的第二点<退出>：", p2) != RTNORM) return;
    const TADSGePoint3d corner1 = UcsToWcs(TADSGePoint3d(p1[0], p1[1], p1[2]), 0);
    const TADSGePoint3d corner2 = UcsToWcs(TADSGePoint3d(p2[0], p2[1], p2[2]), 0);
    for (const CurveRun& run : runs)
        if (!draw_run(buildings, sources, s, run, corner1, corner2, grid_layer, curve_layer)) return;
}

// The equal-sunlight-hour curves command: the hour levels, the plan preparation and the fitting
// method, which traces the levels through the grid engine's hour grid of the ground (footprints
// carry no value) and keeps the curves off the building footprints.
#include "insolar/analysis/equal_hour.h"

#include "insolar/analysis/equal_hour_facade.h"
#include "insolar/analysis/grid_engine.h"
#include "insolar/analysis/reference_note.h"

#include "equal_hour_internal.h"

#include "insolar/core/model_selector.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_xdata.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "insolar/shell/ui/analysis_dialogs.h"

#include "nexcore/drawing.h"
#include "nexcore/ge_fit.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resource_scope.h"

#include "platform/host/aced.h"
#include "platform/host/dbents.h"
#include "platform/host/dwgview.h"
#include "platform/mfc/ui/dialog.h"

#include <cmath>
#include <cwchar>
#include <memory>
#include <vector>

// Turns a dialog's settings and a selection of buildings into equal-sunlight-hour curves.
// TSunEqCurve reads the dialog and parses the level series with EqualHourLevels, whose QuickSort
// uses CompareDoubleAscending. It then selects buildings and obstructions and hands them to the
// facade routine, the micro-region routine or fit_curves. fit_curves has the grid engine compute
// the hours over a grid, blanks the footprint nodes, fits a contour per level and cuts it by every
// footprint. Each remaining piece goes through AddEqualHourCurve, which colours it by the current
// standard, tags it with WriteEqualHourAttribute and can spline-fit it.
int CompareDoubleAscending(const double* a, const double* b) { return *a > *b ? 1 : -1; }

namespace insolar::analysis {

namespace {
// A level must lie below this, so 10 hours is accepted and 10.5 is dropped.
constexpr double kHighestLevel = 10.01;   // hours, excluded
// A value within this of a level already kept is dropped, e.g. 2.03 after 2. This also keeps equal
// values out of the list, and the comparator never reports two values as equal.
constexpr double kLevelGap = 0.05;                              // hours between two levels
}  // namespace

// Parses the comma-separated series into ascending hours; levels is reset first, and an empty
// series yields the single level 1. Example in minutes with lowest 0: "120,125,30,600" gives 2,
// 2.083 (0.083 apart, so kept), 0.5 and 10 (just below 10.01), sorted to 0.5, 2, 2.083, 10.
// Returns false when more than kMaxEqualHourLevels survive; levels is then left filled but
// unsorted.
bool EqualHourLevels(const std::wstring& series, bool minutes, TDPtrList<double>& levels, double lowest) {
    levels.Reset();
    if (series.empty()) {
        levels.Append(new double(1.0));
        return true;
    }
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = series.find(L',', from);
        // comma - from is the token's length; the last token takes the rest of the string, so a
        // trailing comma yields an empty token, which reads as 0.
        const std::wstring token = series.substr(from, comma == std::wstring::npos ? std::wstring::npos : comma - from);
        // The token is read whole, however long: a leading number counts, anything else is 0.
        double value = std::wcstod(token.c_str(), nullptr);
        // Minutes become hours before any check, e.g. 90 becomes 1.5.
        if (minutes) value /= 60;
        bool near = false;
        // Compared only with values already kept, so an out-of-range value never blocks a later
        // one.
        for (int i = 0; i < levels.Length(); ++i) near = near || std::fabs(*levels[i] - value) < kLevelGap;
        if (!near && value > lowest && value < kHighestLevel) levels.Append(new double(value));
        if (comma == std::wstring::npos) break;
        from = comma + 1;
    }
    // Checked once every token is read, so values dropped as duplicates or out of range do not
    // count toward the limit.
    if (levels.Length() > kMaxEqualHourLevels) return false;
    levels.QuickSort(CompareDoubleAscending);
    return true;
}

// Stores one info unit on object. Its name is the longest continuous effective sunlight when rule
// is 1, otherwise the total effective sunlight. Its value is level formatted as a time.
void WriteEqualHourAttribute(AcDbObject& object, double level, int rule) {
    TDPtrList<TObjInfoUnit> units;
    units.Append(new TObjInfoUnit(rule == 1 ? L"最长有效连照" : L"总有效日照", CDegree(level).FormatTime(false).GetString()));
    WriteObjInfoUnits(object, units);
}

// Adds one fitted piece on layer, coloured by level from the current standard's colour table, or
// 256 when there is no standard, and tagged with the result attribute. A piece that gives no
// entity, or that model space refuses, is dropped, and the unique_ptr frees it.
void AddEqualHourCurve(const QVObject& piece, double level, int rule, bool smooth, AcDbObjectId layer) {
    std::unique_ptr<AcDbEntity> entity(VskSubExport::Obj2Entity(piece));
    if (!entity) return;
    const TSunStdSet* standard = GetCurSunStd();
    entity->setColorIndex(static_cast<std::int16_t>(standard ? standard->ColorTable.GetColorIndex(level) : 256));
    entity->setLayer(layer);
    // Added open (close 0), so the attribute can be written and the polyline converted before the
    // entity is closed.
    if (VskExport::AddToModelSpace(entity.get(), /*close=*/0).isNull()) return;
    // The database holds the entity from here, so each path below closes it or replaces it.
    AcDbEntity* added = entity.release();
    WriteEqualHourAttribute(*added, level, rule);
    auto* pline = dynamic_cast<AcDbPolyline*>(added);
    // Only lightweight polylines are spline-fitted; other entities, and all entities when smooth
    // is off, are closed as added.
    if (!smooth || !pline) {
        added->close();
        return;
    }
    AcDb2dPolyline* fitted = nullptr;
    // With transferId true, the 2D polyline takes the lightweight polyline's place in the
    // database.
    if (pline->convertTo(fitted, /*transferId=*/true) != Acad::eOk || !fitted) {
        // If conversion fails, the lightweight polyline stays in the drawing unsmoothed.
        pline->close();
        return;
    }
    fitted->splineFit();
    fitted->close();
    delete pline;   // left the drawing when the fitted polyline took its place
}

}  // namespace insolar::analysis

namespace {

using namespace insolar::analysis;

/// The number grid's lines: every row and column of the grid, colour 8, on `layer`.
void add_grid_lines(const TADSGePoint3d& origin, double g, int rows, int columns, AcDbObjectId layer) {
    // Each line is closed as it is added and deleted if model space refuses it.
    auto line = [&](const AcGePoint3d& a, const AcGePoint3d& b) {
        auto* l = new AcDbLine(a, b);
        l->setColorIndex(8);
        l->setLayer(layer);
        if (VskExport::AddToModelSpace(l, /*close=*/1).isNull()) delete l;
    };
    for (int i = 0; i <= rows; ++i)
        line(AcGePoint3d(origin.x, origin.y + i * g, origin.z), AcGePoint3d(origin.x + columns * g, origin.y + i * g, origin.z));
    for (int j = 0; j <= columns; ++j)
        line(AcGePoint3d(origin.x + j * g, origin.y, origin.z), AcGePoint3d(origin.x + j * g, origin.y + rows * g, origin.z));
}

/// The fitting method: the hour grid over a window, a curve per level where the ground's hours
/// cross it, cut off every footprint.
void fit_curves(TDPtrList<TSunBuilding>& buildings, TDPtrList<TShadowSource>& obstructions,
                TDPtrList<double>& levels, const EqualHourSettings& s, AcDbObjectId curve_layer,
                AcDbObjectId grid_layer, const std::pair<TADSGePoint3d, TADSGePoint3d>* window) {
    // The engine fills this with the ground's hours and also sets columns, rows and origin.
    TSqTable2<float> grid;
    TADSGePoint3d origin;
    int columns = 0, rows = 0;
    // With no window the engine asks the user for one; otherwise it receives the window's corners.
    // A false return ends the command with nothing fitted.
    if (!CalcMultiPointSunlight(buildings, obstructions, s.rule, s.grid_size, s.longitude, s.latitude, s.declination,
                                s.start, s.end, s.step, s.height, s.number_grid ? 1 : 0, /*compact=*/true,
                                s.label_step, columns, rows, origin, grid, grid_layer, /*askWindow=*/!window,
                                /*detailed=*/0, window ? window->first : TADSGePoint3d(0, 0, 0),
                                window ? window->second : TADSGePoint3d(0, 0, 0)))
        return;
    // Nodes on a footprint are no ground: they carry no value, so that a level is traced only
    // where the ground's hours cross it and not along every sunny wall.
    const std::vector<char> footprint = GridFootprintNodes(buildings, s.grid_size, s.height, origin, columns, rows);
    // Nodes are stored row-major, (rows + 1) by (columns + 1): with columns 4, node (2, 3) is
    // entry 2 * 5 + 3 = 13. The row length is checked as well, so a short row is not overrun.
    for (int i = 0; i <= rows; ++i)
        if (TSqTable<float>* row = grid.GetRow(i))
            for (int j = 0; j <= columns && j < row->GetLength(); ++j)
                if (footprint[static_cast<std::size_t>(i) * (columns + 1) + j]) (*row)[j] = std::nanf("");
    TPGeFitGraph graph;
    // PrepareFit takes node counts, one more than the cell counts; if it fails, no curve is drawn.
    if (!VskSubExport::PrepareFit(origin, s.grid_size, rows + 1, columns + 1, grid, graph)) return;

    // The footprints the curves keep off: every building's outline, arcs as chords.
    const double unit = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    QVObjectList footprints;
    for (int i = 0; i < buildings.Length(); ++i)
        if (TSunBuilding* b = buildings[i]; b && b->Outline.Length() > 0)
            footprints.AddTail(VskSubExport::QVGePoly2DToQVPLine2D(b->Outline.Disperse1(SunDivPrec * unit)));

    for (int n = 0; n < levels.Length(); ++n) {
        const double level = *levels[n];
        graph.Fit(level, -1);
        auto pieces = std::make_unique<QVObjectList>();
        graph.CreateCurve(*pieces);
        // Each outline cuts the pieces left by the outlines before it. Only the third output, the
        // kept part, goes on; the first and fourth outputs both go to discard.
        for (int k = 0; k < footprints.GetLength(); ++k) {
            const auto* outline = dynamic_cast<const QVPLine2D*>(footprints.GetAt(k));
            if (!outline) continue;
            QVObjectList discard;
            auto kept = std::make_unique<QVObjectList>();
            pieces->CutBy(*outline, discard, *kept, discard);
            // The previous list is freed as its replacement takes over.
            pieces = std::move(kept);
        }
        for (int k = 0; k < pieces->GetLength(); ++k)
            if (const QVObject* piece = pieces->GetAt(k)) AddEqualHourCurve(*piece, level, s.rule, s.smooth, curve_layer);
        // Clearing the paths keeps this level's trace out of the next level's CreateCurve.
        graph.Paths().Clear();
    }
    if (s.number_grid) add_grid_lines(origin, s.grid_size, rows, columns, grid_layer);
    // The note is anchored at the grid origin, the corner the grid lines grow from.
    AddReferenceNote(AcGePoint3d(origin.x, origin.y, origin.z), /*attachment=*/1, /*pageWidth=*/100);
}

}  // namespace

// Public entry with a window given by the caller, so the grid engine asks for none.
void insolar::analysis::FitEqualHourCurves(TDPtrList<TSunBuilding>& buildings, TDPtrList<TShadowSource>& obstructions,
                                           TDPtrList<double>& levels, const EqualHourSettings& s,
                                           AcDbObjectId curve_layer, AcDbObjectId grid_layer,
                                           const std::pair<TADSGePoint3d, TADSGePoint3d>* window) {
    fit_curves(buildings, obstructions, levels, s, curve_layer, grid_layer, window);
}

void TSunEqCurve() {
    // Tolerances are scaled by 0.001 when the current drawing uses metre units.
    const double unit = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    // The precision and resource guards hold until the command returns, on every path.
    TPushPrec precision(SunDistPrec * unit, SunAngPrec);
    TResourceScope resources;

    EqualHourSettings s;
    {
        CTimeLineDlg dialog(acedGetAcadFrame());
        if (dialog.DoModal() != IDOK) return;
        dialog.GetSunParams(s.longitude, s.latitude, s.declination, s.time_equation, s.start, s.end, s.step,
                            s.orientation, s.series, s.height, s.rule, s.grid_size, s.label_step);
    }
    // Unit, Facade, Method, Smooth and DigitGrid are statics of the dialog, read as the dialog
    // left them.
    s.minutes = CTimeLineDlg::Unit == 1;
    s.facade = CTimeLineDlg::Facade == 1;
    // The micro-region method applies only to the plan and never to facades.
    s.micro_region = !s.facade && CTimeLineDlg::Method == 0;
    s.smooth = CTimeLineDlg::Smooth != 0;
    s.number_grid = CTimeLineDlg::DigitGrid != 0;

    TDPtrList<double> levels;
    // A false return means too many levels, so the command stops before anything is selected.
    if (!EqualHourLevels(std::wstring(s.series.GetString()), s.minutes, levels)) {
        acutPrintf(L"\n最多允许同时绘制16条等照线!");
        return;
    }

    TDPtrList<TSunBuilding> buildings;
    TDPtrList<TShadowSource> obstructions;
    TSunModelSelector selector(0);
    if (selector.SelectBuildings(buildings, obstructions, L"\n选择遮挡物:") != RTNORM) return;
    // Fast calculation mode holds for the rest of the command, on both facade and plan, and is
    // restored on return.
    TPushValue<int> fast(VskGeLib::g_bFastCalMode, 1);
    if (s.facade) {
        TSunAnaParam param;
        param.Longitude = s.longitude, param.Latitude = s.latitude, param.Declination = s.declination;
        param.TimeEquation = s.time_equation, param.StartMinute = s.start, param.EndMinute = s.end, param.Step = s.step;
        DrawFacadeEqualHourLines(buildings, obstructions, levels, param, s.grid_size, s.rule, s.smooth, s.number_grid,
                                 s.label_step);
        return;
    }

    // The buildings that reach the analysis plane cast its shadows; arcs become chords.
    TDPtrList<QVGePoly2D> outlines;
    TDPtrList<TADSGePoint3d> pairs;
    const double snap = VskGeLib::_DIST_SNAP;
    for (int i = 0; i < buildings.Length(); ++i) {
        TSunBuilding* b = buildings[i];
        // Skips missing, open or degenerate outlines, and buildings with no height beyond the snap
        // distance.
        if (!b || b->Outline.Length() < 2 || !b->Outline.IsClosed() || !(b->Height > snap)) continue;
        // A building whose top stays below the analysis plane casts no shadow on it: with the
        // plane at 1.5, a building at 0 with height 30 is kept and one with height 1 is dropped.
        if (b->Elevation + b->Height < s.height + snap) continue;
        auto* outline = new QVGePoly2D(b->Outline.Disperse1(SunDivPrec * unit));
        // Outlines sit at elevation 0; the real base and height travel in pairs.
        outline->SetElevation(0);
        outlines.Append(outline);
        // x holds the elevation and y the height, in the same order as outlines.
        pairs.Append(new TADSGePoint3d(b->Elevation, b->Height, 0));
    }

    const AcDbObjectId curve_layer = InitLayer(LAY_SUN_SHADOW, 1);
    const AcDbObjectId grid_layer = InitLayer(L"QV_GRID", 1);
    // Only the micro-region routine receives the filtered outlines; fit_curves works from every
    // selected building and asks for its window.
    if (s.micro_region)
        DrawMicroRegionCurves(levels, outlines, pairs, obstructions, s, curve_layer);
    else
        fit_curves(buildings, obstructions, levels, s, curve_layer, grid_layer, nullptr);
}

// Surface sunlight: the chosen surfaces split into triangles, the hours at a test point of every
// triangle by the model's ray test, the triangles drawn as coloured faces with their numbers, and
// equal-hour lines traced over the triangles (the triangles' hours averaged where their corners
// meet, then traced linearly through each triangle).
#include "insolar/analysis/surface_sun.h"

#include "insolar/analysis/equal_hour.h"
#include "insolar/analysis/grid_engine.h"

#include "insolar/core/face_triangulate.h"
#include "insolar/core/model_filters.h"
#include "insolar/core/model_selector.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/sun_position.h"
#include "insolar/core/sun_xdata.h"
#include "insolar/core/time_list.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "insolar/shell/ui/analysis_dialogs.h"

#include "nexcore/drawing.h"
#include "nexcore/ge_face.h"
#include "nexcore/ge_fit.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/resource_scope.h"
#include "nexcore/selection.h"
#include "nexcore/text_utils.h"

#include "platform/host/aced.h"
#include "platform/host/dbents.h"
#include "platform/host/dwgview.h"
#include "platform/mfc/ui/dialog.h"
#include "platform/win/codepage.h"

#include <cmath>
#include <memory>
#include <vector>

namespace insolar::analysis {

// On a building a face is taken when its normal's z is above -1e-6, so walls (z near 0) and upward
// faces count and only faces turned down are dropped; on the ground only faces with z above 1e-6
// count, so a vertical face is dropped there.
bool SurfaceTakesFace(double nz, bool on_building) { return on_building ? nz > -1e-6 : nz > 1e-6; }

// The point starts at the centroid of the three vertices, and the unit normal is handed back
// through `normal` for the caller's text. On a building the point moves off the face by `offset`
// along that normal. On the ground it is lifted straight up by the larger of `height` and
// `offset`, whatever the normal. Example: corners (0,0,0), (3,0,0), (0,3,0) with height 1.5 and
// offset 0.2 give (1,1,1.5).
TADSGePoint3d SurfaceTestPoint(const QVGe3DFace& triangle, bool on_building, double offset, double height,
                               TADSGePoint3d& normal) {
    const TADSGePoint3d& a = triangle.GetVertex(0);
    const TADSGePoint3d& b = triangle.GetVertex(1);
    const TADSGePoint3d& c = triangle.GetVertex(2);
    const TADSGePoint3d centroid((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3);
    const AcGeVector3d n = triangle.GetNormal();
    normal = TADSGePoint3d(n.x, n.y, n.z);
    normal.Normalize();
    if (on_building) return centroid + TADSGePoint3d(normal.x * offset, normal.y * offset, normal.z * offset);
    return TADSGePoint3d(centroid.x, centroid.y, centroid.z + std::max(height, offset));
}

// Every step from start to end is tested, end included; the 0.001 tolerance keeps the last step
// when the summed steps drift just past it. Example: start 480, end 960 and step 10 give 49
// samples. LitPeriods gathers the lit and shaded runs and Finish writes them to `list`. With
// `rule` set the result is the longest effective run, otherwise the total, in each case divided by
// 60.
double SurfacePointHours(TSunBuildingEx& model, const SurfaceSun& sun, const TADSGePoint3d& point, TTimeList& list) {
    LitPeriods periods(sun.start, sun.end, sun.step);
    for (double t = sun.start; t - sun.end <= 0.001; t += sun.step) {
        double altitude = 0, azimuth = 0;
        CalcSunPosition(sun.longitude, sun.latitude, sun.declination, t / 60, &altitude, &azimuth, nullptr);
        // A sun at or below the horizon lights nothing, whatever the ray test would say.
        bool shaded = !(altitude > 0);
        // The ray test runs only while the sun is up; a non-zero answer from IsRayBlocked counts
        // as shaded.
        if (!shaded) shaded = model.IsRayBlocked(point, SunLightVector(altitude, azimuth), nullptr) != 0;
        periods.Add(t, shaded);
    }
    periods.Finish(list);
    return (sun.rule ? list.GetLongestEffective() : list.GetTotalEffective()) / 60;
}

// The text is the whole part from TNumeric with a tolerance of 1e-6, followed by "+" when the rest
// is more than 0.5 or within 1e-6 of it.
std::wstring SurfaceHourText(double hours) {
    const int whole = TNumeric(hours, 1e-6).AsInt();
    std::wstring text = std::to_wstring(whole);
    const double rest = hours - whole;
    if (std::fabs(rest - 0.5) <= 1e-6 || rest > 0.5) text += L"+";
    return text;
}

}  // namespace insolar::analysis

namespace {

using namespace insolar::analysis;

/// Ends the progress meter on every way out.
struct StatusBar {
    // The meter runs from 0 to `high`. The destructor restores the status bar, so each early
    // return on a break inside a meter's block still clears it. Copying is deleted so the restore
    // runs only once.
    StatusBar(const wchar_t* label, int high) { acedSetStatusBarProgressMeter(label, 0, high); }
    ~StatusBar() { acedRestoreStatusBar(); }
    StatusBar(const StatusBar&) = delete;
    StatusBar& operator=(const StatusBar&) = delete;
};

/// The result pair of `hours` under `rule` on an entity in the drawing.
void write_hours(AcDbEntity& entity, double hours, int rule) {
    TDPtrList<TObjInfoUnit> units;
    // A single unit is written. Its label depends on `rule` (longest run or total), and its value
    // is the hours formatted by CDegree.
    units.Append(new TObjInfoUnit(rule ? L"最长有效连照" : L"总有效日照", CDegree(hours).FormatTime(false).GetString()));
    WriteObjInfoUnits(entity, units);
}

// The colour index comes from the current sun standard's colour table, and is 256 when there is no
// standard.
std::int16_t colour_of(double hours) {
    const TSunStdSet* standard = GetCurSunStd();
    return static_cast<std::int16_t>(standard ? standard->ColorTable.GetColorIndex(hours) : 256);
}

/// Adds `entity` on `layer` in the colour of `hours` with its result pair; false (entity
/// deleted) when the drawing does not take it.
bool add_result(AcDbEntity* entity, AcDbObjectId layer, double hours, int rule) {
    entity->setLayer(layer);
    entity->setColorIndex(colour_of(hours));
    // The entity is added but left open (close=0) so that the result pair can be written on it
    // before it is closed. When the add fails the entity is not in the drawing, so it is deleted
    // here; the caller never owns it after the call.
    if (VskExport::AddToModelSpace(entity, /*close=*/0).isNull()) {
        delete entity;
        return false;
    }
    write_hours(*entity, hours, rule);
    entity->close();
    return true;
}

}  // namespace

void TSunSurface() {
    SurfaceSun sun;
    double longitude = 0, latitude = 0, declination = 0, time_equation = 0, grid = 0;
    int orientation = 0, show_digits = 0, show_grid = 0, manual_grid = 0, on_building = 0;
    CString series;
    {
        TResourceScope resources;
        CSurfaceDlg dialog(acedGetAcadFrame());
        // A cancelled dialog ends the command before anything is selected or computed.
        if (dialog.DoModal() != IDOK) return;
        dialog.GetSunParams(longitude, latitude, declination, time_equation, sun.start, sun.end, sun.step, orientation,
                            series, sun.rule, grid, show_digits, show_grid, manual_grid, on_building);
    }
    sun.longitude = longitude, sun.latitude = latitude, sun.declination = declination;
    // Heights and offsets are scaled by this factor: 0.001 when DocGetCurMeterUnitDraw is true,
    // else 1. Example: a dialog height of 1500 becomes 1.5.
    const double unit = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    const double height = CSurfaceDlg::Height * unit;
    const bool minutes = CSurfaceDlg::Unit == 1;
    // The steps must move on, or the loops would never end.
    if (auto checked = CheckTimeSteps(sun.start, sun.end, sun.step); !checked) {
        acutPrintf(L"\n%s", platform::win::widen(checked.error().message).c_str());
        return;
    }

    // g_bRayBoxTest is held at 1 through the model's building and ray tests.
    TPushValue<int> box_test(g_bRayBoxTest, 1);
    TSunBuildingEx model(/*owns=*/true);
    {
        TSunModelSelector selector(0);
        if (selector.SelectBuildingsSplitArcs(model.Buildings, model.Sources, L"\n选择遮挡物:") != RTNORM) return;
    }
    // The extents and the ray index must be built before IsRayBlocked is called in
    // SurfacePointHours.
    model.CalcExtents();
    model.BuildRayIndex();
    const double snap = VskGeLib::_DIST_SNAP;
    TDPtrList<QVGePoly2D> outlines;
    for (int i = 0; i < model.Buildings.Length(); ++i) {
        TSunBuilding* b = model.Buildings[i];
        // A building's outline is kept only when it is closed, has at least two vertices and a
        // height above the snap distance; the negated test also drops a NaN height. The outline is
        // set to elevation 0 so that it matches the plan points tested at 317.
        if (!b || b->Outline.Length() < 2 || !b->Outline.IsClosed() || !(b->Height > snap)) continue;
        auto* outline = new QVGePoly2D(b->Outline);
        outline->SetElevation(0);
        outlines.Append(outline);
    }

    TDPtrList<TShadowSource> surfaces;
    if (on_building) {
        TSunModelSelector selector(0);
        if (selector.SelectShadowSources(surfaces, L"请选择要表面分析的模型:") != RTNORM) return;
    } else {
        // The pick-first set is freed so that SelectEntities prompts for new entities instead of
        // taking the existing selection.
        DocGetPickFirst().Free();
        TPickEntSet set;
        TRBList filter(BuildGroundFilter());
        if (SelectEntities(L"请选择坡地模型:", set, filter) != RTNORM) return;
        for (int i = 0; i < set.Length(); ++i) {
            auto source = std::make_unique<TShadowSource>();
            source->InitFromEntity(set[i], 0);
            // A source with no faces is not appended, and its unique_ptr destroys it.
            if (source->Length() > 0) surfaces.Append(source.release());
        }
    }

    TDPtrList<QVGe3DFace> faces;
    for (int s = 0; s < surfaces.Length(); ++s) {
        TShadowSource& body = *surfaces[s];
        for (int f = 0; f < body.Length(); ++f) {
            if (!body[f]) continue;
            const AcGeVector3d n = body[f]->GetNormal();
            // Each kept face is copied, so the triangles below do not depend on the source bodies.
            if (SurfaceTakesFace(n.z, on_building != 0)) faces.Append(new QVGe3DFace(*body[f]));
        }
    }

    // Everything is computed before anything is written, so that a break (tested where the meters
    // move) leaves the drawing as it was.
    TDPtrList<QVGe3DFace> triangles;
    {
        StatusBar meter(L"模型分解", faces.Length());
        for (int f = 0; f < faces.Length(); ++f) {
            if (acedUsrBrk()) return;
            acedSetStatusBarProgressMeterPos(f);
            // `grid` is the size handed to the split. The same value later sets the text height at
            // 378.
            SplitFaceToTriangles(*faces[f], triangles, grid);
        }
    }

    const double offset = SunWinOffset * unit;
    // analysed, hours, points and normals run in step. analysed[k] is the index in `triangles` of
    // result k.
    std::vector<int> analysed;   // the triangles that got hours, in order
    std::vector<double> hours;
    std::vector<TADSGePoint3d> points, normals;
    TPGeFitGraph3D graph;
    {
        StatusBar meter(L"多点计算", triangles.Length());
        for (int i = 0; i < triangles.Length(); ++i) {
            // The break test and the meter run only every 50 triangles, which keeps the host calls
            // out of the inner cost.
            if (i % 50 == 0) {
                if (acedUsrBrk()) return;
                acedSetStatusBarProgressMeterPos(i + 1);
            }
            const QVGe3DFace& tri = *triangles[i];
            // On the ground a triangle whose plan centroid lies inside any building outline is
            // skipped. It gets no hours and no face, and it is not added to the graph. The search
            // stops at the first outline that covers the centroid.
            if (!on_building) {
                const TADSGePoint3d& a = tri.GetVertex(0);
                const TADSGePoint3d& b = tri.GetVertex(1);
                const TADSGePoint3d& c = tri.GetVertex(2);
                const TADSGePoint3d plan((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, 0);
                bool covered = false;
                for (int k = 0; k < outlines.Length() && !covered; ++k) covered = PtInPoly2D(plan, *outlines[k]) != 0;
                if (covered) continue;
            }
            TADSGePoint3d normal;
            const TADSGePoint3d p = SurfaceTestPoint(tri, on_building != 0, offset, height, normal);
            TTimeList list;
            const double h = SurfacePointHours(model, sun, p, list);
            analysed.push_back(i);
            hours.push_back(h);
            points.push_back(p);
            normals.push_back(normal);
            auto corner = [&](int k) {
                const TADSGePoint3d& v = tri.GetVertex(k);
                // All three corners carry the triangle's own hours h as their fourth value.
                return TPGeDscPoint3D{v.x, v.y, v.z, h};
            };
            graph.AppendTriangle(corner(0), corner(1), corner(2));
        }
    }

    // The equal-hour lines of every level, traced before anything is written.
    struct Line {
        double level;
        AcGePoint3dArray vertices;
        bool closed;
    };
    std::vector<Line> lines;
    TDPtrList<double> levels;
    // When the series is not taken, no lines are traced. The message about the 16-line limit is
    // printed only after the faces and numbers have been written.
    const bool levels_taken = EqualHourLevels(std::wstring(series.GetString()), minutes, levels, /*lowest=*/-0.01);
    if (levels_taken) {
        StatusBar meter(L"曲线拟合", levels.Length());
        for (int n = 0; n < levels.Length(); ++n) {
            if (acedUsrBrk()) return;
            const double level = *levels[n];
            graph.Fit(level, -1);
            for (int k = 0; k < graph.PathCount(); ++k) {
                std::unique_ptr<QVMLine3D> curve(graph.GetPath(k).CreateCurve());
                // The vertices and the closed flag are copied out, so the curve can be freed at
                // the end of each pass.
                Line line{level, {}, curve->IsClosed()};
                for (const AcGePoint3d& p : curve->Points()) line.vertices.append(p);
                lines.push_back(std::move(line));
            }
            // The paths of one level are cleared before the next Fit, so each level's lines hold
            // only its own paths.
            graph.ClearPaths();
            acedSetStatusBarProgressMeterPos(n + 1);
        }
    }

    const AcDbObjectId layer = InitLayer(LAY_SUN_SHADOW, 1);
    TPickEntSet written;
    // Only the faces are written between IncludeBegin and IncludeEnd, so `written` holds the faces
    // and none of the numbers or lines. That set is what the drag at 392 moves.
    written.IncludeBegin();
    if (show_grid)
        for (std::size_t k = 0; k < analysed.size(); ++k)
            add_result(triangles[analysed[k]]->AsDbFace(), layer, hours[k], sun.rule);
    written.IncludeEnd();

    for (std::size_t i = 0; i < hours.size(); ++i) {
        if (!show_digits) continue;
        auto* text = new AcDbText;
        // Each number lies in the plane of its triangle's normal, centred on the test point, at
        // 0.3 of the grid size.
        text->setNormal(AcGeVector3d(normals[i].x, normals[i].y, normals[i].z));
        text->setHorizontalMode(AcDb::kTextCenter);
        text->setAlignmentPoint(points[i]);
        text->setPosition(points[i]);
        text->setTextString(SurfaceHourText(hours[i]).c_str());
        text->setHeight(grid * 0.3);
        add_result(text, layer, hours[i], sun.rule);
    }

    if (!levels_taken) {
        acutPrintf(L"\n最多允许同时绘制16条等照时线!");
        return;
    }
    for (const Line& line : lines)
        add_result(new AcDb3dPolyline(AcDb::k3dSimplePoly, line.vertices, line.closed), layer, line.level, sun.rule);

    // Only the faces can be dragged, using the low corner of their extents as the base point. When
    // the drag does not end with RTNORM, the faces are erased.
    if (manual_grid && show_grid && written.Length() > 0) {
        AcGePoint3d low, high;
        if (!written.GetExtend(low, high)) return;
        if (VskExport::DragMovePickSet(L"\n请点取网格输出位置<取消>: ", written, low) != RTNORM) written.Erase();
    }
}

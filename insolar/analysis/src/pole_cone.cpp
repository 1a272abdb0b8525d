// The sun seen from one point: the pole-shadow diagram (the places of a pole's top whose shadow
// reaches the point, or the path of a pole's shadow tip) and the light cone (the rays toward the
// sun cut at a radius, coloured by whether the obstructions block them).
#include "insolar/analysis/pole_cone.h"
#include "outline_moments.h"

#include "insolar/analysis/ray_range.h"

#include "insolar/core/light.h"
#include "insolar/core/model_selector.h"
#include "insolar/core/settings_runs.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/sun_position.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/ui/analysis_dialogs.h"
#include "insolar/shell/ui/sun_setup.h"

#include "nexcore/annotation.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_face.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/ge_poly.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resource_scope.h"
#include "nexcore/selection.h"

#include "platform/host/aced.h"
#include "platform/host/dbents.h"
#include "platform/host/dwgview.h"
#include "platform/host/gegeom.h"
#include "platform/mfc/ui/dialog.h"

#include <cmath>
#include <memory>
#include <vector>

using namespace insolar::analysis;

namespace {

constexpr double kPi = 3.14159265358979323846;

/// Adds `entity` on `layer` in `colour`; false (deleted) when the drawing does not take it.
bool add(AcDbEntity* entity, AcDbObjectId layer, int colour) {
    entity->setLayer(layer);
    entity->setColorIndex(static_cast<std::int16_t>(colour));
    // A null id means the drawing refused the entity. It is deleted here, so after a false return
    // the caller must drop its pointer, and after a true return it must give up ownership.
    if (VskExport::AddToModelSpace(entity, /*close=*/1).isNull()) {
        delete entity;
        return false;
    }
    return true;
}

}  // namespace

// Two diagrams come from one set of sun directions. When PoleKind is 0, each point lies on the ray
// toward the sun at height h, where a pole top would shade P. Otherwise it is that point turned π
// about P onto z = 0, which is the shadow tip of a pole standing at P. For example, V = (0.6, 0,
// 0.8) with h − surface = 8000 gives k = 10000 and F = P + (6000, 0, 8000); the shadow tip is P −
// (6000, 0).
void TPoleDiagram() {
    const double u = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    // Geometric tolerances are scaled to the drawing unit for the whole command.
    TPushPrec precision(SunDistPrec * u, SunAngPrec);
    TADSGePoint3d P;
    if (!PickAnalysisPoint(P)) return;

    TSunAnaParam param;
    int start = 0, end = 0, step = 0, orientation = 0;
    double surface = 0;
    {
        CPoleSetDlg dialog(acedGetAcadFrame());
        if (!RunOutlineDialog(dialog, P.z, param, start, end, step, orientation, surface)) return;
    }
    // Nothing is drawn unless OutlineMoments accepts the times from the dialog.
    if (!OutlineMoments(start, end, step)) return;
    P.z = surface;
    const bool reverse = CPoleSetDlg::PoleKind == 0;
    const bool several = CPoleSetDlg::MultiHeights != 0;
    // With a single height, last equals first and the height loop runs once.
    const double first = CPoleSetDlg::HeightFrom * u, last = several ? CPoleSetDlg::HeightTo * u : first;
    const double height_step = CPoleSetDlg::HeightStep * u;
    const double snap = VskGeLib::_DIST_SNAP;
    if (several && !(height_step >= snap)) return;   // the dialog refuses it; never loop for ever

    TSunBuildingEx model(/*owns=*/true);
    TDPtrList<QVGePFace3D> faces;
    // Obstructions are selected only for the reverse diagram; cancelling the selection ends the
    // command.
    if (reverse) {
        TSunModelSelector selector(0);
        if (selector.SelectBuildings(model.Buildings, model.Sources, L"\n选择遮挡物<取消>:") == RTCAN) return;
        model.GetObstacleFaces(faces);
    }

    // The samples with the sun up: their minutes and directions toward the sun.
    std::vector<double> minutes;
    std::vector<TADSGePoint3d> toward;
    // The vectors minutes, toward, blocked, nearest, farthest and each height's curve share one
    // index per sample with the sun up.
    for (int m = start; m <= end; m += step) {
        TADSGePoint3d V;
        param.GetToSunVector(V, m);
        if (!(V.z > 0)) continue;   // no place toward a sun at or below the horizon
        minutes.push_back(m);
        toward.push_back(V);
    }
    // Where each ray enters and leaves the obstructions (reverse diagram).
    std::vector<char> blocked(minutes.size(), 0);
    std::vector<TADSGePoint3d> nearest(minutes.size()), farthest(minutes.size());
    if (reverse)
        for (std::size_t n = 0; n < minutes.size(); ++n) {
            TLightLine line(toward[n], P);
            nearest[n] = farthest[n] = TADSGePoint3d(0, 0, 0);
            // IntersectFaces reports whether the ray from P meets any face, and fills in where it
            // enters (nearest) and leaves (farthest).
            blocked[n] = line.IntersectFaces(faces, nearest[n], farthest[n]) ? 1 : 0;
        }

    const AcDbObjectId style = InitTextStyle(8);
    const AcDbObjectId text_layer = InitLayer(LAY_SUN_SHADOW, 1);
    const AcDbObjectId grid_layer = InitLayer(L"QV_GRID", 1);
    const double ps = DocGetPScale();
    // Every entity made until IncludeEnd is collected. The labels are also gathered separately so
    // they can be taken out of the group later.
    TPickEntSet collected, labels;
    collected.IncludeBegin();
    auto label = [&](const TADSGePoint3d& at, const wchar_t* text, int alignment, int colour) {
        auto t = std::make_unique<TDbText>();
        t->SetLocation(at);
        t->SetStyleId(style);
        t->SetHeight(3.5, 1);
        t->SetPScale(ps);
        t->SetAlignment(alignment);
        t->SetRotation(0);
        t->SetText(text);
        labels.IncludeBegin();
        // Ownership is released only on success, because add has already deleted a refused text.
        if (add(t.get(), text_layer, colour)) t.release();
        labels.IncludeEnd();
    };
    // The shadow tips lie on z = 0, so their rays start from P dropped to that plane.
    const TADSGePoint3d base = reverse ? P : TADSGePoint3d(P.x, P.y, 0);
    int c = 0;
    // The snap tolerance lets the last height be drawn despite floating-point drift: first 3000,
    // last 9000, step 3000 gives 3000, 6000 and 9000.
    for (double h = first; std::fabs(h - last) < snap || last > h; h += height_step, ++c) {
        std::vector<TADSGePoint3d> curve;
        for (const TADSGePoint3d& V : toward) {
            const double k = (h - surface) / V.z;
            TADSGePoint3d F(P.x + V.x * k, P.y + V.y * k, P.z + V.z * k);
            if (!reverse) F = TADSGePoint3d(2 * P.x - F.x, 2 * P.y - F.y, 0);   // the shadow tip, turned by π about P
            curve.push_back(F);
        }
        // Colours start at 1 and wrap below 255: c = 300 gives 301 − 255 = 46.
        int colour = c + 1;
        while (colour >= 255) colour -= 255;
        // A polyline needs at least two points, so a height with fewer than two sun-up samples
        // gets no curve and no height labels.
        if (curve.size() > 1) {
            QVGePoly2D outline;
            for (const TADSGePoint3d& F : curve) outline.AppendNode(F);
            auto pline = std::make_unique<AcDbPolyline>();
            if (VskExport2::PolyConvert(outline, pline.get()) && add(pline.get(), grid_layer, colour)) pline.release();
            wchar_t text[32];
            // Heights are labelled in metres in either unit: h = 9000 mm gives 9000 / 1 / 1000,
            // and h = 9 m gives 9 / 0.001 / 1000; both show 9.0m.
            std::swprintf(text, 32, L"%.1fm", h / u / 1000);
            const double dx = (reverse ? 10 : -10) * ps;
            label(curve.front() + TADSGePoint3d(dx, 0, 0), text, 4, colour);
            label(curve.back() + TADSGePoint3d(-dx, 0, 0), text, 6, colour);
        }
        // Rays and time labels belong to the highest height only.
        if (several && !(std::fabs(h - last) < height_step - snap)) continue;
        for (std::size_t n = 0; n < curve.size(); ++n) {
            const int ray_colour = static_cast<int>(n) + 1;
            // A blocked ray is drawn as two pieces, from P to where it enters the obstructions and
            // from where it leaves them to the curve, so the stretch inside them is left out.
            if (reverse && blocked[n]) {
                add(new AcDbLine(farthest[n], curve[n]), grid_layer, ray_colour);
                add(new AcDbLine(P, nearest[n]), grid_layer, ray_colour);
            } else {
                add(new AcDbLine(base, curve[n]), grid_layer, ray_colour);
            }
            // Each time label sits 10 paper units beyond its curve point, in the plan direction
            // from base; minutes are divided by 60 to give hours.
            const double a = acutAngle(base, curve[n]);
            label(curve[n] + TADSGePoint3d(std::cos(a) * 10 * ps, std::sin(a) * 10 * ps, 0),
                  CDegree(minutes[n] / 60).FormatTime(false).GetString(), 5, ray_colour);
            // In the reverse diagram, a face joins P to each pair of neighbouring curve points;
            // these faces belong to the group.
            if (reverse && n + 1 < curve.size())
                add(new AcDbFace(P, curve[n], curve[n + 1], false, true, false, false), grid_layer, 140);
        }
    }
    collected.IncludeEnd();
    collected -= labels;
    // The group holds the curves, rays and faces but no text, because the labels were subtracted
    // just above.
    collected.MakeUnnamedGroup();
}

// Rays toward the sun are cut where their plan distance from P reaches the radius. A blocked ray
// is drawn in colour 1, minus its stretch inside the obstructions, and a clear ray in colour 2.
// Fan faces between neighbouring rays form one group.
void TLightCone() {
    const double u = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    TPushPrec precision(SunDistPrec * u, SunAngPrec);
    TADSGePoint3d P;
    if (!PickAnalysisPoint(P)) return;

    TSunAnaParam param;
    int start = 0, end = 0, step = 0;
    double height = 0;
    if (!RunPointSetupDialog(&param.Longitude, &param.Latitude, &param.Declination, &param.TimeEquation, &start, &end,
                             &step, &height, L"光线圆锥"))
        return;
    // A step below 1 is raised to 1 so that the sample loop always moves forward.
    if (step < 1) step = 1;
    P.z = height;
    param.StartMinute = start, param.EndMinute = end, param.Step = step;

    // An empty selection leaves every ray clear; an escape ends the command.
    TSunBuildingEx model(/*owns=*/true);
    {
        TSunModelSelector selector(0);
        if (selector.SelectBuildings(model.Buildings, model.Sources, L"\n选择遮挡物<取消>:") == RTCAN) return;
    }
    TDPtrList<QVGePFace3D> faces;
    model.GetObstacleFaces(faces);
    const AcDbObjectId layer = InitLayer(LAY_SUN_SHADOW, 1);

    // The radius reaches past every building corner south of the point.
    const double snap = VskGeLib::_DIST_SNAP;
    double radius = 0;
    bool inside = false;
    for (int i = 0; i < model.Buildings.Length(); ++i) {
        TSunBuilding* b = model.Buildings[i];
        // Outlines with fewer than two nodes, open outlines and buildings with no height are
        // skipped.
        if (!b || b->Outline.Length() < 2 || !b->Outline.IsClosed() || !(b->Height > snap)) continue;
        QVGePoly2D outline(b->Outline);
        outline.SetElevation(0);
        const QVGePoly2D& nodes = outline;
        for (int k = 0; k < nodes.Length(); ++k) {
            const TADSGePoint3d& v = nodes[k];
            if (v.y < P.y) radius = std::max(radius, P.Distance(TADSGePoint3d(v.x, v.y, v.z)));
        }
        // P is inside a building when its plan position is within the outline and the chosen
        // height lies in [Elevation, Elevation + Height).
        if (!inside && b->Elevation <= height && height < b->Elevation + b->Height)
            inside = PtInPoly2D(TADSGePoint3d(P.x, P.y, 0), outline) != 0;
    }
    // For example, a farthest southern corner 40000 away gives a radius of 45000. With no such
    // corner, the radius is 100000 in millimetres, or 100 in metres.
    radius = radius < 1e-6 ? 100000 * u : radius + 5000 * u;

    struct Sample {
        double minute;
        TADSGePoint3d tip, nearest, farthest;
        bool blocked;
    };
    std::vector<Sample> samples;
    for (double t = start; t <= end; t += step) {
        TADSGePoint3d V;
        param.GetToSunVector(V, t);
        // A sun at or below the horizon, or straight overhead, gives no ray of the cone.
        const double plan = std::hypot(V.x, V.y);
        if (!(V.z > 0) || !(plan > 1e-12)) continue;
        // Scaling V by radius / plan puts the tip exactly the radius away in plan: V = (0.6, 0,
        // 0.8) with a radius of 45000 gives P + (45000, 0, 60000).
        Sample s{t, P + TADSGePoint3d(V.x * radius / plan, V.y * radius / plan, V.z * radius / plan), {0, 0, 0},
                 {0, 0, 0}, false};
        TLightLine line(V, P);
        s.blocked = line.IntersectFaces(faces, s.nearest, s.farthest);
        // From inside a building the near piece is given zero length, and the distance check below
        // skips it.
        if (inside) s.nearest = P;
        samples.push_back(s);
    }

    // The line stays open after it is added so the sun data can be written before it is closed; a
    // refused line is freed by the unique_ptr.
    auto add_line = [&](const TADSGePoint3d& a, const TADSGePoint3d& b, int colour, const Sample& s) {
        auto line = std::make_unique<AcDbLine>(AcGePoint3d(a), AcGePoint3d(b));
        line->setLayer(layer);
        line->setColorIndex(static_cast<std::int16_t>(colour));
        if (VskExport::AddToModelSpace(line.get(), /*close=*/0).isNull()) return;
        AcDbLine* added = line.release();
        double altitude = 0, azimuth = 0;
        CalcSunPosition(param.Longitude, param.Latitude, param.Declination, s.minute / 60, &altitude, &azimuth, nullptr);
        WriteSunRayData(*added, s.minute, altitude, azimuth);
        added->close();
    };
    TPickEntSet fan;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const Sample& s = samples[k];
        if (s.blocked) {
            add_line(s.farthest, s.tip, 1, s);
            if (s.nearest.Distance(P) > 1e-6) add_line(P, s.nearest, 1, s);
        } else {
            add_line(P, s.tip, 2, s);
        }
        // The last sample has no neighbour to make a face with.
        if (k + 1 == samples.size()) continue;
        const Sample& next = samples[k + 1];
        auto face = std::make_unique<AcDbFace>(P, s.tip, next.tip, false, true, false, false);
        face->setLayer(layer);
        // A face takes colour 1 when either ray bounding it is blocked.
        face->setColorIndex(static_cast<std::int16_t>(s.blocked || next.blocked ? 1 : 2));
        // Only the faces are gathered into the group; the ray lines stay outside it.
        fan.IncludeBegin();
        if (!VskExport::AddToModelSpace(face.get(), /*close=*/1).isNull()) face.release();
        fan.IncludeEnd();
    }
    fan.MakeUnnamedGroup();
}

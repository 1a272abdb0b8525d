// TReflectBright: the brightness chart of one glass face over the day.
#include "insolar/reflection/reflect_bright.h"

#include "insolar/reflection/glass_type.h"
#include "insolar/reflection/glass_wall.h"
#include "insolar/reflection/light_sets.h"
#include "insolar/reflection/reflection_frame.h"

#include "insolar/core/sun_building.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"

#include "nexcore/annotation.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_curve.h"
#include "nexcore/ge_face.h"
#include "nexcore/ge_poly.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/resource_scope.h"
#include "nexcore/selection.h"
#include "nexcore/wall.h"

#include "platform/host/aced.h"
#include "platform/host/dbents.h"
#include "platform/mfc/afx.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "platform/mfc/ui/driver.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using insolar::reflection::BrightChartLayout;

constexpr UINT kTemplate = CDlgSunSetup::kStdTimeTemplate;
// The interval controls the chart does not use: its edit, label, spin control and unit.
constexpr int kIntervalControls[] = {1116, 1190, 1030, 1120};

constexpr double kTextHeight = 3.5;   // paper units
constexpr double kTickLength = 100;   // millimetres
constexpr int kTextStyle = 8;
constexpr int kCurveColour = 2;
// Text alignments of the kernel (1 to 12: top, middle, bottom and baseline, each left, centre and
// right): the title sits one text height above the chart and the hour labels in the band one text
// height below the axis, both centred on their bottom; the Cd/m2 labels end half a text height left
// of the axis, centred on its lines; the turned axis title ends at the chart's top on its baseline.
constexpr int kAlignBottomCentre = 8, kAlignMiddleRight = 6, kAlignBaseRight = 12;

const wchar_t* const kPickTypes =
    L"VSK_SLAB,POLYLINE,LWPOLYLINE,CIRCLE,VSK_BALCONY,VSK_SLOPEROOF,VSK_MOUNTROOF,VSK_CUSPROOF,VSK_DUALROOF,"
    L"3DSOLID,VSK_LANDFORM,POLYLINE,3DFACE,VSK_WALL,VSK_CURTAIN_WALL";

struct Sample {
    double minute, brightness;
};

/// An upright 3D face as a vertical face on its lower edge, run so that it looks where the 3D face
/// does; null for a face that leans or has no lower edge.
std::unique_ptr<QVGeAFace3D> upright_face_of(const TEntitySet& entity) {
    TAcDbObjectPtr obj(entity.ObjectId());
    const AcDbFace* host = !obj ? nullptr : AcDbFace::cast(obj.get());
    if (!host) return nullptr;
    const QVGe3DFace face(host);
    const AcGeVector3d n = face.GetNormal();
    if (n.isZeroLength() || std::fabs(n.z) > VskGeLib::g_angleZero) return nullptr;
    double bottom = face.GetVertex(0).z, top = bottom;
    for (int i = 1; i < 4; ++i) {
        bottom = std::min(bottom, face.GetVertex(i).z);
        top = std::max(top, face.GetVertex(i).z);
    }
    // The lower edge: the two corners at the bottom farthest apart in plan.
    std::vector<TADSGePoint3d> low;
    for (int i = 0; i < 4; ++i)
        if (face.GetVertex(i).z - bottom <= VskGeLib::_DIST_SNAP) low.push_back(face.GetVertex(i));
    TADSGePoint3d s, e;
    double longest = 0;
    for (size_t i = 0; i < low.size(); ++i)
        for (size_t j = i + 1; j < low.size(); ++j)
            if (low[i].Distance2d(low[j]) > longest) {
                longest = low[i].Distance2d(low[j]);
                s = low[i];
                e = low[j];
            }
    if (!(longest > VskGeLib::_DIST_SNAP) || !(top - bottom > VskGeLib::_DIST_SNAP)) return nullptr;
    // A vertical face looks to the right of its run.
    if ((e.y - s.y) * n.x - (e.x - s.x) * n.y < 0) std::swap(s, e);
    s.z = e.z = bottom;
    return std::make_unique<QVGeAFace3D>(QVGeCurveSegment(s, e), top - bottom);
}

/// The face of the picked entity: an upright 3D face, a wall's own face, or the side of a building's outline that the
/// pick lies on (the last one when it lies on several). Null when there is none.
std::unique_ptr<QVGeAFace3D> face_of(const TEntitySet& entity, const TADSGePoint3d& pick) {
    if (entity.Is(L"VSK_WALL")) {
        TAcDbObjectPtr obj(entity.ObjectId());
        const TDbWall* wall = !obj ? nullptr : TDbWall::cast(obj.get());
        if (!wall) return nullptr;
        const QVGeCurveSegment& base = wall->GetBaseCurve();
        QVGeDirectionCurve run(base.StartPoint(), base.EndPoint(), base.GetArcAngle(), 0);
        if (wall->GetWallFlag() & TWallData::kReversed) run.Reverse();
        return std::make_unique<QVGeAFace3D>(run, wall->GetHeight());
    }
    if (entity.Is(L"3DFACE")) return upright_face_of(entity);
    TSunBuilding building;
    building.InitFromEntity(entity, 0);
    if (building.Outline.Length() < 2 || !building.Outline.IsClosed() || !(building.Height > VskGeLib::_DIST_SNAP))
        return nullptr;
    // A pick that found the entity lies within the pick box of its outline.
    const double tolerance = std::max(VskGeLib::_DIST_SNAP, VskExport::GetApertureWcs());
    const QVGePoly2D outline = building.Outline;
    std::unique_ptr<QVGeAFace3D> face;
    QVGeCurveSegment seg;
    for (int k = 0; k < outline.TotalSegments(); ++k) {
        if (outline.Nth(k, seg) != RTNORM || seg.HitTest2d(pick, tolerance) != 5) continue;
        seg.SetElevation(building.Elevation);
        face = std::make_unique<QVGeAFace3D>(seg, building.Height);
    }
    return face;
}

/// Adds a text of the chart to model space.
void add_text(const wchar_t* text, const TADSGePoint3d& at, int alignment, double height, double rotation,
              AcDbObjectId style, AcDbObjectId layer) {
    auto* label = new TDbText();
    label->SetLocation(at);
    label->SetRotation(rotation);
    label->SetAlignment(alignment);
    label->SetStyleId(style);
    label->SetHeight(height, /*scaled=*/0);
    label->SetText(text);
    label->setLayer(layer);
    if (VskExport::AddToModelSpace(label).isNull()) delete label;
}

void add_entity(AcDbEntity* e, AcDbObjectId layer, int colour = -1) {
    e->setLayer(layer);
    if (colour >= 0) e->setColorIndex(static_cast<std::int16_t>(colour));
    if (VskExport::AddToModelSpace(e).isNull()) delete e;
}

CString clock(int minute) { return CDegree(minute / 60.0).FormatTime(false); }

/// The chart's title: the wall's building and number when it has both, the glass's reflectance,
/// the date (with the solar term's name on a term's own date) and the span.
CString chart_title(const TSunGlassWall& wall, const TGlassType& type, int start, int end) {
    const int reflectance = static_cast<int>(type.m_dReflectance * 100);
    // The date the brightness was worked out for (the standard's own date unless the dialog picked
    // another).
    const TSunDate& date = TSunSettings::AnaDate;
    const CString day = date.Format();
    bool exact = false;
    const std::int32_t term = date.FindSTerm(exact);
    CString on_day = day;
    if (exact) on_day.Format(L"%s(%s)", day.GetString(), date.GetSTerm(term)->Name.GetString());
    CString title;
    const CString from = clock(start), to = clock(end);
    if (!wall.BuildingName.IsEmpty() && !wall.Number.IsEmpty())
        title.Format(L"%s建筑%s幕墙反射亮度(反射率%d%%),时间:%s%s～%s", static_cast<const wchar_t*>(wall.BuildingName),
                     static_cast<const wchar_t*>(wall.Number), reflectance, on_day.GetString(), from.GetString(),
                     to.GetString());
    else
        title.Format(L"反射亮度(反射率%d%%),时间:%s%s～%s", reflectance, on_day.GetString(), from.GetString(),
                     to.GetString());
    return title;
}

/// Draws the chart about the origin and lets the user drag it into place; one group when placed,
/// erased when the drag is cancelled.
void draw_chart(const std::vector<Sample>& samples, double max_brightness, const CString& title, int start, int end) {
    const BrightChartLayout c = insolar::reflection::LayoutBrightChart(start, end, max_brightness, DocGetPScale());
    const double th = c.text_height, dx = c.hour_width, dy = c.step_height, w = c.width(), hc = c.height();
    const AcDbObjectId style = InitTextStyle(kTextStyle);
    const AcDbObjectId layer = InitLayer(LAY_SUN_SHADOW, 1);

    TPickEntSet texts;
    texts.IncludeBegin();
    add_text(title, TADSGePoint3d(w / 2, th + hc, 0), kAlignBottomCentre, th, 0, style, layer);
    CString number;
    for (int k = 0; k <= c.hours; ++k) {
        number.Format(L"%d", c.first_hour + k);
        add_text(number, TADSGePoint3d(k * dx, -th, 0), kAlignBottomCentre, th, 0, style, layer);
    }
    add_text(L"时间(H)", TADSGePoint3d(w + dx, -th, 0), kAlignBottomCentre, th, 0, style, layer);
    for (int k = 0; k <= c.steps; ++k) {
        number.Format(L"%d", k * 1000);
        add_text(number, TADSGePoint3d(-th / 2, k * dy, 0), kAlignMiddleRight, th, 0, style, layer);
    }
    add_text(L"亮度(Cd/m^U2^U)", TADSGePoint3d(-th / 2 - 3 * th, hc, 0), kAlignBaseRight, th, std::numbers::pi / 2,
             style, layer);
    texts.IncludeEnd();

    TPickEntSet chart;
    chart.IncludeBegin();
    QVGeCurveSegment grid(TADSGePoint3d(0, 0, 0), TADSGePoint3d(w, 0, 0));
    for (int k = 0; k <= c.steps; ++k) {
        if (k > 0) grid.Offset(dy);
        add_entity(new AcDbLine(grid.StartPoint(), grid.EndPoint()), layer);
    }
    add_entity(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, hc, 0)), layer);
    add_entity(new AcDbLine(AcGePoint3d(w, 0, 0), AcGePoint3d(w, hc, 0)), layer);
    // The ticks keep their length in millimetres whatever the print scale: 0.1 in a metre drawing.
    const double tick = kTickLength * insolar::reflection::ReflectionUnitFactor();
    for (int k = 1; k < c.hours; ++k)
        add_entity(new AcDbLine(AcGePoint3d(k * dx, 0, 0), AcGePoint3d(k * dx, tick, 0)), layer);
    if (!samples.empty()) {
        QVGePoly2D curve(0);
        for (const Sample& s : samples)
            curve.AppendNode(TADSGePoint3d((s.minute / 60 - c.first_hour) * dx, s.brightness / 1000 * dy, 0));
        auto* pline = new AcDbPolyline();
        if (curve.Length() >= 2 && VskExport2::PolyConvert(curve, pline)) add_entity(pline, layer, kCurveColour);
        else delete pline;
    }
    chart.IncludeEnd();
    chart += texts;
    if (VskExport::DragPickSet(chart, AcGePoint3d(0, 0, 0)) == RTNORM) {
        chart.MakeUnnamedGroup();
    } else {
        chart.Redraw(1);
        chart.Erase();
    }
}

}  // namespace

CDlgBrightSetup::CDlgBrightSetup(CWnd* parent, UINT template_id) : CDlgSunSetup(parent, template_id) {}

BOOL CDlgBrightSetup::OnInitDialog() {
    if (CDlgSunSetup::OnInitDialog() != TRUE) return FALSE;
    for (const int id : kIntervalControls)
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
    return TRUE;
}

namespace insolar::reflection {

BrightChartLayout LayoutBrightChart(int start, int end, double max_brightness, double print_scale) {
    BrightChartLayout c;
    c.text_height = kTextHeight * print_scale;
    c.first_hour = start / 60;
    c.hours = end / 60 - start / 60 + (end % 60 != 0 ? 1 : 0);
    c.hour_width = 4 * c.text_height;
    c.step_height = 3 * c.text_height;
    c.steps = (static_cast<int>(max_brightness) / 5000 + 1) * 5;
    return c;
}

}  // namespace insolar::reflection

void TReflectBright() {
    TResourceScope resources;
    CDlgBrightSetup dialog(AfxGetMainWnd(), kTemplate);
    dialog.Caption = L"亮度分析";
    if (dialog.DoModal() != IDOK) return;
    double longitude = 0, latitude = 0, declination = 0, time_equation = 0;
    int start = 0, end = 0, step = 0, orientation = 0;
    dialog.GetSunParams(longitude, latitude, declination, time_equation, start, end, step, orientation);
    acutPrintf(L"\n%ls：%ls\n测试时间：%d～%d；时间间隔：%d分\n", TSunSettings::CurCity.GetString(),
               TSunSettings::AnaDate.Format().GetString(), start / 60, end / 60, step);

    TRBList filter;
    filter.Append(0, kPickTypes);
    filter.Append(8, LAY_CURTWALL);
    for (;;) {
        TEntitySet entity;
        AcGePoint3d picked;
        if (SelectEntity1(L"\n请选择一个墙面<退出>:", entity, &picked, filter) != RTNORM) return;
        const TADSGePoint3d pick(picked.x, picked.y, picked.z);
        std::unique_ptr<QVGeAFace3D> face = face_of(entity, pick);
        if (!face) return;

        TSunGlassWall wall(entity);
        const TGlassType* type = FindGlassType(wall.GlassType);
        if (!type) {
            AfxMessageBox(L" 幕墙材料无效！", MB_OK);
            continue;
        }

        std::vector<Sample> samples;
        double max_brightness = 0;
        for (double t = start; t - end <= 0.001; t += 1) {
            TSunLight light(longitude, latitude, declination, time_equation, t);
            // Below the horizon the sun lights nothing, whatever side of the face it is on.
            if (!(light.z < 0)) continue;
            const double angle = face->GetAngle(pick, AcGeVector3d(light.x, light.y, light.z));
            if (angle < 1e-6 || angle - std::numbers::pi / 2 > 1e-6) continue;
            const double b = type->GetReflectLuminance(angle);
            samples.push_back({t, b});
            max_brightness = std::max(max_brightness, b);
        }
        face.reset();
        draw_chart(samples, max_brightness, chart_title(wall, *type, start, end), start, end);
    }
}

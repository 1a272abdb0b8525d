// TWinSunRay: for one window at a time (a picked _SUNWD reference, two sill points, or a point on
// an outer wall, straight or arc) the sunlit periods against one selection of obstructions, and for each
// effective period two rays toward the sun at its start and end, labelled with their clock times
// and carrying time, altitude and azimuth as extended data.
#include "insolar/analysis/window_rays.h"

#include "insolar/core/face_shadow.h"
#include "insolar/core/extrude_shadow.h"
#include "insolar/core/model_selector.h"
#include "insolar/core/prompt_real.h"
#include "insolar/core/settings_runs.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/sun_position.h"
#include "insolar/core/sun_xdata.h"
#include "insolar/core/time_list.h"
#include "insolar/core/win_sunlight.h"
#include "insolar/core/window_clearance.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"

#include "nexcore/annotation.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_curve.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/ge_poly.h"
#include "nexcore/guards.h"
#include "nexcore/input.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"
#include "nexcore/text_utils.h"

#include "platform/host/aced.h"
#include "platform/host/dbents.h"
#include "platform/host/gegeom.h"
#include "platform/win/codepage.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadToDeg = 180.0 / kPi;
constexpr double kAngleTol = 1e-6;          // degrees within this of a whole number are that number
constexpr double kWallWindowWidth = 100;    // mm: the window of a point on a wall
constexpr double kWindowHeight = 1500;      // mm: the window of the typed options
constexpr double kLabelDistance = 10000;    // mm along the ray
constexpr double kLabelHeight = 700;        // mm
constexpr double kPickDistance = 100;       // mm around the picked wall point
constexpr int kStartAlignment = 10;         // baseline start on the point
constexpr int kEndAlignment = 12;           // baseline end on the point

double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

CString clock_text(double minutes) { return CDegree(minutes / 60.0).FormatTime(false); }

/// The obstructions of the command, with the lists the two ray tests read.
struct Obstructions {
    TDPtrList<TSunBuilding> buildings;
    TDPtrList<TShadowSource> sources;
    TDPtrList<QVGePoly2D> outlines;                 // closed outlines with height, copied
    TDPtrList<TADSGePoint3d> pairs;                 // (base elevation, height, 0) of each
    TDPtrList<QVGe3DFace> faces{/*own_items=*/0};   // every face of every obstruction

    void derive() {
        for (int i = 0; i < buildings.Length(); ++i) {
            const TSunBuilding& b = *buildings[i];
            if (!b.Outline.IsClosed() || !(b.Height > VskGeLib::_DIST_SNAP)) continue;
            outlines.Append(new QVGePoly2D(b.Outline));
            pairs.Append(new TADSGePoint3d(b.Elevation, b.Height, 0));
        }
        for (int i = 0; i < sources.Length(); ++i) {
            TShadowSource& s = *sources[i];
            for (int k = 0; k < s.Length(); ++k) faces.Append(s[k]);
        }
    }

    bool blocks(const TADSGePoint3d& point, const TADSGePoint3d& light) {
        return IsPointShadedByOutlines(point, outlines, pairs, &light.x) != 0 ||
               IsPointShadedByFaces(point, faces, &light.x) != 0;
    }
};

/// What the settings dialog returns.
struct Settings {
    double longitude = 0, latitude = 0, declination = 0, time_equation = 0;
    int start = 0, end = 0, step = 0, orientation = 0;
};

enum class Pass { kDone, kAgain, kAnalyse };

/// Asks the sill height with `z` as default; false when cancelled.
bool ask_sill_height(double& z) { return PromptRealDefault(L"\n窗台高度", z, 0) != RTCAN; }

/// The window of two sill points.
Pass window_of_two_points(TWinSunlightInfo& w, double u) {
    ads_point a = {0, 0, 0}, b = {0, 0, 0};
    if (acedGetPoint(nullptr, L"\n左窗台点<退出>:", a) != RTNORM) return Pass::kDone;
    if (acedGetPoint(a, L"\n右窗台点<退出>:", b) != RTNORM) return Pass::kDone;
    const TADSGePoint3d left = UcsToWcs(TADSGePoint3d(a[0], a[1], a[2]), 0);
    const TADSGePoint3d right = UcsToWcs(TADSGePoint3d(b[0], b[1], b[2]), 0);
    double z = left.z;
    if (!ask_sill_height(z)) return Pass::kDone;
    w.Center = TADSGePoint3d((left.x + right.x) / 2, (left.y + right.y) / 2, z);
    w.Rotation = NormalizeAngle(std::atan2(right.y - left.y, right.x - left.x));
    w.Width = std::hypot(right.x - left.x, right.y - left.y);
    w.Height = kWindowHeight * u;
    return Pass::kAnalyse;
}

/// The window of a point on an outer wall of a building: a straight side gives the wall's
/// direction, an arc side its tangent at the point, both in the outline's run.
Pass window_on_wall(TWinSunlightInfo& w, double u) {
    TRBList filter;
    filter.Append(RTDXF0, L"VSK_SLAB,LWPOLYLINE,POLYLINE").Append(8, LAY_SUN_BUILD);
    TEntitySet entity;
    AcGePoint3d picked_ucs;
    if (entity.FilterSelect1(kPickDistance * u, L"\n 请点取直外墙线上点 <退出>：", filter, &picked_ucs) != RTNORM)
        return Pass::kDone;
    TSunBuilding building;
    building.InitFromEntity(entity, 0);
    const QVGePoly2D& outline = building.Outline;
    if (outline.Length() < 2 || !outline.IsClosed() || !(building.Height > VskGeLib::_DIST_SNAP)) {
        acutPrintf(L"\n选择无效!");
        return Pass::kAgain;
    }
    TADSGePoint3d picked = UcsToWcs(TADSGePoint3d(picked_ucs), 0);
    double z = picked.z;
    picked.z = 0;
    // Only the interior of a side gives the wall a direction: a vertex belongs to two sides.
    const int hit = outline.HitTestOnCurve(picked, VskGeLib::_DIST_SNAP);
    QVGeCurveSegment segment;
    if (hit <= 0 || outline.Nth(hit - 1, segment) != RTNORM ||
        picked.Distance2d(segment.StartPoint()) <= VskGeLib::_DIST_SNAP ||
        picked.Distance2d(segment.EndPoint()) <= VskGeLib::_DIST_SNAP) {
        acutPrintf(L"\n选择无效!");
        return Pass::kAgain;
    }
    if (!ask_sill_height(z)) return Pass::kDone;
    double direction = 0;
    if (segment.Is(QVGeCurveSegment::kLine)) {
        const AcGeVector3d d = segment.Direction();
        direction = std::atan2(d.y, d.x);
    } else {
        const QVGeDirectionCurve side(segment);
        side.Polar(side.PathDistance(picked), direction);
    }
    w.Center = TADSGePoint3d(picked.x, picked.y, z);
    w.Rotation = NormalizeAngle(direction);
    w.Width = kWallWindowWidth * u;
    w.Height = kWindowHeight * u;
    return Pass::kAnalyse;
}

/// The effective periods of the window's periods, longest first (equal lengths keep their order).
void effective_periods(TWinSunlightInfo& w, bool facing, TDPtrList<TADSGePoint3d>& out) {
    const bool longest = GetCurSunStd()->StatMethod != 0;
    if (longest && facing) w.GetLongestPeriodsInFacing(out);
    else if (longest) {
        TTimeList l;
        l.InitClipped(w.Periods, 0, 100000);
        l.GetLongestSegments(out);
    } else if (facing) w.GetPeriodsInFacing(out);
    else w.CopyPeriods(out);
    out.QuickSort(ComparePeriodLength);
}

/// Adds one ray toward the sun at `minute` from `base`, with its extended data; returns the point
/// of the ray at the label distance.
AcGePoint3d add_ray(const TADSGePoint3d& base, double minute, const Settings& s, AcDbObjectId layer, int colour,
                    double u) {
    double h = 0, a = 0;
    CalcSunPosition(s.longitude, s.latitude, s.declination, minute / 60.0, &h, &a, nullptr);
    const TADSGePoint3d light = SunLightVector(h, a);
    const AcGeVector3d to_sun = AcGeVector3d(-light.x, -light.y, -light.z).normal();
    auto* ray = new AcDbRay;
    ray->setBasePoint(AcGePoint3d(base.x, base.y, base.z));
    ray->setUnitDir(to_sun);
    ray->setLayer(layer);
    ray->setColorIndex(static_cast<std::int16_t>(colour));
    const AcGePoint3d label = AcGePoint3d(base.x, base.y, base.z) + to_sun * (kLabelDistance * u);
    if (VskExport::AddToModelSpace(ray, /*close=*/0).isNull()) {
        delete ray;
        return label;
    }
    TDPtrList<TObjInfoUnit> units;
    units.Append(new TObjInfoUnit(L"光线时刻", clock_text(minute)));
    units.Append(new TObjInfoUnit(L"高度角", insolar::analysis::SunAngleText(h)));
    units.Append(new TObjInfoUnit(L"方位角", insolar::analysis::SunAngleText(a)));
    WriteObjInfoUnits(*ray, units);
    ray->close();
    return label;
}

void add_label(const AcGePoint3d& at, double minute, int alignment, AcDbObjectId layer, AcDbObjectId style,
               int colour, double u) {
    auto* text = new TDbText(at, clock_text(minute), kLabelHeight * u);
    text->SetHeight(kLabelHeight * u, 0);
    text->SetStyleId(style);
    text->SetAlignment(alignment);
    text->SetLocation(at);
    text->setLayer(layer);
    text->setColorIndex(static_cast<std::int16_t>(colour));
    if (VskExport::AddToModelSpace(text).isNull()) delete text;
}

/// Draws the rays and labels of every effective period of `w`.
void draw_periods(TDPtrList<TADSGePoint3d>& periods, const TADSGePoint3d& start_point, const TADSGePoint3d& end_point,
                  const Settings& s, double u) {
    const AcDbObjectId layer = InitLayer(LAY_SUN_SHADOW, 1);
    const AcDbObjectId style = InitTextStyle(8);
    for (int j = 0; j < periods.Length(); ++j) {
        const TADSGePoint3d p = *periods[j];
        const int colour = j + 1;
        const AcGePoint3d a = add_ray(start_point, p.x, s, layer, colour, u);
        const AcGePoint3d b = add_ray(end_point, p.y, s, layer, colour, u);
        add_label(a, p.x, kStartAlignment, layer, style, colour, u);
        add_label(b, p.y, kEndAlignment, layer, style, colour, u);
    }
}

}  // namespace

namespace insolar::analysis {

CString SunAngleText(double radians) {
    const double degrees = radians * kRadToDeg;
    int d = TNumeric(degrees, kAngleTol).AsInt();
    long m = std::lround(std::fabs((degrees - d) * 60));
    // Minutes that round up to a whole degree carry into it: 30.996° is 31度0分, not 30度60分.
    if (m >= 60) {
        m -= 60;
        d += degrees < 0 ? -1 : 1;
    }
    CString text;
    if (radians < -kAngleTol && d == 0) text.Format(L"-0度%ld分", m);
    else text.Format(L"%d度%ld分", d, m);
    return text;
}

}  // namespace insolar::analysis

void TWinSunRay() {
    const double u = unit_factor();
    TPushPrec precision(SunDistPrec * u, SunAngPrec);

    Obstructions obstructions;
    TSunModelSelector selector(0);
    if (selector.SelectBuildings(obstructions.buildings, obstructions.sources, L"\n选择遮挡物:") != RTNORM) return;
    obstructions.derive();

    Settings s;
    if (!RunWindowSetupDialog(&s.longitude, &s.latitude, &s.declination, &s.time_equation, &s.start, &s.end, &s.step,
                              &s.orientation, L"窗日照线"))
        return;
    // A step range that would never end is refused before any window is asked.
    if (Result<void> steps = CheckTimeSteps(s.start, s.end, s.step); !steps) {
        acutPrintf(L"\n%ls", platform::win::widen(steps.error().message).c_str());
        return;
    }
    InitTextStyle(8);

    TSunAnaParam param;
    param.Longitude = s.longitude;
    param.Latitude = s.latitude;
    param.Declination = s.declination;
    param.TimeEquation = s.time_equation;
    param.StartMinute = s.start;
    param.EndMinute = s.end;
    param.Step = s.step;

    TRBList filter;
    filter.Append(RTDXF0, L"INSERT").Append(8, LAY_SUN_WINDOW).Append(2, L"_SUNWD");
    for (;;) {
        VskExport::InitGetBegin(0, L"T S");
        TEntitySet entity;
        const int rc = entity.FilterSelect(L"\n选择日照窗或 [单点分析(S)/两点确定窗位置(T)]<退出>:", filter);
        VskExport::InitLocalMsg(0);
        if (rc != RTNORM && rc != RTKWORD) return;

        TWinSunlightInfo window(rc == RTNORM ? entity : TEntitySet());
        bool single = false;
        if (rc == RTKWORD) {
            wchar_t keyword[16] = {};
            acedGetInput(keyword);
            const bool two_points = keyword[0] == L'T' || keyword[0] == L't';
            const Pass pass = two_points ? window_of_two_points(window, u) : window_on_wall(window, u);
            if (pass == Pass::kDone) return;
            if (pass == Pass::kAgain) continue;
            single = !two_points;
        }

        TADSGePoint3d first = window.GetTestPoint(), second = first;
        if (!single && GetCurSunStd()->WinMethod == 1) window.GetSidePoints(first, second);
        else first = second = insolar::core::ClearOfOwnBuilding(window, first, obstructions.buildings, SunWinOffset * u);

        TTimeList lit;
        Obstructions& o = obstructions;
        Result<void> walked = GetWindowSunPeriodsBy(
            param, window, single, [&o](const TADSGePoint3d& p, const TADSGePoint3d& l) { return o.blocks(p, l); },
            lit, &obstructions.buildings);
        if (!walked) {
            acutPrintf(L"\n%ls", platform::win::widen(walked.error().message).c_str());
            return;
        }
        for (const TTimeSeg* s = lit.GetFirst(); s; s = lit.GetNext(s)) {
            const TTimeSeg& seg = *s;
            window.Periods.Append(new TADSGePoint3d(seg.Start, seg.End, 0));
        }
        TDPtrList<TADSGePoint3d> periods;
        effective_periods(window, s.orientation != 0, periods);
        if (periods.Length() == 0) acutPrintf(L"\n无有效日照!");
        else draw_periods(periods, second, first, s, u);   // the start ray leaves the second side point

        if (rc == RTKWORD) return;
    }
}

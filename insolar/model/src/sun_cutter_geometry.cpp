// The geometry of the sun cutter: the times it may cover, its time handles, contour levels and
// lines, plan footprints and the triangulated surface. Nothing is cached: every draw recomputes.
#include "insolar/model/sun_cutter.h"

#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/ge_region.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"

#include "platform/host/dbents.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr double kPi = 3.14159265358979323846;
/// The day's search interval (2:00 to 22:00) and its noon, in minutes.
constexpr double kDayFirst = 120, kNoon = 720, kDayLast = 1320;
/// Bisections of times stop when the bounds lie this close (minutes).
constexpr double kTimeTol = 0.001;

double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

double min_ray_altitude() { return TSunConfig::MinRayAltitude * kPi / 180; }

double time_step() { return TSunConfig::CutterTimePrec >= 1 ? TSunConfig::CutterTimePrec : 10; }

double plan_angle(const TADSGePoint3d& from, const TADSGePoint3d& to) { return std::atan2(to.y - from.y, to.x - from.x); }

bool same_in_plan(const TADSGePoint3d& a, const TADSGePoint3d& b, double tol) {
    return std::hypot(a.x - b.x, a.y - b.y) <= tol;
}

/// The `count` + 1 points at equal distances along `line` from its start, through the host curve.
bool resample(const QVGePoly2D& line, int count, std::vector<TADSGePoint3d>& out) {
    out.clear();
    std::unique_ptr<AcDbCurve> curve(line.AsAcDbCurve());
    if (!curve) return false;
    double length = 0;
    for (int i = 0; i < line.TotalSegments(); ++i) {
        QVGeCurveSegment seg;
        if (line.Nth(i, seg) == RTNORM) length += seg.GetLength();
    }
    for (int k = 0; k <= count; ++k) {
        AcGePoint3d p;
        if (curve->getPointAtDist(length * k / count, p) != Acad::eOk) return false;
        out.emplace_back(p);
    }
    return true;
}

}  // namespace

TSunAnaParam TDbSunCutter::SunParam() const {
    TSunAnaParam p;
    p.Longitude = longitude_;
    p.Latitude = latitude_;
    p.Declination = declination_;
    p.TimeEquation = timeEquation_;
    p.StartMinute = startMinute_;
    p.EndMinute = endMinute_;
    return p;
}

namespace {
/// α(t): the plan angle of the light direction plus a right angle, in [0, 2π). It decreases as
/// the sun crosses the sky.
double light_angle(const TSunAnaParam& p, double minute) {
    TADSGePoint3d v = p.GetSunVector(minute);
    return NormalizeAngleTol(std::atan2(v.y, v.x) + kPi / 2);
}

/// The sun's altitude (radians) at `minute`, from the same direction the rays take.
double altitude(const TSunAnaParam& p, double minute) {
    TADSGePoint3d v;
    p.GetToSunVector(v, minute);
    return std::asin(std::clamp(v.z, -1.0, 1.0));
}

/// The minute in [120, 1320] where α falls to `target`.
double bisect_light_angle(const TSunAnaParam& p, double target, double tol) {
    double lo = kDayFirst, hi = kDayLast;
    while (true) {
        double mid = (lo + hi) / 2;
        if (std::fabs(lo - hi) < tol) return mid;
        if (light_angle(p, mid) > target) lo = mid;
        else hi = mid;
    }
}
}  // namespace

bool TDbSunCutter::GetAltitudeTimeRange(double& first, double& last) const {
    const TSunAnaParam p = SunParam();
    const double m = min_ray_altitude(), zero = VskGeLib::g_fZero;
    const double a12 = altitude(p, kNoon);
    // The minute between `edge` (2:00 or 22:00) and noon where the sun passes the altitude m.
    auto crossing = [&](double edge, double& out) {
        const double ae = altitude(p, edge);
        if (std::fabs(ae - m) <= zero || std::fabs(a12 - m) <= zero) {
            out = std::fabs(ae - m) <= zero ? edge : kNoon;
            return true;
        }
        if (!(ae < m && m < a12)) return false;
        double low = edge, high = kNoon;   // low: the side below m
        while (std::fabs(low - high) >= kTimeTol) {
            double mid = (low + high) / 2;
            if (m < altitude(p, mid)) high = mid;
            else low = mid;
        }
        out = (low + high) / 2;
        return true;
    };
    return crossing(kDayFirst, first) && crossing(kDayLast, last);
}

int TDbSunCutter::GetValidTimeRange(double& start, double& end) const {
    TADSGePoint3d p0, p1;
    if (!LineEnds(p0, p1)) return 0;
    const TSunAnaParam p = SunParam();
    const double g = std::max(VskGeLib::_angSnap, GetCurSunStd()->MinWallAngle * kPi / 180);
    const double ns = NormalizeAngleTol(plan_angle(p1, p0) + kPi / 2);
    const double ne = NormalizeAngleTol(plan_angle(p0, p1) + kPi / 2);
    const double a1 = light_angle(p, kDayFirst), a2 = light_angle(p, kDayLast);
    if (g < ns - a1 || -g > ns - a2) start = kDayFirst;
    else if (g > ns - a1 && -g < ns - a2) start = bisect_light_angle(p, ns - g, kTimeTol);
    else start = kDayFirst;
    if (g < ne - a1 || -g > ne - a2) end = kDayLast;
    else if (g > ne - a1 && -g < ne - a2) end = bisect_light_angle(p, ne + g, kTimeTol);
    else end = kDayLast;

    double first = 0, last = 0;
    if (!GetAltitudeTimeRange(first, last)) return 0;
    if (start - last > kTimeTol || first - end > kTimeTol) return 0;
    if (first - start > kTimeTol) start = first;
    if (last - end < -kTimeTol) end = last;
    return 1;
}

bool TDbSunCutter::ClampTimeRange(double& start, double& end) const {
    double vs = 0, ve = 0;
    if (!GetValidTimeRange(vs, ve)) return false;
    if (start - ve > 1e-6 || vs - end > 1e-6) return false;
    if (vs - start > 1e-6) start = vs;
    if (ve - end < -1e-6) end = ve;
    return true;
}

bool TDbSunCutter::LineEnds(TADSGePoint3d& p0, TADSGePoint3d& p1) const {
    if (line_.Length() < 2) return false;
    p0 = line_[0];
    p1 = line_[1];
    p0.z = p1.z = calcHeight_;
    return true;
}

bool TDbSunCutter::RayOffset(double t, double h, TADSGePoint3d& offset) const {
    TADSGePoint3d v;
    SunParam().GetToSunVector(v, t);
    // A sun below the lowest ray altitude (rounding of its bisection allowed) gives no ray: near
    // the horizon the division by z would throw the ray far off, at 0 to infinity.
    const double lowest = std::sin(std::max(min_ray_altitude() - 1e-4, 1e-6));
    if (!(v.z >= lowest)) return false;
    offset = TADSGePoint3d(v.x / v.z * (h - calcHeight_), v.y / v.z * (h - calcHeight_), h - calcHeight_);
    return true;
}

bool TDbSunCutter::GetTimeHandles(TADSGePoint3d& endHandle, TADSGePoint3d& startHandle) const {
    TADSGePoint3d p0, p1, oe, os;
    if (!LineEnds(p0, p1) || !RayOffset(endMinute_, topHeight_, oe) || !RayOffset(startMinute_, topHeight_, os))
        return false;
    endHandle = p0 + oe;
    startHandle = p1 + os;
    return true;
}

void TDbSunCutter::GetContourLevels(std::vector<double>& levels) const {
    ContourLevels((flags_ & kShowAllContours) != 0, levels);
}

void TDbSunCutter::ContourLevels(bool showAll, std::vector<double>& levels) const {
    levels.clear();
    if (!showAll) {
        levels.push_back(topHeight_);
        return;
    }
    const double u = unit_factor();
    if (!(interval_ >= u)) return;   // an invalid interval would never reach the top
    for (double h = lowestHeight_; h < topHeight_ + u;) {
        if (h > calcHeight_) levels.push_back(h);
        if (h < topHeight_ - u && h + interval_ > topHeight_ + u) h = topHeight_;
        else h += interval_;
    }
}

// The ray segments of height h: the line P0'P1', the rays from P0' to the chain C and from P1'
// to the chain D (one point per time step), the chains, and the first and last C-D pairs. Their
// outer outline is the boundary of the union of the cells they bound: for every step the band
// P0' P1' D(t) C(t) and between consecutive steps the band C(t) D(t) D(t+1) C(t+1). Uniting those
// convex cells gives that outline without splitting the network of crossing rays, whose pieces
// grow with the square of the steps.
bool TDbSunCutter::RayOutline(double h, QVGePoly2D& outline, TADSGePoint3d* lastC, TADSGePoint3d* firstD) const {
    TADSGePoint3d p0, p1;
    if (!LineEnds(p0, p1)) return false;
    const TADSGePoint3d a(p0.x, p0.y, 0), b(p1.x, p1.y, 0);
    std::vector<TADSGePoint3d> c, d;
    const double s = time_step();
    for (double t = startMinute_; t < endMinute_ + kTimeTol;) {
        TADSGePoint3d v;
        if (!RayOffset(t, h, v)) return false;
        c.emplace_back(a.x + v.x, a.y + v.y, 0);
        d.emplace_back(b.x + v.x, b.y + v.y, 0);
        t = t < endMinute_ - kTimeTol && t + s > endMinute_ + kTimeTol ? endMinute_ : t + s;
    }
    if (c.empty()) return false;
    auto cell = [](std::initializer_list<TADSGePoint3d> corners) {
        QVGePoly2D q(1);
        for (const auto& p : corners) q.AppendNode(p);
        if (q.SignedArea() < 0) q.Reverse();
        return QVGeRegion2D(q);
    };
    QVGeRegion2D all;
    for (size_t i = 0; i < c.size(); ++i) {
        all.Union(cell({a, b, d[i], c[i]}));
        if (i + 1 < c.size()) all.Union(cell({c[i], d[i], d[i + 1], c[i + 1]}));
    }
    const QVGePoly2D* outer = nullptr;
    for (int i = 0; i < all.Loops().Length(); ++i) {
        const QVGePoly2D& loop = *all.Loops()[i];
        if (loop.SignedArea() > 0 && (!outer || loop.SignedArea() > outer->SignedArea())) outer = &loop;
    }
    if (!outer || outer->Length() < 3) return false;
    outline = *outer;
    outline.SetFlag(1);
    outline.SetElevation(0);
    if (lastC) *lastC = c.back();
    if (firstD) *firstD = d.front();
    return true;
}

void TDbSunCutter::GetContours(const std::vector<double>& levels, std::vector<QVGePoly2D>& contours) const {
    contours.clear();
    TADSGePoint3d p0, p1;
    if (!LineEnds(p0, p1)) return;
    const double tol = SunDistPrec * unit_factor();
    for (double h : levels) {
        QVGePoly2D outline(1), first, second;
        TADSGePoint3d lastC, firstD;
        if (!RayOutline(h, outline, &lastC, &firstD)) return;
        outline.SetFlag(1);
        TPushValue<double> zero(VskGeLib::g_distZero, tol);
        if (!VskExport2::SplitPoly2D(outline, lastC, firstD, first, second)) return;
        auto touches_line = [&](const QVGePoly2D& part) {
            for (int i = 0; i < part.Length(); ++i)
                if (same_in_plan(part[i], p0, tol) || same_in_plan(part[i], p1, tol)) return true;
            return false;
        };
        const QVGePoly2D* far = !touches_line(first) ? &first : !touches_line(second) ? &second : nullptr;
        if (!far || far->Length() < 2) return;
        QVGePoly2D contour = *far;
        contour.SetElevation(0);
        contours.push_back(contour);
    }
}

void TDbSunCutter::GetFootprint(QVGePoly2D& result, double h) const {
    result = QVGePoly2D(1);
    if (h > topHeight_ + unit_factor()) return;
    QVGePoly2D outline(1);
    if (RayOutline(h, outline, nullptr, nullptr)) result = outline;
}

void TDbSunCutter::GetClipFootprints(double h, std::vector<QVGePoly2D>& result) const {
    for (AcDbObjectId id : GetClipList()) {
        if (id.isNull() || !id.isValid()) continue;
        TDbSunCutter* other = nullptr;
        if (acdbOpenObject(other, id, AcDb::kForRead) != Acad::eOk) continue;
        QVGePoly2D footprint(1);
        other->GetFootprint(footprint, h);
        footprint.SetElevation(0);
        if (footprint.Length() > 2) result.push_back(footprint);
        other->close();
    }
}

void TDbSunCutter::BuildSurfaceFaces(TShadowSource& faces) const {
    TADSGePoint3d p0, p1;
    if (!LineEnds(p0, p1)) return;
    std::vector<double> levels;
    ContourLevels(/*showAll=*/true, levels);   // the full list, whatever the flags say
    std::vector<QVGePoly2D> contours;
    GetContours(levels, contours);
    if (contours.size() != levels.size() || levels.empty()) return;
    const int n = std::max(1, static_cast<int>((endMinute_ - startMinute_) / time_step() + 1));
    QVGePoly2D line(0);
    line.AppendNode(p0);
    line.AppendNode(p1);
    std::vector<TADSGePoint3d> lower, upper;
    if (!resample(line, n, lower)) return;
    for (size_t i = 0; i < levels.size(); ++i) {
        QVGePoly2D top = contours[i];
        top.SetElevation(levels[i]);
        if (!resample(top, n, upper)) return;
        // Two triangles a strip cell, drawn as the cell's outline: the diagonal lower j - upper
        // j+1 hidden, the lower line hidden (the level below or the analysis line draws it), the
        // side lower j - upper j shown once at the start, the third edge of a triangle (its
        // repeated corner) hidden.
        for (int j = 0; j < n; ++j) {
            const int firstSide = j == 0 ? 0 : kFaceEdgeHidden0;
            faces.Append(new QVGe3DFace(lower[j], upper[j], upper[j + 1], upper[j + 1],
                                        firstSide | kFaceEdgeHidden2 | kFaceEdgeHidden3));
            faces.Append(new QVGe3DFace(upper[j + 1], lower[j + 1], lower[j], lower[j],
                                        kFaceEdgeHidden1 | kFaceEdgeHidden2 | kFaceEdgeHidden3));
        }
        lower = upper;
    }
}

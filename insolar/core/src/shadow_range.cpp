// Shadow ranges of a building at a test height: the outer outline of the traces its vertices'
// shadows draw over the period, of its first and last shadows and (when the plane cuts it) of its
// footprint; and that range limited by the building height limit and the object range.
#include "insolar/core/shadow_range.h"

#include "insolar/core/shadow_outline.h"
#include "insolar/shell/sun_config.h"

#include "nexcore/drawing.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/ge_region.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/wcstring.h"
#include "platform/host/acstatus.h"

#include <algorithm>
#include <cmath>
#include <numbers>

unsigned char g_bLimitObjScope = 0;

namespace {
constexpr double kPi = std::numbers::pi;
using SegmentList = TDPtrList<QVGeCurveSegment>;

const TADSGePoint3d& vertex(const QVGePoly2D& poly, int i) {
    return static_cast<const TDPtrList<TADSGePoint3d>&>(poly)[i];
}

void add_line(SegmentList& segs, const TADSGePoint3d& a, const TADSGePoint3d& b) {
    segs.Append(new QVGeCurveSegment(a, b, 0, 1));
}

// Lengths of the range settings are millimetres: this many drawing units to one.
double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

int range_failed() {
    VskGeLib::adsout << L"\n搜索阴影范围出错!";
    return 0;
}

// The first and last shadow points of the traces of every outline vertex at height z, written
// into the nodes of `first` and `last` (copies of the outline, so their arcs carry over); every
// trace goes into `segs`, and with `joinFootprint` also the lines from the vertex's plan position
// to its first and last shadow point. False when a trace cannot be drawn.
bool trace_vertices(const TSunAnaParam& param, const QVGePoly2D& outline, double z, double plane,
                    QVGePoly2D& first, QVGePoly2D& last, SegmentList& segs, bool joinFootprint) {
    first = outline;
    last = outline;
    QVGePoly2D trace;
    for (int i = 0; i < outline.Length(); ++i) {
        const TADSGePoint3d& v = vertex(outline, i);
        if (!param.GetShadowTrace(TADSGePoint3d(v.x, v.y, z), plane, trace)) return false;
        trace.SetElevation(0);
        *first[i] = *trace.Head();
        *last[i] = *trace.Tail();
        VskExport2::ExplodePoly2D(trace, segs);
        if (joinFootprint) {
            TADSGePoint3d foot(v.x, v.y, 0);
            add_line(segs, foot, *trace.Head());
            add_line(segs, foot, *trace.Tail());
        }
    }
    return true;
}

// The outline vertex nearest to the infinite line; ties keep the earlier vertex.
TADSGePoint3d nearest_vertex(const QVGePoly2D& outline, const QVGeLine& line) {
    TADSGePoint3d best = vertex(outline, 0);
    double bestDist = best.Distance(line);
    for (int i = 1; i < outline.Length(); ++i) {
        double d = vertex(outline, i).Distance(line);
        if (d < bestDist) {
            bestDist = d;
            best = vertex(outline, i);
        }
    }
    return best;
}

// Where the shadow edge through `through` (direction `angle`) leaves the circle of radius r round
// `corner`: the point of the chord the line cuts from the circle nearest to the corner's polar
// point; without a crossing, the point at angle `fallback` on the circle.
TADSGePoint3d envelope_corner(const TADSGePoint3d& through, double angle, const TADSGePoint3d& corner, double r,
                              double fallback) {
    TADSGePoint3d polar, p1, p2;
    acutPolar(corner, angle, r, polar);
    if (QVGeLine(through, angle).Intersection(QVGeCircle(corner, r), p1, p2) >= 1) return QVGeLine(p1, p2).NearPoint(polar);
    TADSGePoint3d out;
    acutPolar(corner, fallback, r, out);
    return out;
}
}  // namespace

int TSunAnaParam::GetShadowTrace(const TADSGePoint3d& point, double height, QVGePoly2D& out) const {
    double d = point.z - height;
    if (d < VskGeLib::_DIST_SNAP) return 0;
    if (StartMinute == EndMinute) return 0;
    if (Step <= 0) return 0;   // the steps would never reach the end
    out.Reset();
    out.SetFlag(0);
    for (int t = static_cast<int>(StartMinute); t <= EndMinute; t += Step) {
        TADSGePoint3d light = GetSunVector(t);
        if (!(light.z < 0)) continue;   // no sun: the ray never reaches the plane
        double k = d / -light.z;
        out.AppendNode(TADSGePoint3d(point.x + light.x * k, point.y + light.y * k, height), 0);
    }
    if (out.Length() == 0) return 0;
    out.SetElevation(height);
    return 1;
}

int TSunAnaParam::GetShadowRange(const TSunBuilding& building, double height, QVGePoly2D& out) const {
    const double snap = VskGeLib::_DIST_SNAP;
    const QVGePoly2D& outline = building.Outline;
    double base = building.Elevation, top = base + building.Height, x = height;
    SegmentList segs;
    if ((std::fabs(base - x) < snap || x > base) && x < top && std::fabs(top - x) >= snap) {
        // The plane cuts the building: traces of the top's vertices, joined to the footprint.
        QVGePoly2D first(1), last(1);
        if (!trace_vertices(*this, outline, top, x, first, last, segs, /*joinFootprint=*/true)) return range_failed();
        VskExport2::ExplodePoly2D(outline, segs);
        VskExport2::ExplodePoly2D(first, segs);
        VskExport2::ExplodePoly2D(last, segs);
    } else if (std::fabs(top - x) < snap || x > top) {
        return 0;
    } else {
        // The building stands above the plane: traces of base and top, the first and last shadows
        // of both, and the lines that join the shadows of base and top.
        QVGePoly2D first[2] = {QVGePoly2D(1), QVGePoly2D(1)}, last[2] = {QVGePoly2D(1), QVGePoly2D(1)};
        double levels[2] = {base, top};
        for (int j = 0; j < 2; ++j) {
            if (!trace_vertices(*this, outline, levels[j], x, first[j], last[j], segs, /*joinFootprint=*/false))
                return range_failed();
            VskExport2::ExplodePoly2D(first[j], segs);
            VskExport2::ExplodePoly2D(last[j], segs);
        }
        for (int l = 0; l < outline.Length(); ++l) {
            if (first[0][l]->Distance2d(*first[1][l]) > snap) add_line(segs, *first[0][l], *first[1][l]);
            if (last[0][l]->Distance2d(*last[1][l]) > snap) add_line(segs, *last[0][l], *last[1][l]);
        }
    }
    return SearchOuterOutline(segs, out, 0) == RTNORM ? 1 : range_failed();
}

int TSunAnaParam::GetBuildingShadow(const TSunBuilding& building, double height, QVGePoly2D& out) const {
    const double snap = VskGeLib::_DIST_SNAP;
    const double u = unit_factor();
    const double limit = TSunConfig::BuildLimitHeight * u;
    const QVGePoly2D& outline = building.Outline;
    double rise = building.Elevation + building.Height - height;
    if (!g_bLimitObjScope || rise - limit < snap || outline.Length() == 0) return GetShadowRange(building, height, out);

    double r = TSunConfig::ObjScopeRadius * u;
    if (rise > limit) r = std::min(r, rise * TSunConfig::ObjScopeRatio);

    // The envelope: from the building's south-east shadow edge round the north-east corner at
    // distance r, along the north at r, round the north-west corner to the south-west shadow edge,
    // and back along the building's south side.
    TADSGePoint3d lo, hi;
    outline.GetExtend(lo, hi);
    QVGeRectAngle box(lo, hi);
    TADSGePoint3d nw = box.GetUpLeft(), ne = box.GetUpRight(), sw = box.GetLowLeft(), se = box.GetLowRight();
    double hBox = box.Height();
    TADSGePoint3d origin(0, 0, 0);
    double startAngle = acutAngle(origin, GetSunVector(StartMinute));
    double endAngle = acutAngle(origin, GetSunVector(EndMinute));
    TADSGePoint3d p = nearest_vertex(outline, QVGeLine(sw, startAngle));
    TADSGePoint3d q = nearest_vertex(outline, QVGeLine(se, endAngle));
    // Without a crossing the circle is left at the angle whose cosine is r / hBox; beyond the
    // cosine's range (r above the box height, or a flat box) the angle is taken as 0.
    double cosine = hBox > 0 ? r / hBox : 1.0;
    double a = std::acos(std::clamp(std::isnan(cosine) ? 1.0 : cosine, -1.0, 1.0));
    TADSGePoint3d uPt = envelope_corner(q, endAngle, ne, r, 1.5 * kPi + a);
    TADSGePoint3d vPt = envelope_corner(p, startAngle, nw, r, 1.5 * kPi - a);
    TADSGePoint3d g(ne.x, ne.y + r, 0), j(nw.x, nw.y + r, 0);
    double arcU = NormalizeAngle(kPi / 2 - acutAngle(ne, uPt));
    double arcJ = NormalizeAngle(acutAngle(nw, vPt) - kPi / 2);

    QVGePoly2D envelope(1);
    envelope.AppendNode(q, 0);
    envelope.AppendNode(uPt, arcU);
    envelope.AppendNode(g, 0);
    envelope.AppendNode(j, arcJ);
    envelope.AppendNode(vPt, 0);
    envelope.AppendNode(p, 0);
    int nP = outline.HitTestOnCurve(p, snap), nQ = outline.HitTestOnCurve(q, snap);
    if (nP > 0 && nQ > 0) {
        int n = outline.Length(), s = nP - 1, e = nQ - 1;
        if (e < s) e += n;
        for (int i = s + 1; i <= e - 1; ++i) envelope.AppendNode(vertex(outline, i % n), 0);
    }
    envelope.Compress(true);

    // The range of the building cut at the height limit, united with the envelope.
    TSunBuilding capped;
    capped.Outline = outline;
    capped.Elevation = height;
    capped.Height = limit;
    QVGePoly2D cappedRange(1);
    const QVGePoly2D* result = &envelope;
    TDPtrList<QVGePoly2D> united;
    if (GetShadowRange(capped, height, cappedRange)) {
        VskSubExport::Union(cappedRange, envelope, united);
        if (united.Length() > 0) result = united[0];
        else if (envelope.IsSelfIntersect()) result = &cappedRange;
    }
    out = result->Disperse1(SunDivPrec * u);
    return 1;
}

// Point tests against lines, arcs and outlines; angle normalisation and upright text angles.
#include "nexcore/ge_helpers.h"

#include "ge_internal.h"
#include "nexcore/kernel_globals.h"
#include "platform/host/acstatus.h"

#include <limits>

using namespace nexcore::geo;

int PtOnLine(const TADSGePoint3d& point, const QVGeLine& line) {
    const double tol = VskGeLib::_DIST_SNAP;
    if (point.Distance(line) > tol) return 0;
    double ds = point.Distance(line.StartPoint());
    if (ds < tol) return 1;
    double de = point.Distance(line.EndPoint());
    if (de < tol) return 2;
    return std::fabs(line.GetLength() - (ds + de)) < tol ? 3 : 4;
}

int PtOnArc(const TADSGePoint3d& point, const QVGeArc& arc) {
    const double tol = VskGeLib::_DIST_SNAP;
    const TADSGePoint3d& c = arc.GetCenterPt();
    if (std::fabs(point.z - c.z) > tol) return 0;
    if (std::fabs(c.Distance(point) - arc.GetRadius()) > tol) return 0;
    double a = acutAngle(c, point);
    TADSGePoint3d s, e;
    acutPolar(c, arc.GetStartAngle(), arc.GetRadius(), s);
    acutPolar(c, arc.GetEndAngle(), arc.GetRadius(), e);
    if (s.Distance(point) < tol) return 1;
    if (e.Distance(point) < tol) return 2;
    double from = arc.GetStartAngle(), to = arc.GetEndAngle();
    if (to > from) return from < a && a < to ? 3 : 0;
    return a > from || a < to ? 3 : 0;   // the arc passes angle 0
}

int PtOnCurveSegment(const TADSGePoint3d& point, QVGeCurveSegment& seg) {
    if (seg.Is(QVGeCurveSegment::kLine)) return PtOnLine(point, QVGeLine(seg.StartPoint(), seg.EndPoint()));
    if (seg.Is(QVGeCurveSegment::kArc)) {
        QVGeArc arc;
        seg.GetArc(arc);
        return PtOnArc(point, arc);
    }
    QVGeCircle circle;
    seg.GetCircle(circle);
    double x = point.Distance(circle.GetCenterPt()) - circle.GetRadius();
    if (std::fabs(x) < VskGeLib::_DIST_SNAP) return 1;
    return x < 0 ? 3 : 0;
}

namespace {
constexpr double kFirstRayTurn = 0.4084070449666731;   // 0.13 pi past the first vertex
constexpr double kRayStep = 0.34557519189487723;       // 0.11 pi between tries
constexpr int kRayTries = 6;
constexpr double kRayLength = 1e10;
}  // namespace

int PtInPoly2D(const TADSGePoint3d& point, QVGePoly2D& poly) {
    // Scratch objects live on the stack: the test runs on worker threads as well.
    const int n = poly.TotalSegments();
    if (n < 2) return 0;
    poly.MoveToHead();
    const TADSGePoint3d* first = poly[0];
    double theta = acutAngle(point, *first) + kFirstRayTurn;
    TADSGePoint3d far_end;
    QVGeLine ray;
    for (int attempt = 0; attempt < kRayTries; ++attempt) {
        acutPolar(point, theta, kRayLength, far_end);
        ray.SetPoints(point, far_end);
        poly.MoveToHead();
        bool refused = false;
        for (int j = 0; j < poly.Length(); ++j) {
            const TADSGePoint3d& v = *poly[j];
            if (v == point) return 5;
            int code = PtOnLine(v, ray);
            if (code >= 1 && code <= 3) {
                refused = true;
                break;
            }
        }
        if (!refused) break;
        if (attempt + 1 < kRayTries) theta += kRayStep;
    }
    poly.MoveToHead();
    int crossings = 0;
    QVGeCurveSegment seg;
    TADSGePoint3d p1, p2;
    for (int i = 0; i < n; ++i) {
        if (poly.Nth(i, seg) != RTNORM) return 0;
        int code = PtOnCurveSegment(point, seg);
        if (code >= 1 && code <= 3) return 5;
        if (seg.Is(QVGeCurveSegment::kLine) && VskGeLib::g_bFastCalMode) {
            // The ray lies at the point's height; the edge is taken at the same height so that
            // outlines at another elevation are still counted in plan.
            TADSGePoint3d a = seg.StartPoint(), b = seg.EndPoint(), at;
            a.z = b.z = point.z;
            // The host bounds its segments by parameter, which on a ray 1e10 long admits points
            // up to a unit behind the tested point: those are not crossings.
            if (acdbInters(a, b, point, far_end, /*teston=*/1, at) == RTNORM &&
                (at.x - point.x) * (far_end.x - point.x) + (at.y - point.y) * (far_end.y - point.y) > 0)
                ++crossings;
        } else {
            crossings += seg.Intersection(ray, p1, p2);
        }
    }
    return crossings % 2 ? 3 : 0;
}

namespace {
constexpr double kTwoPiAngle = 6.283185307179586;
constexpr double kAngleTol = 1e-9;
constexpr double kTwoPiDecimal = 6.2831853071796;   // the full turn of NormalizeAngleTol
// Beyond this many turns angles are first reduced with fmod, so the loops end quickly; below it the
// stepwise reduction gives the same results bit for bit as turning one turn at a time.
constexpr double kStepwiseLimit = 64 * kTwoPiAngle;
}  // namespace

double NormalizeAngle(double x) {
    if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
    if (std::fabs(x - kTwoPiAngle) < kAngleTol) return 0;
    if (std::fabs(x) > kStepwiseLimit) x = std::fmod(x, kTwoPiAngle);
    while (x > kTwoPiAngle + kAngleTol || x < -kAngleTol) x += x < -kAngleTol ? kTwoPiAngle : -kTwoPiAngle;
    return x;
}

double NormalizeAngleTol(double x) {
    if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
    const double t = VskGeLib::g_angleZero;
    if (std::fabs(x) > kStepwiseLimit) x = std::fmod(x, kTwoPiDecimal);
    for (;;) {
        if (x > t) {
            double a = x - kTwoPiDecimal;
            if (a < -t) return x;
            if (a > t) {
                x = a;
                continue;
            }
            return 0;
        }
        if (x < -t) {
            x += kTwoPiDecimal;
            continue;
        }
        return 0;
    }
}

double UprightTextAngle(double angle) {
    constexpr double d = 0.017453292519943295;   // one degree
    constexpr double pi = std::numbers::pi;
    double x = NormalizeAngle(angle);
    if (x > pi / 2 && std::fabs(x - pi / 2) >= d && x < pi && std::fabs(x - pi) >= d) return x + pi;
    if ((std::fabs(x - pi) < d || x > pi) && (std::fabs(x - 3 * pi / 2) < d || x < 3 * pi / 2)) return x - pi;
    return x;
}

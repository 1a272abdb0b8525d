// Camera moves of the 3D model views.
#include "insolar/shell/ui/view_walk.h"

#include "nexcore/kernel_globals.h"
#include "platform/host/aced.h"
#include "platform/mfc/ui/ui_types.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// A quarter turn, used for a target straight above or below the eye and for the sideways walking
// steps.
constexpr double kHalfPi = std::numbers::pi / 2;
/// Tilting stops this far short of straight up or down, where the tangent turns round.
constexpr double kMaxPitch = 89.0 * std::numbers::pi / 180.0;
/// How far along the up axis the pan and turn planes take their up direction.
constexpr double kPanUp = 100, kTurnUp = 10000, kAlongUp = 0.1;

AcGeVector3d vec(const TADSGePoint3d& from, const TADSGePoint3d& to) { return {to.x - from.x, to.y - from.y, to.z - from.z}; }
TADSGePoint3d moved(const TADSGePoint3d& p, const AcGeVector3d& v) { return {p.x + v.x, p.y + v.y, p.z + v.z}; }

/// The orthogonal projection of q onto the plane through `on` with normal n.
TADSGePoint3d project_onto_plane(const TADSGePoint3d& q, const TADSGePoint3d& on, const AcGeVector3d& n) {
    // Moves q back along n by k = (q − on)·n / n·n. For example, n (0,0,2), on at the origin and q
    // (1,1,3) give k = 6/4 = 1.5 and the point (1,1,0). A zero normal, when the eye sits on the
    // target, leaves q where it is.
    const double nn = n.dotProduct(n);
    if (nn <= 0) return q;
    const double k = vec(on, q).dotProduct(n) / nn;
    return {q.x - k * n.x, q.y - k * n.y, q.z - k * n.z};
}

}  // namespace

double PlanAngle(TADSGePoint3d from, TADSGePoint3d to) {
    // Points that coincide in plan have no plan direction, so the angle is taken as 0.
    if (from.Distance2d(to) < VskGeLib::_DIST_SNAP) return 0;
    return acutAngle(from, to);
}

double ElevationAngle(TADSGePoint3d from, TADSGePoint3d to) {
    const double d = from.Distance(to);
    if (d < VskGeLib::_DIST_SNAP) return 0;
    // A target straight above or below the eye is at ±90° with no division by a zero plan
    // distance.
    if (from.Distance2d(to) < VskGeLib::_DIST_SNAP) return to.z > from.z ? kHalfPi : -kHalfPi;
    // The clamp keeps rounding from pushing the ratio past ±1, where asin has no value. A rise of
    // 5 over a distance of 10 gives 30°.
    return std::asin(std::clamp((to.z - from.z) / d, -1.0, 1.0));
}

namespace view_walk {

// Eye and target move together by one fixed step, so the view direction stays the same. Any delta
// that is not negative, zero included, steps toward the target.
void Wheel(TADSGePoint3d& eye, TADSGePoint3d& target, short delta) {
    AcGeVector3d d = vec(eye, target);
    if (d.length() <= 0) return;
    d.normalize();
    const AcGeVector3d v = d * (delta < 0 ? -kWheelStep : kWheelStep);
    eye = moved(eye, v);
    target = moved(target, v);
}

void Pan(TADSGePoint3d& eye, TADSGePoint3d& target, const AcGeVector3d& up, double dx, double dy) {
    // n points from the target to the eye and is the normal of the view plane through the eye.
    const AcGeVector3d n = vec(target, eye);
    // The point kPanUp along up is projected into the view plane to give the screen's up direction
    // u. Then r = u × n gives its sideways direction.
    AcGeVector3d u = vec(eye, project_onto_plane(moved(eye, up * kPanUp), eye, n));
    AcGeVector3d r = u.crossProduct(n);
    r.normalize();
    u.normalize();
    const AcGeVector3d shift = r * (dx * kPanPerPixel) + u * (dy * kPanPerPixel);
    eye = moved(eye, shift);
    target = moved(target, shift);
}

bool Turn(TADSGePoint3d& eye, TADSGePoint3d& target, const AcGeVector3d& up, double pitch, double yaw) {
    const AcGeVector3d n = vec(target, eye);
    const TADSGePoint3d q = project_onto_plane(moved(eye, up * kTurnUp), eye, n);
    // When this returns false, both eye and target are left unchanged.
    if (q.Distance(eye) < kAlongUp) return false;   // looking along the up axis: no plane to turn in
    AcGeVector3d u = vec(eye, q);
    AcGeVector3d r = u.crossProduct(n);
    u.normalize();
    r.normalize();
    AcGeVector3d w = vec(eye, target);
    // The pitch tilts u along with w, so the yaw then turns about the tilted up. Only the target
    // moves, and the eye stays where it is.
    w.rotateBy(pitch, r);
    u.rotateBy(pitch, r);
    w.rotateBy(yaw, u);
    target = moved(eye, w);
    return true;
}

void Key(TADSGePoint3d& eye, TADSGePoint3d& target, UINT key, UINT repeat, bool shift, bool ctrl) {
    TADSGePoint3d& e = eye;
    TADSGePoint3d& t = target;
    // Each repeat walks g_nWalkDistStep/1000 units; a step of 500 with two repeats walks 1.0. The
    // turn is added straight to radian angles.
    const double walk = g_nWalkDistStep / 1000.0 * repeat, turn = g_nWalkAngleStep * repeat;
    const double a = PlanAngle(e, t), plan = e.Distance2d(t);
    if (key == VK_LEFT || key == VK_RIGHT) {
        const double s = key == VK_LEFT ? 1 : -1;
        if (!shift && !ctrl) {
            // With no modifier, the left key sidesteps both points a quarter turn counterclockwise
            // from the plan direction, and the right key sidesteps clockwise.
            const AcGeVector3d step(walk * std::cos(a + s * kHalfPi), walk * std::sin(a + s * kHalfPi), 0);
            e = moved(e, step);
            t = moved(t, step);
        } else {
            ads_point turned;
            // The target turns around the eye in plan at the same plan distance, by the turn step
            // with shift or a quarter turn with ctrl. Its z stays the same.
            acutPolar(e, a + s * (ctrl ? kHalfPi : turn), plan, turned);
            t.x = turned[0];
            t.y = turned[1];
        }
    } else if (key == VK_UP || key == VK_DOWN) {
        const double s = key == VK_UP ? 1 : -1;
        if (!shift && !ctrl) {
            const AcGeVector3d step(s * walk * std::cos(a), s * walk * std::sin(a), 0);
            e = moved(e, step);
            t = moved(t, step);
        } else if (ctrl) {
            e.z += s * walk;
            t.z += s * walk;
        } else if (plan >= VskGeLib::_DIST_SNAP) {
            // Shift tilts the target while keeping the plan distance. With plan 10, elevation 0
            // and a turn of 0.1, the target z becomes eye z + 10·tan(0.1) ≈ +1.003. A target
            // straight above or below the eye is not tilted.
            t.z = e.z + plan * std::tan(std::clamp(ElevationAngle(e, t) + s * turn, -kMaxPitch, kMaxPitch));
        }
    }
}

}  // namespace view_walk

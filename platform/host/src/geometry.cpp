// Host geometry: vectors, points, matrices and the ads point helpers.
#include "platform/host/gegeom.h"

#include "platform/host/acstatus.h"

#include <algorithm>
#include <cmath>

AcGeTol AcGeContext::gTol;
const AcGePoint2d AcGePoint2d::kOrigin(0, 0);
const AcGeVector2d AcGeVector2d::kXAxis(1, 0);
const AcGeVector2d AcGeVector2d::kYAxis(0, 1);
const AcGePoint3d AcGePoint3d::kOrigin(0, 0, 0);
// The 3D kIdentity vector is the zero vector.
const AcGeVector3d AcGeVector3d::kIdentity(0, 0, 0);
const AcGeVector3d AcGeVector3d::kXAxis(1, 0, 0);
const AcGeVector3d AcGeVector3d::kYAxis(0, 1, 0);
const AcGeVector3d AcGeVector3d::kZAxis(0, 0, 1);
// The default constructor sets the identity.
const AcGeMatrix3d AcGeMatrix3d::kIdentity;

namespace {
constexpr double kTwoPi = 6.28318530717958647692;
// fmod keeps the sign of its argument, so negative results are shifted up by a full turn: -π/2
// becomes 3π/2.
double wrap_2pi(double a) {
    a = std::fmod(a, kTwoPi);
    return a < 0 ? a + kTwoPi : a;
}
}  // namespace

double AcGeVector2d::length() const { return std::hypot(x, y); }
// Measured from +x, so (0, -1) gives 3π/2 rather than -π/2.
double AcGeVector2d::angle() const { return wrap_2pi(std::atan2(y, x)); }
AcGeVector2d& AcGeVector2d::normalize(const AcGeTol& tol) {
    double l = length();
    // A vector no longer than equalVector is left as it is rather than divided by a near-zero
    // length, so a zero vector stays zero.
    if (l > tol.equalVector()) { x /= l; y /= l; }
    return *this;
}
double AcGePoint2d::distanceTo(const AcGePoint2d& p) const { return std::hypot(x - p.x, y - p.y); }
bool AcGePoint2d::isEqualTo(const AcGePoint2d& p, const AcGeTol& tol) const {
    return distanceTo(p) <= tol.equalPoint();
}

double AcGeVector3d::length() const { return std::sqrt(lengthSqrd()); }
bool AcGeVector3d::isZeroLength(const AcGeTol& tol) const { return length() <= tol.equalVector(); }
AcGeVector3d& AcGeVector3d::normalize(const AcGeTol& tol) {
    double l = length();
    if (l > tol.equalVector()) { x /= l; y /= l; z /= l; }
    return *this;
}
AcGeVector3d AcGeVector3d::normal(const AcGeTol& tol) const { AcGeVector3d v = *this; return v.normalize(tol); }
bool AcGeVector3d::isEqualTo(const AcGeVector3d& v, const AcGeTol& tol) const {
    return (*this - v).length() <= tol.equalVector();
}
AcGeVector3d AcGeVector3d::crossProduct(const AcGeVector3d& v) const {
    return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
}
// A zero-length operand is never parallel. For unit vectors the cross product's length is the sine
// of the angle between them, so opposite vectors also count as parallel.
bool AcGeVector3d::isParallelTo(const AcGeVector3d& v, const AcGeTol& tol) const {
    AcGeVector3d a = normal(tol), b = v.normal(tol);
    if (a.isZeroLength(tol) || b.isZeroLength(tol)) return false;
    return a.crossProduct(b).length() <= tol.equalVector();
}
// For unit vectors the dot product is the cosine, so a small absolute value means they are near
// perpendicular.
bool AcGeVector3d::isPerpendicularTo(const AcGeVector3d& v, const AcGeTol& tol) const {
    AcGeVector3d a = normal(tol), b = v.normal(tol);
    if (a.isZeroLength(tol) || b.isZeroLength(tol)) return false;
    return std::fabs(a.dotProduct(b)) <= tol.equalVector();
}
// atan2 of the cross product's length and the dot product gives the unsigned angle in [0, π], and
// stays accurate near 0 and π.
double AcGeVector3d::angleTo(const AcGeVector3d& v) const {
    double c = crossProduct(v).length();
    return std::atan2(c, dotProduct(v));
}
// When the cross product points against reference, the angle is taken the other way round. x to y
// with reference -z gives 3π/2.
double AcGeVector3d::angleTo(const AcGeVector3d& v, const AcGeVector3d& reference) const {
    AcGeVector3d c = crossProduct(v);
    double a = std::atan2(c.length(), dotProduct(v));
    if (c.dotProduct(reference) < 0) a = kTwoPi - a;
    return a >= kTwoPi ? a - kTwoPi : a;
}
AcGeVector3d AcGeVector3d::perpVector() const {
    // The arbitrary-axis rule picks a stable perpendicular.
    return host_ocs_x_axis(*this);
}
AcGeVector3d& AcGeVector3d::rotateBy(double angle, const AcGeVector3d& axis) {
    return transformBy(AcGeMatrix3d::rotation(angle, axis));
}
// Only the 3x3 part is applied, because the translation column does not move a direction.
AcGeVector3d& AcGeVector3d::transformBy(const AcGeMatrix3d& m) {
    double r[3];
    for (int i = 0; i < 3; ++i) r[i] = m.entry[i][0] * x + m.entry[i][1] * y + m.entry[i][2] * z;
    x = r[0]; y = r[1]; z = r[2];
    return *this;
}

double AcGePoint3d::distanceTo(const AcGePoint3d& p) const { return (*this - p).length(); }
bool AcGePoint3d::isEqualTo(const AcGePoint3d& p, const AcGeTol& tol) const {
    return distanceTo(p) <= tol.equalPoint();
}
// Unlike the vector form, this adds the translation column.
AcGePoint3d& AcGePoint3d::transformBy(const AcGeMatrix3d& m) {
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = m.entry[i][0] * x + m.entry[i][1] * y + m.entry[i][2] * z + m.entry[i][3];
    x = r[0]; y = r[1]; z = r[2];
    return *this;
}
AcGePoint3d AcGePoint3d::orthoProject(const AcGePlane& plane) const {
    return *this - plane.normal() * plane.signedDistanceTo(*this);
}
const AcGePlane AcGePlane::kXYPlane(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1));
double AcGePlane::distanceTo(const AcGePoint3d& p) const { return std::fabs(signedDistanceTo(p)); }
bool AcGePlane::isOn(const AcGePoint3d& p, const AcGeTol& tol) const { return distanceTo(p) <= tol.equalPoint(); }

// For normal (0,0,1) the world y axis is crossed: (0,1,0)×(0,0,1) = (1,0,0). For normal (1,0,0)
// the world z axis is crossed, giving (0,1,0).
AcGeVector3d host_ocs_x_axis(const AcGeVector3d& normal) {
    // Arbitrary axis algorithm: below 1/64 in x and y the world y axis is crossed, else world z.
    constexpr double kArbitraryAxisLimit = 1.0 / 64.0;
    AcGeVector3d n = normal.normal();
    AcGeVector3d ax = (std::fabs(n.x) < kArbitraryAxisLimit && std::fabs(n.y) < kArbitraryAxisLimit)
                          ? AcGeVector3d::kYAxis.crossProduct(n)
                          : AcGeVector3d::kZAxis.crossProduct(n);
    return ax.normalize();
}

AcGeMatrix3d::AcGeMatrix3d() { setToIdentity(); }
AcGeMatrix3d& AcGeMatrix3d::setToIdentity() {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) entry[r][c] = r == c ? 1.0 : 0.0;
    return *this;
}
AcGeMatrix3d& AcGeMatrix3d::setToTranslation(const AcGeVector3d& v) {
    setToIdentity();
    entry[0][3] = v.x; entry[1][3] = v.y; entry[2][3] = v.z;
    return *this;
}
// Rodrigues' rotation about the unit axis through the origin. setToIdentity has zeroed the
// translation column, so moved is just the rotated c. The translation c - R·c then keeps c fixed.
AcGeMatrix3d& AcGeMatrix3d::setToRotation(double angle, const AcGeVector3d& axis, const AcGePoint3d& c) {
    AcGeVector3d u = axis.normal();
    double s = std::sin(angle), co = std::cos(angle), t = 1 - co;
    setToIdentity();
    entry[0][0] = t * u.x * u.x + co;       entry[0][1] = t * u.x * u.y - s * u.z; entry[0][2] = t * u.x * u.z + s * u.y;
    entry[1][0] = t * u.x * u.y + s * u.z;  entry[1][1] = t * u.y * u.y + co;      entry[1][2] = t * u.y * u.z - s * u.x;
    entry[2][0] = t * u.x * u.z - s * u.y;  entry[2][1] = t * u.y * u.z + s * u.x; entry[2][2] = t * u.z * u.z + co;
    AcGePoint3d moved = c;
    moved.transformBy(*this);
    entry[0][3] = c.x - moved.x; entry[1][3] = c.y - moved.y; entry[2][3] = c.z - moved.z;
    return *this;
}
AcGeMatrix3d& AcGeMatrix3d::setToScaling(double s, const AcGePoint3d& c) {
    setToIdentity();
    for (int i = 0; i < 3; ++i) entry[i][i] = s;
    // The translation c(1-s) keeps c fixed. With s = 2 and c = (1,0,0), x maps to 2x-1, which
    // sends 1 to 1.
    entry[0][3] = c.x * (1 - s); entry[1][3] = c.y * (1 - s); entry[2][3] = c.z * (1 - s);
    return *this;
}
AcGeMatrix3d& AcGeMatrix3d::setToMirroring(const AcGePoint3d& p, const AcGeVector3d& normal) {
    AcGeVector3d n = normal.normal();
    setToIdentity();
    // This is the reflection I - 2nnᵀ. Adding the translation 2(p·n)n keeps p on the mirror plane
    // fixed.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) entry[r][c] -= 2 * n[r] * n[c];
    double d = p.asVector().dotProduct(n);
    for (int r = 0; r < 3; ++r) entry[r][3] = 2 * d * n[r];
    return *this;
}
AcGeMatrix3d& AcGeMatrix3d::setCoordSystem(const AcGePoint3d& o, const AcGeVector3d& xa,
                                           const AcGeVector3d& ya, const AcGeVector3d& za) {
    setToIdentity();
    // Each axis becomes a column and o the last column, so the matrix maps local coordinates to
    // world coordinates.
    for (int r = 0; r < 3; ++r) {
        entry[r][0] = xa[r]; entry[r][1] = ya[r]; entry[r][2] = za[r]; entry[r][3] = o[r];
    }
    return *this;
}
AcGeMatrix3d& AcGeMatrix3d::setToPlaneToWorld(const AcGeVector3d& normal) {
    AcGeVector3d n = normal.normal();
    AcGeVector3d xa = host_ocs_x_axis(n);
    // y = n × x completes a right-handed frame with the arbitrary-axis x.
    AcGeVector3d ya = n.crossProduct(xa).normalize();
    return setCoordSystem(AcGePoint3d::kOrigin, xa, ya, n);
}
AcGeMatrix3d& AcGeMatrix3d::setToWorldToPlane(const AcGeVector3d& normal) {
    // The origin is zero, so the translation column stays zero and transposing the 3x3 part alone
    // gives the inverse.
    setToPlaneToWorld(normal);
    // The 3x3 part is orthonormal: its inverse is the transpose.
    for (int r = 0; r < 3; ++r)
        for (int c = r + 1; c < 3; ++c) std::swap(entry[r][c], entry[c][r]);
    return *this;
}
// Covers the 3x3 part only; the translation has no effect on the result.
double AcGeMatrix3d::det() const {
    const auto& m = entry;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}
// Reduces the augmented matrix [M | I] to [I | M⁻¹]. The pivot is the largest value in its column,
// to limit rounding.
AcGeMatrix3d AcGeMatrix3d::inverse() const {
    // General 4x4 inverse by Gauss-Jordan elimination with partial pivoting.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c) a[r][c] = c < 4 ? entry[r][c] : (c - 4 == r ? 1 : 0);
    for (int col = 0; col < 4; ++col) {
        int piv = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[piv][col])) piv = r;
        if (std::fabs(a[piv][col]) < 1e-300) return AcGeMatrix3d();   // singular: identity
        if (piv != col)
            for (int c = 0; c < 8; ++c) std::swap(a[piv][c], a[col][c]);
        double d = a[col][col];
        for (int c = 0; c < 8; ++c) a[col][c] /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            double f = a[r][col];
            for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
        }
    }
    AcGeMatrix3d out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.entry[r][c] = a[r][c + 4];
    return out;
}
AcGeMatrix3d& AcGeMatrix3d::invert() { *this = inverse(); return *this; }
// Gives the largest column length of the 3x3 part, so diag(1,3,2) gives 3.
double AcGeMatrix3d::scale() const {
    double s = 0;
    for (int c = 0; c < 3; ++c)
        s = std::max(s, std::sqrt(entry[0][c] * entry[0][c] + entry[1][c] * entry[1][c] + entry[2][c] * entry[2][c]));
    return s;
}
// Columns must have equal lengths and be pairwise orthogonal, within a tolerance relative to their
// size. A zero matrix fails on l > 0. The sign of the determinant is not checked, so a mirroring
// passes.
bool AcGeMatrix3d::isUniScaledOrtho() const {
    AcGeVector3d cols[3];
    for (int c = 0; c < 3; ++c) cols[c] = {entry[0][c], entry[1][c], entry[2][c]};
    double l = cols[0].length();
    constexpr double kOrthoTol = 1e-9;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(cols[i].length() - l) > kOrthoTol * std::max(1.0, l)) return false;
        for (int j = i + 1; j < 3; ++j)
            if (std::fabs(cols[i].dotProduct(cols[j])) > kOrthoTol * std::max(1.0, l * l)) return false;
    }
    return l > 0;
}
// Every entry of out is overwritten. When the result transforms a point, m is applied first and
// then this matrix.
AcGeMatrix3d AcGeMatrix3d::operator*(const AcGeMatrix3d& m) const {
    AcGeMatrix3d out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += entry[r][k] * m.entry[k][c];
            out.entry[r][c] = s;
        }
    return out;
}
// Compared entry by entry with equalPoint, including the translation column.
bool AcGeMatrix3d::isEqualTo(const AcGeMatrix3d& m, const AcGeTol& tol) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(entry[r][c] - m.entry[r][c]) > tol.equalPoint()) return false;
    return true;
}
AcGeMatrix3d AcGeMatrix3d::translation(const AcGeVector3d& v) { AcGeMatrix3d m; return m.setToTranslation(v); }
AcGeMatrix3d AcGeMatrix3d::rotation(double a, const AcGeVector3d& axis, const AcGePoint3d& c) {
    AcGeMatrix3d m;
    return m.setToRotation(a, axis, c);
}
AcGeMatrix3d AcGeMatrix3d::scaling(double s, const AcGePoint3d& c) { AcGeMatrix3d m; return m.setToScaling(s, c); }
AcGeMatrix3d AcGeMatrix3d::worldToPlane(const AcGeVector3d& n) { AcGeMatrix3d m; return m.setToWorldToPlane(n); }
AcGeMatrix3d AcGeMatrix3d::planeToWorld(const AcGeVector3d& n) { AcGeMatrix3d m; return m.setToPlaneToWorld(n); }

// Uses only x and y, so z has no effect.
ads_real acutAngle(const ads_point a, const ads_point b) { return wrap_2pi(std::atan2(b[1] - a[1], b[0] - a[0])); }
void acutPolar(const ads_point pt, ads_real angle, ads_real dist, ads_point result) {
    double x = pt[0] + dist * std::cos(angle), y = pt[1] + dist * std::sin(angle), z = pt[2];
    result[0] = x; result[1] = y; result[2] = z;   // `result` may alias `pt`
}
ads_real acutDistance(const ads_point a, const ads_point b) {
    return std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) + (b[2] - a[2]) * (b[2] - a[2]));
}

int acdbInters(const ads_point f1, const ads_point t1, const ads_point f2, const ads_point t2, int teston,
               ads_point result) {
    // Finds the parameters s and t of the closest points on the two infinite lines. With p =
    // (0,0,0) to (2,0,0) and q = (1,-1,0) to (1,1,0): n = (0,0,4), nn = 16, and s = t = 0.5. The
    // result is the point on the first line, (1,0,0).
    AcGePoint3d p = asPnt3d(f1), q = asPnt3d(f2);
    AcGeVector3d d1 = asPnt3d(t1) - p, d2 = asPnt3d(t2) - q;
    AcGeVector3d n = d1.crossProduct(d2);
    double nn = n.lengthSqrd();
    constexpr double kParallel = 1e-20;
    // Lines that are parallel or degenerate, with a cross product near zero relative to their
    // lengths, have no single meeting point.
    if (nn <= kParallel * std::max(1.0, d1.lengthSqrd() * d2.lengthSqrd())) return RTNONE;
    AcGeVector3d w = q - p;
    double s = w.crossProduct(d2).dotProduct(n) / nn;
    double t = w.crossProduct(d1).dotProduct(n) / nn;
    AcGePoint3d a = p + d1 * s, b = q + d2 * t;
    constexpr double kMeetTol = 1e-8;
    // Skew lines whose closest points stay apart by more than the tolerance do not meet.
    if (a.distanceTo(b) > kMeetTol * std::max(1.0, d1.length() + d2.length())) return RTNONE;
    constexpr double kParamTol = 1e-10;
    // With teston set, both parameters must lie in [0, 1] give or take a small margin, so the
    // segments themselves must cross.
    if (teston && (s < -kParamTol || s > 1 + kParamTol || t < -kParamTol || t > 1 + kParamTol)) return RTNONE;
    asAdsPoint(a, result);
    return RTNORM;
}

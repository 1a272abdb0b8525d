#pragma once
// Host geometry: points, vectors, 4x4 matrices, tolerances and the ads point helpers.
#include "platform/host/acarray.h"

typedef double ads_real;
typedef ads_real ads_point[3];
enum { X = 0, Y = 1, Z = 2 };

/// Tolerance pair used by equality tests: equalPoint for distances, equalVector for directions.
class AcGeTol {
public:
    AcGeTol() = default;
    double equalPoint() const { return point_; }
    double equalVector() const { return vector_; }
    void setEqualPoint(double v) { point_ = v; }
    void setEqualVector(double v) { vector_ = v; }

private:
    double point_ = 1e-10;
    double vector_ = 1e-12;
};

struct AcGeContext {
    static AcGeTol gTol;   // the global tolerance
};

class AcGeMatrix3d;
class AcGeVector3d;

class AcGeVector2d {
public:
    double x = 0, y = 0;
    AcGeVector2d() = default;
    AcGeVector2d(double xx, double yy) : x(xx), y(yy) {}
    double length() const;
    double angle() const;   // 0..2pi from the x axis
    AcGeVector2d& normalize(const AcGeTol& tol = AcGeContext::gTol);
    AcGeVector2d operator+(const AcGeVector2d& v) const { return {x + v.x, y + v.y}; }
    AcGeVector2d operator-(const AcGeVector2d& v) const { return {x - v.x, y - v.y}; }
    AcGeVector2d operator*(double s) const { return {x * s, y * s}; }
    double dotProduct(const AcGeVector2d& v) const { return x * v.x + y * v.y; }
    static const AcGeVector2d kXAxis, kYAxis;
};

class AcGePoint2d {
public:
    double x = 0, y = 0;
    AcGePoint2d() = default;
    AcGePoint2d(double xx, double yy) : x(xx), y(yy) {}
    double distanceTo(const AcGePoint2d& p) const;
    bool isEqualTo(const AcGePoint2d& p, const AcGeTol& tol = AcGeContext::gTol) const;
    AcGePoint2d operator+(const AcGeVector2d& v) const { return {x + v.x, y + v.y}; }
    AcGePoint2d operator-(const AcGeVector2d& v) const { return {x - v.x, y - v.y}; }
    AcGeVector2d operator-(const AcGePoint2d& p) const { return {x - p.x, y - p.y}; }
    bool operator==(const AcGePoint2d& p) const { return isEqualTo(p); }
    AcGePoint2d& set(double xx, double yy) { x = xx; y = yy; return *this; }
    static const AcGePoint2d kOrigin;
};

class AcGeVector3d {
public:
    double x = 0, y = 0, z = 0;
    AcGeVector3d() = default;
    AcGeVector3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}

    double length() const;
    double lengthSqrd() const { return x * x + y * y + z * z; }
    bool isZeroLength(const AcGeTol& tol = AcGeContext::gTol) const;
    /// Scales to unit length; a zero-length vector stays zero.
    AcGeVector3d& normalize(const AcGeTol& tol = AcGeContext::gTol);
    AcGeVector3d normal(const AcGeTol& tol = AcGeContext::gTol) const;
    bool isEqualTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const;
    bool isParallelTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const;
    bool isPerpendicularTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const;
    /// Unsigned angle to `v`, 0..pi.
    double angleTo(const AcGeVector3d& v) const;
    /// Signed angle to `v` seen from `reference` (counter-clockwise positive), 0..2pi.
    double angleTo(const AcGeVector3d& v, const AcGeVector3d& reference) const;
    double dotProduct(const AcGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
    AcGeVector3d crossProduct(const AcGeVector3d& v) const;
    AcGeVector3d perpVector() const;
    /// Rotates about `axis` by `angle` radians (right-hand rule).
    AcGeVector3d& rotateBy(double angle, const AcGeVector3d& axis);
    AcGeVector3d& transformBy(const AcGeMatrix3d& m);
    AcGeVector3d& set(double xx, double yy, double zz) { x = xx; y = yy; z = zz; return *this; }
    AcGeVector3d& negate() { x = -x; y = -y; z = -z; return *this; }

    AcGeVector3d operator+(const AcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    AcGeVector3d operator-(const AcGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    AcGeVector3d operator-() const { return {-x, -y, -z}; }
    AcGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
    AcGeVector3d operator/(double s) const { return {x / s, y / s, z / s}; }
    AcGeVector3d& operator+=(const AcGeVector3d& v) { x += v.x; y += v.y; z += v.z; return *this; }
    AcGeVector3d& operator-=(const AcGeVector3d& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    AcGeVector3d& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
    bool operator==(const AcGeVector3d& v) const { return isEqualTo(v); }
    double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
    double& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }

    static const AcGeVector3d kIdentity, kXAxis, kYAxis, kZAxis;
};
inline AcGeVector3d operator*(double s, const AcGeVector3d& v) { return v * s; }

class AcGePoint3d {
public:
    double x = 0, y = 0, z = 0;
    AcGePoint3d() = default;
    AcGePoint3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}

    double distanceTo(const AcGePoint3d& p) const;
    bool isEqualTo(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const;
    AcGePoint3d& transformBy(const AcGeMatrix3d& m);
    /// The foot of the perpendicular from this point onto `plane`.
    AcGePoint3d orthoProject(const class AcGePlane& plane) const;
    AcGeVector3d asVector() const { return {x, y, z}; }
    AcGePoint2d convert2d() const { return {x, y}; }
    AcGePoint3d& set(double xx, double yy, double zz) { x = xx; y = yy; z = zz; return *this; }

    AcGePoint3d operator+(const AcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    AcGePoint3d operator-(const AcGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    AcGeVector3d operator-(const AcGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
    AcGePoint3d& operator+=(const AcGeVector3d& v) { x += v.x; y += v.y; z += v.z; return *this; }
    AcGePoint3d& operator-=(const AcGeVector3d& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    AcGePoint3d operator*(double s) const { return {x * s, y * s, z * s}; }
    bool operator==(const AcGePoint3d& p) const { return isEqualTo(p); }
    bool operator!=(const AcGePoint3d& p) const { return !isEqualTo(p); }
    double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
    double& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }

    static const AcGePoint3d kOrigin;
};

/// An unbounded plane through a point with a unit normal.
class AcGePlane {
public:
    AcGePlane() = default;
    AcGePlane(const AcGePoint3d& origin, const AcGeVector3d& normal) : origin_(origin), normal_(normal.normal()) {}
    AcGePoint3d pointOnPlane() const { return origin_; }
    AcGeVector3d normal() const { return normal_; }
    /// Signed distance of `p` from the plane (positive on the normal's side).
    double signedDistanceTo(const AcGePoint3d& p) const { return (p - origin_).dotProduct(normal_); }
    double distanceTo(const AcGePoint3d& p) const;
    bool isOn(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const;
    static const AcGePlane kXYPlane;

private:
    AcGePoint3d origin_;
    AcGeVector3d normal_ = AcGeVector3d::kZAxis;
};

/// A 4x4 affine matrix, row-major: entry(row, col); points are column vectors (p' = M p).
class AcGeMatrix3d {
public:
    double entry[4][4];
    AcGeMatrix3d();   // identity

    AcGeMatrix3d& setToIdentity();
    AcGeMatrix3d& setToTranslation(const AcGeVector3d& v);
    AcGeMatrix3d& setToRotation(double angle, const AcGeVector3d& axis,
                                const AcGePoint3d& center = AcGePoint3d::kOrigin);
    AcGeMatrix3d& setToScaling(double scale, const AcGePoint3d& center = AcGePoint3d::kOrigin);
    /// Mirror in the plane through `point` with normal `normal`.
    AcGeMatrix3d& setToMirroring(const AcGePoint3d& point, const AcGeVector3d& normal);
    /// The arbitrary-axis system of `normal`: maps world coordinates into that plane's coordinates.
    AcGeMatrix3d& setToWorldToPlane(const AcGeVector3d& normal);
    AcGeMatrix3d& setToPlaneToWorld(const AcGeVector3d& normal);
    AcGeMatrix3d& setCoordSystem(const AcGePoint3d& origin, const AcGeVector3d& xAxis,
                                 const AcGeVector3d& yAxis, const AcGeVector3d& zAxis);
    AcGeMatrix3d& invert();
    AcGeMatrix3d inverse() const;
    double det() const;
    bool isUniScaledOrtho() const;
    double scale() const;   // largest column length of the 3x3 part
    AcGeMatrix3d operator*(const AcGeMatrix3d& m) const;
    AcGeMatrix3d& preMultBy(const AcGeMatrix3d& m) { *this = m * *this; return *this; }
    AcGeMatrix3d& postMultBy(const AcGeMatrix3d& m) { *this = *this * m; return *this; }
    double operator()(int r, int c) const { return entry[r][c]; }
    double& operator()(int r, int c) { return entry[r][c]; }
    bool isEqualTo(const AcGeMatrix3d& m, const AcGeTol& tol = AcGeContext::gTol) const;

    static AcGeMatrix3d translation(const AcGeVector3d& v);
    static AcGeMatrix3d rotation(double angle, const AcGeVector3d& axis,
                                 const AcGePoint3d& center = AcGePoint3d::kOrigin);
    static AcGeMatrix3d scaling(double scale, const AcGePoint3d& center = AcGePoint3d::kOrigin);
    static AcGeMatrix3d worldToPlane(const AcGeVector3d& normal);
    static AcGeMatrix3d planeToWorld(const AcGeVector3d& normal);
    static const AcGeMatrix3d kIdentity;
};

typedef AcArray<AcGePoint3d> AcGePoint3dArray;
typedef AcArray<AcGePoint2d> AcGePoint2dArray;
typedef AcArray<AcGeVector3d> AcGeVector3dArray;
typedef AcArray<double> AcGeDoubleArray;

/// Angle of the line from pt1 to pt2 in the XY plane, counter-clockwise from the x axis, 0..2pi.
ads_real acutAngle(const ads_point pt1, const ads_point pt2);
/// The point at `dist` from `pt` in direction `angle` (XY plane; z is kept).
void acutPolar(const ads_point pt, ads_real angle, ads_real dist, ads_point result);
/// 3D distance between two points.
ads_real acutDistance(const ads_point pt1, const ads_point pt2);
/// Intersection of lines from1-to1 and from2-to2. With teston != 0 both segments must contain the
/// point. Returns RTNORM with the point in `result`, or RTNONE when the lines are parallel, do not
/// meet in 3D, or (teston) meet outside a segment.
int acdbInters(const ads_point from1, const ads_point to1, const ads_point from2,
               const ads_point to2, int teston, ads_point result);

/// Copies between ads_point and AcGePoint3d.
inline AcGePoint3d asPnt3d(const ads_point p) { return {p[0], p[1], p[2]}; }
inline void asAdsPoint(const AcGePoint3d& p, ads_point out) { out[0] = p.x; out[1] = p.y; out[2] = p.z; }

/// The arbitrary-axis x direction of a plane normal (as DXF object coordinate systems use it).
AcGeVector3d host_ocs_x_axis(const AcGeVector3d& normal);

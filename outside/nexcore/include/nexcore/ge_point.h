#pragma once
// Kernel points: TADSGePoint3d (a host point with the kernel's tolerant comparisons), lists of
// them, a point with a plan direction, and the point and coordinate helpers used by the analyses.
#include "nexcore/tdptrlist.h"
#include "platform/host/gegeom.h"

class QVGeLine;

/// Three doubles x, y, z. It is an AcGePoint3d, and converts to the host's ads_point (a pointer to
/// three doubles), so it passes wherever the host expects a point. Equality is within
/// VskGeLib::g_distZero per coordinate distance.
class TADSGePoint3d : public AcGePoint3d {
public:
    TADSGePoint3d() = default;
    TADSGePoint3d(double xx, double yy, double zz = 0) : AcGePoint3d(xx, yy, zz) {}
    TADSGePoint3d(const AcGePoint3d& p) : AcGePoint3d(p) {}  // NOLINT: a host point is a kernel point
    explicit TADSGePoint3d(const ads_point p) : AcGePoint3d(p[0], p[1], p[2]) {}

    operator double*() { return &x; }
    operator const double*() const { return &x; }

    double Distance(const TADSGePoint3d& p) const;
    /// Distance in plan (x and y only).
    double Distance2d(const TADSGePoint3d& p) const;
    /// Distance to the infinite line through the line's end points (3D).
    double Distance(const QVGeLine& line) const;
    TADSGePoint3d& TransformBy(const AcGeMatrix3d& m);
    /// The translation that moves this point onto `to`.
    AcGeMatrix3d GetMoveMatrix(const TADSGePoint3d& to) const;
    /// The 4 x 4 matrix (16 doubles, row by row, applied to column vectors) that turns points by
    /// `angle` radians counter-clockwise about the vertical through this point.
    void GetRotationMatrix(double angle, double matrix[16]) const;
    /// This point transformed by a 4 x 4 matrix as GetRotationMatrix makes them.
    TADSGePoint3d TransformAs(const double matrix[16]) const;

    /// Scales the point, taken as a vector, to unit length. A vector not longer than
    /// VskGeLib::g_fZero has no direction and stays as it is (a zero vector zero), so that dot
    /// products with it are about 0, never NaN.
    TADSGePoint3d& Normalize();
    /// Turns the point, taken as a vector, the other way: every coordinate negated.
    TADSGePoint3d& Reverse() { x = -x; y = -y; z = -z; return *this; }
    TADSGePoint3d& operator+=(const TADSGePoint3d& p) { x += p.x; y += p.y; z += p.z; return *this; }
    TADSGePoint3d& operator-=(const TADSGePoint3d& p) { x -= p.x; y -= p.y; z -= p.z; return *this; }
    TADSGePoint3d& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
    TADSGePoint3d& operator/=(double s) { x /= s; y /= s; z /= s; return *this; }
    /// Equal when the points lie within VskGeLib::g_distZero of each other.
    bool operator==(const TADSGePoint3d& p) const;
    bool operator!=(const TADSGePoint3d& p) const { return !(*this == p); }
};
static_assert(sizeof(TADSGePoint3d) == 3 * sizeof(double), "a kernel point is three doubles");

inline TADSGePoint3d operator+(const TADSGePoint3d& a, const TADSGePoint3d& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline TADSGePoint3d operator-(const TADSGePoint3d& a, const TADSGePoint3d& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

namespace VskExport {
/// The inverse of a 4 x 4 matrix as TADSGePoint3d::GetRotationMatrix makes them (16 doubles, row by
/// row): `inverse` undoes `matrix`. False, leaving `inverse`, when the matrix has no inverse.
/// `matrix` and `inverse` may be the same array.
bool ReverseMatrix3D(const double matrix[16], double inverse[16]);
}  // namespace VskExport

/// Coordinate-wise larger / smaller of two points: the corners of their box.
TADSGePoint3d MaxPoint(const TADSGePoint3d& a, const TADSGePoint3d& b);
TADSGePoint3d MinPoint(const TADSGePoint3d& a, const TADSGePoint3d& b);
/// The largest of `count` doubles passed after it (count includes the first; count >= 1).
double MaxOfDoubles(int count, ...);
/// The smallest of `count` doubles passed after it (count >= 1).
double MinOfDoubles(int count, ...);
/// Point (or vector, displacement != 0) from the current user system to the world system, and back.
/// The host's status is not examined: a failed conversion gives the origin.
TADSGePoint3d UcsToWcs(TADSGePoint3d point, int displacement);
TADSGePoint3d WcsToUcs(TADSGePoint3d point, int displacement);

/// An owning list of points.
class TADSGePointList : public TDPtrList<TADSGePoint3d> {
public:
    explicit TADSGePointList(int own_items = 1) : TDPtrList<TADSGePoint3d>(own_items) {}
    /// Sets z of every point.
    void SetElevation(double z);
    /// z of the first point, 0 for an empty list.
    double GetElevation() const;
    /// Transforms every point by a 4 x 4 matrix (TADSGePoint3d::TransformAs). Arc values of an
    /// outline stay as they are: meant for rotations and moves.
    void TransUCS(const double matrix[16]);
    /// The plan centre: the middle of the points' plan extents, at the elevation of the first
    /// point. The origin for an empty list.
    TADSGePoint3d Center() const;
};

/// A point with a direction in plan (radians, counter-clockwise from +x).
class TADSGePointDir2d {
public:
    TADSGePointDir2d() = default;
    TADSGePointDir2d(const TADSGePoint3d& point, double angle) : point_(point), angle_(angle) {}
    const TADSGePoint3d& GetPoint() const { return point_; }
    double GetAngle() const { return angle_; }
    void Set(const TADSGePoint3d& point, double angle) { point_ = point; angle_ = angle; }
    /// Unit vector of the direction.
    AcGeVector3d GetDirection() const;
    /// The point at `distance` along the direction.
    TADSGePoint3d Polar(double distance) const;
    /// Transforms the point by `m` and turns the direction as `m` turns a plan vector (a mirror
    /// reverses its sense of rotation); a direction that `m` flattens to nothing keeps its angle.
    TADSGePointDir2d& TransformBy(const AcGeMatrix3d& m);

private:
    TADSGePoint3d point_;
    double angle_ = 0;
};

#pragma once
// Regions and outline operations: booleans of outlines (arcs tessellated by the kernel's circle
// deviation), splitting curve networks at their crossings, and the search of the regions and outer
// outlines a network of curves encloses.
#include "nexcore/ge_poly.h"

#include <algorithm>
#include <utility>

/// A plan region: closed outlines, outer ones counter-clockwise, holes clockwise.
class QVGeRegion2D {
public:
    QVGeRegion2D() = default;
    /// The region inside a closed outline (empty for an open one).
    explicit QVGeRegion2D(const QVGePoly2D& outline);
    QVGeRegion2D(const QVGeRegion2D& other);
    QVGeRegion2D& operator=(const QVGeRegion2D& other);

    void Union(const QVGeRegion2D& other);
    void Intersect(const QVGeRegion2D& other);
    void Subtract(const QVGeRegion2D& other);
    bool IsEmpty() const { return !loops_; }
    /// Area enclosed: outer outlines minus holes.
    double Area() const;
    /// Holes: the clockwise outlines, in order.
    int GetHoleNum() const;
    /// Hole i (0-based) or null.
    QVGePoly2D* GetHole(int i);
    /// Outer outlines: the counter-clockwise ones, in order.
    int GetOutlineNum() const;
    /// Outer outline i (0-based) or null.
    QVGePoly2D* GetOutline(int i = 0);
    /// Moves every outline to the elevation `z`.
    void SetElevation(double z);
    /// A new host region (caller owns) with one face per outer outline and the holes inside it,
    /// at the elevation of the first outline; null for an empty region.
    AcDbRegion* AsRegion() const;
    /// The outlines (outer and holes).
    TDPtrList<QVGePoly2D>& Loops() { return loops_; }
    const TDPtrList<QVGePoly2D>& Loops() const { return loops_; }

private:
    TDPtrList<QVGePoly2D> loops_;
    void boolean(const QVGeRegion2D& other, int op);
};

/// A region found in a network of curves: its boundary.
class QVGeRegion {
public:
    explicit QVGeRegion(const QVGePoly2D& outline) : outline_(outline) {}
    explicit QVGeRegion(QVGePoly2D&& outline) noexcept : outline_(std::move(outline)) {}
    /// The region's boundary outline (closed, counter-clockwise).
    void CenterPoly2D(QVGePoly2D& out) const { out = outline_; }
    /// The boundary outline itself, for reading without a copy.
    const QVGePoly2D& Outline() const { return outline_; }
    /// Hands the boundary outline over without a copy; the region is left without one.
    QVGePoly2D TakeOutline() { return std::move(outline_); }
    double Area() const { return outline_.SignedArea(); }

private:
    QVGePoly2D outline_;
};

/// Finds the smallest regions that a network of curves encloses, one per call.
class TSearchRegionFromCurve {
public:
    /// With `with_outer`, the outer boundary of each connected part of the network is given too,
    /// as a clockwise region (negative Area, see GetOutsideRegions1).
    explicit TSearchRegionFromCurve(bool with_outer = false);
    ~TSearchRegionFromCurve();
    TSearchRegionFromCurve(const TSearchRegionFromCurve&) = delete;
    TSearchRegionFromCurve& operator=(const TSearchRegionFromCurve&) = delete;
    /// Takes the curves (not kept); they should meet only at end points (IntersectCurves).
    void InitStart(TDPtrList<QVGeCurveSegment>& curves);
    /// The next region (caller owns), or null when all are given.
    QVGeRegion* SearchRegions();

private:
    std::vector<QVGePoly2D> regions_;
    std::size_t next_ = 0;
    bool with_outer_ = false;
};

/// The indices in `regions` of the outer boundaries of connected parts (clockwise regions, as a
/// search with outer boundaries gives them), appended to `indices`. Returns their count.
int GetOutsideRegions1(TDPtrList<QVGeRegion>& regions, std::vector<int>& indices);

/// Removes every region whose boundary repeats an earlier one's (the same vertices within
/// VskGeLib::g_distZero, from any start and in either direction). Returns the count removed.
int RemoveDupRegions(TDPtrList<QVGeRegion>& regions);

/// A polygon of a plan division with a value and a number for its user (both 0 when made), and
/// the outer boundaries of the parts of the division that lie inside it without touching it.
class XBaseRegion : public QVGePoly2D {
public:
    explicit XBaseRegion(const QVGePoly2D& outline) : QVGePoly2D(outline) {}
    explicit XBaseRegion(QVGePoly2D&& outline) noexcept : QVGePoly2D(std::move(outline)) {}
    ~XBaseRegion() override = default;
    double Value = 0;
    int Number = 0;
    std::vector<QVGePoly2D> Holes;
    /// As QVGePoly2D::GetInsidePoint, also strictly outside every hole.
    bool GetInsidePoint(TADSGePoint3d& point) const;
};

/// Removes curves that repeat an earlier one (either direction) within VskGeLib::g_distZero; with
/// `drop_short` non-zero also curves shorter than that. With `overlaps` non-zero, straight pieces
/// that partly overlap a collinear one are first cut at its ends, so that the overlap is kept once
/// and the rest of both stays. Returns how many curves fewer there are.
int TdRemoveDupCurves(TDPtrList<QVGeCurveSegment>& curves, int drop_short = 1, int overlaps = 0);
/// Removes every curve that occurs more than once (either direction, within g_distZero), all its
/// copies: of the edges of neighbouring faces of one division, the outline of their union remains.
/// Returns the count removed.
int TdSpecialRemoveDupCurve(TDPtrList<QVGeCurveSegment>& curves);

namespace VskExport2 {
/// Appends every segment of `poly` to `out` as a new segment.
void ExplodePoly2D(const QVGePoly2D& poly, TDPtrList<QVGeCurveSegment>& out);
/// Appends every edge of every loop of `region` (outer loops and holes) to `out` as a new segment
/// at the region's elevation. Returns the count appended.
int Region2Curves(const AcDbRegion& region, TDPtrList<QVGeCurveSegment>& out);
/// Splits the curves at every point where two of them meet, end points within `tolerance` snapped
/// together. Returns the number of curves afterwards.
int IntersectCurves(TDPtrList<QVGeCurveSegment>& curves, double tolerance);
/// Appends the outer outline of every connected part of the network (closed, counter-clockwise).
int SearchOutRegions(TDPtrList<QVGeCurveSegment>& curves, TDPtrList<QVGePoly2D>& out);
}  // namespace VskExport2

namespace VskSubExport {
/// Unites the regions of `regions` in place: afterwards the list holds one region per connected
/// part of the union (an outer outline with the holes inside it), at the elevation of the first
/// region. An empty list stays empty. Returns the count.
int Union(TDPtrList<QVGeRegion2D>& regions);
/// Takes the union of `cut` out of the regions of `regions`, leaving one region per connected
/// part. When either list is empty `regions` stays as it is. Returns the count.
int Subtract(TDPtrList<QVGeRegion2D>& regions, const TDPtrList<QVGeRegion2D>& cut);
/// The union of two closed outlines, appended to `out` as new outlines (outer counter-clockwise,
/// holes clockwise). Returns the count.
int Union(const QVGePoly2D& a, const QVGePoly2D& b, TDPtrList<QVGePoly2D>& out);
/// The outer outlines of a network of curves (crossings are found first, tolerance g_distZero),
/// appended to `out`. Returns RTNORM when at least one was found, else RTERROR.
int SearchOutline(TDPtrList<QVGeCurveSegment>& curves, TDPtrList<QVGePoly2D>& out);
/// Cuts the closed outline `outline` (arcs dispersed by the kernel's circle deviation) into
/// square cells of side `size`, laid from the lower left corner of its extents: each cell is
/// intersected with it and every piece with area is appended to `out` as a new region of one
/// outer outline (at the outline's elevation). Returns the number appended; 0 for an open outline,
/// one without area, or a size that is not positive or would lay more than `max_cells` cells.
int CutPoly2D(const QVGePoly2D& outline, double size, TDPtrList<QVGeRegion2D>& out, long max_cells = 1000000);
/// Liang-Barsky clip of the segment p1-p2 against the rectangle (left, top, right, bottom) in plan.
/// True when a piece lies inside; the piece's ends go to out1, out2 (z interpolated).
bool LB_Clip(double left, double top, double right, double bottom, const TADSGePoint3d& p1,
             const TADSGePoint3d& p2, TADSGePoint3d& out1, TADSGePoint3d& out2);
/// LB_Clip's test alone, for callers that need no piece (the ray box tests run it per ray and
/// building): the segment (x1, y1)-(x2, y2) against the rectangle; true when a piece lies inside,
/// with its parameters along the segment in t0, t1.
inline bool LB_ClipRange(double left, double top, double right, double bottom, double x1, double y1, double x2,
                         double y2, double& t0, double& t1) {
    const double xmin = std::min(left, right), xmax = std::max(left, right);
    const double ymin = std::min(top, bottom), ymax = std::max(top, bottom);
    const double dx = x2 - x1, dy = y2 - y1;
    t0 = 0;
    t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - xmin, xmax - x1, y1 - ymin, ymax - y1};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0) return false;   // parallel to this edge and outside it
            continue;
        }
        const double r = q[k] / p[k];
        if (p[k] < 0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
        if (t0 > t1) return false;
    }
    return true;
}
}  // namespace VskSubExport

#pragma once
// Shadows of prisms (a plan outline extruded from a base elevation by a height) on a horizontal
// plane, for a light vector pointing the way sunlight travels (z < 0). The point tests run for every
// prism, test point and time step of an analysis, so they avoid region operations: they test the
// point against the band each lit side sweeps and against the top face's shadow.
//
// Outlines are closed, run counter-clockwise (right-hand normals point outward), lie at elevation 0
// and may hold arcs. Light vectors are three doubles; a TADSGePoint3d passes as one. A light with
// z >= 0 (sun at or below the horizon) casts no shadow: every operation then answers "none".
// A const outline is read without moving its cursor, so threads may test against one outline at
// once; the lists of IsPointShadedByOutlines are walked by index and must not be shared.
#include "nexcore/ge_point.h"
#include "nexcore/ge_poly.h"
#include "nexcore/tdptrlist.h"

/// Projects the prism's top face and its base (or its cut at z0) on the plane z = z0, node by node:
/// node k of `topShadow` is node k of `baseShadow` shifted by the same plan offset, and arcs are split
/// at the points where the shadow direction touches their circle, at the same places in both. Nodes
/// are appended to both outlines, which are marked closed. The base shadow is the outline itself
/// unless the base lies above the plane (elevation > z0), when it is shifted along the light too.
/// `light` is rescaled in place so that its z becomes -(elevation + height - z0); pass a copy when
/// the vector is needed afterwards.
/// Returns 1 when the top rises at least VskGeLib::_DIST_SNAP above the plane and the light points
/// down; otherwise 0 with nothing appended and `light` unchanged.
int ProjectOutlineShadow(QVGePoly2D& topShadow, QVGePoly2D& baseShadow, const QVGePoly2D& outline,
                         double elevation, double height, double* light, double z0);

/// The whole shadow of the prism on the plane z = z0, the part under the prism included, as one
/// closed outline at elevation 0. Returns 1 with `result` holding it; 0 when the prism casts no
/// shadow there or the outline search fails (`result` is then unchanged). `light` is not changed.
int GetOutlineShadow(QVGePoly2D& result, const QVGePoly2D& outline, double elevation, double height,
                     const double* light, double z0);

/// 1 when `point` lies in the prism's shadow on the horizontal plane through the point (a point on
/// the shadow's boundary counts), else 0. A prism lower than VskGeLib::_DIST_SNAP, or whose top does
/// not rise above the point, never shades it.
int IsPointInBuildingShadow(const TADSGePoint3d& point, const QVGePoly2D& outline, double elevation,
                            double height, const double* light);

/// Whether every side of `outline` is straight (no arc value other than 0).
bool IsStraightOutline(const QVGePoly2D& outline);

/// IsPointInBuildingShadow for an outline of straight sides only (IsStraightOutline), given as its
/// `count` nodes in order: the same arithmetic, for callers that keep an outline's nodes at hand.
int IsPointInStraightPrismShadow(const TADSGePoint3d& point, const TADSGePoint3d* nodes, int count, double elevation,
                                 double height, const double* light);

/// The largest plan coordinate (x or y, in magnitude) of `count` nodes, as
/// SurelyInStraightPrismShadow takes it.
double StraightPrismScale(const TADSGePoint3d* nodes, int count);

/// A cheaper test that answers true only where IsPointInStraightPrismShadow(point, nodes, count,
/// elevation, height, light) answers 1: when the point lies inside the band that one side facing
/// the light sweeps on its way to its shadow, farther from the band's edges than the snap distance
/// and any rounding of the exact test (so false near those edges, where only the exact test can
/// tell), or, for a convex outline of at most five corners, inside the top's shadow farther from
/// its sides than the exact test's clearance. Prepared once for a point and a prism, then asked
/// for light after light; what answered last is tried first.
class StraightPrismSureTest {
public:
    static constexpr int kMaxSides = 8;
    /// Prepares for `point` and the prism of `count` nodes, `scale` at least
    /// StraightPrismScale(nodes, count). False, and holds answers
    /// false, when no light can be sure: outlines of more than kMaxSides sides, a base above the
    /// point, a top not above it.
    bool prepare(const TADSGePoint3d& point, const TADSGePoint3d* nodes, int count, double elevation, double height,
                 double scale);
    /// True only where the exact test answers 1 for `light`; `rise` is 1 / -light[2] as the
    /// reciprocal rounds (any value when light[2] >= 0).
    bool holds(const double* light, double rise);

private:
    struct Side {
        double ex, ey;     // the side's run
        double wx, wy;     // the point from the side's start
        double base;       // e x w
        double margin;     // 1.5 snap |e| (1-norm)
        double roof;       // 2 kClearSnaps snap |e|
        double length;     // |e|
    };
    Side sides_[kMaxSides];
    int count_ = 0;
    int hint_ = 0;              // the side tried first; count_ for the top's shadow
    int roof_ = 0;              // 1 or -1: the side of every side's line the outline lies on; 0 none
    bool ready_ = false;
    double qx_ = 0, qy_ = 0;
    double top_ = 0;            // the top's height above the point
    double double_scale_ = 0;   // twice the largest plan coordinate of the point and the nodes
    double snap_margin_ = 0;    // 1.5 snap
    double shortest_ = 0;       // the shortest side's 1-norm
};

/// 1 as soon as `point` lies in the shadow of one prism of the list, else 0 (also for an empty
/// list). Prism i is outline i with elevation pairs[i].x and height pairs[i].y; the lists are read
/// by index, so their cursors move.
int IsPointShadedByOutlines(const TADSGePoint3d& point, TDPtrList<QVGePoly2D>& outlines,
                            TDPtrList<TADSGePoint3d>& pairs, const double* light);

#pragma once
// Outlines: QVGePoly2D is a list of vertices with, per node, the included angle of the arc to the
// next node (radians, positive counter-clockwise, 0 straight) and a visibility flag; closed
// outlines join the last node to the first. Nodes are added with AppendNode (points appended
// through the plain list get arc value 0). QVGePoly is a plain polygon; QVGePolygonEx splits one
// into triangles.
#include "nexcore/ge_curve.h"
#include "platform/host/acstatus.h"

#include <cmath>
#include <vector>

class AcDbCurve;
class AcDbDwgFiler;
class AcDbEntity;
class AcDbPolyline;
class AcDbRegion;
class QVGe3DFace;

class QVGePoly2D : public TADSGePointList {
public:
    /// An empty outline; flag 1 closed, 0 open.
    explicit QVGePoly2D(int flag = 0) : flag_(flag) {}
    /// The outline of a polyline (lightweight or 2D; bulge b gives the arc value 4·atan(b)), a
    /// circle (two half arcs) or any entity an outline provider accepts (see SetEntityOutlineHook).
    /// Other entities give an empty outline.
    explicit QVGePoly2D(const AcDbEntity* entity);
    QVGePoly2D(const QVGePoly2D& other);
    QVGePoly2D& operator=(const QVGePoly2D& other);
    /// Takes the nodes of `other` over without copying them (`other` is left empty, its flag kept);
    /// an outline that does not own its points is copied instead.
    QVGePoly2D(QVGePoly2D&& other) noexcept;
    QVGePoly2D& operator=(QVGePoly2D&& other) noexcept;
    virtual ~QVGePoly2D() = default;

    /// Outline provider for kernel entities defined elsewhere (the slab entity): fills `out` and
    /// returns true when it knows the entity.
    using EntityOutlineHook = bool (*)(const AcDbEntity* entity, QVGePoly2D& out);
    static void SetEntityOutlineHook(EntityOutlineHook hook);

    /// Removes every node; the flag stays.
    void Reset();
    void SetFlag(int flag) { flag_ = flag; }
    int GetFlag() const { return flag_; }
    bool IsClosed() const { return flag_ & 1; }
    /// Appends a node: its point, the arc value of the piece to the next node, its visibility.
    void AppendNode(const TADSGePoint3d& point, double arc = 0, int visible = 1);
    /// Rebuilds from `count` points, all straight.
    void Make(const TADSGePoint3d* points, int count, int flag);
    /// Adds the outline to model space as a lightweight polyline (arcs as bulges, at the z of the
    /// first node) on the layer `layer`, made when missing; null or empty: the current layer. The
    /// polyline is closed when the outline is, or when `flag` has bit 1. Its id (closed), or the
    /// null id when the outline has fewer than two nodes or the drawing refuses the polyline.
    AcDbObjectId Make(const wchar_t* layer = nullptr, int flag = 0) const;
    double GetArc(int node) const;
    void SetArc(int node, double arc);
    int GetVisible(int node) const;
    /// tan(arc value / 4) of a node.
    double GetBulge(int node) const { return std::tan(GetArc(node) / 4); }

    /// Segments: Length - 1 for an open outline, Length for a closed one (0 below two nodes).
    int TotalSegments() const;
    /// Fills `seg` with segment i (node i to node i + 1); RTNORM, or RTERROR for an index outside.
    int Nth(int i, QVGeCurveSegment& seg) const;
    bool HasArcSegment() const;
    /// Signed area enclosed (closing the outline), arcs included: positive for clockwise runs.
    double PathArea() const;
    /// Length of the path in plan, arcs included (the closing segment of a closed outline too).
    double Distance2d() const;
    /// The point at plan path distance `distance` from the first node and the plan angle of the
    /// run there (radians, 0 to 2pi; the tangent on arcs). A distance at a node belongs to the
    /// segment it starts. False, leaving both, for an outline without segments or a distance
    /// outside 0 .. Distance2d().
    bool Polar2d(double distance, TADSGePoint3d& point, double& angle) const;
    /// Runs the outline the other way (arc values move and change sign).
    void Reverse();
    /// The outline moved sideways by `distance` (positive to the left of the run, negative to the
    /// right) into `out`, for thin marks: every piece is taken as its chord, moved parallel, and
    /// neighbours meet where their lines cross (parallel neighbours at the shared node's offset).
    /// Nodes that repeat their predecessor are skipped; below two distinct nodes `out` is empty.
    void QuickOffset(double distance, QVGePoly2D& out) const;
    /// Drops nodes that repeat their predecessor (and a closing node equal to the first of a closed
    /// outline); with `merge_lines` also nodes between two collinear straight pieces.
    void Compress(bool merge_lines = false);
    /// A copy with arcs replaced by chords of at most `chord` length (and at most the kernel's
    /// circle deviation from the arc).
    QVGePoly2D Disperse1(double chord) const;
    /// Box corners of the outline, arcs' extreme points included. False for an empty outline.
    bool GetExtend(TADSGePoint3d& min, TADSGePoint3d& max) const;
    /// A point strictly inside the closed outline, also for thin and concave ones (arcs followed by
    /// chords within the kernel's circle deviation, so that two nodes joined by arcs, as a circle,
    /// have their area): of the middles of the inside runs of horizontal and vertical lines between
    /// vertices, the one farthest from the outline. False for an open outline or one without area.
    bool GetInsidePoint(TADSGePoint3d& point) const;
    /// True when two segments that are not neighbours meet, or neighbours overlap.
    bool IsSelfIntersect() const;
    /// 1-based number of the first segment within `tolerance` of `point`; 0 when none.
    int HitTestOnCurve(const TADSGePoint3d& point, double tolerance) const;
    /// A new planar region of the closed outline (caller owns); null when it gives none (open,
    /// fewer than two distinct nodes, no area: two nodes joined by arcs, as a circle, give one).
    AcDbRegion* AsRegion() const;
    /// A new host polyline (lightweight, at the first node's elevation, bulges from the arcs) the
    /// caller owns; null below two nodes.
    AcDbCurve* AsAcDbCurve() const;
    /// Applies `m` to the nodes; arcs change direction when m mirrors.
    void TransformBy(const AcGeMatrix3d& m);
    /// Nodes of the outline as a plain polygon with arcs tessellated by the circle deviation.
    void MapToPolygon1(class QVGePoly& out) const;
    /// Signed area (positive counter-clockwise), arcs included.
    double SignedArea() const { return -PathArea(); }
    double GetElevation() const { return TADSGePointList::GetElevation(); }

private:
    struct NodeInfo {
        double arc = 0;
        int visible = 1;
    };
    int flag_ = 0;
    std::vector<NodeInfo> info_;   // one per node, kept in step with the point list
    void sync_info();
};

namespace VskExport2 {
/// Fills `pline` (open for write) with the outline: its vertices, arcs as bulges, the closed flag
/// of the outline and the z of its first node as elevation; the polyline's normal is set to +z and
/// its other properties (layer, thickness) stay. False, with `pline` unchanged, for an outline of
/// fewer than two nodes.
bool PolyConvert(const QVGePoly2D& outline, AcDbPolyline* pline);
/// Fills `outline` with the vertices of `pline` (in world coordinates, at its elevation), its
/// bulges as arcs and its closed flag. False, with `outline` emptied, for a polyline of fewer than
/// two vertices.
bool PolyConvert(const AcDbPolyline* pline, QVGePoly2D& outline);
/// The index of the segment of `outline` nearest to `point` in plan (segment i runs from node i to
/// the next; the last one of a closed outline back to node 0), measured to the segment itself, arcs
/// included; of equally near segments the first. -1 for an outline without segments.
int FindNearestEdge(const QVGePoly2D& outline, const TADSGePoint3d& point);
}  // namespace VskExport2
/// An owning list of points kept in an order: Insert puts a copy of a point before the first point
/// that Compare places after it, at the end when none does (the plain list keeps insertion order).
class TPointList : public TADSGePointList {
public:
    TPointList() : TADSGePointList(/*own_items=*/1) {}
    using TADSGePointList::Insert;
    /// Inserts a copy of `point` at its place and returns its index; -1 when the list does not admit
    /// it or, with `duplicates` 0, when a point equal within VskGeLib::_DIST_SNAP is already there.
    int Insert(const TADSGePoint3d& point, int duplicates);

protected:
    /// Negative when `a` belongs before `b`, positive after, 0 for no order.
    int Compare(const TADSGePoint3d* a, const TADSGePoint3d* b) const override;
    /// Whether `point` may join the list at all.
    virtual bool Admits(const TADSGePoint3d& point) const;
};

/// The vertices of one curve segment cut at points: it starts with the segment's start and end,
/// and points inserted with Insert (point, 0) take their place along the segment between them.
/// Points that do not lie strictly between the ends (along the segment, within _DIST_SNAP) are
/// refused.
class TSortedVertexList : public TPointList {
public:
    /// The segment from `start` to `end` with the included angle `arc` (0: straight; positive
    /// counter-clockwise), as QVGeCurveSegment takes it.
    TSortedVertexList(const TADSGePoint3d& start, const TADSGePoint3d& end, double arc);
    const QVGeCurveSegment& GetCurve() const { return curve_; }
    /// The cut segment as an open outline: one piece between each two neighbouring vertices, the
    /// pieces of an arc on its circle.
    void AsPoly2D(QVGePoly2D& out) const;

protected:
    int Compare(const TADSGePoint3d* a, const TADSGePoint3d* b) const override;
    bool Admits(const TADSGePoint3d& point) const override;

private:
    /// Distance along the segment from its start to `point`'s projection.
    double station(const TADSGePoint3d& point) const;
    QVGeCurveSegment curve_;
};

/// A 3D outline: the same nodes, with heights kept per node.
class QVGePoly3D : public QVGePoly2D {
public:
    explicit QVGePoly3D(int flag = 0) : QVGePoly2D(flag) {}
};

/// A plain polygon: its points, closed.
class QVGePoly : public TADSGePointList {
public:
    QVGePoly() = default;
    double SignedArea() const;
};

class QVGeTriangle {
public:
    QVGeTriangle() = default;
    QVGeTriangle(const TADSGePoint3d& a, const TADSGePoint3d& b, const TADSGePoint3d& c) : v_{a, b, c} {}
    const TADSGePoint3d& GetVertex(int i) const { return v_[i]; }
    /// The triangle as a 3D face (its fourth vertex repeats the third).
    void AsFace(QVGe3DFace& face) const;

private:
    TADSGePoint3d v_[3];
};

/// A polygon to split into triangles.
class QVGePolygonEx {
public:
    explicit QVGePolygonEx(const QVGePoly& poly);
    /// Appends to `out` triangles covering the simple polygon (ear clipping); with `keep_direction`
    /// non-zero the triangles run as the polygon does, else counter-clockwise. Returns the number.
    int Trianglize(TDPtrList<QVGeTriangle>& out, int keep_direction = 1) const;

private:
    std::vector<TADSGePoint3d> pts_;
};

namespace VskExport2 {
/// Files an outline through the DWG-style filer: flag (int32), node count (int32), then per node
/// its point, arc value (double) and visibility (int16).
Acad::ErrorStatus WritePoly2D(AcDbDwgFiler* filer, const QVGePoly2D& poly);
/// Reads what WritePoly2D wrote into `poly`; a count below 0 or above one million, or a short
/// stream, fails (eFilerError or the filer's status) and leaves `poly` empty.
Acad::ErrorStatus ReadPoly2D(AcDbDwgFiler* filer, QVGePoly2D& poly);
/// Splits the closed outline at the points `a` and `b` (on it, within VskGeLib::g_distZero in
/// plan) into the open run from a to b (`first`) and the one from b back to a (`second`), each
/// with its end points. Arcs split keep their circle. 0 (both emptied) when the outline is not
/// closed or a point is not on it, or both are the same point; 1 otherwise.
int SplitPoly2D(const QVGePoly2D& poly, const TADSGePoint3d& a, const TADSGePoint3d& b, QVGePoly2D& first,
                QVGePoly2D& second);
}  // namespace VskExport2

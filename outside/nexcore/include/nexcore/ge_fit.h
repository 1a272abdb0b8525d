#pragma once
// Iso-lines ("fitting"): a graph of nodes carrying values is traced at a level into polylines,
// and the polylines are cut by closed outlines and turned into host entities. The grid forms
// trace by marching squares with linear interpolation along the cell edges; the traced pieces
// stay in the graph's own list until the next level.
#include "nexcore/ge_point.h"
#include "nexcore/tpdlist.h"
#include "nexcore/tsqptable.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class AcDbEntity;
class QVGePoly2D;

/// An object of the kernel's object lists. Derived objects are polylines for now.
class QVObject {
public:
    virtual ~QVObject() = default;
    /// A new copy (caller owns).
    virtual QVObject* Clone() const = 0;
    /// Objects have no order of their own: a sort of an object list keeps its order.
    friend bool operator<(const QVObject&, const QVObject&) { return false; }
    friend bool operator>(const QVObject&, const QVObject&) { return false; }
};

/// A plan polyline of straight pieces: its vertices (z is the elevation) and whether it closes.
class QVPLine2D : public QVObject {
public:
    QVPLine2D() = default;
    QVPLine2D(std::vector<AcGePoint3d> points, bool closed) : points_(std::move(points)), closed_(closed) {}
    QVObject* Clone() const override { return new QVPLine2D(*this); }

    const std::vector<AcGePoint3d>& Points() const { return points_; }
    std::vector<AcGePoint3d>& Points() { return points_; }
    bool IsClosed() const { return closed_; }
    void SetClosed(bool closed) { closed_ = closed; }

private:
    std::vector<AcGePoint3d> points_;
    bool closed_ = false;
};

/// An owning list of kernel objects.
class QVObjectList : public TPDList<QVObject> {
public:
    QVObjectList() = default;
    /// Cuts every polyline of this list by the closed outline `outline` and appends new copies of
    /// the parts: those inside the outline to `inside`, those outside it to `outside`, those
    /// running along it (within VskGeLib::g_distZero) to `on`. Parts of one class that meet keep
    /// together; a closed polyline the outline does not cross goes whole to one list, still
    /// closed. This list stays as it was; the same list may be passed for `inside` and `on`. An
    /// open or degenerate outline (fewer than three vertices) puts every polyline outside.
    void CutBy(const QVPLine2D& outline, QVObjectList& inside, QVObjectList& outside, QVObjectList& on) const;
};

/// A scattered data point of a fitting graph: its plan position and its value.
struct TPGeDscPoint {
    double x = 0, y = 0, value = 0;
};

/// The graph a level is traced through: either nodes on a structured grid (rows by columns, each
/// node its plan position and value; cells are the quadrilaterals of four neighbouring nodes), or
/// scattered points joined into triangles (AppendPoint, MakeEdge, MakeTriangle). Whichever was
/// set last is traced.
class TPGeFitGraph {
public:
    TPGeFitGraph() = default;
    TPGeFitGraph(const TPGeFitGraph&) = delete;
    TPGeFitGraph& operator=(const TPGeFitGraph&) = delete;

    /// Makes the graph a grid of `rows` by `columns` nodes; `positions` (x, y, and z the elevation
    /// of the traced curves) and `values` hold them row by row; a NaN value marks a node without
    /// value (no ground there). False, with the graph emptied, when the sizes do not match or the
    /// grid has fewer than 2 rows or 2 columns.
    bool SetGrid(int rows, int columns, std::vector<AcGePoint3d> positions, std::vector<double> values);
    int Rows() const { return rows_; }
    int Columns() const { return columns_; }

    /// Adds a scattered point (dropping any grid and any triangles made before). A point within
    /// VskGeLib::g_distZero of an earlier one in plan is the same place: MakeTriangle keeps the
    /// earlier.
    void AppendPoint(const TPGeDscPoint& point);
    /// The longest edge a triangle of MakeTriangle may have; 0 or less: no limit.
    void MakeEdge(double length) { max_edge_ = length; }
    /// Joins the scattered points into the Delaunay triangulation of their distinct places, leaving
    /// out every triangle with an edge longer than the MakeEdge length and every triangle without
    /// area. Returns the number of triangles; below three distinct places, or with every place on
    /// one line, there are none and nothing is traced.
    int MakeTriangle();
    const std::vector<TPGeDscPoint>& Points() const { return points_; }
    /// The triangles of MakeTriangle, as indexes of Points(), counter-clockwise.
    const std::vector<std::array<int, 3>>& Triangles() const { return triangles_; }

    /// Traces the level `level` through the grid into the list of fitted paths (Paths): the
    /// polylines that separate nodes below the level from nodes at or above it, interpolated
    /// linearly along the cell edges. Pieces that reach the border of the grid are open, the others
    /// closed. A cell whose opposite corners alone are at or above the level joins them when the
    /// mean of its four values is at or above the level. Contours cross only edges between two
    /// nodes with values; where the level parts the valued corners of a cell that has corners
    /// without value, the contour runs on to those corners (the one between, or the point across
    /// from its crossing on the far edge between two of them) and ends there, so that cutting it
    /// by the area without values leaves it ending at that area's edge. `reserved` is not read
    /// (callers pass −1). Over triangles the contour is traced linearly through each triangle in
    /// the same way: a point at or above the level counts as above, pieces that reach an edge of
    /// the triangulation's border are open, and the traced points lie at elevation 0.
    /// Returns the number of paths; paths of an earlier level stay until Paths().Clear().
    int Fit(double level, double reserved);
    /// Appends a copy of every fitted path to `out`; returns the count.
    int CreateCurve(QVObjectList& out) const;
    /// The fitted paths (owned by the graph).
    QVObjectList& Paths() { return paths_; }

private:
    int FitTriangles(double level);

    int rows_ = 0, columns_ = 0;
    std::vector<AcGePoint3d> positions_;
    std::vector<double> values_;
    std::vector<TPGeDscPoint> points_;
    std::vector<std::array<int, 3>> triangles_;
    double max_edge_ = 0;
    QVObjectList paths_;
};

/// A polyline in space: its vertices and whether it closes.
class QVMLine3D : public QVObject {
public:
    QVMLine3D() = default;
    QVMLine3D(std::vector<AcGePoint3d> points, bool closed) : points_(std::move(points)), closed_(closed) {}
    QVObject* Clone() const override { return new QVMLine3D(*this); }

    const std::vector<AcGePoint3d>& Points() const { return points_; }
    int Length() const { return static_cast<int>(points_.size()); }
    const AcGePoint3d& GetAt(int i) const { return points_[static_cast<std::size_t>(i)]; }
    bool IsClosed() const { return closed_; }

private:
    std::vector<AcGePoint3d> points_;
    bool closed_ = false;
};

/// A corner of a triangle of a 3D fitting graph: its place and the value there.
struct TPGeDscPoint3D {
    double x = 0, y = 0, z = 0, value = 0;
};

/// One line a 3D fitting graph traced: a polyline over the triangles.
class TPGeFitPath3D {
public:
    TPGeFitPath3D(std::vector<AcGePoint3d> points, bool closed) : points_(std::move(points)), closed_(closed) {}
    /// A new polyline of the path's vertices and closed state (caller owns).
    QVMLine3D* CreateCurve() const { return new QVMLine3D(points_, closed_); }
    const std::vector<AcGePoint3d>& Points() const { return points_; }
    bool IsClosed() const { return closed_; }

private:
    std::vector<AcGePoint3d> points_;
    bool closed_;
};

/// Iso-lines over a mesh of triangles in space: each triangle comes with a value at each corner.
/// Before tracing, corners that coincide (within VskGeLib::g_distZero in space) become one vertex
/// whose value is the mean of theirs, so that triangles that carry one value each still give
/// continuous lines across their shared edges; the level is then traced linearly through every
/// triangle (marching triangles) and the pieces are joined through the edges they share.
class TPGeFitGraph3D {
public:
    TPGeFitGraph3D() = default;
    TPGeFitGraph3D(const TPGeFitGraph3D&) = delete;
    TPGeFitGraph3D& operator=(const TPGeFitGraph3D&) = delete;

    /// Adds a triangle. A triangle with a value that is not finite, or whose corners do not stay
    /// three distinct vertices, is kept out of the tracing.
    void AppendTriangle(const TPGeDscPoint3D& a, const TPGeDscPoint3D& b, const TPGeDscPoint3D& c);
    int TriangleCount() const { return static_cast<int>(corners_.size() / 3); }

    /// Traces `level` into the fitted paths: the polylines that part vertices below the level from
    /// vertices at or above it, interpolated linearly along the triangles' edges (in space). A
    /// line that reaches an edge of only one triangle (the mesh's border) is open, the others are
    /// closed. `reserved` is not read (callers pass −1). Returns the number of paths added; paths
    /// of an earlier level stay until ClearPaths.
    int Fit(double level, double reserved);
    int PathCount() const { return static_cast<int>(paths_.size()); }
    const TPGeFitPath3D& GetPath(int i) const { return *paths_[static_cast<std::size_t>(i)]; }
    void ClearPaths() { paths_.clear(); }

    /// The welded vertices (x, y, z) with their mean values, as the tracing uses them.
    const std::vector<TPGeDscPoint3D>& Vertices();

private:
    void Weld();

    std::vector<TPGeDscPoint3D> corners_;          // three per triangle, as appended
    std::vector<TPGeDscPoint3D> vertices_;         // welded
    std::vector<std::array<int, 3>> triangles_;    // welded, usable
    bool welded_ = false;
    std::vector<std::unique_ptr<TPGeFitPath3D>> paths_;
};

namespace VskSubExport {
/// Prepares `graph` from a regular grid: `rows` by `columns` values of `table` (row i at y =
/// origin.y + i · size, column j at x = origin.x + j · size; the curves at origin.z). False when
/// the size is not positive, the grid has fewer than 2 rows or columns, or the table is smaller.
bool PrepareFit(const TADSGePoint3d& origin, double size, int rows, int columns, TSqTable2<float>& table,
                TPGeFitGraph& graph);
/// Prepares `graph` from a grid of points: x and y place each node, z is its value (the curves lie
/// at elevation 0). Rows may differ in length; the shortest decides the columns. False below 2
/// rows or 2 columns.
bool PrepareFit(TSqTable2<TADSGePoint3d>& points, TPGeFitGraph& graph);
/// The outline as a kernel polyline (arcs as they stand in its vertices: disperse them first), at
/// the outline's elevation; caller owns.
QVPLine2D* QVGePoly2DToQVPLine2D(const QVGePoly2D& outline);
/// A new lightweight polyline of a kernel polyline (at the z of its first vertex), not in any
/// database; null for any other object or one with fewer than 2 vertices.
AcDbEntity* Obj2Entity(const QVObject& object);
}  // namespace VskSubExport

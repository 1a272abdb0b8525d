#pragma once
// 3D faces of the analysis model: QVGe3DFace (three or four corners, as the host's 3DFACE) and
// QVGePFace3D (a planar polygon of any number of corners), with the plane helpers they use.
#include "nexcore/ge_poly.h"

class AcDbFace;

/// Plane record: a·x + b·y + c·z + d = 0 with (a, b, c) the unit normal.
struct TPlaneEquation {
    double a = 0, b = 0, c = 1, d = 0;
};

namespace VskExport {
/// The plane through `point` with `normal` (normalised; a zero normal gives z = point.z).
void GetPlaneEquation(const TADSGePoint3d& point, const AcGeVector3d& normal, TPlaneEquation& plane);
/// Where the line through `point` along `direction` meets the plane: non-zero with `at` set, 0 when
/// the line is parallel to it.
int LineIntersectWithPlaneB(const TADSGePoint3d& point, const AcGeVector3d& direction,
                            const TPlaneEquation& plane, TADSGePoint3d& at);
}  // namespace VskExport

/// QVGe3DFace edge bits (SetHiddenEdges): bit i hides the edge from corner i to corner i + 1.
inline constexpr int kFaceEdgeHidden0 = 1, kFaceEdgeHidden1 = 2, kFaceEdgeHidden2 = 4, kFaceEdgeHidden3 = 8;

class QVGe3DFace {
public:
    /// Four corners at the origin; `flag` is kept for the caller.
    explicit QVGe3DFace(int flag = 0) : flag_(flag) {}
    /// Corners a to d; `hiddenEdges` as SetHiddenEdges (every edge visible by default).
    QVGe3DFace(const TADSGePoint3d& a, const TADSGePoint3d& b, const TADSGePoint3d& c, const TADSGePoint3d& d,
               int hiddenEdges = 0);
    /// The host face's corners and edge visibility.
    explicit QVGe3DFace(const AcDbFace* face);
    virtual ~QVGe3DFace() = default;

    const TADSGePoint3d& GetVertex(int i) const { return v_[i & 3]; }
    void SetVertex(int i, const TADSGePoint3d& p) { v_[i & 3] = p; }
    int GetFlag() const { return flag_; }
    void SetFlag(int flag) { flag_ = flag; }
    /// Edge visibility as the host's 3DFACE keeps it (DXF group 70): bit i set hides the edge from
    /// corner i to corner i + 1 (the fourth edge closes the face back to corner 0). Drawing and
    /// exploding show only the visible edges; the geometry operations ignore the bits.
    int GetHiddenEdges() const { return hidden_; }
    void SetHiddenEdges(int bits) { hidden_ = bits & 15; }
    bool IsEdgeVisible(int i) const { return !(hidden_ & (1 << (i & 3))); }
    /// Unit normal by the right-hand rule over the corners (Newell's method); zero when degenerate.
    AcGeVector3d GetNormal() const;
    void GetExtend(TADSGePoint3d& min, TADSGePoint3d& max) const;
    void GetPlane(QVGePlane& plane) const;
    void SetElevation(double z);
    /// Non-zero when two of the four corners coincide (`count` 2: any two), so three remain.
    int IsTriangle(int count = 2) const;
    /// Non-zero for a four-cornered face whose corners make right angles; the optional outputs get
    /// the lengths of its first and second edges.
    int IsRectangular(double* width, double* height) const;
    /// Appends the edges (skipping zero-length ones) as straight segments.
    void ExplodeEdge(TDPtrList<QVGeCurveSegment>& out) const;
    void TransformBy(const AcGeMatrix3d& m);
    /// Runs the corners the other way (the normal turns over); each edge keeps its visibility. A
    /// triangle keeps its repeated corner where it was: last (a, b, c, c gives c, b, a, a) or as a
    /// closing corner 0 (a, b, c, a gives a, c, b, a).
    void Reverse();
    /// Puts the distinct corners first, in their order, and repeats the last of them in the free
    /// places, so that the first three corners span the face's plane whenever it has one (a
    /// triangle drawn with a repeated first or middle corner included). The flag stays, and so
    /// does the visibility of every edge between two distinct corners.
    void MakeBetter();
    /// Distinct corners in order as an outline (closed).
    void AsPoly3D(QVGePoly3D& out) const;
    /// Splits the face by `plane`: pieces where the plane's expression is >= 0 go to `above`, the
    /// others to `below`, each as a new face. Returns the number of pieces made.
    int SectByPlane(const QVGePlane& plane, TDPtrList<QVGe3DFace>& above, TDPtrList<QVGe3DFace>& below) const;
    /// The face projected along `direction` onto the plane z = `z`, as a closed outline; false when
    /// the direction is horizontal.
    bool ProjectTo(const AcGeVector3d& direction, double z, QVGePoly2D& out) const;
    /// Where the line through `point` along `direction` meets the face (inside or on its edges).
    bool IntersectWithLine(const TADSGePoint3d& point, const AcGeVector3d& direction, TADSGePoint3d& at) const;
    /// A new host face (caller owns, not in any database) with the four corners and the edge
    /// visibility of this face.
    AcDbFace* AsDbFace() const;

private:
    /// Maps the edge bits onto the corners `v_` after they were rearranged from `before`: an edge
    /// takes the bit of the earlier edge between the same two corners (either way round).
    void KeepEdgesFrom(const TADSGePoint3d (&before)[4], int hidden);

    TADSGePoint3d v_[4];
    int flag_ = 0;
    int hidden_ = 0;   // bit i: edge i hidden
};

class QVGePFace3D;
class QVGeRegion2D;

/// A surface of the 3D model that mirrors light: a planar face (QVGePFace3D) or a vertical face
/// standing on a base curve (QVGeAFace3D). Directions are those in which light travels (pointing
/// down while the sun is up); regions are plan regions at the height they are asked for.
/// The reflecting side is the side the face's normal points to (QVGePFace3D::GetNormal).
class QVGeSurface3D {
public:
    virtual ~QVGeSurface3D() = default;
    /// Appends planar faces that approximate the surface (new faces owned by `out`), arcs divided
    /// into chords of at most `precision` (and at most the kernel's circle deviation). The count
    /// appended.
    virtual int CreatePFace3D(TDPtrList<QVGePFace3D>& out, double precision) const = 0;
    /// The plan regions of the plane z = `height` that light travelling along `direction` reaches
    /// after the surface mirrors it: the part of the surface on the side of the plane the mirrored
    /// light comes from (above it when the light descends, below it when the light rises)
    /// projected along the reflected direction. False, appending nothing, when the light meets the
    /// back of the surface (or runs along it), when the reflected light runs level, or when nothing
    /// of the surface lies on that side of the plane.
    virtual bool Reflect(const AcGeVector3d& direction, double height, TDPtrList<QVGeRegion2D>& out) const = 0;
    /// As Reflect, for the part of the surface that the light reaches past the faces `shading`:
    /// the shadow each of them casts on the surface (from its part more than `clearance` in front
    /// of the surface) is taken out before the light is mirrored. True whenever Reflect would be,
    /// even when the shadow takes all the light.
    virtual bool ReflectLit(const AcGeVector3d& direction, double height, const TDPtrList<QVGePFace3D>& shading,
                            double clearance, TDPtrList<QVGeRegion2D>& out) const = 0;
    /// The shadow the surface casts on the plane z = `elevation` in light travelling along
    /// `direction` (its part above the plane projected along the light). With `lit_only` non-zero
    /// nothing is cast when the light meets the back of the surface. False when nothing is cast.
    virtual bool GetShadow(const AcGeVector3d& direction, double elevation, TDPtrList<QVGeRegion2D>& out,
                           int lit_only = 0) const = 0;
    /// The plan regions of the plane z = `height` that `face` shades from the light this surface
    /// mirrors (light arriving along `direction`): the part of `face` strictly on the surface's
    /// reflecting side and on the side of the plane the mirrored light comes from (as Reflect),
    /// projected along the reflected direction. A face in the surface's own plane, or behind it,
    /// shades nothing. The count of regions appended.
    virtual int Project(const AcGeVector3d& direction, double height, const QVGePFace3D& face,
                        TDPtrList<QVGeRegion2D>& out) const = 0;
};

/// A planar face of any number of corners.
class QVGePFace3D : public QVGeSurface3D {
public:
    QVGePFace3D() = default;
    QVGePFace3D(const QVGePFace3D&) = default;
    QVGePFace3D(QVGePFace3D&&) noexcept = default;
    QVGePFace3D& operator=(const QVGePFace3D&) = default;
    QVGePFace3D& operator=(QVGePFace3D&&) noexcept = default;
    ~QVGePFace3D() override = default;
    /// The outline's nodes as corners (arcs tessellated).
    explicit QVGePFace3D(const QVGePoly2D& outline);
    explicit QVGePFace3D(const QVGe3DFace& face);

    int VertexCount() const { return static_cast<int>(v_.size()); }
    const TADSGePoint3d& GetVertex(int i) const { return v_[i]; }
    void AppendVertex(const TADSGePoint3d& p) { v_.push_back(p); }
    /// Room for `n` corners, so that appending them allocates once.
    void Reserve(int n) { v_.reserve(static_cast<std::size_t>(n)); }
    AcGeVector3d GetNormal() const;
    void GetExtend(TADSGePoint3d& min, TADSGePoint3d& max) const;
    void GetPlane(QVGePlane& plane) const;
    void TransformBy(const AcGeMatrix3d& m);
    void Reverse();
    void ExplodeEdge(TDPtrList<QVGeCurveSegment>& out) const;
    void AsPoly3D(QVGePoly3D& out) const;
    /// As QVGe3DFace::SectByPlane, pieces as new polygon faces.
    int SectByPlane(const QVGePlane& plane, TDPtrList<QVGePFace3D>& above, TDPtrList<QVGePFace3D>& below) const;
    bool ProjectTo(const AcGeVector3d& direction, double z, QVGePoly2D& out) const;
    bool IntersectWithLine(const TADSGePoint3d& point, const AcGeVector3d& direction, TADSGePoint3d& at) const;
    /// Where the infinite line through the line's end points meets the face (inside or on its
    /// edges), ahead of its start or behind it. False for a line without length or one that misses.
    bool Intersect(const QVGeLine& line, TADSGePoint3d& hit) const;

    /// The mirror image of light travelling along `direction`: r = d - 2 (d . n) n with n the unit
    /// normal (r as long as d). False, leaving `reflected`, when d . n >= 0 (light from behind or
    /// along the face) or the face has no normal.
    bool Reflect(const AcGeVector3d& direction, AcGeVector3d& reflected) const;
    /// The mirror image of the line from its start point toward its end point: it starts where the
    /// line meets the face (inside or on an edge, ahead of the start point) and runs along the
    /// mirrored direction for the line's length. False when the line misses the face, runs
    /// parallel to it or has no length.
    bool Reflect(const QVGeLine& line, QVGeLine& reflected) const;
    /// Angle of incidence in radians: between the normal and the reverse of `direction`; above
    /// pi/2 when the light meets the back of the face. 0 for a face without a normal.
    double GetAngle(const AcGeVector3d& direction) const;

    int CreatePFace3D(TDPtrList<QVGePFace3D>& out, double precision) const override;
    bool Reflect(const AcGeVector3d& direction, double height, TDPtrList<QVGeRegion2D>& out) const override;
    bool ReflectLit(const AcGeVector3d& direction, double height, const TDPtrList<QVGePFace3D>& shading,
                    double clearance, TDPtrList<QVGeRegion2D>& out) const override;
    bool GetShadow(const AcGeVector3d& direction, double elevation, TDPtrList<QVGeRegion2D>& out,
                   int lit_only = 0) const override;
    int Project(const AcGeVector3d& direction, double height, const QVGePFace3D& face,
                TDPtrList<QVGeRegion2D>& out) const override;

private:
    std::vector<TADSGePoint3d> v_;
};

/// A vertical face standing on a base segment (straight or an arc, at the segment's elevation)
/// with a height. Its normal points to the right of the base segment's run. Its mirror operations
/// work on its planar pieces (arcs in chords of the kernel's circle deviation).
class QVGeAFace3D : public QVGeSurface3D {
public:
    QVGeAFace3D(const QVGeCurveSegment& base, double height) : base_(base), height_(height) {}
    ~QVGeAFace3D() override = default;

    const QVGeCurveSegment& GetBaseCurve() const { return base_; }
    double GetHeight() const { return height_; }

    /// The unit normal where `point` stands on the face (plan position; on an arc the radial
    /// direction through it), to the right of the run. Zero for a base without length, or for a
    /// point at the centre of an arc.
    AcGeVector3d GetNormal(const TADSGePoint3d& point) const;
    /// Angle of incidence in radians of light travelling along `direction` where `point` stands on
    /// the face: between the normal there and the reverse of `direction`; above pi/2 when the
    /// light meets the back. 0 when there is no normal or no direction.
    double GetAngle(const TADSGePoint3d& point, const AcGeVector3d& direction) const;
    /// The mirror image of the line from its start point toward its end point at the true
    /// surface (a plane or a cylinder, not its planar pieces): it starts where the line first meets
    /// the face ahead of its start point (on the base's run, between the base and the top, edges
    /// included) from its reflecting side, and runs along the direction mirrored at the normal
    /// there for the line's length. False when the line has no length or meets no reflecting side.
    bool Reflect(const QVGeLine& line, QVGeLine& reflected) const;

    /// One four-cornered face for a straight base; for an arc one per chord of at most
    /// `precision`, in the run's order.
    int CreatePFace3D(TDPtrList<QVGePFace3D>& out, double precision) const override;
    /// The united regions of its pieces.
    bool Reflect(const AcGeVector3d& direction, double height, TDPtrList<QVGeRegion2D>& out) const override;
    /// The united regions of its pieces, each less the shadow on that piece.
    bool ReflectLit(const AcGeVector3d& direction, double height, const TDPtrList<QVGePFace3D>& shading,
                    double clearance, TDPtrList<QVGeRegion2D>& out) const override;
    bool GetShadow(const AcGeVector3d& direction, double elevation, TDPtrList<QVGeRegion2D>& out,
                   int lit_only = 0) const override;
    /// The united shade of `face` in the light each piece mirrors.
    int Project(const AcGeVector3d& direction, double height, const QVGePFace3D& face,
                TDPtrList<QVGeRegion2D>& out) const override;

private:
    /// Pieces at the kernel's circle deviation.
    void pieces(TDPtrList<QVGePFace3D>& out) const;
    QVGeCurveSegment base_;
    double height_ = 0;
};

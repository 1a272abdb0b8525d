#pragma once
// The faces of the 3D shadow simulation: planar triangles and quadrilaterals in metres that know
// their material, cache their normal, classify points and faces against their plane, build the
// projection and the bounding planes of the shadow they cast, and send themselves to OpenGL.
// Every tolerance here is kFaceTolerance.
#include "nexcore/ge_face.h"
#include "nexcore/tlist.h"

#include <compare>
#include <cstdint>

/// The one tolerance of the face tests: lengths, dot products and plane values.
inline constexpr double kFaceTolerance = 1e-12;

/// Where a point or a face lies against a face's plane.
enum TFaceSide {
    SideFront = 5,   ///< on the side the face normal points to
    SideBack = 6,    ///< behind the plane
    SideOn = 7,      ///< on the plane (for a point: also at the face's vertex 0)
    SideBoth = 11,   ///< a face with vertices on both sides
};

/// FacePairRelation results.
inline constexpr int kPairCanShade = 5;     ///< a can cast a shadow on b
inline constexpr int kPairCannotShade = 6;  ///< a cannot shade b
inline constexpr int kPairCrossing = 11;    ///< each face crosses the other's plane

/// Front-face material of a face: colours as red, green, blue, alpha. The constructor sets nothing;
/// the owner of an array fills the entries it uses.
class FaceMaterial {
public:
    FaceMaterial() {}  // NOLINT: deliberately leaves the values unset
    virtual ~FaceMaterial() = default;
    /// Sets the OpenGL front material: ambient, diffuse, specular, then shininess.
    void Apply() const;

    float ambient[4];
    float diffuse[4];
    float specular[4];
    float shininess;
};

/// The plane A·x + B·y + C·z + D = 0.
struct Plane {
    double A = 0, B = 0, C = 0, D = 0;
    auto operator<=>(const Plane&) const = default;
    /// A·x + B·y + C·z + D.
    double Evaluate(const TADSGePoint3d& p) const { return A * p.x + B * p.y + C * p.z + D; }
};

/// A simulation face: three or four corners on the kernel face (a triangle repeats vertex 0 as
/// vertex 3), a material index (-1 none) and an optional cache of its normal.
class X3DFaceEX : public QVGe3DFace {
public:
    /// A triangle at the origin; `cache` gives it a normal cache (not valid).
    explicit X3DFaceEX(bool cache = true);
    /// The first `count` (3 or 4) points; for 3, vertex 3 repeats point 0.
    X3DFaceEX(const TADSGePoint3d* points, int count, bool cache);
    X3DFaceEX(const TADSGePoint3d& p0, const TADSGePoint3d& p1, const TADSGePoint3d& p2, bool cache);
    X3DFaceEX(const TADSGePoint3d& p0, const TADSGePoint3d& p1, const TADSGePoint3d& p2, const TADSGePoint3d& p3,
              bool cache);
    /// The source's vertices, flag, count and material; a cache of its own when the source has one,
    /// valid only when the source's was.
    X3DFaceEX(const X3DFaceEX& other);
    /// A plain face: a triangle when it has three distinct corners (they come first, in order, and
    /// the first repeats as vertex 3), else a quadrilateral; always a cache (not valid), material -1.
    explicit X3DFaceEX(const QVGe3DFace& face);
    X3DFaceEX& operator=(const X3DFaceEX& other) { Assign(other); return *this; }
    ~X3DFaceEX() override;

    /// As the copy constructor, onto this face; the old cache is released (none when other has none).
    void Assign(const X3DFaceEX& other);
    /// As the constructor from a plain face, onto this face: a fresh cache, not valid, material -1.
    void Assign(const QVGe3DFace& face);

    int GetVertexCount() const { return vertex_count_; }
    int GetMaterialIndex() const { return material_; }
    void SetMaterialIndex(int index) { material_ = index; }
    bool HasNormalCache() const { return normal_ != nullptr; }
    bool IsNormalValid() const { return normal_valid_; }

    TADSGePoint3d GetVertexCopy(int i) const { return GetVertex(i); }
    /// False for any n but 3 or 4 (nothing changes). Growing makes the normal not valid; for 3,
    /// vertex 3 becomes vertex 0.
    bool SetVertexCount(int n);
    /// False for n other than 3 or 4; else the n points, the count n, the normal not valid.
    bool SetVertices(const TADSGePoint3d* points, int n);
    /// False for i outside the count. A different point invalidates the normal (vertex 0 of a
    /// triangle moves vertex 3 too); an equal one changes nothing. True otherwise.
    bool ChangeVertex(const TADSGePoint3d& p, int i);
    void SetTriangle(const TADSGePoint3d& p0, const TADSGePoint3d& p1, const TADSGePoint3d& p2);
    void SetQuad(const TADSGePoint3d& p0, const TADSGePoint3d& p1, const TADSGePoint3d& p2, const TADSGePoint3d& p3);

    /// The cached normal when valid; otherwise the kernel's normal (stored and marked valid when the
    /// face caches).
    TADSGePoint3d GetFaceNormal() const;
    /// Puts `normal` into the cache, marked valid: pieces of a cut face keep their parent's side.
    /// Nothing without a cache.
    void SetCachedNormal(const TADSGePoint3d& normal);
    /// Turns the cache on (a zero point, not valid) or off (released); nothing when already so.
    void SetNormalCache(bool on);
    /// (n.x, n.y, n.z, −n·vertex 0).
    Plane GetPlane() const;
    void GetPlane(double out[4]) const;
    /// The same plane through the kernel plane's setters.
    void GetKernelPlane(QVGePlane& plane) const;

    /// Whether light travelling along `dir` falls on the front: enabled and dir·n < −tolerance.
    bool IsLit(const TADSGePoint3d& dir, bool enabled) const;
    /// Whether `p` lies off the plane; false at vertex 0.
    bool IsOffPlane(const TADSGePoint3d& p) const;
    /// Side of `p` by the direction from p to vertex 0 against the normal.
    TFaceSide ClassifyPoint(const TADSGePoint3d& p) const;
    /// Side of this face's vertices against other's plane.
    TFaceSide ClassifyFace(const X3DFaceEX& other) const;
    /// False as soon as a vertex lies behind (in front of) other's plane.
    bool IsNotBehind(const X3DFaceEX& other) const;
    bool IsNotInFront(const X3DFaceEX& other) const;

    /// The 4×4 column-major matrix that moves points along `dir` onto this face's plane. Nothing
    /// is written when not enabled.
    void GetShadowMatrix(float out[16], const TADSGePoint3d& dir, bool enabled) const;
    /// The bounding planes of the shadow this face casts along `dir`: its own plane, then one per
    /// edge (edge direction × dir).
    void BuildShadowVolume(TList<Plane>& planes, const TADSGePoint3d& dir) const;

    /// OpenGL: the normal and the vertices, inside the caller's glBegin of the face's kind.
    void EmitVertices() const;
    /// OpenGL: the normal and the face as triangles (0 1 2, and 2 3 0 for a quadrilateral), inside
    /// the caller's glBegin(GL_TRIANGLES); the second form applies the face's material first.
    void EmitTriangles() const;
    void EmitTriangles(const FaceMaterial* materials) const;
    /// OpenGL: the face in its own glBegin/glEnd; the second form applies its material first.
    void Draw() const;
    void Draw(const FaceMaterial* materials) const;

private:
    void invalidate() { normal_valid_ = false; }
    void copy_from_plain(const QVGe3DFace& face);

    std::int32_t vertex_count_ = 3;
    std::int32_t material_ = -1;
    mutable bool normal_valid_ = false;
    TADSGePoint3d* normal_ = nullptr;
};

/// A piece of a cut face, with the index of the face it came from. Always caches its normal.
class ChildCutFace : public X3DFaceEX {
public:
    ChildCutFace() : X3DFaceEX(/*cache=*/true), parent_(-1) {}
    /// The piece as a face (parent index 0 until the caller sets it).
    explicit ChildCutFace(const QVGe3DFace& piece);
    ChildCutFace(const ChildCutFace& other);
    ChildCutFace& operator=(const ChildCutFace& other);
    ~ChildCutFace() override = default;

    std::int32_t GetParentIndex() const { return parent_; }
    void SetParentIndex(std::int32_t index) { parent_ = index; }
    /// Pieces order by their parent (the lists' sorts need an order).
    bool operator<(const ChildCutFace& other) const { return parent_ < other.parent_; }
    bool operator>(const ChildCutFace& other) const { return parent_ > other.parent_; }
    bool operator==(const ChildCutFace& other) const { return parent_ == other.parent_; }

private:
    std::int32_t parent_;
};

/// The shading relation of face a on face b: kPairCannotShade when b lies in front of or on a's
/// plane or a lies behind b's; kPairCrossing when each crosses the other's plane; else
/// kPairCanShade.
int FacePairRelation(const X3DFaceEX& a, const X3DFaceEX& b);
/// Scales `v` to unit length; false (v unchanged) when shorter than the tolerance.
bool NormalizeVector(TADSGePoint3d& v);
/// True when every plane of the list has a vertex of `face` strictly on its positive side (and for
/// an empty list). Moves the list's cursor.
bool IsFaceInVolume(TList<Plane>& planes, const X3DFaceEX& face);

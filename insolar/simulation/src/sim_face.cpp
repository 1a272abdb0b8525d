// The simulation face: normal cache, side tests, shadow projection and volume, OpenGL output.
#include "insolar/simulation/sim_face.h"

#include "insolar/core/light.h"

#include <GL/gl.h>

#include <cmath>

namespace {

double dot(const TADSGePoint3d& a, const TADSGePoint3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The kernel normal is copied into the point type as it is; no normalization happens here.
TADSGePoint3d kernel_normal(const QVGe3DFace& face) {
    const AcGeVector3d n = face.GetNormal();
    return {n.x, n.y, n.z};
}

}  // namespace

// --- FaceMaterial ------------------------------------------------------------------------------

void FaceMaterial::Apply() const {
    // Only front-facing material is set, so back faces keep whatever material was current before.
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT, GL_SHININESS, shininess);
}

// --- X3DFaceEX: construction -------------------------------------------------------------------

X3DFaceEX::X3DFaceEX(bool cache) : QVGe3DFace(0) {
    // With cache on, normal storage is allocated and starts invalid; GetFaceNormal fills it on its
    // first call.
    if (cache) normal_ = new TADSGePoint3d(0, 0, 0);
}

X3DFaceEX::X3DFaceEX(const TADSGePoint3d* points, int count, bool cache) : X3DFaceEX(cache) {
    // Counts other than 3 or 4 leave the vertices and the vertex count as they were.
    if (count == 3 || count == 4) {
        for (int i = 0; i < count; ++i) SetVertex(i, points[i]);
        // A triangle is stored closed: vertex 3 repeats vertex 0, so all four slots always hold
        // real corners.
        if (count == 3) SetVertex(3, points[0]);
        vertex_count_ = count;
    }
}

X3DFaceEX::X3DFaceEX(const TADSGePoint3d& p0, const TADSGePoint3d& p1, const TADSGePoint3d& p2, bool cache)
    : X3DFaceEX(cache) {
    SetTriangle(p0, p1, p2);
}

X3DFaceEX::X3DFaceEX(const TADSGePoint3d& p0, const TADSGePoint3d& p1, const TADSGePoint3d& p2,
                     const TADSGePoint3d& p3, bool cache)
    : X3DFaceEX(cache) {
    SetQuad(p0, p1, p2, p3);
}

X3DFaceEX::X3DFaceEX(const X3DFaceEX& other) : QVGe3DFace(0) { Assign(other); }

X3DFaceEX::X3DFaceEX(const QVGe3DFace& face) : QVGe3DFace(0) { Assign(face); }

X3DFaceEX::~X3DFaceEX() { delete normal_; }

// Copies the corners, flags, count and material; the normal cache follows the source: it is
// allocated only if the source had one, and the stored value is copied only if the source's was
// valid.
void X3DFaceEX::Assign(const X3DFaceEX& other) {
    if (&other == this) return;
    for (int i = 0; i < 4; ++i) SetVertex(i, other.GetVertex(i));
    SetFlag(other.GetFlag());
    SetHiddenEdges(other.GetHiddenEdges());
    vertex_count_ = other.vertex_count_;
    material_ = other.material_;
    // Because self-assignment returned early, deleting here cannot free the source's storage.
    delete normal_;
    normal_ = nullptr;
    normal_valid_ = false;
    if (other.normal_) {
        normal_ = new TADSGePoint3d(other.normal_valid_ ? *other.normal_ : TADSGePoint3d(0, 0, 0));
        normal_valid_ = other.normal_valid_;
    }
}

// A plain face has no cache or material of its own, so the result always gets a fresh, invalid
// cache and material -1.
void X3DFaceEX::Assign(const QVGe3DFace& face) {
    if (&face == this) return;
    copy_from_plain(face);
    delete normal_;
    normal_ = new TADSGePoint3d(0, 0, 0);
    normal_valid_ = false;
    material_ = -1;
}

void X3DFaceEX::copy_from_plain(const QVGe3DFace& face) {
    SetFlag(face.GetFlag());
    SetHiddenEdges(face.GetHiddenEdges());
    if (face.IsTriangle(1)) {
        // Three distinct corners: they go first in their order and the first closes the face, so
        // that vertices 0 to 2 always span the triangle whichever corner the source repeated.
        TADSGePoint3d distinct[3];
        int n = 0;
        // The loop scans corners in order and keeps each new one; for example, corners A, B, B, C
        // give A, B, C and then the stored face A, B, C, A.
        for (int i = 0; i < 4 && n < 3; ++i) {
            const TADSGePoint3d& p = face.GetVertex(i);
            bool seen = false;
            // A corner counts as seen when it is equal under the point type's == to one already
            // kept.
            for (int k = 0; k < n; ++k) seen = seen || distinct[k] == p;
            if (!seen) distinct[n++] = p;
        }
        for (int i = 0; i < 3; ++i) SetVertex(i, distinct[i]);
        SetVertex(3, distinct[0]);
        vertex_count_ = 3;
    } else {
        for (int i = 0; i < 4; ++i) SetVertex(i, face.GetVertex(i));
        vertex_count_ = 4;
    }
}

// --- X3DFaceEX: vertices -----------------------------------------------------------------------

bool X3DFaceEX::SetVertexCount(int n) {
    if (n != 3 && n != 4) return false;
    // Only growing from 3 to 4 invalidates the cached normal; shrinking keeps it while vertex 3 is
    // overwritten with vertex 0.
    if (n > vertex_count_) invalidate();
    vertex_count_ = n;
    if (n == 3) SetVertex(3, GetVertex(0));
    return true;
}

bool X3DFaceEX::SetVertices(const TADSGePoint3d* points, int n) {
    if (n != 3 && n != 4) return false;
    // The count is set before copying, so vertex 3 is rewritten as the closing corner when n is 3.
    vertex_count_ = n;
    for (int i = 0; i < n; ++i) SetVertex(i, points[i]);
    if (n == 3) SetVertex(3, GetVertex(0));
    invalidate();
    return true;
}

bool X3DFaceEX::ChangeVertex(const TADSGePoint3d& p, int i) {
    // Indices must be below the current count; index 3 of a triangle is refused, so its closing
    // corner moves only together with vertex 0.
    if (i < 0 || i >= vertex_count_) return false;
    // An unchanged point skips invalidation, so a valid cached normal survives.
    if (p != GetVertex(i)) {
        invalidate();
        SetVertex(i, p);
        if (i == 0 && vertex_count_ == 3) SetVertex(3, p);
    }
    return true;
}

void X3DFaceEX::SetTriangle(const TADSGePoint3d& p0, const TADSGePoint3d& p1, const TADSGePoint3d& p2) {
    const TADSGePoint3d p[3] = {p0, p1, p2};
    SetVertices(p, 3);
}

void X3DFaceEX::SetQuad(const TADSGePoint3d& p0, const TADSGePoint3d& p1, const TADSGePoint3d& p2,
                        const TADSGePoint3d& p3) {
    const TADSGePoint3d p[4] = {p0, p1, p2, p3};
    SetVertices(p, 4);
}

// --- X3DFaceEX: normal and plane ---------------------------------------------------------------

TADSGePoint3d X3DFaceEX::GetFaceNormal() const {
    // Without a cache, the normal is taken from the kernel on every call.
    if (!normal_) return kernel_normal(*this);
    // With a cache, the normal is computed once and then served from storage until something
    // invalidates it.
    if (!normal_valid_) {
        *normal_ = kernel_normal(*this);
        normal_valid_ = true;
    }
    return *normal_;
}

// This does nothing on a face without a cache; cut pieces use it to take their parent's normal
// instead of computing their own.
void X3DFaceEX::SetCachedNormal(const TADSGePoint3d& normal) {
    if (!normal_) return;
    *normal_ = normal;
    normal_valid_ = true;
}

void X3DFaceEX::SetNormalCache(bool on) {
    // Asking for the state the face is already in does nothing; turning the cache on starts it
    // invalid.
    if (on == (normal_ != nullptr)) return;
    if (on) {
        normal_ = new TADSGePoint3d(0, 0, 0);
        normal_valid_ = false;
    } else {
        delete normal_;
        normal_ = nullptr;
        normal_valid_ = false;
    }
}

Plane X3DFaceEX::GetPlane() const {
    const TADSGePoint3d n = GetFaceNormal();
    // The plane is Ax+By+Cz+D=0 through vertex 0, with D = -n·v0; for example, n=(0,0,1) and
    // v0.z=3 give D=-3, so a point at z=5 evaluates to 2.
    return {n.x, n.y, n.z, -dot(n, GetVertex(0))};
}

void X3DFaceEX::GetPlane(double out[4]) const {
    const Plane p = GetPlane();
    out[0] = p.A, out[1] = p.B, out[2] = p.C, out[3] = p.D;
}

void X3DFaceEX::GetKernelPlane(QVGePlane& plane) const {
    const TADSGePoint3d n = GetFaceNormal();
    plane.SetParaA(n.x);
    plane.SetParaB(n.y);
    plane.SetParaC(n.z);
    const TADSGePoint3d& c0 = GetVertex(0);
    // D is computed from the coefficients as read back from the kernel plane, so it matches
    // whatever that plane stored.
    plane.SetParaD(-(plane.GetParaA() * c0.x + plane.GetParaB() * c0.y + plane.GetParaC() * c0.z));
}

// --- X3DFaceEX: side tests ---------------------------------------------------------------------

bool X3DFaceEX::IsLit(const TADSGePoint3d& dir, bool enabled) const {
    // dir is the direction the light travels, so a face is lit when dir runs against its normal by
    // more than the tolerance; for example, dir=(0,0,-1) and a roof normal of (0,0,1) give -1,
    // which is lit.
    return enabled && dot(dir, GetFaceNormal()) < -kFaceTolerance;
}

bool X3DFaceEX::IsOffPlane(const TADSGePoint3d& p) const {
    // The offset is normalized, so the tolerance bounds an angle cosine rather than a distance; a
    // point at vertex 0 cannot be normalized and counts as on the plane.
    TADSGePoint3d d = p - GetVertex(0);
    if (!NormalizeVector(d)) return false;
    return std::fabs(dot(d, GetFaceNormal())) >= kFaceTolerance;
}

TFaceSide X3DFaceEX::ClassifyPoint(const TADSGePoint3d& p) const {
    // d runs from p to vertex 0, so a point on the normal's side gives a negative cosine; for
    // example, n=(0,0,1), v0 at the origin and p=(0,0,2) give d=(0,0,-1), c=-1 and SideFront.
    TADSGePoint3d d = GetVertex(0) - p;
    if (!NormalizeVector(d)) return SideOn;
    const double c = dot(d, GetFaceNormal());
    if (c < -kFaceTolerance) return SideFront;
    if (c > kFaceTolerance) return SideBack;
    return SideOn;
}

TFaceSide X3DFaceEX::ClassifyFace(const X3DFaceEX& other) const {
    bool front = false, back = false;
    // This face's own corners are tested against the other face's plane; only the first
    // vertex_count_ corners count, so a triangle's closing copy is skipped.
    for (int i = 0; i < vertex_count_; ++i) {
        const TFaceSide s = other.ClassifyPoint(GetVertex(i));
        front = front || s == SideFront;
        back = back || s == SideBack;
    }
    // Corners all within tolerance give On; any corners on both sides give Both; otherwise the
    // single side seen is returned.
    if (!front && !back) return SideOn;
    if (front && back) return SideBoth;
    return front ? SideFront : SideBack;
}

bool X3DFaceEX::IsNotBehind(const X3DFaceEX& other) const {
    for (int i = 0; i < vertex_count_; ++i)
        if (other.ClassifyPoint(GetVertex(i)) == SideBack) return false;
    return true;
}

bool X3DFaceEX::IsNotInFront(const X3DFaceEX& other) const {
    for (int i = 0; i < vertex_count_; ++i)
        if (other.ClassifyPoint(GetVertex(i)) == SideFront) return false;
    return true;
}

// --- X3DFaceEX: shadow geometry ----------------------------------------------------------------

void X3DFaceEX::GetShadowMatrix(float out[16], const TADSGePoint3d& dir, bool enabled) const {
    // When disabled, out is left untouched.
    if (!enabled) return;
    const Plane plane = GetPlane();
    const double p[4] = {plane.A, plane.B, plane.C, plane.D};
    // The matrix is column-major: out[4c+r] = δ(r,c) - dir[r]·p[c]/k for rows 0..2, and row 3 is
    // the identity row. For plane z=0 and dir=(0,0,-1), k=-1 and a point (x,y,z) maps to (x,y,0).
    const double k = dot(dir, GetFaceNormal());
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 3; ++r) out[4 * c + r] = static_cast<float>((r == c ? 1.0 : 0.0) - dir[r] * p[c] / k);
        out[4 * c + 3] = c == 3 ? 1.0f : 0.0f;
    }
}

// The volume is the face's own plane followed by one side plane per edge; each side plane contains
// its edge and the light direction, with normal e×dir.
void X3DFaceEX::BuildShadowVolume(TList<Plane>& planes, const TADSGePoint3d& dir) const {
    planes.Clear();
    planes.AddTail(GetPlane());
    for (int i = 0; i < vertex_count_; ++i) {
        const TADSGePoint3d& ci = GetVertex(i);
        TADSGePoint3d e = GetVertex((i + 1) % vertex_count_) - ci;
        NormalizeVector(e);
        const TADSGePoint3d m = CrossProduct(e, dir);
        planes.AddTail({m.x, m.y, m.z, -dot(m, ci)});
    }
}

// --- X3DFaceEX: OpenGL -------------------------------------------------------------------------

void X3DFaceEX::EmitVertices() const {
    const TADSGePoint3d n = GetFaceNormal();
    // One normal is sent per face, so the face shades flat; the caller must already be inside a
    // glBegin that matches vertex_count_.
    glNormal3dv(n);
    for (int i = 0; i < vertex_count_; ++i) glVertex3dv(GetVertex(i));
}

// A quad goes out as triangles 0-1-2 and 2-3-0, so triangles and quads can share one GL_TRIANGLES
// batch; the caller supplies the glBegin.
void X3DFaceEX::EmitTriangles() const {
    const TADSGePoint3d n = GetFaceNormal();
    glNormal3dv(n);
    for (int i : {0, 1, 2}) glVertex3dv(GetVertex(i));
    if (vertex_count_ == 4)
        for (int i : {2, 3, 0}) glVertex3dv(GetVertex(i));
}

void X3DFaceEX::EmitTriangles(const FaceMaterial* materials) const {
    // material_ indexes the caller's array, so the array must reach that index.
    materials[material_].Apply();
    EmitTriangles();
}

void X3DFaceEX::Draw() const {
    // Draw brackets its own glBegin and glEnd, so it must not be called inside another pair.
    glBegin(vertex_count_ == 3 ? GL_TRIANGLES : GL_QUADS);
    EmitVertices();
    glEnd();
}

void X3DFaceEX::Draw(const FaceMaterial* materials) const {
    materials[material_].Apply();
    Draw();
}

// --- ChildCutFace ------------------------------------------------------------------------------

ChildCutFace::ChildCutFace(const QVGe3DFace& piece) : X3DFaceEX(/*cache=*/true), parent_(0) { Assign(piece); }

// The cast picks the overload that copies material and the cached normal instead of resetting
// them; the parent index is copied alongside.
ChildCutFace::ChildCutFace(const ChildCutFace& other) : X3DFaceEX(/*cache=*/true), parent_(other.parent_) {
    Assign(static_cast<const X3DFaceEX&>(other));
}

ChildCutFace& ChildCutFace::operator=(const ChildCutFace& other) {
    Assign(static_cast<const X3DFaceEX&>(other));
    parent_ = other.parent_;
    return *this;
}

// --- free functions ----------------------------------------------------------------------------

int FacePairRelation(const X3DFaceEX& a, const X3DFaceEX& b) {
    // b's corners are tested against a's plane first: if all lie in front or on it, the pair
    // cannot shade. Next, if all of a's corners lie behind b's plane, it cannot either. Otherwise
    // two mutually straddling faces cross, and any other case can shade.
    const TFaceSide sb = b.ClassifyFace(a);
    if (sb == SideFront || sb == SideOn) return kPairCannotShade;
    const TFaceSide sa = a.ClassifyFace(b);
    if (sa == SideBack) return kPairCannotShade;
    return sa == SideBoth && sb == SideBoth ? kPairCrossing : kPairCanShade;
}

bool NormalizeVector(TADSGePoint3d& v) {
    // A length below the tolerance returns false and leaves v unchanged; a length already within
    // tolerance of 1 skips the rescale.
    const double length = std::sqrt(dot(v, v));
    if (length < kFaceTolerance) return false;
    if (std::fabs(length - 1) > kFaceTolerance) v *= 1 / length;
    return true;
}

// A face passes when every plane has at least one corner strictly above the tolerance; an empty
// plane list passes every face.
bool IsFaceInVolume(TList<Plane>& planes, const X3DFaceEX& face) {
    for (planes.MoveToFirst(); !planes.IsBegin(); planes.MoveToNext()) {
        const Plane& p = planes.GetCurData();
        bool inside = false;
        for (int i = 0; i < face.GetVertexCount() && !inside; ++i) inside = p.Evaluate(face.GetVertex(i)) > kFaceTolerance;
        if (!inside) return false;
    }
    return true;
}

// 3D faces: normals, planes, cuts by a plane, projections and line intersections.
#include "nexcore/ge_face.h"

#include "ge_internal.h"
#include "nexcore/ge_curve.h"
#include "nexcore/kernel_globals.h"
#include "platform/host/dbents.h"

#include <algorithm>

using namespace nexcore::geo;

namespace {
using Corners = std::vector<TADSGePoint3d>;

// Newell's sum over every edge, closing edge included, handles concave or slightly non-planar
// corners. The sense follows the corner order; fewer than three distinct corners give a zero
// vector. Example: (0,0,0),(1,0,0),(0,1,0) gives (0,0,1).
AcGeVector3d newell_normal(const Corners& v) {
    AcGeVector3d n;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const TADSGePoint3d &a = v[i], &b = v[(i + 1) % v.size()];
        n += AcGeVector3d((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
    }
    double len = n.length();
    return len > 0 ? n / len : AcGeVector3d();
}

// Drops consecutive repeats and any trailing copies of the first corner, using the point type's
// own comparison. Example: {a,b,c,c} or {a,b,c,a} both become {a,b,c}.
Corners distinct(const Corners& v) {
    Corners out;
    for (const TADSGePoint3d& p : v)
        if (out.empty() || out.back() != p) out.push_back(p);
    while (out.size() > 1 && out.back() == out.front()) out.pop_back();
    return out;
}

// An empty list leaves min and max unchanged.
void extents(const Corners& v, TADSGePoint3d& min, TADSGePoint3d& max) {
    if (v.empty()) return;
    min = max = v[0];
    for (const TADSGePoint3d& p : v) {
        min = MinPoint(min, p);
        max = MaxPoint(max, p);
    }
}

/// The part of the polygon on one side of the plane (sign +1: expression >= 0, -1: < 0).
Corners clip(const Corners& v, const QVGePlane& plane, int sign) {
    Corners out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const TADSGePoint3d &a = v[i], &b = v[(i + 1) % v.size()];
        double fa = sign * plane.Evaluate(a), fb = sign * plane.Evaluate(b);
        // Corners exactly on the plane go only to the +1 side.
        bool ina = sign > 0 ? fa >= 0 : fa > 0, inb = sign > 0 ? fb >= 0 : fb > 0;
        if (ina) out.push_back(a);
        // On a crossing, the point is linearly interpolated where the expression is zero. Example:
        // fa=2, fb=−1 gives t=2/3. The cleanup afterwards removes the repeat made when the plane
        // passes through a corner.
        if (ina != inb && fa != fb) {
            double t = fa / (fa - fb);
            out.push_back(a + (b - a) * t);
        }
    }
    return distinct(out);
}

/// Splits a convex piece of up to n corners into faces of at most four corners (a fan).
template <class Sink>
int emit_quads(const Corners& piece, Sink sink) {
    // The fan is anchored at corner 0, taking two new corners per quad. An odd leftover becomes a
    // triangle with its last corner repeated. Example: five corners give [0,1,2,3] and [0,3,4,4],
    // so 2 faces.
    if (piece.size() < 3) return 0;
    int made = 0;
    std::size_t k = 1;
    while (k + 1 < piece.size()) {
        if (k + 2 < piece.size()) {
            sink(piece[0], piece[k], piece[k + 1], piece[k + 2]);
            k += 2;
        } else {
            sink(piece[0], piece[k], piece[k + 1], piece[k + 1]);
            k += 1;
        }
        ++made;
    }
    return made;
}

// Slides each corner along dir onto the level z. A direction almost parallel to that level returns
// false, leaving the outline reset and empty.
bool project(const Corners& v, const AcGeVector3d& dir, double z, QVGePoly2D& out) {
    out.Reset();
    out.SetFlag(1);
    if (std::fabs(dir.z) <= VskGeLib::g_fZero) return false;
    for (const TADSGePoint3d& p : v) {
        double t = (z - p.z) / dir.z;
        out.AppendNode(TADSGePoint3d(p.x + dir.x * t, p.y + dir.y * t, z));
    }
    out.Compress(false);
    return true;
}

// The infinite line, not a segment, meets the plane through corner 0. On a miss, at is left
// unchanged.
bool line_hits(const Corners& v, const TADSGePoint3d& point, const AcGeVector3d& dir, TADSGePoint3d& at) {
    Corners c = distinct(v);
    if (c.size() < 3) return false;
    AcGeVector3d n = newell_normal(c);
    TPlaneEquation plane;
    VskExport::GetPlaneEquation(c[0], n, plane);
    TADSGePoint3d hit;
    if (!VskExport::LineIntersectWithPlaneB(point, dir, plane, hit)) return false;
    // Point in polygon in the plane's dominant projection, the boundary counting as inside.
    int drop = std::fabs(n.x) > std::fabs(n.y) ? (std::fabs(n.x) > std::fabs(n.z) ? 0 : 2)
                                                : (std::fabs(n.y) > std::fabs(n.z) ? 1 : 2);
    auto u = [drop](const AcGePoint3d& q) { return drop == 0 ? q.y : q.x; };
    auto w = [drop](const AcGePoint3d& q) { return drop == 2 ? q.y : q.z; };
    const double tol = VskGeLib::g_distZero;
    bool inside = false;
    for (std::size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
        double ax = u(c[j]), ay = w(c[j]), bx = u(c[i]), by = w(c[i]), px = u(hit), py = w(hit);
        double len = std::hypot(bx - ax, by - ay);
        double t = len > 0 ? ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / (len * len) : 0;
        // A hit within g_distZero of any edge counts as inside at once, before the crossing count.
        if (len > 0 && std::fabs(cross2d(bx - ax, by - ay, px - ax, py - ay)) / len <= tol && t >= -tol / len && t <= 1 + tol / len) {
            at = hit;
            return true;
        }
        // Even-odd rule: a horizontal ray from the hit toward smaller u toggles once per edge it
        // crosses.
        if ((ay > py) != (by > py) && px < ax + (py - ay) * (bx - ax) / (by - ay)) inside = !inside;
    }
    if (inside) at = hit;
    return inside;
}

// Makes one segment per edge, closing edge included, and skips zero-length edges such as a
// triangle's repeated corner.
void explode(const Corners& v, TDPtrList<QVGeCurveSegment>& out) {
    for (std::size_t i = 0; i < v.size(); ++i) {
        const TADSGePoint3d &a = v[i], &b = v[(i + 1) % v.size()];
        if (a != b) out.Append(new QVGeCurveSegment(a, b));
    }
}
}  // namespace

// The normal is made unit length, falling back to the Z axis when it is zero. d makes
// a·x+b·y+c·z+d vanish at point. Example: (0,0,5) with normal (0,0,2) gives (0,0,1,−5).
void VskExport::GetPlaneEquation(const TADSGePoint3d& point, const AcGeVector3d& normal, TPlaneEquation& plane) {
    AcGeVector3d n = normal;
    double len = n.length();
    n = len > 0 ? n / len : AcGeVector3d::kZAxis;
    plane.a = n.x;
    plane.b = n.y;
    plane.c = n.z;
    plane.d = -(n.x * point.x + n.y * point.y + n.z * point.z);
}

int VskExport::LineIntersectWithPlaneB(const TADSGePoint3d& point, const AcGeVector3d& direction,
                                       const TPlaneEquation& plane, TADSGePoint3d& at) {
    double den = plane.a * direction.x + plane.b * direction.y + plane.c * direction.z;
    double len = direction.length();
    // Rejects a zero direction or one nearly parallel to the plane. The test is relative to the
    // direction's length, so the direction need not be unit.
    if (len == 0 || std::fabs(den) <= VskGeLib::g_fZero * len) return 0;
    // t is unbounded, so hits behind point are returned too. Example: plane z=5, origin, direction
    // (0,0,2) gives t=2.5 and (0,0,5).
    double t = -(plane.a * point.x + plane.b * point.y + plane.c * point.z + plane.d) / den;
    at = point + direction * t;
    return 1;
}

// --- QVGe3DFace ---------------------------------------------------------------------------------------

QVGe3DFace::QVGe3DFace(const TADSGePoint3d& a, const TADSGePoint3d& b, const TADSGePoint3d& c, const TADSGePoint3d& d,
                       int hiddenEdges)
    : v_{a, b, c, d}, hidden_(hiddenEdges & 15) {}

QVGe3DFace::QVGe3DFace(const AcDbFace* face) {
    // Edge i runs from corner i to corner i+1. Its hidden bit is set only when the visibility
    // query succeeds and reports it invisible.
    if (!face) return;
    for (std::uint16_t i = 0; i < 4; ++i) {
        AcGePoint3d p;
        face->getVertexAt(i, p);
        v_[i] = p;
        bool visible = true;
        if (face->isEdgeVisibleAt(i, visible) == Acad::eOk && !visible) hidden_ |= 1 << i;
    }
}

// After corners move, each edge takes the hidden bit of the old edge with the same two ends in
// either direction; unmatched edges become visible. Example: swapping corners 1 and 3 makes new
// edge 0 match old edge 3.
void QVGe3DFace::KeepEdgesFrom(const TADSGePoint3d (&before)[4], int hidden) {
    hidden_ = 0;
    for (int i = 0; i < 4; ++i) {
        const TADSGePoint3d &a = v_[i], &b = v_[(i + 1) % 4];
        for (int j = 0; j < 4; ++j) {
            const TADSGePoint3d &c = before[j], &d = before[(j + 1) % 4];
            if ((a == c && b == d) || (a == d && b == c)) {
                if (hidden & (1 << j)) hidden_ |= 1 << i;
                break;
            }
        }
    }
}

void QVGe3DFace::MakeBetter() {
    const Corners c = distinct({v_[0], v_[1], v_[2], v_[3]});
    if (c.empty()) return;
    const TADSGePoint3d before[4] = {v_[0], v_[1], v_[2], v_[3]};
    // Refills the four slots from the distinct corners, repeating the last one. Example: {a,a,b,c}
    // becomes {a,b,c,c}.
    for (std::size_t i = 0; i < 4; ++i) v_[i] = c[std::min(i, c.size() - 1)];
    if (hidden_) KeepEdgesFrom(before, hidden_);
}

AcGeVector3d QVGe3DFace::GetNormal() const { return newell_normal(distinct({v_[0], v_[1], v_[2], v_[3]})); }

void QVGe3DFace::GetExtend(TADSGePoint3d& min, TADSGePoint3d& max) const { extents({v_[0], v_[1], v_[2], v_[3]}, min, max); }

void QVGe3DFace::GetPlane(QVGePlane& plane) const {
    TPlaneEquation e;
    VskExport::GetPlaneEquation(v_[0], GetNormal(), e);
    plane = QVGePlane(e.a, e.b, e.c, e.d);
}

void QVGe3DFace::SetElevation(double z) {
    for (TADSGePoint3d& p : v_) p.z = z;
}

// The argument is ignored; a face is a triangle when exactly three distinct corners remain.
int QVGe3DFace::IsTriangle(int) const { return distinct({v_[0], v_[1], v_[2], v_[3]}).size() == 3 ? 1 : 0; }

int QVGe3DFace::IsRectangular(double* width, double* height) const {
    if (IsTriangle()) return 0;
    const double tol = VskGeLib::g_distZero;
    for (int i = 0; i < 4; ++i) {
        AcGeVector3d a = (v_[(i + 1) % 4] - v_[i]).asVector(), b = (v_[(i + 3) % 4] - v_[i]).asVector();
        // Each corner's two edges must be perpendicular within g_distZero scaled by their length
        // product (at least 1). The width comes from edge 0 and the height from edge 1.
        if (std::fabs(a.dotProduct(b)) > tol * std::max(1.0, a.length() * b.length())) return 0;
    }
    if (width) *width = v_[0].Distance(v_[1]);
    if (height) *height = v_[1].Distance(v_[2]);
    return 1;
}

void QVGe3DFace::ExplodeEdge(TDPtrList<QVGeCurveSegment>& out) const { explode({v_[0], v_[1], v_[2], v_[3]}, out); }

void QVGe3DFace::TransformBy(const AcGeMatrix3d& m) {
    for (TADSGePoint3d& p : v_) p.TransformBy(m);
}

void QVGe3DFace::Reverse() {
    const TADSGePoint3d before[4] = {v_[0], v_[1], v_[2], v_[3]};
    if (v_[2] == v_[3]) std::swap(v_[0], v_[2]), v_[3] = v_[2];   // triangle: keep the repeat last
    else if (v_[3] == v_[0]) std::swap(v_[1], v_[2]);               // triangle closed by corner 0: keep it so
    else std::swap(v_[1], v_[3]);
    // Hidden edges are remapped to the new winding, so the same physical edges stay hidden.
    if (hidden_) KeepEdgesFrom(before, hidden_);
}

void QVGe3DFace::AsPoly3D(QVGePoly3D& out) const {
    out.Reset();
    out.SetFlag(1);
    for (const TADSGePoint3d& p : distinct({v_[0], v_[1], v_[2], v_[3]})) out.AppendNode(p);
}

// Each side's clipped polygon is fanned into faces of up to four corners that copy this face's
// flag. Returns how many faces were added to both lists.
int QVGe3DFace::SectByPlane(const QVGePlane& plane, TDPtrList<QVGe3DFace>& above, TDPtrList<QVGe3DFace>& below) const {
    Corners c = distinct({v_[0], v_[1], v_[2], v_[3]});
    int made = 0;
    for (int sign : {1, -1}) {
        TDPtrList<QVGe3DFace>& target = sign > 0 ? above : below;
        made += emit_quads(clip(c, plane, sign), [&](auto& a, auto& b, auto& cc, auto& d) {
            auto* f = new QVGe3DFace(a, b, cc, d);
            f->SetFlag(flag_);
            target.Append(f);
        });
    }
    return made;
}

bool QVGe3DFace::ProjectTo(const AcGeVector3d& direction, double z, QVGePoly2D& out) const {
    return project(distinct({v_[0], v_[1], v_[2], v_[3]}), direction, z, out);
}

bool QVGe3DFace::IntersectWithLine(const TADSGePoint3d& point, const AcGeVector3d& direction, TADSGePoint3d& at) const {
    return line_hits({v_[0], v_[1], v_[2], v_[3]}, point, direction, at);
}

// --- QVGePFace3D --------------------------------------------------------------------------------------

QVGePFace3D::QVGePFace3D(const QVGePoly2D& outline) {
    QVGePoly poly;
    outline.MapToPolygon1(poly);
    // Copies the polygon's points and then drops repeats, including a closing copy of the first
    // point.
    for (int i = 0; i < poly.Length(); ++i) v_.push_back(*poly[i]);
    v_ = distinct(v_);
}

QVGePFace3D::QVGePFace3D(const QVGe3DFace& face)
    : v_(distinct({face.GetVertex(0), face.GetVertex(1), face.GetVertex(2), face.GetVertex(3)})) {}

AcGeVector3d QVGePFace3D::GetNormal() const { return newell_normal(v_); }

void QVGePFace3D::GetExtend(TADSGePoint3d& min, TADSGePoint3d& max) const { extents(v_, min, max); }

void QVGePFace3D::GetPlane(QVGePlane& plane) const {
    TPlaneEquation e;
    if (!v_.empty()) VskExport::GetPlaneEquation(v_[0], GetNormal(), e);
    plane = QVGePlane(e.a, e.b, e.c, e.d);
}

void QVGePFace3D::TransformBy(const AcGeMatrix3d& m) {
    for (TADSGePoint3d& p : v_) p.TransformBy(m);
}

// Reversing the corner order flips the Newell normal.
void QVGePFace3D::Reverse() { std::reverse(v_.begin(), v_.end()); }

void QVGePFace3D::ExplodeEdge(TDPtrList<QVGeCurveSegment>& out) const { explode(v_, out); }

void QVGePFace3D::AsPoly3D(QVGePoly3D& out) const {
    out.Reset();
    out.SetFlag(1);
    for (const TADSGePoint3d& p : v_) out.AppendNode(p);
}

// Each side yields at most one polygon, not split into quads, and pieces under three corners are
// dropped, so the result is 0 to 2.
int QVGePFace3D::SectByPlane(const QVGePlane& plane, TDPtrList<QVGePFace3D>& above, TDPtrList<QVGePFace3D>& below) const {
    int made = 0;
    for (int sign : {1, -1}) {
        Corners piece = clip(v_, plane, sign);
        if (piece.size() < 3) continue;
        auto* f = new QVGePFace3D();
        f->v_ = std::move(piece);
        (sign > 0 ? above : below).Append(f);
        ++made;
    }
    return made;
}

bool QVGePFace3D::ProjectTo(const AcGeVector3d& direction, double z, QVGePoly2D& out) const {
    return project(v_, direction, z, out);
}

bool QVGePFace3D::IntersectWithLine(const TADSGePoint3d& point, const AcGeVector3d& direction, TADSGePoint3d& at) const {
    return line_hits(v_, point, direction, at);
}

// The unnormalized start-to-end vector is the direction, so the line is treated as unbounded. A
// zero-length line returns false.
bool QVGePFace3D::Intersect(const QVGeLine& line, TADSGePoint3d& hit) const {
    const TADSGePoint3d d = line.EndPoint() - line.StartPoint();
    if (d.x == 0 && d.y == 0 && d.z == 0) return false;
    return line_hits(v_, line.StartPoint(), AcGeVector3d(d.x, d.y, d.z), hit);
}

// Returns a new entity that is not added to any database here, with edge visibility taken from the
// hidden bits.
AcDbFace* QVGe3DFace::AsDbFace() const {
    return new AcDbFace(v_[0], v_[1], v_[2], v_[3], IsEdgeVisible(0), IsEdgeVisible(1), IsEdgeVisible(2),
                        IsEdgeVisible(3));
}

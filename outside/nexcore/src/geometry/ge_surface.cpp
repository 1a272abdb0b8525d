// Mirror operations of the model's surfaces: light mirrored by a planar face, the footprint of
// that light on a horizontal plane, the shade other faces cast in it, and the vertical faces on
// straight and arc base segments that curtain walls are made of.
#include "nexcore/ge_face.h"
#include "nexcore/ge_region.h"
#include "nexcore/kernel_globals.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using Corners = std::vector<TADSGePoint3d>;

/// Light that runs this close to level (|z| of the unit direction) reaches no plane.
constexpr double kLevelTol = 1e-12;

double dot(const AcGeVector3d& a, const AcGeVector3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double dot(const AcGeVector3d& a, const TADSGePoint3d& p) { return a.x * p.x + a.y * p.y + a.z * p.z; }

/// The part of the polygon where dot(n, p) + d >= 0 (Sutherland-Hodgman against one plane).
Corners clip(const Corners& in, const AcGeVector3d& n, double d) {
    Corners out;
    const std::size_t count = in.size();
    for (std::size_t i = 0; i < count; ++i) {
        const TADSGePoint3d& a = in[i];
        const TADSGePoint3d& b = in[(i + 1) % count];
        const double fa = dot(n, a) + d, fb = dot(n, b) + d;
        if (fa >= 0) out.push_back(a);
        if ((fa >= 0) != (fb >= 0)) {
            const double t = fa / (fa - fb);
            out.emplace_back(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z));
        }
    }
    return out;
}

/// The polygon projected along `along` onto z = `height` (any of its points, on either side of
/// the plane: a parallel projection); empty when the direction is level.
Corners projected(const Corners& polygon, const AcGeVector3d& along, double height) {
    Corners plan;
    if (std::fabs(along.z) <= kLevelTol * along.length()) return plan;
    for (const TADSGePoint3d& p : polygon) {
        const double t = (height - p.z) / along.z;
        plan.emplace_back(p.x + t * along.x, p.y + t * along.y, height);
    }
    return plan;
}

/// The plan polygon as a region appended to `out`; false when it has no area.
bool append_region(const Corners& plan, TDPtrList<QVGeRegion2D>& out) {
    if (plan.size() < 3) return false;
    QVGePoly2D outline(1);
    for (const TADSGePoint3d& p : plan) outline.AppendNode(p);
    auto region = std::make_unique<QVGeRegion2D>(outline);
    if (region->IsEmpty()) return false;
    out.Append(region.release());
    return true;
}

/// The polygon projected along `along` onto z = `height`, as a plan region appended to `out`;
/// false when the projection has no area.
bool project_polygon(const Corners& polygon, const AcGeVector3d& along, double height, TDPtrList<QVGeRegion2D>& out) {
    return append_region(projected(polygon, along, height), out);
}

/// Which way mirrored light along `r` runs to a horizontal plane: 1 down (the part of the mirror
/// above the plane lights it), -1 up (the part below it), 0 level (it reaches no plane).
int toward_plane(const AcGeVector3d& r) {
    if (r.z < -kLevelTol * r.length()) return 1;
    if (r.z > kLevelTol * r.length()) return -1;
    return 0;
}

/// The part of the polygon on the side of z = `height` given by toward_plane.
Corners beside_plane(const Corners& polygon, int side, double height) {
    return clip(polygon, AcGeVector3d(0, 0, side), -side * height);
}

/// Plan extents of a point list.
struct PlanBox {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    void add(const TADSGePoint3d& p) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    bool meets(const PlanBox& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
};

Corners corners_of(const QVGePFace3D& face) {
    Corners c;
    for (int i = 0; i < face.VertexCount(); ++i) c.push_back(face.GetVertex(i));
    return c;
}

/// Distance tolerance for "strictly in front of a plane": the kernel's, not below what the
/// coordinates' rounding leaves.
double side_tolerance(const Corners& c) {
    double m = 0;
    for (const TADSGePoint3d& p : c) m = std::max({m, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    return std::max(VskGeLib::g_distZero, m * 1e-12);
}

/// The shade `shading` casts on the mirror `mirror` (unit normal `n`) in light travelling along
/// `direction`, carried by the mirrored light `r` to the plane z = `height`, for the faces' parts
/// more than `clearance` in front of the mirror, appended to `out` where it can meet `lit` (the
/// plan box of the mirror's light). Light that reaches a point X in front of the mirror goes on to
/// the mirror at G = X + s d and is mirrored from there along r; the mirror image X' of X lies on
/// that mirrored line (X' = G - s r), so the shade on the mirror, carried along r, is the mirror
/// image of the faces projected along r, whichever side of the plane it lies on.
void shade_on_mirror(const Corners& mirror, const AcGeVector3d& n, const AcGeVector3d& r, double height,
                     const TDPtrList<QVGePFace3D>& shading, double clearance, const PlanBox& lit,
                     TDPtrList<QVGeRegion2D>& out) {
    const double offset = dot(n, mirror[0]) + std::max(clearance, side_tolerance(mirror));
    for (int i = 0; i < shading.Length(); ++i) {
        Corners c = clip(corners_of(shading[i]), n, -offset);
        if (c.size() < 3) continue;
        for (TADSGePoint3d& p : c) {
            const double away = 2 * (dot(n, p) - dot(n, mirror[0]));
            p = TADSGePoint3d(p.x - away * n.x, p.y - away * n.y, p.z - away * n.z);
        }
        const Corners plan = projected(c, r, height);
        PlanBox box;
        for (const TADSGePoint3d& p : plan) box.add(p);
        if (box.meets(lit)) append_region(plan, out);
    }
}

/// Moves the regions of `from` to the end of `to`.
void move_all(TDPtrList<QVGeRegion2D>& from, TDPtrList<QVGeRegion2D>& to) { to.AppendList(from); }

}  // namespace

// --- QVGePFace3D ----------------------------------------------------------------------------------------

bool QVGePFace3D::Reflect(const AcGeVector3d& direction, AcGeVector3d& reflected) const {
    const AcGeVector3d n = GetNormal();
    if (n.isZeroLength()) return false;
    const double dn = dot(direction, n);
    if (!(dn < 0)) return false;
    reflected = AcGeVector3d(direction.x - 2 * dn * n.x, direction.y - 2 * dn * n.y, direction.z - 2 * dn * n.z);
    return true;
}

bool QVGePFace3D::Reflect(const QVGeLine& line, QVGeLine& reflected) const {
    const double length = line.GetLength();
    const AcGeVector3d n = GetNormal();
    if (!(length > 0) || n.isZeroLength()) return false;
    const AcGeVector3d d = line.Direction();
    const double dn = dot(d, n);
    if (std::fabs(dn) <= VskGeLib::g_fZero) return false;
    TADSGePoint3d at;
    if (!IntersectWithLine(line.StartPoint(), d, at)) return false;
    // Only ahead of the start point: the line is a ray from its start.
    const TADSGePoint3d& s = line.StartPoint();
    if ((at.x - s.x) * d.x + (at.y - s.y) * d.y + (at.z - s.z) * d.z < -VskGeLib::g_distZero) return false;
    const AcGeVector3d r(d.x - 2 * dn * n.x, d.y - 2 * dn * n.y, d.z - 2 * dn * n.z);
    reflected.SetPoints(at, TADSGePoint3d(at.x + r.x * length, at.y + r.y * length, at.z + r.z * length));
    return true;
}

double QVGePFace3D::GetAngle(const AcGeVector3d& direction) const {
    const AcGeVector3d n = GetNormal();
    const double len = direction.length();
    if (n.isZeroLength() || !(len > 0)) return 0;
    return std::acos(std::clamp(-dot(direction, n) / len, -1.0, 1.0));
}

int QVGePFace3D::CreatePFace3D(TDPtrList<QVGePFace3D>& out, double) const {
    out.Append(new QVGePFace3D(*this));
    return 1;
}

bool QVGePFace3D::Reflect(const AcGeVector3d& direction, double height, TDPtrList<QVGeRegion2D>& out) const {
    const TDPtrList<QVGePFace3D> none(0);
    return ReflectLit(direction, height, none, 0, out);
}

bool QVGePFace3D::ReflectLit(const AcGeVector3d& direction, double height, const TDPtrList<QVGePFace3D>& shading,
                             double clearance, TDPtrList<QVGeRegion2D>& out) const {
    AcGeVector3d r;
    if (!Reflect(direction, r)) return false;
    const int side = toward_plane(r);
    if (side == 0) return false;
    const Corners plan = projected(beside_plane(v_, side, height), r, height);
    TDPtrList<QVGeRegion2D> lit(1);
    if (!append_region(plan, lit)) return false;
    if (shading.Length() > 0) {
        PlanBox box;
        for (const TADSGePoint3d& p : plan) box.add(p);
        AcGeVector3d n = GetNormal();
        n = n / n.length();
        TDPtrList<QVGeRegion2D> shade(1);
        shade_on_mirror(v_, n, r, height, shading, clearance, box, shade);
        VskSubExport::Subtract(lit, shade);
    }
    move_all(lit, out);
    return true;
}

bool QVGePFace3D::GetShadow(const AcGeVector3d& direction, double elevation, TDPtrList<QVGeRegion2D>& out,
                            int lit_only) const {
    if (!(direction.z < -kLevelTol * direction.length())) return false;
    if (lit_only) {
        const AcGeVector3d n = GetNormal();
        if (n.isZeroLength() || !(dot(direction, n) < 0)) return false;
    }
    return project_polygon(clip(v_, AcGeVector3d(0, 0, 1), -elevation), direction, elevation, out);
}

int QVGePFace3D::Project(const AcGeVector3d& direction, double height, const QVGePFace3D& face,
                         TDPtrList<QVGeRegion2D>& out) const {
    AcGeVector3d r;
    if (v_.empty() || !Reflect(direction, r)) return 0;
    const int side = toward_plane(r);
    if (side == 0) return 0;
    const AcGeVector3d n = GetNormal();
    Corners c = corners_of(face);
    if (c.size() < 3) return 0;
    // Strictly in front of the mirror: n . (p - v0) >= tol; then between the mirror and the plane.
    c = clip(c, n, -dot(n, v_[0]) - side_tolerance(v_));
    c = beside_plane(c, side, height);
    return project_polygon(c, r, height, out) ? 1 : 0;
}

// --- QVGeAFace3D --------------------------------------------------------------------------------------

int QVGeAFace3D::CreatePFace3D(TDPtrList<QVGePFace3D>& out, double precision) const {
    std::vector<std::pair<TADSGePoint3d, TADSGePoint3d>> chords;
    if (base_.Is(QVGeCurveSegment::kLine)) {
        chords.emplace_back(base_.StartPoint(), base_.EndPoint());
    } else {
        QVGePoly2D run(0);
        if (base_.Is(QVGeCurveSegment::kCircle)) {
            QVGeCircle circle;
            base_.GetCircle(circle);
            circle.AsPoly2D(run);
        } else {
            run.AppendNode(base_.StartPoint(), base_.GetArcAngle());
            run.AppendNode(base_.EndPoint());
        }
        const QVGePoly2D pieces = run.Disperse1(precision > 0 ? precision : VskGeLib::g_nCirDeviation);
        QVGeCurveSegment seg;
        for (int i = 0; i < pieces.TotalSegments(); ++i)
            if (pieces.Nth(i, seg) == RTNORM) chords.emplace_back(seg.StartPoint(), seg.EndPoint());
    }
    const double z = base_.StartPoint().z;
    int count = 0;
    for (auto [s, e] : chords) {
        s.z = e.z = z;
        if (s.Distance2d(e) <= VskGeLib::g_distZero) continue;
        auto* face = new QVGePFace3D;
        face->Reserve(4);
        face->AppendVertex(s);
        face->AppendVertex(e);
        face->AppendVertex(TADSGePoint3d(e.x, e.y, z + height_));
        face->AppendVertex(TADSGePoint3d(s.x, s.y, z + height_));
        out.Append(face);
        ++count;
    }
    return count;
}

void QVGeAFace3D::pieces(TDPtrList<QVGePFace3D>& out) const { CreatePFace3D(out, VskGeLib::g_nCirDeviation); }

bool QVGeAFace3D::Reflect(const AcGeVector3d& direction, double height, TDPtrList<QVGeRegion2D>& out) const {
    const TDPtrList<QVGePFace3D> none(0);
    return ReflectLit(direction, height, none, 0, out);
}

bool QVGeAFace3D::ReflectLit(const AcGeVector3d& direction, double height, const TDPtrList<QVGePFace3D>& shading,
                             double clearance, TDPtrList<QVGeRegion2D>& out) const {
    TDPtrList<QVGePFace3D> faces(1);
    pieces(faces);
    TDPtrList<QVGeRegion2D> found(1);
    bool any = false;
    // Each piece's shade is taken from that piece's light: it is carried along its own mirrored light.
    for (int i = 0; i < faces.Length(); ++i)
        any = faces[i]->ReflectLit(direction, height, shading, clearance, found) || any;
    if (!any) return false;
    VskSubExport::Union(found);
    move_all(found, out);
    return true;
}

bool QVGeAFace3D::GetShadow(const AcGeVector3d& direction, double elevation, TDPtrList<QVGeRegion2D>& out,
                            int lit_only) const {
    TDPtrList<QVGePFace3D> faces(1);
    pieces(faces);
    TDPtrList<QVGeRegion2D> found(1);
    bool any = false;
    for (int i = 0; i < faces.Length(); ++i) any = faces[i]->GetShadow(direction, elevation, found, lit_only) || any;
    if (!any) return false;
    VskSubExport::Union(found);
    move_all(found, out);
    return true;
}

int QVGeAFace3D::Project(const AcGeVector3d& direction, double height, const QVGePFace3D& face,
                         TDPtrList<QVGeRegion2D>& out) const {
    TDPtrList<QVGePFace3D> faces(1);
    pieces(faces);
    TDPtrList<QVGeRegion2D> found(1);
    for (int i = 0; i < faces.Length(); ++i) faces[i]->Project(direction, height, face, found);
    const int count = VskSubExport::Union(found);
    move_all(found, out);
    return count;
}

AcGeVector3d QVGeAFace3D::GetNormal(const TADSGePoint3d& point) const {
    if (base_.Is(QVGeCurveSegment::kLine)) {
        const double dx = base_.EndPoint().x - base_.StartPoint().x, dy = base_.EndPoint().y - base_.StartPoint().y;
        const double len = std::hypot(dx, dy);
        if (!(len > 0)) return AcGeVector3d();
        return AcGeVector3d(dy / len, -dx / len, 0);   // right of the run
    }
    const TADSGePoint3d c = base_.Center();
    const double rx = point.x - c.x, ry = point.y - c.y, r = std::hypot(rx, ry);
    if (!(r > VskGeLib::g_distZero)) return AcGeVector3d();
    // Right of a counter-clockwise run is outside its circle.
    const double sense = base_.GetArcAngle() >= 0 ? 1 : -1;
    return AcGeVector3d(sense * rx / r, sense * ry / r, 0);
}

double QVGeAFace3D::GetAngle(const TADSGePoint3d& point, const AcGeVector3d& direction) const {
    const AcGeVector3d n = GetNormal(point);
    const double len = direction.length();
    if (n.isZeroLength() || !(len > 0)) return 0;
    return std::acos(std::clamp(-dot(direction, n) / len, -1.0, 1.0));
}

bool QVGeAFace3D::Reflect(const QVGeLine& line, QVGeLine& reflected) const {
    const double length = line.GetLength();
    if (!(length > 0)) return false;
    const AcGeVector3d d = line.Direction();
    const TADSGePoint3d& s = line.StartPoint();
    const TADSGePoint3d& b = base_.StartPoint();
    const double z0 = b.z, z1 = b.z + height_;
    const double tol = std::max(VskGeLib::g_distZero,
                                1e-9 * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z), std::fabs(b.x),
                                                 std::fabs(b.y), std::fabs(z1), length}));
    // Distances along the line (unit direction) where it meets the plane or the cylinder.
    std::vector<double> hits;
    if (base_.Is(QVGeCurveSegment::kLine)) {
        const AcGeVector3d n = GetNormal(b);
        const double dn = dot(d, n);
        if (n.isZeroLength() || std::fabs(dn) <= VskGeLib::g_fZero) return false;
        hits.push_back((n.x * (b.x - s.x) + n.y * (b.y - s.y)) / dn);
    } else {
        const TADSGePoint3d c = base_.Center();
        const double r = base_.Radius();
        const double fx = s.x - c.x, fy = s.y - c.y;
        const double qa = d.x * d.x + d.y * d.y, qb = 2 * (fx * d.x + fy * d.y), qc = fx * fx + fy * fy - r * r;
        if (qa <= VskGeLib::g_fZero * VskGeLib::g_fZero) return false;   // upright light runs along the face
        const double disc = qb * qb - 4 * qa * qc;
        if (disc < 0) return false;
        const double root = std::sqrt(disc);
        hits.push_back((-qb - root) / (2 * qa));
        hits.push_back((-qb + root) / (2 * qa));
    }
    for (const double t : hits) {
        if (t < -tol) continue;   // behind the start point
        const TADSGePoint3d at(s.x + t * d.x, s.y + t * d.y, s.z + t * d.z);
        if (at.z < z0 - tol || at.z > z1 + tol) continue;
        if (base_.HitTest2d(at, tol) != 5) continue;
        const AcGeVector3d n = GetNormal(at);
        const double dn = dot(d, n);
        if (n.isZeroLength() || !(dn < 0)) continue;   // the back of the face
        const AcGeVector3d r(d.x - 2 * dn * n.x, d.y - 2 * dn * n.y, d.z - 2 * dn * n.z);
        reflected.SetPoints(at, TADSGePoint3d(at.x + r.x * length, at.y + r.y * length, at.z + r.z * length));
        return true;
    }
    return false;
}

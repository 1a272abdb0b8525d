// LINE, CIRCLE, ARC, POINT, RAY, 3DFACE and SOLID.
#include "entity_internal.h"

#include "../database_internal.h"
#include "platform/host/gi.h"

#include <algorithm>
#include <cmath>

using namespace host_detail;

HOST_RX_DEFINE(AcDbLine, AcDbCurve, 0, 0, 0, L"LINE", nullptr, []() -> AcRxObject* { return new AcDbLine(); })
HOST_RX_DEFINE(AcDbCircle, AcDbCurve, 0, 0, 0, L"CIRCLE", nullptr, []() -> AcRxObject* { return new AcDbCircle(); })
HOST_RX_DEFINE(AcDbArc, AcDbCurve, 0, 0, 0, L"ARC", nullptr, []() -> AcRxObject* { return new AcDbArc(); })
HOST_RX_DEFINE(AcDbPoint, AcDbEntity, 0, 0, 0, L"POINT", nullptr, []() -> AcRxObject* { return new AcDbPoint(); })
HOST_RX_DEFINE(AcDbRay, AcDbCurve, 0, 0, 0, L"RAY", nullptr, []() -> AcRxObject* { return new AcDbRay(); })
HOST_RX_DEFINE(AcDbFace, AcDbEntity, 0, 0, 0, L"3DFACE", nullptr, []() -> AcRxObject* { return new AcDbFace(); })
HOST_RX_DEFINE(AcDbSolid, AcDbEntity, 0, 0, 0, L"SOLID", nullptr, []() -> AcRxObject* { return new AcDbSolid(); })

HOST_DWG_VIA_DXF(AcDbLine)
HOST_DWG_VIA_DXF(AcDbCircle)
HOST_DWG_VIA_DXF(AcDbArc)
HOST_DWG_VIA_DXF(AcDbPoint)
HOST_DWG_VIA_DXF(AcDbRay)
HOST_DWG_VIA_DXF(AcDbFace)
HOST_DWG_VIA_DXF(AcDbSolid)

// --- LINE ----------------------------------------------------------------------------------------

Acad::ErrorStatus AcDbLine::dxfInFields(AcDbDxfFiler* f) {
    // start_ and end_ are read from groups 10 and 11. Codes other than those listed make the
    // callback return false.
    return read_tags(this, f, [&](const DxfTag& t) {
        switch (t.code) {
        case 10: case 20: case 30: return coord(f, t, 10, start_);
        case 11: case 21: case 31: return coord(f, t, 11, end_);
        case 39: return real(f, t, thickness_);
        case 210: case 220: case 230: return coord(f, t, 210, normal_);
        default: return false;
        }
    });
}
Acad::ErrorStatus AcDbLine::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbLine");
    // Thickness is written only when it is non-zero.
    if (thickness_ != 0) f->writeDouble(39, thickness_);
    f->writePoint3d(10, start_);
    f->writePoint3d(11, end_);
    write_normal(f, normal_);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbLine::subTransformBy(const AcGeMatrix3d& m) {
    start_.transformBy(m);
    end_.transformBy(m);
    // The normal is renormalized because the matrix may scale it.
    normal_.transformBy(m).normalize();
    return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::subGetGeomExtents(AcDbExtents& e) const {
    e = AcDbExtents();
    e.addPoint(start_);
    e.addPoint(end_);
    // Thickness extrudes along the normal. With thickness 3 and normal Z, a start of (0,0,0) also
    // adds (0,0,3).
    if (thickness_ != 0) { e.addPoint(start_ + normal_ * thickness_); e.addPoint(end_ + normal_ * thickness_); }
    // The result is always eOk, even for a zero-length line.
    return Acad::eOk;
}
bool AcDbLine::subWorldDraw(AcGiWorldDraw* wd) {
    AcGePoint3d pts[2] = {start_, end_};
    // Only the base segment is drawn; thickness is not.
    wd->geometry().polyline(2, pts);
    return true;
}

// --- CIRCLE --------------------------------------------------------------------------------------

Acad::ErrorStatus AcDbCircle::setRadius(double r) {
    // !(r > 0) rejects zero, negative and NaN radii before assertWriteEnabled.
    if (!(r > 0)) return Acad::eInvalidInput;
    assertWriteEnabled();
    radius_ = r;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::getStartPoint(AcGePoint3d& p) const {
    // The start point lies at OCS angle 0 on the circle.
    p = center_ + ocs_direction(0, normal_) * radius_;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::getArea(double& a) const { a = kPi * radius_ * radius_; return Acad::eOk; }

namespace {
// Circles and arcs store their centre in object coordinates in DXF.
template <class Fn>
Acad::ErrorStatus read_circle_tags(AcDbEntity* e, AcDbDxfFiler* f, AcGePoint3d& center, double& radius,
                                   double& thickness, AcGeVector3d& normal, Fn more) {
    // The centre is collected in OCS and converted only after all tags are read, because the
    // normal may come later.
    AcGePoint3d ocs_center;
    Acad::ErrorStatus es = read_tags(e, f, [&](const DxfTag& t) {
        switch (t.code) {
        case 10: case 20: case 30: return coord(f, t, 10, ocs_center);
        case 40: return real(f, t, radius);
        case 39: return real(f, t, thickness);
        case 210: case 220: case 230: return coord(f, t, 210, normal);
        // Codes not handled here go to more, which is how arcs add 50 and 51 through the same
        // reader.
        default: return more(t);
        }
    });
    normal.normalize();
    // A missing or zero normal becomes the Z axis before the centre is converted.
    if (normal.isZeroLength()) normal = AcGeVector3d::kZAxis;
    center = ocs_to_wcs(ocs_center, normal);
    return es;
}
}  // namespace

Acad::ErrorStatus AcDbCircle::dxfInFields(AcDbDxfFiler* f) {
    return read_circle_tags(this, f, center_, radius_, thickness_, normal_, [](const DxfTag&) { return false; });
}
Acad::ErrorStatus AcDbCircle::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbCircle");
    if (thickness_ != 0) f->writeDouble(39, thickness_);
    // The centre is stored in world coordinates and written back in OCS.
    f->writePoint3d(10, wcs_to_ocs(center_, normal_));
    f->writeDouble(40, radius_);
    write_normal(f, normal_);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbCircle::subTransformBy(const AcGeMatrix3d& m) {
    double s = 1;
    if (!transform_normal(m, normal_, &s)) return Acad::eNotApplicable;   // no ellipses from circles
    center_.transformBy(m);
    // The scale that transform_normal reports is applied to the radius.
    radius_ *= s;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::subGetGeomExtents(AcDbExtents& e) const {
    e = AcDbExtents();
    for (int i = 0; i < 3; ++i) {
        // Along axis i the circle reaches r·sqrt(1 − n_i²). Normal (0,0,1) gives r on x and y and
        // 0 on z. Normal (0.6,0,0.8) gives 0.8r on x, r on y and 0.6r on z. The max guards against
        // rounding below zero.
        double ext = radius_ * std::sqrt(std::max(0.0, 1 - normal_[i] * normal_[i]));
        AcGePoint3d lo = center_, hi = center_;
        lo[i] -= ext;
        hi[i] += ext;
        e.addPoint(lo);
        e.addPoint(hi);
    }
    return Acad::eOk;
}
bool AcDbCircle::subWorldDraw(AcGiWorldDraw* wd) {
    wd->geometry().circle(center_, radius_, normal_);
    return true;
}

// --- ARC -----------------------------------------------------------------------------------------

Acad::ErrorStatus AcDbArc::setRadius(double r) {
    if (!(r > 0)) return Acad::eInvalidInput;
    assertWriteEnabled();
    radius_ = r;
    return Acad::eOk;
}
// Maps an OCS angle to a world point on the arc.
AcGePoint3d AcDbArc::host_point_at(double a) const { return center_ + ocs_direction(a, normal_) * radius_; }
Acad::ErrorStatus AcDbArc::getStartPoint(AcGePoint3d& p) const { p = host_point_at(start_); return Acad::eOk; }
Acad::ErrorStatus AcDbArc::getEndPoint(AcGePoint3d& p) const { p = host_point_at(end_); return Acad::eOk; }
Acad::ErrorStatus AcDbArc::getPointAtDist(double dist, AcGePoint3d& point) const {
    // The sweep is raised by 2pi until it is non-negative. Equal start and end give a sweep and
    // length of 0.
    double sweep = end_ - start_;
    while (sweep < 0) sweep += 2 * M_PI;
    const double length = sweep * radius_;
    // dist may overshoot by a relative 1e-9 plus 1e-12 and is then clamped. For radius 2 and a
    // sweep of pi/2, the length is pi, and dist 1 gives angle start_ + 0.5.
    if (!(dist >= 0) || dist > length * (1 + 1e-9) + 1e-12) return Acad::eInvalidInput;
    // A zero radius gives the start point.
    point = host_point_at(start_ + (radius_ > 0 ? std::min(dist, length) / radius_ : 0));
    return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::getPointAtDist(double dist, AcGePoint3d& point) const {
    const double length = start_.distanceTo(end_);
    if (!(dist >= 0) || dist > length * (1 + 1e-9) + 1e-12) return Acad::eInvalidInput;
    // For a line from (0,0,0) to (3,4,0), the length is 5 and dist 2 gives (1.2,1.6,0). A
    // zero-length line gives start_.
    point = length > 0 ? start_ + (end_ - start_) * (std::min(dist, length) / length) : start_;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::dxfInFields(AcDbDxfFiler* f) {
    double s = 0, e = 0;
    Acad::ErrorStatus es = read_circle_tags(this, f, center_, radius_, thickness_, normal_, [&](const DxfTag& t) {
        if (t.code == 50) return real(f, t, s);
        if (t.code == 51) return real(f, t, e);
        return false;
    });
    // 50 and 51 pass through rad before being stored, and deg is applied on writing.
    start_ = rad(s);
    end_ = rad(e);
    return es;
}
Acad::ErrorStatus AcDbArc::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    // The AcDbCircle group is written first, then the AcDbArc angles.
    f->writeString(100, L"AcDbCircle");
    if (thickness_ != 0) f->writeDouble(39, thickness_);
    f->writePoint3d(10, wcs_to_ocs(center_, normal_));
    f->writeDouble(40, radius_);
    write_normal(f, normal_);
    f->writeString(100, L"AcDbArc");
    f->writeDouble(50, deg(start_));
    f->writeDouble(51, deg(end_));
    return f->filerStatus();
}
Acad::ErrorStatus AcDbArc::subTransformBy(const AcGeMatrix3d& m) {
    // The end points are taken under the old normal so their angles can be recomputed afterwards.
    AcGePoint3d p0 = host_point_at(start_), p1 = host_point_at(end_);
    double s = 1;
    bool mirror = m.det() < 0;
    if (!transform_normal(m, normal_, &s)) return Acad::eNotApplicable;
    center_.transformBy(m);
    radius_ *= s;
    p0.transformBy(m);
    p1.transformBy(m);
    if (mirror) {   // a mirrored arc runs the other way round: its ends swap
        start_ = ocs_angle(p1 - center_, normal_);
        end_ = ocs_angle(p0 - center_, normal_);
    } else {
        start_ = ocs_angle(p0 - center_, normal_);
        end_ = ocs_angle(p1 - center_, normal_);
    }
    return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::subGetGeomExtents(AcDbExtents& e) const {
    e = AcDbExtents();
    // Adding 4pi keeps fmod's argument positive for differences above -4pi. A start of 350° and an
    // end of 10° give -340° + 720° = 380°, which leaves 20°. A sweep of 0 means a full circle.
    double sweep = std::fmod(end_ - start_ + 4 * kPi, 2 * kPi);
    if (sweep == 0) sweep = 2 * kPi;
    constexpr int kSteps = 64;
    // 65 samples run from the start to the end angle. Between samples the box can fall slightly
    // short of the curve.
    for (int i = 0; i <= kSteps; ++i) e.addPoint(host_point_at(start_ + sweep * i / kSteps));
    return Acad::eOk;
}
bool AcDbArc::subWorldDraw(AcGiWorldDraw* wd) {
    double sweep = std::fmod(end_ - start_ + 4 * kPi, 2 * kPi);
    if (sweep == 0) sweep = 2 * kPi;
    // The same sweep rule applies, starting from the OCS direction of start_.
    wd->geometry().circularArc(center_, radius_, normal_, ocs_direction(start_, normal_), sweep);
    return true;
}

// --- POINT ---------------------------------------------------------------------------------------

Acad::ErrorStatus AcDbPoint::dxfInFields(AcDbDxfFiler* f) {
    return read_tags(this, f, [&](const DxfTag& t) {
        switch (t.code) {
        case 10: case 20: case 30: return coord(f, t, 10, pos_);
        case 39: return real(f, t, thickness_);
        case 210: case 220: case 230: return coord(f, t, 210, normal_);
        // 50 is accepted and ignored.
        case 50: return true;
        default: return false;
        }
    });
}
Acad::ErrorStatus AcDbPoint::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbPoint");
    f->writePoint3d(10, pos_);
    if (thickness_ != 0) f->writeDouble(39, thickness_);
    write_normal(f, normal_);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbPoint::subTransformBy(const AcGeMatrix3d& m) { pos_.transformBy(m); normal_.transformBy(m).normalize(); return Acad::eOk; }
Acad::ErrorStatus AcDbPoint::subGetGeomExtents(AcDbExtents& e) const { e = AcDbExtents(); e.addPoint(pos_); return Acad::eOk; }
bool AcDbPoint::subWorldDraw(AcGiWorldDraw* wd) {
    // A zero-length segment marks the point.
    AcGePoint3d pts[2] = {pos_, pos_};
    wd->geometry().polyline(2, pts);
    return true;
}

// --- RAY -----------------------------------------------------------------------------------------

Acad::ErrorStatus AcDbRay::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = read_tags(this, f, [&](const DxfTag& t) {
        switch (t.code) {
        case 10: case 20: case 30: return coord(f, t, 10, base_);
        case 11: case 21: case 31: return coord(f, t, 11, dir_);
        default: return false;
        }
    });
    // A zero direction is an error only when the read itself succeeded. The direction is
    // normalized, so lengths along it are in world units.
    if (es == Acad::eOk && dir_.isZeroLength()) return Acad::eDegenerateGeometry;
    dir_.normalize();
    return es;
}
Acad::ErrorStatus AcDbRay::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbRay");
    f->writePoint3d(10, base_);
    f->writeVector3d(11, dir_);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbRay::subTransformBy(const AcGeMatrix3d& m) { base_.transformBy(m); dir_.transformBy(m).normalize(); return Acad::eOk; }
// fit_view skips rays before asking for their extents.
Acad::ErrorStatus AcDbRay::subGetGeomExtents(AcDbExtents&) const { return Acad::eInvalidExtents; }   // unbounded
bool AcDbRay::subWorldDraw(AcGiWorldDraw* wd) {
    // Plots have no infinity: a ray is drawn a long way out.
    constexpr double kRayDrawLength = 1e6;
    // The far end is 1e6 units along the normalized direction.
    AcGePoint3d pts[2] = {base_, base_ + dir_ * kRayDrawLength};
    wd->geometry().polyline(2, pts);
    return true;
}

// --- 3DFACE --------------------------------------------------------------------------------------

AcDbFace::AcDbFace(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3,
                   bool e0, bool e1, bool e2, bool e3)
    : p_{p0, p1, p2, p3}, invisible_(static_cast<std::int16_t>((e0 ? 0 : 1) | (e1 ? 0 : 2) | (e2 ? 0 : 4) | (e3 ? 0 : 8))) {}
// Edge flags are stored inverted, so bit i set means edge i is hidden. For example, e1 false with
// the others true gives 2. This three-point form repeats p2 as the fourth corner.
AcDbFace::AcDbFace(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2, bool e0, bool e1, bool e2, bool e3)
    : AcDbFace(p0, p1, p2, p2, e0, e1, e2, e3) {}
Acad::ErrorStatus AcDbFace::getVertexAt(std::uint16_t i, AcGePoint3d& p) const {
    // i is unsigned, so only the upper bound needs a check.
    if (i > 3) return Acad::eInvalidIndex;
    p = p_[i];
    return Acad::eOk;
}
Acad::ErrorStatus AcDbFace::setVertexAt(std::uint16_t i, const AcGePoint3d& p) {
    if (i > 3) return Acad::eInvalidIndex;
    assertWriteEnabled();
    p_[i] = p;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbFace::isEdgeVisibleAt(std::uint16_t i, bool& v) const {
    if (i > 3) return Acad::eInvalidIndex;
    v = !(invisible_ & (1 << i));
    return Acad::eOk;
}
Acad::ErrorStatus AcDbFace::makeEdgeVisibleAt(std::uint16_t i) {
    if (i > 3) return Acad::eInvalidIndex;
    assertWriteEnabled();
    invisible_ = static_cast<std::int16_t>(invisible_ & ~(1 << i));
    return Acad::eOk;
}
Acad::ErrorStatus AcDbFace::makeEdgeInvisibleAt(std::uint16_t i) {
    if (i > 3) return Acad::eInvalidIndex;
    assertWriteEnabled();
    invisible_ = static_cast<std::int16_t>(invisible_ | (1 << i));
    return Acad::eOk;
}
Acad::ErrorStatus AcDbFace::dxfInFields(AcDbDxfFiler* f) {
    bool have3 = false;
    Acad::ErrorStatus es = read_tags(this, f, [&](const DxfTag& t) {
        // Codes 10–13, 20–23 and 30–33 are corner coordinates. The last digit picks the corner and
        // the first digit the axis, so 22 sets y of p_[2].
        if (t.code >= 10 && t.code <= 33 && t.code % 10 <= 3) {
            int k = t.code % 10;
            if (k == 3) have3 = true;
            return coord(f, t, 10 + k, p_[k]);
        }
        if (t.code == 70) return shortint(f, t, invisible_);
        return false;
    });
    if (!have3) p_[3] = p_[2];   // a triangle repeats its third corner
    return es;
}
Acad::ErrorStatus AcDbFace::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbFace");
    // All four corners are always written, and 70 only when some edge is hidden.
    for (int k = 0; k < 4; ++k) f->writePoint3d(10 + k, p_[k]);
    if (invisible_) f->writeInt16(70, invisible_);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbFace::subTransformBy(const AcGeMatrix3d& m) {
    for (auto& p : p_) p.transformBy(m);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbFace::subGetGeomExtents(AcDbExtents& e) const {
    e = AcDbExtents();
    for (const auto& p : p_) e.addPoint(p);
    return Acad::eOk;
}
bool AcDbFace::subWorldDraw(AcGiWorldDraw* wd) {
    for (int i = 0; i < 4; ++i) {
        if (invisible_ & (1 << i)) continue;
        AcGePoint3d seg[2] = {p_[i], p_[(i + 1) % 4]};
        // Hidden and zero-length edges are skipped, so a triangle's repeated corner adds no edge.
        if (!seg[0].isEqualTo(seg[1])) wd->geometry().polyline(2, seg);
    }
    return true;
}

// --- SOLID ---------------------------------------------------------------------------------------

AcDbSolid::AcDbSolid(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3)
    : p_{p0, p1, p2, p3} {}
AcDbSolid::AcDbSolid(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2) : p_{p0, p1, p2, p2} {}
Acad::ErrorStatus AcDbSolid::getPointAt(std::uint16_t i, AcGePoint3d& p) const {
    if (i > 3) return Acad::eInvalidIndex;
    // Corners are stored in OCS and returned in world coordinates.
    p = ocs_to_wcs(p_[i], normal_);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSolid::setPointAt(std::uint16_t i, const AcGePoint3d& p) {
    if (i > 3) return Acad::eInvalidIndex;
    assertWriteEnabled();
    // The point is converted with the current normal, so set the normal first.
    p_[i] = wcs_to_ocs(p, normal_);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSolid::dxfInFields(AcDbDxfFiler* f) {
    bool have3 = false;
    Acad::ErrorStatus es = read_tags(this, f, [&](const DxfTag& t) {
        if (t.code >= 10 && t.code <= 33 && t.code % 10 <= 3) {
            int k = t.code % 10;
            if (k == 3) have3 = true;
            return coord(f, t, 10 + k, p_[k]);
        }
        if (t.code == 39) return real(f, t, thickness_);
        // Only the codes 210, 220 and 230 are read as the normal.
        if (t.code >= 210 && t.code <= 230 && t.code % 10 == 0) return coord(f, t, 210, normal_);
        return false;
    });
    if (!have3) p_[3] = p_[2];
    normal_.normalize();
    return es;
}
Acad::ErrorStatus AcDbSolid::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbTrace");
    for (int k = 0; k < 4; ++k) f->writePoint3d(10 + k, p_[k]);
    if (thickness_ != 0) f->writeDouble(39, thickness_);
    write_normal(f, normal_);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbSolid::subTransformBy(const AcGeMatrix3d& m) {
    AcGePoint3d w[4];
    // World corners are taken under the old normal before it is replaced.
    for (int i = 0; i < 4; ++i) w[i] = ocs_to_wcs(p_[i], normal_).transformBy(m);
    AcGeVector3d n = normal_;
    n.transformBy(m);
    if (n.isZeroLength()) return Acad::eNotApplicable;
    normal_ = n.normalize();
    for (int i = 0; i < 4; ++i) p_[i] = wcs_to_ocs(w[i], normal_);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSolid::subGetGeomExtents(AcDbExtents& e) const {
    e = AcDbExtents();
    for (const auto& p : p_) e.addPoint(ocs_to_wcs(p, normal_));
    return Acad::eOk;
}
bool AcDbSolid::subWorldDraw(AcGiWorldDraw* wd) {
    // Corners 2 and 3 are swapped so the outline runs 0, 1, 3, 2. When the last two coincide, only
    // three vertices are drawn.
    AcGePoint3d pts[4] = {ocs_to_wcs(p_[0], normal_), ocs_to_wcs(p_[1], normal_), ocs_to_wcs(p_[3], normal_),
                          ocs_to_wcs(p_[2], normal_)};
    wd->subEntityTraits().setFillType(kAcGiFillAlways);
    wd->geometry().polygon(pts[2].isEqualTo(pts[3]) ? 3 : 4, pts);
    wd->subEntityTraits().setFillType(kAcGiFillNever);
    return true;
}

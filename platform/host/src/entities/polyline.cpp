// LWPOLYLINE and the POLYLINE family (2D with fit curves, 3D, polyface mesh) with their vertices.
#include "entity_internal.h"

#include "../database_internal.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/gi.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace host_detail;

// Each class is registered with a parent class, a name and a factory lambda that makes an empty
// instance. The three vertex kinds share the name VERTEX, and the three polyline kinds share
// POLYLINE.
HOST_RX_DEFINE(AcDbPolyline, AcDbCurve, 0, 0, 0, L"LWPOLYLINE", nullptr, []() -> AcRxObject* { return new AcDbPolyline(); })
HOST_RX_DEFINE(AcDb2dVertex, AcDbEntity, 0, 0, 0, L"VERTEX", nullptr, []() -> AcRxObject* { return new AcDb2dVertex(); })
HOST_RX_DEFINE(AcDb2dPolyline, AcDbCurve, 0, 0, 0, L"POLYLINE", nullptr, []() -> AcRxObject* { return new AcDb2dPolyline(); })
HOST_RX_DEFINE(AcDb3dPolylineVertex, AcDbEntity, 0, 0, 0, L"VERTEX", nullptr, []() -> AcRxObject* { return new AcDb3dPolylineVertex(); })
HOST_RX_DEFINE(AcDb3dPolyline, AcDbCurve, 0, 0, 0, L"POLYLINE", nullptr, []() -> AcRxObject* { return new AcDb3dPolyline(); })
HOST_RX_DEFINE(AcDbPolyFaceMeshVertex, AcDbEntity, 0, 0, 0, L"VERTEX", nullptr, []() -> AcRxObject* { return new AcDbPolyFaceMeshVertex(); })
HOST_RX_DEFINE(AcDbFaceRecord, AcDbEntity, 0, 0, 0, L"VERTEX", nullptr, []() -> AcRxObject* { return new AcDbFaceRecord(); })
HOST_RX_DEFINE(AcDbPolyFaceMesh, AcDbEntity, 0, 0, 0, L"POLYLINE", nullptr, []() -> AcRxObject* { return new AcDbPolyFaceMesh(); })

HOST_DWG_VIA_DXF(AcDbPolyline)
HOST_DWG_VIA_DXF(AcDb2dVertex)
HOST_DWG_VIA_DXF(AcDb2dPolyline)
HOST_DWG_VIA_DXF(AcDb3dPolylineVertex)
HOST_DWG_VIA_DXF(AcDb3dPolyline)
HOST_DWG_VIA_DXF(AcDbPolyFaceMeshVertex)
HOST_DWG_VIA_DXF(AcDbFaceRecord)
HOST_DWG_VIA_DXF(AcDbPolyFaceMesh)

// --- bulges --------------------------------------------------------------------------------------

bool host_bulge_to_arc(const AcGePoint2d& p0, const AcGePoint2d& p1, double b, HostBulgeArc& arc) {
    // The centre lies on the chord's perpendicular bisector at signed offset h = (c/2)(1 -
    // b²)/(2b), on the left of p0→p1 when h is positive. E.g. c = 2 and b = 1 give h = 0: a half
    // circle centred on the midpoint, radius 1.
    double c = p0.distanceTo(p1);
    constexpr double kStraight = 1e-12;
    // Bulges smaller than 1e-12 and coincident ends count as straight; callers then use a segment.
    if (std::fabs(b) < kStraight || c <= 0) return false;
    AcGeVector2d d = (p1 - p0) * (1.0 / c);
    AcGeVector2d n(-d.y, d.x);
    double h = (c / 2) * (1 - b * b) / (2 * b);
    AcGePoint2d mid((p0.x + p1.x) / 2, (p0.y + p1.y) / 2);
    arc.center = mid + n * h;
    arc.radius = arc.center.distanceTo(p0);
    double a0 = std::atan2(p0.y - arc.center.y, p0.x - arc.center.x);
    double a1 = std::atan2(p1.y - arc.center.y, p1.x - arc.center.x);
    // Start and end are ordered so the arc always runs counter-clockwise from start to end: p0 to
    // p1 for a positive bulge, p1 to p0 for a negative one. Both come from atan2, so either may be
    // negative.
    if (b > 0) { arc.start = a0; arc.end = a1; }
    else { arc.start = a1; arc.end = a0; }
    return true;
}

// Signed area of a closed bulged outline: the shoelace sum over the chords, plus the circular
// segment each arc adds beyond its chord. The ring always wraps from the last point back to the
// first.
double host_bulged_area(const std::vector<AcGePoint2d>& pts, const std::vector<double>& bulges) {
    size_t n = pts.size();
    if (n < 2) return 0;
    double a = 0;
    for (size_t i = 0; i < n; ++i) {
        const AcGePoint2d& p = pts[i];
        const AcGePoint2d& q = pts[(i + 1) % n];
        a += p.x * q.y - q.x * p.y;
    }
    a /= 2;
    for (size_t i = 0; i < n && i < bulges.size(); ++i) {
        HostBulgeArc arc;
        if (!host_bulge_to_arc(pts[i], pts[(i + 1) % n], bulges[i], arc)) continue;
        // theta is the included angle, and r²/2·(θ - sin θ) is the segment's area; e.g. chord 2
        // with bulge 1 gives r 1, θ π and an area of π/2. It is added for positive bulges and
        // subtracted for negative ones.
        double theta = 4 * std::atan(std::fabs(bulges[i]));
        double seg = arc.radius * arc.radius / 2 * (theta - std::sin(theta));
        a += bulges[i] > 0 ? seg : -seg;
    }
    return a;
}

namespace {
/// Points of a bulged outline, arcs flattened to steps of at most `step` radians.
std::vector<AcGePoint2d> flatten(const std::vector<AcGePoint2d>& pts, const std::vector<double>& bulges, bool closed) {
    // Arcs are cut into chords of at most 5° each, with at least two per arc; e.g. a half circle
    // gets 36 chords, so 35 inner points.
    constexpr double kStep = kPi / 36;
    std::vector<AcGePoint2d> out;
    size_t n = pts.size();
    if (n == 0) return out;
    // Open outlines have one edge fewer; n ≥ 1 here, so n - 1 can't wrap.
    size_t segs = closed ? n : n - 1;
    out.push_back(pts[0]);
    for (size_t i = 0; i < segs; ++i) {
        const AcGePoint2d& p0 = pts[i];
        const AcGePoint2d& p1 = pts[(i + 1) % n];
        double b = i < bulges.size() ? bulges[i] : 0;
        HostBulgeArc arc;
        if (host_bulge_to_arc(p0, p1, b, arc)) {
            // 4·atan keeps the bulge's sign, so stepping from p0's angle follows the arc towards
            // p1, whichever order host_bulge_to_arc put start and end in.
            double theta = 4 * std::atan(b);   // signed sweep from p0
            int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(theta) / kStep)));
            double a0 = std::atan2(p0.y - arc.center.y, p0.x - arc.center.x);
            for (int k = 1; k < steps; ++k) {
                double a = a0 + theta * k / steps;
                out.emplace_back(arc.center.x + arc.radius * std::cos(a), arc.center.y + arc.radius * std::sin(a));
            }
        }
        // Each edge ends on the exact vertex rather than a computed arc point, so rounding never
        // moves a vertex.
        out.push_back(p1);
    }
    return out;
}
}  // namespace

// --- LWPOLYLINE ----------------------------------------------------------------------------------

Acad::ErrorStatus AcDbPolyline::addVertexAt(unsigned int index, const AcGePoint2d& pt, double bulge, double sw, double ew) {
    // Inserting at size() appends, and any higher index is refused. Negative widths are stored as
    // 0.
    if (index > verts_.size()) return Acad::eInvalidIndex;
    assertWriteEnabled();
    Vertex v{pt, bulge, sw < 0 ? 0 : sw, ew < 0 ? 0 : ew};
    verts_.insert(verts_.begin() + index, v);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::removeVertexAt(unsigned int index) {
    if (index >= verts_.size()) return Acad::eInvalidIndex;
    assertWriteEnabled();
    verts_.erase(verts_.begin() + index);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int i, AcGePoint2d& pt) const {
    if (i >= verts_.size()) return Acad::eInvalidIndex;
    pt = verts_[i].pt;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int i, AcGePoint3d& pt) const {
    if (i >= verts_.size()) return Acad::eInvalidIndex;
    // Vertices are kept in object coordinates; the 3D form puts them at the elevation and converts
    // them with the normal.
    pt = ocs_to_wcs(AcGePoint3d(verts_[i].pt.x, verts_[i].pt.y, elevation_), normal_);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::setPointAt(unsigned int i, const AcGePoint2d& pt) {
    if (i >= verts_.size()) return Acad::eInvalidIndex;
    assertWriteEnabled();
    verts_[i].pt = pt;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::getBulgeAt(unsigned int i, double& b) const {
    if (i >= verts_.size()) return Acad::eInvalidIndex;
    b = verts_[i].bulge;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::setBulgeAt(unsigned int i, double b) {
    if (i >= verts_.size()) return Acad::eInvalidIndex;
    assertWriteEnabled();
    verts_[i].bulge = b;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::getWidthsAt(unsigned int i, double& sw, double& ew) const {
    if (i >= verts_.size()) return Acad::eInvalidIndex;
    sw = verts_[i].sw;
    ew = verts_[i].ew;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::setWidthsAt(unsigned int i, double sw, double ew) {
    // Negative widths are refused here with eInvalidIndex, rather than clamped as in addVertexAt.
    if (i >= verts_.size() || sw < 0 || ew < 0) return Acad::eInvalidIndex;
    assertWriteEnabled();
    verts_[i].sw = sw;
    verts_[i].ew = ew;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::setConstantWidth(double w) {
    if (w < 0) return Acad::eInvalidInput;
    assertWriteEnabled();
    const_width_ = w;
    // Overwrites every vertex's own widths.
    for (auto& v : verts_) v.sw = v.ew = w;
    return Acad::eOk;
}
bool AcDbPolyline::isOnlyLines() const {
    return std::all_of(verts_.begin(), verts_.end(), [](const Vertex& v) { return v.bulge == 0; });
}
Acad::ErrorStatus AcDbPolyline::getStartPoint(AcGePoint3d& p) const {
    return verts_.empty() ? Acad::eDegenerateGeometry : getPointAt(0, p);
}
Acad::ErrorStatus AcDbPolyline::getEndPoint(AcGePoint3d& p) const {
    if (verts_.empty()) return Acad::eDegenerateGeometry;
    // A closed polyline ends where it starts.
    return getPointAt(closed_ ? 0 : numVerts() - 1, p);
}
// Walks the pieces, taking each one's length off dist until the piece holding the remainder is
// reached, then places the point a fraction t along it. An arc's length is |sweep|·r with r =
// chord/(2|sin(sweep/2)|); e.g. chord 2 and bulge 1 give sweep π, r 1 and length π. The point's x
// and y stay in object coordinates, with the elevation as z.
Acad::ErrorStatus AcDbPolyline::getPointAtDist(double dist, AcGePoint3d& point) const {
    // Written negated so that NaN is refused along with negative distances.
    if (verts_.empty() || !(dist >= 0)) return Acad::eInvalidInput;
    const unsigned n = numVerts(), pieces = closed_ ? n : n - 1;
    double left = dist, total = 0;
    for (unsigned i = 0; i < pieces; ++i) {
        const AcGePoint2d a = verts_[i].pt, b = verts_[(i + 1) % n].pt;
        const double chord = std::hypot(b.x - a.x, b.y - a.y), bulge = verts_[i].bulge;
        const double sweep = 4 * std::atan(bulge);   // signed included angle
        const double radius = bulge != 0 ? chord / (2 * std::fabs(std::sin(sweep / 2))) : 0;
        const double length = bulge != 0 ? std::fabs(sweep) * radius : chord;
        total += length;
        // The last piece is never skipped, so a distance just past the end is handled there.
        if (left > length && i + 1 < pieces) {
            left -= length;
            continue;
        }
        // An overshoot of a relative 1e-9 is accepted and clamped to the end point; anything
        // larger is out of range.
        if (left > length * (1 + 1e-9) + 1e-12) return Acad::eInvalidInput;
        const double t = length > 0 ? std::min(left, length) / length : 0;
        if (bulge == 0) {
            point.set(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, elevation_);
        } else {
            // Centre: from the chord's middle along its normal (left for positive bulges).
            const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2, nx = -(b.y - a.y) / chord, ny = (b.x - a.x) / chord;
            // h is the centre's offset from the chord's midpoint, r·cos(sweep/2), signed by the
            // bulge; bulge 1 gives cos(π/2) = 0, the midpoint itself.
            const double h = radius * std::cos(sweep / 2) * (sweep > 0 ? 1 : -1);
            const double cx = mx + nx * h, cy = my + ny * h;
            // The point's angle is the start vertex's angle plus the signed sweep times t, so
            // negative bulges turn clockwise.
            const double a0 = std::atan2(a.y - cy, a.x - cx) + sweep * t;
            point.set(cx + radius * std::cos(a0), cy + radius * std::sin(a0), elevation_);
        }
        return Acad::eOk;
    }
    (void)total;
    // Reached only when there are no pieces, i.e. a single vertex, where only distance 0 is valid.
    if (left > 1e-12) return Acad::eInvalidInput;
    point.set(verts_[0].pt.x, verts_[0].pt.y, elevation_);   // one vertex, distance 0
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::getArea(double& area) const {
    std::vector<AcGePoint2d> pts;
    std::vector<double> b;
    for (const auto& v : verts_) { pts.push_back(v.pt); b.push_back(v.bulge); }
    // host_bulged_area always joins the last vertex to the first, so an open polyline's closing
    // edge has its bulge cleared.
    if (!closed_ && !b.empty()) b.back() = 0;   // an open polyline is closed by a straight chord
    // The sign only tells the winding direction, so it is dropped.
    area = std::fabs(host_bulged_area(pts, b));
    return Acad::eOk;
}

// Reads the tags into a fresh vertex list. Code 10 starts a new vertex, and 20, 40, 41 and 42 fill
// in the latest one, failing when none has been started.
Acad::ErrorStatus AcDbPolyline::dxfInFields(AcDbDxfFiler* f) {
    verts_.clear();
    std::optional<std::int64_t> declared;
    bool have_const_width = false;
    Acad::ErrorStatus es = read_tags(this, f, [&](const DxfTag& t) {
        std::int16_t s;
        switch (t.code) {
        // The declared count is checked only after all tags are read.
        case 90: { std::int64_t n; if (!integer(f, t, n)) return false; declared = n; return true; }
        case 70:
            if (!shortint(f, t, s)) return false;
            // Bit 1 is the closed flag and bit 128 plinegen; other bits are not kept.
            closed_ = s & 1;
            plinegen_ = (s & 128) != 0;
            return true;
        case 43: have_const_width = true; return real(f, t, const_width_);
        case 38: return real(f, t, elevation_);
        case 39: return real(f, t, thickness_);
        // A new vertex starts with the constant width read so far, so a 43 tag sets the widths
        // only of vertices that come after it.
        case 10: verts_.emplace_back(); verts_.back().sw = verts_.back().ew = const_width_; return real(f, t, verts_.back().pt.x);
        case 20: return !verts_.empty() && real(f, t, verts_.back().pt.y);
        case 40: return !verts_.empty() && real(f, t, verts_.back().sw);
        case 41: return !verts_.empty() && real(f, t, verts_.back().ew);
        case 42: return !verts_.empty() && real(f, t, verts_.back().bulge);
        case 91: return true;   // vertex identifier
        case 210: case 220: case 230: return coord(f, t, 210, normal_);
        default: return false;
        }
    });
    (void)have_const_width;
    if (es != Acad::eOk) return es;
    // A missing or zero normal falls back to the Z axis.
    normal_.normalize();
    if (normal_.isZeroLength()) normal_ = AcGeVector3d::kZAxis;
    // A count that disagrees with the vertices read is reported through the filer, and the filer's
    // status is returned.
    if (declared && *declared != static_cast<std::int64_t>(verts_.size())) {
        f->setError(Acad::eInvalidDxfCode, L"LWPOLYLINE declares %lld vertices but has %zu",
                    static_cast<long long>(*declared), verts_.size());
        return f->filerStatus();
    }
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbPolyline");
    f->writeInt32(90, static_cast<std::int32_t>(verts_.size()));
    f->writeInt16(70, static_cast<std::int16_t>((closed_ ? 1 : 0) | (plinegen_ ? 128 : 0)));
    // A 43 tag is written only when every vertex has the constant width at both ends and that
    // width is non-zero. On reading, code 10 copies it back into each vertex.
    bool uniform = std::all_of(verts_.begin(), verts_.end(), [&](const Vertex& v) { return v.sw == const_width_ && v.ew == const_width_; });
    if (uniform && const_width_ != 0) f->writeDouble(43, const_width_);
    if (elevation_ != 0) f->writeDouble(38, elevation_);
    if (thickness_ != 0) f->writeDouble(39, thickness_);
    for (const auto& v : verts_) {
        f->writePoint2d(10, v.pt);
        // Per-vertex widths are written only when the widths aren't uniform, and then only for
        // vertices with a non-zero width.
        if (!uniform && (v.sw != 0 || v.ew != 0)) { f->writeDouble(40, v.sw); f->writeDouble(41, v.ew); }
        if (v.bulge != 0) f->writeDouble(42, v.bulge);
    }
    write_normal(f, normal_);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbPolyline::subTransformBy(const AcGeMatrix3d& m) {
    // Vertices go to world coordinates, are moved, and come back into the new plane.
    std::vector<AcGePoint3d> w;
    // getPointAt gives each vertex in world coordinates at the old elevation and normal, before
    // either changes.
    for (unsigned i = 0; i < numVerts(); ++i) { AcGePoint3d p; getPointAt(i, p); w.push_back(p.transformBy(m)); }
    AcGeVector3d n = normal_;
    n.transformBy(m);
    // A matrix that collapses the normal leaves the polyline untouched.
    if (n.isZeroLength()) return Acad::eNotApplicable;
    n.normalize();
    // A negative determinant mirrors the shape, which reverses each arc's turning direction, so
    // the bulge signs are flipped.
    bool mirror = m.det() < 0;
    normal_ = n;
    for (unsigned i = 0; i < numVerts(); ++i) {
        AcGePoint3d o = wcs_to_ocs(w[i], normal_);
        verts_[i].pt.set(o.x, o.y);
        // The elevation comes from the first vertex; a transform keeps the vertices on one plane,
        // so the others share it.
        if (i == 0) elevation_ = o.z;
        if (mirror) verts_[i].bulge = -verts_[i].bulge;
    }
    // Widths and thickness scale by the matrix's scale factor.
    double s = m.scale();
    thickness_ *= s;
    for (auto& v : verts_) { v.sw *= s; v.ew *= s; }
    const_width_ *= s;
    return Acad::eOk;
}
// Uses the flattened outline so arc bulges widen the box beyond the vertices. A thickness also
// adds each point's copy moved along the normal.
Acad::ErrorStatus AcDbPolyline::subGetGeomExtents(AcDbExtents& e) const {
    e = AcDbExtents();
    std::vector<AcGePoint2d> pts;
    std::vector<double> b;
    for (const auto& v : verts_) { pts.push_back(v.pt); b.push_back(v.bulge); }
    for (const auto& p : flatten(pts, b, closed_)) {
        AcGePoint3d w = ocs_to_wcs(AcGePoint3d(p.x, p.y, elevation_), normal_);
        e.addPoint(w);
        if (thickness_ != 0) e.addPoint(w + normal_ * thickness_);
    }
    // No vertices leave the extents empty, which gives eInvalidExtents.
    return e.is_empty() ? Acad::eInvalidExtents : Acad::eOk;
}
// Each piece becomes a new AcDbArc or AcDbLine appended to out, with this polyline's normal,
// thickness and properties.
Acad::ErrorStatus AcDbPolyline::subExplode(AcDbVoidPtrArray& out) const {
    size_t n = verts_.size();
    size_t segs = closed_ ? n : (n ? n - 1 : 0);
    for (size_t i = 0; i < segs; ++i) {
        const Vertex& a = verts_[i];
        const Vertex& b = verts_[(i + 1) % n];
        AcDbEntity* e = nullptr;
        HostBulgeArc arc;
        if (host_bulge_to_arc(a.pt, b.pt, a.bulge, arc)) {
            e = new AcDbArc(ocs_to_wcs(AcGePoint3d(arc.center.x, arc.center.y, elevation_), normal_), normal_, arc.radius,
                            arc.start < 0 ? arc.start + 2 * kPi : arc.start, arc.end < 0 ? arc.end + 2 * kPi : arc.end);
            static_cast<AcDbArc*>(e)->setThickness(thickness_);
        } else {
            AcGePoint3d p, q;
            // Straight pieces take their ends from getPointAt, which are already in world
            // coordinates.
            getPointAt(static_cast<unsigned>(i), p);
            getPointAt(static_cast<unsigned>((i + 1) % n), q);
            auto* l = new AcDbLine(p, q);
            l->setNormal(normal_);
            l->setThickness(thickness_);
            e = l;
        }
        e->setPropertiesFrom(this);
        out.append(e);
    }
    return Acad::eOk;
}
bool AcDbPolyline::subWorldDraw(AcGiWorldDraw* wd) {
    std::vector<AcGePoint2d> pts;
    std::vector<double> b;
    for (const auto& v : verts_) { pts.push_back(v.pt); b.push_back(v.bulge); }
    std::vector<AcGePoint3d> w;
    for (const auto& p : flatten(pts, b, closed_)) w.push_back(ocs_to_wcs(AcGePoint3d(p.x, p.y, elevation_), normal_));
    // An empty or one-vertex polyline draws nothing but still reports success.
    if (w.size() >= 2) wd->geometry().polyline(static_cast<std::uint32_t>(w.size()), w.data(), &normal_);
    return true;
}
// Builds an AcDb2dPolyline with one vertex per vertex here, at the elevation and with the same
// bulge and widths, and copies the extended data.
Acad::ErrorStatus AcDbPolyline::convertTo(AcDb2dPolyline*& out, bool transferId) const {
    out = new AcDb2dPolyline();
    out->setPropertiesFrom(this);
    out->setElevation(elevation_);
    out->setThickness(thickness_);
    out->setNormal(normal_);
    if (closed_) out->makeClosed();
    for (const auto& v : verts_)
        out->appendVertex(new AcDb2dVertex(AcGePoint3d(v.pt.x, v.pt.y, elevation_), v.bulge, v.sw, v.ew));

    // The xdata chain returned by xData is released once it has been set on the new polyline.
    if (resbuf* xd = xData()) { out->setXData(xd); acutRelRb(xd); }
    // Without transferId, or when this object has no stub, the new polyline is only returned in
    // out.
    if (transferId && host_stub()) {
        // The new polyline takes this one's slot, handle and owner; this one leaves the database.
        auto* self = const_cast<AcDbPolyline*>(this);
        AcDbStub* stub = self->host_stub();
        out->setOwnerId(ownerId());
        out->host_set_paper_space(host_in_paper_space());
        // The old object is closed and detached before the stub is pointed at the new one, so the
        // stub never refers to both. The new one is then attached and opened for write.
        self->host_force_closed();
        self->host_attach(nullptr);
        stub->object = out;
        out->host_attach(stub);
        out->host_open(AcDb::kForWrite);
        out->host_adopt_pending();
    }
    return Acad::eOk;
}

// --- VERTEX kinds --------------------------------------------------------------------------------

AcDb::Vertex2dType AcDb2dVertex::vertexType() const {
    // Bits are tested in order, so a vertex with both 16 and 8 set reads as a spline control
    // vertex.
    if (host_flags & 16) return AcDb::k2dSplineCtlVertex;
    if (host_flags & 8) return AcDb::k2dSplineFitVertex;
    if (host_flags & 1) return AcDb::k2dCurveFitVertex;
    return AcDb::k2dVertex;
}
Acad::ErrorStatus AcDb2dVertex::dxfInFields(AcDbDxfFiler* f) {
    return read_tags(this, f, [&](const DxfTag& t) {
        switch (t.code) {
        // Tags 10, 20 and 30 fill pos_ together through coord.
        case 10: case 20: case 30: return coord(f, t, 10, pos_);
        case 40: return real(f, t, sw_);
        case 41: return real(f, t, ew_);
        case 42: return real(f, t, bulge_);
        case 70: return shortint(f, t, host_flags);
        // Codes 50 and 91 are accepted and not kept.
        case 50: case 91: return true;
        default: return false;
        }
    });
}
Acad::ErrorStatus AcDb2dVertex::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbVertex");
    f->writeString(100, L"AcDb2dVertex");
    f->writePoint3d(10, pos_);
    if (sw_ != 0) f->writeDouble(40, sw_);
    if (ew_ != 0) f->writeDouble(41, ew_);
    if (bulge_ != 0) f->writeDouble(42, bulge_);
    // Flags are written as stored, including the 8 and 16 markers set by spline fitting.
    f->writeInt16(70, host_flags);
    return f->filerStatus();
}
Acad::ErrorStatus AcDb3dPolylineVertex::dxfInFields(AcDbDxfFiler* f) {
    return read_tags(this, f, [&](const DxfTag& t) {
        switch (t.code) {
        case 10: case 20: case 30: return coord(f, t, 10, pos_);
        case 70: return shortint(f, t, host_flags);
        default: return false;
        }
    });
}
Acad::ErrorStatus AcDb3dPolylineVertex::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbVertex");
    f->writeString(100, L"AcDb3dPolylineVertex");
    f->writePoint3d(10, pos_);
    // Bit 32 is always set on output, whatever host_flags holds.
    f->writeInt16(70, static_cast<std::int16_t>(host_flags | 32));
    return f->filerStatus();
}
Acad::ErrorStatus AcDbPolyFaceMeshVertex::dxfInFields(AcDbDxfFiler* f) {
    return read_tags(this, f, [&](const DxfTag& t) {
        switch (t.code) {
        case 10: case 20: case 30: return coord(f, t, 10, pos_);
        // The flags tag is read past, and 192 is always written instead.
        case 70: return true;
        default: return false;
        }
    });
}
Acad::ErrorStatus AcDbPolyFaceMeshVertex::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbVertex");
    f->writeString(100, L"AcDbPolyFaceMeshVertex");
    f->writePoint3d(10, pos_);
    f->writeInt16(70, 192);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbFaceRecord::getVertexAt(std::uint16_t i, std::int16_t& v) const {
    // Corners are 0 to 3. The stored value's sign carries edge visibility, so the index is
    // returned without it.
    if (i > 3) return Acad::eInvalidIndex;
    v = static_cast<std::int16_t>(std::abs(idx_[i]));
    return Acad::eOk;
}
Acad::ErrorStatus AcDbFaceRecord::setVertexAt(std::uint16_t i, std::int16_t v) {
    if (i > 3) return Acad::eInvalidIndex;
    assertWriteEnabled();
    // Stored as given, so a negative index marks the edge from this corner as hidden.
    idx_[i] = v;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbFaceRecord::isEdgeVisibleAt(std::uint16_t i, bool& vis) const {
    if (i > 3) return Acad::eInvalidIndex;
    // Only a positive index counts as visible, so an unused corner (0) reads as hidden.
    vis = idx_[i] > 0;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbFaceRecord::dxfInFields(AcDbDxfFiler* f) {
    return read_tags(this, f, [&](const DxfTag& t) {
        // Codes 71 to 74 fill the four corner indices; the point and flag tags are accepted and
        // ignored.
        if (t.code >= 71 && t.code <= 74) return shortint(f, t, idx_[t.code - 71]);
        return t.code == 10 || t.code == 20 || t.code == 30 || t.code == 70;
    });
}
Acad::ErrorStatus AcDbFaceRecord::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbFaceRecord");
    f->writePoint3d(10, AcGePoint3d::kOrigin);
    f->writeInt16(70, 128);
    for (int k = 0; k < 4; ++k)
        if (idx_[k] != 0) f->writeInt16(71 + k, idx_[k]);
    return f->filerStatus();
}

// --- 2D POLYLINE ---------------------------------------------------------------------------------

AcDb2dPolyline::AcDb2dPolyline(AcDb::Poly2dType type, const AcGePoint3dArray& vertices, double elevation,
                               bool closed, double sw, double ew, const AcGeDoubleArray* bulges)
    : elevation_(elevation), default_sw_(sw), default_ew_(ew) {
    // Bit 1 of flags_ marks the polyline closed.
    if (closed) flags_ |= 1;
    for (std::int32_t i = 0; i < vertices.length(); ++i) {
        AcGePoint3d p = vertices[i];
        // Every vertex is placed at the elevation, whatever z it came with.
        p.z = elevation;
        // bulges is optional and may be shorter than the vertex list; missing bulges are 0.
        double b = bulges && i < bulges->length() ? (*bulges)[i] : 0;
        appendVertex(new AcDb2dVertex(p, b, sw, ew));
    }
    // The type is applied only after all vertices exist, so a spline type fits through them.
    if (type != AcDb::k2dSimplePoly) setPolyType(type);
}
AcDb2dPolyline::~AcDb2dPolyline() = default;
Acad::ErrorStatus AcDb2dPolyline::appendVertex(AcDb2dVertex* v) { return host_append_child(this, v, nullptr); }
Acad::ErrorStatus AcDb2dPolyline::appendVertex(AcDbObjectId& id, AcDb2dVertex* v) { return host_append_child(this, v, &id); }
AcDb::Poly2dType AcDb2dPolyline::polyType() const {
    // Bit 2 marks a curve-fit polyline and bit 4 a spline. For a spline, curve_type_ 5 means
    // quadratic and any other value cubic.
    if (flags_ & 2) return AcDb::k2dFitCurvePoly;
    if (flags_ & 4) return curve_type_ == 5 ? AcDb::k2dQuadSplinePoly : AcDb::k2dCubicSplinePoly;
    return AcDb::k2dSimplePoly;
}
Acad::ErrorStatus AcDb2dPolyline::setPolyType(AcDb::Poly2dType t) {
    switch (t) {
    case AcDb::k2dSimplePoly: return straighten();
    // A segment count of 0 makes splineFit sample 8 points per span.
    case AcDb::k2dQuadSplinePoly: return splineFit(t, 0);
    case AcDb::k2dCubicSplinePoly: return splineFit(t, 0);
    case AcDb::k2dFitCurvePoly: return Acad::eNotImplementedYet;
    }
    return Acad::eInvalidInput;
}
// Works on both sets of children: those reached through child_ids_, and those still held in
// pending_.
Acad::ErrorStatus AcDb2dPolyline::straighten() {
    assertWriteEnabled();
    // Fit vertices go; control vertices become plain vertices again.
    std::vector<AcDbObjectId> keep;
    for (const AcDbObjectId& id : child_ids_) {
        auto* v = AcDb2dVertex::cast(id.isValid() ? id.stub()->object : nullptr);
        if (!v) continue;
        // Fit vertices (flag 8) in child_ids_ are force-closed, opened for write, erased and
        // closed. Pending ones are deleted directly.
        if (v->host_flags & 8) { v->host_force_closed(); v->host_open(AcDb::kForWrite); v->erase(); v->close(); continue; }
        v->host_flags &= ~16;
        keep.push_back(id);
    }
    child_ids_ = keep;
    std::vector<AcDbEntity*> kp;
    for (AcDbEntity* e : pending_) {
        auto* v = AcDb2dVertex::cast(e);
        if (v && (v->host_flags & 8)) { delete v; continue; }
        if (v) v->host_flags &= ~16;
        kp.push_back(e);
    }
    pending_ = kp;
    // Clears the fit and spline bits, leaving the closed bit alone.
    flags_ &= ~6;
    curve_type_ = 0;
    return Acad::eOk;
}
namespace {
/// Points of the uniform B-spline of `degree` through the control points `ctl`, `segs` per span:
/// closed curves wrap their control points, open ones are clamped (both end points included).
std::vector<AcGePoint3d> bspline_points(const std::vector<AcGePoint3d>& ctl, int degree, int segs, bool closed) {
    // A closed curve repeats its first degree control points so the last spans wrap round to the
    // start. Callers pass more than degree points.
    std::vector<AcGePoint3d> cp = ctl;
    if (closed)
        for (int i = 0; i < degree; ++i) cp.push_back(ctl[static_cast<size_t>(i)]);
    int n = static_cast<int>(cp.size());
    std::vector<double> knots;
    // Open knots are clamped: degree + 1 zeros, rising integers, then degree + 1 copies of n -
    // degree; e.g. 4 points and degree 3 give 0,0,0,0,1,1,1,1. Closed knots are simply 0, 1, 2, ….
    for (int i = 0; i < n + degree + 1; ++i) {
        if (closed) knots.push_back(i);
        else knots.push_back(i <= degree ? 0 : i >= n ? n - degree : i - degree);
    }
    // The curve runs from knot degree to knot n, which is n - degree spans, each sampled segs
    // times.
    double t0 = knots[static_cast<size_t>(degree)], t1 = knots[static_cast<size_t>(n)];
    int total = segs * (n - degree);
    // De Boor evaluation: find the span k with knots[k] ≤ t < knots[k+1], capped at n - 1 so that
    // t = t1 uses the last span. Then blend that span's degree + 1 control points in degree
    // rounds.
    auto eval = [&](double t) {
        int k = degree;
        while (k < n - 1 && t >= knots[static_cast<size_t>(k + 1)]) ++k;
        std::vector<AcGePoint3d> d(cp.begin() + (k - degree), cp.begin() + k + 1);
        for (int r = 1; r <= degree; ++r)
            for (int j = degree; j >= r; --j) {
                int i = k - degree + j;
                double den = knots[static_cast<size_t>(i + degree + 1 - r)] - knots[static_cast<size_t>(i)];
                // Zero-length knot intervals at the clamped ends blend with weight 0.
                double a = den == 0 ? 0 : (t - knots[static_cast<size_t>(i)]) / den;
                d[static_cast<size_t>(j)] = d[static_cast<size_t>(j - 1)] + (d[static_cast<size_t>(j)] - d[static_cast<size_t>(j - 1)]) * a;
            }
        return d[static_cast<size_t>(degree)];
    };
    std::vector<AcGePoint3d> out;
    // An open curve includes its end (total + 1 points, e.g. 9 for 4 points, degree 3 and 8
    // segments). A closed one stops one sample short, because its end repeats its start.
    const int last = closed ? total - 1 : total;
    for (int i = 0; i <= last; ++i) out.push_back(eval(t0 + (t1 - t0) * i / total));
    return out;
}
}  // namespace

Acad::ErrorStatus AcDb2dPolyline::splineFit() {
    // Type and segment count come from $SPLINETYPE and $SPLINESEGS of this object's database, or
    // of the working database when it has none. Without a database or the tags, a cubic with 8
    // segments per span is used.
    AcDbDatabase* db = database() ? database() : acdbHostApplicationServices()->workingDatabase();
    std::int64_t type = 6, segs = 8;
    if (db) {
        if (auto* v = db->host_header("$SPLINETYPE"); v && !v->tags.empty()) host_parse_int(v->tags[0].value, type);
        if (auto* v = db->host_header("$SPLINESEGS"); v && !v->tags.empty()) host_parse_int(v->tags[0].value, segs);
    }
    // Type 5 means quadratic; any other value means cubic.
    return splineFit(type == 5 ? AcDb::k2dQuadSplinePoly : AcDb::k2dCubicSplinePoly, static_cast<std::int16_t>(segs));
}
Acad::ErrorStatus AcDb2dPolyline::splineFit(AcDb::Poly2dType type, std::int16_t numSegs) {
    if (type != AcDb::k2dQuadSplinePoly && type != AcDb::k2dCubicSplinePoly) return Acad::eInvalidInput;
    // Earlier fit vertices are removed first so they don't become control points of the new fit.
    Acad::ErrorStatus es = straighten();
    if (es != Acad::eOk) return es;
    std::vector<AcGePoint3d> ctl;
    for (AcDbEntity* e : host_children())
        if (auto* v = AcDb2dVertex::cast(e)) ctl.push_back(v->position());
    int degree = type == AcDb::k2dQuadSplinePoly ? 2 : 3;
    // A spline of degree d needs more than d control points.
    if (static_cast<int>(ctl.size()) <= degree) return Acad::eDegenerateGeometry;
    const std::vector<AcGePoint3d> fitted = bspline_points(ctl, degree, numSegs > 0 ? numSegs : 8, isClosed());
    for (AcDbEntity* e : host_children())
        if (auto* v = AcDb2dVertex::cast(e)) v->host_flags |= 16;
    for (const AcGePoint3d& p : fitted) {
        auto* v = new AcDb2dVertex(p);
        v->host_flags = 8;
        v->setPropertiesFrom(this);
        // Each fit point becomes a new vertex flagged 8 with the polyline's properties. It is
        // closed once the append succeeds and it has a stub.
        if (host_append_child(this, v, nullptr) == Acad::eOk && v->host_stub()) v->close();
    }
    flags_ |= 4;
    curve_type_ = type == AcDb::k2dQuadSplinePoly ? 5 : 6;
    return Acad::eOk;
}
std::vector<AcGePoint3d> AcDb2dPolyline::host_drawn_points(std::vector<double>* bulges) const {
    std::vector<AcGePoint3d> out;
    // A spline-fitted polyline draws only its fit vertices. Otherwise only control vertices are
    // skipped, and every other vertex is drawn.
    bool fitted = (flags_ & 4) != 0;
    for (AcDbEntity* e : host_children()) {
        auto* v = AcDb2dVertex::cast(e);
        if (!v) continue;
        if (fitted ? !(v->host_flags & 8) : (v->host_flags & 16) != 0) continue;
        AcGePoint3d p = v->position();
        // Vertex z is replaced by the polyline's elevation before the conversion to world
        // coordinates.
        p.z = elevation_;
        out.push_back(ocs_to_wcs(p, normal_));
        // bulges is appended to in step with the points, so it lines up with the result only when
        // it starts empty.
        if (bulges) bulges->push_back(v->bulge());
    }
    return out;
}
Acad::ErrorStatus AcDb2dPolyline::getStartPoint(AcGePoint3d& p) const {
    auto pts = host_drawn_points();
    if (pts.empty()) return Acad::eDegenerateGeometry;
    p = pts.front();
    return Acad::eOk;
}
Acad::ErrorStatus AcDb2dPolyline::getEndPoint(AcGePoint3d& p) const {
    auto pts = host_drawn_points();
    if (pts.empty()) return Acad::eDegenerateGeometry;
    // A closed polyline ends on its first drawn point.
    p = isClosed() ? pts.front() : pts.back();
    return Acad::eOk;
}
Acad::ErrorStatus AcDb2dPolyline::dxfInFields(AcDbDxfFiler* f) {
    AcGePoint3d base;
    Acad::ErrorStatus es = read_tags(this, f, [&](const DxfTag& t) {
        switch (t.code) {
        case 10: case 20: case 30: return coord(f, t, 10, base);
        case 70: return shortint(f, t, flags_);
        case 75: return shortint(f, t, curve_type_);
        case 39: return real(f, t, thickness_);
        case 40: return real(f, t, default_sw_);
        case 41: return real(f, t, default_ew_);
        case 210: case 220: case 230: return coord(f, t, 210, normal_);
        // Codes 66 and 71 to 74 are accepted and not kept.
        case 66: case 71: case 72: case 73: case 74: return true;
        default: return false;
        }
    });
    // The base point contributes only its z, which becomes the elevation.
    elevation_ = base.z;
    normal_.normalize();
    if (normal_.isZeroLength()) normal_ = AcGeVector3d::kZAxis;
    return es;
}
Acad::ErrorStatus AcDb2dPolyline::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDb2dPolyline");
    // Code 66 is the DXF flag that vertex entities follow; it is always written as 1.
    f->writeInt16(66, 1);
    // Only the elevation is written in the base point; its x and y are 0.
    f->writePoint3d(10, AcGePoint3d(0, 0, elevation_));
    if (thickness_ != 0) f->writeDouble(39, thickness_);
    f->writeInt16(70, flags_);
    if (default_sw_ != 0) f->writeDouble(40, default_sw_);
    if (default_ew_ != 0) f->writeDouble(41, default_ew_);
    if (curve_type_) f->writeInt16(75, curve_type_);
    write_normal(f, normal_);
    return f->filerStatus();
}
Acad::ErrorStatus AcDb2dPolyline::subTransformBy(const AcGeMatrix3d& m) {
    auto kids = host_children();
    std::vector<AcGePoint3d> w;
    // Every child gets a slot in w, non-vertices a dummy point, so w stays indexed like kids.
    for (AcDbEntity* e : kids) {
        auto* v = AcDb2dVertex::cast(e);
        AcGePoint3d p = v ? v->position() : AcGePoint3d();
        p.z = elevation_;
        w.push_back(ocs_to_wcs(p, normal_).transformBy(m));
    }
    AcGeVector3d n = normal_;
    n.transformBy(m);
    if (n.isZeroLength()) return Acad::eNotApplicable;
    normal_ = n.normalize();
    // A negative determinant reverses each arc's direction, so the vertex bulges are negated
    // below.
    bool mirror = m.det() < 0;
    for (size_t i = 0; i < kids.size(); ++i) {
        auto* v = AcDb2dVertex::cast(kids[i]);
        if (!v) continue;
        AcGePoint3d o = wcs_to_ocs(w[i], normal_);
        // The elevation is set from each vertex in turn, so the last one's new z wins; a transform
        // keeps the vertices on one plane, so all share it.
        elevation_ = o.z;
        // Positions are stored with z 0 because the elevation holds the height.
        o.z = 0;
        change_child(v, [&](AcDb2dVertex* c) {
            c->setPosition(o);
            if (mirror) c->setBulge(-c->bulge());
        });
    }
    thickness_ *= m.scale();
    return Acad::eOk;
}
Acad::ErrorStatus AcDb2dPolyline::subGetGeomExtents(AcDbExtents& e) const {
    e = AcDbExtents();
    // Extents come from the drawn vertices.
    for (const auto& p : host_drawn_points()) e.addPoint(p);
    return e.is_empty() ? Acad::eInvalidExtents : Acad::eOk;
}
bool AcDb2dPolyline::subWorldDraw(AcGiWorldDraw* wd) {
    std::vector<double> b;
    auto pts = host_drawn_points(&b);
    std::vector<AcGePoint2d> o;
    // The points go back into object coordinates so flatten can expand bulges in 2D, and then
    // return to world coordinates at the elevation.
    for (const auto& p : pts) { AcGePoint3d q = wcs_to_ocs(p, normal_); o.emplace_back(q.x, q.y); }
    std::vector<AcGePoint3d> w;
    for (const auto& p : flatten(o, b, isClosed())) w.push_back(ocs_to_wcs(AcGePoint3d(p.x, p.y, elevation_), normal_));
    if (w.size() >= 2) wd->geometry().polyline(static_cast<std::uint32_t>(w.size()), w.data(), &normal_);
    return true;
}

// --- 3D POLYLINE ---------------------------------------------------------------------------------

AcDb3dPolyline::AcDb3dPolyline(AcDb::Poly3dType, const AcGePoint3dArray& vertices, bool closed) {
    // Bit 1 of flags_ marks the polyline closed; each point becomes a new vertex child.
    if (closed) flags_ |= 1;
    for (const auto& p : vertices) appendVertex(new AcDb3dPolylineVertex(p));
}
AcDb3dPolyline::~AcDb3dPolyline() = default;
Acad::ErrorStatus AcDb3dPolyline::appendVertex(AcDb3dPolylineVertex* v) { return host_append_child(this, v, nullptr); }
Acad::ErrorStatus AcDb3dPolyline::appendVertex(AcDbObjectId& id, AcDb3dPolylineVertex* v) { return host_append_child(this, v, &id); }
std::vector<AcGePoint3d> AcDb3dPolyline::host_points() const {
    std::vector<AcGePoint3d> out;
    for (AcDbEntity* e : host_children())
        if (auto* v = AcDb3dPolylineVertex::cast(e); v && !(v->host_flags & 16)) out.push_back(v->position());
    return out;
}
Acad::ErrorStatus AcDb3dPolyline::getStartPoint(AcGePoint3d& p) const {
    auto pts = host_points();
    if (pts.empty()) return Acad::eDegenerateGeometry;
    p = pts.front();
    return Acad::eOk;
}
Acad::ErrorStatus AcDb3dPolyline::getEndPoint(AcGePoint3d& p) const {
    auto pts = host_points();
    if (pts.empty()) return Acad::eDegenerateGeometry;
    p = isClosed() ? pts.front() : pts.back();
    return Acad::eOk;
}
Acad::ErrorStatus AcDb3dPolyline::convertToPolyType(AcDb::Poly3dType type) {
    assertWriteEnabled();
    std::vector<AcGePoint3d> ctl;
    std::vector<AcDbEntity*> fitted;
    for (AcDbEntity* e : host_children())
        if (auto* v = AcDb3dPolylineVertex::cast(e)) {
            if (v->host_flags & 8) fitted.push_back(v);
            else ctl.push_back(v->position());
        }
    // A polyline that already holds fit vertices is refused rather than refitted.
    if (!fitted.empty()) return Acad::eInvalidInput;   // already fitted
    // Asking for the simple type succeeds without any change.
    if (type == AcDb::k3dSimplePoly) return Acad::eOk;
    const int degree = type == AcDb::k3dQuadSplinePoly ? 2 : 3;
    if (static_cast<int>(ctl.size()) <= degree) return Acad::eDegenerateGeometry;
    for (AcDbEntity* e : host_children())
        if (auto* v = AcDb3dPolylineVertex::cast(e)) v->host_flags |= 16;
    for (const AcGePoint3d& p : bspline_points(ctl, degree, 8, isClosed())) {
        auto* v = new AcDb3dPolylineVertex(p);
        v->host_flags = 8;
        v->setPropertiesFrom(this);
        if (host_append_child(this, v, nullptr) == Acad::eOk && v->host_stub()) v->close();
    }
    flags_ |= 4;
    curve_type_ = degree == 2 ? 5 : 6;
    return Acad::eOk;
}
Acad::ErrorStatus AcDb3dPolyline::dxfInFields(AcDbDxfFiler* f) {
    return read_tags(this, f, [&](const DxfTag& t) {
        switch (t.code) {
        case 70: return shortint(f, t, flags_);
        case 75: return shortint(f, t, curve_type_);
        // Base point, normal and code 66 are accepted and ignored; the vertices carry all the
        // geometry.
        case 10: case 20: case 30: case 66: case 210: case 220: case 230: return true;
        default: return false;
        }
    });
}
Acad::ErrorStatus AcDb3dPolyline::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDb3dPolyline");
    f->writeInt16(66, 1);
    f->writePoint3d(10, AcGePoint3d::kOrigin);
    // Bit 8 is always set in the written flags.
    f->writeInt16(70, static_cast<std::int16_t>(flags_ | 8));
    if (curve_type_) f->writeInt16(75, curve_type_);
    return f->filerStatus();
}
Acad::ErrorStatus AcDb3dPolyline::subTransformBy(const AcGeMatrix3d& m) {
    // Every vertex, control or fitted, is moved, so both sets stay consistent.
    for (AcDbEntity* e : host_children())
        if (auto* v = AcDb3dPolylineVertex::cast(e))
            change_child(v, [&](AcDb3dPolylineVertex* c) { c->setPosition(c->position().transformBy(m)); });
    return Acad::eOk;
}
Acad::ErrorStatus AcDb3dPolyline::subGetGeomExtents(AcDbExtents& e) const {
    e = AcDbExtents();
    for (const auto& p : host_points()) e.addPoint(p);
    return e.is_empty() ? Acad::eInvalidExtents : Acad::eOk;
}
bool AcDb3dPolyline::subWorldDraw(AcGiWorldDraw* wd) {
    auto pts = host_points();
    // A closed polyline repeats its first point to draw the closing edge.
    if (isClosed() && !pts.empty()) pts.push_back(pts.front());
    if (pts.size() >= 2) wd->geometry().polyline(static_cast<std::uint32_t>(pts.size()), pts.data());
    return true;
}

// --- POLYFACE MESH -------------------------------------------------------------------------------

AcDbPolyFaceMesh::~AcDbPolyFaceMesh() = default;
// All vertices must come before the first face record; later ones are refused with
// eVertexAfterFace.
Acad::ErrorStatus AcDbPolyFaceMesh::appendVertex(AcDbPolyFaceMeshVertex* v) {
    // Vertices come before faces.
    for (AcDbEntity* e : host_children())
        if (AcDbFaceRecord::cast(e)) return Acad::eVertexAfterFace;
    return host_append_child(this, v, nullptr);
}
Acad::ErrorStatus AcDbPolyFaceMesh::appendFaceRecord(AcDbFaceRecord* f) {
    // Each corner index, with its sign removed, must not exceed the vertices appended so far. 0
    // marks an unused corner.
    std::int16_t nv = numVertices();
    for (std::uint16_t i = 0; i < 4; ++i) {
        std::int16_t k;
        f->getVertexAt(i, k);
        if (k > nv) return Acad::eInvalidFaceVertexIndex;
    }
    return host_append_child(this, f, nullptr);
}
std::int16_t AcDbPolyFaceMesh::numVertices() const {
    std::int16_t n = 0;
    // Each count walks all the children, so it costs time in proportion to their number.
    for (AcDbEntity* e : host_children()) n += AcDbPolyFaceMeshVertex::cast(e) ? 1 : 0;
    return n;
}
std::int16_t AcDbPolyFaceMesh::numFaces() const {
    std::int16_t n = 0;
    for (AcDbEntity* e : host_children()) n += AcDbFaceRecord::cast(e) ? 1 : 0;
    return n;
}
Acad::ErrorStatus AcDbPolyFaceMesh::dxfInFields(AcDbDxfFiler* f) {
    return read_tags(this, f, [&](const DxfTag& t) {
        switch (t.code) {
        // Header values are read past; the counts are always recomputed from the children.
        case 10: case 20: case 30: case 66: case 70: case 71: case 72: case 210: case 220: case 230: return true;
        default: return false;
        }
    });
}
Acad::ErrorStatus AcDbPolyFaceMesh::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbPolyFaceMesh");
    f->writeInt16(66, 1);
    f->writePoint3d(10, AcGePoint3d::kOrigin);
    // Flag 64 marks a polyface mesh, and codes 71 and 72 are counted from the children rather than
    // stored.
    f->writeInt16(70, 64);
    f->writeInt16(71, numVertices());
    f->writeInt16(72, numFaces());
    return f->filerStatus();
}
Acad::ErrorStatus AcDbPolyFaceMesh::subTransformBy(const AcGeMatrix3d& m) {
    for (AcDbEntity* e : host_children())
        if (auto* v = AcDbPolyFaceMeshVertex::cast(e))
            change_child(v, [&](AcDbPolyFaceMeshVertex* c) { c->setPosition(c->position().transformBy(m)); });
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyFaceMesh::subGetGeomExtents(AcDbExtents& e) const {
    e = AcDbExtents();
    // Only mesh vertices carry positions; face records add nothing to the extents.
    for (AcDbEntity* k : host_children())
        if (auto* v = AcDbPolyFaceMeshVertex::cast(k)) e.addPoint(v->position());
    return e.is_empty() ? Acad::eInvalidExtents : Acad::eOk;
}
bool AcDbPolyFaceMesh::subWorldDraw(AcGiWorldDraw* wd) {
    std::vector<AcGePoint3d> verts;
    std::vector<AcDbFaceRecord*> faces;
    for (AcDbEntity* k : host_children()) {
        if (auto* v = AcDbPolyFaceMeshVertex::cast(k)) verts.push_back(v->position());
        else if (auto* fr = AcDbFaceRecord::cast(k)) faces.push_back(fr);
    }
    for (AcDbFaceRecord* fr : faces) {
        std::int16_t idx[4];
        int n = 0;
        // n is one past the last used corner, so a triangle whose fourth corner is 0 gets three
        // edges, the third wrapping from corner 3 back to corner 1.
        for (std::uint16_t i = 0; i < 4; ++i) { fr->getVertexAt(i, idx[i]); if (idx[i] != 0) n = i + 1; }
        for (int i = 0; i < n; ++i) {
            bool vis;
            fr->isEdgeVisibleAt(static_cast<std::uint16_t>(i), vis);
            int a = idx[i], b = idx[(i + 1) % n];
            // Indices are 1-based into the mesh's vertices. Hidden edges and indices outside 1 to
            // the vertex count are skipped.
            if (!vis || a < 1 || b < 1 || a > static_cast<int>(verts.size()) || b > static_cast<int>(verts.size())) continue;
            AcGePoint3d seg[2] = {verts[static_cast<size_t>(a - 1)], verts[static_cast<size_t>(b - 1)]};
            wd->geometry().polyline(2, seg);
        }
    }
    return true;
}

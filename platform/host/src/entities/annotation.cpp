// LEADER and HATCH.
#include "entity_internal.h"

#include "../database_internal.h"
#include "platform/host/gi.h"

#include <cmath>

using namespace host_detail;

// Each class is tied to its DXF name and to a factory lambda that returns a new
// default-constructed object.
HOST_RX_DEFINE(AcDbLeader, AcDbCurve, 0, 0, 0, L"LEADER", nullptr, []() -> AcRxObject* { return new AcDbLeader(); })
HOST_RX_DEFINE(AcDbHatch, AcDbEntity, 0, 0, 0, L"HATCH", nullptr, []() -> AcRxObject* { return new AcDbHatch(); })
HOST_DWG_VIA_DXF(AcDbLeader)
HOST_DWG_VIA_DXF(AcDbHatch)

// --- LEADER --------------------------------------------------------------------------------------

bool AcDbLeader::setVertexAt(int i, const AcGePoint3d& p) {
    // The range check comes before assertWriteEnabled, so a bad index returns false without
    // reaching it.
    if (i < 0 || i >= numVertices()) return false;
    assertWriteEnabled();
    verts_[static_cast<size_t>(i)] = p;
    return true;
}
Acad::ErrorStatus AcDbLeader::getStartPoint(AcGePoint3d& p) const {
    // A leader without vertices has no start point. getEndPoint answers the same way.
    if (verts_.empty()) return Acad::eDegenerateGeometry;
    p = verts_.front();
    return Acad::eOk;
}
Acad::ErrorStatus AcDbLeader::getEndPoint(AcGePoint3d& p) const {
    if (verts_.empty()) return Acad::eDegenerateGeometry;
    p = verts_.back();
    return Acad::eOk;
}
// Earlier vertices and kept tags are cleared first, so reading again does not append to them.
Acad::ErrorStatus AcDbLeader::dxfInFields(AcDbDxfFiler* f) {
    verts_.clear();
    extra_.clear();
    // With no 71 tag, the arrow stays on.
    std::int16_t arrow = 1;
    Acad::ErrorStatus es = read_tags(this, f, [&](const DxfTag& t) {
        switch (t.code) {
        case 3: dimstyle_ = wide(t.value); return true;
        case 71: return shortint(f, t, arrow);
        case 72: return shortint(f, t, path_type_);
        case 73: return shortint(f, t, creation_);
        case 76: return true;   // vertex count: recomputed
        // Each 10 opens a new vertex, and 20 and 30 fill the newest one. A 20 or 30 before any 10
        // makes the callback return false.
        case 10: verts_.emplace_back(); return real(f, t, verts_.back().x);
        case 20: return !verts_.empty() && real(f, t, verts_.back().y);
        case 30: return !verts_.empty() && real(f, t, verts_.back().z);
        case 210: case 220: case 230: return coord(f, t, 210, normal_);
        // Unknown tags are kept in extra_ so that dxfOutFields can write them back.
        default: extra_.push_back(t); return true;
        }
    });
    arrow_ = arrow != 0;
    normal_.normalize();
    // A missing or zero normal becomes the Z axis.
    if (normal_.isZeroLength()) normal_ = AcGeVector3d::kZAxis;
    return es;
}
Acad::ErrorStatus AcDbLeader::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbLeader");
    f->writeString(3, dimstyle_);
    f->writeInt16(71, arrow_ ? 1 : 0);
    f->writeInt16(72, path_type_);
    f->writeInt16(73, creation_);
    // The count comes from verts_, so it always matches the 10 points that follow, whatever 76 was
    // read.
    f->writeInt16(76, static_cast<std::int16_t>(verts_.size()));
    for (const auto& p : verts_) f->writePoint3d(10, p);
    // Kept tags are echoed except groups 211, 212 and 213 together with their 2x and 3x
    // companions. Those nine codes are dropped.
    for (const DxfTag& t : extra_)
        if (t.code != 211 && t.code != 221 && t.code != 231 && t.code != 212 && t.code != 222 && t.code != 232 &&
            t.code != 213 && t.code != 223 && t.code != 233)
            f->writeTag(t);
    write_normal(f, normal_);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbLeader::subTransformBy(const AcGeMatrix3d& m) {
    for (auto& p : verts_) p.transformBy(m);
    // Vertices are world points and transform directly. The normal is renormalized because the
    // matrix may scale it.
    normal_.transformBy(m).normalize();
    return Acad::eOk;
}
Acad::ErrorStatus AcDbLeader::subGetGeomExtents(AcDbExtents& e) const {
    e = AcDbExtents();
    for (const auto& p : verts_) e.addPoint(p);
    // With no vertices the extents stay empty, and eInvalidExtents is returned.
    return e.is_empty() ? Acad::eInvalidExtents : Acad::eOk;
}
bool AcDbLeader::subWorldDraw(AcGiWorldDraw* wd) {
    if (verts_.size() >= 2) wd->geometry().polyline(static_cast<std::uint32_t>(verts_.size()), verts_.data());
    if (arrow_ && verts_.size() >= 2) {
        // A small filled arrow head, a fifth of the first segment long (at most 2.5 units).
        AcGeVector3d d = verts_[1] - verts_[0];
        // A first segment of 5 units gives a head 1 unit long. One of 20 units would give 4, which
        // is capped at 2.5. A zero-length first segment gives 0 and no head.
        double len = std::min(d.length() / 5, 2.5);
        if (len > 0) {
            d.normalize();
            // side lies in the leader's plane at right angles to the first segment and is len/6
            // long. The head is therefore len/3 wide, with its tip on the first vertex.
            AcGeVector3d side = normal_.crossProduct(d).normalize() * (len / 6);
            AcGePoint3d tri[3] = {verts_[0], verts_[0] + d * len + side, verts_[0] + d * len - side};
            wd->subEntityTraits().setFillType(kAcGiFillAlways);
            wd->geometry().polygon(3, tri);
            // Fill is switched off again so that geometry drawn afterwards is not filled.
            wd->subEntityTraits().setFillType(kAcGiFillNever);
        }
    }
    return true;
}

// --- HATCH ---------------------------------------------------------------------------------------

Acad::ErrorStatus AcDbHatch::setPattern(HatchPatternType type, const ACHAR* name) {
    // A null or empty name is rejected before assertWriteEnabled.
    if (!name || !*name) return Acad::eInvalidInput;
    assertWriteEnabled();
    pattern_type_ = static_cast<std::int16_t>(type);
    pattern_ = name;
    // Only the exact name SOLID turns solid fill on. Any other name turns it off.
    solid_ = pattern_ == L"SOLID";
    // The old pattern's line tags are dropped. dxfOutFields then writes a default line set for a
    // non-solid pattern.
    pattern_tags_.clear();
    return Acad::eOk;
}
Acad::ErrorStatus AcDbHatch::appendLoop(std::int32_t loopType, const AcGePoint2dArray& v, const AcGeDoubleArray& b) {
    if (v.length() < 2) return Acad::eInvalidInput;
    assertWriteEnabled();
    Loop l;
    // kPolyline is forced on because only polyline loops are stored.
    l.type = loopType | kPolyline;
    for (const auto& p : v) l.pts.push_back(p);
    // Bulges are padded with 0, or ignored beyond the point count. For example, 4 points with 2
    // bulges give b0, b1, 0, 0.
    for (std::int32_t i = 0; i < v.length(); ++i) l.bulges.push_back(i < b.length() ? b[i] : 0.0);
    loops_.push_back(l);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbHatch::getLoopAt(int i, std::int32_t& type, AcGePoint2dArray& v, AcGeDoubleArray& b) const {
    if (i < 0 || i >= numLoops()) return Acad::eInvalidIndex;
    const Loop& l = loops_[static_cast<size_t>(i)];
    type = l.type;
    // Both outputs are emptied first, so nothing from the caller's arrays remains.
    v.removeAll();
    b.removeAll();
    for (const auto& p : l.pts) v.append(p);
    for (double x : l.bulges) b.append(x);
    return Acad::eOk;
}

// Group order of a HATCH: 10 elevation point, 210, 2 pattern, 70 solid, 71 associative, 91 loop
// count, loops (92 type; polyline loops: 72 has-bulge, 73 closed, 93 count, 10/20[/42]; 97 source
// count and 330s), 75 style, 76 pattern type, [52 41 77 78 pattern lines], [47], 98 seed count
// and seeds, then gradient data. Loops other than polylines and associative hatches (which name
// their boundary objects) are not modelled: such a hatch is kept as read (the reader fails with
// eNotImplementedYet).
Acad::ErrorStatus AcDbHatch::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    loops_.clear();
    pattern_tags_.clear();
    tail_tags_.clear();
    AcGePoint3d elev;
    // Head runs up to 91, Loops up to 76, and Pattern up to the first 98. Tail is everything
    // after. Subclass markers (100) are skipped in every state.
    enum { Head, Loops, Pattern, Tail } state = Head;
    Loop* cur = nullptr;
    bool has_bulge = false;
    std::int64_t count = 0;
    while (const DxfTag* tp = f->next_tag()) {
        const DxfTag& t = *tp;
        std::int16_t s;
        if (t.code == 100) continue;
        if (state == Head) {
            switch (t.code) {
            case 10: case 20: case 30: if (!coord(f, t, 10, elev)) return f->filerStatus(); break;
            case 210: case 220: case 230: if (!coord(f, t, 210, normal_)) return f->filerStatus(); break;
            case 2: pattern_ = wide(t.value); break;
            case 70: if (!shortint(f, t, s)) return f->filerStatus(); solid_ = s != 0; break;
            case 71:
                if (!shortint(f, t, s)) return f->filerStatus();
                if (s != 0) return Acad::eNotImplementedYet;   // associative: kept as read
                break;
            // The 91 count itself is not read. Loops are counted by their 92 tags.
            case 91: state = Loops; break;
            // Other head tags go to host_read_common, and reading continues whatever it returns.
            default: if (!host_read_common(t)) {} break;
            }
            continue;
        }
        if (state == Loops) {
            switch (t.code) {
            case 92: {
                std::int64_t type;
                if (!integer(f, t, type)) return f->filerStatus();
                // A loop without the kPolyline bit stops the read with eNotImplementedYet.
                if (!(type & kPolyline)) return Acad::eNotImplementedYet;
                loops_.emplace_back();
                cur = &loops_.back();
                cur->type = static_cast<std::int32_t>(type);
                break;
            }
            case 72: if (!cur || !shortint(f, t, s)) return Acad::eBadDxfSequence; has_bulge = s != 0; break;
            case 73: if (!cur || !shortint(f, t, s)) return Acad::eBadDxfSequence; cur->closed = s != 0; break;
            // The 93 count is read, but the points come from the 10 tags.
            case 93: if (!integer(f, t, count)) return f->filerStatus(); break;
            // Each 10 also pushes a bulge of 0, so pts and bulges keep the same length. A
            // following 42 overwrites that bulge.
            case 10: if (!cur) return Acad::eBadDxfSequence; cur->pts.emplace_back(); cur->bulges.push_back(0); if (!real(f, t, cur->pts.back().x)) return f->filerStatus(); break;
            case 20: if (!cur || cur->pts.empty() || !real(f, t, cur->pts.back().y)) return Acad::eBadDxfSequence; break;
            case 42: if (!cur || cur->bulges.empty() || !real(f, t, cur->bulges.back())) return Acad::eBadDxfSequence; break;
            case 97: {   // source boundary objects: an associative hatch is kept as read
                std::int64_t sources;
                if (!integer(f, t, sources)) return f->filerStatus();
                if (sources > 0) return Acad::eNotImplementedYet;
                break;
            }
            case 75: if (!shortint(f, t, style_)) return f->filerStatus(); break;
            case 76: if (!shortint(f, t, pattern_type_)) return f->filerStatus(); state = Pattern; break;
            // Any other code inside the loops section stops the read with eNotImplementedYet.
            default: return Acad::eNotImplementedYet;
            }
            (void)has_bulge;
            continue;
        }
        // Pattern tags are kept verbatim. The first 98 and everything after it go to tail_tags_
        // and are later written back in the same order.
        if (state == Pattern && t.code != 98) { pattern_tags_.push_back(t); continue; }
        state = Tail;
        tail_tags_.push_back(t);
    }
    // Only the z of the 10 point is kept. dxfOutFields writes x and y as 0.
    elevation_ = elev.z;
    normal_.normalize();
    if (normal_.isZeroLength()) normal_ = AcGeVector3d::kZAxis;
    return f->filerStatus();
}
Acad::ErrorStatus AcDbHatch::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbHatch");
    f->writePoint3d(10, AcGePoint3d(0, 0, elevation_));
    f->writeVector3d(210, normal_);
    f->writeString(2, pattern_);
    f->writeInt16(70, solid_ ? 1 : 0);
    // Always 0, because associative hatches never load.
    f->writeInt16(71, 0);
    f->writeInt32(91, static_cast<std::int32_t>(loops_.size()));
    for (const Loop& l : loops_) {
        f->writeInt32(92, l.type | kPolyline);
        // 72 is recomputed: it is 1 if any bulge is non-zero, and then every point gets its 42.
        bool bulged = std::any_of(l.bulges.begin(), l.bulges.end(), [](double b) { return b != 0; });
        f->writeInt16(72, bulged ? 1 : 0);
        f->writeInt16(73, l.closed ? 1 : 0);
        f->writeInt32(93, static_cast<std::int32_t>(l.pts.size()));
        for (size_t i = 0; i < l.pts.size(); ++i) {
            f->writePoint2d(10, l.pts[i]);
            if (bulged) f->writeDouble(42, l.bulges[i]);
        }
        f->writeInt32(97, 0);
    }
    f->writeInt16(75, style_);
    f->writeInt16(76, pattern_type_);
    // A non-solid hatch without stored pattern lines gets a default: angle 0, scale 1, and 77 and
    // 78 set to 0.
    if (!solid_ && pattern_tags_.empty()) {
        f->writeDouble(52, 0.0);
        f->writeDouble(41, 1.0);
        f->writeInt16(77, 0);
        f->writeInt16(78, 0);
    }
    for (const DxfTag& t : pattern_tags_) f->writeTag(t);
    // An empty tail gets a zero 98 count. Otherwise the tail carries the 98 that was read.
    if (tail_tags_.empty()) f->writeInt32(98, 0);
    for (const DxfTag& t : tail_tags_) f->writeTag(t);
    return f->filerStatus();
}
// Points are stored in the OCS of normal_. Each point is lifted to world with the old normal,
// transformed, and projected into the OCS of n. For that reason normal_ is replaced only after the
// loop. A zero transformed normal returns eNotApplicable before anything changes.
Acad::ErrorStatus AcDbHatch::subTransformBy(const AcGeMatrix3d& m) {
    AcGeVector3d n = normal_;
    n.transformBy(m);
    if (n.isZeroLength()) return Acad::eNotApplicable;
    n.normalize();
    // A negative determinant reverses the turning direction, so every bulge changes sign.
    bool mirror = m.det() < 0;
    for (Loop& l : loops_)
        for (size_t i = 0; i < l.pts.size(); ++i) {
            AcGePoint3d w = ocs_to_wcs(AcGePoint3d(l.pts[i].x, l.pts[i].y, elevation_), normal_).transformBy(m);
            AcGePoint3d o = wcs_to_ocs(w, n);
            l.pts[i].set(o.x, o.y);
            if (mirror) l.bulges[i] = -l.bulges[i];
            // The elevation is taken from the new z of the first point.
            if (i == 0) elevation_ = o.z;
        }
    normal_ = n;
    return Acad::eOk;
}
// Only loop vertices are added; the arcs that bulges describe are not sampled.
Acad::ErrorStatus AcDbHatch::subGetGeomExtents(AcDbExtents& e) const {
    e = AcDbExtents();
    for (const Loop& l : loops_)
        for (const auto& p : l.pts) e.addPoint(ocs_to_wcs(AcGePoint3d(p.x, p.y, elevation_), normal_));
    return e.is_empty() ? Acad::eInvalidExtents : Acad::eOk;
}
bool AcDbHatch::subWorldDraw(AcGiWorldDraw* wd) {
    // All loops go into one shell face: the first outlines it, the others are holes.
    std::vector<AcGePoint3d> verts;
    std::vector<std::int32_t> faces;
    for (const Loop& l : loops_) {
        std::vector<AcGePoint3d> w;
        size_t n = l.pts.size();
        for (size_t i = 0; i < n; ++i) {
            const AcGePoint2d& p0 = l.pts[i];
            // The index wraps, so the last point joins the first and every loop closes.
            const AcGePoint2d& p1 = l.pts[(i + 1) % n];
            w.push_back(ocs_to_wcs(AcGePoint3d(p0.x, p0.y, elevation_), normal_));
            HostBulgeArc arc;
            if (host_bulge_to_arc(p0, p1, l.bulges[i], arc)) {
                // theta is the signed included angle. A bulge of 1 gives pi, a half circle, drawn
                // as 15 inner points at steps of pi/16. The arc's end point is added by the next
                // edge.
                double theta = 4 * std::atan(l.bulges[i]);
                double a0 = std::atan2(p0.y - arc.center.y, p0.x - arc.center.x);
                constexpr int kSteps = 16;
                for (int k = 1; k < kSteps; ++k) {
                    double a = a0 + theta * k / kSteps;
                    w.push_back(ocs_to_wcs(AcGePoint3d(arc.center.x + arc.radius * std::cos(a),
                                                       arc.center.y + arc.radius * std::sin(a), elevation_), normal_));
                }
            }
        }
        // Loops with fewer than three points are skipped and cannot become the outline.
        if (w.size() < 3) continue;
        // The first kept loop's count is positive and later counts are negative. A 4-point square
        // followed by a triangle gives 4,0,1,2,3,-3,4,5,6.
        faces.push_back(faces.empty() ? static_cast<std::int32_t>(w.size()) : -static_cast<std::int32_t>(w.size()));
        for (const auto& p : w) {
            faces.push_back(static_cast<std::int32_t>(verts.size()));
            verts.push_back(p);
        }
    }
    // Nothing is drawn when no loop has three points.
    if (faces.empty()) return true;
    wd->subEntityTraits().setFillType(solid_ ? kAcGiFillAlways : kAcGiFillNever);
    wd->geometry().shell(static_cast<std::uint32_t>(verts.size()), verts.data(), static_cast<std::uint32_t>(faces.size()), faces.data());
    wd->subEntityTraits().setFillType(kAcGiFillNever);
    return true;
}

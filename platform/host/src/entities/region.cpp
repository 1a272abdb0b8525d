// REGION: planar faces with booleans through Clipper, and their ACIS SAT text in DXF.
#include "platform/host/dbregion.h"

#include "entity_internal.h"
#include "platform/host/gi.h"
#include "platform/strfmt.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

using namespace host_detail;

HOST_RX_DEFINE(AcDbRegion, AcDbEntity, 0, 0, 0, L"REGION", nullptr, []() -> AcRxObject* { return new AcDbRegion(); })
HOST_DWG_VIA_DXF(AcDbRegion)

namespace {

using Loop = AcDbRegion::Loop;
using Face = AcDbRegion::Face;

double loop_area(const Loop& l) { return host_bulged_area(l.points, l.bulges); }

void reverse(Loop& l) {
    // Edge i runs from point i to i+1; reversed, the edge from i+1 to i keeps its arc by negating.
    size_t n = l.points.size();
    Loop r;
    for (size_t k = 0; k < n; ++k) {
        size_t i = (n - k) % n;
        r.points.push_back(l.points[i]);
        r.bulges.push_back(-l.bulges[(i + n - 1) % n]);
    }
    l = r;
}
void orient(Loop& l, bool ccw) {
    if ((loop_area(l) > 0) != ccw) reverse(l);
}

/// Vertices of a region closer than this are one point: the absolute tolerance that the SAT header
/// of a written region declares (its "9.9999999999999995e-007").
constexpr double kRegionResabs = 1e-6;

/// Drops every vertex of `l` that lies within `tol` of the vertex kept before it, round the loop,
/// so that no edge is shorter than `tol`; the short edge's bulge goes with it and the kept vertices
/// stay where they are. Clipper leaves such edges where two crossings of a union round to points
/// a hair apart. False when the loop keeps no area: fewer than two vertices, or fewer than three
/// joined by straight edges only.
bool drop_short_edges(Loop& l, double tol) {
    Loop kept;
    for (size_t i = 0; i < l.points.size(); ++i) {
        if (!kept.points.empty() && kept.points.back().distanceTo(l.points[i]) < tol) {
            kept.bulges.back() = l.bulges[i];   // the kept vertex's edge now runs on along edge i
            continue;
        }
        kept.points.push_back(l.points[i]);
        kept.bulges.push_back(l.bulges[i]);
    }
    while (kept.points.size() > 1 && kept.points.back().distanceTo(kept.points.front()) < tol) {
        kept.points.pop_back();
        kept.bulges.pop_back();
    }
    const bool straight = std::all_of(kept.bulges.begin(), kept.bulges.end(), [](double b) { return b == 0; });
    if (kept.points.size() < (straight ? 3u : 2u)) return false;
    l = std::move(kept);
    return true;
}

/// Points of a loop with arcs split so that the chord error stays below `tol`.
std::vector<AcGePoint2d> flatten(const Loop& l, double tol) {
    std::vector<AcGePoint2d> out;
    size_t n = l.points.size();
    for (size_t i = 0; i < n; ++i) {
        const AcGePoint2d& p0 = l.points[i];
        const AcGePoint2d& p1 = l.points[(i + 1) % n];
        out.push_back(p0);
        HostBulgeArc arc;
        if (!host_bulge_to_arc(p0, p1, l.bulges[i], arc)) continue;
        double theta = 4 * std::atan(l.bulges[i]);
        double step = 2 * std::acos(std::max(-1.0, std::min(1.0, 1 - tol / arc.radius)));
        int steps = std::clamp(static_cast<int>(std::ceil(std::fabs(theta) / std::max(step, 1e-3))), 2, 1024);
        double a0 = std::atan2(p0.y - arc.center.y, p0.x - arc.center.x);
        for (int k = 1; k < steps; ++k) {
            double a = a0 + theta * k / steps;
            out.emplace_back(arc.center.x + arc.radius * std::cos(a), arc.center.y + arc.radius * std::sin(a));
        }
    }
    return out;
}

// Corners sharper than 2 asin(1 / limit), about 0.1 degree, lose their tip to the opening and closing.
constexpr double kOpeningMiterLimit = 1000;

bool has_arcs(const std::vector<Face>& faces) {
    auto bulged = [](const Loop& l) {
        return std::any_of(l.bulges.begin(), l.bulges.end(), [](double b) { return b != 0; });
    };
    return std::any_of(faces.begin(), faces.end(), [&](const Face& f) {
        return bulged(f.outer) || std::any_of(f.holes.begin(), f.holes.end(), bulged);
    });
}

/// Whether a result of Clipper has a loop narrower than `width` on average (twice its area below
/// `width` times its perimeter) or a loop that passes one point twice (a spur or a pinch).
bool needs_cleaning(const ClipperLib::Paths& paths, double width) {
    for (const ClipperLib::Path& path : paths) {
        double perimeter = 0;
        for (std::size_t i = 0; i < path.size(); ++i) {
            const ClipperLib::IntPoint& a = path[i];
            const ClipperLib::IntPoint& b = path[(i + 1) % path.size()];
            perimeter += std::hypot(static_cast<double>(b.X - a.X), static_cast<double>(b.Y - a.Y));
        }
        if (2 * std::fabs(ClipperLib::Area(path)) < width * perimeter) return true;
        std::vector<std::pair<ClipperLib::cInt, ClipperLib::cInt>> points;
        for (const ClipperLib::IntPoint& p : path) points.emplace_back(p.X, p.Y);
        std::sort(points.begin(), points.end());
        if (std::adjacent_find(points.begin(), points.end()) != points.end()) return true;
    }
    return false;
}

/// The larger side of the box of the faces' vertices; 0 without faces.
double span_of(const std::vector<Face>& faces) {
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (const Face& f : faces)
        for (const auto& p : f.outer.points) {
            lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
            lo[1] = std::min(lo[1], p.y), hi[1] = std::max(hi[1], p.y);
        }
    return hi[0] < lo[0] ? 0 : std::max(hi[0] - lo[0], hi[1] - lo[1]);
}

double max_abs(const std::vector<Face>& faces) {
    double m = 1;
    for (const Face& f : faces) {
        for (const auto& p : f.outer.points) m = std::max({m, std::fabs(p.x), std::fabs(p.y)});
    }
    return m;
}

}  // namespace

void AcDbRegion::host_set(const AcGeVector3d& normal, double elevation, std::vector<Face> faces) {
    normal_ = normal.normal();
    elevation_ = elevation;
    faces_.clear();
    for (Face& f : faces) {
        if (!drop_short_edges(f.outer, kRegionResabs)) continue;
        std::erase_if(f.holes, [](Loop& h) { return !drop_short_edges(h, kRegionResabs); });
        orient(f.outer, true);
        for (Loop& h : f.holes) orient(h, false);
        faces_.push_back(std::move(f));
    }
}

Acad::ErrorStatus AcDbRegion::createFromCurves(const AcDbVoidPtrArray& curves, AcDbVoidPtrArray& regions) {
    for (void* p : curves) {
        auto* e = static_cast<AcDbEntity*>(p);
        Loop loop;
        AcGeVector3d n = AcGeVector3d::kZAxis;
        double elev = 0;
        if (auto* pl = AcDbPolyline::cast(e)) {
            if (!pl->isClosed() || pl->numVerts() < 2) return Acad::eInvalidInput;
            for (unsigned i = 0; i < pl->numVerts(); ++i) {
                AcGePoint2d q;
                double b;
                pl->getPointAt(i, q);
                pl->getBulgeAt(i, b);
                loop.points.push_back(q);
                loop.bulges.push_back(b);
            }
            n = pl->normal();
            elev = pl->elevation();
        } else if (auto* c = AcDbCircle::cast(e)) {
            n = c->normal();
            AcGePoint3d o = wcs_to_ocs(c->center(), n);
            elev = o.z;
            loop.points = {AcGePoint2d(o.x - c->radius(), o.y), AcGePoint2d(o.x + c->radius(), o.y)};
            loop.bulges = {1.0, 1.0};   // two half circles
        } else if (auto* p2 = AcDb2dPolyline::cast(e)) {
            if (!p2->isClosed()) return Acad::eInvalidInput;
            std::vector<double> b;
            auto pts = p2->host_drawn_points(&b);
            n = p2->normal();
            elev = p2->elevation();
            for (size_t i = 0; i < pts.size(); ++i) {
                AcGePoint3d o = wcs_to_ocs(pts[i], n);
                loop.points.emplace_back(o.x, o.y);
                loop.bulges.push_back(p2->polyType() == AcDb::k2dSimplePoly ? b[i] : 0.0);
            }
        } else {
            return Acad::eInvalidInput;
        }
        if (loop.points.size() < 2 || std::fabs(loop_area(loop)) <= 0) return Acad::eDegenerateGeometry;
        auto* r = new AcDbRegion();
        r->setPropertiesFrom(e);
        r->host_set(n, elev, {Face{loop, {}}});
        regions.append(r);
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbRegion::booleanOper(AcDb::BoolOperType op, AcDbRegion* other) {
    if (!other) return Acad::eNullEntityPointer;
    if (other == this) return Acad::eInvalidInput;
    constexpr double kPlaneTol = 1e-9;
    std::vector<Face> theirs = other->faces_;
    if (!other->isNull() && !isNull()) {
        if (!normal_.isParallelTo(other->normal_)) return Acad::eInvalidInput;
        bool flipped = normal_.dotProduct(other->normal_) < 0;
        double their_elev = flipped ? -other->elevation_ : other->elevation_;
        if (std::fabs(their_elev - elevation_) > kPlaneTol * std::max(1.0, std::fabs(elevation_))) return Acad::eInvalidInput;
        if (flipped || !normal_.isEqualTo(other->normal_)) {
            // Bring their loops into our plane coordinates.
            for (Face& f : theirs) {
                auto conv = [&](Loop& l) {
                    for (auto& p : l.points) {
                        AcGePoint3d w = ocs_to_wcs(AcGePoint3d(p.x, p.y, other->elevation_), other->normal_);
                        AcGePoint3d o = wcs_to_ocs(w, normal_);
                        p.set(o.x, o.y);
                    }
                    if (flipped) for (double& b : l.bulges) b = -b;
                };
                conv(f.outer);
                for (Loop& h : f.holes) conv(h);
                orient(f.outer, true);
                for (Loop& h : f.holes) orient(h, false);
            }
        }
    }
    if (isNull() && !other->isNull()) { normal_ = other->normal_; elevation_ = other->elevation_; }
    assertWriteEnabled();

    double extent = std::max(max_abs(faces_), max_abs(theirs));
    // Integer coordinates for Clipper: about 1e15 units across the drawing's extent.
    double scale = 1e15 / extent;
    // Arcs are flattened to within a millionth of the operands' size (not of their distance from
    // the origin: a site in survey coordinates keeps its detail).
    const double span = std::max(span_of(faces_), span_of(theirs));
    double tol = (span > 0 ? span : extent) * 1e-6;
    auto to_paths = [&](const std::vector<Face>& faces) {
        ClipperLib::Paths paths;
        for (const Face& f : faces) {
            for (const Loop* l = &f.outer; l; ) {
                ClipperLib::Path path;
                for (const auto& p : flatten(*l, tol))
                    path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(p.x * scale)),
                                      static_cast<ClipperLib::cInt>(std::llround(p.y * scale)));
                paths.push_back(std::move(path));
                l = nullptr;
            }
            for (const Loop& h : f.holes) {
                ClipperLib::Path path;
                for (const auto& p : flatten(h, tol))
                    path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(p.x * scale)),
                                      static_cast<ClipperLib::cInt>(std::llround(p.y * scale)));
                paths.push_back(std::move(path));
            }
        }
        return paths;
    };
    ClipperLib::Clipper clipper;
    clipper.AddPaths(to_paths(faces_), ClipperLib::ptSubject, true);
    clipper.AddPaths(to_paths(theirs), ClipperLib::ptClip, true);
    ClipperLib::ClipType type = op == AcDb::kBoolUnite ? ClipperLib::ctUnion
                              : op == AcDb::kBoolIntersect ? ClipperLib::ctIntersection : ClipperLib::ctDifference;
    ClipperLib::PolyTree tree;
    if (!clipper.Execute(type, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero)) return Acad::eInvalidInput;
    ClipperLib::Paths solution;
    ClipperLib::PolyTreeToPaths(tree, solution);
    if (has_arcs(faces_) || has_arcs(theirs) || needs_cleaning(solution, tol * scale)) {
        // The same arc flattened twice (a building's wall in its shadow and in its section) gives
        // two chord chains up to `tol` apart, and the operation leaves slivers, zero-width spurs
        // and cracks between them where an exact operation would leave nothing; so do edges that
        // meet again after an earlier operation flattened them. An opening then a closing by `tol`
        // (shrink, grow twice as far, shrink back) takes away every part and every gap narrower
        // than twice that, and gives the rest back.
        ClipperLib::Paths shrunk, grown;
        ClipperLib::ClipperOffset shrink(kOpeningMiterLimit), grow(kOpeningMiterLimit), back(kOpeningMiterLimit);
        shrink.AddPaths(solution, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        shrink.Execute(shrunk, -tol * scale);
        grow.AddPaths(shrunk, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        grow.Execute(grown, 2 * tol * scale);
        back.AddPaths(grown, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        back.Execute(tree, -tol * scale);
    }
    std::vector<Face> result;
    auto to_loop = [&](const ClipperLib::Path& path) {
        Loop l;
        for (const auto& q : path) l.points.emplace_back(static_cast<double>(q.X) / scale, static_cast<double>(q.Y) / scale);
        l.bulges.assign(l.points.size(), 0.0);
        return l;
    };
    for (ClipperLib::PolyNode* node = tree.GetFirst(); node; node = node->GetNext()) {
        if (node->IsHole() || node->Contour.size() < 3) continue;
        Face f{to_loop(node->Contour), {}};
        for (ClipperLib::PolyNode* hole : node->Childs)
            if (hole->IsHole() && hole->Contour.size() >= 3) f.holes.push_back(to_loop(hole->Contour));
        result.push_back(std::move(f));
    }
    host_set(normal_, elevation_, std::move(result));
    other->assertWriteEnabled();
    other->faces_.clear();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbRegion::getArea(double& area) const {
    area = 0;
    for (const Face& f : faces_) {
        area += std::fabs(loop_area(f.outer));
        for (const Loop& h : f.holes) area -= std::fabs(loop_area(h));
    }
    return Acad::eOk;
}
Acad::ErrorStatus AcDbRegion::getPerimeter(double& perimeter) const {
    perimeter = 0;
    auto add = [&](const Loop& l) {
        size_t n = l.points.size();
        for (size_t i = 0; i < n; ++i) {
            const AcGePoint2d& a = l.points[i];
            const AcGePoint2d& b = l.points[(i + 1) % n];
            HostBulgeArc arc;
            if (host_bulge_to_arc(a, b, l.bulges[i], arc)) perimeter += arc.radius * 4 * std::fabs(std::atan(l.bulges[i]));
            else perimeter += a.distanceTo(b);
        }
    };
    for (const Face& f : faces_) {
        add(f.outer);
        for (const Loop& h : f.holes) add(h);
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbRegion::subTransformBy(const AcGeMatrix3d& m) {
    if (!m.isUniScaledOrtho()) return Acad::eNotApplicable;
    AcGeVector3d n = normal_;
    n.transformBy(m);
    n.normalize();
    bool mirror = m.det() < 0;
    AcGePoint3d origin = ocs_to_wcs(AcGePoint3d(0, 0, elevation_), normal_).transformBy(m);
    double elev = wcs_to_ocs(origin, n).z;
    auto conv = [&](Loop& l) {
        for (auto& p : l.points) {
            AcGePoint3d w = ocs_to_wcs(AcGePoint3d(p.x, p.y, elevation_), normal_).transformBy(m);
            AcGePoint3d o = wcs_to_ocs(w, n);
            p.set(o.x, o.y);
        }
        if (mirror) for (double& b : l.bulges) b = -b;
    };
    for (Face& f : faces_) {
        conv(f.outer);
        for (Loop& h : f.holes) conv(h);
    }
    host_set(n, elev, std::move(faces_));
    return Acad::eOk;
}
Acad::ErrorStatus AcDbRegion::subGetGeomExtents(AcDbExtents& e) const {
    e = AcDbExtents();
    for (const Face& f : faces_)
        for (const auto& p : flatten(f.outer, 1e-6 * max_abs(faces_))) e.addPoint(ocs_to_wcs(AcGePoint3d(p.x, p.y, elevation_), normal_));
    return e.is_empty() ? Acad::eInvalidExtents : Acad::eOk;
}
Acad::ErrorStatus AcDbRegion::subExplode(AcDbVoidPtrArray& out) const {
    auto emit = [&](const Loop& l) {
        auto* pl = new AcDbPolyline();
        for (size_t i = 0; i < l.points.size(); ++i) pl->addVertexAt(static_cast<unsigned>(i), l.points[i], l.bulges[i]);
        pl->setClosed(true);
        pl->setNormal(normal_);
        pl->setElevation(elevation_);
        pl->setPropertiesFrom(this);
        out.append(pl);
    };
    for (const Face& f : faces_) {
        emit(f.outer);
        for (const Loop& h : f.holes) emit(h);
    }
    return Acad::eOk;
}
bool AcDbRegion::subWorldDraw(AcGiWorldDraw* wd) {
    double tol = 1e-3 * max_abs(faces_);
    for (const Face& f : faces_) {
        auto draw = [&](const Loop& l) {
            std::vector<AcGePoint3d> w;
            for (const auto& p : flatten(l, tol)) w.push_back(ocs_to_wcs(AcGePoint3d(p.x, p.y, elevation_), normal_));
            if (!w.empty()) w.push_back(w.front());
            if (w.size() >= 3) wd->geometry().polyline(static_cast<std::uint32_t>(w.size()), w.data(), &normal_);
        };
        draw(f.outer);
        for (const Loop& h : f.holes) draw(h);
    }
    return true;
}

// --- ACIS SAT ------------------------------------------------------------------------------------
//
// A region is written as one body with one lump and one shell holding a face per outer loop. Each
// face lies on a plane-surface and has its loops (outer first); each loop is a ring of coedges,
// each coedge refers to its own edge between two vertices, and each edge to a straight-curve or,
// for arcs, an ellipse-curve with ratio 1. References are "$n" record indexes, "$-1" none.

namespace {

std::string num(double v) {
    if (v == 0) v = 0;
    return platform::strf("%.17g", v);
}
std::string ref(int i) { return "$" + std::to_string(i); }

/// DXF stores SAT lines "encrypted": each printable character c becomes 159 - c, spaces stay, and
/// the '^' that 'A' becomes is followed by a space (as a caret escape would be).
std::string sat_encode(const std::string& s) {
    std::string out;
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (c == ' ') { out += ' '; continue; }
        if (c < 33 || c > 126) { out += ch; continue; }
        out += static_cast<char>(159 - c);
        if (ch == 'A') out += ' ';
    }
    return out;
}
std::string sat_decode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c == ' ') { out += ' '; continue; }
        if (c < 33 || c > 126) { out += s[i]; continue; }
        out += static_cast<char>(159 - c);
        if (c == '^' && i + 1 < s.size() && s[i + 1] == ' ') ++i;
    }
    return out;
}

}  // namespace

std::vector<std::string> AcDbRegion::host_sat() const {
    std::vector<std::string> rec;
    // Indexes: 0 body, 1 lump, 2 shell, then per face its records.
    rec.resize(3);
    AcGeVector3d xdir = host_ocs_x_axis(normal_);
    AcGePoint3d origin = ocs_to_wcs(AcGePoint3d(0, 0, elevation_), normal_);
    auto w = [&](const AcGePoint2d& p) { return ocs_to_wcs(AcGePoint3d(p.x, p.y, elevation_), normal_); };
    auto p3 = [&](const AcGePoint3d& p) { return num(p.x) + " " + num(p.y) + " " + num(p.z); };
    auto v3 = [&](const AcGeVector3d& v) { return num(v.x) + " " + num(v.y) + " " + num(v.z); };
    std::vector<int> face_index;
    int first_face = faces_.empty() ? -1 : 3;
    for (size_t fi = 0; fi < faces_.size(); ++fi) {
        const Face& f = faces_[fi];
        int face = static_cast<int>(rec.size());
        int surface = face + 1;
        rec.resize(rec.size() + 2);
        std::vector<const Loop*> loops{&f.outer};
        for (const Loop& h : f.holes) loops.push_back(&h);
        std::vector<int> loop_idx;
        for (size_t li = 0; li < loops.size(); ++li) {
            loop_idx.push_back(static_cast<int>(rec.size()));
            rec.emplace_back();
        }
        for (size_t li = 0; li < loops.size(); ++li) {
            const Loop& l = *loops[li];
            size_t n = l.points.size();
            // Per edge: coedge, edge, curve; per vertex: vertex, point.
            int base = static_cast<int>(rec.size());
            auto coedge = [&](size_t i) { return base + static_cast<int>(3 * (i % n)); };
            int vbase = base + static_cast<int>(3 * n);
            auto vertex = [&](size_t i) { return vbase + static_cast<int>(2 * (i % n)); };
            rec.resize(rec.size() + 5 * n);
            for (size_t i = 0; i < n; ++i) {
                AcGePoint3d a = w(l.points[i]), b = w(l.points[(i + 1) % n]);
                int ce = coedge(i), ed = ce + 1, cu = ce + 2;
                rec[static_cast<size_t>(ce)] = "coedge $-1 -1 $-1 " + ref(coedge(i + 1)) + " " + ref(coedge(i + n - 1)) +
                                               " $-1 " + ref(ed) + " forward " + ref(loop_idx[li]) + " $-1 #";
                HostBulgeArc arc;
                double p0 = 0, p1 = a.distanceTo(b);
                if (host_bulge_to_arc(l.points[i], l.points[(i + 1) % n], l.bulges[i], arc)) {
                    // Counter-clockwise about the curve normal from the start to the end point.
                    AcGeVector3d cn = l.bulges[i] > 0 ? normal_ : -normal_;
                    AcGePoint3d c = w(arc.center);
                    AcGeVector3d major = a - c;
                    double sweep = 4 * std::fabs(std::atan(l.bulges[i]));
                    p0 = 0;
                    p1 = sweep;
                    rec[static_cast<size_t>(cu)] = "ellipse-curve $-1 -1 $-1 " + p3(c) + " " + v3(cn) + " " + v3(major) + " 1 I I #";
                } else {
                    AcGeVector3d d = (b - a).normalize();
                    rec[static_cast<size_t>(cu)] = "straight-curve $-1 -1 $-1 " + p3(a) + " " + v3(d) + " I I #";
                }
                rec[static_cast<size_t>(ed)] = "edge $-1 -1 $-1 " + ref(vertex(i)) + " " + num(p0) + " " + ref(vertex(i + 1)) + " " +
                                               num(p1) + " " + ref(ce) + " " + ref(cu) + " forward @7 unknown #";
                rec[static_cast<size_t>(vertex(i))] = "vertex $-1 -1 $-1 " + ref(ed) + " " + ref(vertex(i) + 1) + " #";
                rec[static_cast<size_t>(vertex(i) + 1)] = "point $-1 -1 $-1 " + p3(a) + " #";
            }
            int next_loop = li + 1 < loops.size() ? loop_idx[li + 1] : -1;
            rec[static_cast<size_t>(loop_idx[li])] = "loop $-1 -1 $-1 " + ref(next_loop) + " " + ref(coedge(0)) + " " + ref(face) + " #";
        }
        face_index.push_back(face);
        rec[static_cast<size_t>(surface)] = "plane-surface $-1 -1 $-1 " + p3(origin) + " " + v3(normal_) + " " + v3(xdir) +
                                            " forward_v I I I I #";
    }
    for (size_t fi = 0; fi < face_index.size(); ++fi) {
        int next = fi + 1 < face_index.size() ? face_index[fi + 1] : -1;
        rec[static_cast<size_t>(face_index[fi])] = "face $-1 -1 $-1 " + ref(next) + " " + ref(face_index[fi] + 2) + " $2 $-1 " +
                                                   ref(face_index[fi] + 1) + " forward double out #";
    }
    rec[0] = "body $-1 -1 $-1 $1 $-1 $-1 #";
    rec[1] = "lump $-1 -1 $-1 $-1 $2 $0 #";
    rec[2] = "shell $-1 -1 $-1 $-1 $-1 " + ref(first_face) + " $-1 $1 #";
    std::vector<std::string> out;
    out.push_back("700 0 1 0 ");
    out.push_back("@7 cadhost @12 ACIS 7.0 NT @24 Thu Jan 01 00:00:00 1970 ");
    out.push_back("1 9.9999999999999995e-007 1e-010 ");
    for (auto& r : rec) out.push_back(r);
    out.push_back("End-of-ACIS-data ");
    return out;
}

bool AcDbRegion::host_read_sat(const std::vector<std::string>& lines) {
    // Records may span lines: gather the text after the three header lines and split at '#'.
    if (lines.size() < 4) return false;
    std::string all;
    for (size_t i = 3; i < lines.size(); ++i) all += lines[i] + " ";
    std::vector<std::vector<std::string>> recs;
    std::istringstream in(all);
    std::vector<std::string> cur;
    std::string tok;
    while (in >> tok) {
        if (tok == "End-of-ACIS-data") break;
        if (tok == "#") { recs.push_back(cur); cur.clear(); continue; }
        if (tok.size() > 1 && tok[0] == '@' && std::isdigit(static_cast<unsigned char>(tok[1]))) {   // counted string
            long n = std::strtol(tok.c_str() + 1, nullptr, 10);
            std::string s;
            in.get();
            for (long k = 0; k < n && in; ++k) s += static_cast<char>(in.get());
            cur.push_back(s);
            continue;
        }
        cur.push_back(tok);
    }
    auto idx = [&](const std::string& s) { return s.size() > 1 && s[0] == '$' ? std::atoi(s.c_str() + 1) : -1; };
    auto valid = [&](int i) { return i >= 0 && i < static_cast<int>(recs.size()) && !recs[static_cast<size_t>(i)].empty(); };
    auto kind = [&](int i) { return valid(i) ? recs[static_cast<size_t>(i)][0] : std::string(); };
    auto field = [&](int i, size_t k) -> const std::string& {
        static const std::string empty;
        return valid(i) && k < recs[static_cast<size_t>(i)].size() ? recs[static_cast<size_t>(i)][k] : empty;
    };
    auto dbl = [&](int i, size_t k) { return std::atof(field(i, k).c_str()); };
    auto point = [&](int i, size_t k) { return AcGePoint3d(dbl(i, k), dbl(i, k + 1), dbl(i, k + 2)); };
    // Records: name $attrib -1 $history [own fields]. Field 4 is the first own field.
    int body = -1;
    for (int i = 0; i < static_cast<int>(recs.size()); ++i)
        if (kind(i) == "body") { body = i; break; }
    if (body < 0) return false;
    std::vector<Face> faces;
    AcGeVector3d normal;
    bool have_plane = false;
    constexpr int kMaxSteps = 1 << 20;   // guards against reference cycles in a damaged file
    int steps = 0;
    for (int lump = idx(field(body, 4)); valid(lump) && kind(lump) == "lump" && ++steps < kMaxSteps; lump = idx(field(lump, 4))) {
        for (int shell = idx(field(lump, 5)); valid(shell) && kind(shell) == "shell" && ++steps < kMaxSteps; shell = idx(field(shell, 4))) {
            for (int face = idx(field(shell, 6)); valid(face) && kind(face) == "face" && ++steps < kMaxSteps; face = idx(field(face, 4))) {
                int surf = idx(field(face, 8));
                if (kind(surf) != "plane-surface") return false;
                AcGeVector3d n(dbl(surf, 7), dbl(surf, 8), dbl(surf, 9));
                if (field(face, 9) == "reversed") n = -n;
                if (n.isZeroLength()) return false;
                n.normalize();
                AcGePoint3d root = point(surf, 4);
                if (!have_plane) { normal = n; have_plane = true; elevation_ = root.asVector().dotProduct(n); }
                else if (!n.isParallelTo(normal)) return false;
                Face f;
                bool first = true;
                for (int loop = idx(field(face, 5)); valid(loop) && kind(loop) == "loop" && ++steps < kMaxSteps; loop = idx(field(loop, 4))) {
                    Loop l;
                    int start = idx(field(loop, 5));
                    int ce = start;
                    do {
                        if (kind(ce) != "coedge") return false;
                        int edge = idx(field(ce, 7));
                        bool ce_fwd = field(ce, 8) != "reversed";
                        if (kind(edge) != "edge") return false;
                        bool ed_fwd = field(edge, 10) != "reversed";
                        int v0 = idx(field(edge, 4)), v1 = idx(field(edge, 6));
                        int from = (ce_fwd == ed_fwd) ? v0 : v1;
                        if (kind(from) != "vertex" || kind(idx(field(from, 5))) != "point") return false;
                        AcGePoint3d p = point(idx(field(from, 5)), 4);
                        AcGePoint3d o = wcs_to_ocs(p, normal);
                        l.points.emplace_back(o.x, o.y);
                        int curve = idx(field(edge, 9));
                        double bulge = 0;
                        if (kind(curve) == "ellipse-curve") {
                            AcGeVector3d cn(dbl(curve, 7), dbl(curve, 8), dbl(curve, 9));
                            double sweep = std::fabs(dbl(edge, 7) - dbl(edge, 5));
                            double s = cn.dotProduct(normal) >= 0 ? 1 : -1;
                            if (ce_fwd != ed_fwd) s = -s;
                            bulge = s * std::tan(sweep / 4);
                        } else if (kind(curve) != "straight-curve") {
                            return false;
                        }
                        l.bulges.push_back(bulge);
                        ce = idx(field(ce, 4));
                    } while (ce != start && valid(ce) && ++steps < kMaxSteps);
                    if (ce != start || l.points.size() < 2) return false;
                    if (first) f.outer = l; else f.holes.push_back(l);
                    first = false;
                }
                if (!first) faces.push_back(f);
            }
        }
    }
    if (!have_plane) return false;
    double elev = elevation_;
    host_set(normal, elev, std::move(faces));
    return true;
}

Acad::ErrorStatus AcDbRegion::dxfInFields(AcDbDxfFiler* f) {
    std::vector<std::string> lines;
    bool binary = false;
    Acad::ErrorStatus es = read_tags(this, f, [&](const DxfTag& t) {
        switch (t.code) {
        case 1: lines.push_back(sat_decode(t.value)); return true;
        case 3: if (!lines.empty()) lines.back() += sat_decode(t.value); return true;
        case 70: return true;
        case 290: case 2: binary = true; return true;   // R2013+: the body is binary data elsewhere
        default: return false;
        }
    });
    if (es != Acad::eOk) return es;
    if (binary || !host_read_sat(lines)) return Acad::eNotImplementedYet;   // kept as read
    return Acad::eOk;
}
Acad::ErrorStatus AcDbRegion::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbModelerGeometry");
    f->writeInt16(70, 1);
    // Lines longer than a DXF value holds continue in group 3.
    constexpr size_t kMaxLine = 255;
    for (const std::string& line : host_sat()) {
        std::string enc = sat_encode(line);
        f->writeUtf8(1, enc.substr(0, kMaxLine));
        for (size_t i = kMaxLine; i < enc.size(); i += kMaxLine) f->writeUtf8(3, enc.substr(i, kMaxLine));
    }
    return f->filerStatus();
}

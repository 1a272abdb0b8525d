// Slab buildings, walls, balconies, columns and the face-set entities.
#include "nexcore/arch_entities.h"

#include "entities_internal.h"

#include "nexcore/ge_poly.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
// Arcs are flattened into chords of at most this sweep: a semicircle (sweep π) gives π / (π/36) =
// 36 chords, and a 7-degree arc rounds up to 2.
constexpr double kChordStep = kPi / 36;   // 5 degrees
}  // namespace

namespace nexcore::entities {

// Finds the circle that passes through a and b with a sweep of 4·atan(bulge). Only a's bulge is
// used, and a positive bulge sweeps counter-clockwise. Example: a (0,0), b (2,0), bulge 1 gives
// sweep π, radius 2/(2·sin(π/2)) = 1, offset 0, centre (1,0) and start atan2(0, −1) = π. The arc
// therefore runs from π to 2π, below the chord. The centre's z is 0.
bool bulge_arc(const TBulgeVertex& a, const TBulgeVertex& b, AcGePoint3d& center, double& radius, double& start,
               double& sweep) {
    // A bulge this small counts as a straight segment. A zero-length chord also has no arc, and it
    // would divide by zero below.
    if (std::fabs(a.bulge) < 1e-12) return false;
    double dx = b.x - a.x, dy = b.y - a.y, c = std::hypot(dx, dy);
    if (c < 1e-12) return false;
    sweep = 4 * std::atan(a.bulge);
    radius = c / (2 * std::fabs(std::sin(sweep / 2)));
    // This is the distance from the chord's middle to the centre, the radius minus the sagitta:
    // c(1−b²)/(4b). It turns negative for |bulge| > 1, which moves the centre across the chord for
    // arcs of more than a half circle.
    double off = (c / 2) * (1 - a.bulge * a.bulge) / (2 * a.bulge);   // along the chord's left normal
    double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    center.set(mx - dy / c * off, my + dx / c * off, 0);
    start = std::atan2(a.y - center.y, a.x - center.x);
    return true;
}

// Straight runs are gathered into polylines. Each arc is drawn as a true arc: the run before it is
// drawn first, and a new run starts at the arc's end. Fewer than two vertices draw nothing.
void draw_outline(QVGiDrawStreamBase& s, const TBulgeOutline& o, bool closed, double z) {
    size_t n = o.size();
    if (n < 2) return;
    std::vector<AcGePoint3d> run{AcGePoint3d(o[0].x, o[0].y, z)};
    // A closed outline has one more segment, from the last vertex back to the first.
    size_t segs = closed ? n : n - 1;
    for (size_t i = 0; i < segs; ++i) {
        const auto& a = o[i];
        const auto& b = o[(i + 1) % n];
        AcGePoint3d c;
        double r, st, sw;
        if (bulge_arc(a, b, c, r, st, sw)) {
            if (run.size() > 1) s.Polyline(run);
            c.z = z;
            s.Arc(c, r, st, sw);
            run.assign(1, AcGePoint3d(b.x, b.y, z));
        } else {
            run.emplace_back(b.x, b.y, z);
        }
    }
    if (run.size() > 1) {
        // The run is the whole outline only when no arc broke it. A closed square of 4 vertices
        // holds o0 to o3 plus o0 again, 5 = n + 1 points, so the repeated point is dropped and one
        // closed polyline is drawn.
        bool whole = run.size() == (closed ? n + 1 : n);
        if (whole && closed) {
            run.pop_back();
            s.Polyline(run, true);
        } else {
            s.Polyline(run);
        }
    }
}

// Triangulates by ear clipping. It returns triples of indices into ring, each triangle
// counter-clockwise, for a simple polygon of either direction. Fewer than 3 points give no
// triangles.
std::vector<std::array<int, 3>> triangulate(const std::vector<AcGePoint3d>& ring) {
    std::vector<std::array<int, 3>> out;
    int n = static_cast<int>(ring.size());
    if (n < 3) return out;
    double area = 0;
    for (int i = 0; i < n; ++i) {
        const auto& p = ring[i];
        const auto& q = ring[(i + 1) % n];
        // This sums twice the signed area (shoelace); a positive sum means the ring runs
        // counter-clockwise.
        area += p.x * q.y - q.x * p.y;
    }
    std::vector<int> idx(n);
    // Walking a clockwise ring backwards gives every convex corner a positive cross product in the
    // tests below.
    for (int i = 0; i < n; ++i) idx[i] = area >= 0 ? i : n - 1 - i;   // counter-clockwise
    auto cross = [&](int a, int b, int c) {
        const auto &A = ring[a], &B = ring[b], &C = ring[c];
        return (B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x);
    };
    // True when p lies inside or on the counter-clockwise triangle abc.
    auto inside = [&](int p, int a, int b, int c) {
        return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
    };
    int guard = 0;
    // Each pass removes one vertex, either as an ear or as the flattest corner, until three are
    // left.
    while (idx.size() > 3 && guard < 10 * n * n) {
        bool cut = false;
        int m = static_cast<int>(idx.size());
        for (int i = 0; i < m; ++i) {
            int a = idx[(i + m - 1) % m], b = idx[i], c = idx[(i + 1) % m];
            // Reflex or straight corners, with a cross product at or below 1e-12, cannot be ears.
            if (cross(a, b, c) <= 1e-12) continue;
            bool ear = true;
            for (int k : idx) {
                if (k == a || k == b || k == c) continue;
                // Points at the same place as a corner, as where a ring touches itself, do not
                // block the ear.
                if (ring[k].isEqualTo(ring[a]) || ring[k].isEqualTo(ring[b]) || ring[k].isEqualTo(ring[c])) continue;
                if (inside(k, a, b, c)) { ear = false; break; }
            }
            if (!ear) continue;
            out.push_back({a, b, c});
            idx.erase(idx.begin() + i);
            cut = true;
            break;
        }
        ++guard;
        if (!cut) {   // degenerate rest (collinear points): drop the flattest vertex
            int m2 = static_cast<int>(idx.size());
            int best = 0;
            double bestArea = 1e300;
            for (int i = 0; i < m2; ++i) {
                // The corner spanning the least area is removed without emitting a triangle, so
                // collinear rests add no zero-area faces.
                double c = std::fabs(cross(idx[(i + m2 - 1) % m2], idx[i], idx[(i + 1) % m2]));
                if (c < bestArea) { bestArea = c; best = i; }
            }
            idx.erase(idx.begin() + best);
        }
    }
    // The last three vertices form the final triangle unless they are collinear.
    if (idx.size() == 3 && cross(idx[0], idx[1], idx[2]) > 1e-12) out.push_back({idx[0], idx[1], idx[2]});
    return out;
}

// ring is taken by value so that it can be reversed to counter-clockwise. Top triangles a,b,c then
// face up and the bottom ones a,c,b face down. Each triangle repeats its third corner as the
// fourth face point.
void prism_faces(QVGiDrawStreamBase& s, std::vector<AcGePoint3d> ring, double z0, double z1) {
    if (ring.size() < 3) return;
    double area = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const auto& p = ring[i];
        const auto& q = ring[(i + 1) % ring.size()];
        area += p.x * q.y - q.x * p.y;
    }
    if (area < 0) std::reverse(ring.begin(), ring.end());
    auto at = [&](int i, double z) { return AcGePoint3d(ring[i].x, ring[i].y, z); };
    for (const auto& t : triangulate(ring)) {
        s.Face(at(t[0], z1), at(t[1], z1), at(t[2], z1), at(t[2], z1));   // top, upwards
        s.Face(at(t[0], z0), at(t[2], z0), at(t[1], z0), at(t[1], z0));   // bottom, downwards
    }
    // A zero height gives only the top and bottom faces, with no sides.
    if (z1 == z0) return;
    int n = static_cast<int>(ring.size());
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        // For the counter-clockwise ring, going i to j at z0 and then up to z1 winds each side
        // face outwards.
        s.Face(at(i, z0), at(j, z0), at(j, z1), at(i, z1));
    }
}

// Each vertex goes out with z 0 and comes back through the local point, so that on reading the
// read x and y land in the vertex. Writing and reading must keep the same order.
void file_outline(TFieldStream& s, int countCode, TBulgeOutline& o) {
    s.Count(countCode, o);
    for (auto& v : o) {
        AcGePoint3d p(v.x, v.y, 0);
        s.Point(10, p);
        s.Real(42, v.bulge);
        v.x = p.x;
        v.y = p.y;
    }
}

// A unit-length tip along angle is carried along with the point, so the new angle picks up any
// rotation or mirroring by m; a uniform scale leaves it unchanged.
void transform_placement(AcGePoint3d& point, double& angle, const AcGeMatrix3d& m) {
    AcGePoint3d tip = point + AcGeVector3d(std::cos(angle), std::sin(angle), 0);
    point.transformBy(m);
    tip.transformBy(m);
    angle = std::atan2(tip.y - point.y, tip.x - point.x);
}

void transform_outline(TBulgeOutline& o, const AcGeMatrix3d& m) {
    // A mirror (negative determinant) reverses the turning sense, so each bulge changes sign and
    // its arc stays on the same side of the moved chord. Only x and y are kept.
    bool mirror = m.det() < 0;
    for (auto& v : o) {
        AcGePoint3d p(v.x, v.y, 0);
        p.transformBy(m);
        v.x = p.x;
        v.y = p.y;
        if (mirror) v.bulge = -v.bulge;
    }
}

}  // namespace nexcore::entities

using namespace nexcore::entities;

double OutlineArea(const TBulgeOutline& o) {
    // Two vertices enclose an area when an arc joins them (a circle is two half arcs); the chord
    // terms of such an outline cancel and its arcs' caps remain.
    size_t n = o.size();
    if (n < 2) return 0;
    double a = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto& p = o[i];
        const auto& q = o[(i + 1) % n];
        a += (p.x * q.y - q.x * p.y) / 2;
        AcGePoint3d c;
        double r, st, sw;
        // Each arc adds its cap, r²/2·(sw − sin sw), signed with the sweep. Example: vertices
        // (0,0) and (2,0), each with bulge 1, have chord terms 0 and two caps of ½·(π − 0), a
        // total of π for the unit circle.
        if (bulge_arc(p, q, c, r, st, sw)) a += r * r / 2 * (sw - std::sin(sw));
    }
    return a;
}

double OutlinePerimeter(const TBulgeOutline& o) {
    size_t n = o.size();
    double len = 0;
    // The n > 1 test makes an outline of 0 or 1 vertices measure 0. Two straight vertices count
    // their chord twice, there and back.
    for (size_t i = 0; i < n && n > 1; ++i) {
        const auto& p = o[i];
        const auto& q = o[(i + 1) % n];
        AcGePoint3d c;
        double r, st, sw;
        len += bulge_arc(p, q, c, r, st, sw) ? r * std::fabs(sw) : std::hypot(q.x - p.x, q.y - p.y);
    }
    return len;
}

// Each arc adds k − 1 inner points, with k = max(2, ceil(|sweep| / 5°)). A semicircle adds 35
// points between its ends, and a straight segment adds only its start.
std::vector<AcGePoint3d> FlattenOutline(const TBulgeOutline& o, bool closed, double z) {
    std::vector<AcGePoint3d> out;
    size_t n = o.size();
    if (n == 0) return out;
    size_t segs = closed ? n : n - 1;
    for (size_t i = 0; i < segs; ++i) {
        const auto& p = o[i];
        const auto& q = o[(i + 1) % n];
        out.emplace_back(p.x, p.y, z);
        AcGePoint3d c;
        double r, st, sw;
        if (!bulge_arc(p, q, c, r, st, sw)) continue;
        int k = std::max(2, static_cast<int>(std::ceil(std::fabs(sw) / kChordStep)));
        for (int j = 1; j < k; ++j) {
            double a = st + sw * j / k;
            out.emplace_back(c.x + r * std::cos(a), c.y + r * std::sin(a), z);
        }
    }
    // Only an open outline adds its last vertex. A closed one ends back at the first vertex, which
    // the loop already holds.
    if (!closed) out.emplace_back(o.back().x, o.back().y, z);
    // Drop repeated points (a closing vertex equal to the first included).
    std::vector<AcGePoint3d> clean;
    for (const auto& p : out)
        if (clean.empty() || !clean.back().isEqualTo(p)) clean.push_back(p);
    if (closed && clean.size() > 1 && clean.front().isEqualTo(clean.back())) clean.pop_back();
    return clean;
}

void OutlineToPoly(const TBulgeOutline& outline, double z, QVGePoly2D& out) {
    out.Reset();
    out.SetFlag(1);
    // Each node takes the sweep 4·atan(bulge) of the segment it starts, and flag 1 is set before
    // any node is added.
    for (const auto& v : outline) out.AppendNode(TADSGePoint3d(v.x, v.y, z), 4 * std::atan(v.bulge));
}

TBulgeOutline PolyToOutline(const QVGePoly2D& poly) {
    TBulgeOutline o;
    for (int i = 0; i < poly.Length(); ++i) {
        const TADSGePoint3d& p = poly[i];
        o.push_back({p.x, p.y, poly.GetBulge(i)});
    }
    return o;
}

// --- TDbSlab ----------------------------------------------------------------------------------

ACRX_DXF_DEFINE_MEMBERS(TDbSlab, TDbEntity, 0, 0, 1, VSK_SLAB, NEXCORE)

TDbSlab::TDbSlab(const TBulgeOutline& outline, double elevation, double thickness)
    : outline_(outline), elevation_(elevation), thickness_(thickness) {}

// A slab needs two vertices and a non-zero enclosed area. Two vertices qualify only when an arc
// joins them.
bool TDbSlab::IsValid() const { return outline_.size() >= 2 && std::fabs(OutlineArea(outline_)) > 1e-9; }

int TDbSlab::OnExplodeOrDraw(QVGiDrawStreamBase& s, int mode) const {
    if (outline_.size() < 2) return 0;
    if (mode == 3) {
        // Mode 3 builds the model, a solid of faces from the elevation up by the thickness with
        // arcs flattened; the ring is flattened at z 0 and prism_faces sets the heights. Every
        // other mode draws the plan.
        prism_faces(s, FlattenOutline(outline_, true, 0), elevation_, elevation_ + thickness_);
        return 1;
    }
    draw_outline(s, outline_, true, elevation_);
    if (!name_.IsEmpty()) {
        // The name is placed at the middle of the vertices' bounding box, so arcs that bulge past
        // the vertices are not counted. The text height follows pscale_.
        double minx = 1e300, miny = 1e300, maxx = -1e300, maxy = -1e300;
        for (const auto& v : outline_) {
            minx = std::min(minx, v.x); miny = std::min(miny, v.y);
            maxx = std::max(maxx, v.x); maxy = std::max(maxy, v.y);
        }
        s.Text(AcGePoint3d((minx + maxx) / 2, (miny + maxy) / 2, elevation_), name_.c_str(), 3.5 * pscale_, 0,
               AcDb::kTextMid, 0);
    }
    return 1;
}

int TDbSlab::GetTips(std::vector<TObjInfoUnit>& tips) const {
    TEntityBase::GetTips(tips);
    tips.emplace_back(L"底标高", TWCString().Format(L"%g", elevation_).c_str());
    tips.emplace_back(L"高度", TWCString().Format(L"%g", thickness_).c_str());
    // The base class adds one tip, the layer, and these two make 3.
    return 3;
}

TWCString TDbSlab::GetGripText(int index) const {
    // Edge grips (indices n to 2n − 1) and out-of-range indices get no text; vertex grips are
    // numbered from 1.
    if (index < 0 || index >= static_cast<int>(outline_.size())) return TWCString();
    return TWCString().Format(L"%d", index + 1);
}

// This field order is the file format. It comes after the print scale that the base class files
// first.
void TDbSlab::FileFields(TFieldStream& s) {
    s.Real(148, elevation_);
    s.Real(149, thickness_);
    s.Text(1, name_);
    file_outline(s, 90, outline_);
}

Acad::ErrorStatus TDbSlab::TransformPoints(const AcGeMatrix3d& m) {
    transform_outline(outline_, m);
    // The elevation moves as the point (0,0,elevation) does, so a move along Z or a scale changes
    // it, while the outline stays in the XY plane.
    AcGePoint3d z(0, 0, elevation_);
    z.transformBy(m);
    elevation_ = z.z;
    return Acad::eOk;
}

// Grips: the v vertices, then the middle of each of the v edges (edge i runs from vertex i to the
// next; on an arc, the middle of the arc). Moving an edge grip moves both ends of its edge, so an
// arc keeps its bulge.
Acad::ErrorStatus TDbSlab::subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray&, AcDbIntArray&) const {
    for (const auto& v : outline_) pts.append(AcGePoint3d(v.x, v.y, elevation_));
    const size_t n = outline_.size();
    for (size_t i = 0; i < n; ++i) {
        const TBulgeVertex& a = outline_[i];
        const TBulgeVertex& b = outline_[(i + 1) % n];
        const double dx = b.x - a.x, dy = b.y - a.y;
        // The arc's middle lies the sagitta (bulge x half the chord) to the right of the chord.
        const double sagitta = a.bulge / 2;
        // Example: a (0,0), b (2,0), bulge 1 gives a sagitta of 0.5 and a grip at (1 + 0, 0 − 1) =
        // (1, −1), the bottom of the half circle. A straight edge gets its chord's middle.
        pts.append(AcGePoint3d((a.x + b.x) / 2 + sagitta * dy, (a.y + b.y) / 2 - sagitta * dx, elevation_));
    }
    return Acad::eOk;
}

Acad::ErrorStatus TDbSlab::subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& d) {
    assertWriteEnabled();
    const int n = static_cast<int>(outline_.size());
    // A vertex picked twice, once as a vertex grip and once as an end of an edge grip, is moved
    // only once. Example with n = 4: grips 2 and 6 mark vertex 2 and the ends 2 and 3 of edge 2,
    // so vertices 2 and 3 each move by d once.
    std::vector<char> moved(outline_.size(), 0);
    for (int i : indices) {
        // Any index out of range rejects the whole move before anything changes.
        if (i < 0 || i >= 2 * n) return Acad::eInvalidIndex;
        if (i < n) moved[static_cast<size_t>(i)] = 1;
        else moved[static_cast<size_t>(i - n)] = moved[static_cast<size_t>((i - n + 1) % n)] = 1;
    }
    for (size_t k = 0; k < moved.size(); ++k) {
        if (!moved[k]) continue;
        outline_[k].x += d.x;
        outline_[k].y += d.y;
    }
    return Acad::eOk;
}

// --- TDbBalcony -------------------------------------------------------------------------------

ACRX_DXF_DEFINE_MEMBERS(TDbBalcony, TDbEntity, 0, 0, 1, VSK_BALCONY, NEXCORE)

namespace {
/// The points of edge `i` of a closed outline, arcs flattened, at height z.
std::vector<AcGePoint3d> edge_points(const TBulgeOutline& o, size_t i, double z) {
    const TBulgeVertex& b = o[(i + 1) % o.size()];
    // The second vertex's bulge is set to 0 so that only edge i's own arc is flattened, as an open
    // run from vertex i to the next.
    return FlattenOutline({o[i], {b.x, b.y, 0}}, /*closed=*/false, z);
}
}  // namespace

void TDbBalcony::SetOutline(const TBulgeOutline& outline) {
    assertWriteEnabled();
    outline_ = outline;
    // Rail flags beyond the new edge count are dropped.
    if (rails_.size() > outline_.size()) rails_.resize(outline_.size());
}

bool TDbBalcony::GetRailAt(int edge) const {
    assertReadEnabled();
    if (edge < 0 || static_cast<size_t>(edge) >= outline_.size()) return false;
    // Edges with no stored flag carry a rail.
    return static_cast<size_t>(edge) >= rails_.size() || rails_[edge] != 0;
}

void TDbBalcony::SetRailAt(int edge, bool on) {
    assertWriteEnabled();
    if (edge < 0 || static_cast<size_t>(edge) >= outline_.size()) return;
    // Growing the list fills the new flags with 1, so the edges past the old end keep their rails
    // on.
    if (rails_.size() < outline_.size()) rails_.resize(outline_.size(), 1);
    rails_[edge] = on ? 1 : 0;
}

int TDbBalcony::OnExplodeOrDraw(QVGiDrawStreamBase& s, int mode) const {
    if (outline_.size() < 2) return 0;
    if (mode == 3) {
        auto ring = FlattenOutline(outline_, true, 0);
        double top = elevation_ + slab_;
        // The body runs from girder_ below the elevation to slab_ above it, and the rails stand on
        // its top.
        prism_faces(s, ring, elevation_ - girder_, top);
        // The rail: upright faces along the edges that carry it, both sides.
        for (size_t e = 0; e < outline_.size() && rail_ > 0; ++e) {
            if (!GetRailAt(static_cast<int>(e))) continue;
            auto pts = edge_points(outline_, e, 0);
            for (size_t i = 0; i + 1 < pts.size(); ++i) {
                const auto& a = pts[i];
                const auto& b = pts[i + 1];
                AcGePoint3d a0(a.x, a.y, top), b0(b.x, b.y, top), a1(a.x, a.y, top + rail_), b1(b.x, b.y, top + rail_);
                s.Face(a0, b0, b1, a1);
                // The same quad is wound both ways so that the rail shows from either side.
                s.Face(b0, a0, a1, b1);
            }
        }
        return 1;
    }
    draw_outline(s, outline_, true, elevation_);
    // The rails in plan: a line inside each edge that carries one, the rail's width in.
    if (rail_width_ > 0) {
        const double inward = OutlineArea(outline_) >= 0 ? 1 : -1;   // the inside is left of a counter-clockwise run
        for (size_t e = 0; e < outline_.size(); ++e) {
            if (!GetRailAt(static_cast<int>(e))) continue;
            auto pts = edge_points(outline_, e, elevation_);
            for (size_t i = 0; i + 1 < pts.size(); ++i) {
                AcGeVector3d d = pts[i + 1] - pts[i];
                if (d.length() <= 0) continue;
                // Each chord's left normal is scaled by rail_width_ and flipped for a clockwise
                // outline, so the line lies inside. Example: the counter-clockwise edge (0,0) to
                // (4,0) with width 0.1 gives the offset (0, 0.1) and a line at y = 0.1.
                AcGeVector3d left = AcGeVector3d(-d.y, d.x, 0).normal() * (inward * rail_width_);
                s.Line(pts[i] + left, pts[i + 1] + left);
            }
        }
    }
    return 1;
}

void TDbBalcony::FileFields(TFieldStream& s) {
    s.Real(38, elevation_);
    s.Real(40, slab_);
    s.Real(41, rail_);
    file_outline(s, 90, outline_);
    s.Real(43, rail_width_);
    s.Real(44, girder_);
    s.Count(91, rails_, 1000000);
    // Rail flags are filed as a count followed by one short each under code 71, so the count must
    // come before them.
    for (auto& r : rails_) s.Short(71, r);
    // Filed by name; a balcony read before its drawing is complete keeps the name until asked.
    std::wstring layer = s.IsReading() ? L"" : m_refLayerId.isNull() ? ref_layer_name_ : layer_name_of(m_refLayerId);
    s.Text(3, layer);
    if (s.IsReading()) {
        ref_layer_name_ = layer;
        // The id stays null when the database has no layer of that name yet; the name kept above
        // still finds it later.
        m_refLayerId = layer_id_of(database(), layer);
    }
}

AcDbObjectId TDbBalcony::GetRefLayerId() const {
    assertReadEnabled();
    if (!m_refLayerId.isNull()) return m_refLayerId;
    return layer_id_of(database(), ref_layer_name_);
}

Acad::ErrorStatus TDbBalcony::TransformPoints(const AcGeMatrix3d& m) {
    transform_outline(outline_, m);
    AcGePoint3d z(0, 0, elevation_);
    z.transformBy(m);
    elevation_ = z.z;
    return Acad::eOk;
}

// --- TDbColumn --------------------------------------------------------------------------------

ACRX_DXF_DEFINE_MEMBERS(TDbColumn, TDbEntity, 0, 0, 1, VSK_COLUMN, NEXCORE)

TBulgeOutline TDbColumn::GetOutline() const {
    // These are the corners of a width × depth rectangle about center, turned by rotation.
    // Example: width 4, depth 2, rotation 0 and centre (0,0) give (−2,−1), (2,−1), (2,1), (−2,1).
    double c = std::cos(rotation), s = std::sin(rotation), w = width / 2, d = depth / 2;
    TBulgeOutline o;
    for (auto [u, v] : {std::pair{-w, -d}, {w, -d}, {w, d}, {-w, d}})
        o.push_back({center.x + u * c - v * s, center.y + u * s + v * c, 0});
    return o;
}

int TDbColumn::OnExplodeOrDraw(QVGiDrawStreamBase& s, int mode) const {
    if (mode == 3) {
        // The rectangle has no arcs, so flattening returns its four corners.
        prism_faces(s, FlattenOutline(GetOutline(), true, 0), elevation, elevation + height);
        return 1;
    }
    auto o = GetOutline();
    draw_outline(s, o, true, elevation);
    // The plan shows the rectangle crossed by both diagonals, corner 0 to corner 2 and corner 1 to
    // corner 3.
    s.Line(AcGePoint3d(o[0].x, o[0].y, elevation), AcGePoint3d(o[2].x, o[2].y, elevation));
    s.Line(AcGePoint3d(o[1].x, o[1].y, elevation), AcGePoint3d(o[3].x, o[3].y, elevation));
    return 1;
}

void TDbColumn::FileFields(TFieldStream& s) {
    s.Point(10, center);
    s.Real(40, width);
    s.Real(41, depth);
    s.Real(50, rotation);
    s.Real(38, elevation);
    s.Real(39, height);
}

Acad::ErrorStatus TDbColumn::TransformPoints(const AcGeMatrix3d& m) {
    // Only the centre and the rotation follow m; width, depth, elevation and height keep their
    // values.
    transform_placement(center, rotation, m);
    return Acad::eOk;
}

// --- Face sets --------------------------------------------------------------------------------

ACRX_NO_CONS_DEFINE_MEMBERS(TDbFaceSet, TDbEntity)
ACRX_DXF_DEFINE_MEMBERS(TDbSlopeRoof, TDbFaceSet, 0, 0, 1, VSK_SLOPEROOF, NEXCORE)
ACRX_DXF_DEFINE_MEMBERS(TDbMountRoof, TDbFaceSet, 0, 0, 1, VSK_MOUNTROOF, NEXCORE)
ACRX_DXF_DEFINE_MEMBERS(TDbCuspRoof, TDbFaceSet, 0, 0, 1, VSK_CUSPROOF, NEXCORE)
ACRX_DXF_DEFINE_MEMBERS(TDbDualRoof, TDbFaceSet, 0, 0, 1, VSK_DUALROOF, NEXCORE)
ACRX_DXF_DEFINE_MEMBERS(TDbLandform, TDbFaceSet, 0, 0, 1, VSK_LANDFORM, NEXCORE)
ACRX_DXF_DEFINE_MEMBERS(TDbDormer, TDbFaceSet, 0, 0, 1, VSK_DORMER, NEXCORE)

int TDbFaceSet::OnExplodeOrDraw(QVGiDrawStreamBase& s, int mode) const {
    for (const auto& f : faces_) {
        if (mode == 3) {
            // Mode 3 passes each face on unchanged.
            s.Face(f[0], f[1], f[2], f[3]);
            continue;
        }
        std::vector<AcGePoint3d> pts{f[0], f[1], f[2]};
        // A face whose fourth corner repeats its third is drawn as a triangle in plan.
        if (!f[3].isEqualTo(f[2])) pts.push_back(f[3]);
        s.Polyline(pts, true);
    }
    // An empty set reports 0, meaning nothing was drawn.
    return faces_.empty() ? 0 : 1;
}

void TDbFaceSet::FileFields(TFieldStream& s) {
    // The count comes first, then the four corners of each face under codes 10 to 13.
    s.Count(90, faces_);
    for (auto& f : faces_)
        for (int k = 0; k < 4; ++k) s.Point(10 + k, f[k]);
}

Acad::ErrorStatus TDbFaceSet::TransformPoints(const AcGeMatrix3d& m) {
    for (auto& f : faces_)
        for (auto& p : f) p.transformBy(m);
    return Acad::eOk;
}

// Outlines with arcs: construction, segments, areas, direction, clean-up and conversions.
#include "nexcore/ge_poly.h"

#include "ge_internal.h"
#include "nexcore/ge_face.h"
#include "nexcore/ge_region.h"
#include "nexcore/drawing.h"
#include "nexcore/kernel_globals.h"
#include "platform/host/acstatus.h"
#include "platform/host/dbents.h"
#include "platform/host/dbregion.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <atomic>
#include <memory>

using namespace nexcore::geo;

namespace {
// Atomic, so setting the hook and reading it in the entity constructor need no further locking.
std::atomic<QVGePoly2D::EntityOutlineHook> g_entity_outline_hook{nullptr};

/// Plan distance from `p` to a segment of an outline.
double distance_to_segment(const TADSGePoint3d& p, const QVGeCurveSegment& seg) {
    // Lines: the point is projected onto the segment, clamped to its ends, and the distance to
    // that foot is returned.
    if (seg.Is(QVGeCurveSegment::kLine)) {
        const TADSGePoint3d &a = seg.StartPoint(), &b = seg.EndPoint();
        double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
        double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0;
        return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
    }
    TADSGePoint3d c = seg.Center();
    double r = seg.Radius();
    if (seg.Is(QVGeCurveSegment::kCircle)) return std::fabs(plan_dist(c, p) - r);
    double a0 = plan_angle(c, seg.StartPoint()), a = plan_angle(c, p);
    double arc = seg.GetArcAngle();
    // Angle swept from the start to the point in the arc's own sense. Inside the sweep the radial
    // gap counts; outside it, the nearer end does. With centre (0,0), r = 1, start (1,0) and sweep
    // +π/2, the point (0,−2) lies at 3π/2, past the sweep, so the result is its distance to (1,0):
    // √5 ≈ 2.236.
    double d = arc >= 0 ? wrap_2pi(a - a0) : wrap_2pi(a0 - a);
    if (d <= std::fabs(arc)) return std::fabs(plan_dist(c, p) - r);
    return std::min(plan_dist(p, seg.StartPoint()), plan_dist(p, seg.EndPoint()));
}

/// Proper or touching crossing of plan segments ab and cd.
bool segments_meet(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& c, const AcGePoint3d& d) {
    auto orient = [](const AcGePoint3d& p, const AcGePoint3d& q, const AcGePoint3d& r) {
        double v = cross2d(q.x - p.x, q.y - p.y, r.x - p.x, r.y - p.y);
        // The collinearity tolerance scales with the square of the largest offset, so it works
        // alike at any drawing scale. The 1e-300 floor keeps a zero scale from making the test
        // exact.
        double scale = std::max({std::fabs(q.x - p.x), std::fabs(q.y - p.y), std::fabs(r.x - p.x), std::fabs(r.y - p.y), 1e-300});
        if (std::fabs(v) <= 1e-12 * scale * scale) return 0;
        return v > 0 ? 1 : -1;
    };
    auto on = [](const AcGePoint3d& p, const AcGePoint3d& q, const AcGePoint3d& r) {
        return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y && r.y <= std::max(p.y, q.y);
    };
    int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
    // Each segment's ends lie on opposite sides of the other's line, or one end touches that line.
    // All four orientations being zero (collinear segments) is left to the overlap tests on the
    // next line.
    if (o1 != o2 && o3 != o4 && o1 * o2 <= 0 && o3 * o4 <= 0 && (o1 || o2 || o3 || o4)) return true;
    // A collinear end counts only when it lies within the other segment's bounding box.
    return (o1 == 0 && on(a, b, c)) || (o2 == 0 && on(a, b, d)) || (o3 == 0 && on(c, d, a)) || (o4 == 0 && on(c, d, b));
}
}  // namespace

void QVGePoly2D::SetEntityOutlineHook(EntityOutlineHook hook) { g_entity_outline_hook = hook; }

// Each polyline bulge becomes the piece's swept angle, 4·atan(bulge): a bulge of 1 gives π, a half
// circle.
QVGePoly2D::QVGePoly2D(const AcDbEntity* entity) {
    if (const AcDbPolyline* pl = AcDbPolyline::cast(entity)) {
        flag_ = pl->isClosed() ? 1 : 0;
        for (unsigned int i = 0; i < pl->numVerts(); ++i) {
            AcGePoint3d p;
            double bulge = 0;
            pl->getPointAt(i, p);
            pl->getBulgeAt(i, bulge);
            AppendNode(p, 4 * std::atan(bulge));
        }
    } else if (const AcDb2dPolyline* pl2 = AcDb2dPolyline::cast(entity)) {
        // The vertices as drawn: fit vertices of a fitted curve, without the spline frame.
        flag_ = pl2->isClosed() ? 1 : 0;
        std::vector<double> bulges;
        // Bulges may be fewer than points; nodes without one become straight pieces.
        const std::vector<AcGePoint3d> points = pl2->host_drawn_points(&bulges);
        for (std::size_t i = 0; i < points.size(); ++i)
            AppendNode(points[i], i < bulges.size() ? 4 * std::atan(bulges[i]) : 0.0);
    } else if (const AcDbCircle* circle = AcDbCircle::cast(entity)) {
        QVGeCircle(circle).AsPoly2D(*this);
    } else if (EntityOutlineHook hook = g_entity_outline_hook.load(); hook && entity) {
        // Any other entity goes to the hook. If the hook reports failure, the outline is emptied
        // rather than left half built.
        if (!hook(entity, *this)) Reset();
    }
}

// Every node is a new allocation, so the copy shares no points with `other`.
QVGePoly2D::QVGePoly2D(const QVGePoly2D& other) : TADSGePointList(1), flag_(other.flag_), info_(other.info_) {
    other.ForEachItem([&](const TADSGePoint3d* p) { TDPtrList::Append(new TADSGePoint3d(*p)); });
}

QVGePoly2D& QVGePoly2D::operator=(const QVGePoly2D& other) {
    if (this == &other) return *this;
    TDPtrList::Reset();
    other.ForEachItem([&](const TADSGePoint3d* p) { TDPtrList::Append(new TADSGePoint3d(*p)); });
    flag_ = other.flag_;
    info_ = other.info_;
    return *this;
}

QVGePoly2D::QVGePoly2D(QVGePoly2D&& other) noexcept : TADSGePointList(1), flag_(other.flag_) {
    // A list that does not own its nodes cannot hand them over, so it is copied instead.
    if (!other.owns) {
        *this = static_cast<const QVGePoly2D&>(other);
        return;
    }
    info_ = std::move(other.info_);
    // Cleared so that `other`'s arc data no longer claims to describe its nodes.
    other.info_.clear();
    AppendList(other);
}

QVGePoly2D& QVGePoly2D::operator=(QVGePoly2D&& other) noexcept {
    if (this == &other) return *this;
    // Nodes are handed over only when both lists own them; otherwise this is a deep copy.
    if (!owns || !other.owns) return *this = static_cast<const QVGePoly2D&>(other);
    TDPtrList::Reset();
    flag_ = other.flag_;
    info_ = std::move(other.info_);
    other.info_.clear();
    AppendList(other);
    return *this;
}

// Nodes and their per-node info are always cleared together, keeping the two in step.
void QVGePoly2D::Reset() {
    TDPtrList::Reset();
    info_.clear();
}

// Keeps exactly one info entry per node; entries added here hold NodeInfo's default values.
void QVGePoly2D::sync_info() { info_.resize(static_cast<std::size_t>(Length())); }

void QVGePoly2D::AppendNode(const TADSGePoint3d& point, double arc, int visible) {
    // Syncing first makes the pushed entry land at the new node's index, even if nodes were added
    // by other paths.
    sync_info();
    TDPtrList::Append(new TADSGePoint3d(point));
    info_.push_back({arc, visible});
}

void QVGePoly2D::Make(const TADSGePoint3d* points, int count, int flag) {
    Reset();
    flag_ = flag;
    for (int i = 0; i < count; ++i) AppendNode(points[i]);
}

// Returns a null id when conversion, layer creation or adding to model space fails; the unique_ptr
// then deletes the polyline. Flag bit 1 closes the polyline even when the outline itself is open.
AcDbObjectId QVGePoly2D::Make(const wchar_t* layer, int flag) const {
    auto pline = std::make_unique<AcDbPolyline>();
    if (!VskExport2::PolyConvert(*this, pline.get())) return AcDbObjectId();
    if (flag & 1) pline->setClosed(true);
    AcDbDatabase* db = nexcore::current_database();
    pline->setDatabaseDefaults(db);
    if (layer && *layer) {
        AcDbObjectId layer_id = InitLayer(layer, 1, db);
        if (layer_id.isNull()) return AcDbObjectId();
        pline->setLayer(layer_id);
    }
    AcDbObjectId id = VskExport::AddToModelSpace(pline.get(), /*close=*/1, db);
    if (!id.isNull()) pline.release();   // the drawing owns it now
    return id;
}

bool VskExport2::PolyConvert(const QVGePoly2D& outline, AcDbPolyline* pline) {
    const int n = outline.Length();
    // Existing vertices are removed first, so the polyline ends up holding only this outline. An
    // outline of fewer than two nodes is refused.
    if (!pline || n < 2) return false;
    while (pline->numVerts() > 0) pline->removeVertexAt(pline->numVerts() - 1);
    for (int i = 0; i < n; ++i) {
        const TADSGePoint3d& p = outline[i];
        // The last node of an open outline starts no piece: its arc value means nothing.
        const double bulge = outline.IsClosed() || i < n - 1 ? outline.GetBulge(i) : 0.0;
        pline->addVertexAt(static_cast<unsigned int>(i), AcGePoint2d(p.x, p.y), bulge);
    }
    pline->setNormal(AcGeVector3d::kZAxis);
    // The whole polyline lies at the first node's z, on the world Z normal.
    pline->setElevation(outline[0].z);
    pline->setClosed(outline.IsClosed());
    return true;
}

bool VskExport2::PolyConvert(const AcDbPolyline* pline, QVGePoly2D& outline) {
    outline.Reset();
    // Fewer than two vertices gives false with `outline` left empty.
    if (!pline || pline->numVerts() < 2) return false;
    outline = QVGePoly2D(pline);
    return true;
}

// Index of the segment nearest in plan, or −1 when there is none; on ties the first one stays.
int VskExport2::FindNearestEdge(const QVGePoly2D& outline, const TADSGePoint3d& point) {
    int best = -1;
    double best_distance = 0;
    QVGeCurveSegment seg;
    for (int i = 0; i < outline.TotalSegments(); ++i) {
        if (outline.Nth(i, seg) != RTNORM) continue;
        const double d = distance_to_segment(point, seg);
        if (best < 0 || d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

double QVGePoly2D::GetArc(int node) const {
    // Out-of-range nodes read as straight (0).
    return node >= 0 && static_cast<std::size_t>(node) < info_.size() ? info_[node].arc : 0.0;
}

void QVGePoly2D::SetArc(int node, double arc) {
    sync_info();
    if (node >= 0 && node < Length()) info_[node].arc = arc;
}

int QVGePoly2D::GetVisible(int node) const {
    // Out-of-range nodes read as visible (1).
    return node >= 0 && static_cast<std::size_t>(node) < info_.size() ? info_[node].visible : 1;
}

// A closed outline has a piece back from the last node to the first: 4 nodes give 4 segments
// closed and 3 open.
int QVGePoly2D::TotalSegments() const {
    int n = Length();
    if (n < 2) return 0;
    return IsClosed() ? n : n - 1;
}

int QVGePoly2D::Nth(int i, QVGeCurveSegment& seg) const {
    int n = Length();
    if (i < 0 || i >= TotalSegments()) return RTERROR;
    // Segment i runs from node i to node i+1, wrapping to node 0, and takes its arc and visibility
    // from its start node.
    seg = QVGeCurveSegment((*this)[i], (*this)[(i + 1) % n], GetArc(i), GetVisible(i));
    return RTNORM;
}

// Only segment start nodes are checked, so an open outline's last node never counts.
bool QVGePoly2D::HasArcSegment() const {
    for (int i = 0; i < TotalSegments(); ++i)
        if (GetArc(i) != 0) return true;
    return false;
}

namespace {
/// Plan length of one segment.
double plan_length(const QVGeCurveSegment& seg) {
    // Arcs measure radius × |sweep|.
    if (seg.Is(QVGeCurveSegment::kLine)) return seg.StartPoint().Distance2d(seg.EndPoint());
    return seg.Radius() * std::fabs(seg.GetArcAngle());
}
}  // namespace

double QVGePoly2D::Distance2d() const {
    double total = 0;
    QVGeCurveSegment seg;
    for (int i = 0; i < TotalSegments(); ++i)
        if (Nth(i, seg) == RTNORM) total += plan_length(seg);
    return total;
}

bool QVGePoly2D::Polar2d(double distance, TADSGePoint3d& point, double& angle) const {
    const int n = TotalSegments();
    // `!(distance >= 0)` also rejects NaN.
    if (n == 0 || !(distance >= 0)) return false;
    QVGeCurveSegment seg;
    double walked = 0;
    for (int i = 0; i < n; ++i) {
        if (Nth(i, seg) != RTNORM) continue;
        const double length = plan_length(seg);
        const bool last = i == n - 1;
        // A distance exactly at a joint belongs to the next segment; only the total length itself
        // is accepted on the last. With two 10-long lines, 10 gives the second line's start and 20
        // gives its end. A longer distance returns false.
        if (distance < walked + length || (last && distance <= walked + length)) {
            const double t = length > 0 ? (distance - walked) / length : 0;
            point = seg.PointAt(t);
            double a;
            if (seg.Is(QVGeCurveSegment::kLine)) {
                a = nexcore::geo::plan_angle(seg.StartPoint(), seg.EndPoint());
            } else {
                // The tangent turns the radius by a quarter turn in the sense of the arc.
                a = nexcore::geo::plan_angle(seg.Center(), point) + (seg.GetArcAngle() > 0 ? 1 : -1) * nexcore::geo::kTwoPi / 4;
            }
            angle = nexcore::geo::wrap_2pi(a);
            return true;
        }
        walked += length;
    }
    return false;
}

// Shoelace sum over the chords, always including the closing chord, plus each arc's cap r²/2·(θ −
// sin θ) on the side the arc turns. A half circle of radius 1 adds π/2. The sum is negated, so the
// unit square (0,0), (1,0), (1,1), (0,1) gives −1: clockwise outlines are positive here.
double QVGePoly2D::PathArea() const {
    int n = Length();
    if (n < 2) return 0;
    // The nodes walked once (reading one by index walks from an end of the list).
    std::vector<const TADSGePoint3d*> nodes;
    nodes.reserve(static_cast<std::size_t>(n));
    ForEachItem([&](const TADSGePoint3d* p) { nodes.push_back(p); });
    auto node = [&](int i) -> const TADSGePoint3d& { return *nodes[static_cast<std::size_t>(i)]; };
    double ccw = 0;
    for (int i = 0; i < n; ++i) {
        const TADSGePoint3d &a = node(i), &b = node((i + 1) % n);
        ccw += cross2d(a.x, a.y, b.x, b.y) / 2;
    }
    const int total = TotalSegments();
    for (int i = 0; i < total; ++i) {
        if (GetArc(i) == 0) continue;
        const QVGeCurveSegment seg(node(i), node((i + 1) % n), GetArc(i), GetVisible(i));
        if (!seg.Is(QVGeCurveSegment::kArc)) continue;
        double t = std::fabs(seg.GetArcAngle()), r = seg.Radius();
        double cap = r * r / 2 * (t - std::sin(t));
        ccw += seg.GetArcAngle() > 0 ? cap : -cap;
    }
    return -ccw;
}

// Offsets chords only; arcs are not followed. A positive distance moves to the left of travel: the
// piece (0,0)→(10,0) moved by 1 becomes (0,1)→(10,1).
void QVGePoly2D::QuickOffset(double distance, QVGePoly2D& out) const {
    out.Reset();
    out.SetFlag(flag_);
    // Distinct nodes in plan (a closing node equal to the first is dropped on closed outlines).
    std::vector<TADSGePoint3d> nodes;
    for (int i = 0; i < Length(); ++i) {
        const TADSGePoint3d& p = (*this)[i];
        if (nodes.empty() || nodes.back().Distance2d(p) > VskGeLib::g_distZero) nodes.push_back(p);
    }
    const bool closed = IsClosed();
    if (closed && nodes.size() > 2 && nodes.back().Distance2d(nodes.front()) <= VskGeLib::g_distZero) nodes.pop_back();
    const size_t n = nodes.size();
    if (n < 2) return;
    // A closed outline needs at least 3 distinct nodes to close; with 2 it is offset as an open
    // one.
    const size_t pieces = closed && n > 2 ? n : n - 1;
    // Each piece's chord moved along its left normal.
    std::vector<QVGeLine> moved;
    for (size_t i = 0; i < pieces; ++i) {
        const TADSGePoint3d& a = nodes[i];
        const TADSGePoint3d& b = nodes[(i + 1) % n];
        const double len = a.Distance2d(b);
        // Consecutive distinct nodes are more than g_distZero apart, and the closing duplicate was
        // dropped, so `len` is never zero here.
        const double nx = -(b.y - a.y) / len * distance, ny = (b.x - a.x) / len * distance;
        moved.emplace_back(TADSGePoint3d(a.x + nx, a.y + ny, a.z), TADSGePoint3d(b.x + nx, b.y + ny, b.z));
    }
    // Where two moved neighbours meet: their crossing, or the shared node's offset when they run
    // parallel (or nearly so, where the crossing would fly far off).
    auto join = [&](const QVGeLine& in, const QVGeLine& next) {
        TADSGePoint3d at;
        const AcGeVector3d u = in.Direction(), v = next.Direction();
        const double sine = std::fabs(u.x * v.y - u.y * v.x);
        // Nearly parallel neighbours, or no crossing, take the next piece's start, which is the
        // shared node's offset.
        if (sine < 1e-9 || !in.Intersection(next, at)) return next.StartPoint();
        at.z = next.StartPoint().z;
        return at;
    };
    if (closed && n > 2) {
        // Node i of a closed result joins the piece before i with piece i, the last piece wrapping
        // round to pair with the first.
        for (size_t i = 0; i < pieces; ++i) out.AppendNode(join(moved[(i + pieces - 1) % pieces], moved[i]));
        return;
    }
    // Open ends take the plain offsets of the first and last nodes.
    out.AppendNode(moved.front().StartPoint());
    for (size_t i = 1; i < pieces; ++i) out.AppendNode(join(moved[i - 1], moved[i]));
    out.AppendNode(moved.back().EndPoint());
}

void QVGePoly2D::Reverse() {
    int n = Length();
    if (n < 2) return;
    sync_info();
    std::vector<TADSGePoint3d> pts;
    for (int i = 0; i < n; ++i) pts.push_back(*(*this)[i]);
    std::vector<NodeInfo> old = info_;
    TDPtrList::Reset();
    info_.clear();
    for (int k = 0; k < n; ++k) {
        // New node k starts the old piece that ended at old node n−1−k, which is old piece n−2−k,
        // with its sweep negated. The closed outline's closing piece stays the closing piece. Open
        // A, B, C with arcs a, b becomes C, B, A with arcs −b, −a, 0.
        double arc = k < n - 1 ? -old[n - 2 - k].arc : (IsClosed() ? -old[n - 1].arc : 0.0);
        int vis = k < n - 1 ? old[n - 2 - k].visible : old[n - 1].visible;
        TDPtrList::Append(new TADSGePoint3d(pts[n - 1 - k]));
        info_.push_back({arc, vis});
    }
}

// Repeats are found by 3D distance within g_distZero.
void QVGePoly2D::Compress(bool merge_lines) {
    sync_info();
    std::vector<TADSGePoint3d> pts;
    std::vector<NodeInfo> info;
    const double tol = VskGeLib::g_distZero;
    for (int i = 0; i < Length(); ++i) {
        const TADSGePoint3d& p = *(*this)[i];
        if (!pts.empty() && pts.back().Distance(p) <= tol) {
            // The repeated node's piece starts where the kept node's piece would have ended.
            if (info.back().arc == 0) info.back() = info_[i];
            continue;
        }
        pts.push_back(p);
        info.push_back(info_[i]);
    }
    // A closing node that repeats the first is dropped along with its info.
    if (IsClosed() && pts.size() > 1 && pts.back().Distance(pts.front()) <= tol) {
        pts.pop_back();
        info.pop_back();
    }
    if (merge_lines && pts.size() > 2) {
        // Over and over, the first node in order that lies on the chord of its neighbours goes. A
        // removal changes the tests of its two neighbours only, so the search goes on from the
        // node before it (from the first node when the last went, the first node's neighbour),
        // never again over the nodes before that, whose tests stand; the nodes stay linked in
        // their order.
        const bool closed = IsClosed();
        const std::size_t n = pts.size();
        std::vector<std::size_t> prev(n), next(n);
        for (std::size_t k = 0; k < n; ++k) prev[k] = (k + n - 1) % n, next[k] = (k + 1) % n;
        std::vector<char> gone(n, 0);
        std::size_t count = n, head = 0, tail = n - 1, at = 0;
        // A node goes only between two straight pieces, within tol of the chord and strictly
        // between its ends. A(0,0), B(5,0), C(10,0) gives along = 25, inside (0,100), so B goes.
        // The spike A(0,0), B(12,0), C(10,0) gives 120 and stays.
        auto on_chord = [&](std::size_t k) {
            // An open outline's current ends are never removed.
            if (!closed && (k == head || k == tail)) return false;
            const std::size_t before = prev[k], after = next[k];
            if (info[before].arc != 0 || info[k].arc != 0) return false;
            QVGeLine chord(pts[before], pts[after]);
            const TADSGePoint3d& p = pts[k];
            double along = (p - pts[before]).asVector().dotProduct((pts[after] - pts[before]).asVector());
            return pts[k].Distance(chord) <= tol && along > 0 && along < (pts[after] - pts[before]).asVector().lengthSqrd();
        };
        while (count > 2) {
            std::size_t k = at;
            bool found = on_chord(k);
            while (!found && k != tail) found = on_chord(k = next[k]);
            if (!found) break;
            const std::size_t before = prev[k], after = next[k];
            next[before] = after;
            prev[after] = before;
            gone[k] = 1;
            --count;
            if (k == head) at = head = after;
            else if (k == tail) tail = before, at = head;
            else at = before;
        }
        // Survivors are packed in their original order, with their info alongside.
        if (count < n) {
            std::size_t kept = 0;
            for (std::size_t k = 0; k < n; ++k)
                if (!gone[k]) pts[kept] = pts[k], info[kept] = info[k], ++kept;
            pts.resize(kept);
            info.resize(kept);
        }
    }
    TDPtrList::Reset();
    info_.clear();
    for (std::size_t k = 0; k < pts.size(); ++k) {
        TDPtrList::Append(new TADSGePoint3d(pts[k]));
        info_.push_back(info[k]);
    }
}

// Arcs are replaced by chords: at least the deviation-based count, and more if `chord` is
// positive. A sweep 15.7 long with chord 2 gets ceil(7.85) = 8 pieces, so 7 interior nodes at k/8.
// The added nodes are straight and share the piece's visibility.
QVGePoly2D QVGePoly2D::Disperse1(double chord) const {
    QVGePoly2D out(flag_);
    QVGeCurveSegment seg;
    int segs = TotalSegments();
    for (int i = 0; i < Length(); ++i) {
        out.AppendNode((*this)[i], 0, GetVisible(i));
        // `i >= segs` skips an open outline's last node, which starts no piece.
        if (i >= segs || GetArc(i) == 0 || Nth(i, seg) != RTNORM || !seg.Is(QVGeCurveSegment::kArc)) continue;
        int n = chord_count(seg.Radius(), seg.GetArcAngle(), 0);
        if (chord > 0) n = std::max(n, static_cast<int>(std::ceil(seg.GetLength() / chord)));
        for (int k = 1; k < n; ++k) out.AppendNode(seg.PointAt(static_cast<double>(k) / n), 0, GetVisible(i));
    }
    return out;
}

// Returns false for an empty outline. Arcs can reach past their ends only at the quarter angles 0,
// π/2, π and 3π/2, so each of those inside the sweep is added. An upper half circle from (1,0) to
// (−1,0) about the origin adds (0,1).
bool QVGePoly2D::GetExtend(TADSGePoint3d& min, TADSGePoint3d& max) const {
    if (Length() == 0) return false;
    min = max = (*this)[0];
    for (int i = 1; i < Length(); ++i) {
        min = MinPoint(min, (*this)[i]);
        max = MaxPoint(max, (*this)[i]);
    }
    QVGeCurveSegment seg;
    for (int i = 0; i < TotalSegments(); ++i) {
        if (GetArc(i) == 0 || Nth(i, seg) != RTNORM || !seg.Is(QVGeCurveSegment::kArc)) continue;
        TADSGePoint3d c = seg.Center();
        double r = seg.Radius(), a0 = plan_angle(c, seg.StartPoint()), arc = seg.GetArcAngle();
        for (int q = 0; q < 4; ++q) {
            double a = q * std::numbers::pi / 2;
            double d = arc >= 0 ? wrap_2pi(a - a0) : wrap_2pi(a0 - a);
            if (d > std::fabs(arc)) continue;
            TADSGePoint3d p(c.x + r * std::cos(a), c.y + r * std::sin(a), seg.StartPoint().z);
            min = MinPoint(min, p);
            max = MaxPoint(max, p);
        }
    }
    return true;
}

// Tested on the tessellated chords, comparing every pair of edges.
bool QVGePoly2D::IsSelfIntersect() const {
    QVGePoly chords;
    MapToPolygon1(chords);
    int n = chords.Length();
    if (n < 3) return false;
    int edges = IsClosed() ? n : n - 1;
    for (int i = 0; i < edges; ++i) {
        const TADSGePoint3d &a = *chords[i], &b = *chords[(i + 1) % n];
        for (int j = i + 1; j < edges; ++j) {
            const TADSGePoint3d &c = *chords[j], &d = *chords[(j + 1) % n];
            // In a closed outline the first and last edges share node 0 and are neighbours too.
            bool neighbours = j == i + 1 || (IsClosed() && i == 0 && j == edges - 1);
            if (neighbours) {
                // Neighbours share a node; they overlap when the second turns straight back.
                const TADSGePoint3d& shared = j == i + 1 ? b : a;
                const TADSGePoint3d& p = j == i + 1 ? a : b;
                const TADSGePoint3d& q = j == i + 1 ? d : c;
                AcGeVector3d u = (p - shared).asVector(), v = (q - shared).asVector();
                // Collinear and pointing the same way from the shared node means the second edge
                // retraces the first.
                if (std::fabs(cross2d(u.x, u.y, v.x, v.y)) <= 1e-12 * u.length() * v.length() && u.dotProduct(v) > 0)
                    return true;
                continue;
            }
            if (segments_meet(a, b, c, d)) return true;
        }
    }
    return false;
}

// Returns the 1-based index of the first segment within `tolerance`, which need not be the
// nearest, or 0 when none is.
int QVGePoly2D::HitTestOnCurve(const TADSGePoint3d& point, double tolerance) const {
    QVGeCurveSegment seg;
    for (int i = 0; i < TotalSegments(); ++i)
        if (Nth(i, seg) == RTNORM && distance_to_segment(point, seg) <= tolerance) return i + 1;
    return 0;
}

AcDbRegion* QVGePoly2D::AsRegion() const {
    QVGePoly2D copy(*this);
    copy.Compress(false);
    // Open, degenerate or zero-area outlines give no region.
    if (!IsClosed() || copy.Length() < 2 || std::fabs(copy.PathArea()) <= VskGeLib::g_distZero * VskGeLib::g_distZero)
        return nullptr;
    // Turned counter-clockwise (negative PathArea) before the face is built. The caller receives
    // the new region.
    if (copy.PathArea() > 0) copy.Reverse();
    AcDbRegion::Face face;
    for (int i = 0; i < copy.Length(); ++i) {
        face.outer.points.push_back(copy[i]->convert2d());
        face.outer.bulges.push_back(copy.GetBulge(i));
    }
    auto* region = new AcDbRegion();
    region->host_set(AcGeVector3d::kZAxis, copy.GetElevation(), {std::move(face)});
    return region;
}

void QVGePoly2D::TransformBy(const AcGeMatrix3d& m) {
    sync_info();
    for (int i = 0; i < Length(); ++i) (*this)[i]->TransformBy(m);
    // A transform that mirrors the plan turns every arc the other way.
    if (m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0) < 0)
        for (NodeInfo& node : info_) node.arc = -node.arc;
}

void QVGePoly2D::MapToPolygon1(QVGePoly& out) const {
    out.Reset();
    int n = Length();
    if (n == 0) return;
    out.Append(new TADSGePoint3d((*this)[0]));
    QVGeCurveSegment seg;
    for (int i = 0; i < TotalSegments(); ++i) {
        // A failing segment stops the walk, leaving the points gathered so far.
        if (Nth(i, seg) != RTNORM) break;
        seg.Tessellate(out);
    }
    // A closed outline's last piece ends on the first node, which is already there.
    if (IsClosed() && out.Length() > 1) out.Remove(out.Length() - 1);
}

// Ordinary shoelace area, counter-clockwise positive: the opposite sign of PathArea. The unit
// square taken counter-clockwise gives +1; a single node gives 0.
double QVGePoly::SignedArea() const {
    if (Length() == 0) return 0;
    // Node i to node i + 1 (the last to the first), in one walk of the nodes.
    double a = 0;
    const TADSGePoint3d *first = nullptr, *p = nullptr;
    ForEachItem([&](const TADSGePoint3d* q) {
        if (p) a += cross2d(p->x, p->y, q->x, q->y);
        else first = q;
        p = q;
    });
    a += cross2d(p->x, p->y, first->x, first->y);
    return a / 2;
}

void QVGeTriangle::AsFace(QVGe3DFace& face) const {
    // A triangle as a four-corner face whose fourth corner repeats the third.
    face = QVGe3DFace(v_[0], v_[1], v_[2], v_[2]);
}

QVGePolygonEx::QVGePolygonEx(const QVGePoly& poly) {
    for (int i = 0; i < poly.Length(); ++i) {
        const TADSGePoint3d& p = poly[i];
        // Consecutive 3D duplicates are dropped, and the closing duplicate after the loop.
        if (pts_.empty() || pts_.back().Distance(p) > VskGeLib::g_distZero) pts_.push_back(p);
    }
    if (pts_.size() > 1 && pts_.back().Distance(pts_.front()) <= VskGeLib::g_distZero) pts_.pop_back();
}

// Ear clipping. Returns the number of triangles appended to `out`, and 0 for fewer than 3 distinct
// nodes.
int QVGePolygonEx::Trianglize(TDPtrList<QVGeTriangle>& out, int keep_direction) const {
    std::vector<TADSGePoint3d> p = pts_;
    if (p.size() < 3) return 0;
    // Work in the polygon's own plane: project along the largest normal component.
    AcGeVector3d normal;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const TADSGePoint3d &a = p[i], &b = p[(i + 1) % p.size()];
        // Newell's sum, whose components give the polygon's normal and winding even for non-planar
        // input.
        normal += AcGeVector3d((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
    }
    int drop = std::fabs(normal.x) > std::fabs(normal.y) ? (std::fabs(normal.x) > std::fabs(normal.z) ? 0 : 2)
                                                          : (std::fabs(normal.y) > std::fabs(normal.z) ? 1 : 2);
    auto u = [drop](const TADSGePoint3d& q) { return drop == 0 ? q.y : q.x; };
    auto v = [drop](const TADSGePoint3d& q) { return drop == 2 ? q.y : q.z; };
    // For drop 1 the plane is (x, z), and x×z points along −y, so the y component's sign is
    // flipped.
    double orientation = drop == 0 ? normal.x : drop == 1 ? -normal.y : normal.z;
    bool ccw = orientation > 0;
    std::vector<std::size_t> idx(p.size());
    for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    auto area2 = [&](std::size_t a, std::size_t b, std::size_t c) {
        double s = cross2d(u(p[b]) - u(p[a]), v(p[b]) - v(p[a]), u(p[c]) - u(p[a]), v(p[c]) - v(p[a]));
        return ccw ? s : -s;
    };
    auto inside = [&](std::size_t a, std::size_t b, std::size_t c, std::size_t q) {
        return area2(a, b, q) >= 0 && area2(b, c, q) >= 0 && area2(c, a, q) >= 0;
    };
    int made = 0;
    auto emit = [&](std::size_t a, std::size_t b, std::size_t c) {
        // Triangles come out counter-clockwise in the projected plane unless keep_direction asks
        // for the polygon's own winding.
        bool as_is = keep_direction || ccw;
        out.Append(as_is ? new QVGeTriangle(p[a], p[b], p[c]) : new QVGeTriangle(p[a], p[c], p[b]));
        ++made;
    };
    std::size_t guard = 0;
    while (idx.size() > 3 && guard < idx.size()) {
        bool clipped = false;
        for (std::size_t k = 0; k < idx.size(); ++k) {
            std::size_t a = idx[(k + idx.size() - 1) % idx.size()], b = idx[k], c = idx[(k + 1) % idx.size()];
            // Reflex or flat corners cannot be ears.
            if (area2(a, b, c) <= 0) continue;
            bool blocked = false;
            for (std::size_t q : idx)
                if (q != a && q != b && q != c && inside(a, b, c, q) && p[q] != p[a] && p[q] != p[b] && p[q] != p[c]) {
                    blocked = true;
                    break;
                }
            if (blocked) continue;
            emit(a, b, c);
            idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(k));
            clipped = true;
            break;
        }
        // A polygon that is not simple may leave no ear: cut the sharpest corner all the same.
        if (!clipped) {
            emit(idx[idx.size() - 1], idx[0], idx[1]);
            idx.erase(idx.begin());
            // `guard` bounds the number of forced cuts so the loop always ends.
            ++guard;
        }
    }
    // The last three nodes give a triangle unless they are collinear.
    if (idx.size() == 3 && area2(idx[0], idx[1], idx[2]) != 0) emit(idx[0], idx[1], idx[2]);
    return made;
}

// --- TPointList, TSortedVertexList -----------------------------------------------------------------

int TPointList::Compare(const TADSGePoint3d*, const TADSGePoint3d*) const { return 0; }

bool TPointList::Admits(const TADSGePoint3d&) const { return true; }

// Returns the insertion index, or −1 when Admits refuses the point or a node within _DIST_SNAP
// exists and duplicates is 0. The point goes before the first node that compares greater. The base
// Compare always gives 0, so the base list simply appends.
int TPointList::Insert(const TADSGePoint3d& point, int duplicates) {
    if (!Admits(point)) return -1;
    int at = Length();
    for (int i = 0; i < Length(); ++i) {
        const TADSGePoint3d& p = static_cast<const TPointList&>(*this)[i];
        if (!duplicates && p.Distance(point) <= VskGeLib::_DIST_SNAP) return -1;
        if (at == Length() && Compare(&point, &p) < 0) at = i;
    }
    if (at == Length()) MoveEnd();
    else (*this)[at];   // the cursor on the node the point goes before
    TADSGePointList::Insert(new TADSGePoint3d(point));
    return at;
}

// Seeded with the curve's two ends; Insert keeps later points ordered by station between them.
TSortedVertexList::TSortedVertexList(const TADSGePoint3d& start, const TADSGePoint3d& end, double arc)
    : curve_(start, end, arc) {
    Append(new TADSGePoint3d(curve_.StartPoint()));
    Append(new TADSGePoint3d(curve_.EndPoint()));
}

double TSortedVertexList::station(const TADSGePoint3d& point) const {
    // Distance along the curve from its start to the point.
    return QVGeDirectionCurve(curve_).PathDistance(point, /*on_curve=*/0);
}

int TSortedVertexList::Compare(const TADSGePoint3d* a, const TADSGePoint3d* b) const {
    double d = station(*a) - station(*b);
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

bool TSortedVertexList::Admits(const TADSGePoint3d& point) const {
    double t = station(point);
    // Only points more than _DIST_SNAP inside both ends are accepted, so the seeded ends are never
    // doubled.
    return t > VskGeLib::_DIST_SNAP && t < curve_.GetLength() - VskGeLib::_DIST_SNAP;
}

// Builds an open outline. Each piece's sweep is the curve's sweep times the piece's share of its
// length: sweep π, length 10, stations 0 to 2.5 gives π/4.
void TSortedVertexList::AsPoly2D(QVGePoly2D& out) const {
    out.Reset();
    out.SetFlag(0);
    double length = curve_.GetLength();
    for (int i = 0; i < Length(); ++i) {
        const TADSGePoint3d& p = static_cast<const TSortedVertexList&>(*this)[i];
        double arc = 0;
        if (i + 1 < Length() && length > 0 && !curve_.Is(QVGeCurveSegment::kLine)) {
            const TADSGePoint3d& q = static_cast<const TSortedVertexList&>(*this)[i + 1];
            arc = curve_.GetArcAngle() * (station(q) - station(p)) / length;
        }
        out.AppendNode(p, arc);
    }
}

bool QVGePoly2D::GetInsidePoint(TADSGePoint3d& point) const { return nexcore::geo::inside_point({this}, point); }

bool XBaseRegion::GetInsidePoint(TADSGePoint3d& point) const {
    thread_local std::vector<const QVGePoly2D*> rings;
    // The outer ring comes first, then the holes, in a per-thread buffer reused between calls.
    rings.assign(1, this);
    for (const QVGePoly2D& hole : Holes) rings.push_back(&hole);
    return nexcore::geo::inside_point(rings, point);
}

bool nexcore::geo::inside_point(const std::vector<const QVGePoly2D*>& given, TADSGePoint3d& point) {
    // A ring with arcs is followed along its arcs, within the kernel's circle deviation: its chords
    // alone may lose the area (a circle is two nodes joined by two half arcs) or take in the bites
    // of arcs that bulge inward.
    bool arcs = false;
    for (const QVGePoly2D* ring : given) arcs = arcs || ring->HasArcSegment();
    thread_local std::vector<QVGePoly2D> dispersed;
    thread_local std::vector<const QVGePoly2D*> followed;
    if (arcs) {
        dispersed.clear();
        // Reserving for every ring means the push_backs never reallocate, so the pointers kept in
        // `followed` stay valid.
        dispersed.reserve(given.size());
        followed.clear();
        for (const QVGePoly2D* ring : given) {
            if (!ring->HasArcSegment()) {
                followed.push_back(ring);
                continue;
            }
            dispersed.push_back(ring->Disperse1(0));
            followed.push_back(&dispersed.back());
        }
    }
    const std::vector<const QVGePoly2D*>& rings = arcs ? followed : given;
    // The outer ring must be closed with at least 3 nodes; holes that are not are skipped by
    // add_ring.
    if (rings.empty() || !rings.front()->IsClosed() || rings.front()->Length() < 3) return false;
    // The edges of the outline and of its holes as (start, end) pairs of vertices; a line crosses
    // them in pairs, and the runs between the pairs (even-odd) are inside.
    // The buffers stay with the thread from call to call.
    thread_local std::vector<AcGePoint3d> v;
    thread_local std::vector<std::pair<std::size_t, std::size_t>> edges;
    v.clear();
    edges.clear();
    {
        std::size_t count = 0;
        for (const QVGePoly2D* ring : rings) count += static_cast<std::size_t>(ring->Length());
        v.reserve(count);
        edges.reserve(count);
    }
    auto add_ring = [&](const QVGePoly2D& ring) {
        if (!ring.IsClosed() || ring.Length() < 3) return;
        const std::size_t first = v.size();
        ring.ForEachItem([&](const TADSGePoint3d* p) { v.push_back(*p); });
        // Edges run from each node's predecessor j to the node i, wrapping from the last node to
        // the first.
        for (std::size_t i = first, j = v.size() - 1; i < v.size(); j = i++) edges.emplace_back(j, i);
    };
    for (const QVGePoly2D* ring : rings) add_ring(*ring);
    // The distance from (x, y) to the nearest edge, or any value no more than `beat` once it is
    // clear that the nearest is no farther than that (the candidate loses then). An edge whose
    // offset on either axis already reaches the nearest so far cannot come nearer: the distance is
    // at least either offset, rounding included.
    auto clearance = [&](double x, double y, double beat) {
        double best = HUGE_VAL;
        for (auto [j, i] : edges) {
            const double ex = v[i].x - v[j].x, ey = v[i].y - v[j].y, len2 = ex * ex + ey * ey;
            const double t = len2 > 0 ? std::clamp(((x - v[j].x) * ex + (y - v[j].y) * ey) / len2, 0.0, 1.0) : 0;
            const double dx = x - v[j].x - t * ex, dy = y - v[j].y - t * ey;
            if (std::max(std::fabs(dx), std::fabs(dy)) >= best) continue;
            best = std::min(best, std::hypot(dx, dy));
            // Once an edge comes within `beat`, this point cannot win, so the scan stops early.
            if (best <= beat) return best;
        }
        return best;
    };
    // Candidates: the middles of the inside runs of lines half way between neighbouring vertex
    // heights (no vertex lies on them, so they cross edges only, in pairs), across and along; the
    // one farthest from the outline wins. Long outlines try a bounded number of lines.
    constexpr std::size_t kMaxLines = 64;
    double best = 0;
    thread_local std::vector<double> levels, xs;   // reused from line to line
    levels.clear();
    xs.clear();
    levels.reserve(v.size());
    xs.reserve(edges.size());
    for (int axis = 0; axis < 2; ++axis) {
        auto across = [&](const AcGePoint3d& p) { return axis == 0 ? p.y : p.x; };
        auto along = [&](const AcGePoint3d& p) { return axis == 0 ? p.x : p.y; };
        levels.clear();
        for (const AcGePoint3d& p : v) levels.push_back(across(p));
        std::sort(levels.begin(), levels.end());
        levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
        const std::size_t gaps = levels.size() > 1 ? levels.size() - 1 : 0;
        const std::size_t stride = std::max<std::size_t>(1, gaps / kMaxLines);
        for (std::size_t k = 0; k < gaps; k += stride) {
            const double c = (levels[k] + levels[k + 1]) / 2;
            xs.clear();
            // A half-open test: an edge counts only if its ends lie on strictly different sides of
            // c.
            for (auto [j, i] : edges)
                if ((across(v[i]) > c) != (across(v[j]) > c))
                    xs.push_back(along(v[j]) + (c - across(v[j])) * (along(v[i]) - along(v[j])) /
                                                   (across(v[i]) - across(v[j])));
            std::sort(xs.begin(), xs.end());
            // Sorted crossings pair up as entry and exit; each pair's middle is a candidate.
            for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
                const double m = (xs[i] + xs[i + 1]) / 2;
                const double x = axis == 0 ? m : c, y = axis == 0 ? c : m;
                const double d = clearance(x, y, best);
                if (d > best) {
                    best = d;
                    point = TADSGePoint3d(x, y, v.front().z);
                }
            }
        }
    }
    // False when no candidate lies any distance inside.
    return best > 0;
}

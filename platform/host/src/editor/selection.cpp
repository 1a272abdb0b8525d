// Selection sets, interactive selection (ALL, W, C, F, L, P, R, A, picks) and entity picking.
// Entities are tested through the outlines they draw (GiRecorder), so custom entities select like
// host ones; a pick also finds a curve entity on the curve it stands for (getClosestPointTo). The headless host has no view: PICKBOX is read in drawing units (millimetres in metric drawings).
#include "platform/host/ssget.h"

#include "editor_internal.h"
#include "plugins_internal.h"
#include "../database_internal.h"
#include "platform/host/db_changes.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbmain.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"
#include "platform/host/gi.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace platform::host::editor {
namespace {

constexpr std::intptr_t kSetTag = 0x5353;   // second element of a selection set's name

struct Sets {
    std::map<std::intptr_t, std::vector<AcDbObjectId>> sets;
    std::intptr_t next = 1;
};
Sets& sets() {
    static Sets s;
    return s;
}

struct Seg {
    AcGePoint2d a, b;
};

/// Appends one drawn primitive in plan as segments (a single point as a zero-length segment).
void append_segments(const GiPrimitive& p, std::vector<Seg>& segs) {
    if (p.kind == GiPrimitive::Kind::Text) {
        // The box of the text's glyphs.
        const auto c = text_box(p);
        for (size_t i = 0; i < c.size(); ++i) segs.push_back({c[i].convert2d(), c[(i + 1) % c.size()].convert2d()});
        return;
    }
    const auto& pts = p.points;
    if (pts.size() == 1) segs.push_back({pts[0].convert2d(), pts[0].convert2d()});
    for (size_t i = 1; i < pts.size(); ++i) segs.push_back({pts[i - 1].convert2d(), pts[i].convert2d()});
    if (p.kind == GiPrimitive::Kind::Polygon && pts.size() > 2) segs.push_back({pts.back().convert2d(), pts.front().convert2d()});
}

/// The four sides of the entity's extents: the outline of an entity that draws nothing.
std::vector<Seg> extents_box(AcDbEntity* ent) {
    std::vector<Seg> segs;
    AcDbExtents ext;
    if (ent->getGeomExtents(ext) == Acad::eOk && !ext.is_empty()) {
        AcGePoint2d a = ext.minPoint().convert2d(), b = ext.maxPoint().convert2d();
        AcGePoint2d c(a.x, b.y), d(b.x, a.y);
        segs = {{a, d}, {d, b}, {b, c}, {c, a}};
    }
    return segs;
}

/// The outline of an entity in plan as segments, arcs and circles flattened.
std::vector<Seg> outline(AcDbEntity* ent) {
    std::vector<Seg> segs;
    GiRecorder rec(ent->database());
    rec.set_circle_segments(72);
    rec.draw(ent);
    for (const auto& p : rec.primitives()) append_segments(p, segs);
    return segs.empty() ? extents_box(ent) : segs;
}

double seg_distance(const Seg& s, const AcGePoint2d& p) {
    AcGeVector2d d = s.b - s.a;
    double len2 = d.dotProduct(d);
    double t = len2 > 0 ? std::clamp((p - s.a).dotProduct(d) / len2, 0.0, 1.0) : 0.0;
    return p.distanceTo(s.a + d * t);
}

double cross(const AcGeVector2d& a, const AcGeVector2d& b) { return a.x * b.y - a.y * b.x; }

bool segments_cross(const Seg& s, const Seg& t) {
    AcGeVector2d r = s.b - s.a, q = t.b - t.a;
    double den = cross(r, q);
    AcGeVector2d w = t.a - s.a;
    if (std::fabs(den) < 1e-15) {
        // Parallel: touching when collinear and overlapping.
        if (std::fabs(cross(w, r)) > 1e-12) return false;
        double rr = r.dotProduct(r);
        if (rr == 0) return seg_distance(t, s.a) < 1e-12;
        double t0 = w.dotProduct(r) / rr, t1 = (t.b - s.a).dotProduct(r) / rr;
        return std::max(t0, t1) >= 0 && std::min(t0, t1) <= 1;
    }
    double u = cross(w, q) / den, v = cross(w, r) / den;
    return u >= -1e-12 && u <= 1 + 1e-12 && v >= -1e-12 && v <= 1 + 1e-12;
}

// --- Picks: against the true curves -----------------------------------------------------------

constexpr double kTwoPi = 2 * std::numbers::pi;

/// An arc in plan: centre, radius, start angle and counter-clockwise sweep (2π: a circle).
struct PlanArc {
    AcGePoint2d c;
    double r = 0, start = 0, sweep = kTwoPi;
};

/// `a` reduced to 0 .. 2π.
double turn(double a) { return a - kTwoPi * std::floor(a / kTwoPi); }

double arc_distance(const PlanArc& a, const AcGePoint2d& p) {
    AcGeVector2d v = p - a.c;
    if (a.sweep >= kTwoPi || turn(std::atan2(v.y, v.x) - a.start) <= a.sweep) return std::fabs(v.length() - a.r);
    auto at = [&](double angle) { return a.c + AcGeVector2d(std::cos(angle), std::sin(angle)) * a.r; };
    return std::min(p.distanceTo(at(a.start)), p.distanceTo(at(a.start + a.sweep)));
}

/// What a pick is measured against: the entity's true arcs and circles where they lie flat in
/// plan, straight segments for the rest.
struct PickShape {
    std::vector<Seg> segs;
    std::vector<PlanArc> arcs;
    /// The glyph boxes of texts: a pick anywhere inside one is on the text.
    std::vector<std::array<AcGePoint2d, 4>> texts;
    double distance(const AcGePoint2d& p) const {
        for (const auto& t : texts)
            if (inside_quad(t, p)) return 0;
        double d = std::numeric_limits<double>::infinity();
        for (const auto& s : segs) d = std::min(d, seg_distance(s, p));
        for (const auto& a : arcs) d = std::min(d, arc_distance(a, p));
        return d;
    }
    static bool inside_quad(const std::array<AcGePoint2d, 4>& q, const AcGePoint2d& p) {
        int sign = 0;
        for (size_t i = 0; i < 4; ++i) {
            const AcGePoint2d &a = q[i], &b = q[(i + 1) % 4];
            double c = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
            int s = (c > 0) - (c < 0);
            if (s == 0) continue;
            if (sign == 0) sign = s;
            else if (s != sign) return false;
        }
        return sign != 0;
    }
};

bool flat_in_plan(const AcGeVector3d& normal) { return std::fabs(normal.z) > (1 - 1e-9) * normal.length(); }

/// The sides of a polyline lying flat in plan (bulges as seen from above), bulged ones as arcs.
void add_bulged(PickShape& shape, const std::vector<AcGePoint2d>& pts, const std::vector<double>& bulges, bool closed) {
    const size_t n = pts.size();
    if (n == 1) shape.segs.push_back({pts[0], pts[0]});
    const size_t sides = n < 2 ? 0 : (closed ? n : n - 1);
    for (size_t i = 0; i < sides; ++i) {
        const AcGePoint2d& a = pts[i];
        const AcGePoint2d& b = pts[(i + 1) % n];
        HostBulgeArc arc;
        if (i < bulges.size() && host_bulge_to_arc(a, b, bulges[i], arc))
            shape.arcs.push_back({arc.center, arc.radius, arc.start, turn(arc.end - arc.start)});
        else
            shape.segs.push_back({a, b});
    }
}

PickShape pick_shape(AcDbEntity* ent) {
    PickShape shape;
    // Polylines draw their bulges flattened: their vertices give the true arcs.
    std::vector<AcGePoint2d> pts;
    std::vector<double> bulges;
    if (auto* pl = AcDbPolyline::cast(ent); pl && flat_in_plan(pl->normal())) {
        for (unsigned i = 0; i < pl->numVerts(); ++i) {
            AcGePoint3d p;
            double b = 0;
            pl->getPointAt(i, p);
            pl->getBulgeAt(i, b);
            pts.push_back(p.convert2d());
            bulges.push_back(pl->normal().z < 0 ? -b : b);
        }
        add_bulged(shape, pts, bulges, pl->isClosed());
    } else if (auto* pl2 = AcDb2dPolyline::cast(ent); pl2 && flat_in_plan(pl2->normal())) {
        for (const auto& p : pl2->host_drawn_points(&bulges)) pts.push_back(p.convert2d());
        if (pl2->normal().z < 0)
            for (double& b : bulges) b = -b;
        add_bulged(shape, pts, bulges, pl2->isClosed());
    }
    if (!pts.empty()) return shape;

    // Everything else through what it draws, custom entities included: the recorder keeps the
    // true circle of every arc beside its flattened points.
    GiRecorder rec(ent->database());
    rec.set_circle_segments(72);
    rec.draw(ent);
    for (const auto& p : rec.primitives()) {
        if (!(p.is_arc || p.is_circle) || p.points.size() < 2 || !flat_in_plan(p.normal)) {
            if (p.kind == GiPrimitive::Kind::Text && flat_in_plan(p.normal)) {
                const auto c = text_box(p);
                shape.texts.push_back({c[0].convert2d(), c[1].convert2d(), c[2].convert2d(), c[3].convert2d()});
            }
            append_segments(p, shape.segs);
            continue;
        }
        PlanArc a{p.center.convert2d(), p.radius};
        if (p.is_arc && std::fabs(p.sweep) < kTwoPi - 1e-12) {
            // From the drawn end that starts a counter-clockwise turn in plan to the other.
            AcGePoint2d s = p.points.front().convert2d(), e = p.points.back().convert2d();
            AcGeVector2d out = s - a.c, ahead = p.points[1].convert2d() - s;
            if (out.x * ahead.y - out.y * ahead.x < 0) std::swap(s, e);
            a.start = std::atan2(s.y - a.c.y, s.x - a.c.x);
            a.sweep = turn(std::atan2(e.y - a.c.y, e.x - a.c.x) - a.start);
        }
        shape.arcs.push_back(a);
    }
    if (shape.segs.empty() && shape.arcs.empty()) shape.segs = extents_box(ent);
    return shape;
}

/// How far in plan the point lies from the curve the entity stands for, where that curve is not
/// what it draws (a wall drawn as its two sides stands on its base curve); infinite for entities
/// that are no curves or cannot say.
double curve_distance(AcDbEntity* ent, const AcGePoint3d& p) {
    const auto* curve = AcDbCurve::cast(ent);
    AcGePoint3d on;
    if (!curve || curve->getClosestPointTo(p, on) != Acad::eOk) return std::numeric_limits<double>::infinity();
    return on.convert2d().distanceTo(p.convert2d());
}

struct Rect {
    double x0, y0, x1, y1;
    bool inside(const AcGePoint2d& p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

Rect rect_of(const AcGePoint3d& a, const AcGePoint3d& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

bool in_window(const std::vector<Seg>& segs, const Rect& r) {
    if (segs.empty()) return false;
    for (const auto& s : segs)
        if (!r.inside(s.a) || !r.inside(s.b)) return false;
    return true;
}

bool crosses_window(const std::vector<Seg>& segs, const Rect& r) {
    Seg edges[4] = {{{r.x0, r.y0}, {r.x1, r.y0}}, {{r.x1, r.y0}, {r.x1, r.y1}},
                    {{r.x1, r.y1}, {r.x0, r.y1}}, {{r.x0, r.y1}, {r.x0, r.y0}}};
    for (const auto& s : segs) {
        if (r.inside(s.a) || r.inside(s.b)) return true;
        for (const auto& e : edges)
            if (segments_cross(s, e)) return true;
    }
    return false;
}

bool crosses_fence(const std::vector<Seg>& segs, const std::vector<AcGePoint3d>& fence) {
    for (size_t i = 1; i < fence.size(); ++i) {
        Seg f{fence[i - 1].convert2d(), fence[i].convert2d()};
        for (const auto& s : segs)
            if (segments_cross(s, f)) return true;
    }
    return false;
}

// --- Kept plan boxes ----------------------------------------------------------------------------
// A window, crossing or fence selection decides most entities from the box of their outline, kept
// on the entity's slot from one selection to the next, and draws only those near the border.

struct Box {
    double x0 = 0, y0 = 0, x1 = -1, y1 = -1;   // empty while x0 > x1
    bool empty() const { return x0 > x1; }
};

Box box_of(const std::vector<Seg>& segs) {
    Box b;
    for (const auto& s : segs)
        for (const AcGePoint2d& p : {s.a, s.b}) {
            if (b.empty()) {
                b = {p.x, p.y, p.x, p.y};
                continue;
            }
            b.x0 = std::min(b.x0, p.x);
            b.y0 = std::min(b.y0, p.y);
            b.x1 = std::max(b.x1, p.x);
            b.y1 = std::max(b.y1, p.y);
        }
    return b;
}

/// Host entities draw from their own data, their attributes and vertices, the symbol tables and
/// block definitions, whose changes the database notes; plug-in entities may draw from anything.
bool box_can_be_kept(const AcDbEntity* e) {
    const AcRxClass* c = e->isA();
    return c == AcDbLine::desc() || c == AcDbPolyline::desc() || c == AcDbCircle::desc() || c == AcDbArc::desc() ||
           c == AcDbText::desc() || c == AcDbMText::desc() || c == AcDbBlockReference::desc() ||
           c == AcDbPoint::desc() || c == AcDbFace::desc() || c == AcDbSolid::desc() || c == AcDb2dPolyline::desc() ||
           c == AcDb3dPolyline::desc() || c == AcDbPolyFaceMesh::desc();
}

/// The generation of the working drawing's graphics: boxes kept under another are stale.
std::uint64_t graphics_gen() {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    return db ? db->host_impl().graphics_gen : 0;
}

/// The kept box of an entity of the working drawing, when it holds under `gen`.
std::optional<Box> kept_box(AcDbObjectId id, std::uint64_t gen) {
    const AcDbStub* s = id.stub();
    if (!s || s->box_gen != gen || gen == 0) return std::nullopt;
    return Box{s->box[0], s->box[1], s->box[2], s->box[3]};
}

void keep_box(AcDbEntity* e, const Box& b) {
    AcDbStub* s = e->host_stub();
    if (!s || !s->db || !box_can_be_kept(e)) return;
    s->box[0] = b.x0;
    s->box[1] = b.y0;
    s->box[2] = b.x1;
    s->box[3] = b.y1;
    s->box_gen = s->db->host_impl().graphics_gen;
}

/// A margin past which rounding in the segment tests cannot reach.
double slack(const Box& b) {
    return 1e-9 * (1 + std::max({std::fabs(b.x0), std::fabs(b.y0), std::fabs(b.x1), std::fabs(b.y1)}));
}

bool apart(const Box& b, double x0, double y0, double x1, double y1) {
    double m = slack(b);
    return b.x1 < x0 - m || b.x0 > x1 + m || b.y1 < y0 - m || b.y0 > y1 + m;
}

enum class Verdict { No, Yes, Maybe };

/// Calls `visit` with every entity of model space in drawing order, erased ones included (the
/// kept boxes answer first, and opening an erased entity fails), while model space stays open
/// for read.
template <class Visit>
void for_each_model_slot(Visit visit) {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbBlockTableRecord* ms = nullptr;
    if (!db || acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return;
    const AcDbBlockTableRecord* list = ms;
    for (AcDbObjectId id : list->host_entities()) visit(id);
    ms->close();
}

// --- The plan index -----------------------------------------------------------------------------
// Picks and window, crossing and fence selections look only at entities whose boxes lie near them
// (a jig's snap asks at every cursor move, on a drawing that does not change meanwhile). The index
// keeps the outline and its box of every model-space entity that draws something, in drawing
// order, and a uniform grid of the boxes. One index is kept, for the working drawing; it holds
// while the drawing's graphics generation and change count stay as they were when it was made.
// Made again, it reuses the outlines of host entities whose kept boxes still hold and draws the
// others: plug-in entities may draw from anything in the drawing, so theirs hold only as long as
// nothing in it changes.

struct PlanEntry {
    AcDbObjectId id;
    Box box;                 // of the outline; never empty
    std::vector<Seg> segs;   // the outline
};

/// The rectangle of a box within which a query must find it: widened by 2 % of its diagonal (the
/// true arcs of picks lie within that of the flattened outline) and the rounding slack of the
/// tests that follow, with room to spare.
Box reach_box(const Box& b) {
    const double m = 0.02 * std::hypot(b.x1 - b.x0, b.y1 - b.y0) + 4 * slack(b);
    return {b.x0 - m, b.y0 - m, b.x1 + m, b.y1 + m};
}

class PlanIndex {
public:
    /// The index of the working drawing as it is now, made again when the drawing has changed.
    static PlanIndex& current() {
        static PlanIndex index;
        AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
        const std::uint64_t serial = db ? db->host_serial() : 0, gen = graphics_gen(), changes = host_change_count(db);
        if (index.serial_ != serial || index.gen_ != gen || index.changes_ != changes) {
            index.rebuild(index.serial_ == serial);
            index.serial_ = serial;
            index.gen_ = gen;
            index.changes_ = changes;
        }
        return index;
    }

    /// Calls visit(entry) in drawing order for every entry whose reach box may meet the rectangle
    /// (x0, y0)-(x1, y1); never misses one that does.
    template <class Visit>
    void query(double x0, double y0, double x1, double y1, Visit visit) {
        if (entries_.empty()) return;
        ++stamp_;
        if (stamp_ == 0) {   // wrapped: no mark may look current
            std::fill(marks_.begin(), marks_.end(), 0);
            stamp_ = 1;
        }
        std::vector<std::uint32_t> found;
        auto take = [&](std::uint32_t k) {
            if (marks_[k] == stamp_) return;
            marks_[k] = stamp_;
            found.push_back(k);
        };
        for (std::uint32_t k : wide_) take(k);
        const int i0 = column(x0), i1 = column(x1), j0 = row(y0), j1 = row(y1);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i)
                for (std::uint32_t k : cells_[static_cast<std::size_t>(j) * columns_ + i]) take(k);
        std::sort(found.begin(), found.end());
        for (std::uint32_t k : found) visit(entries_[k]);
    }

private:
    /// Entries wider than this many cells are tried by every query instead of filling the grid.
    static constexpr int kWideCells = 64;
    /// At most this many cells a side, whatever the spread of the drawing.
    static constexpr int kMaxSide = 2048;

    void rebuild(bool same_drawing) {
        const std::uint64_t gen = graphics_gen();
        std::unordered_map<const AcDbStub*, std::size_t> before;
        std::vector<PlanEntry> old;
        if (same_drawing) {
            old = std::move(entries_);
            for (std::size_t k = 0; k < old.size(); ++k) before.emplace(old[k].id.stub(), k);
        }
        entries_.clear();
        for_each_model_slot([&](AcDbObjectId id) {
            if (std::optional<Box> kept = kept_box(id, gen)) {
                // A host entity unchanged since it was drawn: its outline is the one kept.
                if (auto at = before.find(id.stub()); at != before.end()) {
                    PlanEntry& e = old[at->second];
                    if (!kept->empty() && e.box.x0 == kept->x0 && e.box.y0 == kept->y0 && e.box.x1 == kept->x1 &&
                        e.box.y1 == kept->y1) {
                        entries_.push_back(std::move(e));
                        return;
                    }
                }
            }
            AcDbEntity* ent = nullptr;
            if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return;   // erased
            std::vector<Seg> segs = outline(ent);
            const Box b = box_of(segs);
            keep_box(ent, b);
            ent->close();
            if (!b.empty()) entries_.push_back({id, b, std::move(segs)});
        });
        make_grid();
    }

    void make_grid() {
        cells_.clear();
        wide_.clear();
        marks_.assign(entries_.size(), 0);
        stamp_ = 0;
        columns_ = rows_ = 1;
        if (entries_.empty()) return;
        Box all = reach_box(entries_.front().box);
        for (const PlanEntry& e : entries_) {
            const Box r = reach_box(e.box);
            all = {std::min(all.x0, r.x0), std::min(all.y0, r.y0), std::max(all.x1, r.x1), std::max(all.y1, r.y1)};
        }
        x0_ = all.x0;
        y0_ = all.y0;
        const double w = all.x1 - all.x0, h = all.y1 - all.y0;
        // About one entity a cell over the spread; a spread without area is cut along its length.
        const double n = static_cast<double>(entries_.size());
        double side = std::sqrt(w * h / n);
        if (!(side > 0)) side = std::max(w, h) / n;
        if (side > 0 && std::isfinite(side)) {
            columns_ = static_cast<int>(std::clamp(w / side, 1.0, static_cast<double>(kMaxSide)));
            rows_ = static_cast<int>(std::clamp(h / side, 1.0, static_cast<double>(kMaxSide)));
        }
        cell_w_ = w > 0 ? w / columns_ : 1;
        cell_h_ = h > 0 ? h / rows_ : 1;
        cells_.assign(static_cast<std::size_t>(columns_) * rows_, {});
        for (std::uint32_t k = 0; k < entries_.size(); ++k) {
            const Box r = reach_box(entries_[k].box);
            const int i0 = column(r.x0), i1 = column(r.x1), j0 = row(r.y0), j1 = row(r.y1);
            if ((i1 - i0 + 1) * (j1 - j0 + 1) > kWideCells) {
                wide_.push_back(k);
                continue;
            }
            for (int j = j0; j <= j1; ++j)
                for (int i = i0; i <= i1; ++i) cells_[static_cast<std::size_t>(j) * columns_ + i].push_back(k);
        }
    }

    // The cell of a coordinate, clamped to the grid: rounding is monotonic, so a box and a query
    // rectangle that overlap always share a cell.
    int column(double x) const { return cell_of(x, x0_, cell_w_, columns_); }
    int row(double y) const { return cell_of(y, y0_, cell_h_, rows_); }
    static int cell_of(double v, double origin, double size, int count) {
        const double c = std::floor((v - origin) / size);
        if (!(c > 0)) return 0;   // NaN too
        return c >= count - 1 ? count - 1 : static_cast<int>(c);
    }

    std::uint64_t serial_ = 0, gen_ = 0, changes_ = 0;
    std::vector<PlanEntry> entries_;
    std::vector<std::vector<std::uint32_t>> cells_;   // entry indexes, ascending, by row then column
    std::vector<std::uint32_t> wide_;                 // entries too wide for the cells
    double x0_ = 0, y0_ = 0, cell_w_ = 1, cell_h_ = 1;
    int columns_ = 1, rows_ = 1;
    std::vector<std::uint32_t> marks_;   // the query that last took each entry
    std::uint32_t stamp_ = 0;
};

/// Entities of model space that pass `filter` and whose outline passes: `on_box` judges the
/// outline's box (No, Yes, or Maybe when only the segments tell) and `on_segs` the segments.
/// The index offers the entities whose boxes meet `near`, a rectangle every box that `on_box`
/// does not rule out meets (several for a fence).
template <class OnBox, class OnSegs>
std::vector<AcDbObjectId> collect_in_plan(const resbuf* filter, const std::vector<Rect>& near, OnBox on_box,
                                          OnSegs on_segs) {
    std::vector<AcDbObjectId> out;
    const EntityFilter passes(filter);
    PlanIndex& index = PlanIndex::current();
    std::vector<const PlanEntry*> offered;
    for (const Rect& r : near) index.query(r.x0, r.y0, r.x1, r.y1, [&](const PlanEntry& e) { offered.push_back(&e); });
    if (near.size() > 1) {
        // Each rectangle's in drawing order: merged, once each.
        std::sort(offered.begin(), offered.end());
        offered.erase(std::unique(offered.begin(), offered.end()), offered.end());
    }
    for (const PlanEntry* e : offered) {
        const Verdict v = on_box(e->box);
        if (v == Verdict::No) continue;
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, e->id, AcDb::kForRead) != Acad::eOk) continue;
        bool ok = passes.matches(ent) && (v == Verdict::Yes || on_segs(e->segs));
        ent->close();
        if (ok) out.push_back(e->id);
    }
    return out;
}

/// The window selection: every point of the outline inside `r`, which its box tells alone.
std::vector<AcDbObjectId> collect_window(const resbuf* filter, const Rect& r) {
    return collect_in_plan(
        filter, {r},
        [&](const Box& b) {
            return !b.empty() && b.x0 >= r.x0 && b.x1 <= r.x1 && b.y0 >= r.y0 && b.y1 <= r.y1 ? Verdict::Yes
                                                                                              : Verdict::No;
        },
        [&](const std::vector<Seg>& segs) { return in_window(segs, r); });
}

std::vector<AcDbObjectId> collect_crossing(const resbuf* filter, const Rect& r) {
    return collect_in_plan(
        filter, {r},
        [&](const Box& b) {
            if (b.empty() || apart(b, r.x0, r.y0, r.x1, r.y1)) return Verdict::No;
            if (b.x0 >= r.x0 && b.x1 <= r.x1 && b.y0 >= r.y0 && b.y1 <= r.y1) return Verdict::Yes;
            return Verdict::Maybe;
        },
        [&](const std::vector<Seg>& segs) { return crosses_window(segs, r); });
}

std::vector<AcDbObjectId> collect_fence(const resbuf* filter, const std::vector<AcGePoint3d>& fence) {
    std::vector<Rect> near;
    for (size_t i = 1; i < fence.size(); ++i) near.push_back(rect_of(fence[i - 1], fence[i]));
    return collect_in_plan(
        filter, near,
        [&](const Box& b) {
            if (b.empty()) return Verdict::No;
            for (size_t i = 1; i < fence.size(); ++i) {
                const AcGePoint3d &p = fence[i - 1], &q = fence[i];
                if (!apart(b, std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)))
                    return Verdict::Maybe;
            }
            return Verdict::No;
        },
        [&](const std::vector<Seg>& segs) { return crosses_fence(segs, fence); });
}

/// Entities of model space that pass `filter` and `test`.
template <class Test>
std::vector<AcDbObjectId> collect(const resbuf* filter, Test test) {
    std::vector<AcDbObjectId> out;
    const EntityFilter passes(filter);
    for (AcDbObjectId id : model_space_entities(acdbHostApplicationServices()->workingDatabase())) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
        bool ok = passes.matches(ent) && test(ent);
        ent->close();
        if (ok) out.push_back(id);
    }
    return out;
}

void add_ids(std::vector<AcDbObjectId>& into, const std::vector<AcDbObjectId>& ids, bool remove) {
    if (ids.empty()) return;
    if (ids.size() == 1) {
        // One pick: a scan is cheaper than building a set of the whole selection.
        auto it = std::find(into.begin(), into.end(), ids.front());
        if (remove) {
            if (it != into.end()) into.erase(it);
        } else if (it == into.end()) {
            into.push_back(ids.front());
        }
        return;
    }
    if (remove) {
        std::unordered_set<AcDbStub*> gone;
        gone.reserve(ids.size());
        for (AcDbObjectId id : ids) gone.insert(id.stub());
        std::erase_if(into, [&](const AcDbObjectId& id) { return gone.contains(id.stub()); });
        return;
    }
    std::unordered_set<AcDbStub*> present;
    present.reserve(into.size() + ids.size());
    for (AcDbObjectId id : into) present.insert(id.stub());
    for (AcDbObjectId id : ids)
        if (present.insert(id.stub()).second) into.push_back(id);
}

std::vector<AcDbObjectId> alive(const std::vector<AcDbObjectId>& ids) {
    std::vector<AcDbObjectId> out;
    for (AcDbObjectId id : ids)
        if (id.isValid() && !id.isErased()) out.push_back(id);
    return out;
}

std::vector<AcDbObjectId> last_entity(const resbuf* filter) {
    auto all = model_space_entities(acdbHostApplicationServices()->workingDatabase());
    if (all.empty()) return {};
    AcDbObjectId id = all.back();
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return {};
    bool ok = entity_matches_filter(ent, filter);
    ent->close();
    return ok ? std::vector<AcDbObjectId>{id} : std::vector<AcDbObjectId>{};
}

std::vector<AcDbObjectId> filtered(const std::vector<AcDbObjectId>& ids, const resbuf* filter) {
    std::vector<AcDbObjectId> out;
    const EntityFilter passes(filter);
    for (AcDbObjectId id : alive(ids)) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
        if (passes.matches(ent)) out.push_back(id);
        ent->close();
    }
    return out;
}

}  // namespace

std::vector<AcDbObjectId> model_space_entities(AcDbDatabase* db) {
    std::vector<AcDbObjectId> ids;
    if (!db) return ids;
    AcDbBlockTableRecord* ms = nullptr;
    if (acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return ids;
    AcDbBlockTableRecordIterator* it = nullptr;
    if (ms->newIterator(it) == Acad::eOk) {
        for (; !it->done(); it->step()) {
            AcDbObjectId id;
            if (it->getEntityId(id) == Acad::eOk && !id.isErased()) ids.push_back(id);
        }
        delete it;
    }
    ms->close();
    return ids;
}

void make_set(const std::vector<AcDbObjectId>& ids, ads_name ss) {
    auto& s = sets();
    std::intptr_t key = s.next++;
    s.sets[key] = ids;
    ss[0] = key;
    ss[1] = kSetTag;
}

std::vector<AcDbObjectId>* set_ids(const ads_name ss) {
    if (!ss || ss[1] != kSetTag) return nullptr;
    auto it = sets().sets.find(ss[0]);
    return it == sets().sets.end() ? nullptr : &it->second;
}

/// Drawing units in a millimetre, for the pick aperture: PICKBOX counts millimetres in metric
/// drawings (3 units of a metre drawing would reach across a room). Other units keep 1.
double units_per_mm(AcDbDatabase* db) {
    switch (db ? drawing_units(*db) : AcDb::kUnitsUndefined) {
        case AcDb::kUnitsCentimeters: return 0.1;
        case AcDb::kUnitsMeters: return 0.001;
        case AcDb::kUnitsKilometers: return 1e-6;
        default: return 1.0;
    }
}

AcDbObjectId pick_entity(const AcGePoint3d& p, const resbuf* filter) {
    double reach = real_var(L"PICKBOX", 3) * units_per_mm(acdbHostApplicationServices()->workingDatabase());
    AcDbObjectId best;
    double best_d = std::numeric_limits<double>::infinity();
    AcGePoint2d q = p.convert2d();
    const EntityFilter passes(filter);
    PlanIndex::current().query(q.x - reach, q.y - reach, q.x + reach, q.y + reach, [&](const PlanEntry& e) {
        // A box far from the point rules the entity out: true arcs lie within 2 % of the box's
        // diagonal of the flattened outline it was taken from.
        const Box& b = e.box;
        const double m = reach + 0.02 * std::hypot(b.x1 - b.x0, b.y1 - b.y0) + slack(b);
        if (apart(b, q.x - m, q.y - m, q.x + m, q.y + m)) return;
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, e.id, AcDb::kForRead) != Acad::eOk) return;
        if (passes.matches(ent)) {
            double d = std::min(pick_shape(ent).distance(q), curve_distance(ent, p));
            // The entity drawn last wins a tie, as the one on top.
            if (d <= reach && d <= best_d) { best_d = d; best = e.id; }
        }
        ent->close();
    });
    return best;
}

namespace {
/// "?" at a selection prompt: the forms a selection takes.
void print_selection_forms() {
    static const wchar_t* const kForms[] = {
        L"Selection forms:",
        L"  ALL              every entity",
        L"  W p1 p2          window: the entities wholly inside the rectangle",
        L"  C p1 p2          crossing: the entities inside or crossing the rectangle",
        L"  F p1 p2 ...      fence: the entities the line crosses (Enter ends the fence)",
        L"  L                the entity drawn last",
        L"  P                the previous selection",
        L"  R / A            remove from / add to the selection with the forms that follow",
        L"  x,y              the entity nearest the point, within PICKBOX drawing units",
        L"  Enter            end the selection",
    };
    for (const wchar_t* line : kForms) print_line(line);
}
}  // namespace

int select_interactive(const std::wstring& prompt, const std::wstring& remove_prompt, bool single,
                       const resbuf* filter, std::vector<AcDbObjectId>& out) {
    bool remove = false;
    std::deque<std::wstring> pending;   // words of a line not yet used ("W 0,0 10,10")
    auto next_word = [&](const std::wstring& p, Answer& a) -> bool {
        if (!pending.empty()) { a.kind = Answer::Text; a.text = pending.front(); pending.pop_front(); return true; }
        a = read_answer(p);
        return a.kind == Answer::Text;
    };
    auto get_point = [&](const std::wstring& p, AcGePoint3d& pt, Answer& a) -> int {
        for (;;) {
            if (!next_word(p, a)) return a.kind == Answer::Cancel ? RTCAN : RTERROR;
            if (parse_point(a.text, nullptr, pt)) { set_last_point(pt); return RTNORM; }
            if (!reject_input(a, L"Invalid point: " + a.text)) return RTERROR;
        }
    };
    for (;;) {
        Answer a;
        const std::wstring& p = remove ? remove_prompt : prompt;
        if (!next_word(p, a)) return a.kind == Answer::Cancel ? RTCAN : RTERROR;
        std::wstring t = trim(a.text);
        if (t.empty()) break;
        if (t == L"?" && pending.empty() && !a.from_command && ui::current_reader().is_terminal()) {
            print_selection_forms();
            continue;
        }
        if (pending.empty()) {
            auto words = split_blanks(t);
            if (words.size() > 1) {
                t = words[0];
                pending.assign(words.begin() + 1, words.end());
            }
        }
        std::wstring u = upper(t);
        std::vector<AcDbObjectId> found;
        bool known = true;
        if (u == L"ALL") {
            found = collect(filter, [](AcDbEntity*) { return true; });
        } else if (u == L"W" || u == L"WINDOW" || u == L"C" || u == L"CROSSING") {
            AcGePoint3d p1, p2;
            if (int rc = get_point(L"First corner: ", p1, a); rc != RTNORM) return rc;
            if (int rc = get_point(L"Opposite corner: ", p2, a); rc != RTNORM) return rc;
            Rect r = rect_of(p1, p2);
            bool window = u[0] == L'W';
            found = window ? collect_window(filter, r) : collect_crossing(filter, r);
        } else if (u == L"F" || u == L"FENCE") {
            std::vector<AcGePoint3d> fence;
            bool on_one_line = !pending.empty();   // "F p1 p2 ...": the line's end ends the fence
            for (;;) {
                if (on_one_line && pending.empty()) break;
                if (!next_word(fence.empty() ? L"First fence point: " : L"Specify endpoint of line or [Undo]: ", a))
                    return a.kind == Answer::Cancel ? RTCAN : RTERROR;
                if (trim(a.text).empty()) break;
                AcGePoint3d pt;
                if (!parse_point(a.text, fence.empty() ? nullptr : &fence.back(), pt)) {
                    if (!reject_input(a, L"Invalid point: " + a.text)) return RTERROR;
                    continue;
                }
                fence.push_back(pt);
            }
            found = collect_fence(filter, fence);
        } else if (u == L"L" || u == L"LAST") {
            found = last_entity(filter);
        } else if (u == L"P" || u == L"PREVIOUS") {
            found = filtered(state().previous, filter);
        } else if (u == L"R" || u == L"REMOVE") {
            remove = true;
            continue;
        } else if (u == L"A" || u == L"ADD") {
            remove = false;
            continue;
        } else if (t[0] == L'\x01') {
            // An entity passed as an acedCommand argument.
            AcDbObjectId id = entity_of_answer(t);
            if (id.isValid() && !id.isErased()) found = filtered({id}, filter);
        } else {
            AcGePoint3d pt;
            if (parse_point(t, nullptr, pt)) {
                set_last_point(pt);
                AcDbObjectId id = pick_entity(pt, filter);
                if (id.isNull()) {
                    print_line(L"0 found");
                    if (single) break;
                    continue;
                }
                found.push_back(id);
            } else {
                known = false;
            }
        }
        if (!known) {
            if (!reject_input(a, L"Invalid selection: " + t)) return RTERROR;
            pending.clear();
            continue;
        }
        add_ids(out, found, remove);
        print_line(std::to_wstring(found.size()) + L" found, " + std::to_wstring(out.size()) + L" total");
        if (single) break;
    }
    return RTNORM;
}

}  // namespace platform::host::editor

using namespace platform::host::editor;

int acedSSGet(const ACHAR* str, const void* pt1, const void* pt2, const resbuf* filter, ads_name ss) {
    if (!ss) return RTERROR;
    std::wstring msg;
    if (!platform::host::filter_is_valid(filter, &msg)) {
        print_line(L"Invalid selection filter: " + msg);
        return RTERROR;
    }
    std::wstring mode = str ? upper(str) : L"";
    std::vector<AcDbObjectId> ids;
    if (mode == L"X") {
        ids = collect(filter, [](AcDbEntity*) { return true; });
    } else if (mode == L"I") {
        ids = filtered(state().pick_first, filter);
    } else if (mode == L"L") {
        ids = last_entity(filter);
    } else if (mode == L"P") {
        ids = filtered(state().previous, filter);
    } else if (mode == L"W" || mode == L"C") {
        if (!pt1 || !pt2) return RTERROR;
        Rect r = rect_of(asPnt3d(static_cast<const ads_real*>(pt1)), asPnt3d(static_cast<const ads_real*>(pt2)));
        bool window = mode == L"W";
        ids = window ? collect_window(filter, r) : collect_crossing(filter, r);
    } else if (mode == L"F") {
        std::vector<AcGePoint3d> fence;
        for (auto* r = static_cast<const resbuf*>(pt1); r; r = r->rbnext)
            if (r->restype == RTPOINT || r->restype == RT3DPOINT) fence.push_back(asPnt3d(r->resval.rpoint));
        if (fence.size() < 2) return RTERROR;
        ids = collect_fence(filter, fence);
    } else if (mode.empty() && pt1) {
        // A point: the entity there.
        AcDbObjectId id = pick_entity(asPnt3d(static_cast<const ads_real*>(pt1)), filter);
        if (!id.isNull()) ids.push_back(id);
    } else if (mode.empty() || mode == L":$" || mode == L":S" || mode == L"_:S" || mode == L":$:S" || mode == L":S:$") {
        std::wstring prompt = L"Select objects: ", remove_prompt = L"Remove objects: ";
        if (mode.find(L"$") != std::wstring::npos && pt1) {
            auto prompts = static_cast<const ACHAR* const*>(pt1);
            if (prompts[0]) prompt = prompts[0];
            if (prompts[1]) remove_prompt = prompts[1];
        }
        bool single = mode.find(L":S") != std::wstring::npos;
        // A pick-first set is taken first when there is one.
        int rc = select_interactive(prompt, remove_prompt, single, filter, ids);
        if (rc != RTNORM) return rc;
    } else {
        print_line(L"Unknown selection mode: " + mode);
        return RTERROR;
    }
    if (ids.empty()) return RTERROR;
    state().previous = ids;
    make_set(ids, ss);
    return RTNORM;
}

int acedSSFree(const ads_name ss) {
    if (!set_ids(ss)) return RTERROR;
    sets().sets.erase(ss[0]);
    return RTNORM;
}

int acedSSLength(const ads_name ss, std::int32_t* len) {
    auto* ids = set_ids(ss);
    if (!ids || !len) return RTERROR;
    *len = static_cast<std::int32_t>(ids->size());
    return RTNORM;
}

int acedSSName(const ads_name ss, std::int32_t i, ads_name entres) {
    auto* ids = set_ids(ss);
    if (!ids || i < 0 || static_cast<size_t>(i) >= ids->size() || !entres) return RTERROR;
    return acdbGetAdsName(*reinterpret_cast<ads_name*>(entres), (*ids)[static_cast<size_t>(i)]) == Acad::eOk ? RTNORM : RTERROR;
}

int acedSSAdd(const ads_name ename, const ads_name ss, ads_name result) {
    if (!result) return RTERROR;
    AcDbObjectId id;
    if (ename && acdbGetObjectId(id, ename) != Acad::eOk) return RTERROR;
    if (!ss) {
        std::vector<AcDbObjectId> ids;
        if (!id.isNull()) ids.push_back(id);
        make_set(ids, result);
        return RTNORM;
    }
    auto* ids = set_ids(ss);
    if (!ids) return RTERROR;
    if (!id.isNull()) add_ids(*ids, {id}, /*remove=*/false);
    result[0] = ss[0];
    result[1] = ss[1];
    return RTNORM;
}

int acedSSDel(const ads_name ename, const ads_name ss) {
    auto* ids = set_ids(ss);
    AcDbObjectId id;
    if (!ids || !ename || acdbGetObjectId(id, ename) != Acad::eOk) return RTERROR;
    auto it = std::find(ids->begin(), ids->end(), id);
    if (it == ids->end()) return RTERROR;
    ids->erase(it);
    return RTNORM;
}

int acedSSMemb(const ads_name ename, const ads_name ss) {
    auto* ids = set_ids(ss);
    AcDbObjectId id;
    if (!ids || !ename || acdbGetObjectId(id, ename) != Acad::eOk) return RTERROR;
    return std::find(ids->begin(), ids->end(), id) != ids->end() ? RTNORM : RTERROR;
}

int platform::host::combine_sets(const ads_name into, const ads_name from, bool remove) {
    auto* to = set_ids(into);
    const auto* other = set_ids(from);
    if (!to || !other) return RTERROR;
    std::vector<AcDbObjectId> ids;   // a copy: `from` may name `into`
    ids.reserve(other->size());
    for (AcDbObjectId id : *other)
        if (!id.isNull()) ids.push_back(id);
    add_ids(*to, ids, remove);
    return RTNORM;
}

int acedSSSetFirst(const ads_name pset, const ads_name) {
    if (!pset) { state().pick_first.clear(); return RTNORM; }
    auto* ids = set_ids(pset);
    if (!ids) return RTERROR;
    state().pick_first = *ids;
    return RTNORM;
}

int acedSSGetFirst(resbuf** gset, resbuf** pset) {
    if (gset) *gset = nullptr;
    if (!pset) return RTNORM;
    *pset = nullptr;
    auto ids = alive(state().pick_first);
    if (ids.empty()) return RTNORM;
    *pset = acutNewRb(RTPICKS);
    make_set(ids, (*pset)->resval.rlname);
    return RTNORM;
}

int acedEntSel(const ACHAR* prompt, ads_name entres, ads_point ptres) {
    InitGet ig = take_init_get();
    std::wstring p = prompt ? prompt : L"Select object: ";
    for (;;) {
        Answer a = read_answer(p);
        if (a.kind == Answer::Cancel) return RTCAN;
        if (a.kind == Answer::Failed) return RTERROR;
        std::wstring t = trim(a.text);
        if (t.empty()) return RTNONE;
        if (const Keyword* k = match_keyword(ig.keywords, t)) {
            state().last_input = k->global;
            return RTKWORD;
        }
        if (t[0] == L'\x01') {
            AcDbObjectId id = entity_of_answer(t);
            if (!id.isValid() || id.isErased()) return RTERROR;
            return acdbGetAdsName(*reinterpret_cast<ads_name*>(entres), id) == Acad::eOk ? RTNORM : RTERROR;
        }
        AcGePoint3d pt;
        if (!parse_point(t, nullptr, pt)) {
            if (!reject_input(a, L"Invalid point: " + t)) return RTERROR;
            continue;
        }
        set_last_point(pt);
        if (ptres) asAdsPoint(pt, ptres);
        AcDbObjectId id = pick_entity(pt);
        if (id.isNull()) {
            print_line(L"Nothing selected.");
            return RTERROR;
        }
        return acdbGetAdsName(*reinterpret_cast<ads_name*>(entres), id) == Acad::eOk ? RTNORM : RTERROR;
    }
}

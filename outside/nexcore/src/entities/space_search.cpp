// The space that walls enclose: the union of the wall bodies and column outlines, with a filler
// at each corner where two wall ends meet, so that the outer faces of the two walls run on to
// the point where they cross instead of leaving a notch. A union with a hole encloses a space.
#include "nexcore/space_search.h"

#include "nexcore/arch_entities.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/ge_region.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/object_ptr.h"

#include "platform/host/dbmain.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

/// Corners of walls meeting at a sharper angle than this would reach far out; they get no filler.
constexpr double kMiterLimit = 10;   // times the larger wall width

std::string handle_text(AcDbObjectId id) {
    ACHAR buf[17] = {};
    id.handle().getIntoAsciiBuffer(buf);
    std::string out;
    for (const ACHAR* c = buf; *c; ++c) out += static_cast<char>(*c);
    return out;
}

double dist2d(const TADSGePoint3d& a, const TADSGePoint3d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

double distance_to_segment(const TADSGePoint3d& p, const TADSGePoint3d& a, const TADSGePoint3d& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

/// Distance in plan from `p` to the straight-sided closed outline `loop`.
double distance_to_loop(const TADSGePoint3d& p, const QVGePoly2D& loop) {
    double best = INFINITY;
    const int n = loop.Length();
    for (int i = 0; i < n; ++i) best = std::min(best, distance_to_segment(p, loop[i], loop[(i + 1) % n]));
    return best;
}

QVGePoly2D closed_poly(std::initializer_list<TADSGePoint3d> points) {
    QVGePoly2D p(1);
    for (const auto& q : points) p.AppendNode(q);
    return p;
}

/// The wall's body in plan: side 0, the end, side 1 back, the start.
bool wall_body(const TWallData& w, QVGePoly2D& out) {
    QVGeCurveSegment s0, s1;
    if (!w.GetSideCurve(s0, s1, 0, 0, /*along=*/false)) return false;
    out = QVGePoly2D(1);
    out.AppendNode(s0.StartPoint(), s0.GetArcAngle());
    out.AppendNode(s0.EndPoint());
    out.AppendNode(s1.StartPoint(), s1.GetArcAngle());
    out.AppendNode(s1.EndPoint());
    out.Compress();
    return true;
}

/// The point where the lines through `p` along `u` and through `q` along `v` cross; false when they
/// run parallel.
bool cross_lines(const TADSGePoint3d& p, const AcGeVector3d& u, const TADSGePoint3d& q, const AcGeVector3d& v,
                 TADSGePoint3d& at) {
    const double det = u.x * v.y - u.y * v.x;
    if (std::fabs(det) < 1e-9) return false;
    const double t = ((q.x - p.x) * v.y - (q.y - p.y) * v.x) / det;
    at = TADSGePoint3d(p.x + u.x * t, p.y + u.y * t, p.z);
    return true;
}

struct WallEnd {
    TADSGePoint3d at;           // the end of the base curve
    TADSGePoint3d side[2];      // the ends of the two sides there
    AcGeVector3d along[2];      // the sides' directions away from the end, into the wall
    double width = 0;
};

WallEnd wall_end(const TWallData& w, int end) {
    WallEnd e;
    QVGeCurveSegment s0, s1;
    w.GetSideCurve(s0, s1);
    const bool at_end = end == 1;
    e.at = at_end ? w.GetBaseCurve().EndPoint() : w.GetBaseCurve().StartPoint();
    const QVGeCurveSegment* sides[2] = {&s0, &s1};
    for (int k = 0; k < 2; ++k) {
        e.side[k] = at_end ? sides[k]->EndPoint() : sides[k]->StartPoint();
        AcGeVector3d t = sides[k]->Tangent(at_end);
        e.along[k] = at_end ? -t : t;
    }
    e.width = std::max(w.GetWidth(0), w.GetWidth(1));
    return e;
}

}  // namespace

bool TAecSpaceCell::InternalPoly2D(QVGePoly2D& out, int, int) const {
    if (outer_.Length() < 3) return false;
    out = outer_;
    return true;
}

bool TAecSpaceCell::CenterPoly2D(QVGePoly2D& out) const {
    TDPtrList<QVGeCurveSegment> curves(/*owner=*/true);
    for (const auto& c : bases_) curves.Append(new QVGeCurveSegment(c));
    if (curves.Length() < 2) return false;
    TSearchRegionFromCurve search(/*with_outer=*/true);
    search.InitStart(curves);
    std::unique_ptr<QVGeRegion> best;
    while (QVGeRegion* r = search.SearchRegions()) {
        std::unique_ptr<QVGeRegion> region(r);
        if (!best || std::fabs(region->Area()) > std::fabs(best->Area())) best = std::move(region);
    }
    if (!best || std::fabs(best->Area()) <= VskGeLib::_DIST_SNAP) return false;
    best->CenterPoly2D(out);
    out.SetFlag(1);
    if (out.PathArea() > 0) out.Reverse();
    return true;
}

void TSearchSpaceFromWall::InitStart(const AcDbObjectIdArray& walls, const AcDbObjectIdArray& columns) {
    walls_.clear();
    columns_.clear();
    cell_.reset();
    searched_ = false;
    for (const AcDbObjectId& id : walls) {
        TAcDbObjectPtr object(id);
        const auto* wall = TDbWall::cast(object.get());
        if (!object.get()) throw std::runtime_error("wall " + handle_text(id) + " cannot be opened");
        if (!wall) continue;
        if (!wall->IsValid()) throw std::runtime_error("wall " + handle_text(id) + " is not valid");
        walls_.emplace_back(wall->GetData(), id);
    }
    for (const AcDbObjectId& id : columns) {
        TAcDbObjectPtr object(id);
        if (const auto* column = TDbColumn::cast(object.get())) {
            QVGePoly2D outline(1);
            OutlineToPoly(column->GetOutline(), column->elevation, outline);
            columns_.push_back(outline);
        }
    }
}

TAecSpaceCell* TSearchSpaceFromWall::SearchSpaces() {
    if (searched_) return nullptr;
    searched_ = true;
    if (walls_.empty()) return nullptr;

    QVGeRegion2D all;
    auto add = [&all](const QVGePoly2D& poly) {
        QVGeRegion2D piece(poly);
        if (!piece.IsEmpty()) all.Union(piece);
    };
    double z = INFINITY;
    for (const auto& w : walls_) {
        QVGePoly2D body(1);
        if (wall_body(w, body)) add(body);
        z = std::min(z, w.GetElevation());
    }
    for (const auto& c : columns_) add(c);
    // Corners: for every two wall ends at one point, the quadrilateral from that point along each
    // pair of sides to where they cross fills the notch that the square ends leave outside.
    const double tol = VskGeLib::_DIST_SNAP;
    for (std::size_t i = 0; i < walls_.size(); ++i) {
        for (std::size_t j = i + 1; j < walls_.size(); ++j) {
            for (int ei = 0; ei < 2; ++ei) {
                for (int ej = 0; ej < 2; ++ej) {
                    WallEnd a = wall_end(walls_[i], ei), b = wall_end(walls_[j], ej);
                    if (dist2d(a.at, b.at) > tol) continue;
                    const double reach = kMiterLimit * std::max(a.width, b.width);
                    for (int sa = 0; sa < 2; ++sa) {
                        for (int sb = 0; sb < 2; ++sb) {
                            TADSGePoint3d x;
                            if (!cross_lines(a.side[sa], a.along[sa], b.side[sb], b.along[sb], x)) continue;
                            if (dist2d(x, a.at) > reach) continue;
                            add(closed_poly({a.at, a.side[sa], x, b.side[sb]}));
                        }
                    }
                }
            }
        }
    }
    // The outer loop that has a hole inside it: the largest such.
    const TDPtrList<QVGePoly2D>& loops = all.Loops();
    const QVGePoly2D* outer = nullptr;
    for (int i = 0; i < loops.Length(); ++i) {
        const QVGePoly2D& loop = loops[i];
        if (loop.SignedArea() <= 0) continue;
        bool has_hole = false;
        for (int k = 0; k < loops.Length() && !has_hole; ++k) {
            const QVGePoly2D& hole = loops[k];
            if (hole.SignedArea() >= 0) continue;
            QVGePoly2D probe(loop);
            if (hole.Length() && PtInPoly2D(hole[0], probe) != 0) has_hole = true;
        }
        if (has_hole && (!outer || loop.SignedArea() > outer->SignedArea())) outer = &loop;
    }
    if (!outer) return nullptr;

    cell_ = std::make_unique<TAecSpaceCell>();
    cell_->outer_ = *outer;
    cell_->outer_.SetFlag(1);
    cell_->outer_.SetElevation(z);
    for (const auto& w : walls_) {
        // A wall bounds the space when one of its sides runs on the outer face.
        QVGeCurveSegment s0, s1;
        if (!w.GetSideCurve(s0, s1)) continue;
        const double reach = std::max(w.GetWidth(0), w.GetWidth(1)) + tol;
        bool on_face = false;
        for (const QVGeCurveSegment* side : {&s0, &s1})
            for (double t : {0.25, 0.5, 0.75})
                if (distance_to_loop(side->PointAt(t), cell_->outer_) <= reach) on_face = true;
        if (!on_face) continue;
        cell_->Walls.push_back(w);
        cell_->bases_.push_back(w.GetBaseCurve());
    }
    return cell_.get();
}

void TSearchSpaceFromWall::UpdateWallFlags() {
    if (!cell_) return;
    for (auto& w : cell_->Walls) {
        QVGeCurveSegment s0, s1;
        if (!w.GetSideCurve(s0, s1)) continue;
        w.SetExternal(1);
        const double d0 = distance_to_loop(s0.MidPoint(), cell_->outer_);
        const double d1 = distance_to_loop(s1.MidPoint(), cell_->outer_);
        w.SetExternal(0, d0 <= d1);
        w.SetExternal(1, d1 < d0);
    }
}

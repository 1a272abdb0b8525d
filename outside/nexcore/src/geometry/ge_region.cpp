// Region booleans over Clipper: outlines are tessellated with the kernel's circle deviation, scaled
// to integers by a power of two fitted to the coordinates, combined, and brought back as outlines.
#include "nexcore/ge_region.h"

#include "ge_internal.h"
#include "nexcore/kernel_globals.h"
#include "platform/host/dbregion.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>

namespace {
// Largest integer coordinate we let Clipper see: well inside its 62-bit range, so that its
// products stay exact.
constexpr double kMaxScaled = 1e15;
// Finest scale: 1e-9 drawing units per step.
constexpr double kMaxScale = 1e9;


// Picks the scale that turns drawing units into Clipper integers. It starts from the finest scale,
// or from the largest value that keeps the biggest coordinate at 1e15 if that is smaller. It then
// rounds down to a power of two, so multiplying and dividing by it loses nothing beyond the
// rounding to integers. Example: max_abs 1000 gives min(1e9, 1e12) = 1e9, log2 ≈ 29.9, so 2^29.
// For max_abs 1e8 the result is 1e7, then 2^23. Zero or negative input also gives 2^29.
double scale_for(double max_abs) {
    double scale = kMaxScale;
    if (max_abs > 0) scale = std::min(kMaxScale, kMaxScaled / max_abs);
    return std::exp2(std::floor(std::log2(scale)));
}

// Rounds each node to the nearest integer step and ignores z; it reads only the nodes of the
// polygon passed in.
void to_path(const QVGePoly& poly, double scale, ClipperLib::Paths& out) {
    ClipperLib::Path path;
    for (int i = 0; i < poly.Length(); ++i) {
        const TADSGePoint3d& p = poly[i];
        path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(p.x * scale)),
                          static_cast<ClipperLib::cInt>(std::llround(p.y * scale)));
    }
    // A path of fewer than three points encloses no area, so it is dropped rather than handed to
    // Clipper.
    if (path.size() >= 3) out.push_back(std::move(path));
}

// Folds the largest absolute x or y of every loop's extent into acc; loops whose extent cannot be
// had are passed over.
double max_abs_coordinate(const TDPtrList<QVGePoly2D>& loops, double acc) {
    for (int i = 0; i < loops.Length(); ++i) {
        TADSGePoint3d lo, hi;
        if (!loops[i].GetExtend(lo, hi)) continue;
        acc = std::max({acc, std::fabs(lo.x), std::fabs(lo.y), std::fabs(hi.x), std::fabs(hi.y)});
    }
    return acc;
}

// Appends heap copies and keeps whatever `to` already holds, so callers that want a replacement
// must clear `to` first.
void copy_loops(const TDPtrList<QVGePoly2D>& from, TDPtrList<QVGePoly2D>& to) {
    for (int i = 0; i < from.Length(); ++i) to.Append(new QVGePoly2D(from[i]));
}
}  // namespace

QVGeRegion2D::QVGeRegion2D(const QVGePoly2D& outline) {
    // Open outlines and those with fewer than two segments leave the region empty.
    if (!outline.IsClosed() || outline.TotalSegments() < 2) return;
    auto* loop = new QVGePoly2D(outline);
    loop->Compress(false);
    // The loop is reversed when PathArea is positive. It is kept only if SignedArea is then
    // positive, so a zero-area outline yields an empty region.
    if (loop->PathArea() > 0) loop->Reverse();
    if (loop->SignedArea() <= 0) {
        delete loop;
        return;
    }
    loops_.Append(loop);
}

QVGeRegion2D::QVGeRegion2D(const QVGeRegion2D& other) { copy_loops(other.loops_, loops_); }

// Clears the old loops before copying; the self check keeps a region from wiping its own loops
// before reading them.
QVGeRegion2D& QVGeRegion2D::operator=(const QVGeRegion2D& other) {
    if (this != &other) {
        loops_.Reset();
        copy_loops(other.loops_, loops_);
    }
    return *this;
}

double QVGeRegion2D::Area() const {
    double a = 0;
    // Holes carry negative signed area, so the sum is outline area minus hole area.
    for (int i = 0; i < loops_.Length(); ++i) a += loops_[i].SignedArea();
    return a;
}

void QVGeRegion2D::Union(const QVGeRegion2D& other) { boolean(other, ClipperLib::ctUnion); }
void QVGeRegion2D::Intersect(const QVGeRegion2D& other) { boolean(other, ClipperLib::ctIntersection); }
void QVGeRegion2D::Subtract(const QVGeRegion2D& other) { boolean(other, ClipperLib::ctDifference); }

void QVGeRegion2D::boolean(const QVGeRegion2D& other, int op) {
    // Elevation comes from this region's first loop, else the other region's, else 0; every result
    // loop is put at this one height.
    double z = loops_.Length() ? loops_.Head()->GetElevation() : (other.loops_.Length() ? other.loops_.Head()->GetElevation() : 0);
    // One scale covers both operands, so their integer coordinates stay comparable.
    double scale = scale_for(max_abs_coordinate(other.loops_, max_abs_coordinate(loops_, 0)));
    ClipperLib::Paths subject, clip, result;
    auto add = [scale](const TDPtrList<QVGePoly2D>& loops, ClipperLib::Paths& paths) {
        for (int i = 0; i < loops.Length(); ++i) {
            QVGePoly poly;
            loops[i].MapToPolygon1(poly);
            to_path(poly, scale, paths);
        }
    };
    add(loops_, subject);
    add(other.loops_, clip);
    ClipperLib::Clipper clipper;
    clipper.AddPaths(subject, ClipperLib::ptSubject, true);
    clipper.AddPaths(clip, ClipperLib::ptClip, true);
    // op must be one of Clipper's ClipType values; the three public operations above pass exactly
    // those.
    clipper.Execute(static_cast<ClipperLib::ClipType>(op), result, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    // The old loops are dropped only after Clipper has its own copies, so `other` may be this same
    // region.
    loops_.Reset();
    // Outer outlines first, then holes, each as a closed outline at the region's elevation.
    for (bool outer : {true, false}) {
        for (const ClipperLib::Path& path : result) {
            // Clipper's Orientation is true for positive-area paths, so outlines are listed first
            // and holes after. Nodes come back as straight segments only.
            if (ClipperLib::Orientation(path) != outer) continue;
            auto* loop = new QVGePoly2D(1);
            for (const ClipperLib::IntPoint& p : path)
                loop->AppendNode(TADSGePoint3d(static_cast<double>(p.X) / scale, static_cast<double>(p.Y) / scale, z));
            loops_.Append(loop);
        }
    }
}

// Returns the number of loops the union produced; they are appended to `out`, which is not
// cleared.
int VskSubExport::Union(const QVGePoly2D& a, const QVGePoly2D& b, TDPtrList<QVGePoly2D>& out) {
    QVGeRegion2D region(a);
    region.Union(QVGeRegion2D(b));
    copy_loops(region.Loops(), out);
    return region.Loops().Length();
}

int VskSubExport::CutPoly2D(const QVGePoly2D& outline, double size, TDPtrList<QVGeRegion2D>& out, long max_cells) {
    // A size that is zero, negative, NaN or infinite yields no cells.
    if (!(size > 0) || !std::isfinite(size)) return 0;
    const QVGeRegion2D whole(outline);
    if (whole.IsEmpty()) return 0;
    TADSGePoint3d lo, hi;
    if (!outline.GetExtend(lo, hi)) return 0;
    const double columns = std::ceil((hi.x - lo.x) / size), rows = std::ceil((hi.y - lo.y) / size);
    // Written negated so that a NaN product also refuses. Example: extent 10 by 4 with size 3
    // gives 4 columns by 2 rows = 8 cells, so max_cells 6 returns 0.
    if (!(columns * rows <= static_cast<double>(max_cells))) return 0;
    const double z = outline.GetElevation();
    int count = 0;
    // At least one row and one column, so a zero-width or zero-height extent is still tried as one
    // cell.
    for (long r = 0; r < std::max(1L, static_cast<long>(rows)); ++r) {
        for (long c = 0; c < std::max(1L, static_cast<long>(columns)); ++c) {
            const double x0 = lo.x + c * size, y0 = lo.y + r * size;
            const TADSGePoint3d corners[4] = {{x0, y0, z}, {x0 + size, y0, z}, {x0 + size, y0 + size, z}, {x0, y0 + size, z}};
            QVGePoly2D square(1);
            square.Make(corners, 4, 1);
            QVGeRegion2D piece(whole);
            piece.Intersect(QVGeRegion2D(square));
            // One region per outer outline: the pieces of a cell that the outline enters twice.
            const TDPtrList<QVGePoly2D>& loops = piece.Loops();
            for (int i = 0; i < loops.Length(); ++i) {
                // Only loops with positive area become regions; loops with zero or negative area
                // are not carried into any piece.
                if (loops[i].SignedArea() <= 0) continue;
                auto* region = new QVGeRegion2D(loops[i]);
                // Rebuilding through the outline constructor can still yield an empty region,
                // which is discarded.
                if (region->IsEmpty()) {
                    delete region;
                    continue;
                }
                out.Append(region);
                ++count;
            }
        }
    }
    return count;
}

bool VskSubExport::LB_Clip(double left, double top, double right, double bottom, const TADSGePoint3d& p1,
                           const TADSGePoint3d& p2, TADSGePoint3d& out1, TADSGePoint3d& out2) {
    double t0 = 0, t1 = 1;
    // The parameter range starts as the whole segment, 0 to 1, and LB_ClipRange narrows it. When
    // it returns false the outputs are left untouched.
    if (!LB_ClipRange(left, top, right, bottom, p1.x, p1.y, p2.x, p2.y, t0, t1)) return false;
    // The end points are interpolated in 3D, so z follows the segment too.
    out1 = p1 + (p2 - p1) * t0;
    out2 = p1 + (p2 - p1) * t1;
    return true;
}

int VskExport2::Region2Curves(const AcDbRegion& region, TDPtrList<QVGeCurveSegment>& out) {
    const double z = region.elevation();
    int n = 0;
    // Each node is joined to the next, and the last node back to the first. A node without a bulge
    // counts as straight. The arc angle is 4·atan(bulge), so a bulge of 1 gives π, a half circle.
    auto add_loop = [&](const AcDbRegion::Loop& loop) {
        const std::size_t count = loop.points.size();
        for (std::size_t i = 0; i < count; ++i) {
            const AcGePoint2d& a = loop.points[i];
            const AcGePoint2d& b = loop.points[(i + 1) % count];
            const double bulge = i < loop.bulges.size() ? loop.bulges[i] : 0;
            // Zero-length edges are skipped, so the returned count can be less than the node
            // count.
            if (a == b) continue;
            out.Append(new QVGeCurveSegment(TADSGePoint3d(a.x, a.y, z), TADSGePoint3d(b.x, b.y, z), 4 * std::atan(bulge)));
            ++n;
        }
    };
    for (const AcDbRegion::Face& face : region.host_faces()) {
        add_loop(face.outer);
        for (const AcDbRegion::Loop& hole : face.holes) add_loop(hole);
    }
    return n;
}

// --- Region parts and region lists ---------------------------------------------------------------------

namespace {

/// The loops of `paths` (one region's worth) with every outline running the right way.
void add_paths(const TDPtrList<QVGePoly2D>& loops, double scale, ClipperLib::Paths& out) {
    for (int i = 0; i < loops.Length(); ++i) {
        QVGePoly poly;
        loops[i].MapToPolygon1(poly);
        to_path(poly, scale, out);
    }
}

// Undoes the integer scaling and sets every node to elevation z; no arcs are restored.
QVGePoly2D* loop_of(const ClipperLib::Path& path, double scale, double z) {
    auto* loop = new QVGePoly2D(1);
    for (const ClipperLib::IntPoint& p : path)
        loop->AppendNode(TADSGePoint3d(static_cast<double>(p.X) / scale, static_cast<double>(p.Y) / scale, z));
    return loop;
}

/// One region per outer outline of the tree, with its holes; islands inside holes are parts of
/// their own.
void collect_parts(const ClipperLib::PolyNode& node, double scale, double z, TDPtrList<QVGeRegion2D>& out) {
    // The tree's top-level children are outer outlines. Each is forced to positive orientation and
    // each hole to negative. The region's first loop is always its outline, which AsRegion depends
    // on.
    for (const ClipperLib::PolyNode* outer : node.Childs) {
        auto* region = new QVGeRegion2D;
        ClipperLib::Path path = outer->Contour;
        if (!ClipperLib::Orientation(path)) ClipperLib::ReversePath(path);
        region->Loops().Append(loop_of(path, scale, z));
        for (const ClipperLib::PolyNode* hole : outer->Childs) {
            ClipperLib::Path h = hole->Contour;
            if (ClipperLib::Orientation(h)) ClipperLib::ReversePath(h);
            region->Loops().Append(loop_of(h, scale, z));
            // Islands inside a hole become separate parts and are appended before the region that
            // holds them.
            collect_parts(*hole, scale, z, out);
        }
        out.Append(region);
    }
}

double list_max_abs(const TDPtrList<QVGeRegion2D>& regions, double acc) {
    for (int i = 0; i < regions.Length(); ++i) acc = max_abs_coordinate(regions[i].Loops(), acc);
    return acc;
}

// Elevation of the first region that has any loop, else 0.
double list_elevation(const TDPtrList<QVGeRegion2D>& regions) {
    for (int i = 0; i < regions.Length(); ++i)
        if (regions[i].Loops().Length()) return regions[i].Loops().Head()->GetElevation();
    return 0;
}

/// Every region of `regions` as Clipper paths, each region united on its own first so that its
/// holes stay holes whatever the fill rule of the whole.
void list_paths(const TDPtrList<QVGeRegion2D>& regions, double scale, ClipperLib::Paths& out) {
    for (int i = 0; i < regions.Length(); ++i) {
        ClipperLib::Paths own, solved;
        // Each region is united with itself first, so overlapping regions cannot cancel each
        // other's holes.
        add_paths(regions[i].Loops(), scale, own);
        ClipperLib::Clipper c;
        c.AddPaths(own, ClipperLib::ptSubject, true);
        c.Execute(ClipperLib::ctUnion, solved, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        out.insert(out.end(), solved.begin(), solved.end());
    }
}

int boolean_lists(TDPtrList<QVGeRegion2D>& regions, const TDPtrList<QVGeRegion2D>* cut) {
    const double z = list_elevation(regions);
    const double scale = scale_for(cut ? list_max_abs(*cut, list_max_abs(regions, 0)) : list_max_abs(regions, 0));
    ClipperLib::Paths subject, clip;
    list_paths(regions, scale, subject);
    if (cut) list_paths(*cut, scale, clip);
    ClipperLib::Clipper clipper;
    clipper.AddPaths(subject, ClipperLib::ptSubject, true);
    if (cut) clipper.AddPaths(clip, ClipperLib::ptClip, true);
    ClipperLib::PolyTree tree;
    clipper.Execute(cut ? ClipperLib::ctDifference : ClipperLib::ctUnion, tree, ClipperLib::pftNonZero,
                    ClipperLib::pftNonZero);
    // The input regions are replaced by the solved parts; the count returned is the new list
    // length.
    regions.Reset();
    collect_parts(tree, scale, z, regions);
    return regions.Length();
}

}  // namespace

int QVGeRegion2D::GetHoleNum() const {
    int n = 0;
    // Only negative signed area counts as a hole, so zero-area loops are treated as outlines.
    for (int i = 0; i < loops_.Length(); ++i) n += loops_[i].SignedArea() < 0;
    return n;
}

QVGePoly2D* QVGeRegion2D::GetHole(int index) {
    for (int i = 0; i < loops_.Length(); ++i)
        if (loops_[i]->SignedArea() < 0 && index-- == 0) return loops_[i];
    return nullptr;
}

int QVGeRegion2D::GetOutlineNum() const { return loops_.Length() - GetHoleNum(); }

QVGePoly2D* QVGeRegion2D::GetOutline(int index) {
    for (int i = 0; i < loops_.Length(); ++i)
        if (loops_[i]->SignedArea() >= 0 && index-- == 0) return loops_[i];
    return nullptr;
}

void QVGeRegion2D::SetElevation(double z) {
    for (int i = 0; i < loops_.Length(); ++i) loops_[i]->SetElevation(z);
}

AcDbRegion* QVGeRegion2D::AsRegion() const {
    // Re-solve the loops so that every hole is filed under the outline around it.
    TDPtrList<QVGeRegion2D> parts(1);
    parts.Append(new QVGeRegion2D(*this));
    // The union is solved on a copy, and a result with no parts gives no host region.
    if (VskSubExport::Union(parts) == 0) return nullptr;
    auto ring = [](const QVGePoly2D& loop, AcDbRegion::Loop& out) {
        for (int i = 0; i < loop.Length(); ++i) {
            out.points.push_back(loop[i].convert2d());
            // Loops are stored straight-edged, so every bulge is 0.
            out.bulges.push_back(0);
        }
    };
    std::vector<AcDbRegion::Face> faces;
    double z = 0;
    for (int p = 0; p < parts.Length(); ++p) {
        const TDPtrList<QVGePoly2D>& loops = parts[p]->Loops();
        AcDbRegion::Face face;
        ring(loops[0], face.outer);
        // Elevation is taken from the first part's outline alone.
        if (p == 0) z = loops[0].GetElevation();
        for (int h = 1; h < loops.Length(); ++h) {
            face.holes.emplace_back();
            ring(loops[h], face.holes.back());
        }
        faces.push_back(std::move(face));
    }
    auto* region = new AcDbRegion();
    region->host_set(AcGeVector3d::kZAxis, z, std::move(faces));
    return region;
}

int VskSubExport::Union(TDPtrList<QVGeRegion2D>& regions) {
    if (regions.Length() == 0) return 0;
    return boolean_lists(regions, nullptr);
}

int VskSubExport::Subtract(TDPtrList<QVGeRegion2D>& regions, const TDPtrList<QVGeRegion2D>& cut) {
    // An empty cut list returns the count unchanged without re-solving the regions.
    if (regions.Length() == 0 || cut.Length() == 0) return regions.Length();
    return boolean_lists(regions, &cut);
}

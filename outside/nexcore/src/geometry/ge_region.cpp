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


double scale_for(double max_abs) {
    double scale = kMaxScale;
    if (max_abs > 0) scale = std::min(kMaxScale, kMaxScaled / max_abs);
    return std::exp2(std::floor(std::log2(scale)));
}

void to_path(const QVGePoly& poly, double scale, ClipperLib::Paths& out) {
    ClipperLib::Path path;
    for (int i = 0; i < poly.Length(); ++i) {
        const TADSGePoint3d& p = poly[i];
        path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(p.x * scale)),
                          static_cast<ClipperLib::cInt>(std::llround(p.y * scale)));
    }
    if (path.size() >= 3) out.push_back(std::move(path));
}

double max_abs_coordinate(const TDPtrList<QVGePoly2D>& loops, double acc) {
    for (int i = 0; i < loops.Length(); ++i) {
        TADSGePoint3d lo, hi;
        if (!loops[i].GetExtend(lo, hi)) continue;
        acc = std::max({acc, std::fabs(lo.x), std::fabs(lo.y), std::fabs(hi.x), std::fabs(hi.y)});
    }
    return acc;
}

void copy_loops(const TDPtrList<QVGePoly2D>& from, TDPtrList<QVGePoly2D>& to) {
    for (int i = 0; i < from.Length(); ++i) to.Append(new QVGePoly2D(from[i]));
}
}  // namespace

QVGeRegion2D::QVGeRegion2D(const QVGePoly2D& outline) {
    if (!outline.IsClosed() || outline.TotalSegments() < 2) return;
    auto* loop = new QVGePoly2D(outline);
    loop->Compress(false);
    if (loop->PathArea() > 0) loop->Reverse();
    if (loop->SignedArea() <= 0) {
        delete loop;
        return;
    }
    loops_.Append(loop);
}

QVGeRegion2D::QVGeRegion2D(const QVGeRegion2D& other) { copy_loops(other.loops_, loops_); }

QVGeRegion2D& QVGeRegion2D::operator=(const QVGeRegion2D& other) {
    if (this != &other) {
        loops_.Reset();
        copy_loops(other.loops_, loops_);
    }
    return *this;
}

double QVGeRegion2D::Area() const {
    double a = 0;
    for (int i = 0; i < loops_.Length(); ++i) a += loops_[i].SignedArea();
    return a;
}

void QVGeRegion2D::Union(const QVGeRegion2D& other) { boolean(other, ClipperLib::ctUnion); }
void QVGeRegion2D::Intersect(const QVGeRegion2D& other) { boolean(other, ClipperLib::ctIntersection); }
void QVGeRegion2D::Subtract(const QVGeRegion2D& other) { boolean(other, ClipperLib::ctDifference); }

void QVGeRegion2D::boolean(const QVGeRegion2D& other, int op) {
    double z = loops_.Length() ? loops_.Head()->GetElevation() : (other.loops_.Length() ? other.loops_.Head()->GetElevation() : 0);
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
    clipper.Execute(static_cast<ClipperLib::ClipType>(op), result, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    loops_.Reset();
    // Outer outlines first, then holes, each as a closed outline at the region's elevation.
    for (bool outer : {true, false}) {
        for (const ClipperLib::Path& path : result) {
            if (ClipperLib::Orientation(path) != outer) continue;
            auto* loop = new QVGePoly2D(1);
            for (const ClipperLib::IntPoint& p : path)
                loop->AppendNode(TADSGePoint3d(static_cast<double>(p.X) / scale, static_cast<double>(p.Y) / scale, z));
            loops_.Append(loop);
        }
    }
}

int VskSubExport::Union(const QVGePoly2D& a, const QVGePoly2D& b, TDPtrList<QVGePoly2D>& out) {
    QVGeRegion2D region(a);
    region.Union(QVGeRegion2D(b));
    copy_loops(region.Loops(), out);
    return region.Loops().Length();
}

int VskSubExport::CutPoly2D(const QVGePoly2D& outline, double size, TDPtrList<QVGeRegion2D>& out, long max_cells) {
    if (!(size > 0) || !std::isfinite(size)) return 0;
    const QVGeRegion2D whole(outline);
    if (whole.IsEmpty()) return 0;
    TADSGePoint3d lo, hi;
    if (!outline.GetExtend(lo, hi)) return 0;
    const double columns = std::ceil((hi.x - lo.x) / size), rows = std::ceil((hi.y - lo.y) / size);
    if (!(columns * rows <= static_cast<double>(max_cells))) return 0;
    const double z = outline.GetElevation();
    int count = 0;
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
                if (loops[i].SignedArea() <= 0) continue;
                auto* region = new QVGeRegion2D(loops[i]);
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
    if (!LB_ClipRange(left, top, right, bottom, p1.x, p1.y, p2.x, p2.y, t0, t1)) return false;
    out1 = p1 + (p2 - p1) * t0;
    out2 = p1 + (p2 - p1) * t1;
    return true;
}

int VskExport2::Region2Curves(const AcDbRegion& region, TDPtrList<QVGeCurveSegment>& out) {
    const double z = region.elevation();
    int n = 0;
    auto add_loop = [&](const AcDbRegion::Loop& loop) {
        const std::size_t count = loop.points.size();
        for (std::size_t i = 0; i < count; ++i) {
            const AcGePoint2d& a = loop.points[i];
            const AcGePoint2d& b = loop.points[(i + 1) % count];
            const double bulge = i < loop.bulges.size() ? loop.bulges[i] : 0;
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

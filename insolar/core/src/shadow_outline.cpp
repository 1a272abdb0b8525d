// Outer outlines of shadow curve networks.
#include "insolar/core/shadow_outline.h"

#include "nexcore/kernel_globals.h"
#include "nexcore/ge_region.h"
#include "nexcore/wcstring.h"
#include "platform/host/acstatus.h"

#include <cmath>
#include <exception>

namespace {
using SegmentList = TDPtrList<QVGeCurveSegment>;

// Flattened copies of the input with repeats and pieces shorter than the snap distance removed;
// with arcs, the straight pieces are de-duplicated on their own and the whole network is then split
// where arcs cross them, so the search meets every crossing at a shared end point.
void prepare(const SegmentList& in, SegmentList& work, int withArcs, bool dropShortCopies) {
    const double snap = VskGeLib::_DIST_SNAP;
    SegmentList arcs;
    for (int i = 0; i < in.Length(); ++i) {
        auto* copy = new QVGeCurveSegment(in[i]);
        copy->SetElevation(0);
        if (dropShortCopies && copy->GetLength() < snap) {
            delete copy;
            continue;
        }
        if (withArcs && !copy->Is(QVGeCurveSegment::kLine)) arcs.Append(copy);
        else work.Append(copy);
    }
    if (withArcs) {
        TdRemoveDupCurves(work, /*drop_short=*/0, 0);
        work.AppendList(arcs);
        VskExport2::IntersectCurves(work, snap);
    } else {
        TdRemoveDupCurves(work, /*drop_short=*/0, 1);
    }
    for (int i = work.Length() - 1; i >= 0; --i)
        if (work[i]->GetLength() < snap) work.RemoveCur();
}

// The outer outlines of the prepared network; a failure of the kernel's search is reported on the
// command line and gives no outline, so that it never reaches the shadow callers.
bool outer_outlines(SegmentList& work, TDPtrList<QVGePoly2D>& found) {
    try {
        VskExport2::SearchOutRegions(work, found);
        return true;
    } catch (...) {
        found.Reset();
        VskGeLib::adsout << L"\n发生例外情况!";
        return false;
    }
}
}  // namespace

// The kernel's region search walks the smallest faces of a network; a shadow needs the boundary of
// the whole network, so both operations take the kernel's outer outlines.
int SearchOuterOutline(const SegmentList& segments, QVGePoly2D& result, int withArcs) {
    SegmentList work;
    prepare(segments, work, withArcs, /*dropShortCopies=*/false);
    TDPtrList<QVGePoly2D> found;
    if (!outer_outlines(work, found) || found.Length() == 0) return RTERROR;
    const QVGePoly2D* best = nullptr;
    double bestArea = -1;
    for (int i = 0; i < found.Length(); ++i) {
        double area = std::fabs(found[i]->PathArea());
        if (area > bestArea) {
            best = found[i];
            bestArea = area;
        }
    }
    result.Reset();
    result = *best;
    result.Compress(true);
    return RTNORM;
}

int SearchOuterOutlines(const SegmentList& segments, TDPtrList<QVGePoly2D>& outlines, int withArcs) {
    SegmentList work;
    prepare(segments, work, withArcs, /*dropShortCopies=*/true);
    TDPtrList<QVGePoly2D> found;
    if (!outer_outlines(work, found) || found.Length() == 0) return RTERROR;
    for (int i = 0; i < found.Length(); ++i) found[i]->Compress(true);
    outlines.AppendList(found);
    return RTNORM;
}

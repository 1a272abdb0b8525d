#pragma once
// Small builders and readers shared by the shadow tests: outlines from corner lists, segment
// networks from polygons, and an outline's corners in a canonical order for comparison.
#include "nexcore/ge_curve.h"
#include "nexcore/ge_poly.h"
#include "nexcore/tdptrlist.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace shadow_test {
using XY = std::pair<double, double>;
using Corners = std::vector<XY>;

/// A closed straight outline through the corners, at elevation z.
inline QVGePoly2D outline_of(const Corners& corners, double z = 0) {
    QVGePoly2D poly(1);
    for (auto [x, y] : corners) poly.AppendNode(TADSGePoint3d(x, y, z), 0);
    return poly;
}

/// Appends the edges of the closed polygon through the corners, at elevation z.
inline void add_polygon(TDPtrList<QVGeCurveSegment>& segs, const Corners& corners, double z = 0) {
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const XY& a = corners[i];
        const XY& b = corners[(i + 1) % corners.size()];
        segs.Append(new QVGeCurveSegment(TADSGePoint3d(a.first, a.second, z), TADSGePoint3d(b.first, b.second, z)));
    }
}

/// The nodes of an outline rounded to 1e-6, starting at the lowest-leftmost node and keeping the
/// outline's direction, so two outlines through the same corners compare equal.
inline Corners corners_of(const QVGePoly2D& poly) {
    Corners out;
    for (int i = 0; i < poly.Length(); ++i) {
        const TADSGePoint3d& p = static_cast<const TDPtrList<TADSGePoint3d>&>(poly)[i];
        out.emplace_back(std::round(p.x * 1e6) / 1e6 + 0.0, std::round(p.y * 1e6) / 1e6 + 0.0);
    }
    if (out.empty()) return out;
    auto lowest = std::min_element(out.begin(), out.end(), [](const XY& a, const XY& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    std::rotate(out.begin(), lowest, out.end());
    return out;
}
}  // namespace shadow_test

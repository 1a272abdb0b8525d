#pragma once
// The outer boundary of a network of shadow curves: every curve that can bound a shadow (projected
// edges, connecting lines, traces) is thrown into one list and the boundary of the whole network is
// searched, rather than clipping polygons against each other.
#include "nexcore/ge_curve.h"
#include "nexcore/ge_poly.h"
#include "nexcore/tdptrlist.h"

/// The outer outline of the curves in `segments` (straight pieces and arcs at any elevation; they
/// may overlap, repeat and cross). The curves are copied and flattened to elevation 0, repeats and
/// pieces shorter than VskGeLib::_DIST_SNAP are dropped, and with `withArcs` non-zero the arcs are
/// split where they cross the straight pieces. When the network falls apart into several outer
/// outlines, the one enclosing the largest area is given.
/// Returns RTNORM with `result` reset and holding the compressed outline (closed, counter-clockwise,
/// elevation 0), or RTERROR with `result` untouched when no closed outline is found. A failure
/// inside the region search prints "\n发生例外情况!" and gives RTERROR. `segments` is not changed.
int SearchOuterOutline(const TDPtrList<QVGeCurveSegment>& segments, QVGePoly2D& result, int withArcs);

/// Every outer outline of the curve network (one per connected part), each compressed, appended to
/// `outlines` in the order found; `outlines` decides by its owns flag whether it owns them.
/// Returns RTNORM when at least one was appended, else RTERROR (nothing appended).
int SearchOuterOutlines(const TDPtrList<QVGeCurveSegment>& segments, TDPtrList<QVGePoly2D>& outlines,
                        int withArcs);

#pragma once
// The regional (Nanjing rule) range commands: TNJClientScope draws the object range of subject
// buildings, TNJShadowScope the subject range of an object building, both as a region on the
// result layer; TDrawPLine joins two numbers of the drawing by a band.
#include "nexcore/ge_poly.h"
#include "nexcore/tdptrlist.h"

#include <functional>

class AcDbRegion;

void TNJClientScope();
void TNJShadowScope();
void TDrawPLine();

namespace insolar::analysis {

/// Unites `other` into `into`; false when the union fails.
using UniteFunction = std::function<bool(AcDbRegion& into, AcDbRegion& other)>;
/// The union the range commands use (the host's region union); tests put a failing one in.
UniteFunction& unite_function();

/// Unites the regions of `outlines` in list order and appends the union to model space on the
/// result layer. An outline that gives no region leaves the list. When a union fails, says so and
/// draws every outline still in the list as a polyline on the result layer instead; 0 then, else 1.
int UniteRangeOutlines(TDPtrList<QVGePoly2D>& outlines);

}  // namespace insolar::analysis

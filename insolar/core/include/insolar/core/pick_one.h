#pragma once
// Picking one drawing object by a point, asking which one when several lie under the pick box.
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"

/// Asks for a point (from `basePoint` when given) with `prompt`, selects what crosses the square of
/// half side `halfSize` around it through `filter`, and takes the only object, or asks for each in
/// turn whether it is the one. OSMODE is 513 (endpoint and nearest) meanwhile. A pick of nothing,
/// or declining every candidate, asks again. RTNORM with `outEntity` (and `outPoint`, when given,
/// the picked point); otherwise the status of the point prompt or RTCAN from a question.
int PickOneObject(double halfSize, const wchar_t* prompt, const TRBList& filter, const double* basePoint,
                  double* outPoint, TEntitySet& outEntity);

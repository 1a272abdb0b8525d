// The coordinate limit of building models.
#include "model_limits.h"

#include "insolar/core/model_check.h"

#include "nexcore/selection.h"

#include <algorithm>
#include <cmath>

namespace insolar::model {

bool model_beyond_coordinate_limit(TPickEntSet& set) {
    AcGePoint3d lo, hi;
    if (!set.GetExtend(lo, hi)) return false;
    double x = std::max(std::fabs(lo.x), std::fabs(hi.x));
    double y = std::max(std::fabs(lo.y), std::fabs(hi.y));
    if (x <= kModelCoordinateLimit && y <= kModelCoordinateLimit) return false;
    CheckModelCoordinates(set);   // the same test: it shows the warning
    return true;
}

}  // namespace insolar::model

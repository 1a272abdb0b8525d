// The coordinate limit of building models.
#include "model_limits.h"

#include "nexcore/selection.h"
#include "platform/mfc/ui/common_dialogs.h"

#include <algorithm>
#include <cmath>

namespace insolar::model {

bool model_beyond_coordinate_limit(const TPickEntSet& set) {
    AcGePoint3d lo, hi;
    if (!set.GetExtend(lo, hi)) return false;
    double x = std::max(std::fabs(lo.x), std::fabs(hi.x));
    double y = std::max(std::fabs(lo.y), std::fabs(hi.y));
    if (x <= kModelCoordinateLimit && y <= kModelCoordinateLimit) return false;
    AfxMessageBox(L"建筑模型轮廓线的坐标绝对值过大,有可能影响日照分析精度!\n"
                  L"请将图形整体平移到坐标原点附近,建筑模型整体平移并不影响日照分析结果。",
                  MB_OK);
    return true;
}

}  // namespace insolar::model

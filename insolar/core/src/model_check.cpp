// Coordinate check of selected building models.
#include "insolar/core/model_check.h"

#include "nexcore/selection.h"

#include "platform/mfc/afx.h"
#include "platform/mfc/ui/common_dialogs.h"

#include <algorithm>
#include <cmath>

namespace {
/// Drawing units, the same in millimetre and metre drawings.
constexpr double kCoordinateLimit = 2e7;
constexpr const wchar_t* kFarFromOriginMessage =
    L"建筑模型轮廓线的坐标绝对值过大,有可能影响日照分析精度!\n"
    L"请将图形整体平移到坐标原点附近,建筑模型整体平移并不影响日照分析结果。";
}  // namespace

void CheckModelCoordinates(TPickEntSet& set) {
    AcGePoint3d min, max;
    if (!set.GetExtend(min, max)) return;
    const double x = std::max(std::fabs(min.x), std::fabs(max.x));
    const double y = std::max(std::fabs(min.y), std::fabs(max.y));
    if (x > kCoordinateLimit || y > kCoordinateLimit) AfxMessageBox(kFarFromOriginMessage, MB_OK);
}

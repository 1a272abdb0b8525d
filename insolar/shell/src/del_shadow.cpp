// TDelShadow: erases what the analyses drew (grid numbers, shadow outlines, rays, faces and the
// kernel's texts and messages) on the grid layer and the result layer, after the user picks it.
#include "insolar/shell/shell_commands.h"

#include "nexcore/drawing.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"
#include "platform/host/acstatus.h"

#include <string>

namespace {

/// The entity types that analyses draw.
constexpr const wchar_t* kResultTypes =
    L"TEXT,VSK_TEXT,POLYLINE,LWPOLYLINE,REGION,RAY,LINE,3DFACE,VSK_ERRORMSG,VSK_COMPOSING";

}  // namespace

void TDelShadow() {
    const std::wstring layers = std::wstring(L"QV_GRID,") + LAY_SUN_SHADOW;
    TRBList filter;
    filter.Append(RTDXF0, kResultTypes).Append(8, layers.c_str());
    TPickEntSet set(TPickEntSet::kAutoFree);
    if (SelectEntities(L"\n选择日照分析生成的图线或数字:", set, filter) == RTNORM) set.Erase();
}

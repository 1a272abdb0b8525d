// Rectangle and polygon input of plan regions, and the distance prompt with a default.
#include "insolar/core/polygon_input.h"

#include "nexcore/input.h"
#include "nexcore/kernel_globals.h"

#include "platform/host/aced.h"

#include <cassert>
#include <memory>

namespace {

constexpr const wchar_t* kRectFirstPrompt = L"\n矩形的第一个角点或 [多边形(P)]<退出>:";
constexpr const wchar_t* kPolyFirstPrompt = L"\n多边形的第一点或 [矩形(R)]<退出>:";
constexpr const wchar_t* kCornerPrompt = L"\n另一个角点<退出>:";
constexpr const wchar_t* kNextPromptOpen = L"\n下一点或 [回退(U)]<退出>: ";
constexpr const wchar_t* kNextPromptClose = L"\n下一点或 [回退(U)]<封闭>: ";

/// One point prompt armed with `keywords`; the point is written only on RTNORM.
int ask_point(const TADSGePoint3d* base, const wchar_t* prompt, const wchar_t* keywords, TADSGePoint3d& point) {
    VskExport::InitGetBegin(0, keywords);
    ads_point picked = {0, 0, 0};
    const int status = acedGetPoint(base ? static_cast<const double*>(*base) : nullptr, prompt, picked);
    VskExport::InitLocalMsg(0);
    if (status == RTNORM) point = TADSGePoint3d(picked);
    return status;
}

/// Polygon mode after its first point. Fills `outline` (UCS) and answers RTNORM, or the status
/// that ends the input. The points are held as a stack: "U" pops, closing pops them all, so the
/// outline runs from the last point to the first.
int input_polygon_points(const TADSGePoint3d& first, QVGePoly2D& outline) {
    TDPtrStack<TADSGePoint3d> stack(/*owns=*/1);
    stack.Push(new TADSGePoint3d(first));
    for (;;) {
        const TADSGePoint3d top = *stack.Top();
        const int held = stack.Length();
        TADSGePoint3d next;
        const int status = ask_point(&top, held < 3 ? kNextPromptOpen : kNextPromptClose, L"U", next);
        if (status == RTKWORD) {
            // Take the last point back; the first point stays.
            if (held > 1) std::unique_ptr<TADSGePoint3d>(stack.Pop());
            continue;
        }
        if (status == RTNONE) {
            if (held < 3) return RTERROR;
            // Closing onto the first point: when the last point already lies on it (or within
            // the snap distance) the outline is complete as it stands.
            break;
        }
        if (status != RTNORM) return status;
        if (top.Distance(next) > VskGeLib::_DIST_SNAP) stack.Push(new TADSGePoint3d(next));
    }
    outline.Reset();
    outline.SetFlag(1);
    while (stack.Length() > 0) {
        std::unique_ptr<TADSGePoint3d> p(stack.Pop());
        outline.AppendNode(*p, 0);
    }
    outline.Compress(true);
    return outline.Length() < 3 ? RTERROR : RTNORM;
}

}  // namespace

int InputPolygon(QVGePoly2D& result) {
    bool polygon_mode = false;
    TADSGePoint3d first;
    for (;;) {
        const int status = polygon_mode ? ask_point(nullptr, kPolyFirstPrompt, L"R", first)
                                        : ask_point(nullptr, kRectFirstPrompt, L"P", first);
        if (status == RTKWORD) {
            polygon_mode = !polygon_mode;
            continue;
        }
        if (status != RTNORM) return status;
        break;
    }

    QVGePoly2D outline(1);
    if (polygon_mode) {
        const int status = input_polygon_points(first, outline);
        if (status != RTNORM) return status;
    } else {
        ads_point corner = {0, 0, 0};
        const int status = acedGetCorner(first, kCornerPrompt, corner);
        if (status != RTNORM) return status;
        QVGeRectAngle(first, TADSGePoint3d(corner)).AsPoly2D(outline);
    }
    for (int i = 0; i < outline.Length(); ++i) *outline[i] = UcsToWcs(*outline[i], 0);
    result = outline;
    return RTNORM;
}

int GetDistanceInput(const wchar_t* prompt, double* value) {
    assert(value && "GetDistanceInput needs a value to show and to change");
    return GetDistWithDefault(prompt, *value, 0);
}

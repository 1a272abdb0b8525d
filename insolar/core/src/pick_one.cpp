// Single-object pick with a confirmation question per candidate.
#include "insolar/core/pick_one.h"

#include "nexcore/guards.h"
#include "nexcore/input.h"

#include "platform/host/aced.h"

namespace {
/// Endpoint (1) and nearest (512) object snaps.
constexpr int kPickSnapModes = 513;
}  // namespace

int PickOneObject(double halfSize, const wchar_t* prompt, const TRBList& filter, const double* basePoint,
                  double* outPoint, TEntitySet& outEntity) {
    // OSMODE is held at the endpoint and nearest snaps through `snaps` while the picks below run.
    TPushAcadVar<int, 0> snaps(L"OSMODE", kPickSnapModes);
    for (;;) {
        ads_point picked;
        int rc = acedGetPoint(basePoint, prompt, picked);
        if (rc != RTNORM) return rc;
        // A square of side 2 * halfSize around the picked point at its elevation; e.g. halfSize 2
        // at (10,5) gives a crossing window from (8,3) to (12,7).
        ads_point lo = {picked[0] - halfSize, picked[1] - halfSize, picked[2]};
        ads_point hi = {picked[0] + halfSize, picked[1] + halfSize, picked[2]};
        TPickEntSet set;
        // A failed or empty crossing selection prints a message and asks for a new point instead
        // of returning.
        if (set.Get(L"C", lo, hi, filter.get()) != RTNORM || set.Length() == 0) {
            acutPrintf(L"\n选择无效, 重新选择!");
            continue;
        }
        int taken = -1;
        if (set.Length() == 1) {
            taken = 0;
        } else {
            // With several candidates each is highlighted in turn and asked about; the first yes
            // ends the loop, and all no answers restart the pick.
            for (int i = 0; i < set.Length() && taken < 0; ++i) {
                TEntitySet candidate = set[i];
                candidate.Redraw(3);
                int answer = VskExport::YesNoQuestion(L"\n是否为该对象", /*def=*/1);
                candidate.Redraw(4);
                if (answer < 0) return answer;   // a cancel (or a failed input) ends the pick
                if (answer == 1) taken = i;
            }
            if (taken < 0) {
                acutPrintf(L"\n请重新选择!");
                continue;
            }
        }
        outEntity = set[taken];
        // outPoint may be null; when given, it gets the picked point, not a point on the chosen
        // object.
        if (outPoint) {
            outPoint[0] = picked[0];
            outPoint[1] = picked[1];
            outPoint[2] = picked[2];
        }
        return RTNORM;
    }
}

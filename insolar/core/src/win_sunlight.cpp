// Sunlight window and point records read from their block references (_SUNWD, _SUNPT): floor and
// window number from the attributes, position, direction and size from the reference.
#include "insolar/core/win_sunlight.h"

#include "insolar/shell/sun_config.h"
#include "model_internal.h"
#include "period_walk_internal.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "nexcore/drawing.h"
#include "nexcore/object_ptr.h"
#include "platform/host/acstatus.h"
#include "platform/host/dbents.h"
#include "platform/host/resbuf.h"
#include "platform/win/crt.h"

#include <cmath>
#include <cwchar>

namespace {
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPi = 3.14159265358979323846;
constexpr int kAttributeBuffer = 256;         // attribute texts are read into 256 characters

using insolar::core_detail::unit_factor;

TADSGePoint3d polar(const TADSGePoint3d& from, double angle, double distance) {
    TADSGePoint3d to;
    acutPolar(from, angle, distance, to);
    return to;
}

// The text of an attribute as a fixed buffer holds it, read from the attribute itself.
std::wstring attribute_text(const TEntitySet& attribute) {
    TAcDbObjectPtr obj(attribute.ObjectId());
    const AcDbAttribute* a = !obj ? nullptr : AcDbAttribute::cast(obj.get());
    std::wstring s = a ? a->textStringConst() : L"";
    if (s.size() > kAttributeBuffer - 1) s.resize(kAttributeBuffer - 1);
    return s;
}

// Steps from `from` to the entity after it; true when that is an attribute.
bool next_attribute(const TEntitySet& from, TEntitySet& next) {
    return from.GetNext(next) == RTNORM && next.GetType() == L"ATTRIB";
}
}  // namespace

TWinSunlightInfo::TWinSunlightInfo(TEntitySet reference, int readXData) : Insert(reference) {
    if (!reference) return;
    // Insertion (group 10), rotation (50, radians), X and Z scale (41, 43), read from the
    // reference itself: the host's group lists give angles in degrees, as DXF files hold them.
    AcGePoint3d insertion;
    double width = 0;
    {
        TAcDbObjectPtr obj(reference.ObjectId());
        const AcDbBlockReference* ref = !obj ? nullptr : AcDbBlockReference::cast(obj.get());
        if (!ref) return;
        insertion = ref->position();
        Rotation = ref->rotation();
        width = ref->scaleFactors().sx;
        Height = std::fabs(ref->scaleFactors().sz);
    }
    // A mirrored reference (negative X scale) has its centre on the other side of the insertion.
    Center = polar(TADSGePoint3d(insertion), Rotation, width / 2);
    Width = std::fabs(width);

    TEntitySet first, second, third;
    if (next_attribute(reference, first)) {
        std::wstring text = attribute_text(first);
        if (size_t dash = text.find(L'-'); dash != std::wstring::npos) text.resize(dash);
        FloorNo = WindowNo = _wtoi(text.c_str());
        if (next_attribute(first, second)) {
            WindowNo = _wtoi(attribute_text(second).c_str());
            if (next_attribute(second, third)) Household = attribute_text(third).c_str();
        }
    }

    if (readXData) {
        TAcDbObjectPtr obj(reference.ObjectId());
        if (const AcDbEntity* ent = !obj ? nullptr : AcDbEntity::cast(obj.get())) {
            resbuf* head = ent->xData(L"_INSOLAR");
            const resbuf* rb = head ? head->rbnext : nullptr;
            if (rb && rb->restype == 1000 && rb->resval.rstring) BuildingName = rb->resval.rstring;
            acutRelRb(head);
        }
    }
}

namespace insolar::core_detail {

TADSGePoint3d window_test_point(const TWinSunlightInfo& window, double unit) {
    return polar(window.Center, window.Rotation - kHalfPi, SunWinOffset * unit);
}

double window_effective_width(const TWinSunlightInfo& window, const TSunStdSet& rules, double unit) {
    if (rules.LimitWidth == 0) return window.Width;
    const double lo = rules.MinWidth * unit;
    const double hi = rules.MaxWidth * unit;
    const double c = window.Width > lo ? window.Width : lo;
    if (c > hi) return hi;   // limits given the wrong way round: the maximum wins
    return window.Width < lo ? lo : window.Width;
}

void window_side_points(const TWinSunlightInfo& window, const TSunStdSet& rules, double unit, TADSGePoint3d& first,
                        TADSGePoint3d& second) {
    const TADSGePoint3d test = window_test_point(window, unit);
    const double half = window_effective_width(window, rules, unit) / 2;
    second = polar(test, window.Rotation, half);
    first = polar(test, window.Rotation - kPi, half);
}

}  // namespace insolar::core_detail

TADSGePoint3d TWinSunlightInfo::GetTestPoint() const {
    return insolar::core_detail::window_test_point(*this, unit_factor());
}

void TWinSunlightInfo::GetSidePoints(TADSGePoint3d& first, TADSGePoint3d& second) const {
    insolar::core_detail::window_side_points(*this, *GetCurSunStd(), unit_factor(), first, second);
}

void TWinSunlightInfo::GetSamplePoints(TDPtrList<TADSGePoint3d>& out, bool raise) const {
    constexpr int kFullWindowRule = 1;   // TSunStdSet::WinMethod: both ends of the window count
    const TSunStdSet& rules = *GetCurSunStd();
    TADSGePoint3d test = GetTestPoint();
    TADSGePoint3d left, right;
    insolar::core_detail::window_side_points(*this, rules, unit_factor(), right, left);
    if (raise) {
        test.z += Height;
        left.z += Height;
        right.z += Height;
    }
    if (rules.WinMethod == kFullWindowRule) {
        out.Append(new TADSGePoint3d(left));
        out.Append(new TADSGePoint3d(right));
    } else {
        out.Append(new TADSGePoint3d(test));
    }
}

double TWinSunlightInfo::GetEffectiveWidth() const {
    return insolar::core_detail::window_effective_width(*this, *GetCurSunStd(), unit_factor());
}

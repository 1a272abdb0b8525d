// EBracketEntity: the automation object of a tray support (hanger, wall bracket or other
// equipment): its kind, arm type, arm length, elevation in metres and pedestal flag.
#include "wrappers.h"

#include <cmath>
#include <string>
#include <string_view>

namespace mepbridge {
namespace {

// The values of the support's "Runtime" integer that the wrapper compares against. Any other value
// reads as "设备". A put of ArmLength then moves neither point.
constexpr int kHanger = 26;
constexpr int kWallBracket = 27;
constexpr int kDoubleArm = 1;  // "Type" of a hanger hung on two rods
// put_ArmType writes kSingleArm only for the exact text "单臂". Any other text, including null or
// empty, writes kDoubleArm.
constexpr int kSingleArm = 2;
// Drawing coordinates are millimetres but Elevation is metres. A Start z of 3500 reads as 3.5, and
// a put of 2.0 writes z 2000.
constexpr double kMillimetresPerMetre = 1000;
// The class's own DISPIDs, which invoke_own, own_display_name and the palette hooks switch on.
// kBracketMap lists them in palette order, which is not numeric order: arm type (5) comes second.
constexpr DISPID kDispKind = 1, kDispArmLength = 2, kDispElevation = 3, kDispPedestal = 4, kDispArmType = 5;
// The DISPID whose display name is the class's own title, "支吊架".
constexpr DISPID kDispName = 0x401;

// The palette's property map: scale and rotation in the general category, the support's own five
// in kBasicCategory. The all-zero entry ends the list.
const OPMPropertyMapEntry kBracketMap[] = {
    {kDispPScale, platform::host::kGeneralCategory, true},
    {kDispLRotation, platform::host::kGeneralCategory, true},
    {kDispKind, kBasicCategory, false},
    {kDispArmType, kBasicCategory, true},
    {kDispArmLength, kBasicCategory, true},
    {kDispElevation, kBasicCategory, true},
    {kDispPedestal, kBasicCategory, true},
    {0, 0, false},
};

// The function-local static caches the class once the dictionary has it. Until then each call
// looks it up again and gets null.
AcRxClass* support_class() {
    static AcRxClass* cache = nullptr;
    return entity_class(cache, L"TDbEEquipment");
}

// The result of GetNamedValue is not checked, so a missing or non-integer value gives 0. A support
// without "Runtime" therefore counts as neither hanger nor wall bracket.
int int_of(const TDbEEquipment* e, const char* key) {
    TNamedValue r;
    e->GetNamedValue(key, r);
    return r.nType == kNvInteger ? r.nVal : 0;
}

/// The point under `key`; false (and the origin) when the support holds none.
bool point_of(const TDbEEquipment* e, const char* key, AcGePoint3d& p) {
    TNamedValue r;
    // A vector is accepted as well as a point, and its three components are taken as the
    // coordinates.
    bool found = e->GetNamedValue(key, r) && (r.nType == kNvPoint || r.nType == kNvVector);
    p = found ? AcGePoint3d(r.ptVal[0], r.ptVal[1], r.ptVal[2]) : AcGePoint3d();
    return found;
}

class BracketWrapper final : public ScaledWrapper<IEBracketEntity> {
public:
    using ScaledWrapper::ScaledWrapper;

    HRESULT get_SupportKind(BSTR* v) override {
        return read(v, [&](const TDbEEquipment* e) {
            int kind = int_of(e, "Runtime");
            // 26 reads "吊架", 27 reads "支架", every other kind "设备".
            return bstr_out(kind == kHanger ? L"吊架" : kind == kWallBracket ? L"支架" : L"设备", v);
        });
    }
    // The kind is read only, yet a put still takes the lock and opens for write. A support that
    // cannot be locked or opened fails; an open one is left unchanged.
    HRESULT put_SupportKind(BSTR) override {
        return write([](TDbEEquipment*) { return S_OK; });  // the kind is not edited here
    }
    HRESULT get_ArmType(BSTR* v) override {
        return read(v, [&](const TDbEEquipment* e) {
            // Only a hanger whose "Type" is kDoubleArm reads "双臂". A wall bracket reads "单臂"
            // whatever its Type.
            bool double_arm = int_of(e, "Runtime") == kHanger && int_of(e, "Type") == kDoubleArm;
            return bstr_out(double_arm ? L"双臂" : L"单臂", v);
        });
    }
    HRESULT put_ArmType(BSTR v) override {
        // The text is copied outside the lambda so that a null BSTR compares as an empty string.
        std::wstring text = v ? v : L"";
        return write([&](TDbEEquipment* e) {
            e->SetInt("Type", text == L"单臂" ? kSingleArm : kDoubleArm);
            return S_OK;
        });
    }
    HRESULT get_ArmLength(double* v) override {
        return read(v, [&](const TDbEEquipment* e) {
            // The arm length is the Start-to-End distance, and a missing point counts as the
            // origin. With only End at (300,0,0) the length reads 300.
            AcGePoint3d s, t;
            point_of(e, "Start", s);
            point_of(e, "End", t);
            *v = s.distanceTo(t);
            return S_OK;
        });
    }
    HRESULT put_ArmLength(double length) override {
        return write([&](TDbEEquipment* e) {
            AcGePoint3d s, t;
            point_of(e, "Start", s);
            point_of(e, "End", t);
            // d is how much the arm must shrink; it is negative when the arm grows. Example: Start
            // (0,0,0), End (1000,0,0), length 600 gives d = 400 and u = (1,0,0). A hanger then
            // gets Start (200,0,0) and End (800,0,0). A wall bracket keeps Start and gets End
            // (600,0,0).
            AcGeVector3d u = t - s;
            double d = u.length() - length;
            // When Start and End coincide within tolerance there is no direction. u becomes zero,
            // and both points are written back where they were.
            u = u.length() > AcGeContext::gTol.equalPoint() ? u / u.length() : AcGeVector3d();
            int kind = int_of(e, "Runtime");
            if (kind == kHanger) {
                s += u * (d / 2);
                t -= u * (d / 2);
            } else if (kind == kWallBracket) {
                t -= u * d;
            }
            // Both points are written for every kind, even when the kind left them unchanged.
            e->SetPoint("Start", s);
            e->SetPoint("End", t);
            return S_OK;
        });
    }
    HRESULT get_Elevation(double* v) override {
        return read(v, [&](const TDbEEquipment* e) {
            AcGePoint3d s;
            // Elevation is read from Start's z alone. End and the pillar points are not consulted.
            point_of(e, "Start", s);
            *v = s.z / kMillimetresPerMetre;
            return S_OK;
        });
    }
    HRESULT put_Elevation(double metres) override {
        return write([&](TDbEEquipment* e) {
            double z = metres * kMillimetresPerMetre;
            bool double_arm = int_of(e, "Runtime") == kHanger && int_of(e, "Type") == kDoubleArm;
            // Each point the support holds gets the new z and keeps its x and y. The second pillar
            // point is moved only for a double-arm hanger.
            for (const char* key : {"Start", "End", "Pillar_Start", "Pillar_Start2"}) {
                // key is a pointer, so the comparison goes through string_view to compare text
                // rather than addresses.
                if (key == std::string_view("Pillar_Start2") && !double_arm) continue;
                AcGePoint3d p;
                // A point the support does not have is not made up at the origin.
                if (point_of(e, key, p)) e->SetPoint(key, AcGePoint3d(p.x, p.y, z));
            }
            return S_OK;
        });
    }
    HRESULT get_DrawPedestal(BSTR* v) override {
        // Any non-zero "IsDrawPedestal" reads "是".
        return read(v, [&](const TDbEEquipment* e) { return bstr_out(int_of(e, "IsDrawPedestal") ? L"是" : L"否", v); });
    }
    HRESULT put_DrawPedestal(BSTR v) override {
        // Only the exact text "是" sets the flag. Null or any other text clears it.
        bool yes = v && std::wstring(v) == L"是";
        return write([&](TDbEEquipment* e) {
            e->SetInt("IsDrawPedestal", yes ? 1 : 0);
            return S_OK;
        });
    }

protected:
    const OPMPropertyMapEntry* property_map() const override { return kBracketMap; }

    // A get or put arriving by DISPID is routed to the typed methods through the put_/get_
    // converters. Ids not listed here go on to ScaledWrapper.
    HRESULT invoke_own(DISPID id, bool put, VARIANT* value) override {
        using Self = BracketWrapper;
        switch (id) {
        case kDispKind: return put ? put_bstr(*value, &Self::put_SupportKind) : get_bstr(value, &Self::get_SupportKind);
        case kDispArmType: return put ? put_bstr(*value, &Self::put_ArmType) : get_bstr(value, &Self::get_ArmType);
        case kDispArmLength:
            return put ? put_double(*value, &Self::put_ArmLength) : get_double(value, &Self::get_ArmLength);
        case kDispElevation:
            return put ? put_double(*value, &Self::put_Elevation) : get_double(value, &Self::get_Elevation);
        case kDispPedestal:
            return put ? put_bstr(*value, &Self::put_DrawPedestal) : get_bstr(value, &Self::get_DrawPedestal);
        default: return ScaledWrapper::invoke_own(id, put, value);
        }
    }
    std::optional<HRESULT> own_display_name(DISPID id, BSTR* name) override {
        switch (id) {
        case kDispKind: return bstr_out(L"类型", name);
        case kDispArmType: return bstr_out(L"吊臂类型", name);
        case kDispArmLength: return bstr_out(L"托臂长度", name);
        case kDispElevation: return bstr_out(L"标高", name);
        case kDispPedestal: return bstr_out(L"绘制底座", name);
        case kDispName: return bstr_out(L"支吊架", name);
        default: return std::nullopt;
        }
    }
    // Only the kind is marked not editable. Other ids return nullopt.
    std::optional<HRESULT> own_editable(DISPID id, BOOL* editable) override {
        if (id != kDispKind) return std::nullopt;
        if (!editable) return E_POINTER;
        *editable = FALSE;
        return S_OK;
    }
    std::optional<HRESULT> own_show(DISPID id, BOOL* show) override {
        if (id != kDispArmType && id != kDispElevation && id != kDispPedestal) return S_OK;  // as the palette passed it
        if (!show) return E_POINTER;
        // Arm type, elevation and pedestal are hidden for a wall bracket only. They stay shown
        // when the support cannot be opened.
        EntityOpen e(id_, support_class(), AcDb::kForRead, /*open_erased=*/true);
        *show = !e || int_of(e.as<TDbEEquipment>(), "Runtime") != kWallBracket ? TRUE : FALSE;
        return S_OK;
    }
    std::optional<HRESULT> own_predefined_strings(DISPID id, CALPOLESTR* strings, CADWORD* cookies) override {
        if (id == kDispPedestal) return yes_no_strings(strings, cookies);
        if (id == kDispArmType) return arm_type_strings(strings, cookies);
        return std::nullopt;
    }
    std::optional<HRESULT> own_predefined_value(DISPID id, DWORD cookie, VARIANT* value) override {
        if (id == kDispPedestal) return yes_no_value(cookie, value);
        // Cookie 1 from arm_type_strings gives "单臂" and 0 gives "双臂". Any other non-zero cookie
        // also gives "单臂".
        if (id == kDispArmType) return text_value(cookie ? L"单臂" : L"双臂", value);
        return std::nullopt;
    }

private:
    template <class Out, class Fn>
    HRESULT read(Out* out, Fn fn) {
        // The out pointer is checked before anything is opened. The entity, erased ones included,
        // is closed when e leaves scope after fn returns.
        if (!out) return E_POINTER;
        EntityOpen e(id_, support_class(), AcDb::kForRead, /*open_erased=*/true);
        if (!e) return failed_open();
        return fn(e.as<TDbEEquipment>());
    }
    template <class Fn>
    HRESULT write(Fn fn) {
        // The document lock comes before the write open. e is destroyed first, so the entity is
        // closed while the lock is still held.
        EntityLock lock(id_);
        if (!lock) return failed_open();
        EntityOpen e(id_, support_class(), AcDb::kForWrite, /*open_erased=*/true);
        if (!e) return failed_open();
        return fn(e.as<TDbEEquipment>());
    }
};

}  // namespace

IDispatch* new_bracket_wrapper(const BridgeClass& cls) {
    // With nothrow new a failed allocation yields null, and the cast passes that null through.
    return static_cast<IEBracketEntity*>(new (std::nothrow) BracketWrapper(cls));
}

}  // namespace mepbridge

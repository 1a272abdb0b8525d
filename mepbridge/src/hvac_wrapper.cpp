// HvacDuctEntity, HvacFittingEntity, HvacEquipmentEntity and HvacDimensionEntity: the same 106
// generic properties over the named values of their entities, the entity deciding what is shown,
// editable and listed; points and vectors are edited coordinate by coordinate. The classes differ
// in display name, own category and the print scale and rotation of all but the dimension.
#include "hvac_access.h"
#include "wrappers.h"

#include "platform/mfc/collections.h"

#include <algorithm>

namespace mepbridge {
namespace {

/// The object's own display name.
constexpr DISPID kDispObjectDisplayName = 0x401;
constexpr PROPCAT kEquipmentCategory = 5;

/// Print scale and layout rotation in the host's category when the class has them, then the
/// generic properties in their categories; a zero row ends the map.
template <PROPCAT Own, bool Scaled>
constexpr auto make_map() {
    std::array<OPMPropertyMapEntry, kHvacProperties.size() + (Scaled ? 3 : 1)> map{};
    size_t at = 0;
    if (Scaled) {
        map[at++] = {kDispPScale, platform::host::kGeneralCategory, true};
        map[at++] = {kDispLRotation, platform::host::kGeneralCategory, true};
    }
    for (const HvacProperty& p : kHvacProperties) map[at++] = {p.dispid, p.shared ? kHvacSharedCategory : Own, true};
    map[at] = {0, 0, false};
    return map;
}
constexpr auto kDuctMap = make_map<3, true>();
constexpr auto kFittingMap = make_map<4, true>();
constexpr auto kEquipmentMap = make_map<kEquipmentCategory, true>();
constexpr auto kDimensionMap = make_map<6, false>();

struct HvacClass {
    const wchar_t* display_name;
    PROPCAT own_category;
    bool dimension;  // opened as TDbHvacDimension, no print scale or rotation
    const OPMPropertyMapEntry* map;
};
const HvacClass kHvacClasses[] = {
    {L"暖通风管", 3, false, kDuctMap.data()},
    {L"暖通管件", 4, false, kFittingMap.data()},
    {L"暖通设备", kEquipmentCategory, false, kEquipmentMap.data()},
    {L"风管标注", 6, true, kDimensionMap.data()},
};

/// The categories the classes name; "设备" only the equipment class.
struct CategoryName {
    PROPCAT category;
    const wchar_t* name;
};
constexpr CategoryName kCategoryNames[] = {{1, L"基本"}, {2, L"暖通"}, {3, L"风管"},
                                           {4, L"管件"}, {5, L"设备"}, {6, L"标注"}};

/// Coordinates of a point or vector property, by element cookie.
constexpr DWORD kCoordinateCount = 3;

template <class Base>
class HvacWrapper final : public Base {
public:
    HvacWrapper(const BridgeClass& cls, const HvacClass& hvac) : Base(cls), hvac_(hvac) {}

    // ---- IOPMPropertyExpander: one row per coordinate of a point or vector ----
    HRESULT GetElementStrings(DISPID id, CALPOLESTR* names, CADWORD* cookies) override {
        const HvacProperty* p = point_property(id);
        if (!p) return S_OK;
        std::wstring name = p->palette_name;
        return fill_list({{name + L" X 坐标", 0}, {name + L" Y 坐标", 1}, {name + L" Z 坐标", 2}}, names, cookies);
    }
    HRESULT GetElementValue(DISPID id, DWORD cookie, VARIANT* value) override {
        const HvacProperty* p = point_property(id);
        if (!p || cookie >= kCoordinateCount) return S_OK;
        if (!value) return E_POINTER;
        TNamedValue rec;
        HvacOutcome got = read_hvac_value(entity(), p->key, rec);
        if (got == HvacOutcome::Failed) return this->failed_open();
        if (got != HvacOutcome::Done || (rec.nType != kNvPoint && rec.nType != kNvVector)) return S_OK;
        VariantClear(value);
        value->vt = VT_R8;
        value->dblVal = rec.ptVal[cookie];
        return S_OK;
    }
    HRESULT SetElementValue(DISPID id, DWORD cookie, VARIANT value) override {
        const HvacProperty* p = point_property(id);
        if (!p || cookie >= kCoordinateCount) return S_OK;
        VARIANT c;
        VariantInit(&c);
        HRESULT hr = VariantChangeType(&c, &value, 0, VT_R8);
        if (FAILED(hr)) return hr;
        TNamedValue rec;
        HvacOutcome got = read_hvac_value(entity(), p->key, rec);
        if (got == HvacOutcome::Failed) return this->failed_open();
        if (got != HvacOutcome::Done || (rec.nType != kNvPoint && rec.nType != kNvVector)) return S_OK;
        rec.ptVal[cookie] = c.dblVal;  // written back with the type code it was read with
        return write_hvac_value(entity(), p->key, rec) == HvacOutcome::Failed ? this->failed_open() : S_OK;
    }
    HRESULT GetElementGrouping(DISPID, short*) override { return S_OK; }
    HRESULT GetGroupCount(DISPID, LONG*) override { return S_OK; }

protected:
    const OPMPropertyMapEntry* property_map() const override { return hvac_.map; }

    HRESULT invoke_own(DISPID id, bool put, VARIANT* value) override {
        const HvacProperty* p = hvac_property(id);
        if (!p) return Base::invoke_own(id, put, value);
        return put ? put_hvac_property(entity(), *p, *value) : get_hvac_property(entity(), *p, value);
    }

    std::optional<HRESULT> own_display_name(DISPID id, BSTR* name) override {
        if (id == kDispObjectDisplayName) return bstr_out(hvac_.display_name, name);
        std::wstring palette_name;
        if (HvacDisplayNameOf(id, palette_name)) return bstr_out(palette_name, name);
        return std::nullopt;
    }
    std::optional<HRESULT> own_category_name(PROPCAT category, BSTR* name) override {
        for (const CategoryName& c : kCategoryNames)
            if (c.category == category && (category != kEquipmentCategory || hvac_.own_category == kEquipmentCategory))
                return bstr_out(c.name, name);
        return std::nullopt;
    }
    std::optional<HRESULT> own_show(DISPID id, BOOL* show) override { return decide(id, show, &TNamedValueInfo::bShow); }
    std::optional<HRESULT> own_editable(DISPID id, BOOL* editable) override {
        return decide(id, editable, &TNamedValueInfo::bEditable);
    }
    std::optional<HRESULT> own_predefined_strings(DISPID id, CALPOLESTR* strings, CADWORD* cookies) override {
        std::string key;
        if (HvacKeyOf(id, key) == HvacValueKind::None) return std::nullopt;
        CStringArray texts;
        CDWordArray values;
        TNamedValueInfo info;
        info.pStrings = &texts;
        info.pCookies = &values;
        if (!hvac_info(entity(), key.c_str(), info).value_or(0) || texts.GetSize() == 0 || values.GetSize() == 0)
            return std::nullopt;
        std::vector<std::pair<std::wstring, DWORD>> items;
        for (INT_PTR i = 0; i < std::min(texts.GetSize(), values.GetSize()); ++i)
            items.emplace_back(texts[i].GetString(), values[i]);
        return fill_list(items, strings, cookies);
    }
    std::optional<HRESULT> own_predefined_value(DISPID id, DWORD cookie, VARIANT* value) override {
        std::string key;
        HvacValueKind kind = HvacKeyOf(id, key);
        if (kind == HvacValueKind::None || kind == HvacValueKind::Other) return std::nullopt;
        if (!value) return E_POINTER;
        // The palette writes the cookie itself through the property's put.
        VariantClear(value);
        value->vt = VT_I4;
        value->lVal = static_cast<LONG>(cookie);
        return S_OK;
    }

private:
    HvacEntityRef entity() const { return {this->cls_, this->id_, hvac_.dimension}; }

    static const HvacProperty* point_property(DISPID id) {
        const HvacProperty* p = hvac_property(id);
        return p && (p->kind == HvacValueKind::Point || p->kind == HvacValueKind::Vector) ? p : nullptr;
    }

    /// Shown or editable as the entity answers: a generic property the entity does not answer
    /// for (or whose entity cannot be opened) is hidden and read only; a host property it does
    /// not answer for gets the host's answer.
    std::optional<HRESULT> decide(DISPID id, BOOL* out, std::int32_t TNamedValueInfo::*flag) {
        std::string key;
        HvacValueKind kind = HvacKeyOf(id, key);
        if (kind == HvacValueKind::None) return std::nullopt;
        if (!out) return E_POINTER;
        TNamedValueInfo info;
        int answer = hvac_info(entity(), key.c_str(), info).value_or(0);
        if (!answer && kind == HvacValueKind::Other) return std::nullopt;
        *out = info.*flag;
        return S_OK;
    }

    const HvacClass& hvac_;
};

template <class Interface, class Wrapper>
IDispatch* make(const BridgeClass& cls, const HvacClass& hvac) {
    return static_cast<Interface*>(new (std::nothrow) Wrapper(cls, hvac));
}

}  // namespace

IDispatch* new_hvac_wrapper(const BridgeClass& cls) {
    constexpr size_t kFirstHvacClass = 4;  // in the class table
    size_t index = static_cast<size_t>(&cls - class_table().data()) - kFirstHvacClass;
    const HvacClass& hvac = kHvacClasses[std::min<size_t>(index, 3)];
    switch (index) {
    case 0: return make<IHvacDuctEntity, HvacWrapper<ScaledWrapper<IHvacDuctEntity>>>(cls, hvac);
    case 1: return make<IHvacFittingEntity, HvacWrapper<ScaledWrapper<IHvacFittingEntity>>>(cls, hvac);
    case 2: return make<IHvacEquipmentEntity, HvacWrapper<ScaledWrapper<IHvacEquipmentEntity>>>(cls, hvac);
    default: return make<IHvacDimensionEntity, HvacWrapper<EntityWrapper<IHvacDimensionEntity>>>(cls, hvac);
    }
}

}  // namespace mepbridge

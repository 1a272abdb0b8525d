// ECabletrayDim: the automation object of a cable-tray label, its text height and text style
// (chosen from the drawing's styles; a name the drawing lacks makes that style).
#include "wrappers.h"

#include "nexcore/drawing.h"

namespace mepbridge {
namespace {

// DISPIDs of the label's two own properties: kLabelMap lists them as palette rows, and invoke_own,
// own_display_name and the pick-list hooks dispatch on them.
constexpr DISPID kDispTextHeight = 1;
constexpr DISPID kDispTextStyle = 2;

// Palette rows: print scale and layout rotation in the host's general category, then text height
// and text style in the basic category; the zero row ends the map.
const OPMPropertyMapEntry kLabelMap[] = {
    {kDispPScale, platform::host::kGeneralCategory, true},
    {kDispLRotation, platform::host::kGeneralCategory, true},
    {kDispTextHeight, kBasicCategory, true},
    {kDispTextStyle, kBasicCategory, true},
    {0, 0, false},
};

// The same function-local static is handed to entity_class on every call, so each call works on
// one shared cache.
AcRxClass* label_class() {
    static AcRxClass* cache = nullptr;
    return entity_class(cache, L"TDbCableDim");
}

class LabelWrapper final : public ScaledWrapper<IECabletrayDim> {
public:
    using ScaledWrapper::ScaledWrapper;

    HRESULT get_TextHeight(double* height) override {
        if (!height) return E_POINTER;
        // Opened for read with erased objects refused, so an erased label answers with failed_open
        // rather than a height.
        EntityOpen e(id_, label_class(), AcDb::kForRead, /*open_erased=*/false);
        if (!e) return failed_open();
        *height = e.as<TDbCableDim>()->GetTextHeight();
        return S_OK;
    }
    HRESULT put_TextHeight(double height) override {
        // The lock is taken before the entity is opened for write; locals are destroyed in reverse
        // order, so the entity is closed before the lock is released.
        EntityLock lock(id_);
        if (!lock) return failed_open();
        EntityOpen e(id_, label_class(), AcDb::kForWrite, /*open_erased=*/false);
        if (!e) return failed_open();
        auto* label = e.as<TDbCableDim>();
        // Any status other than eOk from SetTextHeight becomes E_INVALIDARG with a message, and
        // Recompute is then skipped.
        if (label->SetTextHeight(height) != Acad::eOk)
            return report_error(cls_, E_INVALIDARG, L"A text height must be a positive number.");
        label->Recompute();
        return S_OK;
    }
    HRESULT get_TextStyle(BSTR* style) override {
        if (!style) return E_POINTER;
        EntityOpen e(id_, label_class(), AcDb::kForRead, /*open_erased=*/false);
        if (!e) return failed_open();
        return text_style_name(e.as<TDbCableDim>()->GetTextStyle(), style) ? S_OK : E_FAIL;
    }
    HRESULT put_TextStyle(BSTR style) override {
        EntityLock lock(id_);
        if (!lock) return failed_open();
        EntityOpen e(id_, label_class(), AcDb::kForWrite, /*open_erased=*/false);
        if (!e) return failed_open();
        // A null BSTR is handed on as an empty name; a null object id from InitTextStyle is
        // reported just like a style the label refuses.
        AcDbObjectId id = InitTextStyle(style ? style : L"", /*db=*/nullptr);
        auto* label = e.as<TDbCableDim>();
        if (id.isNull() || label->SetTextStyle(id) != Acad::eOk)
            return report_error(cls_, E_INVALIDARG, L"A text style needs a name.");
        label->Recompute();
        return S_OK;
    }

protected:
    const OPMPropertyMapEntry* property_map() const override { return kLabelMap; }

    // Palette gets and puts of the two own DISPIDs go through the typed accessors, so palette and
    // automation share one path; every other id, scale and rotation among them, goes to
    // ScaledWrapper.
    HRESULT invoke_own(DISPID id, bool put, VARIANT* value) override {
        using Self = LabelWrapper;
        switch (id) {
        case kDispTextHeight:
            return put ? put_double(*value, &Self::put_TextHeight) : get_double(value, &Self::get_TextHeight);
        case kDispTextStyle:
            return put ? put_bstr(*value, &Self::put_TextStyle) : get_bstr(value, &Self::get_TextStyle);
        default: return ScaledWrapper::invoke_own(id, put, value);
        }
    }
    std::optional<HRESULT> own_display_name(DISPID id, BSTR* name) override {
        if (id == kDispTextHeight) return bstr_out(L"文字高度", name);
        if (id == kDispTextStyle) return bstr_out(L"文字样式", name);
        return std::nullopt;
    }
    // Every label is editable and shown alike: the palette's own answer stands.
    std::optional<HRESULT> own_editable(DISPID, BOOL*) override { return S_OK; }
    std::optional<HRESULT> own_show(DISPID, BOOL*) override { return S_OK; }
    // Only the text style has a pick list; any other id falls through to the caller's default.
    std::optional<HRESULT> own_predefined_strings(DISPID id, CALPOLESTR* strings, CADWORD* cookies) override {
        if (id != kDispTextStyle) return std::nullopt;
        return text_style_strings(strings, cookies) ? S_OK : E_FAIL;
    }
    std::optional<HRESULT> own_predefined_value(DISPID id, DWORD cookie, VARIANT* value) override {
        if (id != kDispTextStyle) return std::nullopt;
        return text_style_value(cookie, value) ? S_OK : E_FAIL;
    }
};

}  // namespace

// The nothrow new yields null when allocation fails, and that null is returned as the IDispatch.
IDispatch* new_label_wrapper(const BridgeClass& cls) {
    return static_cast<IECabletrayDim*>(new (std::nothrow) LabelWrapper(cls));
}

}  // namespace mepbridge

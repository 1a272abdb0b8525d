// Reading and writing the named values of HVAC entities for the generic properties.
#include "hvac_access.h"

#include "platform/com/axpoint.h"
#include "platform/host/id32.h"
#include "platform/win/codepage.h"

namespace mepbridge {
namespace {

// Each class is looked up once into its own cache. A dimension entity opens as TDbHvacDimension
// and every other entity as TDbInterfacesObj.
AcRxClass* generic_class(bool dimension) {
    static AcRxClass* objects = nullptr;
    static AcRxClass* dimensions = nullptr;
    return dimension ? entity_class(dimensions, L"TDbHvacDimension") : entity_class(objects, L"TDbInterfacesObj");
}

/// The entity's own answer for `key`, as the class it is opened as.
int named_value_info(const EntityOpen& open, bool dimension, const char* key, TNamedValueInfo& info) {
    // The cast must match the class passed to generic_class when opening, so both take the same
    // `dimension` flag.
    return dimension ? open.as<TDbHvacDimension>()->GetNamedValueInfo(key, info)
                     : open.as<TDbInterfacesObj>()->GetNamedValueInfo(key, info);
}

/// The value the entity supplies for `key`, else the stored one; `rec` untouched when neither.
bool obtain(const EntityOpen& open, bool dimension, const char* key, TNamedValue& rec) {
    TNamedValue got;  // type code 0: asks for a supplied value
    TNamedValueInfo info;
    info.pValue = &got;
    // The supplied value wins only when GetNamedValueInfo returns nonzero and fills in a type.
    // Otherwise the stored value is read through the common TDbMepEntity base.
    if (named_value_info(open, dimension, key, info) && got.nType != kNvEmpty) {
        rec = got;
        return true;
    }
    return open.as<TDbMepEntity>()->GetNamedValue(key, rec) != 0;
}

// A Point property accepts a vector record and a Vector property accepts a point record, since
// both carry ptVal.
bool holds_point(const TNamedValue& rec) { return rec.nType == kNvPoint || rec.nType == kNvVector; }

/// A number record as a double (integers widened); false for any other type.
bool number_of(const TNamedValue& rec, double& out) {
    // Example: an integer record holding 5 gives 5.0.
    if (rec.nType == kNvReal) out = rec.dVal;
    else if (rec.nType == kNvInteger) out = rec.nVal;
    else return false;
    return true;
}

}  // namespace

// Failed means the open failed and NoValue means neither the entity nor the store has the key;
// only Done fills rec.
HvacOutcome read_hvac_value(const HvacEntityRef& e, const char* key, TNamedValue& rec, std::wstring* text) {
    EntityOpen open(e.id, generic_class(e.dimension), AcDb::kForRead, /*open_erased=*/true);
    if (!open) return HvacOutcome::Failed;
    if (!obtain(open, e.dimension, key, rec)) return HvacOutcome::NoValue;
    // The entity's text lives only while it is open.
    if (text && rec.nType == kNvText)
        *text = rec.sVal ? platform::win::decode_lossy(rec.sVal, platform::win::Encoding::Gbk) : std::wstring();
    return HvacOutcome::Done;
}

HvacOutcome write_hvac_value(const HvacEntityRef& e, const char* key, TNamedValue& rec) {
    EntityLock lock(e.id);
    if (!lock) return HvacOutcome::Failed;
    EntityOpen open(e.id, generic_class(e.dimension), AcDb::kForWrite, /*open_erased=*/true);
    if (!open) return HvacOutcome::Failed;
    TNamedValueInfo info;
    info.pValue = &rec;
    // The entity sees rec through pValue. If it answers nonzero and leaves the type as kNvEmpty,
    // it has taken the value over and nothing is stored.
    if (named_value_info(open, e.dimension, key, info) && rec.nType == kNvEmpty) return HvacOutcome::Done;
    // A refused store gives NoValue, which PutHvacText and put_hvac_property report as S_OK.
    return open.as<TDbMepEntity>()->SetNamedValue(key, rec) ? HvacOutcome::Done : HvacOutcome::NoValue;
}

std::optional<int> hvac_info(const HvacEntityRef& e, const char* key, TNamedValueInfo& info) {
    EntityOpen open(e.id, generic_class(e.dimension), AcDb::kForRead, /*open_erased=*/true);
    if (!open) return std::nullopt;
    return named_value_info(open, e.dimension, key, info);
}

int GetHvacValue(const HvacEntityRef& e, const char* key, TNamedValue* rec) {
    // A null rec returns 0 without opening the entity.
    return rec && read_hvac_value(e, key, *rec) == HvacOutcome::Done ? 1 : 0;
}

int PutHvacValue(const HvacEntityRef& e, const char* key, TNamedValue* rec) {
    return rec && write_hvac_value(e, key, *rec) == HvacOutcome::Done ? 1 : 0;
}

HRESULT GetHvacText(const HvacEntityRef& e, const char* key, BSTR* out) {
    if (!out) return E_POINTER;
    TNamedValue rec;
    std::wstring text;
    HvacOutcome got = read_hvac_value(e, key, rec, &text);
    if (got == HvacOutcome::Failed) return report_failed_open(e.cls);
    // A missing value or a non-text record is no error; *out stays as passed.
    if (got != HvacOutcome::Done || rec.nType != kNvText) return S_OK;
    return bstr_out(text, out);
}

HRESULT PutHvacText(const HvacEntityRef& e, const char* key, const wchar_t* palette_name, BSTR in) {
    std::wstring text = in ? in : L"";
    auto ansi = platform::win::to_gbk(text);
    if (!ansi)
        return report_error(e.cls, E_INVALIDARG,
                            std::wstring(palette_name) + L" cannot hold \"" + text + L"\": the drawing keeps GBK text.");
    TNamedValue rec;
    rec.nType = kNvText;
    // sVal points into ansi, which outlives the write below.
    rec.sVal = ansi->c_str();  // the entity copies what it keeps
    return write_hvac_value(e, key, rec) == HvacOutcome::Failed ? report_failed_open(e.cls) : S_OK;
}

HRESULT get_hvac_property(const HvacEntityRef& e, const HvacProperty& p, VARIANT* out) {
    if (!out) return E_POINTER;
    if (p.kind == HvacValueKind::Text) {
        BSTR text = nullptr;
        HRESULT hr = GetHvacText(e, p.key, &text);
        // *out is cleared and replaced only when text came back, so on a missing value the
        // caller's VARIANT keeps its content.
        if (hr == S_OK && text) {
            VariantClear(out);
            out->vt = VT_BSTR;
            out->bstrVal = text;
        }
        return hr;
    }
    TNamedValue rec;
    HvacOutcome got = read_hvac_value(e, p.key, rec);
    // A missing value returns S_OK with *out untouched. A record of the wrong type for the
    // property's kind does the same below.
    if (got == HvacOutcome::Failed) return report_failed_open(e.cls);
    if (got != HvacOutcome::Done) return S_OK;
    double number = 0;
    switch (p.kind) {
    case HvacValueKind::Point:
    case HvacValueKind::Vector:
        if (!holds_point(rec)) return S_OK;
        return AcAxPoint3d(rec.ptVal[0], rec.ptVal[1], rec.ptVal[2]).setVariant(out);
    case HvacValueKind::Real:
        if (!number_of(rec, number)) return S_OK;
        VariantClear(out);
        out->vt = VT_R8;
        out->dblVal = number;
        return S_OK;
    default: {  // integers, object ids by their 32-bit numbers
        LONG value = 0;
        if (rec.nType == kNvObjectId) value = platform::host::id32_of(rec.GetId());
        else if (rec.nType == kNvInteger) value = rec.nVal;
        else return S_OK;
        VariantClear(out);
        out->vt = VT_I4;
        out->lVal = value;
        return S_OK;
    }
    }
}

HRESULT put_hvac_property(const HvacEntityRef& e, const HvacProperty& p, const VARIANT& in) {
    // c receives the converted copy of in. Only the text path owns a BSTR in c, so only that path
    // clears it.
    VARIANT c;
    VariantInit(&c);
    TNamedValue rec;
    switch (p.kind) {
    case HvacValueKind::Text: {
        HRESULT hr = VariantChangeType(&c, &in, 0, VT_BSTR);
        if (FAILED(hr)) return hr;
        hr = PutHvacText(e, p.key, p.palette_name, c.bstrVal);
        VariantClear(&c);
        return hr;
    }
    case HvacValueKind::Point:
    case HvacValueKind::Vector: {
        AcAxPoint3d point;
        HRESULT hr = point.set(in);
        if (FAILED(hr)) return hr;
        // The type code follows the property's kind, not the shape of the incoming array.
        rec.nType = p.kind == HvacValueKind::Point ? kNvPoint : kNvVector;
        rec.ptVal[0] = point.x, rec.ptVal[1] = point.y, rec.ptVal[2] = point.z;
        break;
    }
    case HvacValueKind::Real: {
        HRESULT hr = VariantChangeType(&c, &in, 0, VT_R8);
        if (FAILED(hr)) return hr;
        rec.nType = kNvReal;
        rec.dVal = c.dblVal;
        break;
    }
    case HvacValueKind::ObjectId: {
        HRESULT hr = VariantChangeType(&c, &in, 0, VT_I4);
        if (FAILED(hr)) return hr;
        rec.nType = kNvObjectId;
        // The 32-bit number is turned back into an object id, reversing the read path.
        rec.SetId(platform::host::object_id_of(c.lVal));
        break;
    }
    default: {
        // Integer properties and any other kind are written as kNvInteger.
        HRESULT hr = VariantChangeType(&c, &in, 0, VT_I4);
        if (FAILED(hr)) return hr;
        rec.nType = kNvInteger;
        rec.nVal = c.lVal;
        break;
    }
    }
    return write_hvac_value(e, p.key, rec) == HvacOutcome::Failed ? report_failed_open(e.cls) : S_OK;
}

}  // namespace mepbridge

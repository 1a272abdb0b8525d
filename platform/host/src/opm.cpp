// The host's generic property-palette answers over an object's property map, and the names of
// the host's own categories.
#include "platform/host/opm.h"

namespace {

// Answers property-palette queries from a property map, a row array ended by a zero dispid.
// Editability, visibility, category and page come from the row row_of finds. Display names,
// display strings and predefined strings and values return E_NOTIMPL, and category names return
// S_FALSE. Each query returns E_POINTER when its output pointer is null. host_category_name maps
// the listed category codes to fixed labels.
const OPMPropertyMapEntry* row_of(const OPMPropertyMapEntry* map, DISPID id) {
    for (const OPMPropertyMapEntry* e = map; e && e->dispid != 0; ++e)
        if (e->dispid == id) return e;
    return nullptr;
}

}  // namespace

HRESULT AcOpmGetDisplayName(HINSTANCE, const OPMPropertyMapEntry*, DISPID, BSTR* name) {
    return name ? E_NOTIMPL : E_POINTER;
}

HRESULT AcOpmEditable(const OPMPropertyMapEntry* map, DISPID id, BOOL* editable) {
    if (!editable) return E_POINTER;
    const OPMPropertyMapEntry* row = row_of(map, id);
    // An id absent from the map, or a null map, returns E_NOTIMPL and leaves *editable untouched.
    if (!row) return E_NOTIMPL;
    *editable = row->editable ? TRUE : FALSE;
    return S_OK;
}

HRESULT AcOpmShowProperty(const OPMPropertyMapEntry* map, DISPID id, BOOL* show) {
    if (!show) return E_POINTER;
    *show = row_of(map, id) ? TRUE : FALSE;
    return S_OK;
}

HRESULT AcOpmGetDisplayString(const OPMPropertyMapEntry*, DISPID, BSTR* text) { return text ? E_NOTIMPL : E_POINTER; }

HRESULT AcOpmMapPropertyToPage(const OPMPropertyMapEntry* map, DISPID id, CLSID* page) {
    if (!page) return E_POINTER;
    // A mapped property returns PERPROP_E_NOPAGEAVAILABLE and an unknown one E_NOTIMPL; *page is
    // never written.
    return row_of(map, id) ? PERPROP_E_NOPAGEAVAILABLE : E_NOTIMPL;
}

HRESULT AcOpmGetPredefinedStrings(HINSTANCE, const OPMPropertyMapEntry*, DISPID, CALPOLESTR* strings,
                                  CADWORD* cookies) {
    return strings && cookies ? E_NOTIMPL : E_POINTER;
}

HRESULT AcOpmGetPredefinedValue(HINSTANCE, const OPMPropertyMapEntry*, DISPID, DWORD, VARIANT* value) {
    return value ? E_NOTIMPL : E_POINTER;
}

HRESULT AcOpmMapPropertyToCategory(const OPMPropertyMapEntry* map, DISPID id, PROPCAT* category) {
    if (!category) return E_POINTER;
    const OPMPropertyMapEntry* row = row_of(map, id);
    if (!row) return E_NOTIMPL;
    *category = row->category;
    return S_OK;
}

HRESULT AcOpmGetCategoryName(HINSTANCE, const OPMPropertyMapEntry*, PROPCAT, BSTR* name) {
    // Every category returns S_FALSE without writing *name.
    return name ? S_FALSE : E_POINTER;
}

const wchar_t* platform::host::host_category_name(PROPCAT category) {
    switch (category) {
    case -2: return L"杂项";
    case -3: return L"字体";
    case -4: return L"位置";
    case -5: return L"外观";
    case -6: return L"行为";
    case -7: return L"数据";
    case -8: return L"列表";
    case -9: return L"文字";
    case -10: return L"比例";
    case -11: return L"DDE";
    case kGeneralCategory: return L"常规";
    // Any code not listed above gets this fallback label.
    default: return L"其他";
    }
}

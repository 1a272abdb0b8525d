#pragma once
// The property palette's side of automation objects: the static property map an object keeps
// (one entry per shown property, in palette order, ending with DISPID 0), the palette's own
// interfaces for names, editability and the elements of a property, and the host's generic
// answers over a property map that an object hands a call to when it has no answer of its own.
#include "platform/com/property_browsing.h"

inline constexpr IID IID_IOPMPropertyExtension = platform::com::guid("1236EAA4-7715-11D1-A2DA-0060B06B2D46");
inline constexpr IID IID_IOPMPropertyExpander = platform::com::guid("5D535710-D49A-11D1-B616-0060B087E235");

/// One row of a property map. The map ends with a row whose DISPID is 0.
struct OPMPropertyMapEntry {
    DISPID dispid;
    PROPCAT category;
    bool editable;
};

/// Display name, editability and visibility of a property.
struct IOPMPropertyExtension : IUnknown {
    virtual HRESULT GetDisplayName(DISPID id, BSTR* name) = 0;
    virtual HRESULT Editable(DISPID id, BOOL* editable) = 0;
    virtual HRESULT ShowProperty(DISPID id, BOOL* show) = 0;

protected:
    ~IOPMPropertyExtension() = default;
};

/// The elements of a property (the coordinates of a point and the like), each shown on its own
/// row under the property: names with cookies, and a value per cookie.
struct IOPMPropertyExpander : IUnknown {
    virtual HRESULT GetElementValue(DISPID id, DWORD cookie, VARIANT* value) = 0;
    virtual HRESULT SetElementValue(DISPID id, DWORD cookie, VARIANT value) = 0;
    virtual HRESULT GetElementStrings(DISPID id, CALPOLESTR* names, CADWORD* cookies) = 0;
    virtual HRESULT GetElementGrouping(DISPID id, short* grouping) = 0;
    virtual HRESULT GetGroupCount(DISPID id, LONG* count) = 0;

protected:
    ~IOPMPropertyExpander() = default;
};

// Generic answers over a property map. A DISPID the map does not hold gives E_NOTIMPL, so the
// palette falls back to the type information; map rows name no resources, so names, display
// texts, value lists and pages come from the object or the type information.

/// E_NOTIMPL: map rows carry no names.
HRESULT AcOpmGetDisplayName(HINSTANCE module, const OPMPropertyMapEntry* map, DISPID id, BSTR* name);
/// The row's editable flag.
HRESULT AcOpmEditable(const OPMPropertyMapEntry* map, DISPID id, BOOL* editable);
/// TRUE for every row of the map, FALSE for any other DISPID: the map lists what the palette shows.
HRESULT AcOpmShowProperty(const OPMPropertyMapEntry* map, DISPID id, BOOL* show);
/// E_NOTIMPL: the palette shows the value itself.
HRESULT AcOpmGetDisplayString(const OPMPropertyMapEntry* map, DISPID id, BSTR* text);
/// PERPROP_E_NOPAGEAVAILABLE for a row of the map.
HRESULT AcOpmMapPropertyToPage(const OPMPropertyMapEntry* map, DISPID id, CLSID* page);
/// E_NOTIMPL: rows hold no value lists.
HRESULT AcOpmGetPredefinedStrings(HINSTANCE module, const OPMPropertyMapEntry* map, DISPID id,
                                  CALPOLESTR* strings, CADWORD* cookies);
HRESULT AcOpmGetPredefinedValue(HINSTANCE module, const OPMPropertyMapEntry* map, DISPID id, DWORD cookie,
                                VARIANT* value);
/// The row's category.
HRESULT AcOpmMapPropertyToCategory(const OPMPropertyMapEntry* map, DISPID id, PROPCAT* category);
/// S_FALSE: rows name no categories; the host names its own (negative) ones.
HRESULT AcOpmGetCategoryName(HINSTANCE module, const OPMPropertyMapEntry* map, PROPCAT category, BSTR* name);

namespace platform::host {
/// The host's name of one of its own categories (negative numbers): -12 is "常规", where the
/// palette shows every entity's colour, layer, linetype and the like. Other numbers: "其他".
const wchar_t* host_category_name(PROPCAT category);
/// The category of the common entity properties.
inline constexpr PROPCAT kGeneralCategory = -12;
}  // namespace platform::host

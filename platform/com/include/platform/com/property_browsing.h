#pragma once
// What a property browser asks of an object besides its type information: the category of each
// property and its name, and per property a display text, a property page and a list of
// predefined values.
#include "platform/com/com.h"

using PROPCAT = std::int32_t;

inline constexpr IID IID_ICategorizeProperties = platform::com::guid("4D07FC10-F931-11CE-B001-00AA006884E5");
inline constexpr IID IID_IPerPropertyBrowsing = platform::com::guid("376BD3AA-3845-101B-84ED-08002B2EC713");

/// No property page is offered for the property.
inline constexpr HRESULT PERPROP_E_NOPAGEAVAILABLE = static_cast<HRESULT>(0x80040200u);

struct ICategorizeProperties : IUnknown {
    virtual HRESULT MapPropertyToCategory(DISPID id, PROPCAT* category) = 0;
    /// S_FALSE (and no name) for a category the object does not name itself.
    virtual HRESULT GetCategoryName(PROPCAT category, LCID lcid, BSTR* name) = 0;

protected:
    ~ICategorizeProperties() = default;
};

struct IPerPropertyBrowsing : IUnknown {
    virtual HRESULT GetDisplayString(DISPID id, BSTR* text) = 0;
    virtual HRESULT MapPropertyToPage(DISPID id, CLSID* page) = 0;
    /// The list's texts and their cookies, both arrays from task memory, owned by the caller.
    virtual HRESULT GetPredefinedStrings(DISPID id, CALPOLESTR* strings, CADWORD* cookies) = 0;
    /// The value that list item `cookie` stands for.
    virtual HRESULT GetPredefinedValue(DISPID id, DWORD cookie, VARIANT* value) = 0;

protected:
    ~IPerPropertyBrowsing() = default;
};

namespace platform::com {
/// Frees what GetPredefinedStrings handed out and zeroes both arrays.
void free_predefined(CALPOLESTR& strings, CADWORD& cookies);
}  // namespace platform::com

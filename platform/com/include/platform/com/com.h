#pragma once
// Our small in-process COM-like layer: GUIDs, HRESULTs, the unknown, dispatch, class-factory and
// error-object interfaces, task memory with counted arrays, safe arrays of one or two dimensions,
// apartments, creation of classes through the registry file or built into the process, and ProgID
// lookups. Objects live in the calling process
// only, so strings stay wchar_t (BSTR as platform/mfc declares it) and are converted to UTF-16 only
// where a file or a peer needs it.
#include "platform/mfc/variant.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

// ---- GUIDs ----------------------------------------------------------------------------------------

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
    friend constexpr bool operator==(const GUID& a, const GUID& b) {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i]) return false;
        return true;
    }
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
inline constexpr GUID GUID_NULL{};
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

namespace platform::com {

namespace detail {
constexpr std::uint32_t hex_digit(char c) {
    return c >= '0' && c <= '9' ? static_cast<std::uint32_t>(c - '0')
           : c >= 'a' && c <= 'f' ? static_cast<std::uint32_t>(c - 'a' + 10)
           : c >= 'A' && c <= 'F' ? static_cast<std::uint32_t>(c - 'A' + 10)
                                  : throw "not a hexadecimal digit";
}
constexpr std::uint32_t hex_field(const char* s, int digits) {
    std::uint32_t v = 0;
    for (int i = 0; i < digits; ++i) v = v << 4 | hex_digit(s[i]);
    return v;
}
}  // namespace detail

/// A GUID from its registry form without braces, "3DC87E17-324C-4654-BEE0-C11032DB0724", at
/// compile time (a malformed text does not compile).
consteval GUID guid(const char (&s)[37]) {
    if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') throw "malformed GUID";
    GUID g{};
    g.Data1 = detail::hex_field(s, 8);
    g.Data2 = static_cast<std::uint16_t>(detail::hex_field(s + 9, 4));
    g.Data3 = static_cast<std::uint16_t>(detail::hex_field(s + 14, 4));
    g.Data4[0] = static_cast<std::uint8_t>(detail::hex_field(s + 19, 2));
    g.Data4[1] = static_cast<std::uint8_t>(detail::hex_field(s + 21, 2));
    for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<std::uint8_t>(detail::hex_field(s + 24 + 2 * i, 2));
    return g;
}

/// "{3DC87E17-324C-4654-BEE0-C11032DB0724}": upper case, in braces, as the registry holds it.
std::wstring guid_text(const GUID& g);
/// Reads the form above (braces required, either case); nullopt for anything else.
std::optional<GUID> parse_guid(std::wstring_view text);

}  // namespace platform::com

/// Writes the braced form with its terminator; the number of characters written including the
/// terminator, 0 when `size` is too small.
int StringFromGUID2(REFGUID g, LPOLESTR out, int size);
/// CO_E_CLASSSTRING for a text that is not a braced GUID.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out);
inline HRESULT IIDFromString(LPCOLESTR text, IID* out) { return CLSIDFromString(text, out); }

// ---- Result codes --------------------------------------------------------------------------------

inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
inline constexpr HRESULT REGDB_E_READREGDB = static_cast<HRESULT>(0x80040150u);
inline constexpr HRESULT REGDB_E_WRITEREGDB = static_cast<HRESULT>(0x80040151u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);
inline constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = static_cast<HRESULT>(0x8002802Bu);

// ---- Interfaces ----------------------------------------------------------------------------------

using DISPID = LONG;
using MEMBERID = DISPID;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr MEMBERID MEMBERID_NIL = DISPID_UNKNOWN;

inline constexpr IID IID_IUnknown = platform::com::guid("00000000-0000-0000-C000-000000000046");
inline constexpr IID IID_IClassFactory = platform::com::guid("00000001-0000-0000-C000-000000000046");
inline constexpr IID IID_IDispatch = platform::com::guid("00020400-0000-0000-C000-000000000046");
inline constexpr IID IID_ITypeInfo = platform::com::guid("00020401-0000-0000-C000-000000000046");
inline constexpr IID IID_ITypeLib = platform::com::guid("00020402-0000-0000-C000-000000000046");
inline constexpr IID IID_IErrorInfo = platform::com::guid("1CF2B120-547D-101B-8E65-08002B2BD119");
inline constexpr IID IID_ICreateErrorInfo = platform::com::guid("22F03340-547D-101B-8E65-08002B2BD119");
inline constexpr IID IID_ISupportErrorInfo = platform::com::guid("DF0B3D60-548F-101B-8E65-08002B2BD119");

/// Objects are deleted by their last Release, never through an interface pointer.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

struct ITypeInfo;
struct ITypeLib;

inline constexpr WORD DISPATCH_METHOD = 1;
inline constexpr WORD DISPATCH_PROPERTYGET = 2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 4;

struct DISPPARAMS {
    VARIANTARG* rgvarg = nullptr;  // arguments, last first
    DISPID* rgdispidNamedArgs = nullptr;
    UINT cArgs = 0;
    UINT cNamedArgs = 0;
};

struct EXCEPINFO {
    WORD wCode = 0;
    BSTR bstrSource = nullptr;
    BSTR bstrDescription = nullptr;
    HRESULT scode = S_OK;
};

struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* exception, UINT* arg_error) = 0;

protected:
    ~IDispatch() = default;
};
using LPDISPATCH = IDispatch*;

/// The error object of a failed call: read with GetErrorInfo.
struct IErrorInfo : IUnknown {
    virtual HRESULT GetGUID(GUID* guid) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;

protected:
    ~IErrorInfo() = default;
};

/// The writable side of an error object made by CreateErrorInfo.
struct ICreateErrorInfo : IUnknown {
    virtual HRESULT SetGUID(REFGUID guid) = 0;
    virtual HRESULT SetSource(LPOLESTR source) = 0;
    virtual HRESULT SetDescription(LPOLESTR description) = 0;

protected:
    ~ICreateErrorInfo() = default;
};

struct ISupportErrorInfo : IUnknown {
    /// S_OK when the interface reports failures through error objects, else S_FALSE.
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;

protected:
    ~ISupportErrorInfo() = default;
};

// ---- Error objects (one per thread) --------------------------------------------------------------

HRESULT CreateErrorInfo(ICreateErrorInfo** out);
/// Makes `info` (may be null) the calling thread's error object; `reserved` must be 0.
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
/// Hands the thread's error object over (and clears it); S_FALSE and null when there is none.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** out);

namespace platform::com {
/// Makes a new error object with `iid`, `source` and `description` the thread's error object,
/// and returns `hr` (the failure the caller reports with it).
HRESULT report_error(HRESULT hr, REFGUID iid, const std::wstring& source, const std::wstring& description);
}  // namespace platform::com

// ---- Task memory and counted arrays ----------------------------------------------------------------

void* CoTaskMemAlloc(std::size_t size);
void* CoTaskMemRealloc(void* block, std::size_t size);
void CoTaskMemFree(void* block);

/// Counted arrays that a callee allocates with CoTaskMemAlloc and the caller frees.
struct CALPOLESTR {
    ULONG cElems = 0;
    LPOLESTR* pElems = nullptr;
};
struct CADWORD {
    ULONG cElems = 0;
    DWORD* pElems = nullptr;
};

namespace platform::com {
/// `count` elements of T from task memory, sized by the element type (a text array holds
/// pointers, 8 bytes here, not 4); zero-filled. Null when out of memory or the size overflows.
template <class T>
T* task_array(std::size_t count) {
    if (count > SIZE_MAX / sizeof(T)) return nullptr;
    void* p = CoTaskMemAlloc(count * sizeof(T) == 0 ? 1 : count * sizeof(T));
    if (p) std::memset(p, 0, count * sizeof(T));
    return static_cast<T*>(p);
}
}  // namespace platform::com

/// A task-memory copy of `text` with its terminator (for ProgIDFromCLSID and the like).
LPOLESTR CoTaskMemStrDup(LPCOLESTR text);

// ---- Safe arrays (one or two dimensions) ----------------------------------------------------------

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

/// An array of VT_R8, VT_I4, VT_BSTR, VT_UI1 or VT_VARIANT elements (the kinds automation points,
/// lists, binary values and result tables use), of one or two dimensions. Unlike Windows, which
/// keeps the bounds right-most dimension first, rgsabound[i] here is dimension i + 1; read bounds
/// through SafeArrayGetLBound and SafeArrayGetUBound. Elements are stored with the first dimension
/// varying fastest, as on Windows.
struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[2];
    VARTYPE vt;  // element kind
};

/// Null for another element kind, a dimension count other than 1 or 2, a size that overflows, or
/// when out of memory. VT_VARIANT elements start as VT_EMPTY.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lbound, ULONG count);
/// Frees the array and what its elements own (strings, variants). E_INVALIDARG for an array this
/// layer did not make, DISP_E_ARRAYISLOCKED while data is accessed.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
HRESULT SafeArrayCopy(SAFEARRAY* src, SAFEARRAY** out);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
UINT SafeArrayGetDim(SAFEARRAY* array);
/// Bounds of dimension `dim` (1 first); DISP_E_BADINDEX for a dimension the array lacks.
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
/// Copies the element at `indices` (one index per dimension, dimension 1 first) out: a BSTR or a
/// VARIANT is copied deeply. DISP_E_BADINDEX outside the bounds.
HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value);
/// Copies `value` into the element at `indices` (a BSTR or a VARIANT deeply; a VT_BSTR array takes
/// the BSTR itself as `value`, the others a pointer to the value).
HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = static_cast<HRESULT>(0x8002000Du);

namespace platform::com {
/// Lets VariantCopy and VariantClear handle arrays and interfaces; called by every function of
/// this layer that hands such values out, and harmless to call again.
void install_variant_hooks();
}  // namespace platform::com

// ---- Creation through the registry -----------------------------------------------------------------

inline constexpr DWORD CLSCTX_INPROC_SERVER = 1;
inline constexpr DWORD CLSCTX_ALL = 0x17;

/// The class factory of `clsid`: the module named by the key InprocServer32 of
/// HKEY_CLASSES_ROOT\CLSID\{clsid} is loaded (and kept) and its DllGetClassObject asked. REGDB_E_CLASSNOTREG when
/// the registry names no module, REGDB_E_READREGDB when the registry file cannot be read,
/// CO_E_DLLNOTFOUND when the module does not load, CO_E_ERRORINDLL when it exports no
/// DllGetClassObject.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID riid, void** ppv);
/// A new object of `clsid` through its class factory.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv);
/// The versioned ProgID that HKEY_CLASSES_ROOT\CLSID\{clsid}\ProgID names, in task memory.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progid);
/// The class that HKEY_CLASSES_ROOT\PROGID\CLSID names; CO_E_CLASSSTRING when none.
HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* clsid);

/// Classes served by a library linked into the process (the data-access classes) or by a loaded
/// plug-in: CoCreateInstance, CLSIDFromProgID and (when the registry file names none)
/// ProgIDFromCLSID find them before the registry file, with or without CLSCTX_INPROC_SERVER.
/// Registering a class again replaces it; `progid` may be empty. A plug-in unregisters its
/// classes before it is unloaded.
namespace platform::com {
using CreateObjectFn = HRESULT (*)(REFIID riid, void** ppv);
void register_builtin_class(REFCLSID clsid, std::wstring_view progid, CreateObjectFn create);
void unregister_builtin_class(REFCLSID clsid);
}  // namespace platform::com

// ---- Apartments ----------------------------------------------------------------------------------

/// Enters the calling thread into COM: S_OK the first time, S_FALSE when it already is (each call
/// still wants its CoUninitialize). `reserved` must be null. Objects here serve any thread, so this
/// only keeps count.
HRESULT CoInitialize(void* reserved);
/// Undoes one CoInitialize of the calling thread; more calls than CoInitialize do nothing.
void CoUninitialize();
namespace platform::com {
/// How many CoInitialize calls of the calling thread are not undone yet.
int apartment_depth();
}  // namespace platform::com

/// The module-side entry points of an in-process server.
using DllGetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID riid, void** ppv);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();

// Creation of classes built into the process or named in the registry file: the module that
// InprocServer32 names is loaded once and kept for the process, as a COM runtime keeps in-process
// servers. Apartments are counted per thread.
#include "platform/com/com.h"
#include "platform/win/codepage.h"
#include "platform/win/registry.h"

#include <dlfcn.h>

#include <cwchar>

#include <map>
#include <mutex>
#include <string>

namespace {

using platform::win::Registry;

const std::wstring kClassesRoot = L"HKEY_CLASSES_ROOT\\";

/// The default value of HKEY_CLASSES_ROOT\`key`: nullopt when missing, REGDB_E_READREGDB in `hr`
/// when the registry file cannot be read.
std::optional<std::wstring> class_value(const std::wstring& key, HRESULT& hr) {
    // An empty outer optional means the registry file could not be read. An empty inner one means
    // the value is absent. Both are passed back as they are, so callers test `hr` before
    // dereferencing.
    auto v = Registry::user().get_string(kClassesRoot + key, L"");
    if (!v) {
        hr = REGDB_E_READREGDB;
        return std::nullopt;
    }
    // Only a present, non-empty value counts as registered. A missing value or an empty string
    // gives REGDB_E_CLASSNOTREG.
    hr = *v && !(*v)->empty() ? S_OK : REGDB_E_CLASSNOTREG;
    return *v;
}

/// The DllGetClassObject of `path`, loading the module on first use.
DllGetClassObjectFn class_object_entry(const std::wstring& path, HRESULT& hr) {
    static std::mutex lock;
    static std::map<std::wstring, void*> modules;
    std::lock_guard guard(lock);
    // The first lookup of a path inserts a null handle. If dlopen fails, that null stays in the
    // map and the next call tries to load again. A loaded module is never closed, so its entry
    // point stays valid.
    void*& handle = modules[path];
    if (!handle) handle = ::dlopen(platform::win::narrow(path).c_str(), RTLD_NOW);
    if (!handle) {
        hr = CO_E_DLLNOTFOUND;
        return nullptr;
    }
    // The symbol is looked up again on each call. A module without DllGetClassObject stays loaded
    // but reports CO_E_ERRORINDLL.
    auto fn = reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
    hr = fn ? S_OK : CO_E_ERRORINDLL;
    return fn;
}

struct BuiltinClass {
    std::wstring progid;
    platform::com::CreateObjectFn create;
};

std::mutex builtin_lock;
// The map is a function-local static, so it exists before any registration, even one made during
// static initialisation. Every access must hold builtin_lock.
std::map<std::wstring, BuiltinClass>& builtin_classes() {  // by braced CLSID text
    static std::map<std::wstring, BuiltinClass> classes;
    return classes;
}

platform::com::CreateObjectFn builtin_creator(REFCLSID clsid) {
    std::lock_guard guard(builtin_lock);
    // Keys are always made by guid_text, which prints uppercase hex, so registration and lookup
    // agree on the text for the same CLSID.
    auto it = builtin_classes().find(platform::com::guid_text(clsid));
    return it == builtin_classes().end() ? nullptr : it->second.create;
}

// The count is per thread. CoInitialize and CoUninitialize on one thread never affect another
// thread.
thread_local int t_apartment_depth = 0;

}  // namespace

namespace platform::com {

void register_builtin_class(REFCLSID clsid, std::wstring_view progid, CreateObjectFn create) {
    std::lock_guard guard(builtin_lock);
    // Registering a CLSID again replaces the earlier ProgID and creator.
    builtin_classes()[guid_text(clsid)] = BuiltinClass{std::wstring(progid), create};
}

void unregister_builtin_class(REFCLSID clsid) {
    std::lock_guard guard(builtin_lock);
    builtin_classes().erase(guid_text(clsid));
}

int apartment_depth() { return t_apartment_depth; }

}  // namespace platform::com

HRESULT CoInitialize(void* reserved) {
    if (reserved) return E_INVALIDARG;
    // The first call on a thread returns S_OK and nested calls return S_FALSE. For example, two
    // calls take the depth from 0 to 1 (S_OK), then from 1 to 2 (S_FALSE).
    return t_apartment_depth++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    // The depth never goes below zero, so extra CoUninitialize calls are ignored.
    if (t_apartment_depth > 0) --t_apartment_depth;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Only in-process servers are served; any other context is reported as not registered.
    if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    HRESULT hr = S_OK;
    // The module path is the default value of CLSID\{...}\InprocServer32.
    auto path = class_value(L"CLSID\\" + platform::com::guid_text(clsid) + L"\\InprocServer32", hr);
    if (hr != S_OK) return hr;
    DllGetClassObjectFn entry = class_object_entry(*path, hr);
    if (!entry) return hr;
    // The hooks are installed before any object is handed out, so variants produced by the module
    // can count object references and copy or destroy arrays.
    platform::com::install_variant_hooks();
    return entry(clsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Built-in classes are checked first, so they take precedence over a registry entry with the
    // same CLSID.
    if (auto create = builtin_creator(clsid)) {
        if (outer) return CLASS_E_NOAGGREGATION;
        platform::com::install_variant_hooks();
        return create(riid, ppv);
    }
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(outer, riid, ppv);
    // The factory is released whether or not CreateInstance succeeded.
    factory->Release();
    return hr;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progid) {
    if (!progid) return E_POINTER;
    *progid = nullptr;
    HRESULT hr = S_OK;
    auto name = class_value(L"CLSID\\" + platform::com::guid_text(clsid) + L"\\ProgID", hr);
    // Any registry failure, including an unreadable file, falls back to the built-in table before
    // the error is returned.
    if (hr != S_OK) {
        // A class served in the process has its ProgID whatever the registry file holds.
        std::lock_guard guard(builtin_lock);
        auto it = builtin_classes().find(platform::com::guid_text(clsid));
        if (it == builtin_classes().end() || it->second.progid.empty()) return hr;
        name = it->second.progid;
    }
    *progid = CoTaskMemStrDup(name->c_str());
    return *progid ? S_OK : E_OUTOFMEMORY;
}

HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* clsid) {
    if (!progid || !clsid) return E_POINTER;
    if (!*progid) return CO_E_CLASSSTRING;
    {
        std::lock_guard guard(builtin_lock);
        // ProgIDs are matched without regard to case, and built-in classes win over the registry.
        for (const auto& [clsid_text, cls] : builtin_classes())
            if (!cls.progid.empty() && ::wcscasecmp(cls.progid.c_str(), progid) == 0)
                return CLSIDFromString(clsid_text.c_str(), clsid);
    }
    HRESULT hr = S_OK;
    auto text = class_value(std::wstring(progid) + L"\\CLSID", hr);
    // A read failure is passed through unchanged. A missing or empty CLSID value is reported as a
    // bad class string.
    if (hr == REGDB_E_READREGDB) return hr;
    if (hr != S_OK) return CO_E_CLASSSTRING;
    return CLSIDFromString(text->c_str(), clsid);
}

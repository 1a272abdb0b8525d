// Creation of classes through the registry file: the module that InprocServer32 names is loaded
// once and kept for the process, as a COM runtime keeps in-process servers.
#include "platform/com/com.h"
#include "platform/win/codepage.h"
#include "platform/win/registry.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

namespace {

using platform::win::Registry;

const std::wstring kClassesRoot = L"HKEY_CLASSES_ROOT\\";

/// The default value of HKEY_CLASSES_ROOT\`key`: nullopt when missing, REGDB_E_READREGDB in `hr`
/// when the registry file cannot be read.
std::optional<std::wstring> class_value(const std::wstring& key, HRESULT& hr) {
    auto v = Registry::user().get_string(kClassesRoot + key, L"");
    if (!v) {
        hr = REGDB_E_READREGDB;
        return std::nullopt;
    }
    hr = *v && !(*v)->empty() ? S_OK : REGDB_E_CLASSNOTREG;
    return *v;
}

/// The DllGetClassObject of `path`, loading the module on first use.
DllGetClassObjectFn class_object_entry(const std::wstring& path, HRESULT& hr) {
    static std::mutex lock;
    static std::map<std::wstring, void*> modules;
    std::lock_guard guard(lock);
    void*& handle = modules[path];
    if (!handle) handle = ::dlopen(platform::win::narrow(path).c_str(), RTLD_NOW);
    if (!handle) {
        hr = CO_E_DLLNOTFOUND;
        return nullptr;
    }
    auto fn = reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
    hr = fn ? S_OK : CO_E_ERRORINDLL;
    return fn;
}

}  // namespace

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    HRESULT hr = S_OK;
    auto path = class_value(L"CLSID\\" + platform::com::guid_text(clsid) + L"\\InprocServer32", hr);
    if (hr != S_OK) return hr;
    DllGetClassObjectFn entry = class_object_entry(*path, hr);
    if (!entry) return hr;
    platform::com::install_variant_hooks();
    return entry(clsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(outer, riid, ppv);
    factory->Release();
    return hr;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progid) {
    if (!progid) return E_POINTER;
    *progid = nullptr;
    HRESULT hr = S_OK;
    auto name = class_value(L"CLSID\\" + platform::com::guid_text(clsid) + L"\\ProgID", hr);
    if (hr != S_OK) return hr;
    *progid = CoTaskMemStrDup(name->c_str());
    return *progid ? S_OK : E_OUTOFMEMORY;
}

HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* clsid) {
    if (!progid || !clsid) return E_POINTER;
    if (!*progid) return CO_E_CLASSSTRING;
    HRESULT hr = S_OK;
    auto text = class_value(std::wstring(progid) + L"\\CLSID", hr);
    if (hr == REGDB_E_READREGDB) return hr;
    if (hr != S_OK) return CO_E_CLASSSTRING;
    return CLSIDFromString(text->c_str(), clsid);
}

// The bridge as an in-process server and cadhost plug-in: the four server entry points, the
// shared class factory, and registration of the eight classes, their entity classes'
// ActiveXCLSID entries and the type library in the registry file, done at every load and written
// once, only when something changed. While loaded in cadhost the classes serve from the class
// table in memory, whatever the registry file's state.
#include "class_table.h"
#include "type_tables.h"

#include "platform/com/registration.h"
#include "platform/com/unknown_impl.h"
#include "platform/host/aced.h"
#include "platform/host/axobject.h"
#include "platform/host/rxentry.h"
#include "platform/win/codepage.h"
#include "platform/win/registry.h"

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>

namespace mepbridge {
namespace {

using platform::win::Registry;

const std::wstring kActiveXKey = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Autodesk\\ObjectDBX\\ActiveXCLSID\\";

std::atomic<long> g_locks{0};
std::mutex g_factory_lock;
IClassFactory* g_factories[8] = {};
std::string g_registration_error;  // why the last (un)registration failed

/// The one class factory implementation, one instance per class.
class ClassFactory final : public IClassFactory, public platform::com::RefCount<ClassFactory> {
public:
    explicit ClassFactory(size_t index) : index_(index) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return platform::com::answer_interface(static_cast<IClassFactory*>(this), riid, ppv,
                                               {IID_IUnknown, IID_IClassFactory});
    }
    ULONG AddRef() override { return add_ref(); }
    ULONG Release() override { return release(); }

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return create_wrapper(index_, riid, ppv);
    }
    HRESULT LockServer(BOOL lock) override {
        lock ? lock_module() : unlock_module();
        return S_OK;
    }

private:
    size_t index_;
};

/// The file this module was loaded from, as the loader names it.
std::wstring module_path() {
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&module_path), &info) || !info.dli_fname) return {};
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(info.dli_fname, ec);
    return platform::win::widen(ec ? info.dli_fname : p.string());
}

platform::com::ServerClass server_class(const BridgeClass& c) {
    std::wstring name = c.name;
    return {c.clsid, name + L".Entity.1", name + L".Entity", name + L" Class", L"Apartment", kMepCoreDb.libid};
}

/// REGDB_E_WRITEREGDB for a failed registry step, keeping its message.
HRESULT note(const platform::Result<void>& step) {
    if (step) return S_OK;
    g_registration_error = step.error().message;
    return REGDB_E_WRITEREGDB;
}

/// Runs `steps` (the registry calls of one (un)registration) as one batch: the file is written
/// once at the end, only when a step changed it; after a failed step only when `keep_partial`.
template <class Steps>
HRESULT in_one_write(bool keep_partial, Steps steps) {
    Registry& reg = Registry::user();
    reg.begin_batch();
    HRESULT hr = steps(reg);
    auto written = reg.end_batch(/*write=*/SUCCEEDED(hr) || keep_partial);
    if (SUCCEEDED(hr) && !written) hr = note(written);
    return hr;
}

/// The creation function of class `I` for the process's own class list.
template <size_t I>
HRESULT create_class(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return create_wrapper(I, riid, ppv);
}

template <size_t... I>
constexpr std::array<platform::com::CreateObjectFn, sizeof...(I)> creators(std::index_sequence<I...>) {
    return {&create_class<I>...};
}

/// Serves the eight classes and their entity classes from memory (`serve` false: no longer).
void serve_in_process(bool serve) {
    static constexpr auto kCreators = creators(std::make_index_sequence<8>{});
    const auto& classes = class_table();
    for (size_t i = 0; i < classes.size(); ++i) {
        const BridgeClass& c = classes[i];
        if (serve) {
            platform::com::register_builtin_class(c.clsid, std::wstring(c.name) + L".Entity.1", kCreators[i]);
            platform::host::serve_automation_class(c.entity_class, &c.clsid);
        } else {
            platform::com::unregister_builtin_class(c.clsid);
            platform::host::serve_automation_class(c.entity_class, nullptr);
        }
    }
}

}  // namespace

void lock_module() { ++g_locks; }
void unlock_module() { --g_locks; }

}  // namespace mepbridge

using namespace mepbridge;

extern "C" {

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    const auto& classes = class_table();
    for (size_t i = 0; i < classes.size(); ++i) {
        if (classes[i].clsid != clsid) continue;
        std::lock_guard guard(g_factory_lock);
        if (!g_factories[i]) {
            g_factories[i] = new (std::nothrow) ClassFactory(i);
            if (!g_factories[i]) return E_OUTOFMEMORY;
        }
        return g_factories[i]->QueryInterface(riid, ppv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT DllCanUnloadNow() { return g_locks == 0 ? S_OK : S_FALSE; }

/// Registers the classes in table order, each with its entity class's ActiveXCLSID entry, then
/// the type library; stops at the first failure and returns it.
HRESULT DllRegisterServer() {
    // A registration that fails halfway writes nothing.
    return in_one_write(/*keep_partial=*/false, [](Registry& reg) {
        const std::wstring path = module_path();
        for (const BridgeClass& c : class_table()) {
            if (HRESULT hr = note(platform::com::register_server_class(reg, server_class(c), path)); FAILED(hr)) return hr;
            auto id = reg.set(kActiveXKey + c.entity_class,
                              platform::win::RegValue::string(L"CLSID", platform::com::guid_text(c.clsid)));
            if (HRESULT hr = note(id); FAILED(hr)) return hr;
        }
        std::wstring folder = std::filesystem::path(path).parent_path().wstring();
        return note(platform::com::register_type_library(reg, kMepCoreDb, path, folder));
    });
}

/// Removes what DllRegisterServer wrote, going on past failures, and returns the first failure
/// met (S_OK when every step succeeded), so that a caller learns when keys were left behind.
HRESULT DllUnregisterServer() {
    // What could be removed is removed, even when another step failed.
    return in_one_write(/*keep_partial=*/true, [](Registry& reg) {
        HRESULT first = S_OK;
        auto keep_first = [&](HRESULT hr) {
            if (SUCCEEDED(first) && FAILED(hr)) first = hr;
        };
        for (const BridgeClass& c : class_table()) {
            keep_first(note(platform::com::unregister_server_class(reg, server_class(c))));
            if (auto removed = reg.remove_key(kActiveXKey + c.entity_class); !removed)
                keep_first(note(platform::Unexpected(removed.error())));
        }
        keep_first(note(platform::com::unregister_type_library(reg, kMepCoreDb)));
        return first;
    });
}

/// cadhost's entry: loading serves the classes from memory and registers the server (a failure,
/// a damaged or read-only registry file among them, is reported once: the classes still serve
/// in this session); unloading takes the classes away and releases the class factories.
AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void*) {
    if (msg == AcRx::kInitAppMsg) {
        serve_in_process(true);
        if (FAILED(DllRegisterServer()))
            acutPrintf(L"\nmepbridge: the classes are not registered in the registry file (they serve in this "
                       L"session only): %ls\n",
                       platform::win::widen(g_registration_error).c_str());
    } else if (msg == AcRx::kUnloadAppMsg) {
        serve_in_process(false);
        std::lock_guard guard(g_factory_lock);
        for (IClassFactory*& f : g_factories) {
            if (f) f->Release();
            f = nullptr;
        }
    }
    return AcRx::kRetOK;
}

}  // extern "C"

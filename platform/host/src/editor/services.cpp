// The service dictionary, symbol lookup in the module behind a service, loading modules by the
// original host's module names, and acdbFail.
#include "platform/host/rxservice.h"

#include "editor_internal.h"
#include "plugins_internal.h"
#include "platform/host/aced.h"
#include "platform/host/hostsession.h"
#include "platform/win/codepage.h"

#include <dlfcn.h>

#include <cwctype>
#include <memory>
#include <string>

// Keeps one process-wide dictionary of named services, each recording the module that was current
// when it was registered. Symbol lookup goes through that module's library handle, or through the
// main program when a service has no module. Loading an ".arx" name strips the extension, maps
// listed module names to plug-ins and loads the result. When a module goes away,
// remove_module_services deletes every service recorded against it. acdbFail prints a failure line
// to the editor.
ACRX_NO_CONS_DEFINE_MEMBERS(AcRxService, AcRxObject)

namespace {

// A function-local static is built on first use, so callers in other files never meet it
// uninitialised.
AcRxDictionary& services() {
    static AcRxDictionary d;
    return d;
}

std::wstring lower(std::wstring s) {
    for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

/// Modules of the original host that a stand-in plays here: the name as requested (lower case,
/// without ".arx") and the plug-in loaded for it.
struct ModuleAlias {
    const wchar_t* host_name;
    const char* plugin;
};
constexpr ModuleAlias kModuleAliases[] = {
    {L"acrender", "render_module"},
};

}  // namespace

AcRxDictionary* acrxServiceDictionary_get() { return &services(); }

AcRxService* acrxRegisterService(const ACHAR* serviceName) {
    if (!serviceName || !*serviceName) return nullptr;
    // Registering a name again returns the existing service, which keeps the module of its first
    // registrant; null or empty names give null.
    if (auto* existing = static_cast<AcRxService*>(services().at(serviceName))) return existing;
    // The owning module is whatever is current at registration, and remove_module_services matches
    // services on it.
    auto* service = new AcRxService(platform::host::editor::current_module());
    services().atPut(serviceName, service);
    return service;
}

bool acrxServiceIsRegistered(const ACHAR* serviceName) { return services().at(serviceName) != nullptr; }

bool host_unregister_service(const ACHAR* serviceName) {
    AcRxObject* old = services().remove(serviceName);
    // The dictionary hands back the removed object, which is deleted here; the result says whether
    // the name was present.
    delete old;
    return old != nullptr;
}

void* acrxGetServiceSymbolAddr(const ACHAR* serviceName, const ACHAR* symbol) {
    auto* service = static_cast<AcRxService*>(services().at(serviceName));
    if (!service || !symbol) return nullptr;
    // A service with no module looks up its symbols in the main program through dlopen(nullptr).
    void* handle = service->host_module() ? platform::host::editor::module_library_handle(service->host_module())
                                          : dlopen(nullptr, RTLD_NOW);
    if (!handle) return nullptr;
    return dlsym(handle, platform::win::narrow(symbol).c_str());
}

int acedArxLoad(const ACHAR* app) {
    if (!app || !*app) return RTERROR;
    std::wstring name = app;
    // For example "C:\arx\AcRender.ARX" becomes the name "C:\arx\AcRender" and the key "acrender",
    // so "render_module" is loaded; names without ".arx" pass through unchanged.
    if (lower(name).ends_with(L".arx")) {
        name.resize(name.size() - 4);
        std::wstring key = lower(name.substr(name.find_last_of(L"/\\") == std::wstring::npos
                                                 ? 0 : name.find_last_of(L"/\\") + 1));
        for (const auto& alias : kModuleAliases)
            if (key == alias.host_name) name = platform::win::widen(alias.plugin);
    }
    auto loaded = platform::host::load_plugin(platform::win::narrow(name));
    if (!loaded) {
        platform::host::editor::print_line(platform::win::widen(loaded.error().message));
        return RTERROR;
    }
    return RTNORM;
}

void acdbFail(const ACHAR* message) {
    platform::host::editor::print_line(std::wstring(L"*** failure: ") + (message ? message : L""));
}

namespace platform::host::editor {

void remove_module_services(void* module) {
    // Names are gathered first and removed afterwards, so the dictionary is not changed while its
    // entries are being walked.
    std::vector<std::wstring> gone;
    for (const auto& [name, obj] : services().entries())
        if (static_cast<AcRxService*>(obj)->host_module() == module) gone.push_back(name);
    for (const auto& name : gone) host_unregister_service(name.c_str());
}

}  // namespace platform::host::editor

// Plug-in loading: libNAME.so next to the program or on CADHOST_PLUGIN_PATH, its entry point's
// messages, application locks, demand-load entries from the registry and unloading.
#include "platform/host/hostsession.h"

#include "editor_internal.h"
#include "plugins_internal.h"
#include "platform/host/dbdatabase.h"
#include "platform/strfmt.h"
#include "platform/win/codepage.h"
#include "platform/win/registry.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace platform::host::editor {
namespace {

constexpr const wchar_t* kApplicationsKey = L"HKEY_CURRENT_USER\\Software\\cadhost\\Applications";

struct Plugin {
    std::string name;   // as asked for (lower case comparisons)
    std::string path;
    void* handle = nullptr;
    AcRxEntryPointFn entry = nullptr;
    bool unlocked = false;
    bool mdi_aware = false;
};

std::vector<std::unique_ptr<Plugin>>& plugins() {
    static std::vector<std::unique_ptr<Plugin>> p;
    return p;
}

void*& module_slot() {
    static void* m = nullptr;
    return m;
}

std::set<std::wstring>& demand_off() {
    static std::set<std::wstring> s;
    return s;
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

/// The name a plug-in is known by: "insolar" for "insolar", "libinsolar.so" or a path to it.
std::string plugin_key(const std::string& name) {
    std::string stem = fs::path(name).filename().string();
    if (stem.size() > 3 && stem.ends_with(".so")) stem.resize(stem.size() - 3);
    if (stem.starts_with("lib")) stem.erase(0, 3);
    return lower(stem);
}

fs::path program_dir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

Result<fs::path> find_plugin_file(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        if (fs::exists(name)) return fs::path(name);
        return platform::fail(platform::strf("plug-in %s: no such file", name.c_str()));
    }
    std::string file = name.ends_with(".so") ? name : "lib" + name + ".so";
    std::vector<fs::path> dirs;
    if (auto d = program_dir(); !d.empty()) dirs.push_back(d);
    if (const char* env = std::getenv("CADHOST_PLUGIN_PATH")) {
        std::string s = env;
        size_t start = 0;
        for (;;) {
            size_t colon = s.find(':', start);
            std::string part = s.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (!part.empty()) dirs.push_back(part);
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    for (const auto& d : dirs) {
        std::error_code ec;
        if (fs::is_regular_file(d / file, ec)) return d / file;
    }
    return platform::fail(platform::strf("plug-in %s: %s not found next to cadhost or on CADHOST_PLUGIN_PATH",
                                         name.c_str(), file.c_str()));
}

Plugin* find_loaded(const std::string& name) {
    std::string key = plugin_key(name);
    for (auto& p : plugins())
        if (plugin_key(p->name) == key) return p.get();
    return nullptr;
}

bool call_entry(Plugin* p, AcRx::AppMsgCode msg) {
    ModuleScope scope(p);
    try {
        return p->entry(msg, p) == AcRx::kRetOK;
    } catch (const std::exception& e) {
        print_line(platform::win::widen(platform::strf("plug-in %s failed on message %d: %s", p->name.c_str(),
                                                       static_cast<int>(msg), e.what())));
    } catch (...) {
        print_line(platform::win::widen(platform::strf("plug-in %s failed on message %d", p->name.c_str(),
                                                       static_cast<int>(msg))));
    }
    return false;
}

Plugin* plugin_of(void* appId) {
    for (auto& p : plugins())
        if (p.get() == appId) return p.get();
    return nullptr;
}

}  // namespace

void* current_module() { return module_slot(); }

ModuleScope::ModuleScope(void* module) : previous_(module_slot()) { module_slot() = module; }
ModuleScope::~ModuleScope() { module_slot() = previous_; }

bool send_plugin_message(void* module, AcRx::AppMsgCode msg) {
    Plugin* p = plugin_of(module);
    return p && call_entry(p, msg);
}

bool send_plugin_message(const std::string& name, AcRx::AppMsgCode msg) {
    Plugin* p = find_loaded(name);
    return p && call_entry(p, msg);
}

std::wstring entity_answer(AcDbObjectId id) {
    return L"\x01" + std::to_wstring(static_cast<long long>(id.asOldId()));
}

AcDbObjectId entity_of_answer(const std::wstring& text) {
    AcDbObjectId id;
    if (text.size() < 2 || text[0] != L'\x01') return id;
    try {
        id.setFromOldId(static_cast<std::intptr_t>(std::stoll(text.substr(1))));
    } catch (...) {
        id.setNull();
    }
    return id;
}

std::optional<Result<void>> demand_load(const std::wstring& command) {
    auto& reg = platform::win::Registry::user();
    auto apps = reg.subkeys(kApplicationsKey);
    if (!apps) return std::nullopt;
    std::wstring want = upper(command);
    for (const auto& app : *apps) {
        if (demand_off().count(upper(app))) continue;
        std::wstring key = std::wstring(kApplicationsKey) + L"\\" + app;
        auto values = reg.values(key + L"\\Commands");
        if (!values) continue;
        bool named = std::any_of(values->begin(), values->end(), [&](const platform::win::RegValue& v) {
            return upper(v.name) == want || (v.type == platform::win::kRegSz && upper(v.text) == want);
        });
        if (!named) continue;
        auto loader = reg.get_string(key, L"LOADER");
        if (!loader || !*loader || (*loader)->empty())
            return Result<void>(platform::fail("demand-load entry " + platform::win::narrow(app) + " has no LOADER"));
        std::string name = platform::win::narrow(**loader);
        if (find_loaded(name)) return std::nullopt;   // loaded, yet the command is not there
        return load_plugin(name);
    }
    return std::nullopt;
}

}  // namespace platform::host::editor

namespace platform::host {

using namespace editor;

Result<void> load_plugin(const std::string& name) {
    if (find_loaded(name)) return {};
    auto file = find_plugin_file(name);
    if (!file) return platform::Unexpected(file.error());
    void* handle = dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return platform::fail(platform::strf("plug-in %s: %s", name.c_str(), dlerror()));
    auto entry = reinterpret_cast<AcRxEntryPointFn>(dlsym(handle, "acrxEntryPoint"));
    if (!entry) {
        dlclose(handle);
        return platform::fail(platform::strf("plug-in %s: no acrxEntryPoint", file->c_str()));
    }
    acedRegCmds_get();   // the command stack is in the system registry before any entry runs
    auto p = std::make_unique<Plugin>();
    p->name = name;
    p->path = file->string();
    p->handle = handle;
    p->entry = entry;
    Plugin* raw = p.get();
    plugins().push_back(std::move(p));
    if (!call_entry(raw, AcRx::kInitAppMsg)) {
        remove_module_registrations(raw);
        dlclose(raw->handle);
        std::erase_if(plugins(), [&](const auto& q) { return q.get() == raw; });
        return platform::fail(platform::strf("plug-in %s refused to load", name.c_str()));
    }
    if (acdbHostApplicationServices()->workingDatabase()) call_entry(raw, AcRx::kLoadDwgMsg);
    return {};
}

namespace {
void unload(Plugin* p) {
    call_entry(p, AcRx::kUnloadAppMsg);
    // Commands the module left behind would call into unloaded code.
    remove_module_registrations(p);
    dlclose(p->handle);
    std::erase_if(plugins(), [&](const auto& q) { return q.get() == p; });
}
}  // namespace

Result<void> unload_plugin(const std::string& name) {
    Plugin* p = find_loaded(name);
    if (!p) return platform::fail(platform::strf("plug-in %s is not loaded", name.c_str()));
    if (!p->unlocked) return platform::fail(platform::strf("plug-in %s is locked and cannot be unloaded", name.c_str()));
    // Its demand loading is off for the rest of the session: the application's key names it by
    // its LOADER, which is the plug-in's name.
    auto& reg = platform::win::Registry::user();
    if (auto apps = reg.subkeys(kApplicationsKey)) {
        for (const auto& app : *apps) {
            auto loader = reg.get_string(std::wstring(kApplicationsKey) + L"\\" + app, L"LOADER");
            if (loader && *loader && plugin_key(platform::win::narrow(**loader)) == plugin_key(name))
                demand_off().insert(upper(app));
        }
    }
    unload(p);
    return {};
}

void unload_all_plugins() {
    while (!plugins().empty()) unload(plugins().back().get());
}

}  // namespace platform::host

using namespace platform::host::editor;

bool AcRxDynamicLinker::unlockApplication(void* appId) const {
    Plugin* p = plugin_of(appId);
    if (!p) return false;
    p->unlocked = true;
    return true;
}

bool AcRxDynamicLinker::lockApplication(void* appId) const {
    Plugin* p = plugin_of(appId);
    if (!p) return false;
    p->unlocked = false;
    return true;
}

bool AcRxDynamicLinker::registerAppMDIAware(void* appId) const {
    Plugin* p = plugin_of(appId);
    if (!p) return false;
    p->mdi_aware = true;
    return true;
}

bool AcRxDynamicLinker::registerAppNotMDIAware(void* appId) const { return plugin_of(appId) != nullptr; }

bool AcRxDynamicLinker::loadModule(const ACHAR* fileName, bool printit, bool) {
    if (!fileName) return false;
    auto r = platform::host::load_plugin(platform::win::narrow(fileName));
    if (!r && printit) print_line(platform::win::widen(r.error().message));
    return r.has_value();
}

bool AcRxDynamicLinker::unloadModule(const ACHAR* fileName, bool) {
    if (!fileName) return false;
    return platform::host::unload_plugin(platform::win::narrow(fileName)).has_value();
}

AcRxDynamicLinker* acrxDynamicLinker_get() {
    static AcRxDynamicLinker linker;
    return &linker;
}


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
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace platform::host::editor {
namespace {

// The registry key holding the demand-load entries: each subkey is one application, with a LOADER
// value naming its plug-in and a Commands subkey listing the commands that load it.
constexpr const wchar_t* kApplicationsKey = L"HKEY_CURRENT_USER\\Software\\cadhost\\Applications";
/// What a plug-in may export to be found by its commands before it ever ran.
constexpr const char* kDemandCommandsSymbol = "cadhost_demand_commands";
/// What a plug-in may export to have the commands of its that are not built yet marked in help.
constexpr const char* kUnbuiltCommandsSymbol = "cadhost_unbuilt_commands";
using DemandCommandsFn = const wchar_t* const* (*)();

// One loaded library. Its address is the appId passed to the entry point, the module that
// ModuleScope makes current, and the key that registrations are tagged with. It is owned by
// plugins() through a unique_ptr, so the address stays the same until the plug-in is unloaded.
struct Plugin {
    std::string name;   // as asked for (lower case comparisons)
    std::string path;
    void* handle = nullptr;
    AcRxEntryPointFn entry = nullptr;
    // False until the plug-in calls unlockApplication; unload_plugin refuses a plug-in while this
    // is false.
    bool unlocked = false;
    // Only recorded here; registerAppNotMDIAware does not clear it.
    bool mdi_aware = false;
};

// The loaded plug-ins in load order. unload_all_plugins takes them from the back, so they unload
// in reverse load order.
std::vector<std::unique_ptr<Plugin>>& plugins() {
    static std::vector<std::unique_ptr<Plugin>> p;
    return p;
}

// The module that is current now (null for the host). ModuleScope saves this value and puts it
// back, so nested entry calls restore the outer module.
void*& module_slot() {
    static void* m = nullptr;
    return m;
}

// Upper-case application subkey names (and, for installed files, upper-case plug-in keys) whose
// demand loading unload_plugin turned off for the rest of the session.
std::set<std::wstring>& demand_off() {
    static std::set<std::wstring> s;
    return s;
}

// Lower-cases byte by byte. The cast to unsigned char keeps bytes above 127 valid arguments to
// tolower.
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

/// The name a plug-in is known by: "insolar" for "insolar", "libinsolar.so" or a path to it.
std::string plugin_key(const std::string& name) {
    // For example, "/opt/x/libInsolar.so" becomes "libInsolar.so", then "libInsolar", then
    // "Insolar", then "insolar". The size check keeps a bare ".so" from being cut to nothing. Any
    // stem starting with "lib" loses those three letters.
    std::string stem = fs::path(name).filename().string();
    if (stem.size() > 3 && stem.ends_with(".so")) stem.resize(stem.size() - 3);
    if (stem.starts_with("lib")) stem.erase(0, 3);
    return lower(stem);
}

fs::path program_dir() {
    std::error_code ec;
    // /proc/self/exe links to the running program on Linux. If reading it fails, the result is an
    // empty path, which plugin_dirs leaves out.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

/// The folders plug-ins are looked for in: the program's own, then those of CADHOST_PLUGIN_PATH.
std::vector<fs::path> plugin_dirs() {
    std::vector<fs::path> dirs;
    if (auto d = program_dir(); !d.empty()) dirs.push_back(d);
    if (const char* env = std::getenv("CADHOST_PLUGIN_PATH")) {
        std::string s = env;
        size_t start = 0;
        for (;;) {
            // The list is split on ':' and empty parts are skipped, so "a::b:" gives the folders a
            // and b.
            size_t colon = s.find(':', start);
            std::string part = s.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (!part.empty()) dirs.push_back(part);
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    return dirs;
}

Result<fs::path> find_plugin_file(const std::string& name) {
    // A name with a slash is taken as a path and only checked for existence; it is never searched
    // for in the plug-in folders.
    if (name.find('/') != std::string::npos) {
        if (fs::exists(name)) return fs::path(name);
        return platform::fail(platform::strf("plug-in %s: no such file", name.c_str()));
    }
    // "insolar" becomes "libinsolar.so"; any name already ending in ".so" is used as it stands.
    std::string file = name.ends_with(".so") ? name : "lib" + name + ".so";
    for (const auto& d : plugin_dirs()) {
        std::error_code ec;
        // The first folder that has the file wins. The error_code overload makes an unreadable
        // folder count as a miss instead of throwing.
        if (fs::is_regular_file(d / file, ec)) return d / file;
    }
    return platform::fail(platform::strf("plug-in %s: %s not found next to cadhost or on CADHOST_PLUGIN_PATH",
                                         name.c_str(), file.c_str()));
}

// Matches by plugin_key, so "Insolar", "libinsolar.so" and "/x/libinsolar.so" all find the same
// loaded plug-in.
Plugin* find_loaded(const std::string& name) {
    std::string key = plugin_key(name);
    for (auto& p : plugins())
        if (plugin_key(p->name) == key) return p.get();
    return nullptr;
}

// Runs the entry point with p as the current module, so anything it registers is tagged with p.
// Exceptions are caught and printed so they never reach the host. Both an exception and an answer
// other than kRetOK give false.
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

// appId is taken as a Plugin pointer. It is only returned if it is one of the loaded plug-ins, so
// a stale or foreign pointer gives null and is never dereferenced.
Plugin* plugin_of(void* appId) {
    for (auto& p : plugins())
        if (p.get() == appId) return p.get();
    return nullptr;
}

}  // namespace

void* current_module() { return module_slot(); }

void* module_library_handle(void* module) {
    Plugin* p = plugin_of(module);
    return p ? p->handle : nullptr;
}

// Saves whatever module was current, so a scope opened inside another one restores the outer
// module when it ends.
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

// The answer text is the marker character 0x01 followed by the decimal old id; an old id of 12345
// gives L"\x01" L"12345". entity_of_answer reads it back.
std::wstring entity_answer(AcDbObjectId id) {
    return L"\x01" + std::to_wstring(static_cast<long long>(id.asOldId()));
}

AcDbObjectId entity_of_answer(const std::wstring& text) {
    AcDbObjectId id;
    // Text shorter than two characters or without the marker gives a null id. stoll throwing, for
    // a non-number or an overflow, also ends in a null id.
    if (text.size() < 2 || text[0] != L'\x01') return id;
    try {
        id.setFromOldId(static_cast<std::intptr_t>(std::stoll(text.substr(1))));
    } catch (...) {
        id.setNull();
    }
    return id;
}

namespace {

/// The LOADER of every demand-load entry in the registry, as plug-in keys.
std::set<std::string> registered_loaders() {
    // Used to leave out installed files whose plug-in has already written demand-load entries. An
    // entry without a LOADER value, or with an empty one, adds nothing.
    std::set<std::string> out;
    auto& reg = platform::win::Registry::user();
    auto apps = reg.subkeys(kApplicationsKey);
    if (!apps) return out;
    for (const auto& app : *apps) {
        auto loader = reg.get_string(std::wstring(kApplicationsKey) + L"\\" + app, L"LOADER");
        // The lookup can fail, the value can be absent, or it can be empty; only a present,
        // non-empty LOADER counts.
        if (loader && *loader && !(*loader)->empty()) out.insert(plugin_key(platform::win::narrow(**loader)));
    }
    return out;
}

/// The names of a null-terminated list a library exports as `symbol` (none when it has no such list).
std::vector<std::wstring> exported_names(void* handle, const char* symbol) {
    std::vector<std::wstring> out;
    // dlsym gives null when the library does not export the symbol, which yields an empty list.
    // Otherwise names are read up to the first null pointer.
    if (auto list = reinterpret_cast<DemandCommandsFn>(dlsym(handle, symbol)))
        for (const wchar_t* const* name = list(); name && *name; ++name) out.emplace_back(*name);
    return out;
}

/// The two lists of an installed plug-in file, read once a session (the files do not change while
/// cadhost runs).
struct ExportedLists {
    std::vector<std::wstring> commands, unbuilt;
};
const ExportedLists& exported_lists(const fs::path& file) {
    static std::map<std::string, ExportedLists> cache;
    // try_emplace stores an empty entry before probing. A file that cannot be opened therefore
    // stays cached with empty lists and is not opened again.
    auto [it, fresh] = cache.try_emplace(file.string());
    if (fresh) {
        // The probe runs only the library's static initialisation. RTLD_LOCAL keeps its symbols
        // out of the global namespace.
        if (void* probe = dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL)) {
            it->second.commands = exported_names(probe, kDemandCommandsSymbol);
            it->second.unbuilt = exported_names(probe, kUnbuiltCommandsSymbol);
            // The names were copied into wstrings first, which matters because the returned arrays
            // live in the library's memory and are gone after dlclose.
            dlclose(probe);
        }
    }
    return it->second;
}

/// The plug-in files lib*.so of the plug-in folders, each name once (the first folder wins).
std::vector<fs::path> installed_plugin_files() {
    std::vector<fs::path> out;
    std::set<std::string> seen;
    for (const auto& dir : plugin_dirs()) {
        std::error_code ec;
        std::vector<fs::path> files;
        // An iteration error ends that folder's listing quietly.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string f = it->path().filename().string();
            if (f.starts_with("lib") && f.ends_with(".so")) files.push_back(it->path());
        }
        // Sorted within each folder so the choice among files with the same key is stable. Across
        // folders, plugin_dirs order decides, because seen keeps the first key.
        std::sort(files.begin(), files.end());
        for (const auto& file : files)
            if (seen.insert(plugin_key(file.string())).second) out.push_back(file);
    }
    return out;
}

/// The plug-in beside cadhost or on CADHOST_PLUGIN_PATH that lists `command` among the commands it
/// exports for demand loading (cadhost_demand_commands: a null-terminated array of names), and
/// that has not written demand-load entries yet: a fresh configuration has none. Empty when none
/// does. Looking costs only the library's static initialisation, never its entry point.
std::string installed_plugin_for(const std::wstring& command) {
    const std::set<std::string> known = registered_loaders();
    const std::wstring want = upper(command);
    for (const auto& file : installed_plugin_files()) {
        const std::string key = plugin_key(file.string());
        // A plug-in that has written entries, or is loaded, is handled by the registry path or
        // needs no loading.
        if (known.count(key) || find_loaded(key)) continue;
        // demand_off holds upper-case wide names, so the narrow key is widened and upper-cased
        // before the lookup.
        if (demand_off().count(upper(platform::win::widen(key)))) continue;
        for (const auto& name : exported_lists(file).commands)
            if (upper(name) == want) return file.string();
    }
    return {};
}

/// Loads the installed plug-in that exports `command`, when there is one; nothing otherwise.
std::optional<Result<void>> load_installed_plugin(const std::wstring& command) {
    const std::string file = installed_plugin_for(command);
    if (file.empty()) return std::nullopt;
    return load_plugin(file);
}

}  // namespace

std::optional<Result<void>> demand_load(const std::wstring& command) {
    auto& reg = platform::win::Registry::user();
    auto apps = reg.subkeys(kApplicationsKey);
    // If the Applications key cannot be read at all, only installed files are tried.
    if (!apps) return load_installed_plugin(command);
    std::wstring want = upper(command);
    for (const auto& app : *apps) {
        if (demand_off().count(upper(app))) continue;
        std::wstring key = std::wstring(kApplicationsKey) + L"\\" + app;
        auto values = reg.values(key + L"\\Commands");
        if (!values) continue;
        // An entry names the command either by one of its value names or by the text of a string
        // value, case-insensitively.
        bool named = std::any_of(values->begin(), values->end(), [&](const platform::win::RegValue& v) {
            return upper(v.name) == want || (v.type == platform::win::kRegSz && upper(v.text) == want);
        });
        if (!named) continue;
        auto loader = reg.get_string(key, L"LOADER");
        // An entry that names the command but has no LOADER is reported as an error; the search
        // does not go on to the installed files.
        if (!loader || !*loader || (*loader)->empty())
            return Result<void>(platform::fail("demand-load entry " + platform::win::narrow(app) + " has no LOADER"));
        std::string name = platform::win::narrow(**loader);
        // Giving nothing, instead of loading again, leaves the caller treating the command as
        // unknown rather than reloading the same plug-in.
        if (find_loaded(name)) return std::nullopt;   // loaded, yet the command is not there
        return load_plugin(name);
    }
    return load_installed_plugin(command);
}

std::vector<DemandPlugin> demand_loadable_plugins() {
    // std::map keeps the result ordered by plug-in key.
    std::map<std::string, std::set<std::wstring>> names;   // by plug-in key
    std::map<std::string, std::string> shown;               // the name each is shown by
    auto& reg = platform::win::Registry::user();
    std::set<std::string> with_entries;
    if (auto apps = reg.subkeys(kApplicationsKey)) {
        for (const auto& app : *apps) {
            const std::wstring key = std::wstring(kApplicationsKey) + L"\\" + app;
            auto loader = reg.get_string(key, L"LOADER");
            if (!loader || !*loader || (*loader)->empty()) continue;
            const std::string loader_name = platform::win::narrow(**loader);
            const std::string plugin = plugin_key(loader_name);
            // Recorded before the off and loaded checks. A plug-in with entries is then never
            // listed from its exported list, even when its entries are turned off or it is loaded.
            with_entries.insert(plugin);
            if (demand_off().count(upper(app)) || find_loaded(loader_name)) continue;
            auto values = reg.values(key + L"\\Commands");
            if (!values) continue;
            for (const auto& v : *values)
                if (!v.name.empty()) names[plugin].insert(v.name);
            shown.try_emplace(plugin, plugin);
        }
    }
    for (const auto& file : installed_plugin_files()) {
        const std::string plugin = plugin_key(file.string());
        if (with_entries.count(plugin) || find_loaded(plugin) || demand_off().count(upper(platform::win::widen(plugin))))
            continue;
        const ExportedLists& lists = exported_lists(file);
        // An installed plug-in that exports no commands is not offered.
        if (lists.commands.empty()) continue;
        names[plugin].insert(lists.commands.begin(), lists.commands.end());
        shown.try_emplace(plugin, plugin);
    }
    std::vector<DemandPlugin> out;
    for (auto& [plugin, commands] : names) {
        if (commands.empty()) continue;
        // The set drops exact duplicates. The vector is then sorted case-insensitively, so names
        // differing only by case both stay.
        DemandPlugin p{shown[plugin], {commands.begin(), commands.end()}};
        std::sort(p.commands.begin(), p.commands.end(),
                  [](const std::wstring& a, const std::wstring& b) { return upper(a) < upper(b); });
        out.push_back(std::move(p));
    }
    return out;
}

// Loaded plug-ins are asked through their live handle; installed ones that are not loaded are
// asked through the cached probe. For example, L"c:foo" becomes "C:FOO" and then "FOO".
std::set<std::wstring> unbuilt_command_names() {
    std::set<std::wstring> out;
    auto add = [&](const std::vector<std::wstring>& names) {
        for (const std::wstring& n : names) {
            std::wstring u = upper(n);
            if (u.starts_with(L"C:")) u.erase(0, 2);
            out.insert(u);
        }
    };
    for (const auto& p : plugins()) add(exported_names(p->handle, kUnbuiltCommandsSymbol));
    for (const auto& file : installed_plugin_files())
        if (!find_loaded(file.string())) add(exported_lists(file).unbuilt);
    return out;
}

void load_class_application(const std::wstring& application) {
    // A demand-load entry of that name first, then a plug-in file named after the application.
    std::string name;
    auto& reg = platform::win::Registry::user();
    if (auto apps = reg.subkeys(kApplicationsKey)) {
        for (const auto& app : *apps) {
            if (upper(app) != upper(application) || demand_off().count(upper(app))) continue;
            auto loader = reg.get_string(std::wstring(kApplicationsKey) + L"\\" + app, L"LOADER");
            if (loader && *loader && !(*loader)->empty()) name = platform::win::narrow(**loader);
        }
    }
    if (name.empty()) {
        name = lower(platform::win::narrow(application));
        // A name with '/' is never looked up, so this route only loads files found in the plug-in
        // folders. A turned-off application or a missing file makes the call do nothing.
        if (name.find('/') != std::string::npos || demand_off().count(upper(application)) || !find_plugin_file(name))
            return;
    }
    // Failures are printed, not returned; the caller gets no result.
    if (auto r = load_plugin(name); !r) print_line(platform::win::widen(r.error().message));
}

}  // namespace platform::host::editor

namespace platform::host {

using namespace editor;

Result<void> load_plugin(const std::string& name) {
    // Loading something already loaded succeeds without doing anything.
    if (find_loaded(name)) return {};
    auto file = find_plugin_file(name);
    if (!file) return platform::Unexpected(file.error());
    // RTLD_NOW makes unresolved symbols fail here, with dlerror's text, instead of later during a
    // call.
    void* handle = dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return platform::fail(platform::strf("plug-in %s: %s", name.c_str(), dlerror()));
    auto entry = reinterpret_cast<AcRxEntryPointFn>(dlsym(handle, "acrxEntryPoint"));
    if (!entry) {
        // A library without acrxEntryPoint is closed again, so nothing of it stays mapped.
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
    // Added before the init message so that plugin_of finds the plug-in while its entry point
    // runs, for example when it calls unlockApplication or registerAppMDIAware.
    plugins().push_back(std::move(p));
    if (!call_entry(raw, AcRx::kInitAppMsg)) {
        // A refusal undoes whatever the init message registered and closes the library. This
        // happens before erase_if destroys the Plugin that raw points to.
        remove_module_services(raw);
        remove_module_registrations(raw);
        dlclose(raw->handle);
        std::erase_if(plugins(), [&](const auto& q) { return q.get() == raw; });
        return platform::fail(platform::strf("plug-in %s refused to load", name.c_str()));
    }
    // kLoadDwgMsg is sent only when a working database exists; its result is not checked.
    if (acdbHostApplicationServices()->workingDatabase()) call_entry(raw, AcRx::kLoadDwgMsg);
    return {};
}

namespace {
void unload(Plugin* p) {
    // The message goes first, while the library is still mapped. dlclose comes after the removals,
    // and erase_if last, which destroys *p.
    call_entry(p, AcRx::kUnloadAppMsg);
    // Commands and services the module left behind would call into unloaded code.
    remove_module_services(p);
    remove_module_registrations(p);
    dlclose(p->handle);
    std::erase_if(plugins(), [&](const auto& q) { return q.get() == p; });
}
}  // namespace

Result<void> unload_plugin(const std::string& name) {
    Plugin* p = find_loaded(name);
    if (!p) return platform::fail(platform::strf("plug-in %s is not loaded", name.c_str()));
    // Plug-ins start locked; only unlockApplication lets them be unloaded.
    if (!p->unlocked) return platform::fail(platform::strf("plug-in %s is locked and cannot be unloaded", name.c_str()));
    // Its demand loading is off for the rest of the session: the application's key names it by
    // its LOADER, which is the plug-in's name.
    auto& reg = platform::win::Registry::user();
    if (auto apps = reg.subkeys(kApplicationsKey)) {
        for (const auto& app : *apps) {
            auto loader = reg.get_string(std::wstring(kApplicationsKey) + L"\\" + app, L"LOADER");
            // Compared by plugin_key, so the LOADER can use any of the forms that plugin_key
            // accepts.
            if (loader && *loader && plugin_key(platform::win::narrow(**loader)) == plugin_key(name))
                demand_off().insert(upper(app));
        }
    }
    unload(p);
    return {};
}

// unload erases the plug-in, so the loop ends. Taking the back each time unloads in reverse load
// order.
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

// Succeeds for any loaded plug-in and changes nothing, so mdi_aware keeps any earlier true.
bool AcRxDynamicLinker::registerAppNotMDIAware(void* appId) const { return plugin_of(appId) != nullptr; }

bool AcRxDynamicLinker::loadModule(const ACHAR* fileName, bool printit, bool) {
    if (!fileName) return false;
    // The third argument is ignored. A failure is printed only when printit is set.
    auto r = platform::host::load_plugin(platform::win::narrow(fileName));
    if (!r && printit) print_line(platform::win::widen(r.error().message));
    return r.has_value();
}

bool AcRxDynamicLinker::unloadModule(const ACHAR* fileName, bool) {
    if (!fileName) return false;
    return platform::host::unload_plugin(platform::win::narrow(fileName)).has_value();
}

const ACHAR* acrxProductKey() { return L"Software\\cadhost\\R18.0\\cadhost"; }

// One linker object for the whole process, created on first use.
AcRxDynamicLinker* acrxDynamicLinker_get() {
    static AcRxDynamicLinker linker;
    return &linker;
}


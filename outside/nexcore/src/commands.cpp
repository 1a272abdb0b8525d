// Command tables and demand-load entries of plug-ins.
#include "nexcore/commands.h"

#include "nexcore/settings.h"

#include "platform/host/rxentry.h"
#include "platform/win/codepage.h"
#include "platform/win/registry.h"

#include <dlfcn.h>

#include <filesystem>

namespace {
constexpr const wchar_t* kApplicationsKey = L"HKEY_CURRENT_USER\\Software\\cadhost\\Applications";

// Sets a text value unless it holds that text already: plug-ins write their entries at every
// load, and each change rewrites the registry file.
bool put_text(const std::wstring& key, const std::wstring& name, const std::wstring& text) {
    auto& reg = platform::win::Registry::user();
    if (auto old = reg.get_string(key, name); old && *old && **old == text) return true;
    auto done = reg.set(key, platform::win::RegValue::string(name, text));
    if (done) return true;
    VskGeLib::adsout << L"\n" << platform::win::widen(done.error().message).c_str();
    return false;
}
}  // namespace

int VskAddCommand(const wchar_t* group, const STArxCommandTable* table, int count, int) {
    if (!group || !table) return 0;
    int added = 0;
    for (int i = 0; i < count; ++i) {
        const STArxCommandTable& row = table[i];
        if (!row.name || !*row.name || !row.func) {
            VskGeLib::adsout << TWCString().Format(L"\n%s: command row %d has no name or handler", group, i + 1);
            continue;
        }
        Acad::ErrorStatus es = acedRegCmds->addCommand(group, row.name, row.name, row.flags, row.func);
        if (es == Acad::eOk) ++added;
        else VskGeLib::adsout << TWCString().Format(L"\n%s: command %s is registered already", group, row.name);
    }
    return added;
}

int GetCustomFlag() {
    TRegProperty key(GetRegLocation(), nullptr);
    int flags = 0;
    key.GetValue(L"CustomFlag", flags);
    return flags;
}

__attribute__((noinline)) int InitDLRegistry(const void* module, const wchar_t* app) {
    if (!app || !*app) return 0;
    // A module handle that is no address inside a library (a resource handle) falls back to the
    // caller, which is the plug-in itself.
    Dl_info info{};
    bool found = module && dladdr(module, &info) && info.dli_fname;
    if (!found) found = dladdr(__builtin_return_address(0), &info) && info.dli_fname;
    if (!found) {
        VskGeLib::adsout << TWCString().Format(L"\n%s: the plug-in's library cannot be found", app);
        return 0;
    }
    std::wstring path = platform::win::widen(std::filesystem::absolute(info.dli_fname).string());
    std::wstring key = std::wstring(kApplicationsKey) + L"\\" + app;
    return put_text(key, L"LOADER", path) ? 1 : 0;
}

int UpdateDLRegistry(const wchar_t* app, const STArxCommandTable* table, int count) {
    if (!app || !*app || !table) return 0;
    std::wstring key = std::wstring(kApplicationsKey) + L"\\" + app + L"\\Commands";
    for (int i = 0; i < count; ++i) {
        if (!table[i].name || !*table[i].name) continue;
        if (!put_text(key, table[i].name, table[i].name)) return 0;
    }
    return 1;
}

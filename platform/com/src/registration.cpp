// The registry keys of in-process servers and their type libraries.
#include "platform/com/registration.h"

#include "platform/win/registry.h"

#include <cwchar>

namespace platform::com {
namespace {

using platform::win::Registry;
using platform::win::RegValue;

const std::wstring kRoot = L"HKEY_CLASSES_ROOT\\";

/// Sets the default value (and further named values) of `key`, stopping at the first failure.
Result<void> put(Registry& r, const std::wstring& key, const std::wstring& value) {
    // An empty value name sets the key's default value.
    return r.set(key, RegValue::string(L"", value));
}

Result<void> remove(Registry& r, const std::wstring& key) {
    auto removed = r.remove_key(key);
    // The registry error is rewrapped so it fits a Result<void>.
    if (!removed) return Unexpected(removed.error());
    return {};
}

std::wstring version_text(WORD major, WORD minor) {
    wchar_t buf[16];
    // Versions are written in hex, so major 1 and minor 10 give "1.a".
    std::swprintf(buf, 16, L"%x.%x", major, minor);
    return buf;
}

}  // namespace

Result<void> register_server_class(Registry& r, const ServerClass& c, const std::wstring& module_path) {
    const std::wstring clsid = guid_text(c.clsid);
    const std::wstring ck = kRoot + L"CLSID\\" + clsid;
    Result<void> ok;
    // `step` keeps the first failure. Once `ok` is false, the && chain skips every later write.
    auto step = [&](Result<void> r) {
        if (ok && !r) ok = std::move(r);
        return bool(ok);
    };
    step(put(r, kRoot + c.progid, c.description)) && step(put(r, kRoot + c.progid + L"\\CLSID", clsid)) &&
        step(put(r, kRoot + c.version_independent, c.description)) &&
        step(put(r, kRoot + c.version_independent + L"\\CLSID", clsid)) &&
        step(put(r, kRoot + c.version_independent + L"\\CurVer", c.progid)) && step(put(r, ck, c.description)) &&
        step(put(r, ck + L"\\ProgID", c.progid)) &&
        step(put(r, ck + L"\\VersionIndependentProgID", c.version_independent)) &&
        step(r.create_key(ck + L"\\Programmable")) && step(put(r, ck + L"\\InprocServer32", module_path)) &&
        step(r.set(ck + L"\\InprocServer32", RegValue::string(L"ThreadingModel", c.threading_model))) &&
        (c.libid == GUID_NULL || step(put(r, ck + L"\\TypeLib", guid_text(c.libid))));
    return ok;
}

Result<void> unregister_server_class(Registry& r, const ServerClass& c) {
    // The ProgID, version-independent ProgID and CLSID keys are removed in that order, stopping at
    // the first failure.
    for (const std::wstring& key :
         {kRoot + c.progid, kRoot + c.version_independent, kRoot + L"CLSID\\" + guid_text(c.clsid)})
        if (auto ok = remove(r, key); !ok) return ok;
    return {};
}

Result<void> register_type_library(Registry& r, const TypeLibEntry& t, const std::wstring& module_path,
                                   const std::wstring& help_dir) {
    const std::wstring lib = guid_text(t.libid);
    const std::wstring vk = kRoot + L"TypeLib\\" + lib + L"\\" + version_text(t.major, t.minor);
    wchar_t lcid[16];
    // The LCID is written in hex, so 0x409 gives "409".
    std::swprintf(lcid, 16, L"%x", static_cast<unsigned>(t.lcid));
    // The version key holds the help text. Under it go the LCID\win64 module path, FLAGS set to
    // "0" and HELPDIR. The first failed write ends registration.
    for (auto [key, value] : {std::pair{vk, std::wstring(t.help)}, std::pair{vk + L"\\" + lcid + L"\\win64", module_path},
                              std::pair{vk + L"\\FLAGS", std::wstring(L"0")}, std::pair{vk + L"\\HELPDIR", help_dir}})
        if (auto ok = put(r, key, value); !ok) return ok;
    for (const InterfaceEntry& i : t.interfaces) {
        const std::wstring ik = kRoot + L"Interface\\" + guid_text(i.iid);
        if (auto ok = put(r, ik, i.name); !ok) return ok;
        if (auto ok = put(r, ik + L"\\TypeLib", lib); !ok) return ok;
        // Version is a named value beside the library GUID on each Interface\{iid}\TypeLib key.
        if (auto ok = r.set(ik + L"\\TypeLib", RegValue::string(L"Version", version_text(t.major, t.minor))); !ok)
            return ok;
    }
    return {};
}

Result<void> unregister_type_library(Registry& r, const TypeLibEntry& t) {
    const std::wstring lk = kRoot + L"TypeLib\\" + guid_text(t.libid);
    if (auto ok = remove(r, lk + L"\\" + version_text(t.major, t.minor)); !ok) return ok;
    // The library key is removed only when no other version remains under it.
    auto left = r.subkeys(lk);
    if (!left) return Unexpected(left.error());
    if (left->empty())
        if (auto ok = remove(r, lk); !ok) return ok;
    for (const InterfaceEntry& i : t.interfaces)
        if (auto ok = remove(r, kRoot + L"Interface\\" + guid_text(i.iid)); !ok) return ok;
    return {};
}

}  // namespace platform::com

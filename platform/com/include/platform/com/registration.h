#pragma once
// Registration of an in-process server in our registry file: the keys and values a registrar
// script would write for a class (ProgIDs, the CLSID key with its server module) and for a type
// library, written directly.
#include "platform/com/typeinfo.h"
#include "platform/result.h"

#include <string>

namespace platform::win {
class Registry;
}

namespace platform::com {

/// A creatable class of an in-process server.
struct ServerClass {
    CLSID clsid;
    std::wstring progid;                  // versioned, "Name.Entity.1"
    std::wstring version_independent;     // "Name.Entity"
    std::wstring description;             // default value of the three keys
    std::wstring threading_model;         // "Apartment"
    GUID libid;                           // GUID_NULL: no "TypeLib" subkey
};

/// Writes, under HKEY_CLASSES_ROOT, the key of each ProgID (default value the description, with
/// "CLSID"; the version-independent one also with "CurVer") and CLSID\{clsid} with "ProgID",
/// "VersionIndependentProgID", "Programmable", "InprocServer32" (default value `module_path` as it
/// stands, named value "ThreadingModel") and "TypeLib". Fails naming the registry's complaint.
[[nodiscard]] Result<void> register_server_class(platform::win::Registry& registry, const ServerClass& cls,
                                                 const std::wstring& module_path);
/// Removes the two ProgID keys and CLSID\{clsid} with everything under it; "CLSID" stays.
/// Missing keys are no failure.
[[nodiscard]] Result<void> unregister_server_class(platform::win::Registry& registry, const ServerClass& cls);

/// Writes TypeLib\{libid}\MAJOR.MINOR (default value the help string; "0\win32" the module path,
/// "FLAGS" "0", "HELPDIR" `help_dir`) and Interface\{iid} for each interface (default value its
/// name, "TypeLib" with "Version").
[[nodiscard]] Result<void> register_type_library(platform::win::Registry& registry, const TypeLibEntry& table,
                                                 const std::wstring& module_path, const std::wstring& help_dir);
/// Removes the version key and the interface keys; the LIBID key goes when no version is left.
[[nodiscard]] Result<void> unregister_type_library(platform::win::Registry& registry, const TypeLibEntry& table);

}  // namespace platform::com

#pragma once
// Command registration for plug-ins: tables of commands added to the host's command stack, and
// the demand-load entries through which the host loads a plug-in when one of its commands is
// typed before the plug-in is loaded.
//
// Demand-load entries live in the registry, where the host reads them:
//   HKEY_CURRENT_USER\Software\cadhost\Applications\<APP>      "LOADER" = path of the plug-in
//   HKEY_CURRENT_USER\Software\cadhost\Applications\<APP>\Commands   one value per command,
//                                                                    named and valued by it

/// One row of a plug-in's command table.
struct STArxCommandTable {
    const wchar_t* name;   // the command name, global and local alike
    void (*func)();        // its handler
    int flags;             // ACRX_CMD_* bits
};

/// Adds `count` commands of `table` to the host's group `group`. Rows without a name or handler,
/// and names the group holds already, are skipped with a message. Returns the number added.
/// `reserved` is 0.
int VskAddCommand(const wchar_t* group, const STArxCommandTable* table, int count, int reserved = 0);

/// The kernel's customisation flags (registry value "CustomFlag" under GetRegLocation(), 0 when
/// absent). Bit 8: the plug-ins write no demand-load entries.
int GetCustomFlag();

/// Writes the demand-load entry of application `app`: its LOADER is the shared library that holds
/// `module` (any address inside the plug-in, such as a function of it; null or a handle that is no
/// such address: the caller's library).
/// 1 when written, 0 when the module or the registry failed (a message says why).
int InitDLRegistry(const void* module, const wchar_t* app);
/// Adds the `count` commands of `table` to the demand-load entry of `app`. 1 when written.
int UpdateDLRegistry(const wchar_t* app, const STArxCommandTable* table, int count);

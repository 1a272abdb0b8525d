#pragma once
// Plug-ins and commands. A plug-in is a shared library libNAME.so exporting
//   extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId);
// The host sends 1 (kInitAppMsg) after loading it, 3 (kLoadDwgMsg) for the drawing, 5
// (kInvkSubrMsg) to call one of its LISP functions, and 2 (kUnloadAppMsg) at APPUNLOAD or exit.
// It registers its commands in groups through acedRegCmds during kInitAppMsg (never from static
// objects) and removes its groups at kUnloadAppMsg.
//
// Demand loading: the registry key
//   HKEY_CURRENT_USER\Software\cadhost\Applications\APPNAME
// holds "LOADER" (the plug-in's name, as for --load, or a path to its .so) and a subkey
// "Commands" whose value names are the command names. Typing such a command loads the plug-in
// and runs the command. APPUNLOAD turns an application's demand loading off for the session.
// A plug-in installed beside cadhost (or on CADHOST_PLUGIN_PATH) is found by its commands before
// it ever wrote those entries when it also exports
//   extern "C" const wchar_t* const* cadhost_demand_commands();
// a null-terminated array of its command names, read without running its entry point.
// A drawing whose CLASSES section names an application for classes the host does not know loads
// the plug-in of that application (its entry's LOADER, else libAPPLICATION.so) before its
// entities are read.
#include "platform/host/resbuf.h"
#include "platform/host/rxobject.h"

#include <string>
#include <vector>

namespace AcRx {
enum AppMsgCode {
    kNullMsg = 0,
    kInitAppMsg = 1,
    kUnloadAppMsg = 2,
    kLoadDwgMsg = 3,
    kUnloadDwgMsg = 4,
    kInvkSubrMsg = 5,
    kCfgMsg = 6,
    kEndMsg = 7,
    kQuitMsg = 8,
    kSaveMsg = 9,
};
enum AppRetCode { kRetOK = 0, kRetError = 3 };
}  // namespace AcRx

/// The function a plug-in exports.
extern "C" typedef AcRx::AppRetCode (*AcRxEntryPointFn)(AcRx::AppMsgCode msg, void* appId);

// Command flags.
constexpr int ACRX_CMD_MODAL = 0;
constexpr int ACRX_CMD_TRANSPARENT = 1;
constexpr int ACRX_CMD_USEPICKSET = 2;   // a pick-first set is taken as the command's selection
constexpr int ACRX_CMD_REDRAW = 4;       // the pick-first set and grips stay when the command starts
constexpr int ACRX_CMD_NOPERSPECTIVE = 8;
constexpr int ACRX_CMD_NOMULTIPLE = 16;
constexpr int ACRX_CMD_NOTILEMODE = 32;
constexpr int ACRX_CMD_NOPAPERSPACE = 64;
constexpr int ACRX_CMD_SESSION = 0x200000;

typedef void (*AcRxFunctionPtr)();

/// One registered command.
class AcEdCommand {
public:
    virtual ~AcEdCommand() = default;
    virtual const ACHAR* globalName() const = 0;
    virtual const ACHAR* localName() const = 0;
    virtual int commandFlags() const = 0;
    virtual AcRxFunctionPtr functionAddr() const = 0;
    /// The group the command belongs to.
    virtual const ACHAR* groupName() const = 0;
};

/// The host's command stack: groups of commands by name. A command name is looked up without
/// regard to case; the group registered last wins.
class AcEdCommandStack : public AcRxObject {
public:
    /// Adds a command; Acad::eDuplicateKey when the group already holds the name.
    virtual Acad::ErrorStatus addCommand(const ACHAR* cmdGroupName, const ACHAR* cmdGlobalName,
                                         const ACHAR* cmdLocalName, int commandFlags,
                                         AcRxFunctionPtr functionAddr, void* unused = nullptr,
                                         int fcode = -1, void* hResourceHandle = nullptr) = 0;
    virtual AcEdCommand* lookupGlobalCmd(const ACHAR* cmdName) = 0;
    virtual AcEdCommand* lookupLocalCmd(const ACHAR* cmdName) = 0;
    virtual AcEdCommand* lookupCmd(const ACHAR* cmdName, bool globalFlag) = 0;
    virtual Acad::ErrorStatus removeCmd(const ACHAR* cmdGroupName, const ACHAR* cmdGlobalName) = 0;
    /// Removes a whole group; eKeyNotFound when there is none.
    virtual Acad::ErrorStatus removeGroup(const ACHAR* groupName) = 0;
};

/// The host's command stack, also stored in the system registry (acrxSysRegistry()) under
/// "ACAD_REGISTERED_COMMANDS".
AcEdCommandStack* acedRegCmds_get();
#define acedRegCmds (acedRegCmds_get())


/// The host's dynamic linker: marks of the plug-in being initialised and loading by name.
class AcRxDynamicLinker {
public:
    bool unlockApplication(void* appId) const;
    bool lockApplication(void* appId) const;
    bool registerAppMDIAware(void* appId) const;
    bool registerAppNotMDIAware(void* appId) const;
    /// Loads a plug-in by name or path (as APPLOAD); true when it is loaded afterwards.
    bool loadModule(const ACHAR* fileName, bool printit, bool asCmd = false);
    bool unloadModule(const ACHAR* fileName, bool asCmd = false);
};
AcRxDynamicLinker* acrxDynamicLinker_get();
#define acrxDynamicLinker (acrxDynamicLinker_get())

/// The host's registry key below HKEY_CURRENT_USER, under which it keeps its profiles
/// ("Profiles\\<CPROFILE>\\General" and so on): "Software\\cadhost\\R18.0\\cadhost" (the
/// release of ACADVER and the product of PRODUCT).
const ACHAR* acrxProductKey();


// LISP functions of a plug-in: defined while it handles kLoadDwgMsg, called through kInvkSubrMsg.
// At the command line "(NAME arg ...)" calls one; a function named "C:NAME" is also the command
// NAME.
int acedDefun(const ACHAR* name, int funcNumber);
int acedUndef(const ACHAR* name, int funcNumber);
/// The number of the function being called (inside kInvkSubrMsg).
int acedGetFunCode();
/// The arguments of the call being made (owned by the caller: free with acutRelRb).
resbuf* acedGetArgs();
int acedRetNil();
int acedRetT();
int acedRetVoid();
int acedRetInt(int value);
int acedRetReal(ads_real value);
int acedRetStr(const ACHAR* s);
int acedRetPoint(const ads_point pt);
int acedRetName(const ads_name aname, int type);
int acedRetVal(const resbuf* rbuf);
/// Calls a LISP function by name with arguments; its result in `result` (free with acutRelRb).
int acedInvoke(const resbuf* args, resbuf** result);

namespace platform::host {
/// A registered command as --list-commands prints it.
struct CommandInfo {
    std::wstring group;
    std::wstring name;
    int flags = 0;
};
/// Every registered command, by group then name.
std::vector<CommandInfo> registered_commands();
}  // namespace platform::host

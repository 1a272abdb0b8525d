// Start-up, shutdown and LISP dispatch of the plug-in, in the order the rest of it relies on:
// commands before the load steps, and at shutdown the command group removed before any window,
// cache or filter is taken down.
#include "paintwork/library/material_application.h"

#include "nexcore/resource_scope.h"
#include "platform/host/aced.h"
#include "platform/mfc/ui/resources.h"

namespace paintwork {
namespace {

/// Bit of the kernel's custom flag that keeps a plug-in from writing demand-load entries.
constexpr int kNoDemandLoadEntries = 8;

int row_count(std::span<const STArxCommandTable> table) { return static_cast<int>(table.size()); }

}  // namespace

ui::ResourceModule& resources() {
    // Lives as long as the plug-in's code: it goes when the host unloads the plug-in, after the
    // unload message has taken its windows down; a handle the host still holds then names no
    // module. Left on the heap, it would outlive the code that filled it, once per load.
    static ui::ResourceModule module("paintwork");
    return module;
}

AcRx::AppRetCode material_entry_point(const MaterialApplication& app, AcRx::AppMsgCode msg, void* app_id) {
    switch (msg) {
    case AcRx::kInitAppMsg:
        acrxDynamicLinker->unlockApplication(app_id);
        acrxDynamicLinker->registerAppMDIAware(app_id);
        nexcore::AttachModuleResources(&resources());
        InitMaterialApplication(app);
        break;
    case AcRx::kUnloadAppMsg:
        UnloadMaterialApplication(app);
        nexcore::AttachModuleResources(nullptr);
        break;
    case AcRx::kLoadDwgMsg:
        DefineLispFunctions(app);
        break;
    case AcRx::kInvkSubrMsg:
        InvokeLispFunction(app);
        break;
    default:
        break;
    }
    return AcRx::kRetOK;
}

}  // namespace paintwork

void InitMaterialApplication(const paintwork::MaterialApplication& app) {
    using paintwork::kCommandGroup;
    VskAddCommand(kCommandGroup, app.first_table.data(), paintwork::row_count(app.first_table), 0);
    for (const STArxCommandTable& row : app.second_table)
        acedRegCmds->addCommand(kCommandGroup, row.name, row.name, row.flags, row.func, /*unused=*/nullptr,
                                /*fcode=*/-1, /*hResourceHandle=*/nullptr);
    if (!(GetCustomFlag() & paintwork::kNoDemandLoadEntries)) {
        InitDLRegistry(app.module, kCommandGroup);
        UpdateDLRegistry(kCommandGroup, app.first_table.data(), paintwork::row_count(app.first_table));
    }
    for (auto step : app.load_steps) step();
}

void UnloadMaterialApplication(const paintwork::MaterialApplication& app) {
    acedRegCmds->removeGroup(paintwork::kCommandGroup);
    for (auto step : app.unload_steps) step();
}

void DefineLispFunctions(const paintwork::MaterialApplication& app) {
    for (size_t i = 0; i < app.lisp_table.size(); ++i) acedDefun(app.lisp_table[i].name, static_cast<int>(i));
}

int InvokeLispFunction(const paintwork::MaterialApplication& app) {
    const int code = acedGetFunCode();
    if (code < 0 || static_cast<size_t>(code) >= app.lisp_table.size()) return RTERROR;
    const paintwork::LispFunctionRow& row = app.lisp_table[static_cast<size_t>(code)];
    row.handler();
    if (row.name[0] && row.name[1] == L':') acedRetVoid();
    return RTNORM;
}

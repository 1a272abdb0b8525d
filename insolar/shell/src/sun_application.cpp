// Start-up and shutdown of the plug-in: command registration, demand-load entries, settings and
// classes, in the order the rest of the plug-in relies on (registry values before config.ini, so
// that config.ini wins; sunSet.dat last, after the solar-term tables it refers to).
#include "insolar/shell/sun_application.h"

#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "nexcore/commands.h"
#include "nexcore/drawing.h"
#include "nexcore/entity_base.h"
#include "nexcore/settings.h"
#include "platform/host/aced.h"
#include "platform/host/rxobject.h"

#include <string>

namespace insolar::shell {
namespace {

/// Bit of the kernel's custom flag that keeps a plug-in from writing demand-load entries.
constexpr int kNoDemandLoadEntries = 8;

int row_count(std::span<const STArxCommandTable> table) { return static_cast<int>(table.size()); }

/// Says what of config.ini could not be read: the options of those lines keep their defaults, so
/// the user should know that the file did not take effect as written.
void report_config_problems() {
    const SunConfigReading& last = LastSunConfigReading();
    if (last.path.empty()) return;
    if (!last.readable) {
        acutPrintf(L"\n%ls 无法读取，分析与模型选项保持默认值。\n", last.path.c_str());
        return;
    }
    if (last.problems.empty()) return;
    acutPrintf(L"\n%ls 中有无法读取的行，这些选项保持默认值：\n", last.path.c_str());
    for (const std::wstring& problem : last.problems) acutPrintf(L"  %ls\n", problem.c_str());
}

}  // namespace

AcRx::AppRetCode sun_entry_point(const SunApplication& app, AcRx::AppMsgCode msg, void* app_id) {
    switch (msg) {
    case AcRx::kInitAppMsg:
        acrxDynamicLinker->unlockApplication(app_id);
        acrxDynamicLinker->registerAppMDIAware(app_id);
        InitSunApplication(app);
        BuildSTermTables();
        LoadSunSettings();
        if (app.on_load) app.on_load();
        break;
    case AcRx::kLoadDwgMsg:
        // A config.ini beside the drawing comes before the user's and the installed ones.
        if (LoadDrawingSunConfig()) report_config_problems();
        break;
    case AcRx::kUnloadAppMsg:
        SaveSunSettings();
        UnloadSunApplication();
        if (app.on_unload) app.on_unload();
        break;
    default:
        break;
    }
    return AcRx::kRetOK;
}

}  // namespace insolar::shell

void InitSunApplication(const insolar::shell::SunApplication& app) {
    using namespace insolar::shell;
    VskAddCommand(kCommandGroup, app.first_table.data(), row_count(app.first_table), 0);
    VskAddCommand(kCommandGroup, app.second_table.data(), row_count(app.second_table), 0);
    VskAddCommand(kReflectCommandGroup, app.reflect_table.data(), row_count(app.reflect_table), 0);
    if (!(GetCustomFlag() & kNoDemandLoadEntries)) {
        InitDLRegistry(app.module, kCommandGroup);
        UpdateDLRegistry(kCommandGroup, app.first_table.data(), row_count(app.first_table));
        UpdateDLRegistry(kCommandGroup, app.second_table.data(), row_count(app.second_table));
        UpdateDLRegistry(kCommandGroup, app.reflect_table.data(), row_count(app.reflect_table));
    }
    LoadRegSettings();
    report_config_problems();
    VskSubExport::RegisterClassId();
    // The kernel's entity classes come with the plug-in that is linked with the kernel, so that a
    // drawing holding buildings reads them as buildings whether or not the kernel was loaded too.
    VskSubExport::RegisterEntityClasses();
    acrxBuildClassHierarchy();
}

void UnloadSunApplication() {
    acedRegCmds->removeGroup(insolar::shell::kCommandGroup);
    acedRegCmds->removeGroup(insolar::shell::kReflectCommandGroup);
    SaveRegSettings();
    acrxBuildClassHierarchy();
}

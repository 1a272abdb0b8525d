// The entry point the host calls with its application messages.
#include "command_tables.h"
#include "insolar/model/cutter_dialog.h"
#include "insolar/model/sun_cutter.h"
#include "insolar/reflection/glare_table_dlg.h"
#include "insolar/reflection/glass_library_dlg.h"
#include "insolar/reflection/glass_wall_dialogs.h"
#include "insolar/reflection/glass_wall_draw_dlg.h"
#include "insolar/reflection/glass_type.h"
#include "insolar/reflection/sun_scene_dlg.h"
#include "insolar/shell/ui/ui_resources.h"
#include "insolar/simulation/progress_dlg.h"
#include "insolar/simulation/sun_render.h"
#include "nexcore/resource_scope.h"

#include <vector>

namespace insolar {

namespace {
/// The cutter's edit handler before ours went in, put back at unload.
TEntityBase::EditMethod g_previousCutterEdit = nullptr;
}  // namespace

void load_model_classes() {
    RegisterSunCutterClass(1);
    g_previousCutterEdit = SetSunCutterEditCallback(EditSunCutter);
}

void unload_model_classes() {
    SetSunCutterEditCallback(g_previousCutterEdit);
    RegisterSunCutterClass(0);
}

}  // namespace insolar

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* app_id) {
    // The shell's dialog templates are the plug-in's resources while it is loaded.
    if (msg == AcRx::kInitAppMsg) {
        add_glass_templates(insolar::shell::shell_resources());
        add_glass_wall_draw_templates(insolar::shell::shell_resources());
        add_glass_wall_dialog_templates(insolar::shell::shell_resources());
        add_progress_templates(insolar::shell::shell_resources());
        add_sun_render_templates(insolar::shell::shell_resources());
        add_sun_scene_templates(insolar::shell::shell_resources());
        nexcore::AttachModuleResources(&insolar::shell::shell_resources());
    }
    const AcRx::AppRetCode rc = insolar::shell::sun_entry_point(insolar::application(), msg, app_id);
    // The glass types follow the settings; the host keeps the library mapped after an unload, so
    // the list is emptied then rather than left to the statics.
    if (msg == AcRx::kInitAppMsg) {
        LoadGlassTypes();
        ResetGlareTableSettings();
    }
    if (msg == AcRx::kUnloadAppMsg) {
        g_GlassTypeList.Clear();
        nexcore::AttachModuleResources(nullptr);
    }
    return rc;
}

// The command names cadhost reads without loading the plug-in, so that typing one of them loads it
// also on a machine where it never ran and wrote its demand-load entries.
extern "C" __attribute__((visibility("default"))) const wchar_t* const* cadhost_demand_commands() {
    static const std::vector<const wchar_t*> names = [] {
        std::vector<const wchar_t*> out;
        const auto& app = insolar::application();
        for (const auto& table : {app.first_table, app.second_table, app.reflect_table})
            for (const STArxCommandTable& row : table)
                if (row.name && *row.name) out.push_back(row.name);
        out.push_back(nullptr);
        return out;
    }();
    return names.data();
}

// The commands of those lists that are not built yet, for the host's help to mark.
extern "C" __attribute__((visibility("default"))) const wchar_t* const* cadhost_unbuilt_commands() {
    return insolar::unbuilt_commands();
}

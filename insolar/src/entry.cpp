// The entry point the host calls with its application messages.
#include "command_tables.h"
#include "insolar/shell/ui/ui_resources.h"
#include "nexcore/resource_scope.h"

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* app_id) {
    // The shell's dialog templates are the plug-in's resources while it is loaded.
    if (msg == AcRx::kInitAppMsg) nexcore::AttachModuleResources(&insolar::shell::shell_resources());
    const AcRx::AppRetCode rc = insolar::shell::sun_entry_point(insolar::application(), msg, app_id);
    if (msg == AcRx::kUnloadAppMsg) nexcore::AttachModuleResources(nullptr);
    return rc;
}

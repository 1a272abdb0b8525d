// The entry point the host calls with its application messages.
#include "command_tables.h"

#include "insolar/shell/ui/ui_resources.h"
#include "nexcore/resource_scope.h"

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* app_id) {
    // The plug-in's dialogs find their templates through TResourceScope, which looks the calling
    // module's table up; it is attached here, from the plug-in's own code.
    if (msg == AcRx::kInitAppMsg) nexcore::AttachModuleResources(&insolar::shell::shell_resources());
    const AcRx::AppRetCode code = insolar::shell::sun_entry_point(insolar::application(), msg, app_id);
    if (msg == AcRx::kUnloadAppMsg) nexcore::AttachModuleResources(nullptr);
    return code;
}

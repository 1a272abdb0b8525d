// The entry point the host calls with its application messages.
#include "command_tables.h"

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* app_id) {
    return insolar::shell::sun_entry_point(insolar::application(), msg, app_id);
}

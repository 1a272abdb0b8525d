// The entry point the host calls with its application messages, and the command names it reads
// to load the plug-in on demand before the plug-in ever wrote its demand-load entries.
#include "command_tables.h"

#include <vector>

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* app_id) {
    return paintwork::material_entry_point(paintwork::application(), msg, app_id);
}

// Only the first table: it is the one with demand-load entries.
extern "C" __attribute__((visibility("default"))) const wchar_t* const* cadhost_demand_commands() {
    static const std::vector<const wchar_t*> names = [] {
        std::vector<const wchar_t*> out;
        for (const STArxCommandTable& row : paintwork::application().first_table)
            if (row.name && *row.name) out.push_back(row.name);
        out.push_back(nullptr);
        return out;
    }();
    return names.data();
}

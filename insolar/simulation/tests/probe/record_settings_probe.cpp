// A plug-in for the end-to-end tests of the record settings dialog: it starts and stops like the
// insolar plug-in (registry settings read at load and written at unload) and runs the dialog as
// the simulation's "设置..." button does, printing the AVI path setting as an "AVIPATH" line.
#include "insolar/shell/sun_application.h"
#include "insolar/shell/sun_config.h"
#include "insolar/simulation/render_opt_dlg.h"
#include "platform/host/aced.h"
#include "platform/host/rxentry.h"
#include "platform/mfc/ui/resources.h"

namespace {

void print_path() { acutPrintf(L"AVIPATH %ls\n", SunAviFile.GetString()); }

void record_settings_probe() {
    ui::ResourceScope resources(insolar::simulation::simulation_resources());
    CRenderOptDlg dialog(nullptr);
    if (dialog.DoModal() == IDOK) SunAviFile = dialog.m_strAviPath;
    print_path();
}

const STArxCommandTable kCommands[] = {
    {L"TRECORDSETPROBE", &record_settings_probe, 0},
    {L"TRECORDPATHPROBE", &print_path, 0},
};

const insolar::shell::SunApplication& application() {
    static const insolar::shell::SunApplication app{kCommands, {}, reinterpret_cast<const void*>(&application), {}};
    return app;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* app_id) {
    return insolar::shell::sun_entry_point(application(), msg, app_id);
}

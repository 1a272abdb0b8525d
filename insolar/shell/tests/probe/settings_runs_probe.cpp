// A plug-in for the end-to-end tests of the settings runs and the analysis parameter dialogs: it
// starts and stops like the insolar plug-in and registers commands that run a settings run or
// open one dialog of the family, printing what a command would receive as "RUN..." lines.
#include "insolar/core/settings_runs.h"
#include "insolar/shell/sun_application.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/ui/analysis_dialogs.h"
#include "insolar/shell/ui/ui_resources.h"
#include "nexcore/resource_scope.h"
#include "platform/host/aced.h"
#include "platform/host/rxentry.h"

namespace {

struct Outputs {
    double longitude = -1, latitude = -1, declination = -1, time_equation = -1, height = -1;
    int start = -1, end = -1, step = -1, orientation = -1;
};

void print_result(bool ok, const Outputs& o) {
    acutPrintf(L"RUNRESULT %ls %d %d %d %d %.2f\n", ok ? L"ok" : L"cancelled", o.start, o.end, o.step, o.orientation,
               o.height);
}

void sun_run() {
    Outputs o;
    const bool ok = RunSunSetupDialog(&o.longitude, &o.latitude, &o.declination, &o.time_equation, &o.start, &o.end,
                                      &o.step, L"主体范围");
    print_result(ok, o);
}

void window_run() {
    Outputs o;
    const bool ok = RunWindowSetupDialog(&o.longitude, &o.latitude, &o.declination, &o.time_equation, &o.start,
                                         &o.end, &o.step, &o.orientation, L"单窗分析");
    print_result(ok, o);
}

void point_run() {
    Outputs o;
    const bool ok = RunPointSetupDialog(&o.longitude, &o.latitude, &o.declination, &o.time_equation, &o.start,
                                        &o.end, &o.step, &o.height, L"单点分析");
    print_result(ok, o);
}

// Opens the outline dialog and prints the interval it showed and the interval of the settings.
void outline_dialog() {
    TResourceScope resources;
    int shown = -1;
    {
        COutlineDlg dialog(nullptr);
        if (dialog.DoModal() == IDOK) shown = TSunSettings::Interval;
    }
    acutPrintf(L"RUNOUTLINE shown=%d settings=%d\n", shown, TSunSettings::Interval);
}

const STArxCommandTable kCommands[] = {
    {L"TSUNRUNPROBE", &sun_run, 0},
    {L"TWINDOWRUNPROBE", &window_run, 0},
    {L"TPOINTRUNPROBE", &point_run, 0},
    {L"TOUTLINEPROBE", &outline_dialog, 0},
};

const insolar::shell::SunApplication& application() {
    static const insolar::shell::SunApplication app{kCommands, {}, reinterpret_cast<const void*>(&application), {}};
    return app;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* app_id) {
    if (msg == AcRx::kInitAppMsg) nexcore::AttachModuleResources(&insolar::shell::shell_resources());
    const AcRx::AppRetCode rc = insolar::shell::sun_entry_point(application(), msg, app_id);
    if (msg == AcRx::kUnloadAppMsg) nexcore::AttachModuleResources(nullptr);
    return rc;
}

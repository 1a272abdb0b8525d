// A plug-in for the end-to-end tests of the analysis settings dialog: it starts and stops like the
// insolar plug-in (settings read at load, sunSet.dat written at unload) and registers commands that
// open the dialog and print what a command would receive, as "SUN..." lines.
#include "insolar/shell/sun_application.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/ui/ui_resources.h"
#include "insolar/shell/ui/sun_setup.h"
#include "nexcore/resource_scope.h"
#include "platform/host/aced.h"
#include "platform/host/rxentry.h"

namespace {

// Prints the name of the current standard, the current city and the analysis date, then one
// SUNCITY line per city and one SUNSTD line per standard in list order, so a test can check what
// loading and the dialog left in the settings.
void print_state() {
    acutPrintf(L"SUNSTATE current=%ls city=%ls date=%d-%d-%d\n", GetCurSunStd()->Name.GetString(),
               TSunSettings::CurCity.GetString(), TSunSettings::AnaDate.Year, TSunSettings::AnaDate.Month,
               TSunSettings::AnaDate.Day);
    for (POSITION pos = TSunSettings::CityList.GetHeadPosition(); pos;)
        acutPrintf(L"SUNCITY %ls\n", TSunSettings::CityList.GetNext(pos)->Name.GetString());
    for (POSITION pos = TSunSettings::StdList.GetHeadPosition(); pos;) {
        const TSunStdSet* s = TSunSettings::StdList.GetNext(pos);
        acutPrintf(L"SUNSTD %ls interval=%d start=%02d:%02d end=%02d:%02d date=%d-%d rule=%d\n", s->Name.GetString(),
                   s->Interval, s->StartHour, s->StartMinute, s->EndHour, s->EndMinute, s->Date.Month, s->Date.Day,
                   s->EffectiveRule);
    }
}

// Keeps the module resources current through the modal dialog. On OK it prints the values the
// dialog hands a command, with four decimals; otherwise it prints only "SUNSETUP cancelled". The
// settings are printed in both cases.
void run_setup(UINT template_id) {
    TResourceScope resources;
    CDlgSunSetup dialog(nullptr, template_id);
    const INT_PTR code = dialog.DoModal();
    if (code == IDOK) {
        double longitude = 0, latitude = 0, declination = 0, time_equation = 0;
        int start = 0, end = 0, step = 0, orientation = 0;
        dialog.GetSunParams(longitude, latitude, declination, time_equation, start, end, step, orientation);
        acutPrintf(L"SUNPARAMS %.4f %.4f %.4f %.4f %d %d %d %d\n", longitude, latitude, declination, time_equation,
                   start, end, step, orientation);
    } else {
        acutPrintf(L"SUNSETUP cancelled\n");
    }
    print_state();
}

void sun_setup_probe() { run_setup(CDlgSunSetup::kTemplate); }
// Prints the settings without opening the dialog, to check what was read at load.
void sun_state_probe() { print_state(); }

const STArxCommandTable kCommands[] = {
    {L"TSUNSETUPPROBE", &sun_setup_probe, 0},
    {L"TSUNSTATEPROBE", &sun_state_probe, 0},
};

// Built once, on the first call, with this command table; the function's own address is what the
// application receives as its opaque pointer.
const insolar::shell::SunApplication& application() {
    static const insolar::shell::SunApplication app{kCommands, {}, reinterpret_cast<const void*>(&application), {}};
    return app;
}

}  // namespace

// Resources are attached before sun_entry_point sees the load message and are detached only after
// it has handled the unload, so both steps run with them in place.
extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* app_id) {
    if (msg == AcRx::kInitAppMsg) nexcore::AttachModuleResources(&insolar::shell::shell_resources());
    const AcRx::AppRetCode rc = insolar::shell::sun_entry_point(application(), msg, app_id);
    if (msg == AcRx::kUnloadAppMsg) nexcore::AttachModuleResources(nullptr);
    return rc;
}

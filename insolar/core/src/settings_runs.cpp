// The settings runs: dialog, parameters and the command-line header of an analysis.
#include "insolar/core/settings_runs.h"

#include "insolar/shell/sun_settings.h"
#include "insolar/shell/ui/analysis_dialogs.h"
#include "nexcore/input.h"
#include "nexcore/resource_scope.h"
#include "platform/host/aced.h"
#include "platform/mfc/ui/driver.h"

namespace {

// The values one setup dialog answers with; start and end are minutes, printed as whole hours by
// echo_header.
struct Params {
    double longitude = 0, latitude = 0, declination = 0, time_equation = 0;
    int start = 0, end = 0, step = 0;
};

// Every output pointer is written without a null check, so callers must pass all of them.
void write_outputs(const Params& p, double* longitude, double* latitude, double* declination, double* timeEquation,
                   int* startMinute, int* endMinute, int* stepMinutes) {
    *longitude = p.longitude;
    *latitude = p.latitude;
    *declination = p.declination;
    *timeEquation = p.time_equation;
    *startMinute = p.start;
    *endMinute = p.end;
    *stepMinutes = p.step;
}

// The first two lines of the header; hours are whole (8:30 prints as 8). The date is the one the
// dialog chose (the analysis date the parameters come from), not the standard's own day.
void echo_header(const Params& p, const wchar_t* height_text) {
    // City and date come from the shared TSunSettings state, not from `p`, so they reflect what
    // the dialog stored there.
    const CString date = TSunSettings::AnaDate.Format();
    // With a height text the second line gains a third field, the computation height.
    if (height_text) {
        acutPrintf(L"\n%ls：%ls\n测试时间：%d～%d；时间间隔：%d分；计算高度：%ls\n", TSunSettings::CurCity.GetString(),
                   date.GetString(), p.start / 60, p.end / 60, p.step, height_text);
    } else {
        acutPrintf(L"\n%ls：%ls\n测试时间：%d～%d；时间间隔：%d分\n", TSunSettings::CurCity.GetString(), date.GetString(),
                   p.start / 60, p.end / 60, p.step);
    }
}

// Shows the setup dialog built from `template_id` inside a resource scope; on cancel nothing is
// read and `p` and `orientation` keep their values.
bool run_setup(UINT template_id, Params& p, int& orientation, const wchar_t* caption) {
    TResourceScope resources;
    CDlgSunSetup dialog(AfxGetMainWnd(), template_id);
    dialog.Caption = caption;
    if (dialog.DoModal() != IDOK) return false;
    dialog.GetSunParams(p.longitude, p.latitude, p.declination, p.time_equation, p.start, p.end, p.step, orientation);
    return true;
}

}  // namespace

// Outputs are written and the header printed only when the dialog is confirmed; on false every
// output is left untouched.
bool RunSunSetupDialog(double* longitude, double* latitude, double* declination, double* timeEquation,
                       int* startMinute, int* endMinute, int* stepMinutes, const wchar_t* caption) {
    Params p;
    int orientation = 0;
    if (!run_setup(CDlgSunSetup::kTemplate, p, orientation, caption)) return false;
    write_outputs(p, longitude, latitude, declination, timeEquation, startMinute, endMinute, stepMinutes);
    echo_header(p, nullptr);
    return true;
}

// As RunSunSetupDialog but with the standard-time template, and also passes out the orientation
// flag the dialog chose.
bool RunWindowSetupDialog(double* longitude, double* latitude, double* declination, double* timeEquation,
                          int* startMinute, int* endMinute, int* stepMinutes, int* orientationFlag,
                          const wchar_t* caption) {
    Params p;
    int orientation = 0;
    if (!run_setup(CDlgSunSetup::kStdTimeTemplate, p, orientation, caption)) return false;
    write_outputs(p, longitude, latitude, declination, timeEquation, startMinute, endMinute, stepMinutes);
    *orientationFlag = orientation;
    echo_header(p, nullptr);
    return true;
}

// Uses the single-point dialog, which also answers a height; that height is passed out and shown
// in the header.
bool RunPointSetupDialog(double* longitude, double* latitude, double* declination, double* timeEquation,
                         int* startMinute, int* endMinute, int* stepMinutes, double* height, const wchar_t* caption) {
    TResourceScope resources;
    CSinglePointDlg dialog(AfxGetMainWnd());
    dialog.Caption = caption;
    if (dialog.DoModal() != IDOK) return false;
    Params p;
    int orientation = 0;
    double h = 0;
    dialog.GetSunParams(p.longitude, p.latitude, p.declination, p.time_equation, p.start, p.end, p.step, orientation, h);
    write_outputs(p, longitude, latitude, declination, timeEquation, startMinute, endMinute, stepMinutes);
    *height = h;
    // The pointer from c_str stays valid while the temporary string lives, which lasts to the end
    // of this statement, through the print.
    echo_header(p, FormatLinearValue(h).c_str());
    return true;
}

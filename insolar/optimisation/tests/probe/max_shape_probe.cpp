// A plug-in for the end-to-end tests of the envelope search settings dialog, until the search
// command opens it: it starts and stops like the insolar plug-in and registers commands that open
// the dialog for a given outline area and print what the command would read afterwards, and the
// view, as "MAXSHAPE..." lines.
#include "insolar/optimisation/max_shape_dlg.h"
#include "insolar/shell/sun_application.h"
#include "insolar/shell/ui/ui_resources.h"
#include "nexcore/resource_scope.h"
#include "platform/host/aced.h"
#include "platform/host/acstatus.h"
#include "platform/host/dwgview.h"
#include "platform/host/rxentry.h"

namespace {

using insolar::optimisation::max_shape_settings;

// Prints every field of the settings object returned by max_shape_settings() on one MAXSHAPESET
// line. Doubles use %.17g, which round-trips a double, so a test can compare exact values. This
// function is also registered as a command of its own, so the settings can be read without opening
// the dialog.
void print_settings() {
    const auto& s = max_shape_settings();
    acutPrintf(L"MAXSHAPESET min=%d scale=%d grid=%.17g floor=%.17g maxr=%.17g minr=%.17g limit=%d save=%d "
               L"noworse=%d open=%d height=%.17g base=%.17g\n",
               s.min_sun_minutes, s.max_scale, s.grid_size_mm, s.floor_height_mm, s.max_ratio, s.min_ratio,
               s.limit_ratio, s.save_every_result, s.no_worsening, s.advanced_open, s.max_height_mm,
               s.base_elevation_mm);
}

/// Prints what the dialog shows of its cell count and ratio edits as it closes.
class ProbeDlg : public CMaxShapeDlg {
public:
    using CMaxShapeDlg::CMaxShapeDlg;
    // print_ui runs before the base handler because the base ends the dialog, and the controls
    // must still be live when they are read. OnCancel below follows the same order.
    void OnOK() override {
        print_ui();
        CMaxShapeDlg::OnOK();
    }
    void OnCancel() override {
        print_ui();
        CMaxShapeDlg::OnCancel();
    }

private:
    // Prints the text of the kGridCount control and the enabled state of the kMaxRatio and
    // kMinRatio controls, each as 1 or 0.
    void print_ui() {
        CString count;
        GetDlgItemText(kGridCount, count);
        acutPrintf(L"MAXSHAPEUI %ls max_enabled=%d min_enabled=%d\n", count.GetString(),
                   GetDlgItem(kMaxRatio)->IsWindowEnabled() ? 1 : 0, GetDlgItem(kMinRatio)->IsWindowEnabled() ? 1 : 0);
    }
};

void max_shape_probe() {
    double area = 0;
    // If the prompt is cancelled or gets no number, the command returns without opening the dialog
    // and prints nothing, not even the settings line.
    if (acedGetReal(L"\nTotal outline area: ", &area) != RTNORM) return;
    TResourceScope resources;
    ProbeDlg dialog(area, acedGetAcadFrame());
    // DoModal blocks until the dialog closes. The result code is printed as an int whichever
    // button closed it.
    const INT_PTR code = dialog.DoModal();
    acutPrintf(L"MAXSHAPE code=%d\n", static_cast<int>(code));
    // The grid rows are printed only after OK.
    if (code == IDOK) {
        WWinGroupGrid& grid = dialog.GroupGrid();
        for (int r = 0; r < grid.GetRowNum(); ++r) {
            CString line;
            // Cells are joined with "|", and the first cell gets no separator: cells "A", "B", "C"
            // give "A|B|C".
            for (int c = 0; c < grid.GetColNum(); ++c) line += (c ? L"|" : L"") + grid[r][c].GetText();
            WGroupWinData* data = grid.GroupData(r);
            // windows=-1 marks a row with no group data, which keeps it apart from a row whose set
            // is empty (windows=0).
            acutPrintf(L"MAXSHAPEROW %ls windows=%d", line.GetString(), data ? data->m_Set.Length() : -1);
            for (int i = 0; data && i < data->m_Set.Length(); ++i) {
                wchar_t text[32] = {};
                // Each member's object handle is written into a zeroed 32-character buffer and
                // printed after the row, separated by spaces.
                data->m_Set[i].ObjectId().handle().getIntoAsciiBuffer(text, 32);
                acutPrintf(L" %ls", text);
            }
            acutPrintf(L"\n");
        }
    }
    // Reached after both OK and cancel, so the settings line shows what the command would read in
    // either case.
    print_settings();
}

// Reads the VIEWCTR and VIEWSIZE system variables and prints the centre's x and y, then the view
// size.
void max_shape_view_probe() {
    resbuf centre{}, size{};
    acedGetVar(L"VIEWCTR", &centre);
    acedGetVar(L"VIEWSIZE", &size);
    acutPrintf(L"MAXSHAPEVIEW %.17g %.17g %.17g\n", centre.resval.rpoint[0], centre.resval.rpoint[1], size.resval.rreal);
}

const STArxCommandTable kCommands[] = {
    {L"TMAXSHAPEPROBE", &max_shape_probe, 0},
    {L"TMAXSHAPESETPROBE", &print_settings, 0},
    {L"TMAXSHAPEVIEWPROBE", &max_shape_view_probe, 0},
};

const insolar::shell::SunApplication& application() {
    // Built once, on the first call, as a function-local static. The address of this function is
    // passed as the pointer argument.
    static const insolar::shell::SunApplication app{kCommands, {}, reinterpret_cast<const void*>(&application), {}};
    return app;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* app_id) {
    // Shell resources are attached before sun_entry_point handles the init message. They are
    // detached only after it has handled unload, so the entry point can use them in both cases.
    if (msg == AcRx::kInitAppMsg) nexcore::AttachModuleResources(&insolar::shell::shell_resources());
    const AcRx::AppRetCode rc = insolar::shell::sun_entry_point(application(), msg, app_id);
    if (msg == AcRx::kUnloadAppMsg) nexcore::AttachModuleResources(nullptr);
    return rc;
}

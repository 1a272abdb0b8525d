// Picking the analysed point, running the outline dialog and reading its moments.
#include "outline_moments.h"

#include "insolar/core/sun_building.h"
#include "insolar/shell/ui/analysis_dialogs.h"

#include "nexcore/resource_scope.h"

#include "platform/host/aced.h"

namespace insolar::analysis {

bool PickAnalysisPoint(TADSGePoint3d& point) {
    ads_point picked{};
    if (acedGetPoint(nullptr, L"\n选择分析点:", picked) != RTNORM) return false;
    // acedGetPoint gives the point in the current UCS, and the caller receives it converted to the
    // WCS.
    point = UcsToWcs(TADSGePoint3d(picked), 0);
    return true;
}

bool RunOutlineDialog(COutlineDlg& dialog, double height, TSunAnaParam& param, int& start, int& end, int& step,
                      int& orientation, double& value) {
    // The plug-in's resources stay current until the function returns, covering the dialog's
    // loading and running.
    TResourceScope resources;
    dialog.SetHeight(height);
    if (dialog.DoModal() != IDOK) return false;
    dialog.GetSunParams(param.Longitude, param.Latitude, param.Declination, param.TimeEquation, start, end, step,
                        orientation, value);
    return true;
}

bool OutlineMoments(int start, int& end, int& step) {
    // With a single moment, whatever end and step the dialog gave are replaced. That way a zero
    // step passes the check in that case.
    if (!COutlineDlg::MultiMoments) {
        end = start;
        step = 1;
    } else if (step <= 0) {
        acutPrintf(L"\n计算间隔须大于0!");
        return false;
    }
    return true;
}

}  // namespace insolar::analysis

#pragma once
// After an envelope search: the height contours over the result blocks (TEqHCurve) and the
// floor-area ratio of a planning region (TVolRatio) with its result dialog, which can write the
// figures into the drawing as a note.
#include "platform/mfc/ui/dialog.h"

/// Draws height contours over the picked slab blocks: one data point per slab (its plan centre and
/// height), traced at every multiple of the contour interval from 0 up to the tallest block.
void TEqHCurve();
/// The floor-area ratio of the region inside a closed polyline: the floors the picked slabs hold at
/// a floor height, times their plan areas, over the region's area.
void TVolRatio();

namespace insolar::optimisation {
/// The stored contour interval and floor height of these commands (millimetres, kept while the
/// plug-in is loaded; 3000 each).
double& contour_interval_mm();
double& ratio_floor_height_mm();

/// The floors a slab of `thickness` holds at `floor_height` (both in drawing units): whole floors,
/// and one more for a remainder of more than a metre (`metre` drawing units).
int floors_of(double thickness, double floor_height, double metre);
}  // namespace insolar::optimisation

/// The result dialog of TVolRatio ("计算结果"): the four figures, read-only, and "标注<", which
/// ends the dialog and writes them as a multiline text at a point the user picks.
class CLayoutRegion : public CDialog {
    DECLARE_DYNAMIC(CLayoutRegion)
public:
    enum { IDD = 1143 };
    enum : int { kSiteArea = 1047, kFloorArea = 1049, kFloorHeight = 1048, kRatio = 1050, kMark = 1282 };
    explicit CLayoutRegion(CWnd* parent = nullptr);

    CString m_sSiteArea, m_sFloorArea, m_sFloorHeight, m_sRatio;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnMark();
    DECLARE_MESSAGE_MAP()
};

// The drawing view: a window of fixed size in the main frame, and the mapping between world
// points and its pixels through VIEWCTR and VIEWSIZE.
#include "platform/host/dwgview.h"

#include "../database_internal.h"
#include "editor_internal.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/wnd.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

/// Control id of the view in the main frame.
constexpr UINT kViewId = 0xE900;

// The world point shown at the view's middle pixel, and the world span of one pixel. The default
// of 1 means one unit per pixel.
struct ViewMapping {
    AcGePoint3d center;
    double units_per_pixel = 1;
};

// VIEWCTR and VIEWSIZE are read afresh on each call, so every conversion follows the latest
// variables. The centre stays at the origin unless VIEWCTR reads as a 2D or 3D point, and its z is
// always 0.
ViewMapping current_mapping() {
    ViewMapping m;
    resbuf rb{};
    if (acedGetVar(L"VIEWCTR", &rb) == RTNORM && (rb.restype == RT3DPOINT || rb.restype == RTPOINT))
        m.center = AcGePoint3d(rb.resval.rpoint[0], rb.resval.rpoint[1], 0);
    double size = platform::host::editor::real_var(L"VIEWSIZE", platform::host::kViewHeight);
    // VIEWSIZE is the world height the view shows. Zero, negative, NaN or infinite sizes fall back
    // to kViewHeight, which gives one unit per pixel. A VIEWSIZE of twice kViewHeight gives 2
    // units per pixel.
    if (!(size > 0) || !std::isfinite(size)) size = platform::host::kViewHeight;
    m.units_per_pixel = size / platform::host::kViewHeight;
    return m;
}

/// The view as fit_view_to_drawing last left it.
struct FittedView {
    AcGePoint3d center;
    double size = 0;
};
// The record is zero until fit_view_to_drawing first runs, and each later fit overwrites it.
FittedView& fitted_view() {
    static FittedView v;
    return v;
}

// Only the viewport that CVPORT names (2 is the default passed to int_var) is mapped. Any other
// number makes both coordinate calls return false.
bool is_current_viewport(int windnum) { return windnum == platform::host::editor::int_var(L"CVPORT", 2); }

/// A pixel coordinate as an int; values beyond the int range stay at its ends.
int to_pixel(double v) {
    constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    // NaN has no place in the range and becomes pixel 0. Infinities are clamped to the ends of the
    // int range.
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(std::round(v), lo, hi));
}

}  // namespace

namespace platform::host {

namespace {
// Centres the view on the union of model space extents and sizes it to fit. Rays, entities without
// extents, and entities with empty or non-finite extents are skipped. If nothing is left, neither
// variable changes.
void fit_view(AcDbDatabase& db) {
    AcDbExtents all;
    AcDbBlockTableRecord* ms = nullptr;
    if (acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForRead) == Acad::eOk) {
        for (const AcDbObjectId& id : ms->host_entities()) {
            auto* e = AcDbEntity::cast(id.isValid() ? id.stub()->object : nullptr);
            if (!e || AcDbRay::cast(e)) continue;
            AcDbExtents ext;
            if (e->getGeomExtents(ext) != Acad::eOk || ext.is_empty()) continue;
            const AcGePoint3d &lo = ext.minPoint(), &hi = ext.maxPoint();
            if (!std::isfinite(lo.x) || !std::isfinite(lo.y) || !std::isfinite(hi.x) || !std::isfinite(hi.y)) continue;
            all.addExt(ext);
        }
        ms->close();
    }
    if (all.is_empty()) return;
    const AcGePoint3d &lo = all.minPoint(), &hi = all.maxPoint();
    // The larger ratio wins, so both axes fit. For example, extents 400 wide and 100 high in an
    // 800 by 400 pixel view give max(0.5, 0.25) = 0.5, so VIEWSIZE becomes 200.
    double per_pixel = std::max((hi.x - lo.x) / kViewWidth, (hi.y - lo.y) / kViewHeight);
    resbuf ctr{};
    ctr.restype = RT3DPOINT;
    ctr.resval.rpoint[0] = (lo.x + hi.x) / 2;
    ctr.resval.rpoint[1] = (lo.y + hi.y) / 2;
    ctr.resval.rpoint[2] = 0;
    acedSetVar(L"VIEWCTR", &ctr);
    // A union of zero size gives 0 here. Then only the centre moves and VIEWSIZE keeps its old
    // value.
    if (per_pixel > 0 && std::isfinite(per_pixel)) {
        resbuf size{};
        size.restype = RTREAL;
        size.resval.rreal = per_pixel * kViewHeight;
        acedSetVar(L"VIEWSIZE", &size);
    }
}
}  // namespace

// The fit is recorded as read back through current_mapping, fallbacks included, so
// view_changed_since_fit compares values of the same origin.
void fit_view_to_drawing(AcDbDatabase& db) {
    fit_view(db);
    const ViewMapping m = current_mapping();
    fitted_view() = {m.center, m.units_per_pixel * kViewHeight};
}

double view_pixels_per_unit() { return 1.0 / current_mapping().units_per_pixel; }

// Returns false while the centre and size match the last fit. Otherwise it writes the world
// corners of the shown rectangle and returns true. On false the corners are left untouched.
bool view_changed_since_fit(AcGePoint3d& lower_left, AcGePoint3d& upper_right) {
    const ViewMapping m = current_mapping();
    const FittedView& f = fitted_view();
    const double size = m.units_per_pixel * kViewHeight;
    // The tolerance grows with the largest magnitude and is at least 1e-9. With a fitted size of
    // 5000 it is 5e-6 units, so tiny rounding does not count as a change.
    const double tol = 1e-9 * std::max({1.0, std::fabs(f.size), std::fabs(f.center.x), std::fabs(f.center.y)});
    if (std::fabs(size - f.size) <= tol && std::fabs(m.center.x - f.center.x) <= tol &&
        std::fabs(m.center.y - f.center.y) <= tol)
        return false;
    const double half_w = m.units_per_pixel * kViewWidth / 2, half_h = size / 2;
    lower_left = AcGePoint3d(m.center.x - half_w, m.center.y - half_h, 0);
    upper_right = AcGePoint3d(m.center.x + half_w, m.center.y + half_h, 0);
    return true;
}

void focus_drawing_view() {
    CWnd* view = acedGetAcadDwgView();
    view->SetFocus();
    CRect rect;
    view->GetWindowRect(&rect);
    const CPoint centre = rect.CenterPoint();
    ::SetCursorPos(centre.x, centre.y);
}

}  // namespace platform::host

CWnd* acedGetAcadFrame() { return AfxGetMainWnd(); }

// Creates the child window on the first call, and again whenever the handle is no longer a window.
// Detach first drops the stale handle so Create can reuse the same CWnd. Callers always get the
// same pointer.
CWnd* acedGetAcadDwgView() {
    static CWnd* view = new CWnd;  // lives as long as the process, as the main frame does
    if (!IsWindow(view->GetSafeHwnd())) {
        view->Detach();
        CRect rect(platform::host::kViewLeft, platform::host::kViewTop, platform::host::kViewLeft + platform::host::kViewWidth,
                   platform::host::kViewTop + platform::host::kViewHeight);
        view->Create(nullptr, L"Drawing", WS_CHILD | WS_VISIBLE, rect, acedGetAcadFrame(), kViewId);
    }
    return view;
}

bool acedCoordFromWorldToPixel(int windnum, const AcGePoint3d& pt, CPoint& result) {
    if (!is_current_viewport(windnum)) return false;
    ViewMapping m = current_mapping();
    // Pixel y grows downwards, so the world y offset is subtracted. The centre maps to
    // (kViewWidth/2, kViewHeight/2). At 0.5 units per pixel, a point 10 units above the centre
    // lands 20 pixels higher.
    result.x = to_pixel(platform::host::kViewWidth / 2.0 + (pt.x - m.center.x) / m.units_per_pixel);
    result.y = to_pixel(platform::host::kViewHeight / 2.0 - (pt.y - m.center.y) / m.units_per_pixel);
    return true;
}

// This is the inverse of the mapping above, without rounding. The resulting z is always 0.
bool acedCoordFromPixelToWorld(int windnum, const CPoint& pt, AcGePoint3d& result) {
    if (!is_current_viewport(windnum)) return false;
    ViewMapping m = current_mapping();
    result = AcGePoint3d(m.center.x + (pt.x - platform::host::kViewWidth / 2.0) * m.units_per_pixel,
                         m.center.y - (pt.y - platform::host::kViewHeight / 2.0) * m.units_per_pixel, 0);
    return true;
}

// Corners of the drawing view and zooms to boxes, over VIEWCTR and VIEWSIZE.
#include "nexcore/view.h"

#include "nexcore/object_ptr.h"
#include "nexcore/selection.h"

#include "platform/host/aced.h"
#include "platform/host/acstatus.h"
#include "platform/host/dwgview.h"
#include "platform/host/resbuf.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

/// Width over height of the view window.
constexpr double kAspect = static_cast<double>(platform::host::kViewWidth) / platform::host::kViewHeight;

// The two host variables that fix the view. centre keeps the host's restype, so it can be written
// back as read.
struct View {
    resbuf centre{};   // VIEWCTR as the host gave it
    double size = 0;   // VIEWSIZE
};

// Fails unless VIEWCTR is a 2D or 3D point and VIEWSIZE is a finite positive real.
bool read_view(View& v) {
    if (acedGetVar(L"VIEWCTR", &v.centre) != RTNORM || (v.centre.restype != RT3DPOINT && v.centre.restype != RTPOINT))
        return false;
    resbuf size{};
    if (acedGetVar(L"VIEWSIZE", &size) != RTNORM || size.restype != RTREAL) return false;
    v.size = size.resval.rreal;
    return std::isfinite(v.size) && v.size > 0;
}

// Writes the centre before the size. ArxZoom writes the earlier view back when this returns false.
bool write_view(const View& v) {
    resbuf size{};
    size.restype = RTREAL;
    size.resval.rreal = v.size;
    return acedSetVar(L"VIEWCTR", &v.centre) == RTNORM && acedSetVar(L"VIEWSIZE", &size) == RTNORM;
}

/// Corners handed out lately with the views they came from: zooming back to them restores the
/// view exactly, where recomputing the centre and height from the corners could be an ulp off.
struct Handed {
    AcGePoint3d lower_left, upper_right;
    View view;
    bool used = false;
};
// A ring of eight recently handed-out corner pairs. next_handed counts every call, and the modulo
// makes the ninth call overwrite the first slot.
std::array<Handed, 8>& handed() {
    static std::array<Handed, 8> h;
    return h;
}
size_t& next_handed() {
    static size_t n = 0;
    return n;
}

bool same(const AcGePoint3d& a, const AcGePoint3d& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

// VIEWSIZE is the view height, and the width is that height times kAspect. Example: centre
// (100,50), size 20 and aspect 1.5 give half sizes 10 and 15, so the corners are (85,40) and
// (115,60). An unreadable view falls back to the origin and kViewHeight. The corners and the view
// are recorded for ArxZoom.
void VskExport::GetScreenCorner(AcGePoint3d& lower_left, AcGePoint3d& upper_right) {
    View v;
    if (!read_view(v)) {
        v.centre.restype = RT3DPOINT;
        v.centre.resval.rpoint[0] = v.centre.resval.rpoint[1] = v.centre.resval.rpoint[2] = 0;
        v.size = platform::host::kViewHeight;
    }
    const double cx = v.centre.resval.rpoint[0], cy = v.centre.resval.rpoint[1];
    const double half_h = v.size / 2, half_w = v.size * kAspect / 2;
    lower_left = AcGePoint3d(cx - half_w, cy - half_h, 0);
    upper_right = AcGePoint3d(cx + half_w, cy + half_h, 0);
    Handed& slot = handed()[next_handed()++ % handed().size()];
    slot = Handed{lower_left, upper_right, v, true};
}

// Zooms so the whole box shows. Corners equal to a recorded pair restore that view exactly.
// Otherwise the centre is the box's midpoint, and the size is the larger of the height and width /
// kAspect. Example: a box 30 wide and 10 high with aspect 1.5 gives size max(10, 20) = 20.
int VskExport::ArxZoom(const AcGePoint3d& lower_left, const AcGePoint3d& upper_right) {
    for (double c : {lower_left.x, lower_left.y, upper_right.x, upper_right.y})
        if (!std::isfinite(c)) return RTERROR;
    for (const Handed& h : handed())
        if (h.used && same(h.lower_left, lower_left) && same(h.upper_right, upper_right))
            return write_view(h.view) ? RTNORM : RTERROR;
    View now;
    const bool have_now = read_view(now);
    const double width = std::fabs(upper_right.x - lower_left.x), height = std::fabs(upper_right.y - lower_left.y);
    View v;
    v.centre.restype = RT3DPOINT;
    v.centre.resval.rpoint[0] = (lower_left.x + upper_right.x) / 2;
    v.centre.resval.rpoint[1] = (lower_left.y + upper_right.y) / 2;
    v.centre.resval.rpoint[2] = 0;
    v.size = std::max(height, width / kAspect);
    // A box without area, such as a single point, keeps the current size, or kViewHeight if none
    // could be read.
    if (!(v.size > 0) || !std::isfinite(v.size)) v.size = have_now ? now.size : platform::host::kViewHeight;
    if (!write_view(v)) {
        if (have_now) write_view(now);
        return RTERROR;
    }
    return RTNORM;
}

// Returns 0 when the host's pixel scale is not finite and positive.
double VskExport::PixelToWcs(double pixels) {
    const double per_unit = platform::host::view_pixels_per_unit();
    return std::isfinite(per_unit) && per_unit > 0 ? pixels / per_unit : 0.0;
}

// Opens each picked object for write and skips those that cannot be opened or are not entities.
// Returns how many took the new visibility.
int VskExport::MakeVisible(TPickEntSet& set, bool visible) {
    int changed = 0;
    for (int i = 0; i < set.Length(); ++i) {
        TAcDbObjectPtr object(set[i].ObjectId(), /*write=*/1);
        auto* entity = !object ? nullptr : AcDbEntity::cast(object.get());
        if (!entity) continue;
        if (entity->setVisibility(visible ? AcDb::kVisible : AcDb::kInvisible) == Acad::eOk) ++changed;
    }
    return changed;
}

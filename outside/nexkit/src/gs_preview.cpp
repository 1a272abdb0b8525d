// The graphics preview control and its view: blocks recorded through worldDraw, turned into the
// view's plane and drawn into the control's picture.
#include "nexkit/gs_preview.h"

#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/gi.h"
#include "platform/host/plot.h"
#include "platform/mfc/ui/gdi.h"
#include "platform/strfmt.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Stores the camera exactly as given, with no checks. A zero, negative or NaN field width or
// height makes scale_for return 0, and OnPaint then fills the picture white instead of drawing.
void AcGsView::setView(const AcGePoint3d& position, const AcGePoint3d& target, const AcGeVector3d& upVector,
                       double fieldWidth, double fieldHeight, Projection projection) {
    position_ = position;
    target_ = target;
    up_ = upVector;
    field_width_ = fieldWidth;
    field_height_ = fieldHeight;
    projection_ = projection;
}

bool AcGsView::add(AcDbObjectId block, AcGsModel* model) {
    (void)model;   // one model a view: the blocks are the view's own list
    // A null id is refused. Duplicates are kept, so a block added twice is recorded and drawn
    // twice on every paint.
    if (block.isNull()) return false;
    blocks_.push_back(block);
    return true;
}

void AcGsView::eraseAll() { blocks_.clear(); }

// A factor above 1 shrinks the field, which enlarges the drawing: factor 2 turns a 100x50 field
// into 50x25 and doubles scale_for. Non-finite, zero or negative factors are ignored, so a
// positive field stays positive.
void AcGsView::zoom(double factor) {
    if (!std::isfinite(factor) || factor <= 0) return;
    field_width_ /= factor;
    field_height_ /= factor;
}

void AcGsView::pan(double dx, double dy) {
    // Moves position and target by the same vector, so the look direction is unchanged. dx runs
    // along the right direction and dy along the up direction, both in drawing units.
    const AcGeVector3d move = right_direction() * dx + up_direction() * dy;
    position_ += move;
    target_ += move;
}

// Look cross up, normalised. With look (0,0,-1) and up (0,1,0) the result is (1,0,0). If position
// equals target, look falls back to -Z; if up is zero or parallel to look, the result falls back
// to +X.
AcGeVector3d AcGsView::right_direction() const {
    AcGeVector3d look = target_ - position_;
    if (look.length() <= 0) look = AcGeVector3d(0, 0, -1);
    AcGeVector3d right = look.crossProduct(up_);
    if (right.length() <= 0) return AcGeVector3d(1, 0, 0);
    return right.normal();
}

// Right cross look, so the result is perpendicular to both even when up_ is not. With right
// (1,0,0) and look (0,0,-1) it gives (0,1,0).
AcGeVector3d AcGsView::up_direction() const {
    AcGeVector3d look = target_ - position_;
    if (look.length() <= 0) look = AcGeVector3d(0, 0, -1);
    AcGeVector3d up = right_direction().crossProduct(look);
    if (up.length() <= 0) return AcGeVector3d(0, 1, 0);
    return up.normal();
}

// Pixels per drawing unit: the smaller ratio, so the whole field fits. A 200x100 picture with a
// 50x50 field gives min(4,2) = 2. The !(x > 0) form also turns a NaN field into 0.
double AcGsView::scale_for(int width, int height) const {
    if (width <= 0 || height <= 0 || !(field_width_ > 0) || !(field_height_ > 0)) return 0;
    return std::min(width / field_width_, height / field_height_);
}

BEGIN_MESSAGE_MAP(CGsPreviewCtrl, CStatic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CGsPreviewCtrl::CGsPreviewCtrl(int style) : style_(style) {}
CGsPreviewCtrl::~CGsPreviewCtrl() = default;

bool CGsPreviewCtrl::init(bool createModel) {
    // Replaces any earlier view and model, dropping every block added before. The call always
    // returns true.
    view_ = std::make_unique<AcGsView>();
    model_ = createModel ? std::make_unique<AcGsModel>() : nullptr;
    return true;
}

void CGsPreviewCtrl::clearAll() {
    // With view_ null, the next paint fills the picture white. Invalidate is called only once the
    // window exists.
    view_.reset();
    model_.reset();
    if (m_hWnd) Invalidate();
}

namespace {

/// Records what the entities of `block` draw, in world coordinates; nothing when it does not open.
std::vector<platform::host::GiPrimitive> record_block(AcDbObjectId block) {
    AcDbBlockTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, block, AcDb::kForRead) != Acad::eOk) return {};
    platform::host::GiRecorder recorder(rec->database());
    // The ids are copied before the record is closed, so the record is not held open while its
    // entities are opened.
    const std::vector<AcDbObjectId> ids = rec->host_entities();
    rec->close();
    for (const AcDbObjectId& id : ids) {
        AcDbEntity* e = nullptr;
        // An entity that does not open is skipped, and the rest are still recorded.
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
        recorder.draw_entity(e);
        e->close();
    }
    return std::move(recorder.primitives());
}

}  // namespace

// Paints straight into the pixel buffer of the DC's current bitmap. It returns without painting
// when there is no bitmap, the client area is empty or the buffer holds no pixels.
void CGsPreviewCtrl::OnPaint() {
    CPaintDC dc(this);
    CBitmap* picture = dc.GetCurrentBitmap();
    CRect client;
    GetClientRect(&client);
    if (!picture || client.IsRectEmpty() || picture->pixels.empty()) return;
    const int width = picture->width, height = picture->height;
    std::vector<platform::host::GiPrimitive> shown;
    double scale = 0;
    if (view_) {
        // The scale comes from the picture's size, not the client rectangle.
        scale = view_->scale_for(width, height);
        // Into the view's plane: x along its right direction, y along its up direction, from the target.
        const AcGeVector3d right = view_->right_direction(), up = view_->up_direction();
        const AcGePoint3d target = view_->target();
        // Drops the component along the look direction. With target (10,0,0), right +X and up +Y,
        // the point (12,3,5) becomes (2,3,0).
        auto to_view = [&](const AcGePoint3d& p) {
            const AcGeVector3d d = p - target;
            return AcGePoint3d(d.dotProduct(right), d.dotProduct(up), 0);
        };
        // Directions are vectors, so they are turned without subtracting the target.
        auto turn = [&](const AcGeVector3d& v) { return AcGeVector3d(v.dotProduct(right), v.dotProduct(up), 0); };
        // Every block is recorded again on each paint, so changes to its entities show on the next
        // repaint.
        for (const AcDbObjectId& block : view_->blocks())
            for (platform::host::GiPrimitive& p : record_block(block)) {
                for (AcGePoint3d& q : p.points) q = to_view(q);
                p.position = to_view(p.position);
                p.center = to_view(p.center);
                p.direction = turn(p.direction);
                shown.push_back(std::move(p));
            }
    }
    // A scale of 0 means there is no view or no usable field or picture size. The pixels are then
    // set to 0xFFFFFF.
    if (scale > 0) {
        platform::host::draw_primitives(shown, platform::host::ViewMapping{0, 0, scale}, width, height,
                                        picture->pixels.data());
    } else {
        std::fill(picture->pixels.begin(), picture->pixels.end(), 0xFFFFFFu);
    }
}

Result<void> CGsPreviewCtrl::ui_action(const std::wstring& action, const std::wstring& args) {
    const std::string text = platform::win::narrow(args);
    if (action == L"wheel") {
        int delta = 0;
        char rest = 0;
        // The trailing %c catches extra text. "120" yields 1 and is accepted; "120 x" yields 2 and
        // is refused.
        if (std::sscanf(text.c_str(), "%d %c", &delta, &rest) != 1)
            return platform::fail("a wheel turn takes a whole number: @ID:wheel=120");
        // Each 120 of delta zooms by 1.25. A delta of 240 gives 1.5625, and -120 gives 0.8.
        if (view_) view_->zoom(std::pow(1.25, delta / 120.0));
        Invalidate();
        return {};
    }
    if (action == L"ldrag") {
        int x0, y0, x1, y1;
        char rest = 0;
        if (std::sscanf(text.c_str(), "%d,%d,%d,%d %c", &x0, &y0, &x1, &y1, &rest) != 4)
            return platform::fail("a drag takes four whole numbers: @ID:ldrag=x0,y0,x1,y1");
        CRect client;
        GetClientRect(&client);
        if (view_) {
            const double scale = view_->scale_for(client.Width(), client.Height());
            // The drawing follows the cursor: the view moves the other way.
            if (scale > 0) view_->pan(-(x1 - x0) / scale, (y1 - y0) / scale);
        }
        Invalidate();
        return {};
    }
    // Any other action goes to the base control.
    return CStatic::ui_action(action, args);
}

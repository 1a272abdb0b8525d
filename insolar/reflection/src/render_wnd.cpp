// The render window: binding a renderer, painting, and the mouse and keys that move its camera.
#include "insolar/reflection/render_wnd.h"

#include "insolar/shell/ui/view_drag.h"
#include "insolar/shell/ui/view_walk.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resource_scope.h"
#include "platform/gl/wgl.h"
#include "platform/host/aced.h"
#include "platform/mfc/ui/gdi.h"
#include "platform/mfc/ui/resources.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {
// With this factor, a drag across the full client width or height turns the view by a quarter
// turn.
constexpr double kHalfPi = std::numbers::pi / 2;
}  // namespace

BEGIN_MESSAGE_MAP(CRenderWnd, CWnd)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_MOUSEWHEEL()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MBUTTONDOWN()
    ON_WM_MBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_SETCURSOR()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CRenderWnd::CRenderWnd() {
    // The three cursors come from the resource handle current while resources is alive, and are
    // destroyed in the destructor.
    TResourceScope resources;
    const HINSTANCE module = AfxGetResourceHandle();
    pan_cursor_ = LoadCursor(module, kPanCursor);
    normal_cursor_ = LoadCursor(module, kNormalCursor);
    turn_cursor_ = LoadCursor(module, kTurnCursor);
}

CRenderWnd::~CRenderWnd() {
    for (HCURSOR c : {pan_cursor_, normal_cursor_, turn_cursor_})
        if (c) DestroyCursor(c);
}

// Returns the previous renderer with its context already released; it stays the caller's. The DC
// is taken once and kept until OnDestroy, and before the window exists no context is made here.
TRender* CRenderWnd::SetRender(TRender* render) {
    TRender* previous = render_;
    if (previous) previous->ReleaseContext();
    render_ = render;
    if (render_ && IsWindow(m_hWnd)) {
        if (!dc_) dc_ = GetDC();
        if (dc_) render_->CreateContext(dc_->GetSafeHdc());
        UpdateView();
    }
    return previous;
}

bool CRenderWnd::make_current() {
    if (!render_ || !render_->Context || !dc_) return false;
    // Skips the switch when this context is already current on this DC.
    if (wglGetCurrentContext() == render_->Context && wglGetCurrentDC() == dc_->GetSafeHdc()) return true;
    return wglMakeCurrent(dc_->GetSafeHdc(), render_->Context);
}

void CRenderWnd::UpdateView() {
    if (!render_ || !IsWindow(m_hWnd)) return;
    CRect client;
    GetClientRect(&client);
    // The camera gets a viewport of the whole client; a repaint is requested even when the context
    // could not be made current.
    if (make_current()) render_->SetCamera(0, 0, client.Width(), client.Height());
    InvalidateRect(nullptr, TRUE);
}

// Reports the background as erased without painting, so only OnPaint draws the client.
BOOL CRenderWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CRenderWnd::OnPaint() {
    // The paint DC validates the update region even when nothing is rendered, so Windows stops
    // resending WM_PAINT.
    CPaintDC dc(this);
    if (!render_ || !make_current()) return;
    render_->Render();
    // Swaps on the kept DC, the one the context was made current with, not on the paint DC.
    SwapBuffers(dc_->GetSafeHdc());
}

void CRenderWnd::OnDestroy() {
    CWnd::OnDestroy();
    // The context is released before the kept DC is returned to the window.
    if (render_) render_->ReleaseContext();
    if (dc_) {
        ReleaseDC(dc_);
        dc_ = nullptr;
    }
}

void CRenderWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // The context draws into a buffer of the client size it was made current with.
    if (render_ && render_->Context && dc_ && cx > 0 && cy > 0) wglMakeCurrent(dc_->GetSafeHdc(), render_->Context);
    UpdateView();
}

void CRenderWnd::move_camera(const TADSGePoint3d& eye, const TADSGePoint3d& target) {
    render_->Eye = eye;
    render_->Target = target;
    UpdateView();
}

BOOL CRenderWnd::OnMouseWheel(UINT flags, short delta, CPoint point) {
    CWnd::OnMouseWheel(flags, delta, point);
    if (!render_) return TRUE;
    // Camera edits work on copies; move_camera writes them back and repaints.
    TADSGePoint3d e = render_->Eye, t = render_->Target;
    view_walk::Wheel(e, t, delta);
    move_camera(e, t);
    return TRUE;
}

void CRenderWnd::OnLButtonDown(UINT flags, CPoint point) {
    CWnd::OnLButtonDown(flags, point);
    if (!render_) return;
    view_walk::TurnPress(*this, drag(), point);
}

void CRenderWnd::OnLButtonUp(UINT flags, CPoint point) {
    CWnd::OnLButtonUp(flags, point);
    // The release is passed on even without a renderer, so a drag begun earlier still ends.
    view_walk::TurnRelease(*this, drag());
}

void CRenderWnd::OnMButtonDown(UINT flags, CPoint point) {
    CWnd::OnMButtonDown(flags, point);
    view_walk::PanPress(*this, drag(), point);
}

void CRenderWnd::OnMButtonUp(UINT flags, CPoint point) {
    CWnd::OnMButtonUp(flags, point);
    view_walk::PanRelease(*this, drag());
}

BOOL CRenderWnd::OnSetCursor(CWnd* wnd, UINT hit_test, UINT message) {
    const BOOL handled = CWnd::OnSetCursor(wnd, hit_test, message);
    if (hit_test == HTCLIENT && wnd == this) {
        SetCursor(normal_cursor_);
        return TRUE;
    }
    return handled;
}

void CRenderWnd::OnMouseMove(UINT flags, CPoint p) {
    if (!render_) return;
    TADSGePoint3d e = render_->Eye, t = render_->Target;
    if (panning_) {
        // The x delta is reversed: moving the mouse 10 pixels right gives dx -10, while moving
        // down gives a positive dy. Moves below the threshold leave last_ alone, so small moves
        // add up.
        const double dx = last_.x - p.x, dy = p.y - last_.y;
        if (std::hypot(dx, dy) < view_walk::kDragThreshold) return;
        view_walk::Pan(e, t, render_->Up, dx, dy);
        last_ = p;
        move_camera(e, t);
        return;
    }
    if (turning_) {
        // The threshold is measured from press_, as the larger of the two axis distances.
        if (std::max(std::abs(p.x - press_.x), std::abs(p.y - press_.y)) < view_walk::kDragThreshold) return;
        CRect client;
        GetClientRect(&client);
        if (client.Width() <= 0 || client.Height() <= 0) return;
        // Example: 100 pixels up in a 400-pixel-high client gives a pitch of pi/8, and 200 pixels
        // right in an 800-pixel-wide client gives a yaw of pi/8.
        const double pitch = -static_cast<double>(p.y - last_.y) / client.Height() * kHalfPi;
        const double yaw = static_cast<double>(p.x - last_.x) / client.Width() * kHalfPi;
        // The turned target lies one unit from the eye, along the turned view direction.
        const AcGeVector3d v = render_->GetViewDirection();
        t = TADSGePoint3d(e.x + v.x, e.y + v.y, e.z + v.z);
        // When Turn refuses, press_ and last_ stay put, so the next move is measured from the same
        // points.
        if (!view_walk::Turn(e, t, render_->Up, pitch, yaw)) return;
        press_ = last_ = p;
        move_camera(e, t);
        return;
    }
    CWnd::OnMouseMove(flags, p);
}

BOOL CRenderWnd::PreTranslateMessage(MSG* msg) {
    // Arrow-key presses are handled here and not dispatched further; the repeat count is taken
    // from the low word of lParam.
    if (msg->message == WM_KEYDOWN &&
        (msg->wParam == VK_LEFT || msg->wParam == VK_UP || msg->wParam == VK_RIGHT || msg->wParam == VK_DOWN)) {
        OnKeyDown(static_cast<UINT>(msg->wParam), LOWORD(msg->lParam), 0);
        return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}

void CRenderWnd::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    if (!render_) return;
    if (key != VK_LEFT && key != VK_RIGHT && key != VK_UP && key != VK_DOWN) {
        CWnd::OnKeyDown(key, repeat, flags);
        return;
    }
    TADSGePoint3d e = render_->Eye, t = render_->Target;
    // Shift and Control are read as they are when the key is handled.
    view_walk::Key(e, t, key, repeat, VskExport::IsKeyPressed(VK_SHIFT), VskExport::IsKeyPressed(VK_CONTROL));
    move_camera(e, t);
}

// The render window: binding a renderer, painting, and the mouse and keys that move its camera.
#include "insolar/reflection/render_wnd.h"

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

constexpr double kHalfPi = std::numbers::pi / 2;
constexpr double kWheelStep = 10;       // scene units per wheel message
constexpr int kDragThreshold = 10;      // pixels before a drag applies
constexpr double kPanPerPixel = 0.25;   // scene units
constexpr double kPanUp = 100, kTurnUp = 10000, kAlongUp = 0.1;
/// The look-up and look-down keys stop this far short of straight up or down.
constexpr double kMaxPitch = 89.0 * std::numbers::pi / 180.0;

AcGeVector3d vec(const TADSGePoint3d& from, const TADSGePoint3d& to) { return {to.x - from.x, to.y - from.y, to.z - from.z}; }
TADSGePoint3d moved(const TADSGePoint3d& p, const AcGeVector3d& v) { return {p.x + v.x, p.y + v.y, p.z + v.z}; }

/// The orthogonal projection of q onto the plane through `on` with normal n.
TADSGePoint3d project_onto_plane(const TADSGePoint3d& q, const TADSGePoint3d& on, const AcGeVector3d& n) {
    const double nn = n.dotProduct(n);
    if (nn <= 0) return q;
    const double k = vec(on, q).dotProduct(n) / nn;
    return {q.x - k * n.x, q.y - k * n.y, q.z - k * n.z};
}

double plan_angle(const TADSGePoint3d& e, const TADSGePoint3d& t) {
    return e.Distance2d(t) < VskGeLib::_DIST_SNAP ? 0 : acutAngle(e, t);
}

double pitch_of(const TADSGePoint3d& e, const TADSGePoint3d& t) {
    const double d = e.Distance(t);
    if (d < VskGeLib::_DIST_SNAP) return 0;
    if (e.Distance2d(t) < VskGeLib::_DIST_SNAP) return t.z > e.z ? kHalfPi : -kHalfPi;
    return std::asin(std::clamp((t.z - e.z) / d, -1.0, 1.0));
}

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
    if (wglGetCurrentContext() == render_->Context && wglGetCurrentDC() == dc_->GetSafeHdc()) return true;
    return wglMakeCurrent(dc_->GetSafeHdc(), render_->Context);
}

void CRenderWnd::UpdateView() {
    if (!render_ || !IsWindow(m_hWnd)) return;
    CRect client;
    GetClientRect(&client);
    if (make_current()) render_->SetCamera(0, 0, client.Width(), client.Height());
    InvalidateRect(nullptr, TRUE);
}

BOOL CRenderWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CRenderWnd::OnPaint() {
    CPaintDC dc(this);
    if (!render_ || !make_current()) return;
    render_->Render();
    SwapBuffers(dc_->GetSafeHdc());
}

void CRenderWnd::OnDestroy() {
    CWnd::OnDestroy();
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
    const AcGeVector3d v = render_->GetViewDirection() * (delta < 0 ? -kWheelStep : kWheelStep);
    move_camera(moved(render_->Eye, v), moved(render_->Target, v));
    return TRUE;
}

void CRenderWnd::OnLButtonDown(UINT flags, CPoint point) {
    CWnd::OnLButtonDown(flags, point);
    if (!render_) return;
    SetFocus();
    if (CWnd::GetFocus() != this) return;
    SetCapture();
    turning_ = true;
    SetCursor(turn_cursor_);
    last_ = press_ = point;
}

void CRenderWnd::OnLButtonUp(UINT flags, CPoint point) {
    CWnd::OnLButtonUp(flags, point);
    if (CWnd::GetFocus() != this) return;
    ReleaseCapture();
    turning_ = false;
    SetCursor(normal_cursor_);
}

void CRenderWnd::OnMButtonDown(UINT flags, CPoint point) {
    CWnd::OnMButtonDown(flags, point);
    SetFocus();
    if (CWnd::GetFocus() != this) return;
    SetCapture();
    panning_ = true;
    SetCursor(pan_cursor_);
    last_ = point;
}

void CRenderWnd::OnMButtonUp(UINT flags, CPoint point) {
    CWnd::OnMButtonUp(flags, point);
    if (CWnd::GetFocus() != this) return;
    panning_ = false;
    SetCursor(normal_cursor_);
    ReleaseCapture();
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
    const TADSGePoint3d e = render_->Eye, t = render_->Target;
    const AcGeVector3d up = render_->Up;
    if (panning_) {
        AcGeVector3d d(last_.x - p.x, p.y - last_.y, 0);
        if (d.length() < kDragThreshold) return;
        AcGeVector3d n = vec(t, e);
        AcGeVector3d u = vec(e, project_onto_plane(moved(e, up * kPanUp), e, n));
        AcGeVector3d r = u.crossProduct(n);
        r.normalize();
        u.normalize();
        const AcGeVector3d shift = r * (d.x * kPanPerPixel) + u * (d.y * kPanPerPixel);
        last_ = p;
        move_camera(moved(e, shift), moved(t, shift));
        return;
    }
    if (turning_) {
        if (std::max(std::abs(p.x - press_.x), std::abs(p.y - press_.y)) < kDragThreshold) return;
        CRect client;
        GetClientRect(&client);
        if (client.Width() <= 0 || client.Height() <= 0) return;
        const double pitch = -static_cast<double>(p.y - last_.y) / client.Height() * kHalfPi;
        const double yaw = static_cast<double>(p.x - last_.x) / client.Width() * kHalfPi;
        const AcGeVector3d n = vec(t, e);
        const TADSGePoint3d q = project_onto_plane(moved(e, up * kTurnUp), e, n);
        if (q.Distance(e) < kAlongUp) return;   // looking along the up axis: no plane to turn in
        AcGeVector3d u = vec(e, q);
        AcGeVector3d r = u.crossProduct(n);
        u.normalize();
        r.normalize();
        AcGeVector3d v = render_->GetViewDirection();
        v.rotateBy(pitch, r);
        u.rotateBy(pitch, r);
        v.rotateBy(yaw, u);
        press_ = last_ = p;
        move_camera(e, moved(e, v));
        return;
    }
    CWnd::OnMouseMove(flags, p);
}

BOOL CRenderWnd::PreTranslateMessage(MSG* msg) {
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
    const bool shift = VskExport::IsKeyPressed(VK_SHIFT), ctrl = VskExport::IsKeyPressed(VK_CONTROL);
    TADSGePoint3d e = render_->Eye, t = render_->Target;
    const double walk = g_nWalkDistStep / 1000.0 * repeat, turn = g_nWalkAngleStep * repeat;
    const double a = plan_angle(e, t), plan = e.Distance2d(t);
    if (key == VK_LEFT || key == VK_RIGHT) {
        const double s = key == VK_LEFT ? 1 : -1;
        if (!shift && !ctrl) {
            const AcGeVector3d step(walk * std::cos(a + s * kHalfPi), walk * std::sin(a + s * kHalfPi), 0);
            e = moved(e, step);
            t = moved(t, step);
        } else {
            ads_point turned;
            acutPolar(e, a + s * (ctrl ? kHalfPi : turn), plan, turned);
            t.x = turned[0];
            t.y = turned[1];
        }
    } else {
        const double s = key == VK_UP ? 1 : -1;
        if (!shift && !ctrl) {
            const AcGeVector3d step(s * walk * std::cos(a), s * walk * std::sin(a), 0);
            e = moved(e, step);
            t = moved(t, step);
        } else if (ctrl) {
            e.z += s * walk;
            t.z += s * walk;
        } else if (plan >= VskGeLib::_DIST_SNAP) {
            // Looking up or down stops short of straight up or down, where the tangent turns round.
            t.z = e.z + plan * std::tan(std::clamp(pitch_of(e, t) + s * turn, -kMaxPitch, kMaxPitch));
        }
    }
    move_camera(e, t);
}

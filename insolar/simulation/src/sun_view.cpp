// The simulation view's window: the sky picture, the pixel format and the rendering context on the
// dialog's static control, the camera, painting, and the mouse, wheel and arrow keys that move the
// camera.
#include "insolar/simulation/sun_sample.h"

#include "insolar/shell/sun_config.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resource_scope.h"
#include "nexcore/settings.h"
#include "platform/host/aced.h"
#include "platform/host/gegeom.h"
#include "platform/mfc/ui/gdi.h"
#include "platform/mfc/ui/resources.h"
#include "platform/win/codepage.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <numbers>
#include <vector>

// Hosts the 3D sun simulation picture in a subclassed window. On subclassing it loads three
// cursors, picks a pixel format with at least two stencil bits, creates and sets up the rendering
// context, then calls UpdateModel. The pixel format is the system's choice when acceleration is
// configured, otherwise its own ranking of the generic formats. The camera is an eye, a target and
// an up vector; wheel, drag and arrow-key moves change eye and target and then call RefreshCamera,
// which rebuilds the projection for the client size and repaints. This global is nonzero while a
// view paints, so a nested paint of any view returns at once.
int g_sunSamplePainting = 0;

namespace {

// A drag across the whole client height or width turns the camera by this quarter turn.
constexpr double kHalfPi = std::numbers::pi / 2;
// SelectPixelFormat skips formats with this bit and keeps only generic formats without it.
constexpr DWORD kGenericAccelerated = 0x00001000;   // PFD_GENERIC_ACCELERATED
// Targets for the colour, accumulation and depth keys of PixelFormatCompare; ChoosePixelFormat
// also asks the system for exactly these.
constexpr int kColourTarget = 32, kAccumTarget = 64, kDepthTarget = 32;
// kStencilWanted is what the request asks for; any format below kStencilNeeded is refused, both as
// the system's choice and in the enumeration.
constexpr BYTE kStencilWanted = 8, kStencilNeeded = 2;   // the shadow passes use the values 0, 1 and 2
// How close |cos| of the angle between the view direction and up may come to 1 before SetCamera
// treats them as parallel.
constexpr double kUpTolerance = 1e-5;

/// Rank of `v` on a key with target `t`: equal first, then below (larger first), then above
/// (smaller first).
std::pair<int, int> key_rank(int v, int t) {
    // With target 32: 32 gives {0,0}, 24 gives {1,8}, 16 gives {1,16} and 48 gives {2,16}, so the
    // pairs order them 32, 24, 16, 48, and any value below the target beats every value above it.
    if (v == t) return {0, 0};
    if (v < t) return {1, t - v};
    return {2, v - t};
}

// Copies a point's coordinates into a vector for the camera math, which needs dot and cross
// products.
AcGeVector3d vec(const TADSGePoint3d& p) { return {p.x, p.y, p.z}; }
}  // namespace

// ---- free helpers

int PixelFormatCompare(const CPixelFormatMask* a, const CPixelFormatMask* b) {
    // One row per key in priority order (colour, then accumulation, then depth), each holding the
    // ranks of a and b. The first row where they differ decides, so depth matters only when colour
    // and accumulation tie. Stencil bits are not ranked.
    const std::pair<int, int> keys[3][2] = {
        {key_rank(a->cColorBits, kColourTarget), key_rank(b->cColorBits, kColourTarget)},
        {key_rank(a->cAccumBits, kAccumTarget), key_rank(b->cAccumBits, kAccumTarget)},
        {key_rank(a->cDepthBits, kDepthTarget), key_rank(b->cDepthBits, kDepthTarget)},
    };
    for (const auto& k : keys) {
        if (k[0] < k[1]) return -1;
        if (k[1] < k[0]) return 1;
    }
    // Equal on all three keys; the stable sort in SelectPixelFormat then keeps the lower format
    // index first.
    return 0;
}

int SelectPixelFormat(const std::vector<PIXELFORMATDESCRIPTOR>& formats) {
    std::vector<CPixelFormatMask> candidates;
    // Only generic, double-buffered, windowed OpenGL formats pass.
    const DWORD needed = PFD_GENERIC_FORMAT | PFD_DOUBLEBUFFER | PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const PIXELFORMATDESCRIPTOR& d = formats[i];
        // Entries that could not be described were zeroed by ChoosePixelFormat, so their empty
        // flags fail here.
        if ((d.dwFlags & needed) != needed || (d.dwFlags & kGenericAccelerated)) continue;
        if (d.iPixelType != PFD_TYPE_RGBA || d.iLayerType != PFD_MAIN_PLANE) continue;
        // At least 8 bits each of colour, accumulation and depth, plus enough stencil for the
        // shadow passes.
        if (d.cAccumBits < 8 || d.cDepthBits < 8 || d.cColorBits < 8 || d.cStencilBits < kStencilNeeded) continue;
        // Pixel format indices start at 1, so vector slot i is format i + 1.
        candidates.push_back(CPixelFormatMask{static_cast<int>(i) + 1, d.cColorBits, d.cAccumBits, d.cDepthBits, d.cStencilBits});
    }
    // The sort is stable, so among formats that tie the earlier index stays ahead.
    std::stable_sort(candidates.begin(), candidates.end(), [](const CPixelFormatMask& a, const CPixelFormatMask& b) {
        return PixelFormatCompare(&a, &b) < 0;
    });
    // 0 tells ChoosePixelFormat that nothing qualified.
    return candidates.empty() ? 0 : candidates.front().nIndex;
}

// ---- the view

BEGIN_MESSAGE_MAP(CSunSample, CWnd)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_MOUSEWHEEL()
    ON_WM_LBUTTONDOWN()
    ON_WM_MBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_SETCURSOR()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

void CSunSample::load_sky() {
    std::wstring path;
    if (!VskExport::FindFile(L"sky.bmp", path)) return;   // no sky picture: the view works without
    TSkyPicture sky;
    std::wstring reason;
    // A picture that can't be read is reported on the command line with its reason, and the stored
    // sky members are left untouched.
    if (!ReadSkyPicture(platform::win::narrow(path), sky, reason)) {
        acutPrintf(L"\n天空图片 %ls 无法使用：%ls，仿真视图不显示天空。", path.c_str(), reason.c_str());
        return;
    }
    // Only a picture that was read successfully replaces the stored size and pixel data.
    m_skyWidth = sky.width;
    m_skyHeight = sky.height;
    m_skyBytes = sky.bytes;
    m_skyBits = sky.bits;
}

void CSunSample::report_context_failure() {
    // The failure is printed at most once per view, however many paints or setup steps run into
    // it.
    if (m_contextFailed) return;
    m_contextFailed = true;
    acutPrintf(L"\n无法为三维日照仿真创建OpenGL绘图环境，视图将不显示图像。");
}

void CSunSample::PreSubclassWindow() {
    {
        // AfxGetResourceHandle is read inside this scope, so the cursors come from whichever
        // module it sets for resources.
        TResourceScope resources;
        const HINSTANCE module = AfxGetResourceHandle();
        m_hPanCursor = LoadCursor(module, kPanCursor);
        m_hIdleCursor = LoadCursor(module, kIdleCursor);
        m_hLookCursor = LoadCursor(module, kLookCursor);
    }
    // The DC is kept for the window's life and released in OnDestroy; the context is made current
    // with it.
    m_pDC = GetDC();
    const HDC dc = m_pDC ? m_pDC->GetSafeHdc() : nullptr;
    // A failing step is only reported; UpdateModel still runs.
    if (!dc || !ChoosePixelFormat(dc) || !CreateContext(dc)) report_context_failure();
    UpdateModel();
    CWnd::PreSubclassWindow();
}

BOOL CSunSample::ChoosePixelFormat(HDC dc) {
    // The request mirrors the ranking targets: 32-bit colour, 64-bit accumulation, 32-bit depth
    // and 8 stencil bits.
    PIXELFORMATDESCRIPTOR wanted;
    wanted.nSize = sizeof wanted;
    wanted.nVersion = 1;
    wanted.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    wanted.iPixelType = PFD_TYPE_RGBA;
    wanted.cColorBits = kColourTarget;
    wanted.cRedBits = wanted.cGreenBits = wanted.cBlueBits = 8;
    wanted.cRedShift = 16;
    wanted.cGreenShift = 8;
    wanted.cAccumBits = kAccumTarget;
    wanted.cAccumRedBits = wanted.cAccumGreenBits = wanted.cAccumBlueBits = 16;
    wanted.cDepthBits = kDepthTarget;
    wanted.cStencilBits = kStencilWanted;
    wanted.iLayerType = PFD_MAIN_PLANE;

    PIXELFORMATDESCRIPTOR d;
    int index = 0;
    // With acceleration configured the system picks first; its pick is dropped when it can't be
    // described or has fewer than two stencil bits.
    if (TSunConfig::UseOpenGLAccel) {
        index = ::ChoosePixelFormat(dc, &wanted);
        if (index > 0 && (!DescribePixelFormat(dc, index, sizeof d, &d) || d.cStencilBits < kStencilNeeded)) index = 0;
    }
    // Otherwise every format is described and ranked; DescribePixelFormat with no buffer returns
    // the highest format index.
    if (index == 0) {
        std::vector<PIXELFORMATDESCRIPTOR> formats;
        const int count = DescribePixelFormat(dc, 1, 0, nullptr);
        for (int i = 1; i <= count; ++i) {
            formats.emplace_back();
            // A failed describe leaves a zeroed entry, so slot positions still match the one-based
            // indices.
            if (!DescribePixelFormat(dc, i, sizeof d, &formats.back())) formats.back() = PIXELFORMATDESCRIPTOR{};
        }
        index = SelectPixelFormat(formats);
    }
    // When no format qualifies, format 1 is tried rather than giving up.
    if (index == 0) index = 1;
    // SetPixelFormat gets the description of the chosen index itself.
    if (!DescribePixelFormat(dc, index, sizeof d, &d)) return FALSE;
    return SetPixelFormat(dc, index, &d);
}

BOOL CSunSample::CreateContext(HDC dc) {
    // After success the context stays current; SetCamera and OnPaint make it current again
    // whenever another one is.
    m_hRC = wglCreateContext(dc);
    if (!m_hRC || !wglMakeCurrent(dc, m_hRC)) return FALSE;
    // State set once for the context's life: back faces are culled, the depth test uses LEQUAL so
    // fragments at equal depth still draw, two lights shine over a grey ambient of 0.26, and
    // stencil clears to 0.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClearStencil(0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    const GLfloat ambient[4] = {0.26f, 0.26f, 0.26f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    // Specular highlights are computed from the eye position rather than from an infinitely
    // distant viewer.
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    return TRUE;
}

void CSunSample::SetSunVector(const TADSGePoint3d& dir) {
    m_sunDir = dir;
    m_sunDir.Normalize();
    // A new sun direction voids every face's cached lit state; the one byte per face is reset to
    // PairUnknown.
    if (m_litState && m_faceCount > 0) std::memset(m_litState, PairUnknown, static_cast<std::size_t>(m_faceCount));
}

void CSunSample::SetAllShadows(bool on) {
    m_bAllShadows = on;
    // This may be called before the window exists; then only the value is stored.
    if (IsWindow(m_hWnd)) InvalidateRect(nullptr, TRUE);
}

void CSunSample::SetShadowHeight(double h) {
    m_shadowHeight = h;
    if (IsWindow(m_hWnd)) InvalidateRect(nullptr, TRUE);
}

void CSunSample::SetCamera(int cx, int cy) {
    // With no context or an empty client, such as a minimized window, the matrices stay as they
    // were.
    if (!HasContext() || cx <= 0 || cy <= 0) return;
    if (wglGetCurrentContext() != m_hRC) wglMakeCurrent(m_pDC->GetSafeHdc(), m_hRC);
    glViewport(0, 0, cx, cy);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // 45° vertical field of view, with near and far planes at 0.1 and 100000 model units.
    gluPerspective(45.0, static_cast<float>(cx) / static_cast<float>(cy), 0.1, 100000.0);
    // Up is made orthogonal to the view direction by two cross products: s = d × up points
    // sideways, and u = s × d is up tilted to face the view.
    AcGeVector3d d = (m_target - m_eye).asVector();
    d.normalize();
    const AcGeVector3d up = vec(m_up);
    // When d is parallel to up, s would be zero and no usable up exists; the look-at is then
    // skipped and only the perspective is loaded.
    if (std::fabs(std::fabs(d.dotProduct(up)) - 1) > kUpTolerance) {
        const AcGeVector3d s = d.crossProduct(up);
        const AcGeVector3d u = s.crossProduct(d);
        // The look-at is multiplied into the projection matrix, so the modelview starts as
        // identity.
        gluLookAt(m_eye.x, m_eye.y, m_eye.z, m_target.x, m_target.y, m_target.z, u.x, u.y, u.z);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void CSunSample::RefreshCamera() {
    // Before the window exists there is no client size to use.
    if (!IsWindow(m_hWnd)) return;
    CRect client;
    GetClientRect(&client);
    SetCamera(client.Width(), client.Height());
    InvalidateRect(nullptr, TRUE);
}

void CSunSample::FitView() {
    // Centre of the model extents; t is tan 22.5°, half of the 45° field of view.
    const TADSGePoint3d c((m_extMin.x + m_extMax.x) / 2, (m_extMin.y + m_extMax.y) / 2, (m_extMin.z + m_extMax.z) / 2);
    const double dx = m_extMax.x - m_extMin.x, dz = m_extMax.z - m_extMin.z;
    const double t = std::tan(std::numbers::pi / 8);
    // The eye must be far enough to fit 1.8 times the height, or a third of the width, within half
    // the field. For dx 30 and dz 10, 18/0.414 ≈ 43.5 beats 10/0.414 ≈ 24.1, so the distance is
    // 43.5.
    const double distance = std::max(1.8 * dz / t, dx / 3 / t);
    // The eye stands that far in front of the model's lowest y, raised 0.6 of the height above the
    // centre, and looks at the centre.
    m_eye = TADSGePoint3d(c.x, m_extMin.y - distance, c.z + 0.6 * dz);
    m_target = c;
    RefreshCamera();
}

// No GDI erase: the client is drawn only by the swapped GL buffer, so erasing would just flash.
BOOL CSunSample::OnEraseBkgnd(CDC*) { return TRUE; }

void CSunSample::OnPaint() {
    // The paint DC is created before any early return so that the update region is validated and
    // WM_PAINT is not sent again.
    CPaintDC dc(this);
    // The global guard stops a paint raised during Render, from this view or another, from
    // rendering again.
    if (g_sunSamplePainting || !HasContext()) return;
    TPushValue<int> painting(g_sunSamplePainting, 1);
    // Another view may have made its own context current since: take ours back.
    if (wglGetCurrentContext() != m_hRC && !wglMakeCurrent(m_pDC->GetSafeHdc(), m_hRC)) {
        report_context_failure();
        return;
    }
    Render();
    // The format is double-buffered, so the frame becomes visible only on this swap.
    SwapBuffers(dc.GetSafeHdc());
}

void CSunSample::OnDestroy() {
    // The context is released if it is still current, deleted, and only then is the DC it was made
    // current with released.
    CWnd::OnDestroy();
    if (m_hRC && wglGetCurrentContext() == m_hRC) wglMakeCurrent(nullptr, nullptr);
    if (m_hRC) {
        wglDeleteContext(m_hRC);
        m_hRC = nullptr;
    }
    if (m_pDC) {
        ReleaseDC(m_pDC);
        m_pDC = nullptr;
    }
    // Each cursor handle is destroyed once and nulled, so a second destroy finds nothing.
    for (HCURSOR* c : {&m_hPanCursor, &m_hIdleCursor, &m_hLookCursor})
        if (*c) {
            DestroyCursor(*c);
            *c = nullptr;
        }
}

void CSunSample::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // The context draws into a buffer of the client size it was made current with.
    if (HasContext() && cx > 0 && cy > 0) wglMakeCurrent(m_pDC->GetSafeHdc(), m_hRC);
    SetCamera(cx, cy);
    InvalidateRect(nullptr, TRUE);
}

BOOL CSunSample::OnMouseWheel(UINT flags, short delta, CPoint point) {
    // The wheel delta goes to the walk code unchanged; returning TRUE marks the message as
    // handled.
    CWnd::OnMouseWheel(flags, delta, point);
    view_walk::Wheel(m_eye, m_target, delta);
    RefreshCamera();
    return TRUE;
}

void CSunSample::OnLButtonDown(UINT flags, CPoint point) {
    CWnd::OnLButtonDown(flags, point);
    // drag() carries the view's drag state to the shared press and release handlers.
    view_walk::TurnPress(*this, drag(), point);
}

void CSunSample::OnLButtonUp(UINT flags, CPoint point) {
    CWnd::OnLButtonUp(flags, point);
    view_walk::TurnRelease(*this, drag());
}

void CSunSample::OnMButtonDown(UINT flags, CPoint point) {
    CWnd::OnMButtonDown(flags, point);
    view_walk::PanPress(*this, drag(), point);
}

void CSunSample::OnMButtonUp(UINT flags, CPoint point) {
    CWnd::OnMButtonUp(flags, point);
    view_walk::PanRelease(*this, drag());
}

BOOL CSunSample::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    if (hitTest == HTCLIENT && wnd == this) {
        // Over the client the idle cursor is shown, whatever drag is in progress.
        SetCursor(m_hIdleCursor);
        return TRUE;
    }
    return CWnd::OnSetCursor(wnd, hitTest, message);
}

void CSunSample::OnMouseMove(UINT flags, CPoint p) {
    // Both drag modes measure from the last accepted point.
    const int x0 = m_lastPoint.x, y0 = m_lastPoint.y;
    if (m_bPanning) {
        // x is taken as old minus new and y as new minus old before both go to Pan.
        const double dx = x0 - p.x, dy = p.y - y0;
        // Moves shorter than the threshold are ignored without moving the last point, so slow
        // drags add up until they pass it.
        if (std::hypot(dx, dy) < view_walk::kDragThreshold) return;
        view_walk::Pan(m_eye, m_target, vec(m_up), dx, dy);
        m_lastPoint = p;
        RefreshCamera();
        return;
    }
    if (m_bLooking) {
        // Measured as the larger axis distance from the point where the last turn was accepted.
        if (std::max(std::abs(p.x - m_lookPoint.x), std::abs(p.y - m_lookPoint.y)) < view_walk::kDragThreshold) return;
        CRect client;
        GetClientRect(&client);
        if (client.Width() <= 0 || client.Height() <= 0) return;
        // On a 400-pixel-high client, moving 100 pixels down gives pitch −100/400 · π/2 = −π/8.
        const double pitch = -static_cast<double>(p.y - y0) / client.Height() * kHalfPi;
        const double yaw = static_cast<double>(p.x - x0) / client.Width() * kHalfPi;
        // A refused turn keeps both points, so the next move measures from the same place.
        if (!view_walk::Turn(m_eye, m_target, vec(m_up), pitch, yaw)) return;
        RefreshCamera();
        m_lookPoint = m_lastPoint = p;
        return;
    }
    CWnd::OnMouseMove(flags, p);
}

BOOL CSunSample::PreTranslateMessage(MSG* msg) {
    // Arrow keys are taken here, before the hosting dialog can use them for navigation, and passed
    // to OnKeyDown with the repeat count from lParam.
    if (msg->message == WM_KEYDOWN &&
        (msg->wParam == VK_LEFT || msg->wParam == VK_UP || msg->wParam == VK_RIGHT || msg->wParam == VK_DOWN)) {
        OnKeyDown(static_cast<UINT>(msg->wParam), LOWORD(msg->lParam), 0);
        return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}

void CSunSample::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    if (key != VK_LEFT && key != VK_RIGHT && key != VK_UP && key != VK_DOWN) {
        CWnd::OnKeyDown(key, repeat, flags);
        return;
    }
    // The Shift and Control state at the time of the key is read and passed to the walk step.
    view_walk::Key(m_eye, m_target, key, repeat, VskExport::IsKeyPressed(VK_SHIFT), VskExport::IsKeyPressed(VK_CONTROL));
    RefreshCamera();
}

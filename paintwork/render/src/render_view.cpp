// The model view window (its GL set-up, projection and lit faces) and the command PAINTWORK that
// fills it.
#include "paintwork/render/render_view.h"

#include "nexcore/model_export.h"
#include "paintwork/library/material_application.h"
#include "platform/host/aced.h"
#include "platform/host/acedrgb.h"
#include "platform/host/dbents.h"
#include "platform/host/dbid.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dwgview.h"
#include "platform/host/ssget.h"
#include "platform/mfc/ui/resources.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

namespace paintwork::render {
namespace {

/// The window's minimise and maximise boxes (the style bits Windows gives them; the headless
/// window layer has no use for them and does not name them).
constexpr DWORD kMinimizeBox = 0x00020000, kMaximizeBox = 0x00010000;

/// The one view of the process.
CRenderViewDlg* g_view = nullptr;

/// The front material of the faces of colour index `c`.
void set_face_material(int c) {
    struct Material {
        GLfloat ambient[4];
        GLfloat diffuse[4];
        GLfloat alpha;
    };
    static constexpr Material kRed{{0.7f, 0, 0, 1}, {0.6f, 0, 0, 1}, 1};
    static constexpr Material kBlue{{0.5f, 0.5f, 1, 0.5f}, {0.4f, 0.5f, 1, 0.5f}, 0.5f};
    static constexpr Material kGrey{{0.5f, 0.5f, 0.3f, 1}, {0.5f, 0.5f, 0.3f, 1}, 1};
    static constexpr Material kOther{{0.6f, 0.5f, 0.2f, 1}, {0.6f, 0.5f, 0.2f, 1}, 1};
    const Material& m = c == 1 ? kRed : c == 5 ? kBlue : c == 9 ? kGrey : kOther;
    const GLfloat specular[4] = {0, 0, 0, m.alpha};
    const GLfloat emission[4] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT, GL_AMBIENT, m.ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, m.diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT, GL_EMISSION, emission);
    glMaterialf(GL_FRONT, GL_SHININESS, 0);
}

/// The colour index a face is drawn with: its own, or its layer's when it is by layer (256 stays
/// when the layer cannot be opened).
int face_colour(const AcDbFace& face) {
    int c = face.colorIndex();
    if (c != 256) return c;
    AcDbLayerTableRecord* layer = nullptr;
    if (acdbOpenObject(layer, face.layerId(), AcDb::kForRead) == Acad::eOk && layer) {
        c = layer->color().colorIndex();
        layer->close();
    }
    return c;
}

/// Lets the user select objects and explodes each one that opens into primitive entities, which
/// are appended to `out`. false when the selection was not made.
bool select_model(AcDbVoidPtrArray& out) {
    ads_name ss;
    if (acedSSGet(nullptr, nullptr, nullptr, nullptr, ss) != RTNORM) return false;
    std::int32_t count = 0;
    acedSSLength(ss, &count);
    TMasterProperties properties;
    for (std::int32_t i = 0; i < count; ++i) {
        ads_name name;
        AcDbObjectId id;
        AcDbEntity* entity = nullptr;
        if (acedSSName(ss, i, name) != RTNORM || acdbGetObjectId(id, name) != Acad::eOk) continue;
        if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk || !entity) continue;
        VskExport2::InitModel(properties, entity, nullptr, out);
        entity->close();
    }
    acedSSFree(ss);
    return true;
}

/// The eye or target the view takes for a picked point (current UCS): in world coordinates at the
/// height of 1600 drawing units, in the view's units.
TADSGePoint3d view_point(const ads_point picked) {
    resbuf from{}, to{};
    from.restype = RTSHORT;
    from.resval.rint = 1;
    to.restype = RTSHORT;
    to.resval.rint = 0;
    ads_point world = {picked[0], picked[1], picked[2]};
    acedTrans(picked, &from, &to, 0, world);
    return TADSGePoint3d(world[0] / kRenderViewScale, world[1] / kRenderViewScale, 1600 / kRenderViewScale);
}

}  // namespace

CRenderViewDlg* render_view() { return g_view; }

void add_render_view_template(ui::ResourceModule& module) {
    if (module.dialog(CRenderViewDlg::IDD)) return;
    ui::DialogTemplate t;
    t.id = CRenderViewDlg::IDD;
    t.caption = L"Render";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | kMinimizeBox | kMaximizeBox | WS_THICKFRAME;
    module.add_dialog(std::move(t));
}

}  // namespace paintwork::render

using namespace paintwork::render;

// ---- The window ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CRenderViewDlg, CDialog)
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CRenderViewDlg::CRenderViewDlg(CWnd* parent) : CDialog(IDD, parent), m_eye(0, 0, 0), m_target(0, 0, 0) {}

CRenderViewDlg::~CRenderViewDlg() {
    if (m_hWnd) DestroyWindow();
    DeleteEntities();
}

BOOL CRenderViewDlg::Create(CWnd* parent) { return CDialog::Create(IDD, parent); }

void CRenderViewDlg::DeleteEntities() {
    VskExport::ReleaseEntSet(m_entities);
}

void CRenderViewDlg::SetEntities(const AcDbVoidPtrArray& entities) {
    DeleteEntities();
    for (void* e : entities) m_entities.append(e);
    if (m_hWnd) Invalidate();
}

void CRenderViewDlg::SetViewPoints(const TADSGePoint3d& eye, const TADSGePoint3d& target) {
    m_eye = eye;
    m_target = target;
    if (m_hWnd) Invalidate();
}

BOOL CRenderViewDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The window gets its size and GL set-up here: dialogs are made from their template without a
    // create message.
    SetWindowPos(nullptr, 0, 0, kRenderViewWidth, kRenderViewHeight, SWP_NOMOVE | SWP_NOZORDER);
    SetupGL();
    return TRUE;
}

void CRenderViewDlg::SetupGL() {
    m_pDC = GetDC();
    if (!m_pDC) return;
    const HDC dc = m_pDC->GetSafeHdc();
    PIXELFORMATDESCRIPTOR pfd;
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DOUBLEBUFFER | PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_STEREO_DONTCARE;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cRedBits = 8;
    pfd.cRedShift = 16;
    pfd.cGreenBits = 8;
    pfd.cGreenShift = 8;
    pfd.cBlueBits = 8;
    pfd.cAccumBits = 64;
    pfd.cAccumRedBits = pfd.cAccumGreenBits = pfd.cAccumBlueBits = 16;
    pfd.cDepthBits = 32;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    int format = ChoosePixelFormat(dc, &pfd);
    if (!format) {
        PIXELFORMATDESCRIPTOR first;
        if (!DescribePixelFormat(dc, 1, sizeof first, &first)) return;
        format = 1;
    }
    if (!SetPixelFormat(dc, format, &pfd)) return;
    m_hRC = wglCreateContext(dc);
    if (!m_hRC || !wglMakeCurrent(dc, m_hRC)) return;
    glClearColor(0, 0, 0, 0);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glPolygonMode(GL_FRONT, GL_FILL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void CRenderViewDlg::OnDestroy() {
    CDialog::OnDestroy();
    if (m_hRC && wglGetCurrentContext() == m_hRC) wglMakeCurrent(nullptr, nullptr);
    if (m_pDC) ReleaseDC(m_pDC);
    m_pDC = nullptr;
    if (m_hRC) wglDeleteContext(m_hRC);
    m_hRC = nullptr;
    DeleteEntities();
}

void CRenderViewDlg::PostNcDestroy() {
    CDialog::PostNcDestroy();
    // The one view forgets itself, however its window went: the next PAINTWORK makes a new one.
    if (g_view == this) {
        g_view = nullptr;
        delete this;
    }
}

void CRenderViewDlg::SetupProjection(int cx, int cy) {
    if (cx <= 0 || cy <= 0) return;
    glViewport(0, 0, cx, cy);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(cx) / cy, 0.1, 100000.0);
    AcGeVector3d d(m_target.x - m_eye.x, m_target.y - m_eye.y, m_target.z - m_eye.z);
    if (d.length() > 0) d.normalize();
    const AcGeVector3d z(0, 0, 1);
    if (std::fabs(std::fabs(d.dotProduct(z)) - 1) > 0.00001) {
        const AcGeVector3d up = d.crossProduct(z).crossProduct(d);
        gluLookAt(m_eye.x, m_eye.y, m_eye.z, m_target.x, m_target.y, m_target.z, up.x, up.y, up.z);
    }
}

void CRenderViewDlg::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    if (m_hRC && m_pDC) {
        const HGLRC saved_rc = wglGetCurrentContext();
        const HDC saved_dc = wglGetCurrentDC();
        if (wglMakeCurrent(m_pDC->GetSafeHdc(), m_hRC)) SetupProjection(cx, cy);
        if (saved_rc && saved_rc != m_hRC) wglMakeCurrent(saved_dc, saved_rc);
    }
    Invalidate();
}

BOOL CRenderViewDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CRenderViewDlg::OnPaint() {
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    // A minimised window has nothing to draw into.
    if (!m_hRC || !m_pDC || client.Width() <= 0 || client.Height() <= 0) return;
    const HGLRC saved_rc = wglGetCurrentContext();
    const HDC saved_dc = wglGetCurrentDC();
    // Made current at every paint, so that the frame follows the client size; the projection
    // follows the size and the points the view holds now.
    if (wglMakeCurrent(m_pDC->GetSafeHdc(), m_hRC)) {
        SetupProjection(client.Width(), client.Height());
        DrawFaces();
        ::SwapBuffers(m_pDC->GetSafeHdc());
    }
    if (saved_rc && saved_rc != m_hRC) wglMakeCurrent(saved_dc, saved_rc);
}

void CRenderViewDlg::DrawFaces() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The faces come in drawing units, the eye and target in the view's: the faces, and the light
    // placed among them, are scaled alike. Normals are renormalised after the scale.
    glScaled(1 / kRenderViewScale, 1 / kRenderViewScale, 1 / kRenderViewScale);
    glEnable(GL_NORMALIZE);

    const GLfloat ambient[4] = {0.7f, 0.7f, 0.7f, 1}, diffuse[4] = {0.8f, 0.8f, 0.8f, 1}, specular[4] = {0, 0, 0, 1},
                  position[4] = {2000, 0, 3000, 1};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);

    for (void* p : m_entities) {
        const AcDbFace* face = AcDbFace::cast(static_cast<AcDbEntity*>(p));
        if (!face) continue;
        const int c = face_colour(*face);
        set_face_material(c);
        // The faces show their material colours: no texture is bound, none ever got an image.
        const std::uint32_t rgb = acedGetRGB(c);
        glColor3f((rgb & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, ((rgb >> 16) & 0xFF) / 255.0f);
        glBegin(GL_POLYGON);
        for (std::uint16_t k = 0; k < 4; ++k) {
            AcGePoint3d v;
            face->getVertexAt(k, v);
            glVertex3d(v.x, v.y, v.z);
        }
        glEnd();
    }

    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_NORMALIZE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
}

// ---- The commands ----------------------------------------------------------------------------

void PAINTWORK() {
    ads_point eye_pick, target_pick;
    if (acedGetPoint(nullptr, L"\n初始观察位置: ", eye_pick) != RTNORM) return;
    if (acedGetPoint(eye_pick, L"\n初始观察方向: ", target_pick) != RTNORM) return;
    const TADSGePoint3d eye = view_point(eye_pick), target = view_point(target_pick);

    // The selection comes before any window is made or shown, so that Escape there shows nothing.
    AcDbVoidPtrArray model;
    if (!select_model(model)) return;

    if (!g_view) {
        auto* view = new CRenderViewDlg(acedGetAcadFrame());
        BOOL made = FALSE;
        {
            ui::ResourceModule& own = paintwork::resources();
            add_render_view_template(own);
            ui::ResourceScope scope(own);
            g_view = view;   // from here a destroyed window deletes the object itself
            made = view->Create(acedGetAcadFrame());
        }
        if (!made) {
            // Nothing to show; the next run tries again.
            if (g_view == view) {
                g_view = nullptr;
                delete view;
            }
            VskExport::ReleaseEntSet(model);
            return;
        }
    }
    // An existing view takes the points just picked as well.
    g_view->SetViewPoints(eye, target);
    g_view->ShowWindow(SW_SHOW);
    g_view->SetEntities(model);
    model.removeAll();   // the view owns them now: the release below frees nothing
    VskExport::ReleaseEntSet(model);
}

void CloseRenderViewWindow() {
    CRenderViewDlg* view = g_view;
    if (!view) return;
    if (view->GetSafeHwnd())
        view->DestroyWindow();   // deletes the view and forgets it
    if (g_view == view) {
        g_view = nullptr;
        delete view;
    }
}

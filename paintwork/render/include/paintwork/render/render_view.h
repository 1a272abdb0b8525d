#pragma once
// The model view: the command PAINTWORK shows the selected drawing objects as lit, coloured 3D faces
// seen from an eye point toward a target point, in one modeless window per process ("Render",
// template 102) that outlives the command and is refilled by the next run. Eye, target and faces are
// drawn in metres: the picked points and the faces' millimetre coordinates are both divided by 1000.
#include "nexcore/ge_point.h"
#include "platform/gl/wgl.h"
#include "platform/host/dbmain.h"
#include "platform/mfc/ui/dialog.h"

namespace ui { class ResourceModule; }

class CRenderViewDlg : public CDialog {
public:
    enum { IDD = 102 };

    /// Both points (0, 0, 0), no faces, no GL context and no DC yet.
    explicit CRenderViewDlg(CWnd* parent = nullptr);
    ~CRenderViewDlg() override;

    /// Creates the modeless window from template 102 under `parent` (the plug-in's resources must be
    /// current); FALSE when it cannot be made.
    BOOL Create(CWnd* parent);
    /// Deletes the faces held so far and takes over the given ones (AcDbFace and other entities
    /// made outside any database; only faces are drawn); repaints.
    void SetEntities(const AcDbVoidPtrArray& entities);
    /// Eye and target in the view's units (metres); repaints.
    void SetViewPoints(const TADSGePoint3d& eye, const TADSGePoint3d& target);

    const TADSGePoint3d& GetEyePoint() const { return m_eye; }
    const TADSGePoint3d& GetTargetPoint() const { return m_target; }
    int GetEntityCount() const { return m_entities.length(); }
    HGLRC GetGLContext() const { return m_hRC; }

    /// Projection for a client area of `cx` x `cy` pixels: a 45 degree perspective (near 0.1, far
    /// 100000) looking from the eye to the target with the world's z up. Nothing for an empty area
    /// (a minimised window): its aspect has no value. The view's context must be current.
    void SetupProjection(int cx, int cy);
    /// Draws the held faces into the current context.
    void DrawFaces();

protected:
    BOOL OnInitDialog() override;
    void PostNcDestroy() override;
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);

private:
    /// The window DC, its pixel format, the context and the fixed GL state.
    void SetupGL();
    void DeleteEntities();

    TADSGePoint3d m_eye;
    TADSGePoint3d m_target;
    AcDbVoidPtrArray m_entities;
    HGLRC m_hRC = nullptr;
    CDC* m_pDC = nullptr;

    DECLARE_MESSAGE_MAP()
};

/// The command: eye point, target point, a selection, then the view shows the selection's faces.
/// Escape at any of the three questions shows nothing and changes nothing.
void PAINTWORK();
/// Destroys the view window when there is one and forgets it (the plug-in's unload step).
void CloseRenderViewWindow();

namespace paintwork::render {

/// Drawing units (millimetres) in one unit of the view.
inline constexpr double kRenderViewScale = 1000.0;
/// Client size of a new view window in pixels.
inline constexpr int kRenderViewWidth = 640, kRenderViewHeight = 480;

/// The process's view window, null while there is none.
CRenderViewDlg* render_view();
/// Adds template 102 ("Render": a resizable popup window with caption, system menu, minimise and
/// maximise boxes and no controls) to `module` unless it holds it already.
void add_render_view_template(ui::ResourceModule& module);

}  // namespace paintwork::render

#pragma once
// A child window showing a renderer: the GL context on the window's own device context, the camera
// kept in step with the window's size, painting, and the mouse (middle-button pan, left-button
// turn, wheel forward and back) and arrow keys (walk, strafe, turn, climb, look up and down) that
// move the camera. The window does not own its renderer.
#include "insolar/reflection/render.h"
#include "insolar/shell/ui/view_drag.h"

#include "platform/mfc/ui/wnd.h"

class CRenderWnd : public CWnd {
public:
    static constexpr UINT kPanCursor = 1478, kNormalCursor = 1194, kTurnCursor = 159;

    CRenderWnd();
    ~CRenderWnd() override;
    CRenderWnd(const CRenderWnd&) = delete;
    CRenderWnd& operator=(const CRenderWnd&) = delete;

    /// Releases the previous renderer's context, binds `render` and (when not null) creates its
    /// context on the window's device context and sets the camera. Returns the previous renderer.
    TRender* SetRender(TRender* render);
    TRender* GetRender() const { return render_; }
    /// The camera for the client size, and a repaint.
    void UpdateView();
    /// Arrow keys go to the view before a parent dialog moves the focus with them.
    BOOL PreTranslateMessage(MSG* msg) override;

    bool Panning() const { return panning_; }
    bool Turning() const { return turning_; }

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMButtonDown(UINT flags, CPoint point);
    afx_msg void OnMButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hit_test, UINT message);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()

private:
    /// Makes the renderer's context current on the window's DC when another one is.
    bool make_current();
    void move_camera(const TADSGePoint3d& eye, const TADSGePoint3d& target);
    view_walk::DragState drag() {
        return {turning_, panning_, last_, press_, turn_cursor_, pan_cursor_, normal_cursor_};
    }

    TRender* render_ = nullptr;   // not owned
    CDC* dc_ = nullptr;           // the window's own, held while it lives
    HCURSOR pan_cursor_ = nullptr, normal_cursor_ = nullptr, turn_cursor_ = nullptr;
    bool panning_ = false, turning_ = false;
    POINT last_{0, 0}, press_{0, 0};
};

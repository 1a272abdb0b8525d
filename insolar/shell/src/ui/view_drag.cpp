// Button presses and releases of the 3D views' turn and pan drags.
#include "insolar/shell/ui/view_drag.h"

namespace view_walk {

namespace {

/// The view takes the focus and, when it then holds it, the mouse. False when it does not hold it.
bool take_mouse(CWnd& view) {
    view.SetFocus();
    if (CWnd::GetFocus() != &view) return false;
    view.SetCapture();
    return true;
}

}  // namespace

void TurnPress(CWnd& view, const DragState& drag, CPoint point) {
    if (!take_mouse(view)) return;
    drag.turning = true;
    ::SetCursor(drag.turn_cursor);
    drag.last = drag.press = point;
}

void TurnRelease(CWnd& view, const DragState& drag) {
    if (CWnd::GetFocus() != &view) return;
    ::ReleaseCapture();
    drag.turning = false;
    ::SetCursor(drag.idle_cursor);
}

void PanPress(CWnd& view, const DragState& drag, CPoint point) {
    if (!take_mouse(view)) return;
    drag.panning = true;
    ::SetCursor(drag.pan_cursor);
    drag.last = point;
}

void PanRelease(CWnd& view, const DragState& drag) {
    if (CWnd::GetFocus() != &view) return;
    drag.panning = false;
    ::SetCursor(drag.idle_cursor);
    ::ReleaseCapture();
}

}  // namespace view_walk

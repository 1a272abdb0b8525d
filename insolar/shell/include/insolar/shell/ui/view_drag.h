#pragma once
// The mouse-button half of walking a 3D view (view_walk.h has the camera moves): a left-button
// drag turns the view, a middle-button drag pans it. Each view keeps its own drag fields; the
// handlers here run after the view's base handler and work on those fields.
#include "platform/mfc/ui/wnd.h"

namespace view_walk {

/// A view's drag fields and cursors, by reference to the view's own.
struct DragState {
    bool& turning;    ///< a left-button drag runs
    bool& panning;    ///< a middle-button drag runs
    POINT& last;      ///< the mouse at the last step of a drag
    POINT& press;     ///< the mouse where the left button went down
    HCURSOR turn_cursor, pan_cursor, idle_cursor;
};

/// Left button down: the view takes the focus; when it holds it afterwards, it captures the mouse,
/// starts turning, shows the turn cursor and keeps the point as the pressed and the last one.
void TurnPress(CWnd& view, const DragState& drag, CPoint point);
/// Left button up: when the view holds the focus, it releases the capture, stops turning and shows
/// the idle cursor.
void TurnRelease(CWnd& view, const DragState& drag);
/// Middle button down: as TurnPress, for panning; only the last point is kept.
void PanPress(CWnd& view, const DragState& drag, CPoint point);
/// Middle button up: when the view holds the focus, it stops panning, shows the idle cursor and
/// releases the capture.
void PanRelease(CWnd& view, const DragState& drag);

}  // namespace view_walk

// Splitter bars: limits from the neighbours' minimum sizes, the drag in a loop of its own with an
// inverted rectangle following the mouse, and the layout of the controls on both sides.
#include "paintwork/library/splitters.h"

#include <algorithm>

namespace paintwork {

// Only the left button press is routed here; once the drag starts, the loop in OnLButtonDown takes
// every message itself until the button is released.
BEGIN_MESSAGE_MAP(SplitterBar, CWnd)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

BOOL SplitterBar::Attach(CWnd* parent, UINT id) {
    // The parent is kept for the neighbour lookups and for Relayout. SS_NOTIFY is added because a
    // static control without it lets mouse clicks fall through to its parent, so OnLButtonDown
    // would never run.
    m_pParent = parent;
    if (!SubclassDlgItem(id, parent)) return FALSE;
    ModifyStyle(0, SS_NOTIFY);
    return TRUE;
}

// Fills `out` in screen coordinates. Returns false when there is no parent or the parent has no
// child with that id, and the callers then skip that id.
bool SplitterBar::control_rect(DWORD id, CRect& out) const {
    CWnd* control = m_pParent ? m_pParent->GetDlgItem(static_cast<int>(id)) : nullptr;
    if (!control) return false;
    control->GetWindowRect(&out);
    return true;
}

void SplitterBar::Relayout() {
    if (!m_pParent || !m_hWnd) return;
    CRect bar;
    GetWindowRect(&bar);
    m_pParent->ScreenToClient(&bar);
    // Only the edge facing the bar moves, leaving a one-pixel gap. With a vertical bar at client x
    // 100..105, controls before it end at right 99 and controls after it start at left 106.
    auto place = [&](const CDWordArray& ids, bool before) {
        for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
            CWnd* control = m_pParent->GetDlgItem(static_cast<int>(ids[i]));
            if (!control) continue;
            CRect r;
            control->GetWindowRect(&r);
            m_pParent->ScreenToClient(&r);
            if (vertical_) (before ? r.right : r.left) = before ? bar.left - 1 : bar.right + 1;
            else (before ? r.bottom : r.top) = before ? bar.top - 1 : bar.bottom + 1;
            control->MoveWindow(&r, /*repaint=*/FALSE);
        }
    };
    place(m_aBefore, true);
    place(m_aAfter, false);
    // The controls were moved without repainting, so the whole parent is repainted once here.
    m_pParent->Invalidate(TRUE);
}

void SplitterBar::OnLButtonDown(UINT, CPoint point) {
    // Nothing starts while any window holds the mouse capture, which includes a drag that is
    // already running.
    if (CWnd::GetCapture() || !m_pParent) return;
    // The limits of the bar's edges (screen): the parent's client area and each neighbour keep
    // their minimum sizes.
    CRect parent;
    m_pParent->GetClientRect(&parent);
    m_pParent->ClientToScreen(&parent);
    // For example, take a parent client area spanning screen x 0..400 with both minimums at 10.
    // That gives lower 10 and upper 390, and a control before the bar whose left is 50 raises
    // lower to 60. Lower bounds the bar's left edge and upper bounds its right edge.
    int lower = (vertical_ ? parent.left : parent.top) + m_nMinBefore;
    int upper = (vertical_ ? parent.right : parent.bottom) - m_nMinAfter;
    CRect r;
    for (INT_PTR i = 0; i < m_aBefore.GetSize(); ++i)
        if (control_rect(m_aBefore[i], r)) lower = std::max(lower, static_cast<int>(vertical_ ? r.left : r.top) + m_nMinBefore);
    for (INT_PTR i = 0; i < m_aAfter.GetSize(); ++i)
        if (control_rect(m_aAfter[i], r)) upper = std::min(upper, static_cast<int>(vertical_ ? r.right : r.bottom) - m_nMinAfter);
    if (lower >= upper) return;  // no room to move

    CRect bar;
    GetWindowRect(&bar);
    CPoint cursor = point;
    ClientToScreen(&cursor);
    // The cursor may go only where the bar stays within the limits.
    CRect clip = bar;
    if (vertical_) {
        // The cursor keeps its offset from the bar's edge. With bar.left 100, the cursor at 102
        // and lower 60, clip.left is 62, so the furthest the cursor can go puts the bar's left at
        // 60. The +1 is there because ClipCursor excludes the right and bottom edges.
        clip.left = cursor.x + (lower - bar.left);
        clip.right = cursor.x + (upper - bar.right) + 1;
    } else {
        clip.top = cursor.y + (lower - bar.top);
        clip.bottom = cursor.y + (upper - bar.bottom) + 1;
    }
    ::ClipCursor(&clip);
    SetCapture();

    // DrawDragRect inverts pixels, so drawing the same rectangle a second time restores the
    // screen; each move erases `last` and draws `now` in one call.
    CDC* dc = m_pParent->GetDC();
    CRect shown = bar;
    m_pParent->ScreenToClient(&shown);
    const CSize frame(bar.Width(), bar.Height());
    dc->DrawDragRect(&shown, frame, nullptr, frame);
    CRect last = shown;
    int shift = 0;
    // The loop pumps messages by itself. Capture is checked both before and after GetMessage
    // because another window may take it at any time, and that ends the drag.
    for (;;) {
        if (CWnd::GetCapture() != this) break;
        MSG msg;
        if (!::GetMessage(&msg, nullptr, 0, 0)) break;
        if (CWnd::GetCapture() != this) break;
        if (msg.message == WM_KEYDOWN) {
            if (msg.wParam == VK_ESCAPE) break;
            continue;  // other keys are ignored
        }
        if (msg.message == WM_KEYUP || msg.message == WM_CHAR) continue;
        if (msg.message == WM_MOUSEMOVE) {
            // The position is relative to this bar's client area because the bar holds the
            // capture. The short casts keep positions left of or above the bar negative, and the
            // shift is measured from the press point.
            const CPoint at(static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam)));
            shift = vertical_ ? at.x - point.x : at.y - point.y;
            CRect now = shown;
            if (vertical_) now.OffsetRect(shift, 0);
            else now.OffsetRect(0, shift);
            dc->DrawDragRect(&now, frame, &last, frame);
            last = now;
            continue;
        }
        // The button release or a right click ends the loop. Any other message is dispatched so
        // that painting and timers keep working during the drag.
        if (msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONDOWN) break;
        ::DispatchMessage(&msg);
    }
    const CSize none(0, 0);
    // Drawing a zero-width frame over `last` while erasing `last` with the full frame wipes the
    // final inverted rectangle from the screen.
    dc->DrawDragRect(&last, none, &last, frame);
    m_pParent->ReleaseDC(dc);
    if (CWnd::GetCapture() == this) ::ReleaseCapture();
    ::ClipCursor(nullptr);

    // A click without movement moves nothing and sends no notification.
    if (shift == 0) return;
    MoveWindow(&last, /*repaint=*/TRUE);
    Relayout();
    // WPARAM carries the signed shift in pixels and LPARAM carries the bar's control id.
    m_pParent->SendMessage(WM_SPLITTER_MOVED, static_cast<WPARAM>(static_cast<INT_PTR>(shift)),
                           static_cast<LPARAM>(GetDlgCtrlID()));
}

}  // namespace paintwork

BOOL CVertSplitter::Attach(CWnd* parent, UINT id) {
    if (!SplitterBar::Attach(parent, id)) return FALSE;
    // Vertical bars keep at least 10 pixels for the parent edge and the controls on either side.
    SetMinSizes(10, 10);
    return TRUE;
}

BEGIN_MESSAGE_MAP(CHorzSplitter, paintwork::SplitterBar)
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

BOOL CHorzSplitter::OnSetCursor(CWnd*, UINT, UINT) {
    ::SetCursor(::LoadCursor(nullptr, IDC_SIZENS));
    // Returning TRUE keeps the default handling from setting its own cursor over the one just set.
    return TRUE;
}

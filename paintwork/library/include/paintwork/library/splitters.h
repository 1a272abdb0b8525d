#pragma once
// Splitter bars: a static control of a dialog template turned into a bar that the user drags to
// share space between the controls on its two sides. After a drag that moved it, the bar lays the
// controls out again and sends its parent WM_SPLITTER_MOVED.
#include "platform/mfc/collections.h"
#include "platform/mfc/ui/wnd.h"

/// Sent to the parent after a drag moved a bar: wParam the distance (pixels, signed), lParam the
/// bar's control id.
inline constexpr UINT WM_SPLITTER_MOVED = WM_USER + 1000;

namespace paintwork {

/// What both bars share: the controls on either side, their minimum sizes and the drag, along x
/// for a vertical bar and along y for a horizontal one.
class SplitterBar : public CWnd {
public:
    using CWnd::Attach;
    /// Remembers the parent, subclasses its control `id` and lets it take mouse input (SS_NOTIFY).
    BOOL Attach(CWnd* parent, UINT id);
    void AddBefore(UINT id) { m_aBefore.Add(id); }
    void AddAfter(UINT id) { m_aAfter.Add(id); }
    void SetMinSizes(int before, int after) {
        m_nMinBefore = before;
        m_nMinAfter = after;
    }
    /// Fits the controls on both sides to the bar's place: those before end one pixel before it,
    /// those after begin one pixel after it. The parent is repainted.
    void Relayout();

protected:
    explicit SplitterBar(bool vertical) : vertical_(vertical) {}
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

protected:
    CWnd* m_pParent = nullptr;
    CDWordArray m_aBefore;
    CDWordArray m_aAfter;
    int m_nMinBefore = 0;
    int m_nMinAfter = 0;

private:
    /// The screen rectangle of the parent's control `id`; false when it has none.
    bool control_rect(DWORD id, CRect& out) const;
    bool vertical_;
};

}  // namespace paintwork

/// A vertical bar: controls to its left and right; both minimum sizes are 10 once attached.
class CVertSplitter : public paintwork::SplitterBar {
public:
    CVertSplitter() : SplitterBar(/*vertical=*/true) {}
    using SplitterBar::Attach;
    BOOL Attach(CWnd* parent, UINT id);
    const char* ui_kind() const override { return "vsplitter"; }
};

/// A horizontal bar: controls above and below it; it shows the north-south sizing cursor.
class CHorzSplitter : public paintwork::SplitterBar {
public:
    CHorzSplitter() : SplitterBar(/*vertical=*/false) {}
    const char* ui_kind() const override { return "hsplitter"; }

protected:
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hit_test, UINT message);
    DECLARE_MESSAGE_MAP()
};

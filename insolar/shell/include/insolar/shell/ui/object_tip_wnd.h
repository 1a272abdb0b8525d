#pragma once
// The tip window that follows the cursor over the drawing: a small child of the main frame listing
// name/value rows in two columns (names right-aligned, values left-aligned, a dotted line between)
// in the menu font on the tooltip colours. Headless, it also prints its rows on the command line.
#include "nexcore/drawing.h"
#include "nexcore/tdptrlist.h"

#include "platform/host/gegeom.h"
#include "platform/mfc/ui/wnd.h"

#include <memory>

class CObjectTipWnd : public CWnd {
    DECLARE_DYNAMIC(CObjectTipWnd)
public:
    /// No font yet and an empty list that owns its units.
    CObjectTipWnd();

    /// Takes over the units of `units` (that list stops owning them), measures them with the menu
    /// font (each column at most kMaxColumnWidth pixels) and creates the window at (x, y) in the
    /// client coordinates of the main frame, moved up and left so that it stays inside that client
    /// area. With a host release after 16.11 it repaints once kRepaintMs after. Returns the result
    /// of the window's creation; FALSE, creating nothing, for an empty list.
    virtual BOOL CreateTip(TDPtrList<TObjInfoUnit>& units, int x, int y);

    /// Widest a column may be (pixels).
    static constexpr int kMaxColumnWidth = 300;
    /// Timer of the one repaint after creation, and its delay.
    static constexpr UINT_PTR kRepaintTimer = 1;
    static constexpr UINT kRepaintMs = 200;

    // Measures of the rows (pixels), read by the tests.
    int NameWidth() const { return m_nNameWidth; }
    int ValueWidth() const { return m_nValueWidth; }
    int RowHeight() const { return m_nNameHeight > m_nValueHeight ? m_nNameHeight : m_nValueHeight; }

protected:
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR id);

    CFont m_Font;
    int m_nNameWidth = 0;
    int m_nNameHeight = 0;
    int m_nValueWidth = 0;
    int m_nValueHeight = 0;
    TDPtrList<TObjInfoUnit> m_InfoList{1};

    DECLARE_MESSAGE_MAP()
};

/// Puts a new tip of `units` beside the world point `at`, in place of the one `tip` holds (whose
/// window is destroyed): the point's pixel in the current viewport (CVPORT, 2 when it cannot be
/// read) is taken from the drawing view's client area into the main frame's and moved `offset`
/// pixels right and down. When the point has no pixel, the old tip stays and nothing is made.
void ReplaceTipAt(std::unique_ptr<CObjectTipWnd>& tip, TDPtrList<TObjInfoUnit>& units, const AcGePoint3d& at,
                  int offset);

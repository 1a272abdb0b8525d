#pragma once
// Frame windows and their control bars: the host's main frame with its status-bar text and the
// control bars it shows, hides and docks. The headless frame has no docking sites: a docked bar
// keeps the place it was created at, and the edge it is docked at is remembered.
#include "platform/mfc/ui/wnd.h"

#include <string>

/// Edges a control bar may dock at (its docking style).
inline constexpr DWORD CBRS_ALIGN_LEFT = 0x1000, CBRS_ALIGN_TOP = 0x2000, CBRS_ALIGN_RIGHT = 0x4000,
                       CBRS_ALIGN_BOTTOM = 0x8000, CBRS_ALIGN_ANY = 0xF000;
/// The frame's dock bars, one per edge.
inline constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B, AFX_IDW_DOCKBAR_LEFT = 0xE81C, AFX_IDW_DOCKBAR_RIGHT = 0xE81D,
                      AFX_IDW_DOCKBAR_BOTTOM = 0xE81E;

class CFrameWnd;

/// A window that docks at an edge of its frame.
class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    /// The edges it may dock at (CBRS_ALIGN_*).
    void EnableDocking(DWORD style) { m_dwDockStyle = style & CBRS_ALIGN_ANY; }
    DWORD GetDockStyle() const { return m_dwDockStyle; }
    /// Our own: the dock bar id of the edge it is docked at, 0 while it floats.
    UINT docked_at() const { return m_nDockedAt; }
    BOOL IsVisible() const { return IsWindowVisible(); }

    CFrameWnd* m_pDockSite = nullptr;

protected:
    friend class CFrameWnd;
    DWORD m_dwDockStyle = 0;
    UINT m_nDockedAt = 0;
};

/// A frame window: status-bar text and control bars.
class CFrameWnd : public CWnd {
    DECLARE_DYNAMIC(CFrameWnd)
public:
    /// Shows `text` in the status bar; null or empty clears it. The driver prints each new text
    /// ("Status bar: TEXT") and a clearing of a shown one ("Status bar cleared.").
    void SetMessageText(LPCTSTR text);
    /// Our own: the text the status bar shows (empty when cleared).
    const std::wstring& message_text() const { return m_strMessage; }

    /// Shows or hides `bar`; `delay` makes no difference headless. A shown bar takes the driver's
    /// panel lines (it is printed as a panel is).
    void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
    /// Docks `bar` at the edge `dock_bar_id` (0: the first edge its style allows, left first). An
    /// edge the bar's style does not allow is refused and the bar stays as it was.
    void DockControlBar(CControlBar* bar, UINT dock_bar_id = 0, LPCRECT rect = nullptr);
    /// The edges bars may dock at.
    void EnableDocking(DWORD style) { m_dwDockStyle = style & CBRS_ALIGN_ANY; }
    /// Lays out the frame's bars: nothing moves headless.
    void RecalcLayout(BOOL notify = TRUE) { (void)notify; }

private:
    std::wstring m_strMessage;
    DWORD m_dwDockStyle = CBRS_ALIGN_ANY;
};

/// The frame of a multiple-document application (the host's main frame).
class CMDIFrameWnd : public CFrameWnd {};

namespace ui {
/// The host's main frame as a frame window (the same window as main_frame()).
CMDIFrameWnd* main_frame_window();
}  // namespace ui

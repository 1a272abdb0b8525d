// The cursor tip window: layout from the measured rows, its one delayed repaint and its picture.
#include "insolar/shell/ui/object_tip_wnd.h"

#include "nexcore/kernel_globals.h"

#include "platform/host/aced.h"
#include "platform/host/dwgview.h"
#include "platform/mfc/ui/driver.h"

#include <algorithm>

namespace {
/// Releases after this one paint the tip once more after creation.
constexpr double kLastReleaseWithoutRepaint = 16.11;
}  // namespace

IMPLEMENT_DYNAMIC(CObjectTipWnd, CWnd)

BEGIN_MESSAGE_MAP(CObjectTipWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CObjectTipWnd::CObjectTipWnd() = default;

// An empty list returns FALSE before any font or window is made. Otherwise the tip measures every
// row in the menu font on the main frame's DC, sizes its two columns and keeps itself inside the
// frame. It then echoes the rows to the command line and creates itself as a visible child of the
// frame.
BOOL CObjectTipWnd::CreateTip(TDPtrList<TObjInfoUnit>& units, int x, int y) {
    if (units.Length() == 0) return FALSE;
    NONCLIENTMETRICSW metrics;
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    m_Font.CreateFontIndirectW(&metrics.lfMenuFont);

    CWnd* frame = AfxGetMainWnd();
    CDC* dc = frame->GetDC();
    CFont* old_font = dc->SelectObject(&m_Font);
    units.owns = 0;
    // Reset lets a repeated CreateTip start from an empty list.
    m_InfoList.Reset();
    for (int i = 0; i < units.Length(); ++i) m_InfoList.Append(units[i]);

    m_nNameWidth = m_nNameHeight = m_nValueWidth = m_nValueHeight = 0;
    for (int i = 0; i < m_InfoList.Length(); ++i) {
        const TObjInfoUnit* unit = m_InfoList[i];
        // A null entry adds no width, but it still gets a row in the height below and an empty row
        // in OnPaint.
        if (!unit) continue;
        SIZE name{}, value{};
        GetTextExtentPoint32W(dc->GetSafeHdc(), unit->m_sName, unit->m_sName.GetLength(), &name);
        GetTextExtentPoint32W(dc->GetSafeHdc(), unit->m_sValue, unit->m_sValue.GetLength(), &value);
        m_nNameWidth = std::max<int>(m_nNameWidth, name.cx);
        m_nNameHeight = std::max<int>(m_nNameHeight, name.cy);
        m_nValueWidth = std::max<int>(m_nValueWidth, value.cx);
        m_nValueHeight = std::max<int>(m_nValueHeight, value.cy);
    }
    dc->SelectObject(old_font);
    frame->ReleaseDC(dc);
    // Both columns are capped at kMaxColumnWidth; DrawText clips longer text to its column
    // rectangle.
    m_nNameWidth = std::min(m_nNameWidth, kMaxColumnWidth);
    m_nValueWidth = std::min(m_nValueWidth, kMaxColumnWidth);

    const int row = RowHeight();
    // The width is 4 before the names, the name column, 8 up to the value column, the value column
    // and 4 after: name+value+16 in all.
    const int width = m_nNameWidth + m_nValueWidth + 16;
    // Each row gets 4 pixels above it and one extra 4 closes the bottom: three rows of 16 give 64.
    const int height = (row + 4) * m_InfoList.Length() + 4;
    CRect client;
    frame->GetClientRect(&client);
    CRect rect(x, y, x + width, y + height);
    // The tip is moved up and left rather than shrunk; only the bottom and right edges are tested.
    if (rect.bottom > client.bottom) rect.OffsetRect(0, client.bottom - rect.bottom);
    if (rect.right > client.right) rect.OffsetRect(client.right - rect.right, 0);

    // Headless, the command line is where the user reads the tip. It ends its line, so that what
    // comes next (the echo of the next input) starts a line of its own.
    for (int i = 0; i < m_InfoList.Length(); ++i)
        if (const TObjInfoUnit* unit = m_InfoList[i])
            acutPrintf(L"\n%s: %s", static_cast<const wchar_t*>(unit->m_sName), static_cast<const wchar_t*>(unit->m_sValue));
    acutPrintf(L"\n");

    BOOL created = Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, frame, 0);
    // The repaint timer is set only after a successful Create.
    if (created && VskGeLib::g_nAcadVer > kLastReleaseWithoutRepaint) SetTimer(kRepaintTimer, kRepaintMs, nullptr);
    return created;
}

void CObjectTipWnd::OnTimer(UINT_PTR id) {
    CWnd::OnTimer(id);
    // The timer is killed on its first tick, so the tip is repainted once.
    KillTimer(kRepaintTimer);
    Invalidate();
}

void CObjectTipWnd::OnPaint() {
    CPaintDC dc(this);
    // The CPaintDC still validates the area, so an empty tip paints nothing and isn't asked again.
    if (m_InfoList.Length() == 0) return;
    CFont* old_font = dc.SelectObject(&m_Font);
    CRect client;
    GetClientRect(&client);
    CBrush background(GetSysColor(COLOR_INFOBK));
    CBrush* old_brush = dc.SelectObject(&background);
    // Rectangle fills with the selected info brush and outlines with the DC's current pen;
    // FrameRect then draws the black border over that outline.
    dc.Rectangle(0, 0, client.right, client.bottom);
    CBrush black(RGB(0, 0, 0));
    dc.FrameRect(&client, &black);

    CPen dotted(PS_DOT, 1, RGB(0, 0, 0));
    CPen* old_pen = dc.SelectObject(&dotted);
    // The dotted line at name+8 lies between the end of the name column (name+4) and the start of
    // the value column (name+12).
    dc.MoveTo(m_nNameWidth + 8, client.top);
    dc.LineTo(m_nNameWidth + 8, client.bottom);

    dc.SetTextColor(GetSysColor(COLOR_INFOTEXT));
    dc.SetBkColor(GetSysColor(COLOR_INFOBK));
    const int row = RowHeight();
    int y = 0;
    for (int i = 0; i < m_InfoList.Length(); ++i) {
        const TObjInfoUnit* unit = m_InfoList[i];
        y += 4;
        if (unit) {
            CRect name(4, y, m_nNameWidth + 4, y + row);
            dc.DrawText(unit->m_sName, unit->m_sName.GetLength(), &name, DT_RIGHT);
            CRect value(m_nNameWidth + 12, y, m_nNameWidth + m_nValueWidth + 12, y + row);
            dc.DrawText(unit->m_sValue, unit->m_sValue.GetLength(), &value, DT_LEFT);
        }
        y += row;
    }
    dc.SelectObject(old_pen);
    dc.SelectObject(old_brush);
    dc.SelectObject(old_font);
}

// Converts a world point to a pixel in the current viewport, then to screen coordinates and then
// to the host frame's client coordinates. It destroys any old tip and opens a new one offset from
// that spot.
void ReplaceTipAt(std::unique_ptr<CObjectTipWnd>& tip, TDPtrList<TObjInfoUnit>& units, const AcGePoint3d& at,
                  int offset) {
    CPoint pixel;
    resbuf rb{};
    // CVPORT is used when it reads as a short; otherwise viewport 2.
    const int viewport = acedGetVar(L"CVPORT", &rb) == RTNORM && rb.restype == RTSHORT ? rb.resval.rint : 2;
    // If the point can't be converted, the function returns before the old tip is touched.
    if (!acedCoordFromWorldToPixel(viewport, at, pixel)) return;
    acedGetAcadDwgView()->ClientToScreen(&pixel);
    acedGetAcadFrame()->ScreenToClient(&pixel);
    if (tip) {
        // The old window goes before the new one is made, so one tip is shown at a time.
        tip->DestroyWindow();
        tip.reset();
    }
    tip = std::make_unique<CObjectTipWnd>();
    tip->CreateTip(units, pixel.x + offset, pixel.y + offset);
}

// The colour and number controls of the material dialogs: text formats of the colour edit, the
// spins' steps in their buddy edits, the gradient slider's painting, mouse and keys, the colour box.
#include "paintwork/library/color_controls.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <limits>
#include <string>

#include "platform/strfmt.h"
#include "platform/win/codepage.h"

namespace {

/// The integer at the start of `text` as atoi reads it: 0 for a text that is no number.
int leading_int(const std::wstring& text) {
    const long long v = std::wcstoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

/// The number at the start of `text` as atof reads it: 0 for a text that is no number.
double leading_double(const std::wstring& text) { return std::wcstod(text.c_str(), nullptr); }

std::wstring text_of(const CWnd& wnd) {
    CString text;
    wnd.GetWindowText(text);
    return std::wstring(text.GetString());
}

std::wstring format(const wchar_t* pattern, double v) {
    wchar_t buffer[64];
    std::swprintf(buffer, 64, pattern, v);
    return buffer;
}

/// One colour component shown as a fraction: 0.003921569 is 1/255, 0.00005 rounds the fourth decimal.
constexpr double kByteToFraction = 0.003921569;
constexpr double kFractionRounding = 0.00005;

/// Height of the marker strip under the slider's gradient (pixels).
constexpr int kMarkerStrip = 8;

}  // namespace

// ---- CColorValueEdit

void CColorValueEdit::SetValue(int v) {
    if (m_nMode == kColorModeByte || m_nMode == kColorModeInteger) SetWindowText(std::to_wstring(v).c_str());
    else if (m_nMode == kColorModeFraction) SetWindowText(format(L"%.3f", v * kByteToFraction + kFractionRounding).c_str());
    else SetWindowText(L"");
}

int CColorValueEdit::GetValue() const {
    const std::wstring text = text_of(*this);
    if (m_nMode == kColorModeByte || m_nMode == kColorModeInteger) return leading_int(text);
    if (m_nMode == kColorModeFraction) {
        const double v = leading_double(text) * 255.0;
        // Truncated toward zero; a value beyond int gives its end rather than undefined behaviour.
        return static_cast<int>(std::clamp(v, static_cast<double>(std::numeric_limits<int>::min()),
                                           static_cast<double>(std::numeric_limits<int>::max())));
    }
    return 0;
}

// ---- CColorSpin

BEGIN_MESSAGE_MAP(CColorSpin, CSpinButtonCtrl)
    ON_NOTIFY_REFLECT(UDN_DELTAPOS, &CColorSpin::OnDeltaPos)
END_MESSAGE_MAP()

void CColorSpin::OnDeltaPos(NMHDR* header, LRESULT* result) {
    *result = 0;  // the spin's own position moves as well
    const int delta = reinterpret_cast<NMUPDOWN*>(header)->iDelta;
    CWnd* buddy = GetBuddy();
    if (!buddy) return;
    const std::wstring text = text_of(*buddy);
    int lower = 0, upper = 0;
    GetRange(lower, upper);
    const double step = lower < upper ? 1.0 / (upper - lower) : 0.1;
    std::wstring shown = text;
    if (m_nMode == kColorModeByte || m_nMode == kColorModeInteger) {
        long long v = static_cast<long long>(leading_int(text)) + delta;
        if (v < lower) v = lower;
        if (v > upper) v = upper;
        shown = std::to_wstring(v);
    } else if (m_nMode == kColorModeFraction) {
        double v = leading_double(text) + delta * step;
        if (v < step * lower) v = step * lower;
        if (v > step * upper) v = step * upper;
        shown = format(L"%.4f", v);
    }
    buddy->SetWindowText(shown.c_str());
}

// ---- CFactorSpin

BEGIN_MESSAGE_MAP(CFactorSpin, CSpinButtonCtrl)
    ON_NOTIFY_REFLECT(UDN_DELTAPOS, &CFactorSpin::OnDeltaPos)
END_MESSAGE_MAP()

void CFactorSpin::SetDigits(int n) {
    if (n > 0 && n < 10) m_nDigits = n;
}

void CFactorSpin::SetRealRange(double minimum, double maximum) {
    if (maximum > minimum) {
        m_dMin = minimum;
        m_dMax = maximum;
    }
}

void CFactorSpin::OnDeltaPos(NMHDR* header, LRESULT* result) {
    *result = 0;
    const int delta = reinterpret_cast<NMUPDOWN*>(header)->iDelta;
    CWnd* buddy = GetBuddy();
    if (!buddy) return;
    int lower = 0, upper = 0;
    GetRange(lower, upper);
    if (upper - lower <= 0) return;
    const double step = 1.0 / (upper - lower);
    double v = leading_double(text_of(*buddy)) + delta * step;
    v = std::clamp(v, m_dMin, m_dMax);
    const std::wstring pattern = L"%." + std::to_wstring(m_nDigits) + L"f";
    buddy->SetWindowText(format(pattern.c_str(), v).c_str());
}

// ---- CColorSlider

int CColorSlider::s_nNotify = 1;

BEGIN_MESSAGE_MAP(CColorSlider, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_KEYDOWN()
    ON_MESSAGE(WM_CAPTURECHANGED, &CColorSlider::OnCaptureChanged)
END_MESSAGE_MAP()

int CColorSlider::width() const {
    CRect r;
    GetWindowRect(&r);
    return r.Width();
}

void CColorSlider::SetChannel(WORD shift) {
    m_nShift = shift;
    if (m_hWnd) Invalidate();
}

void CColorSlider::SetRange(int minimum, int maximum) {
    m_nMin = minimum;
    m_nMax = maximum;
    if (m_hWnd) Invalidate();
}

void CColorSlider::SetValue(unsigned v) {
    const long long span = static_cast<long long>(m_nMax) - m_nMin;
    const int w = width();
    long long pos = span == 0 ? 0 : static_cast<long long>(v) * std::max(w - 1, 0) / span;
    // A value beyond the range stays on the last pixel instead of leaving the slider.
    m_nPos = static_cast<int>(std::clamp<long long>(pos, 0, std::max(w - 1, 0)));
    if (m_hWnd) Invalidate();
}

unsigned CColorSlider::GetValue() const {
    const int w = width();
    if (w <= 1) return 0;
    return static_cast<unsigned>(m_nMax - m_nMin) * static_cast<unsigned>(m_nPos) / static_cast<unsigned>(w - 1);
}

void CColorSlider::move_to(int x) {
    CRect client;
    GetClientRect(&client);
    x = std::clamp(x, static_cast<int>(client.left), std::max(static_cast<int>(client.right) - 1, static_cast<int>(client.left)));
    const int pos = x - client.left;
    if (pos == m_nPos) return;
    m_nPos = pos;
    Invalidate();
    if (s_nNotify == 1)
        if (CWnd* parent = GetParent()) parent->PostMessage(WM_COLORSLIDER_CHANGED, static_cast<WPARAM>(GetDlgCtrlID()), 0);
}

void CColorSlider::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The marker: a small upward arrow in the strip below the gradient, blue while focused.
    const int x = client.left + m_nPos;
    const int y = client.bottom - kMarkerStrip;
    CPen pen(PS_SOLID, 1, CWnd::GetFocus() == this ? RGB(0, 0, 0xFF) : RGB(0, 0, 0));
    CPen* old_pen = dc.SelectObject(&pen);
    const int rows[][2] = {{0, 0}, {1, 2}, {-1, 2}, {2, 3}, {-2, 3}};
    for (const auto& r : rows) {
        dc.MoveTo(x + r[0], y + r[1]);
        dc.LineTo(x + r[0], y + kMarkerStrip);
    }
    dc.SelectObject(old_pen);
    // The gradient: its top row pixel by pixel, then copied down by doubling.
    CRect area(client.left, client.top, client.right, client.bottom - kMarkerStrip);
    if (area.IsRectEmpty()) return;
    dc.IntersectClipRect(&area);
    const int w = client.Width();
    const long long span = static_cast<long long>(m_nMax) - m_nMin;
    for (int i = 0; i < w; ++i) {
        const COLORREF step = static_cast<COLORREF>(i * span / w);
        dc.SetPixel(area.left + i, area.top, (step << m_nShift) + m_crBase);
    }
    for (int n = 1; n < area.Height(); n *= 2) dc.BitBlt(area.left, area.top + n, w, n, &dc, area.left, area.top, SRCCOPY);
}

BOOL CColorSlider::OnEraseBkgnd(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(client.left, client.bottom - kMarkerStrip, client.Width(), kMarkerStrip, GetSysColor(COLOR_BTNFACE));
    return TRUE;
}

void CColorSlider::OnLButtonDown(UINT, CPoint point) {
    m_bDragging = 1;
    SetCapture();
    move_to(point.x);
}

void CColorSlider::OnMouseMove(UINT, CPoint point) {
    if (m_bDragging) move_to(point.x);
}

void CColorSlider::OnLButtonUp(UINT, CPoint point) {
    if (!m_bDragging) return;
    ReleaseCapture();
    m_bDragging = 0;
    move_to(point.x);
}

LRESULT CColorSlider::OnCaptureChanged(WPARAM, LPARAM) {
    m_bDragging = 0;
    return 0;
}

void CColorSlider::OnKeyDown(UINT key, UINT, UINT) {
    if (key == VK_LEFT || key == VK_UP) {
        if (m_nPos > 0) --m_nPos;
    } else if (key == VK_RIGHT || key == VK_DOWN) {
        if (m_nPos < width() - 1) ++m_nPos;
    } else {
        return;
    }
    Invalidate();
}

std::optional<std::wstring> CColorSlider::ui_value() const {
    return L"= " + std::to_wstring(GetValue()) + L" [" + std::to_wstring(m_nMin) + L".." + std::to_wstring(m_nMax) + L"]";
}

Result<void> CColorSlider::ui_set_value(const std::wstring& value) {
    std::wstring t = value;
    while (!t.empty() && (t.back() == L' ' || t.back() == L'\t')) t.pop_back();
    wchar_t* end = nullptr;
    const long long v = std::wcstoll(t.c_str(), &end, 10);
    if (t.empty() || !end || *end != L'\0')
        return platform::fail(platform::strf("a colour slider takes a whole number, not \"%s\"", platform::win::narrow(value).c_str()));
    // As the user would: the button goes down on the value's pixel and comes up there. A value
    // outside the range lands on the nearest end, as a drag past the edge does.
    const long long span = static_cast<long long>(m_nMax) - m_nMin;
    const int w = width();
    const long long pixel = span == 0 ? 0 : std::clamp<long long>(v, -1, 1LL << 40) * std::max(w - 1, 0) / span;
    const int x = static_cast<int>(std::clamp<long long>(pixel, -1, w));
    const LPARAM at = static_cast<LPARAM>(MAKELONG(static_cast<WORD>(static_cast<short>(x)), 0));
    SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    if (m_hWnd) SendMessage(WM_LBUTTONUP, 0, at);
    return {};
}

// ---- CColorBox

BEGIN_MESSAGE_MAP(CColorBox, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CColorBox::SetColor(COLORREF colour) {
    m_crColor = colour;
    if (m_hWnd) Invalidate();
}

void CColorBox::GetColor(float& red, float& green, float& blue) const {
    red = std::clamp(GetRValue(m_crColor) / 255.0f, 0.0f, 1.0f);
    green = std::clamp(GetGValue(m_crColor) / 255.0f, 0.0f, 1.0f);
    blue = std::clamp(GetBValue(m_crColor) / 255.0f, 0.0f, 1.0f);
}

void CColorBox::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_crColor);
}

BOOL CColorBox::OnEraseBkgnd(CDC*) { return TRUE; }

std::optional<std::wstring> CColorBox::ui_value() const {
    return platform::win::widen(platform::strf("= RGB(%d,%d,%d)", GetRValue(m_crColor), GetGValue(m_crColor), GetBValue(m_crColor)));
}

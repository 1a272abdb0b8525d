#pragma once
// The colour and number controls of the material dialogs: an edit showing one colour component as
// 0..255 or as a fraction 0..1, spin buttons that step the number in their buddy edit themselves,
// a gradient slider for one colour channel and a box painted in one colour. The dialogs subclass
// controls of their templates with them and read and write them; they hold no material data.
#include "platform/mfc/ui/controls.h"

/// Posted by a colour slider to its parent when the mouse moved it (wParam: the slider's id).
inline constexpr UINT WM_COLORSLIDER_CHANGED = WM_USER + 301;

/// Display modes of the colour edit and the colour spin.
inline constexpr int kColorModeByte = 0;      ///< the component as an integer 0..255
inline constexpr int kColorModeFraction = 1;  ///< the component / 255 with three decimals
inline constexpr int kColorModeInteger = 2;   ///< as kColorModeByte

class CColorValueEdit : public CEdit {
public:
    void SetMode(int mode) { m_nMode = mode; }
    int GetMode() const { return m_nMode; }
    /// Shows `v`: "%d" in modes 0 and 2, v / 255 as "%.3f" in mode 1, nothing in other modes.
    void SetValue(int v);
    /// Reads the text: its integer in modes 0 and 2, its number x 255 truncated in mode 1. A text
    /// that is no number reads as 0; other modes read 0.
    int GetValue() const;

private:
    int m_nMode = kColorModeByte;
};

/// A spin button that steps the colour component in its buddy edit (modes as the colour edit).
/// Each click moves the integer by one within the spin's range, or the fraction by
/// 1 / (upper - lower) within lower..upper times that step. Without a buddy it does nothing.
class CColorSpin : public CSpinButtonCtrl {
public:
    void SetMode(int mode) { m_nMode = mode; }
    int GetMode() const { return m_nMode; }

protected:
    afx_msg void OnDeltaPos(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    int m_nMode = kColorModeByte;
};

/// A spin button that steps a real value in its buddy edit by 1 / (upper - lower) of the spin's
/// range, within the real range, shown with a chosen number of decimals.
class CFactorSpin : public CSpinButtonCtrl {
public:
    /// Taken only when 0 < n < 10.
    void SetDigits(int n);
    int GetDigits() const { return m_nDigits; }
    /// Taken only when maximum > minimum.
    void SetRealRange(double minimum, double maximum);

protected:
    afx_msg void OnDeltaPos(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    int m_nDigits = 2;
    double m_dMin = 0.0;
    double m_dMax = 1.0;
};

/// A horizontal gradient of one colour channel with a marker the user drags. The position is in
/// pixels from the left edge; values map linearly to pixels 0 .. width - 1. The driver sets it
/// with `@ID=VALUE`, as a drag to that value's pixel would.
class CColorSlider : public CWnd {
public:
    /// The process-wide notification switch: while it is 0 no slider notifies its parent.
    static int s_nNotify;

    /// Channel shift: 0 red, 8 green, 16 blue. Repaints.
    void SetChannel(WORD shift);
    /// The colour added to every gradient colour.
    void SetBaseColor(COLORREF base) { m_crBase = base; }
    /// The value range (0..255 at construction).
    void SetRange(int minimum, int maximum);
    /// Moves the marker to v x (width - 1) / (maximum - minimum), kept on the slider; position 0
    /// when minimum and maximum are equal. Repaints; no notification.
    void SetValue(unsigned v);
    /// (maximum - minimum) x position / (width - 1); 0 on a slider one pixel wide.
    unsigned GetValue() const;
    int GetPos() const { return m_nPos; }

    const char* ui_kind() const override { return "colorslider"; }
    std::optional<std::wstring> ui_value() const override;
    Result<void> ui_set_value(const std::wstring& value) override;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg LRESULT OnCaptureChanged(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    /// Moves the marker to client x (kept on the slider); repaints and notifies when it moved.
    void move_to(int x);
    int width() const;

    COLORREF m_crBase = 0;
    int m_nPos = 0;
    int m_nMin = 0;
    int m_nMax = 255;
    WORD m_nShift = 0;
    int m_bDragging = 0;
};

/// A static control painted in one colour.
class CColorBox : public CStatic {
public:
    void SetColor(COLORREF colour);
    COLORREF GetColorRef() const { return m_crColor; }
    /// The red, green and blue bytes / 255.
    void GetColor(float& red, float& green, float& blue) const;

    std::optional<std::wstring> ui_value() const override;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

private:
    COLORREF m_crColor = 0;
};

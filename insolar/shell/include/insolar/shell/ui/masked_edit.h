#pragma once
// Masked single-line edits: the text keeps the length and fixed characters of a mask, the user
// overwrites the placeholders ('_') one character at a time and the caret jumps between them.
// `CSTimeEdit` holds a time of day "hh:mm" within a range, `CSDateEdit` a month and day.
#include "platform/mfc/afx.h"
#include "platform/mfc/ui/controls.h"

#include <cstdint>

class CSEdit : public CEdit {
public:
    CSEdit() = default;
    ~CSEdit() override = default;

    /// Whether `ch` may be typed: any printable character when no allowed set is given.
    virtual BOOL IsValidChar(wchar_t ch);

    int GetSelStart() const;
    /// Selects the first placeholder at or after the selection start (wrapping) and scrolls to it.
    int SelectMaskAtCaret();
    /// Selects the first placeholder after the selection start (wrapping); no scrolling.
    int MoveToNextMask();
    /// Selects the last placeholder before the selection start (wrapping) and scrolls to it.
    int MoveToPrevMask();
    /// Replaces the selection with `ch` and marks the control modified.
    void ReplaceSelChar(wchar_t ch);

    /// The text Backspace restores, position by position.
    CString m_strTemplate;
    /// One character per text position; '_' marks a placeholder.
    CString m_strMask;
    /// The characters that may be typed; empty: every printable character.
    CString m_strValidChars;

protected:
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hit_test, UINT message);
    afx_msg void OnSetFocus(CWnd* old_wnd);
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()

private:
    /// The first placeholder at or after `from`, wrapping to 0 past the end; -1 when the mask has none.
    int find_mask_forward(int from) const;
    bool selection_empty() const;
};

/// A time of day "hh:mm" kept within [start, end], both ends included.
class CSTimeEdit : public CSEdit {
public:
    CSTimeEdit();
    ~CSTimeEdit() override = default;

    /// Typing check of a digit at a text position against the range (not used by the handlers).
    virtual BOOL ValidateChar(wchar_t ch, int pos);

    int GetHour() const;
    int GetMinute() const;
    BOOL SetHour(int hour);
    BOOL SetMinute(int minute);
    /// Refuses (false, nothing changed) unless both times are valid and the start is not after the
    /// end; otherwise stores the range, makes the start the template and moves the shown time into it.
    BOOL SetRange(int start_hour, int start_minute, int end_hour, int end_minute);
    /// Moves the shown time by `minutes`, clamped to the range.
    BOOL AddMinutes(int minutes);
    BOOL IsMinuteInRange(int minute_of_day) const;
    BOOL IsTimeInRange(int hour, int minute) const;
    BOOL IsInRange() const;

    std::int16_t m_nStartHour = 0;
    std::int16_t m_nEndHour = 23;
    std::int16_t m_nStartMinute = 0;
    std::int16_t m_nEndMinute = 59;

private:
    int start_minutes() const { return m_nStartHour * 60 + m_nStartMinute; }
    int end_minutes() const { return m_nEndHour * 60 + m_nEndMinute; }
    /// Writes `value` as two digits at `pos` of the window text and marks the control modified.
    void put_two_digits(int pos, int value);
};

/// A month and day "MM月DD日"; the values are not checked.
class CSDateEdit : public CSEdit {
public:
    CSDateEdit();
    ~CSDateEdit() override = default;

    bool m_bFlag = false;
};

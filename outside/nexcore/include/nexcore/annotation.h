#pragma once
// The kernel's annotation entities: single-line and multiline texts, prompt marks, elevation
// symbols, error marks and composed note blocks. Sizes are paper sizes: they draw multiplied by
// the entity's print scale.
#include "nexcore/entity_base.h"

/// Single-line text (DXF VSK_TEXT). `hmode`/`vmode` are the host's text modes; `position` is
/// the point they refer to.
class TDbText : public TDbEntity {
public:
    ACRX_DECLARE_MEMBERS(TDbText);
    TDbText() = default;
    TDbText(const AcGePoint3d& position, const wchar_t* text, double height, double rotation = 0);

    AcGePoint3d position;
    TWCString text;
    double height = 3.5, rotation = 0, widthFactor = 1.0;
    TWCString style;
    std::int16_t hmode = 0, vmode = 0;

    void SetSubText(const wchar_t* t) override { text = t ? t : L""; }
    bool IsValid() const override { return !text.IsEmpty() && height > 0; }
    int OnExplodeOrDraw(QVGiDrawStreamBase& stream, int mode) const override;

protected:
    void FileFields(TFieldStream& s) override;
    const wchar_t* SubclassName() const override { return L"TDbText"; }
    Acad::ErrorStatus TransformPoints(const AcGeMatrix3d& m) override;
};

/// Multiline text (DXF VSK_MTEXT): lines break at '\n' and wrap at `pageWidth` (0: no wrap);
/// `attachment` 1..9 as the host's (top-left 1 ... bottom-right 9); `lineSpace` is the factor
/// of the line pitch (1.0: 5/3 of the height).
class TDbMText : public TDbEntity {
public:
    ACRX_DECLARE_MEMBERS(TDbMText);
    AcGePoint3d location;
    TWCString contents;
    double height = 3.5, rotation = 0, pageWidth = 0, lineSpace = 1.0;
    TWCString style;
    std::int16_t attachment = 1;

    /// The lines as drawn (after breaks and wrapping).
    std::vector<std::wstring> Lines() const;
    void SetSubText(const wchar_t* t) override { contents = t ? t : L""; }
    int OnExplodeOrDraw(QVGiDrawStreamBase& stream, int mode) const override;

protected:
    void FileFields(TFieldStream& s) override;
    const wchar_t* SubclassName() const override { return L"TDbMText"; }
    Acad::ErrorStatus TransformPoints(const AcGeMatrix3d& m) override;
};

/// A prompt mark (DXF VSK_PROMPTMARK): a circled point with a leader to its note.
class TDbPromptMark : public TDbEntity {
public:
    ACRX_DECLARE_MEMBERS(TDbPromptMark);
    AcGePoint3d position, notePosition;
    TWCString text;
    double size = 2.0, height = 3.5;
    void SetSubText(const wchar_t* t) override { text = t ? t : L""; }
    int OnExplodeOrDraw(QVGiDrawStreamBase& stream, int mode) const override;

protected:
    void FileFields(TFieldStream& s) override;
    const wchar_t* SubclassName() const override { return L"TDbPromptMark"; }
    Acad::ErrorStatus TransformPoints(const AcGeMatrix3d& m) override;
};

/// An elevation symbol (DXF VSK_ELEVATION): a triangle with its apex on `position` and a rule
/// along its top edge on which the label stands. The label is `text` when set, else the value (in
/// metres, `precision` decimals). The rule runs from the triangle's left corner for the text base
/// length, lengthened to the label's width when the label is longer. With the flag kBaseElevation
/// the symbol is turned over: the apex points up at `position` and the rule and label hang below,
/// as a base (underside) elevation is marked.
class TDbSymbElevation : public TDbEntity {
public:
    ACRX_DECLARE_MEMBERS(TDbSymbElevation);
    /// Flag bit of base-elevation labels.
    static constexpr std::int16_t kBaseElevation = 0x20;
    /// Text base length of a new symbol, in millimetres of paper.
    static constexpr double kDefaultTextBaseLen = 20.0;

    AcGePoint3d position;
    double value = 0, height = 3.0;
    std::int16_t precision = 3;
    TWCString prefix;
    /// The label as given; empty: the value is written.
    TWCString text;
    /// Name of the label's text style (empty: the drawing's standard style).
    TWCString style;
    /// Paper length of the rule under the label.
    double textBaseLen = kDefaultTextBaseLen;
    std::int16_t flags = 0;

    /// The value as written ("±0.000" for zero).
    std::wstring ValueText() const;
    /// What the symbol writes: `text` when set, else ValueText.
    std::wstring LabelText() const;
    void SetSubText(const wchar_t* t) override { prefix = t ? t : L""; }
    void SetLocation(const AcGePoint3d& p) { assertWriteEnabled(); position = p; }
    void SetText(const wchar_t* t) { assertWriteEnabled(); text = t ? t : L""; }
    /// The label's text style, kept by name so that it files with the drawing; a null or
    /// unknown id gives the standard style.
    void SetTextStyleId(AcDbObjectId id);
    /// The text base length: `paper` non-zero for millimetres of paper, 0 for drawing units (the
    /// print scale applied).
    void SetTextBaseLen(double length, int paper);
    double GetTextBaseLen(int paper) const;
    /// The text base length a new symbol has, in the same units as GetTextBaseLen.
    double GetDefaultTextBaseLen(int paper) const;
    /// Sets (`on` non-zero) or clears the flag bits `mask`.
    void SetFlag(std::int16_t mask, int on);
    bool HasFlag(std::int16_t mask) const { return (flags & mask) == mask; }
    int OnExplodeOrDraw(QVGiDrawStreamBase& stream, int mode) const override;

protected:
    void FileFields(TFieldStream& s) override;
    const wchar_t* SubclassName() const override { return L"TDbSymbElevation"; }
    Acad::ErrorStatus TransformPoints(const AcGeMatrix3d& m) override;
};

/// An error mark (DXF VSK_ERRORMSG): a red circle on the place of a fault with its message.
class TDbErrorMsg : public TDbEntity {
public:
    ACRX_DECLARE_MEMBERS(TDbErrorMsg);
    AcGePoint3d position;
    TWCString message;
    double radius = 5.0, height = 3.5;
    void SetSubText(const wchar_t* t) override { message = t ? t : L""; }
    int OnExplodeOrDraw(QVGiDrawStreamBase& stream, int mode) const override;

protected:
    void FileFields(TFieldStream& s) override;
    const wchar_t* SubclassName() const override { return L"TDbErrorMsg"; }
    Acad::ErrorStatus TransformPoints(const AcGeMatrix3d& m) override;
};

/// A composed note block (DXF VSK_COMPOSING): rows of text from `position` (top left) down,
/// in a frame when `framed`.
class TDbComposing : public TDbEntity {
public:
    ACRX_DECLARE_MEMBERS(TDbComposing);
    AcGePoint3d position;
    std::vector<std::wstring> rows;
    double height = 3.5, lineSpace = 1.6;
    bool framed = true;
    int OnExplodeOrDraw(QVGiDrawStreamBase& stream, int mode) const override;

protected:
    void FileFields(TFieldStream& s) override;
    const wchar_t* SubclassName() const override { return L"TDbComposing"; }
    Acad::ErrorStatus TransformPoints(const AcGeMatrix3d& m) override;
};

/// Breaks `text` at '\n' and wraps each line to `width` (0: no wrapping) at `height`; a word
/// longer than the width is cut between characters.
std::vector<std::wstring> WrapText(const std::wstring& text, double width, double height);

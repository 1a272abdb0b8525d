#pragma once
// The kernel's annotation entities: single-line and multiline texts, prompt marks, elevation
// symbols, error marks and leader notes. Sizes are paper sizes: they draw multiplied by
// the entity's print scale.
#include "nexcore/entity_base.h"

/// Single-line text (DXF VSK_TEXT). `hmode`/`vmode` are the host's text modes; `position` is
/// the point they refer to. The height is a paper height (drawn times the print scale) unless
/// `scaledHeight` is off, when it is a height in drawing units.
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
    bool scaledHeight = true;

    void SetLocation(const AcGePoint3d& p) { assertWriteEnabled(); position = p; }
    void SetText(const wchar_t* t) { assertWriteEnabled(); text = t ? t : L""; }
    void SetRotation(double radians) { assertWriteEnabled(); rotation = radians; }
    /// Takes the name of the text style record `id`; false (nothing changes) when it does not open.
    bool SetStyleId(AcDbObjectId id);
    /// With `scaled` non-zero `h` is a paper height: the text takes the current drawing's print
    /// scale (DocGetPScale) and draws h times it. With 0 `h` is a height in drawing units.
    void SetHeight(double h, int scaled);
    /// The height as drawn, in drawing units.
    double DrawnHeight() const { return scaledHeight ? height * pscale_ : height; }
    /// Kernel alignment codes: 1..9 place the text's box on its point like a multiline text's
    /// attachment (1 top left, 2 top centre, 3 top right, 4 middle left, 5 middle centre,
    /// 6 middle right, 7 bottom left, 8 bottom centre, 9 bottom right); 10, 11 and 12 put the
    /// baseline's start, middle or end on the point. So 4 starts the text at its point and 6
    /// ends it there. False (nothing changes) for any other code.
    bool SetAlignment(int code);
    /// The alignment code of the present text modes; 10 (baseline left) for modes no code names.
    int GetAlignment() const;
    /// Width and height of the text as drawn, in drawing units; 0 when there is no text.
    int GetExtents(double& width, double& textHeight) const;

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
/// of the line pitch (1.0: 5/3 of the height). "^U" switches superscript on and off: "m^U2^U"
/// draws as m² (a raised 1, 2 or 3 as its superscript character, other text smaller and raised).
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
    /// With `scaled` non-zero `h` is a paper height: the text takes the current drawing's print
    /// scale (DocGetPScale) and draws h times it. With 0 `h` is a height in drawing units.
    void SetHeight(double h, int scaled);
    /// The factor of the line pitch (1.0: 5/3 of the height). `style` is the host's line-spacing
    /// style (1 at least, 2 exactly); lines of one height draw alike under both.
    void SetLineSpace(double factor, int style);
    /// Takes the name of the text style record `id`; false (nothing changes) when it does not open.
    bool SetStyleId(AcDbObjectId id);
    int OnExplodeOrDraw(QVGiDrawStreamBase& stream, int mode) const override;

protected:
    void FileFields(TFieldStream& s) override;
    const wchar_t* SubclassName() const override { return L"TDbMText"; }
    Acad::ErrorStatus TransformPoints(const AcGeMatrix3d& m) override;
};

/// A prompt mark (DXF VSK_PROMPTMARK): a mark on `position` with its note. Shape 0 is a circle
/// with a leader to the note at `notePosition`; shape 6 is a box with its diagonals and the note
/// beside it (other shapes draw as 0). `size` is a paper size; `sizeX`/`sizeY`, when set (above
/// 0), are the mark's width and height in drawing units. With `drawText` off only the mark shows.
class TDbPromptMark : public TDbEntity {
public:
    ACRX_DECLARE_MEMBERS(TDbPromptMark);
    AcGePoint3d position, notePosition;
    TWCString text;
    double size = 2.0, height = 3.5;
    TWCString style;
    double sizeX = 0, sizeY = 0;
    std::int16_t shape = 0;
    bool drawText = true;

    /// Takes the name of the text style record `id`; false (nothing changes) when it does not open.
    bool SetTextStyle(AcDbObjectId id);
    void SetPrompt(const wchar_t* t) { assertWriteEnabled(); text = t ? t : L""; }
    void SetSizeX(double x) { assertWriteEnabled(); sizeX = x; }
    void SetSizeY(double y) { assertWriteEnabled(); sizeY = y; }
    /// Moves the mark to `p`; the note keeps its place relative to the mark.
    void SetLocation(const AcGePoint3d& p);
    void SetShape(int s) { assertWriteEnabled(); shape = static_cast<std::int16_t>(s); }
    void SetDrawText(int on) { assertWriteEnabled(); drawText = on != 0; }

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

/// Base of the kernel's symbols that carry a text: the text's paper height (drawn times the
/// print scale), the layer it goes on (a name; empty: the symbol's own layer) and its text style
/// (a name; empty: the standard style).
class TDbSymbWithText : public TDbEntity {
public:
    ACRX_DECLARE_MEMBERS(TDbSymbWithText);

    double textHeight = 3.5;
    TWCString textLayer, textStyle;

    /// With `paper` non-zero `h` is a paper height; with 0 a height in drawing units (divided by
    /// the print scale to file it).
    void SetTextHeight(double h, int paper = 1);
    double GetTextHeight(int paper = 1) const { return paper ? textHeight : textHeight * pscale_; }
    /// Takes the names of the layer and text style records `id`; false (nothing changes) when the
    /// id does not open as one.
    bool SetTextLayer(AcDbObjectId id);
    bool SetTextStyle(AcDbObjectId id);

protected:
    /// The text fields (40 height, 8 layer, 7 style); derived symbols file them first.
    void FileFields(TFieldStream& s) override;
    /// Draws `text` with the symbol's text height, layer and style.
    void DrawText(QVGiDrawStreamBase& s, const AcGePoint3d& at, const std::wstring& text, int hmode, int vmode) const;
};

/// A leader note (DXF VSK_COMPOSING): a leader from the start point (what the note is about) to
/// the turn point, and from there a horizontal text line `textBaseLen` long (a paper length;
/// negative: to the left) carrying the text. The line is lengthened to the text's width when the
/// text is longer. With the side-text switch on the text stands on the line; off, it follows the
/// line's end at mid-height.
class TDbSymbComposing : public TDbSymbWithText {
public:
    ACRX_DECLARE_MEMBERS(TDbSymbComposing);

    AcGePoint3d startPoint, turnPoint;
    TWCString text;
    bool sideText = true;
    double textBaseLen = 1.0;

    void SetStartPoint(const AcGePoint3d& p) { assertWriteEnabled(); startPoint = p; }
    void SetTurnPoint(const AcGePoint3d& p) { assertWriteEnabled(); turnPoint = p; }
    void SetText(const wchar_t* t) { assertWriteEnabled(); text = t ? t : L""; }
    void SetSideText(int on) { assertWriteEnabled(); sideText = on != 0; }
    /// `paper` non-zero: a paper length; 0: a length in drawing units (the print scale applied).
    void SetTextBaseLen(double length, int paper);
    double GetTextBaseLen(int paper) const { return paper ? textBaseLen : textBaseLen * pscale_; }
    /// The far end of the text line as drawn (lengthened to the text's width).
    AcGePoint3d TextLineEnd() const;

    void SetSubText(const wchar_t* t) override { text = t ? t : L""; }
    int OnExplodeOrDraw(QVGiDrawStreamBase& stream, int mode) const override;

protected:
    void FileFields(TFieldStream& s) override;
    const wchar_t* SubclassName() const override { return L"TDbSymbComposing"; }
    Acad::ErrorStatus TransformPoints(const AcGeMatrix3d& m) override;
};

/// Breaks `text` at '\n' and wraps each line to `width` (0: no wrapping) at `height`; a word
/// longer than the width is cut between characters.
std::vector<std::wstring> WrapText(const std::wstring& text, double width, double height);

/// An arrow along a path (DXF VSK_SYMBARROW): the path's line, a head at its last point
/// `arrowSize` long and a sixth of that wide on either side, and a text along the segment at the
/// middle of the path's length, placed there by its kernel alignment code (as TDbText's: 2 hangs
/// it below the point, centred) and moved by `textOffset`. Sizes and the offset are paper sizes
/// (times the print scale). The text goes on `textLayer` in `textStyle` (names; empty: the
/// arrow's own layer, the standard style). A path of fewer than two points draws nothing.
class TDbSymbArrow : public TDbEntity {
public:
    ACRX_DECLARE_MEMBERS(TDbSymbArrow);
    TDbSymbArrow() = default;

    std::vector<AcGePoint3d> path;
    double arrowSize = 3.0, textHeight = 3.5;
    std::int16_t alignment = 2;
    AcGeVector3d textOffset;
    TWCString text, textLayer, textStyle;

    void SetPath(std::vector<AcGePoint3d> points) { assertWriteEnabled(); path = std::move(points); }
    void SetArrowSize(double size) { assertWriteEnabled(); arrowSize = size; }
    void SetText(const wchar_t* t) { assertWriteEnabled(); text = t ? t : L""; }
    void SetTextHeight(double h) { assertWriteEnabled(); textHeight = h; }
    /// Kernel alignment codes 1..12 (see TDbText::SetAlignment); false, nothing changed, otherwise.
    bool SetAlignment(int code);
    /// Moves the text from its default place (middle of the path) by `offset` (a paper size).
    void SetTextOffset(const AcGeVector3d& offset) { assertWriteEnabled(); textOffset = offset; }
    /// The point the text's alignment refers to, before the offset: the middle of the path's length.
    AcGePoint3d DefaultTextLocation() const;
    /// Takes the names of the layer and text style records `id`; false (nothing changes) when
    /// the id does not open as one.
    bool SetTextLayer(AcDbObjectId id);
    bool SetTextStyle(AcDbObjectId id);

    void SetSubText(const wchar_t* t) override { text = t ? t : L""; }
    bool IsValid() const override { return path.size() >= 2; }
    const wchar_t* GetDefaultLayer() const override;
    int OnExplodeOrDraw(QVGiDrawStreamBase& stream, int mode) const override;

protected:
    void FileFields(TFieldStream& s) override;
    const wchar_t* SubclassName() const override { return L"TDbSymbArrow"; }
    Acad::ErrorStatus TransformPoints(const AcGeMatrix3d& m) override;
};

// Texts, multiline texts, prompt marks, elevation symbols, error marks and leader notes.
#include "nexcore/annotation.h"

#include "entities_internal.h"

#include "nexcore/drawing.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbsymtb.h"

#include <algorithm>
#include <cmath>

namespace {
// Defines the kernel's annotation entities: single-line and multiline text, prompt marks,
// elevation symbols, error marks, composing notes and arrows. Each one draws into a draw stream,
// files its fields by group code and applies transformation matrices to its points. Most sizes are
// kept as paper sizes and multiplied by pscale_ when drawn, and setters with a paper flag divide
// drawing-unit values by that scale. Text styles and layers are stored by name: names are read
// from object ids when set, and layers are looked up again when drawn. WrapText breaks multiline
// text by measured width, and superscript_runs splits each line at its ^U switches.
constexpr double kPi = 3.14159265358979323846;

void move_point(AcGePoint3d& p, const AcGeMatrix3d& m) { p.transformBy(m); }

// A unit step along the old direction is moved through m together with `at`, and the angle of the
// moved step is the new rotation, so mirrors and turns in m carry over; e.g. rotation 0 under a
// 90° turn about z gives π/2.
double turned(double rotation, const AcGePoint3d& at, const AcGeMatrix3d& m) {
    AcGePoint3d a = at, b = at + AcGeVector3d(std::cos(rotation), std::sin(rotation), 0);
    a.transformBy(m);
    b.transformBy(m);
    return std::atan2(b.y - a.y, b.x - a.x);
}

// The name of the text style record `id`; false when it does not open as one.
bool style_name(AcDbObjectId id, TWCString& name) {
    AcDbTextStyleTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) return false;
    const ACHAR* n = nullptr;
    // The record is closed on every path after opening; `name` is left unchanged when false is
    // returned.
    bool ok = rec->getName(n) == Acad::eOk && n;
    if (ok) name = n;
    rec->close();
    return ok;
}

// Host text modes of the kernel's alignment codes 1..12 (see TDbText::SetAlignment).
struct TextModes {
    std::int16_t h, v;
};
// Rows run top, middle, bottom, baseline, with left, centre and right inside each row, so code =
// row * 3 + column + 1; e.g. code 8 is centre bottom and code 10 is left on the baseline.
constexpr TextModes kAlignmentModes[12] = {
    {AcDb::kTextLeft, AcDb::kTextTop},     {AcDb::kTextCenter, AcDb::kTextTop},     {AcDb::kTextRight, AcDb::kTextTop},
    {AcDb::kTextLeft, AcDb::kTextVertMid}, {AcDb::kTextCenter, AcDb::kTextVertMid}, {AcDb::kTextRight, AcDb::kTextVertMid},
    {AcDb::kTextLeft, AcDb::kTextBottom},  {AcDb::kTextCenter, AcDb::kTextBottom},  {AcDb::kTextRight, AcDb::kTextBottom},
    {AcDb::kTextLeft, AcDb::kTextBase},    {AcDb::kTextCenter, AcDb::kTextBase},    {AcDb::kTextRight, AcDb::kTextBase}};
}  // namespace

// Each '\n' starts a new line and a trailing '\r' is dropped; a width of zero or less turns
// wrapping off, and an empty text yields one empty line. A line that is too wide is built up one
// character at a time and broken when it overflows.
std::vector<std::wstring> WrapText(const std::wstring& text, double width, double height) {
    std::vector<std::wstring> out;
    size_t start = 0;
    while (true) {
        size_t nl = text.find(L'\n', start);
        std::wstring line = text.substr(start, nl == std::wstring::npos ? std::wstring::npos : nl - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (width <= 0 || TextWidth(line, height) <= width) {
            out.push_back(line);
        } else {
            std::wstring cur;
            size_t lastBreak = std::wstring::npos;   // position in cur after a blank
            for (wchar_t ch : line) {
                cur += ch;
                if (ch == L' ') lastBreak = cur.size();
                // The size test keeps a single character that is wider than the width on a line of
                // its own instead of emitting an empty line.
                if (TextWidth(cur, height) > width && cur.size() > 1) {
                    // When the blank is itself the character that overflowed, lastBreak equals
                    // cur.size() and the else branch carries that blank alone to the next line.
                    if (lastBreak != std::wstring::npos && lastBreak < cur.size()) {
                        // lastBreak counts the blank, so the blank is dropped: "ab cd" overflowing
                        // at 'd' emits "ab" and carries on with "cd".
                        out.push_back(cur.substr(0, lastBreak - 1));
                        cur = cur.substr(lastBreak);
                    } else {
                        out.push_back(cur.substr(0, cur.size() - 1));
                        cur = cur.substr(cur.size() - 1);
                    }
                    lastBreak = std::wstring::npos;
                }
            }
            // The rest of the line is pushed even when it is empty.
            out.push_back(cur);
        }
        if (nl == std::wstring::npos) break;
        start = nl + 1;
    }
    return out;
}

// --- TDbText ----------------------------------------------------------------------------------

ACRX_DXF_DEFINE_MEMBERS(TDbText, TDbEntity, 0, 0, 1, VSK_TEXT, NEXCORE)

TDbText::TDbText(const AcGePoint3d& p, const wchar_t* t, double h, double r)
    : position(p), text(t ? t : L""), height(h), rotation(r) {}

bool TDbText::SetStyleId(AcDbObjectId id) {
    assertWriteEnabled();
    return style_name(id, style);
}

// A nonzero `scaled` marks the height as a paper height and takes the document's current scale as
// pscale_.
void TDbText::SetHeight(double h, int scaled) {
    assertWriteEnabled();
    height = h;
    scaledHeight = scaled != 0;
    if (scaledHeight) SetPScale(DocGetPScale());
}

bool TDbText::SetAlignment(int code) {
    assertWriteEnabled();
    // A code outside 1..12 leaves both modes unchanged.
    if (code < 1 || code > 12) return false;
    hmode = kAlignmentModes[code - 1].h;
    vmode = kAlignmentModes[code - 1].v;
    return true;
}

int TDbText::GetAlignment() const {
    if (hmode == AcDb::kTextMid) return 5;   // the host's "middle" centres both ways
    for (int i = 0; i < 12; ++i)
        if (kAlignmentModes[i].h == hmode && kAlignmentModes[i].v == vmode) return i + 1;
    // Any pair of modes missing from the table reads as 10, left on the baseline.
    return 10;
}

int TDbText::GetExtents(double& width, double& textHeight) const {
    width = textHeight = 0;
    // Empty text reports zero extents and returns 0.
    if (text.IsEmpty()) return 0;
    textHeight = DrawnHeight();
    width = TextWidth(text.c_str(), textHeight, widthFactor);
    return 1;
}

int TDbText::OnExplodeOrDraw(QVGiDrawStreamBase& s, int) const {
    s.Text(position, text.c_str(), DrawnHeight(), rotation, hmode, vmode, widthFactor, style.c_str());
    // The text call is made even for empty text; only the result shows that nothing visible was
    // drawn.
    return text.IsEmpty() ? 0 : 1;
}

void TDbText::FileFields(TFieldStream& s) {
    s.Point(10, position);
    s.Text(1, text);
    s.Real(40, height);
    s.Real(50, rotation);
    s.Real(41, widthFactor);
    s.Text(7, style);
    s.Short(72, hmode);
    s.Short(73, vmode);
    if (s.Has(70)) s.Flag(70, scaledHeight);   // 1: paper height; absent in older drawings
}

Acad::ErrorStatus TDbText::TransformPoints(const AcGeMatrix3d& m) {
    // The rotation has to be turned about the old position, so it comes before move_point; the
    // height follows the uniform scale of m.
    rotation = turned(rotation, position, m);
    height *= m.scale();
    move_point(position, m);
    return Acad::eOk;
}

// --- TDbMText ---------------------------------------------------------------------------------

ACRX_DXF_DEFINE_MEMBERS(TDbMText, TDbEntity, 0, 0, 1, VSK_MTEXT, NEXCORE)

std::vector<std::wstring> TDbMText::Lines() const {
    // Page width and height are both paper values turned into drawing units by pscale_; a page
    // width of 0 turns wrapping off.
    return WrapText(contents.c_str(), pageWidth * pscale_, height * pscale_);
}

namespace {

/// A piece of a line of multiline text, on the baseline or raised as a superscript.
struct TextRun {
    std::wstring text;
    bool raised = false;
};

/// Superscript text: this part of the height, its baseline this part of the height above the line's.
constexpr double kRaisedScale = 0.6, kRaisedLift = 0.45;

/// The character that writes `c` raised, where the plot fonts have one (¹ ² ³); 0 for none.
wchar_t superscript_char(wchar_t c) {
    switch (c) {
        case L'1': return L'\u00B9';
        case L'2': return L'\u00B2';
        case L'3': return L'\u00B3';
        default: return 0;
    }
}

/// `line` split at its superscript switches "^U" ("m^U2^U" is m squared); `raised` carries the
/// state on from line to line. A raised 1, 2 or 3 becomes its superscript character in the running
/// text; any other raised text is a raised run.
std::vector<TextRun> superscript_runs(const std::wstring& line, bool& raised) {
    std::vector<TextRun> runs;
    // put adds to the last run while its raised state matches and starts a new run otherwise.
    auto put = [&runs](wchar_t c, bool up) {
        if (runs.empty() || runs.back().raised != up) runs.push_back({{}, up});
        runs.back().text += c;
    };
    for (size_t i = 0; i < line.size(); ++i) {
        // At the last index, compare looks at a one-character tail, so a lone '^' at the end stays
        // as text.
        if (line.compare(i, 2, L"^U") == 0) {
            raised = !raised;
            // Together with the loop's ++i, this skips both characters of the switch.
            ++i;
            continue;
        }
        const wchar_t up = raised ? superscript_char(line[i]) : 0;
        // The superscript character joins a baseline run, so "m^U2^U" stays the single run "m²"
        // and is drawn as one text.
        if (up) put(up, false);
        else put(line[i], raised);
    }
    return runs;
}

}  // namespace

int TDbMText::OnExplodeOrDraw(QVGiDrawStreamBase& s, int) const {
    auto lines = Lines();
    // The pitch is 5/3 of the text height times the spacing factor: h = 3 and lineSpace 1 give a
    // pitch of 5, so three lines span 3 + 2 * 5 = 13.
    double h = height * pscale_, pitch = h * 5 / 3 * lineSpace;
    double total = h + pitch * (static_cast<double>(lines.size()) - 1);
    // attachment runs 1..9, e.g. 5 gives column 1 and row 1, centred both ways; FileFields rejects
    // other values when reading.
    int col = (attachment - 1) % 3, row = (attachment - 1) / 3;   // 0 left/top ... 2 right/bottom
    double top = row == 0 ? 0 : row == 1 ? total / 2 : total;     // offset of the first line's top
    AcGeVector3d dir(std::cos(rotation), std::sin(rotation), 0), up(-dir.y, dir.x, 0);
    int hmode = col == 0 ? AcDb::kTextLeft : col == 1 ? AcDb::kTextCenter : AcDb::kTextRight;
    bool raised = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        // With top 0 and h 3, the first baseline lies 3 below the location and the second lies 8
        // below.
        double below = -top + h + pitch * static_cast<double>(i);   // from the location to this baseline
        AcGePoint3d p = location - up * below;
        const std::vector<TextRun> runs = superscript_runs(lines[i], raised);
        // A line that is a single baseline run is drawn as one text with the column's horizontal
        // mode.
        if (runs.size() <= 1 && (runs.empty() || !runs[0].raised)) {
            s.Text(p, runs.empty() ? std::wstring() : runs[0].text, h, rotation, hmode, AcDb::kTextBase, 1.0, style.c_str());
            continue;
        }
        // Raised runs: each run is a text of its own, left aligned where the line puts it.
        double width = 0;
        for (const TextRun& r : runs) width += TextWidth(r.text, r.raised ? h * kRaisedScale : h);
        // The start is chosen so the combined runs are left, centre or right aligned on the
        // location, as the single-text case would be.
        double x = col == 0 ? 0 : col == 1 ? -width / 2 : -width;
        for (const TextRun& r : runs) {
            const double rh = r.raised ? h * kRaisedScale : h;
            s.Text(p + dir * x + up * (r.raised ? h * kRaisedLift : 0), r.text, rh, rotation, AcDb::kTextLeft,
                   AcDb::kTextBase, 1.0, style.c_str());
            x += TextWidth(r.text, rh);
        }
    }
    return lines.empty() ? 0 : 1;
}

void TDbMText::SetHeight(double h, int scaled) {
    assertWriteEnabled();
    // The scale is refreshed only for paper heights; a drawing-unit height is divided by the scale
    // the entity already has, and a zero scale stores it unchanged.
    if (scaled) SetPScale(DocGetPScale());
    // The height is filed as a paper height: a height in drawing units is divided by the scale.
    height = scaled || GetPScale() == 0 ? h : h / GetPScale();
}

bool TDbMText::SetStyleId(AcDbObjectId id) {
    assertWriteEnabled();
    return style_name(id, style);
}

void TDbMText::SetLineSpace(double factor, int /*style*/) {
    assertWriteEnabled();
    lineSpace = factor;
}

void TDbMText::FileFields(TFieldStream& s) {
    s.Point(10, location);
    s.Text(1, contents);
    s.Real(40, height);
    s.Real(50, rotation);
    s.Real(41, pageWidth);
    s.Real(44, lineSpace);
    s.Text(7, style);
    s.Short(71, attachment);
    // Drawing derives a row and column from attachment, so any value outside 1..9 fails the read.
    if (s.IsReading() && (attachment < 1 || attachment > 9)) s.Fail();
}

Acad::ErrorStatus TDbMText::TransformPoints(const AcGeMatrix3d& m) {
    rotation = turned(rotation, location, m);
    height *= m.scale();
    pageWidth *= m.scale();
    move_point(location, m);
    return Acad::eOk;
}

// --- TDbPromptMark ----------------------------------------------------------------------------

ACRX_DXF_DEFINE_MEMBERS(TDbPromptMark, TDbEntity, 0, 0, 1, VSK_PROMPTMARK, NEXCORE)

bool TDbPromptMark::SetTextStyle(AcDbObjectId id) {
    assertWriteEnabled();
    return style_name(id, style);
}

void TDbPromptMark::SetLocation(const AcGePoint3d& p) {
    assertWriteEnabled();
    // The note keeps its offset from the mark: moving the mark from (0,0) to (10,0) takes a note
    // at (5,5) to (15,5).
    notePosition = p + (notePosition - position);
    position = p;
}

int TDbPromptMark::OnExplodeOrDraw(QVGiDrawStreamBase& s, int) const {
    // A positive sizeX or sizeY is used as it stands, in drawing units; otherwise the width comes
    // from size times pscale_ and the depth equals the width.
    double w = sizeX > 0 ? sizeX : size * pscale_;
    double d = sizeY > 0 ? sizeY : w;
    double h = height * pscale_;
    std::wstring note = drawText ? text.c_str() : L"";
    // Shape 6 is a box crossed by its diagonals, with the note half a text height to the right of
    // the box.
    if (shape == 6) {
        const AcGePoint3d& p = position;
        AcGePoint3d a = p + AcGeVector3d(-w / 2, -d / 2, 0), b = p + AcGeVector3d(w / 2, -d / 2, 0),
                    c = p + AcGeVector3d(w / 2, d / 2, 0), e = p + AcGeVector3d(-w / 2, d / 2, 0);
        s.Polyline({a, b, c, e}, true);
        s.Line(a, c);
        s.Line(b, e);
        s.Text(p + AcGeVector3d(w / 2 + h * 0.5, 0, 0), note, h, 0, AcDb::kTextLeft, AcDb::kTextVertMid, 1.0,
               style.c_str());
        return 1;
    }
    double r = w / 2;
    s.Circle(position, r);
    AcGeVector3d v = notePosition - position;
    // A note point outside the circle gets a leader from the circle's edge, then a rule as long as
    // the text, running right when the note lies right of the mark and left otherwise.
    if (v.length() > r) {
        s.Line(position + v.normal() * r, notePosition);
        if (note.empty()) return 1;
        double tw = TextWidth(note, h);
        double sgn = v.x >= 0 ? 1 : -1;
        s.Line(notePosition, notePosition + AcGeVector3d(sgn * tw, 0, 0));
        // The text sits 0.3 text heights above the rule and starts at the rule's left end.
        s.Text(notePosition + AcGeVector3d(sgn > 0 ? 0 : -tw, h * 0.3, 0), note, h, 0, 0, 0, 1.0, style.c_str());
    } else {
        // With the note point inside the circle, the text is placed beside the circle and the note
        // point is ignored.
        s.Text(position + AcGeVector3d(r * 1.5, 0, 0), note, h, 0, AcDb::kTextLeft, AcDb::kTextVertMid, 1.0,
               style.c_str());
    }
    return 1;
}

void TDbPromptMark::FileFields(TFieldStream& s) {
    s.Point(10, position);
    s.Point(11, notePosition);
    s.Text(1, text);
    s.Real(40, size);
    s.Real(41, height);
    // Added later: drawings saved before keep the defaults.
    if (s.Has(7)) s.Text(7, style);
    if (s.Has(42)) s.Real(42, sizeX);
    if (s.Has(43)) s.Real(43, sizeY);
    if (s.Has(70)) s.Short(70, shape);
    if (s.Has(71)) s.Flag(71, drawText);
}

Acad::ErrorStatus TDbPromptMark::TransformPoints(const AcGeMatrix3d& m) {
    move_point(position, m);
    move_point(notePosition, m);
    return Acad::eOk;
}

// --- TDbSymbElevation -------------------------------------------------------------------------

ACRX_DXF_DEFINE_MEMBERS(TDbSymbElevation, TDbEntity, 0, 0, 1, VSK_ELEVATION, NEXCORE)

std::wstring TDbSymbElevation::ValueText() const {
    // The precision is clamped to 0..8 digits.
    int prec = std::max<int>(0, std::min<int>(precision, 8));
    TWCString t;
    // Values that would round to zero at this precision show as ±0, e.g. precision 2 turns -0.004
    // into "±0.00" rather than "-0.00".
    double shown = std::fabs(value) < 0.5 * std::pow(10.0, -prec) ? 0.0 : value;
    if (shown == 0) t.Format(L"\x00B1%.*f", prec, 0.0);
    else t.Format(L"%.*f", prec, shown);
    return std::wstring(prefix.c_str()) + t.c_str();
}

std::wstring TDbSymbElevation::LabelText() const { return text.IsEmpty() ? ValueText() : std::wstring(text.c_str()); }

void TDbSymbElevation::SetTextStyleId(AcDbObjectId id) {
    assertWriteEnabled();
    style = nexcore::entities::style_name_of(id).c_str();
}

void TDbSymbElevation::SetTextBaseLen(double length, int paper) {
    assertWriteEnabled();
    // A scale of zero or less stores the length as given.
    textBaseLen = paper || pscale_ <= 0 ? length : length / pscale_;
}

double TDbSymbElevation::GetTextBaseLen(int paper) const { return paper ? textBaseLen : textBaseLen * pscale_; }

double TDbSymbElevation::GetDefaultTextBaseLen(int paper) const {
    return paper ? kDefaultTextBaseLen : kDefaultTextBaseLen * pscale_;
}

void TDbSymbElevation::SetFlag(std::int16_t mask, int on) {
    assertWriteEnabled();
    flags = static_cast<std::int16_t>(on ? flags | mask : flags & ~mask);
}

int TDbSymbElevation::OnExplodeOrDraw(QVGiDrawStreamBase& s, int) const {
    double h = height * pscale_, a = h;   // the triangle's height equals the text height
    const double up = HasFlag(kBaseElevation) ? -1 : 1;   // turned over for base elevations
    const AcGePoint3d& p = position;
    std::wstring t = LabelText();
    // The rule covers the larger of the base length, the text width plus a, and 2a; e.g. a = 2.5
    // and a text width of 10 give 12.5.
    double rule = std::max({GetTextBaseLen(0), TextWidth(t, h, 1.0) + a, 2 * a});
    // The triangle's tip is at the position and its base lies a above it, or a below it for base
    // elevations.
    s.Polyline({p, p + AcGeVector3d(-a, up * a, 0), p + AcGeVector3d(a, up * a, 0)}, true);
    s.Line(p + AcGeVector3d(-a, up * a, 0), p + AcGeVector3d(rule - a, up * a, 0));
    // Upright: on the rule; turned over: its top a gap below the rule.
    AcGePoint3d at = up > 0 ? p + AcGeVector3d(0, a + h * 0.3, 0) : p + AcGeVector3d(0, -a - h * 1.3, 0);
    s.Text(at, t, h, 0, 0, 0, 1.0, style.c_str());
    return 1;
}

void TDbSymbElevation::FileFields(TFieldStream& s) {
    s.Point(10, position);
    s.Real(40, value);
    s.Real(41, height);
    s.Short(70, precision);
    s.Text(1, prefix);
    s.Text(2, text);
    s.Text(7, style);
    s.Real(42, textBaseLen);
    s.Short(71, flags);
}

Acad::ErrorStatus TDbSymbElevation::TransformPoints(const AcGeMatrix3d& m) {
    move_point(position, m);
    return Acad::eOk;
}

// --- TDbErrorMsg ------------------------------------------------------------------------------

ACRX_DXF_DEFINE_MEMBERS(TDbErrorMsg, TDbEntity, 0, 0, 1, VSK_ERRORMSG, NEXCORE)

int TDbErrorMsg::OnExplodeOrDraw(QVGiDrawStreamBase& s, int) const {
    int keep = s.GetColor();
    // The mark is drawn in colour 1, and the stream's colour is restored so later drawing is not
    // affected.
    s.SetColor(1);
    double r = radius * pscale_;
    s.Circle(position, r);
    s.Text(position + AcGeVector3d(r * 1.2, 0, 0), message.c_str(), height * pscale_, 0, AcDb::kTextLeft,
           AcDb::kTextVertMid);
    s.SetColor(keep);
    return 1;
}

void TDbErrorMsg::FileFields(TFieldStream& s) {
    s.Point(10, position);
    s.Text(1, message);
    s.Real(40, radius);
    s.Real(41, height);
}

Acad::ErrorStatus TDbErrorMsg::TransformPoints(const AcGeMatrix3d& m) {
    move_point(position, m);
    return Acad::eOk;
}

// --- TDbSymbWithText / TDbSymbComposing -------------------------------------------------------

ACRX_NO_CONS_DEFINE_MEMBERS(TDbSymbWithText, TDbEntity)

void TDbSymbWithText::SetTextHeight(double h, int paper) {
    assertWriteEnabled();
    // A scale of zero or less stores the height as given.
    textHeight = paper || pscale_ <= 0 ? h : h / pscale_;
}

bool TDbSymbWithText::SetTextLayer(AcDbObjectId id) {
    assertWriteEnabled();
    std::wstring name = nexcore::entities::layer_name_of(id);
    if (name.empty()) return false;
    textLayer = name.c_str();
    return true;
}

bool TDbSymbWithText::SetTextStyle(AcDbObjectId id) {
    assertWriteEnabled();
    return style_name(id, textStyle);
}

void TDbSymbWithText::FileFields(TFieldStream& s) {
    s.Real(40, textHeight);
    s.Text(8, textLayer);
    s.Text(7, textStyle);
}

void TDbSymbWithText::DrawText(QVGiDrawStreamBase& s, const AcGePoint3d& at, const std::wstring& t, int hmode,
                               int vmode) const {
    // The layer is restored after the text, so the rest of the entity draws on its own layer; a
    // name that finds no layer leaves the current layer in use.
    const AcDbObjectId keep = s.GetLayer();
    if (!textLayer.IsEmpty()) {
        // Entities not yet in a database look the layer up in the working database.
        AcDbDatabase* db = database() ? database() : acdbHostApplicationServices()->workingDatabase();
        AcDbObjectId layer = nexcore::entities::layer_id_of(db, textLayer.c_str());
        if (!layer.isNull()) s.SetLayer(layer);
    }
    s.Text(at, t, textHeight * pscale_, 0, hmode, vmode, 1.0, textStyle.c_str());
    s.SetLayer(keep);
}

ACRX_DXF_DEFINE_MEMBERS(TDbSymbComposing, TDbSymbWithText, 0, 0, 1, VSK_COMPOSING, NEXCORE)

void TDbSymbComposing::SetTextBaseLen(double length, int paper) {
    assertWriteEnabled();
    textBaseLen = paper || pscale_ <= 0 ? length : length / pscale_;
}

namespace {
// Room left between the text and the line it stands on, and before it along the line, as parts
// of the text height.
constexpr double kTextLift = 0.3, kTextInset = 0.3;
}  // namespace

AcGePoint3d TDbSymbComposing::TextLineEnd() const {
    const double h = textHeight * pscale_, len = textBaseLen * pscale_;
    // A negative base length runs the text line to the left of the turn point.
    const double side = len < 0 ? -1 : 1;
    double reach = std::fabs(len);
    // Side text lengthens the line to hold the text plus an inset at each end, e.g. h 2, text
    // width 10 and length 5 give a reach of 11.2.
    if (sideText && !text.IsEmpty()) reach = std::max(reach, TextWidth(text.c_str(), h) + 2 * kTextInset * h);
    return turnPoint + AcGeVector3d(side * reach, 0, 0);
}

int TDbSymbComposing::OnExplodeOrDraw(QVGiDrawStreamBase& s, int) const {
    const double h = textHeight * pscale_;
    const AcGePoint3d end = TextLineEnd();
    const bool left = end.x < turnPoint.x;
    // Segments of zero length are skipped.
    if (!startPoint.isEqualTo(turnPoint)) s.Line(startPoint, turnPoint);
    if (!end.isEqualTo(turnPoint)) s.Line(turnPoint, end);
    // Without text or with no text height, only the lines are drawn.
    if (text.IsEmpty() || h <= 0) return 1;
    if (sideText) {
        // On the line, read from its turn point on (or ending there when the line runs left).
        const AcGePoint3d at = left ? end + AcGeVector3d(kTextInset * h, kTextLift * h, 0)
                                    : turnPoint + AcGeVector3d(kTextInset * h, kTextLift * h, 0);
        DrawText(s, at, text.c_str(), AcDb::kTextLeft, AcDb::kTextBase);
    } else {
        // End text starts an inset beyond the line's end, is aligned away from the line and is
        // centred on it vertically.
        const AcGePoint3d at = end + AcGeVector3d((left ? -1 : 1) * kTextInset * h, 0, 0);
        DrawText(s, at, text.c_str(), left ? AcDb::kTextRight : AcDb::kTextLeft, AcDb::kTextVertMid);
    }
    return 1;
}

void TDbSymbComposing::FileFields(TFieldStream& s) {
    // Base fields come first; reading and writing must keep the same order.
    TDbSymbWithText::FileFields(s);
    s.Point(10, startPoint);
    s.Point(11, turnPoint);
    s.Text(1, text);
    s.Flag(70, sideText);
    s.Real(41, textBaseLen);
}

Acad::ErrorStatus TDbSymbComposing::TransformPoints(const AcGeMatrix3d& m) {
    const double k = m.scale();
    move_point(startPoint, m);
    move_point(turnPoint, m);
    // Text sizes follow the uniform scale of m, since they are drawn in the frame of the moved
    // points.
    textHeight *= k;
    textBaseLen *= k;
    return Acad::eOk;
}

// --- TDbSymbArrow -----------------------------------------------------------------------------

ACRX_DXF_DEFINE_MEMBERS(TDbSymbArrow, TDbEntity, 0, 0, 1, VSK_SYMBARROW, NEXCORE)

bool TDbSymbArrow::SetAlignment(int code) {
    assertWriteEnabled();
    if (code < 1 || code > 12) return false;
    alignment = static_cast<std::int16_t>(code);
    return true;
}

bool TDbSymbArrow::SetTextLayer(AcDbObjectId id) {
    assertWriteEnabled();
    std::wstring name = nexcore::entities::layer_name_of(id);
    if (name.empty()) return false;
    textLayer = name.c_str();
    return true;
}

bool TDbSymbArrow::SetTextStyle(AcDbObjectId id) {
    assertWriteEnabled();
    return style_name(id, textStyle);
}

const wchar_t* TDbSymbArrow::GetDefaultLayer() const { return LAY_DIM; }

AcGePoint3d TDbSymbArrow::DefaultTextLocation() const {
    // This walks to half the path's length: (0,0), (4,0), (4,6) has a total of 10, and the 5 left
    // reaches 1 into the second segment at (4,1). An empty path gives the origin, and a path of
    // zero length gives its last point.
    if (path.empty()) return AcGePoint3d();
    double total = 0;
    for (size_t i = 1; i < path.size(); ++i) total += path[i - 1].distanceTo(path[i]);
    double left = total / 2;
    for (size_t i = 1; i < path.size(); ++i) {
        double d = path[i - 1].distanceTo(path[i]);
        if (d > 0 && left <= d) return path[i - 1] + (path[i] - path[i - 1]) * (left / d);
        left -= d;
    }
    return path.back();
}

int TDbSymbArrow::OnExplodeOrDraw(QVGiDrawStreamBase& s, int) const {
    if (path.size() < 2) return 0;
    s.Polyline(path);
    // The head: on the last segment that has a length.
    size_t last = path.size() - 1;
    while (last > 0 && path[last - 1].distanceTo(path[last]) <= 0) --last;
    if (last > 0 && arrowSize > 0) {
        AcGeVector3d along = (path[last] - path[last - 1]).normal();
        AcGeVector3d across(-along.y, along.x, 0);
        // The head is arrowSize paper units long and a third of that wide.
        const double length = arrowSize * pscale_, half = length / 6;
        const AcGePoint3d tip = path[last], back = tip - along * length;
        s.Polyline({tip, back + across * half, back - across * half}, /*closed=*/true);
    }
    if (!text.IsEmpty() && textHeight > 0) {
        // Along the segment the text stands on, turned to read from the left or from below.
        const AcGePoint3d at = DefaultTextLocation();
        double total = 0;
        for (size_t i = 1; i < path.size(); ++i) total += path[i - 1].distanceTo(path[i]);
        size_t seg = 1;
        // This repeats the walk in DefaultTextLocation, so the rotation is that of the segment
        // holding the midpoint; if none is found, the last segment is used.
        for (double walked = 0; seg + 1 < path.size(); ++seg) {
            const double d = path[seg - 1].distanceTo(path[seg]);
            if (d > 0 && walked + d >= total / 2) break;
            walked += d;
        }
        double rotation = std::atan2(path[seg].y - path[seg - 1].y, path[seg].x - path[seg - 1].x);
        const double kPi = 3.14159265358979323846;
        // The rotation is folded into (-π/2, π/2] so the text never reads upside down; a segment
        // pointing left (π) gives 0.
        if (rotation > kPi / 2 + 1e-9) rotation -= kPi;
        else if (rotation <= -kPi / 2 + 1e-9) rotation += kPi;
        const AcDbObjectId keep = s.GetLayer();
        if (!textLayer.IsEmpty()) {
            AcDbDatabase* db = database() ? database() : acdbHostApplicationServices()->workingDatabase();
            AcDbObjectId layer = nexcore::entities::layer_id_of(db, textLayer.c_str());
            if (!layer.isNull()) s.SetLayer(layer);
        }
        // The clamp keeps the table index within bounds for any stored alignment.
        const TextModes modes = kAlignmentModes[std::clamp<int>(alignment, 1, 12) - 1];
        s.Text(at + textOffset * pscale_, text.c_str(), textHeight * pscale_, rotation, modes.h, modes.v, 1.0,
               textStyle.c_str());
        s.SetLayer(keep);
    }
    return 1;
}

void TDbSymbArrow::FileFields(TFieldStream& s) {
    // The point count is filed ahead of the points under group 90, with 100000 passed as the cap.
    s.Count(90, path, 100000);
    for (AcGePoint3d& p : path) s.Point(10, p);
    s.Real(40, arrowSize);
    s.Real(41, textHeight);
    s.Short(72, alignment);
    // textOffset is a vector but is filed as a point, through a copy that is written back only
    // when reading.
    AcGePoint3d offset(textOffset.x, textOffset.y, textOffset.z);
    s.Point(11, offset);
    if (s.IsReading()) textOffset = AcGeVector3d(offset.x, offset.y, offset.z);
    s.Text(1, text);
    s.Text(8, textLayer);
    s.Text(7, textStyle);
    // Drawing indexes the alignment table, so any value outside 1..12 fails the read.
    if (s.IsReading() && (alignment < 1 || alignment > 12)) s.Fail();
}

Acad::ErrorStatus TDbSymbArrow::TransformPoints(const AcGeMatrix3d& m) {
    for (AcGePoint3d& p : path) move_point(p, m);
    // textOffset is moved as a vector: it turns and scales with m but is not shifted by the
    // translation.
    textOffset.transformBy(m);
    return Acad::eOk;
}

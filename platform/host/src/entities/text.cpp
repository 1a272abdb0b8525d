// TEXT, ATTDEF, ATTRIB and MTEXT.
#include "entity_internal.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbsymtb.h"
#include "../database_internal.h"
#include "platform/host/gi.h"

#include <cmath>
#include <cwchar>

using namespace host_detail;

// Implements the TEXT, attribute definition, attribute and MTEXT entities: class registration, DXF
// reading and writing, transforms and drawing. Single-line texts keep their position and alignment
// point in world coordinates; finish_text converts them from object coordinates after DXF input,
// and write_text_tags converts them back on output. The attribute classes reuse AcDbText's tag
// reader and writer, but put the vertical mode in group 74 instead of 73. Text styles are stored
// by name and resolved to ids only when asked. MTEXT keeps its formatted contents, and drawing
// strips the codes through host_plain_text before laying out the lines by attachment point.
HOST_RX_DEFINE(AcDbText, AcDbEntity, 0, 0, 0, L"TEXT", nullptr, []() -> AcRxObject* { return new AcDbText(); })
HOST_RX_DEFINE(AcDbAttributeDefinition, AcDbText, 0, 0, 0, L"ATTDEF", nullptr, []() -> AcRxObject* { return new AcDbAttributeDefinition(); })
HOST_RX_DEFINE(AcDbAttribute, AcDbText, 0, 0, 0, L"ATTRIB", nullptr, []() -> AcRxObject* { return new AcDbAttribute(); })
HOST_RX_DEFINE(AcDbMText, AcDbEntity, 0, 0, 0, L"MTEXT", nullptr, []() -> AcRxObject* { return new AcDbMText(); })

HOST_DWG_VIA_DXF(AcDbText)
HOST_DWG_VIA_DXF(AcDbAttributeDefinition)
HOST_DWG_VIA_DXF(AcDbAttribute)
HOST_DWG_VIA_DXF(AcDbMText)

namespace {
// Resolves a style name in the entity's own database, or in the working database when the entity
// has none; the getAt status is discarded, so the default-constructed id comes back whenever no
// table or record is found.
AcDbObjectId style_id(const AcDbEntity* e, const std::wstring& name) {
    AcDbDatabase* db = e->database() ? e->database() : acdbHostApplicationServices()->workingDatabase();
    AcDbObjectId id;
    AcDbTextStyleTable* t = nullptr;
    if (db && db->getTextStyleTable(t, AcDb::kForRead) == Acad::eOk) { (void)t->getAt(name.c_str(), id); t->close(); }
    return id;
}
// Reads the record's name for an id; it returns false without touching out when the record cannot
// be opened, and callers then keep their current style name.
bool lookup_style_name(AcDbObjectId id, std::wstring& out) {
    AcDbTextStyleTableRecord* r = nullptr;
    if (acdbOpenObject(r, id, AcDb::kForRead) != Acad::eOk) return false;
    out = r->name();
    r->close();
    return true;
}
using platform::host::text_advance;
}  // namespace

// --- TEXT ----------------------------------------------------------------------------------------

AcDbText::AcDbText(const AcGePoint3d& position, const ACHAR* text, AcDbObjectId style, double height, double rotation)
    : pos_(position), align_(position), rotation_(rotation), text_(text ? text : L"") {
    // A height of zero or less keeps the member's default height.
    if (height > 0) height_ = height;
    std::wstring n;
    // An id that does not open leaves the default style name in place.
    if (lookup_style_name(style, n)) style_ = n;
}
Acad::ErrorStatus AcDbText::setHeight(double h) {
    // The negated test also rejects NaN, and the rejection happens before the write check, so bad
    // input never opens the object for write.
    if (!(h > 0)) return Acad::eInvalidInput;
    assertWriteEnabled();
    height_ = h;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbText::setWidthFactor(double w) {
    if (!(w > 0)) return Acad::eInvalidInput;
    assertWriteEnabled();
    width_ = w;
    return Acad::eOk;
}
ACHAR* AcDbText::textString() const { return host_strdup(text_.c_str()); }
Acad::ErrorStatus AcDbText::setTextString(const ACHAR* s) { assertWriteEnabled(); text_ = s ? s : L""; return Acad::eOk; }
// Only the name is stored, so the id is looked up again on every call.
AcDbObjectId AcDbText::textStyle() const { return style_id(this, style_); }
Acad::ErrorStatus AcDbText::setTextStyle(AcDbObjectId id) {
    std::wstring n;
    if (!lookup_style_name(id, n)) return Acad::eInvalidInput;
    assertWriteEnabled();
    style_ = n;
    return Acad::eOk;
}

// Returns true when the group belongs to text, so read_tags does not treat it as unknown; attrib
// selects whether group 73 or 74 carries the vertical mode.
bool AcDbText::read_text_tag(const DxfTag& t, bool attrib) {
    AcDbDxfFiler* f = nullptr;   // values that fail to parse keep their defaults
    (void)f;
    double d;
    std::int64_t v;
    switch (t.code) {
    // The group picks the axis: (20 - 10) / 10 = 1 is y, and 30 gives z.
    case 10: case 20: case 30: if (host_parse_double(t.value, d)) pos_[(t.code - 10) / 10] = d; return true;
    // has_align_ is set even when the value fails to parse, so the alignment point is written back
    // out later.
    case 11: case 21: case 31: if (host_parse_double(t.value, d)) align_[(t.code - 11) / 10] = d; has_align_ = true; return true;
    case 40: if (host_parse_double(t.value, d) && d > 0) height_ = d; return true;
    case 41: if (host_parse_double(t.value, d) && d > 0) width_ = d; return true;
    // DXF angles are in degrees, while the members hold radians.
    case 50: if (host_parse_double(t.value, d)) rotation_ = rad(d); return true;
    case 51: if (host_parse_double(t.value, d)) oblique_ = rad(d); return true;
    case 39: if (host_parse_double(t.value, d)) thickness_ = d; return true;
    case 1: text_ = wide(t.value); return true;
    case 7: style_ = wide(t.value); return true;
    case 71: if (host_parse_int(t.value, v)) gen_ = static_cast<std::int16_t>(v); return true;
    case 72: if (host_parse_int(t.value, v)) hmode_ = static_cast<std::int16_t>(v); return true;
    // For attributes, group 73 returns false and 74 true (and the reverse for TEXT), so the other
    // vertical group falls to the caller's unknown-tag handling.
    case 73: if (!attrib && host_parse_int(t.value, v)) vmode_ = static_cast<std::int16_t>(v); return !attrib;
    case 74: if (attrib && host_parse_int(t.value, v)) vmode_ = static_cast<std::int16_t>(v); return attrib;
    case 210: case 220: case 230: if (host_parse_double(t.value, d)) normal_[(t.code - 210) / 10] = d; return true;
    default: return false;
    }
}
// Shared by TEXT, ATTDEF and ATTRIB; groups at their defaults (zero thickness, rotation, oblique,
// gen and hmode, width 1, style "Standard") are left out.
void AcDbText::write_text_tags(AcDbDxfFiler* f) const {
    f->writeString(100, L"AcDbText");
    if (thickness_ != 0) f->writeDouble(39, thickness_);
    f->writePoint3d(10, wcs_to_ocs(pos_, normal_));
    f->writeDouble(40, height_);
    f->writeString(1, text_);
    if (rotation_ != 0) f->writeDouble(50, deg(rotation_));
    if (width_ != 1) f->writeDouble(41, width_);
    if (oblique_ != 0) f->writeDouble(51, deg(oblique_));
    if (style_ != L"Standard") f->writeString(7, style_);
    if (gen_) f->writeInt16(71, gen_);
    if (hmode_) f->writeInt16(72, hmode_);
    // The alignment point is written for any non-default alignment, or when one was read, so a
    // read file keeps its group 11.
    if (!isDefaultAlignment() || has_align_) f->writePoint3d(11, wcs_to_ocs(align_, normal_));
    write_normal(f, normal_);
}
namespace {
// DXF stores text positions in object coordinates; we keep world coordinates.
void finish_text(AcGePoint3d& pos, AcGePoint3d& align, AcGeVector3d& normal) {
    // Normalizing a zero vector leaves it zero, so the Z axis fallback comes after it; the normal
    // must be valid before the points are converted with it.
    normal.normalize();
    if (normal.isZeroLength()) normal = AcGeVector3d::kZAxis;
    pos = ocs_to_wcs(pos, normal);
    align = ocs_to_wcs(align, normal);
}
}  // namespace

Acad::ErrorStatus AcDbText::dxfInFields(AcDbDxfFiler* f) {
    // finish_text runs even when reading failed, so the fields read so far are still converted.
    Acad::ErrorStatus es = read_tags(this, f, [&](const DxfTag& t) { return read_text_tag(t, false); });
    finish_text(pos_, align_, normal_);
    return es;
}
Acad::ErrorStatus AcDbText::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    write_text_tags(f);
    // A second AcDbText marker follows the shared tags, and TEXT's vertical mode goes in group 73
    // after it.
    f->writeString(100, L"AcDbText");
    if (vmode_) f->writeInt16(73, vmode_);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbText::subTransformBy(const AcGeMatrix3d& m) {
    // Texts follow any affine transform, as attributes of non-uniformly scaled blocks must (a
    // window block is scaled by width, thickness and height): the baseline direction and the up
    // direction are mapped; the height follows the up direction, the width factor the baseline.
    AcGeVector3d dir = ocs_direction(rotation_, normal_);
    AcGeVector3d up = normal_.crossProduct(dir).normalize();
    AcGeVector3d d2 = dir, u2 = up;
    d2.transformBy(m);
    u2.transformBy(m);
    AcGeVector3d n2 = d2.crossProduct(u2);
    // A transform that collapses the baseline, or makes it parallel to the mapped up direction, is
    // refused and leaves the text unchanged.
    if (d2.isZeroLength() || n2.isZeroLength()) return Acad::eNotApplicable;
    double xs = d2.length();
    AcGeVector3d dn = d2.normal();
    // ys is the part of the mapped up direction perpendicular to the new baseline, so shear does
    // not change the height.
    double ys = (u2 - dn * u2.dotProduct(dn)).length();
    if (!(ys > 0)) return Acad::eNotApplicable;
    // Because the normal comes from the cross product of the mapped directions, a mirroring
    // transform flips it.
    normal_ = n2.normalize();
    pos_.transformBy(m);
    align_.transformBy(m);
    // The rotation is measured again in the object coordinates of the new normal.
    rotation_ = ocs_angle(d2, normal_);
    height_ *= ys;
    // Scaling x by 2 and y by 3 at rotation 0 gives xs = 2 and ys = 3, so the height is multiplied
    // by 3 and the width factor by 2/3.
    width_ *= xs / ys;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbText::subGetGeomExtents(AcDbExtents& e) const { return AcDbEntity::subGetGeomExtents(e); }
bool AcDbText::subWorldDraw(AcGiWorldDraw* wd) {
    // Empty text draws nothing but still reports success.
    if (text_.empty()) return true;
    AcGeVector3d dir = ocs_direction(rotation_, normal_);
    AcGeVector3d up = normal_.crossProduct(dir).normalize();
    double height = height_, width = width_;
    // w is the run length along the baseline: text_advance of the string scaled by the height and
    // the width factor.
    double w = text_advance(text_) * height * width;
    AcGePoint3d start = pos_;
    if (hmode_ == AcDb::kTextAlign || hmode_ == AcDb::kTextFit) {
        // The text runs from its position to its alignment point: "aligned" keeps the width
        // factor and takes the height that makes it fit, "fit" keeps the height and stretches.
        AcGeVector3d along = align_ - pos_;
        // Only the part of pos-to-align that lies in the text plane counts.
        along -= normal_ * along.dotProduct(normal_);
        const double length = along.length();
        // A zero span or zero-width text keeps the default direction and size.
        if (length > 1e-12 && w > 0) {
            dir = along / length;
            up = normal_.crossProduct(dir).normalize();
            // A span of 10 with w = 5 doubles the height for aligned text, or the width factor for
            // fit.
            if (hmode_ == AcDb::kTextAlign) height *= length / w;
            else width *= length / w;
        }
    } else if (!isDefaultAlignment()) {
        // Other justified texts anchor at the alignment point and are shifted back by part of
        // their width and height.
        start = align_;
        double dx = 0, dy = 0;
        switch (hmode_) {
        case AcDb::kTextCenter: dx = -w / 2; break;
        case AcDb::kTextRight: dx = -w; break;
        case AcDb::kTextMid: dx = -w / 2; dy = -height / 2; break;
        default: break;
        }
        // Mid already centres vertically, so the vertical mode is ignored for it.
        if (hmode_ != AcDb::kTextMid) {
            if (vmode_ == AcDb::kTextVertMid) dy = -height / 2;
            else if (vmode_ == AcDb::kTextTop) dy = -height * platform::host::kTextAscent;
            else if (vmode_ == AcDb::kTextBottom) dy = height * platform::host::kTextDescent;
        }
        // Offsets are along the baseline and the in-plane up direction, so a rotated text shifts
        // along its own axes.
        start = start + dir * dx + up * dy;
    }
    wd->geometry().text(start, normal_, dir, height, width, oblique_, text_.c_str());
    return true;
}

// --- ATTDEF / ATTRIB -----------------------------------------------------------------------------

AcDbAttributeDefinition::AcDbAttributeDefinition(const AcGePoint3d& position, const ACHAR* text, const ACHAR* tag,
                                                 const ACHAR* prompt, AcDbObjectId style)
    : AcDbText(position, text, style), tag_(tag ? tag : L""), prompt_(prompt ? prompt : L"") {}
// A tag must be non-empty and must not contain a space; it is checked before the write check.
Acad::ErrorStatus AcDbAttributeDefinition::setTag(const ACHAR* t) {
    if (!t || !*t || std::wcschr(t, L' ')) return Acad::eInvalidInput;
    assertWriteEnabled();
    tag_ = t;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbAttributeDefinition::dxfInFields(AcDbDxfFiler* f) {
    // Groups 2, 3 and 70 are attribute fields, group 280 is accepted and dropped, and everything
    // else goes to the shared text reader with the attribute vertical-mode group.
    Acad::ErrorStatus es = read_tags(this, f, [&](const DxfTag& t) {
        switch (t.code) {
        case 2: tag_ = wide(t.value); return true;
        case 3: prompt_ = wide(t.value); return true;
        case 70: return shortint(f, t, flags_);
        case 280: return true;
        default: return read_text_tag(t, true);
        }
    });
    finish_text(pos_, align_, normal_);
    // A missing tag is reported only if reading otherwise succeeded, so an earlier error is not
    // masked.
    if (es == Acad::eOk && tag_.empty()) return Acad::eMissingDxfField;
    return es;
}
Acad::ErrorStatus AcDbAttributeDefinition::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    write_text_tags(f);
    f->writeString(100, L"AcDbAttributeDefinition");
    // Group 280 is always written as 0.
    f->writeInt16(280, 0);
    f->writeString(3, prompt_);
    f->writeString(2, tag_);
    f->writeInt16(70, flags_);
    if (vmode_) f->writeInt16(74, vmode_);
    return f->filerStatus();
}

AcDbAttribute::AcDbAttribute(const AcGePoint3d& position, const ACHAR* text, const ACHAR* tag, AcDbObjectId style)
    : AcDbText(position, text, style), tag_(tag ? tag : L"") {}
Acad::ErrorStatus AcDbAttribute::setTag(const ACHAR* t) {
    if (!t || !*t || std::wcschr(t, L' ')) return Acad::eInvalidInput;
    assertWriteEnabled();
    tag_ = t;
    return Acad::eOk;
}
// Copies the definition's properties and text geometry, then maps them from block space by xf; if
// that transform is refused, the copied values stay and its status is returned.
Acad::ErrorStatus AcDbAttribute::setAttributeFromBlock(const AcDbAttributeDefinition* def, const AcGeMatrix3d& xf) {
    if (!def) return Acad::eNullObjectPointer;
    assertWriteEnabled();
    setPropertiesFrom(def);
    tag_ = def->tagConst();
    // Invisible maps to bit 1 and constant to bit 2, so a definition that is both gives 3.
    flags_ = static_cast<std::int16_t>((def->isInvisible() ? 1 : 0) | (def->isConstant() ? 2 : 0));
    text_ = def->textStringConst();
    style_ = def->style_name();
    height_ = def->height();
    width_ = def->widthFactor();
    rotation_ = def->rotation();
    oblique_ = def->oblique();
    hmode_ = def->horizontalMode();
    vmode_ = def->verticalMode();
    normal_ = def->normal();
    pos_ = def->position();
    align_ = def->alignmentPoint();
    return subTransformBy(xf);
}
Acad::ErrorStatus AcDbAttribute::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = read_tags(this, f, [&](const DxfTag& t) {
        switch (t.code) {
        case 2: tag_ = wide(t.value); return true;
        case 70: return shortint(f, t, flags_);
        case 280: return true;
        default: return read_text_tag(t, true);
        }
    });
    finish_text(pos_, align_, normal_);
    if (es == Acad::eOk && tag_.empty()) return Acad::eMissingDxfField;
    return es;
}
Acad::ErrorStatus AcDbAttribute::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    write_text_tags(f);
    f->writeString(100, L"AcDbAttribute");
    f->writeInt16(280, 0);
    f->writeString(2, tag_);
    f->writeInt16(70, flags_);
    if (vmode_) f->writeInt16(74, vmode_);
    return f->filerStatus();
}
bool AcDbAttribute::subWorldDraw(AcGiWorldDraw* wd) {
    // Invisible attributes draw nothing, while still reporting success.
    if (isInvisible()) return true;
    return AcDbText::subWorldDraw(wd);
}

// --- MTEXT ---------------------------------------------------------------------------------------

Acad::ErrorStatus AcDbMText::setTextHeight(double h) {
    if (!(h > 0)) return Acad::eInvalidInput;
    assertWriteEnabled();
    height_ = h;
    return Acad::eOk;
}
// MTEXT stores no rotation; the angle is derived from the direction vector in object coordinates,
// and setRotation rewrites that vector.
double AcDbMText::rotation() const { return ocs_angle(dir_, normal_); }
Acad::ErrorStatus AcDbMText::setRotation(double r) { assertWriteEnabled(); dir_ = ocs_direction(r, normal_); return Acad::eOk; }
AcDbObjectId AcDbMText::textStyle() const { return style_id(this, style_); }
Acad::ErrorStatus AcDbMText::setTextStyle(AcDbObjectId id) {
    std::wstring n;
    if (!lookup_style_name(id, n)) return Acad::eInvalidInput;
    assertWriteEnabled();
    style_ = n;
    return Acad::eOk;
}
// Returns the contents without formatting codes: braces are dropped, paragraph and column breaks
// become newlines, and codes with values are skipped up to their ';'. A backslash at the very end
// is kept as is.
std::wstring AcDbMText::host_plain_text() const {
    std::wstring out;
    const std::wstring& s = contents_;
    for (size_t i = 0; i < s.size(); ++i) {
        wchar_t c = s[i];
        if (c == L'{' || c == L'}') continue;
        if (c != L'\\' || i + 1 >= s.size()) { out += c; continue; }
        wchar_t k = s[++i];
        switch (k) {
        case L'P': case L'X': out += L'\n'; break;
        case L'~': out += L' '; break;
        case L'\\': case L'{': case L'}': out += k; break;
        case L'L': case L'l': case L'O': case L'o': case L'K': case L'k': break;
        // The fraction "\S1^2;" comes out as "1/2".
        case L'S': {   // stacked fraction up to ';': a^b, a/b or a#b shown as a/b
            size_t e = s.find(L';', i);
            std::wstring frac = s.substr(i + 1, e == std::wstring::npos ? std::wstring::npos : e - i - 1);
            for (auto& ch : frac)
                if (ch == L'^' || ch == L'#') ch = L'/';
            out += frac;
            // i is left on the ';', so the loop's increment steps past it; without a ';', the rest
            // of the string is consumed.
            i = e == std::wstring::npos ? s.size() : e;
            break;
        }
        case L'U':   // \U+XXXX
            // Up to four hex digits after '+' are parsed, and i moves past the '+' and those four
            // places.
            if (i + 5 < s.size() + 1 && i + 1 < s.size() && s[i + 1] == L'+') {
                out += static_cast<wchar_t>(std::wcstol(s.substr(i + 2, 4).c_str(), nullptr, 16));
                i += 5;
            }
            break;
        // Unknown codes are treated as carrying a value, so everything up to the next ';' is
        // skipped.
        default: {   // \f..; \H..; \W..; \C..; \T..; \Q..; \A..; \p..; carry a value up to ';'
            size_t e = s.find(L';', i);
            i = e == std::wstring::npos ? s.size() : e;
        }
        }
    }
    return out;
}
Acad::ErrorStatus AcDbMText::dxfInFields(AcDbDxfFiler* f) {
    // Group 3 chunks accumulate in order, and the single group 1 is appended after them whatever
    // order the tags arrive in.
    std::wstring head;   // group 3 chunks come before the final group 1
    std::wstring last;
    double rot_deg = 0;
    bool have_dir = false, have_rot = false;
    Acad::ErrorStatus es = read_tags(this, f, [&](const DxfTag& t) {
        switch (t.code) {
        case 10: case 20: case 30: return coord(f, t, 10, loc_);
        case 11: case 21: case 31: have_dir = true; return coord(f, t, 11, dir_);
        case 210: case 220: case 230: return coord(f, t, 210, normal_);
        case 40: return real(f, t, height_);
        case 41: return real(f, t, width_);
        case 44: has_spacing_ = true; return real(f, t, spacing_);
        case 50: have_rot = true; return real(f, t, rot_deg);
        case 71: return shortint(f, t, attach_);
        case 72: return shortint(f, t, drawdir_);
        case 73: return shortint(f, t, spacing_style_);
        case 3: head += wide(t.value); return true;
        case 1: last = wide(t.value); return true;
        case 7: style_ = wide(t.value); return true;
        // Groups 42 and 43 are accepted and dropped; any other group is reported as unhandled.
        default: return t.code == 42 || t.code == 43;   // extents, recomputed by readers
        }
    });
    contents_ = head + last;
    normal_.normalize();
    if (normal_.isZeroLength()) normal_ = AcGeVector3d::kZAxis;
    // The direction comes from a non-zero group 11 first, then from the group 50 angle in degrees,
    // and otherwise from angle zero in the normal's object coordinates.
    if (have_dir && !dir_.isZeroLength()) dir_.normalize();
    else if (have_rot) dir_ = ocs_direction(rad(rot_deg), normal_);
    else dir_ = ocs_direction(0, normal_);
    // An attachment outside 1 to 9 becomes 1, which drawing treats as row 0, column 0.
    if (attach_ < 1 || attach_ > 9) attach_ = 1;
    return es;
}
Acad::ErrorStatus AcDbMText::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbMText");
    f->writePoint3d(10, loc_);
    f->writeDouble(40, height_);
    f->writeDouble(41, width_);
    f->writeInt16(71, attach_);
    f->writeInt16(72, drawdir_);
    // Long contents go in chunks of 250 characters: groups 3, then the last in group 1.
    constexpr size_t kChunk = 250;
    size_t i = 0;
    // 600 characters give groups 3 at offsets 0 and 250, then group 1 with the last 100; the final
    // group 1 is written even when it is empty.
    while (contents_.size() - i > kChunk) {
        f->writeString(3, contents_.substr(i, kChunk));
        i += kChunk;
    }
    f->writeString(1, contents_.substr(i));
    if (style_ != L"Standard") f->writeString(7, style_);
    write_normal(f, normal_);
    f->writeVector3d(11, dir_);
    // Line spacing is written only if it was read or differs from 1, and a style of 0 is written
    // as 1.
    if (has_spacing_ || spacing_ != 1) {
        f->writeInt16(73, spacing_style_ ? spacing_style_ : 1);
        f->writeDouble(44, spacing_);
    }
    return f->filerStatus();
}
Acad::ErrorStatus AcDbMText::subTransformBy(const AcGeMatrix3d& m) {
    double s = 1;
    // If the normal cannot be mapped, nothing changes; s receives the scale that height and width
    // take.
    if (!transform_normal(m, normal_, &s)) return Acad::eNotApplicable;
    loc_.transformBy(m);
    dir_.transformBy(m).normalize();
    height_ *= s;
    width_ *= s;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbMText::subGetGeomExtents(AcDbExtents& e) const { return AcDbEntity::subGetGeomExtents(e); }
bool AcDbMText::subWorldDraw(AcGiWorldDraw* wd) {
    std::wstring text = host_plain_text();
    std::vector<std::wstring> lines;
    size_t start = 0;
    // Treating the end of the string as a break gives empty contents one empty line, and a
    // trailing newline adds an empty last line.
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == L'\n') { lines.push_back(text.substr(start, i - start)); start = i + 1; }
    AcGeVector3d up = normal_.crossProduct(dir_).normalize();
    // The line pitch is 5/3 of the height times the spacing factor; with height 3 and spacing 1
    // that is 5, so three lines span 3 + 2 × 5 = 13.
    double pitch = height_ * 5.0 / 3.0 * spacing_;
    double total = height_ + pitch * static_cast<double>(lines.size() - 1);
    // The attachment number selects column and row: 5 gives column 1 and row 1, so the lines are
    // centred both ways on loc_.
    int col = (attach_ - 1) % 3, row = (attach_ - 1) / 3;
    double top = row == 0 ? 0 : row == 1 ? total / 2 : total;   // top of the first line below the anchor
    for (size_t k = 0; k < lines.size(); ++k) {
        double w = text_advance(lines[k]) * height_;
        double dx = col == 0 ? 0 : col == 1 ? -w / 2 : -w;
        // Each line's baseline sits one height below the top of its slot, one pitch further down
        // per line.
        double dy = top - height_ - pitch * static_cast<double>(k);
        AcGePoint3d p = loc_ + dir_ * dx + up * dy;
        // Empty lines draw nothing but still take up their pitch.
        if (!lines[k].empty()) wd->geometry().text(p, normal_, dir_, height_, 1.0, 0.0, lines[k].c_str());
    }
    return true;
}

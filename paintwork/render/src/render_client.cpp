// The render module's client: binding, list building, checks, the eleven request types and the
// reading of answers back into the request record.
#include "paintwork/render/render_client.h"

#include "platform/host/aced.h"
#include "platform/host/rxservice.h"

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The bound entry point of the render module. It stays null until InitRenderApi finds the symbol,
// and while it is null CallRenderApi answers kRenderNoLibrary without calling anything;
// replace_render_entry can swap it directly.
AvApiEntryPointFn g_entry = nullptr;

/// The name under which the host loads its render module on request.
constexpr const ACHAR* kRenderModuleName = L"acRender.arx";

// ---- list building ---------------------------------------------------------------------------

/// One element of a request list with its value copied from `value` (see build_request_list);
/// null for a type that is not a result-buffer type of the host.
resbuf* new_element(int type, const void* value) {
    // Text goes through acutBuildList rather than the switch below, so for RTSTR `value` is the
    // character pointer itself, not a pointer to it.
    if (type == RTSTR) return acutBuildList(RTSTR, static_cast<const ACHAR*>(value), 0);
    // A code outside the host's result-buffer range yields null; build_request_list takes that as
    // failure and drops the whole list, while Chain::add silently skips it.
    if (type < RTNONE || type > RTT) return nullptr;
    resbuf* rb = acutNewRb(type);
    if (!rb) return nullptr;
    switch (type) {
    case RTREAL: case RTANG: case RTORINT:
        // These three types each copy one double, so `value` must point at a double even for
        // RTORINT.
        std::memcpy(&rb->resval.rreal, value, sizeof(double));
        break;
    case RTENAME: case RTPICKS:
        // The host's names are two pointer-sized words: all of it is copied.
        std::memcpy(rb->resval.rlname, value, sizeof(ads_name));
        break;
    case RTPOINT: case RT3DPOINT:
        // Three doubles are copied for the 2D type as well, so the caller must always supply a
        // three-element array.
        std::memcpy(rb->resval.rpoint, value, 3 * sizeof(double));
        break;
    case RTSHORT:
        // Exactly a short is read here, which is why Chain::shortv narrows its int into a local
        // short before passing its address.
        std::memcpy(&rb->resval.rint, value, sizeof(short));
        break;
    case RTLONG:
        // RTLONG reads 32 bits from `value`.
        std::memcpy(&rb->resval.rlong, value, sizeof(std::int32_t));
        break;
    case RTVOID: case RTNIL: case RTT:
        rb->resval.rint = -1;
        break;
    default:
        break;   // list end, dotted-pair end, group 0 and the rest carry no value
    }
    return rb;
}

// Walks to the last node of a chain; a null chain gives null. Chain::add relies on this because
// one call may hand in several linked nodes.
resbuf* last_of(resbuf* chain) {
    while (chain && chain->rbnext) chain = chain->rbnext;
    return chain;
}

/// Appends elements to a chain; the nested lists are built first and handed in whole.
class Chain {
public:
    Chain() = default;
    // Frees whatever chain is still held, so a build that returns early loses nothing; after
    // release() the chain holds nothing to free.
    ~Chain() { acutRelRb(head_); }
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    // A null element is dropped quietly, so a failed new_element inside these helpers leaves one
    // element fewer rather than an error.
    void add(resbuf* rb) {
        if (!rb) return;
        if (tail_) tail_->rbnext = rb; else head_ = rb;
        // The tail moves to the end of what was added, not to `rb`, so a nested list added as LB
        // plus inner elements keeps later appends after its last inner node.
        tail_ = last_of(rb);
    }
    void text(const ACHAR* s) { add(new_element(RTSTR, s)); }
    void real(double v) { add(new_element(RTREAL, &v)); }
    void shortv(int v) { const short s = static_cast<short>(v); add(new_element(RTSHORT, &s)); }
    void point(const double* p) { add(new_element(RT3DPOINT, p)); }
    void nil() { add(new_element(RTNIL, nullptr)); }
    /// A nested list holding `inner` (taken over).
    void nested(Chain& inner) {
        // The LB node is linked straight to the inner chain, and add() then walks to its end
        // before RTLE follows. Inner (a b) becomes LB a b LE; an empty inner gives LB LE.
        resbuf* lb = acutNewRb(RTLB);
        lb->rbnext = inner.release();
        add(lb);
        add(acutNewRb(RTLE));
    }
    // Hands over the head and forgets the chain, so the caller now owns and must free it.
    resbuf* release() { resbuf* h = head_; head_ = tail_ = nullptr; return h; }
    resbuf* get() const { return head_; }

private:
    resbuf* head_ = nullptr;
    resbuf* tail_ = nullptr;
};

// ---- values ----------------------------------------------------------------------------------

bool in_range(double v, double lo, double hi) { return v >= lo && v <= hi; }

// All three components at -1 is the marker this file calls a module colour; colour_valid accepts
// it whatever its kind, and convert_hls leaves it unchanged.
bool is_module_colour(const AvColor& c) { return c.value[0] == -1.0 && c.value[1] == -1.0 && c.value[2] == -1.0; }

bool colour_valid(const AvColor& c) {
    if (is_module_colour(c)) return true;
    // Kind 0 and kind 1 are the only kinds accepted; convert_hls treats 1 as HLS. Each component
    // must then lie in [0, 1], ends included.
    if (c.kind != 0 && c.kind != 1) return false;
    for (double v : c.value)
        if (!in_range(v, 0, 1)) return false;
    return true;
}

/// HLS to RGB by the conventional rule; the kind stays HLS, as the module's clients expect.
void convert_hls(AvColor& c) {
    if (c.kind != 1 || is_module_colour(c)) return;
    // The stored hue in [0, 1] is scaled to degrees, so 0.5 becomes 180.
    const double h = c.value[0] * 360.0, l = c.value[1], s = c.value[2];
    // With zero saturation all three channels equal the lightness, so (h, 0.3, 0) becomes grey
    // (0.3, 0.3, 0.3).
    if (s == 0) {
        c.value[0] = c.value[1] = c.value[2] = l;
        return;
    }
    // Worked case: l = 0.5 and s = 1 give m2 = 1 and m1 = 0. At hue 0, red = f(120) = 1, green =
    // f(0) = 0 and blue = f(-120 + 360 = 240) = 0, which is pure red.
    const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    const double m1 = 2 * l - m2;
    auto f = [&](double x) {
        // A single wrap brings the shifted hue back into [0, 360]; the offsets are at most ±120 on
        // a hue in [0, 360], so one step is enough.
        if (x > 360) x -= 360;
        else if (x < 0) x += 360;
        if (x < 60) return m1 + (m2 - m1) * x / 60;
        if (x < 180) return m2;
        if (x < 240) return m1 + (m2 - m1) * (240 - x) / 60;
        return m1;
    };
    const double r = f(h + 120), g = f(h), b = f(h - 120);
    c.value[0] = r, c.value[1] = g, c.value[2] = b;
}

// A map counts only when both the file flag and a name pointer are present. An empty name still
// counts here; read_map is where an empty name is refused.
bool has_file(const AvRmatMap& m) { return (m.flags & kAvMapFile) && m.file_name; }

/// Checks a full map; on a bad value the map's flags word names the field. 0 or 5.
int check_map(AvRmatMap& m) {
    // A map without a file passes and none of its other fields are looked at.
    if (!has_file(m)) return 0;
    // On failure the flags word is replaced by the single failing bit, so its other bits are lost.
    // Blend is checked first, then value, then options, and the first failure wins.
    if ((m.flags & kAvMapBlend) && !in_range(m.blend, 0, 1)) { m.flags = kAvMapBlend; return kRenderBadValue; }
    if ((m.flags & kAvMapValue) && !in_range(m.map_value, 0, 1)) { m.flags = kAvMapValue; return kRenderBadValue; }
    // Only values 0 to 3 fit, because add_map sends bit 0 and bit 1 as two separate shorts.
    if ((m.flags & kAvMapOptions) && (m.option_bits < 0 || m.option_bits > 3)) { m.flags = kAvMapOptions; return kRenderBadValue; }
    return 0;
}

/// The nested list of a full map: file name, blend, projection, two vectors, map value and the
/// two option bits, each nil when its flag is clear. Nothing (a nil in its place) without a file.
void add_map(Chain& list, const AvRmatMap& m) {
    // A single nil stands in for the whole nested list, so the outer list keeps one element per
    // slot.
    if (!has_file(m)) { list.nil(); return; }
    Chain inner;
    inner.text(m.file_name);
    if (m.flags & kAvMapBlend) inner.real(m.blend); else inner.nil();
    if (m.flags & kAvMapProjection) inner.shortv(m.projection); else inner.nil();
    if (m.flags & kAvMapVector1) inner.point(m.vector1); else inner.nil();
    if (m.flags & kAvMapVector2) inner.point(m.vector2); else inner.nil();
    if (m.flags & kAvMapValue) inner.real(m.map_value); else inner.nil();
    // option_bits 2 is sent as 0 then 1; option_bits 3 as 1 then 1.
    if (m.flags & kAvMapOptions) { inner.shortv(m.option_bits & 1); inner.shortv((m.option_bits >> 1) & 1); }
    else { inner.nil(); inner.nil(); }
    list.nested(inner);
}

// ---- the kinds' fields -----------------------------------------------------------------------

enum class FieldType { Colour, Real, Short, Map };
// Describes one kind-block field: its bit in kind_flags, its type, where it sits in the block and
// its allowed range. The range applies only to Real and Short; Colour fields go through
// colour_valid and Map fields through check_map.
struct KindField {
    int bit;
    FieldType type;
    std::size_t offset;   // in the kind block
    // The range is inclusive at both ends unless above_lo excludes lo.
    double lo, hi;
    bool above_lo;        // the value must be greater than lo (not equal)
};
// Used as the upper bound where a value has no upper limit.
constexpr double kInf = std::numeric_limits<double>::infinity();

// offsetof on the block types means each block must have standard layout for the computed offsets
// to hold.
#define KF(BLOCK, FIELD, BIT, TYPE, LO, HI, ABOVE) \
    KindField{BIT, FieldType::TYPE, offsetof(BLOCK, FIELD), LO, HI, ABOVE}
// A field's position in this array is its index in the define and read slot lists of kKinds; for
// example slot 5 of STANDARD is value_b. Each bit is a distinct single bit of kind_flags.
const KindField kStandardFields[] = {
    KF(AvStandardBlock, diffuse, 0x01, Colour, 0, 1, false),
    KF(AvStandardBlock, diffuse_value, 0x02, Real, 0, 1, false),
    KF(AvStandardBlock, diffuse_map, 0x04, Map, 0, 1, false),
    KF(AvStandardBlock, ambient, 0x08, Colour, 0, 1, false),
    KF(AvStandardBlock, ambient_value, 0x10, Real, 0, 1, false),
    KF(AvStandardBlock, value_b, 0x20, Real, 0, 1, false),
    KF(AvStandardBlock, map_c, 0x40, Map, 0, 1, false),
    KF(AvStandardBlock, value_c, 0x80, Real, 0, kInf, true),
};
// Only W5 of the wood fields must be strictly above zero; W2 may go up to 100.
const KindField kWoodFields[] = {
    KF(AvWoodBlock, first, 0x01, Colour, 0, 1, false),
    KF(AvWoodBlock, second, 0x02, Colour, 0, 1, false),
    KF(AvWoodBlock, w1, 0x04, Real, 0, 1, false),
    KF(AvWoodBlock, w2, 0x08, Real, 0, 100, false),
    KF(AvWoodBlock, w3, 0x10, Real, 0, 1, false),
    KF(AvWoodBlock, w4, 0x20, Real, 0, 1, false),
    KF(AvWoodBlock, w5, 0x40, Real, 0, kInf, true),
};
const KindField kGraniteFields[] = {
    KF(AvGraniteBlock, first, 0x01, Colour, 0, 1, false),
    KF(AvGraniteBlock, g1, 0x02, Real, 0, 1, false),
    KF(AvGraniteBlock, second, 0x04, Colour, 0, 1, false),
    KF(AvGraniteBlock, g2, 0x08, Real, 0, 1, false),
    KF(AvGraniteBlock, third, 0x10, Colour, 0, 1, false),
    KF(AvGraniteBlock, g3, 0x20, Real, 0, 1, false),
    KF(AvGraniteBlock, fourth, 0x40, Colour, 0, 1, false),
    KF(AvGraniteBlock, g4, 0x80, Real, 0, 1, false),
    KF(AvGraniteBlock, g5, 0x100, Real, 0, 1, false),
    KF(AvGraniteBlock, g6, 0x200, Real, 0, kInf, false),
};
// m1 is declared Short, so it is accessed as an int and must lie in [0, 100].
const KindField kMarbleFields[] = {
    KF(AvMarbleBlock, first, 0x01, Colour, 0, 1, false),
    KF(AvMarbleBlock, second, 0x02, Colour, 0, 1, false),
    KF(AvMarbleBlock, m1, 0x04, Short, 0, 100, false),
    KF(AvMarbleBlock, m2, 0x08, Real, 0, 1, false),
    KF(AvMarbleBlock, m3, 0x10, Real, 0, 1, false),
};
#undef KF

// Element slots of a definition: a kind field by its index (>= 0) or a common field.
constexpr int kSpecColour = -1, kSpecValue = -2, kSpecMap = -3, kValueA = -4, kBump = -5, kText2 = -6;
// One entry per material kind. `define` and `read` give the order of elements after the kind word:
// non-negative entries index `fields` and negative ones name the common slots above.
struct KindLayout {
    const wchar_t* word;
    const KindField* fields;
    std::size_t field_count;
    std::initializer_list<int> define;   // the elements of a definition after the kind word
    std::initializer_list<int> read;     // the elements of a reading after the kind word
};
// The position of each entry is used as the material kind value: kKinds is indexed by
// material_kind, and read_material stores the index of the matching word.
const KindLayout kKinds[] = {
    {L"STANDARD", kStandardFields, std::size(kStandardFields),
     {0, 1, 2, 3, 4, kSpecColour, kSpecValue, kSpecMap, kValueA, 5, 6, 7, kBump, kText2},
     {0, 1, 2, 3, 4, kSpecColour, kSpecValue, kSpecMap, kValueA, 5, 6, 7, kBump}},
    // A reading of WOOD carries one real more after W1: the second and third both go to W2.
    {L"WOOD", kWoodFields, std::size(kWoodFields),
     {0, 1, kSpecColour, kSpecValue, kSpecMap, kValueA, 2, 3, 4, 5, 6, kBump},
     {0, 1, kSpecColour, kSpecValue, kSpecMap, kValueA, 2, 3, 3, 4, 5, 6, kBump}},
    {L"GRANITE", kGraniteFields, std::size(kGraniteFields),
     {0, 1, 2, 3, 4, 5, 6, 7, kSpecColour, kSpecValue, kSpecMap, kValueA, 8, 9, kBump},
     {0, 1, 2, 3, 4, 5, 6, 7, kSpecColour, kSpecValue, kSpecMap, kValueA, 8, 9, kBump}},
    {L"MARBLE", kMarbleFields, std::size(kMarbleFields),
     {0, 1, kSpecColour, kSpecValue, kSpecMap, kValueA, 2, 3, 4, kBump},
     {0, 1, kSpecColour, kSpecValue, kSpecMap, kValueA, 2, 3, 4, kBump}},
};

// Reinterprets the bytes at the field's offset, so T must match the table's type: double for Real,
// int for Short, AvColor for Colour and AvRmatMap for Map.
template <class T> T& field_at(AvKindBlock& block, const KindField& f) {
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(&block) + f.offset);
}

/// Checks the kind block's fields that are set; a bad one names itself in the kind flags word.
int check_kind_block(AvRmatParam& p, const KindLayout& kind) {
    // Fields are checked in table order and only when their bit is set; the first bad one stops
    // the check.
    for (std::size_t i = 0; i < kind.field_count; ++i) {
        const KindField& f = kind.fields[i];
        if (!(p.kind_flags & f.bit)) continue;
        bool ok = true;
        switch (f.type) {
        case FieldType::Colour: ok = colour_valid(field_at<AvColor>(p.kind_block, f)); break;
        case FieldType::Real: {
            const double v = field_at<double>(p.kind_block, f);
            // above_lo rejects the bound itself: value_c of 0 fails, 0.001 passes, and kInf leaves
            // it without a ceiling.
            ok = in_range(v, f.lo, f.hi) && !(f.above_lo && v == f.lo);
            break;
        }
        // The int is widened to double for the range test, so Short bounds are compared exactly.
        case FieldType::Short: ok = in_range(field_at<int>(p.kind_block, f), f.lo, f.hi); break;
        case FieldType::Map: ok = check_map(field_at<AvRmatMap>(p.kind_block, f)) == 0; break;
        }
        if (!ok) {
            // Both words are narrowed: kind_flags to the failing field's bit and flags to
            // kAvKindBlock, so the caller can find the field from the record alone.
            p.kind_flags = f.bit;
            p.flags = kAvKindBlock;
            return kRenderBadValue;
        }
    }
    return 0;
}

/// Checks the specular map's file name and blend.
int check_specular_map(AvRmatParam& p) {
    AvRmatMap& m = p.specular_map;
    // On a bad blend both the map's flags and the record's flags are reduced to one bit each.
    if ((m.flags & kAvMapBlend) && !in_range(m.blend, 0, 1)) {
        m.flags = kAvMapBlend;
        p.flags = kAvSpecularMap;
        return kRenderBadValue;
    }
    return 0;
}

/// Every check of a definition, in order: the kind, the common fields, the kind block last.
int check_definition(AvRmatParam& p) {
    // Without the kind bit nothing else can be checked, since the kind picks the layout.
    if (!(p.flags & kAvKind)) { p.flags = kAvKind; return kRenderMissing; }
    if (p.material_kind < kAvStandard || p.material_kind > kAvMarble) { p.flags = kAvKind; return kRenderBadValue; }
    // The flags are copied first because each failure overwrites p.flags.
    const int f = p.flags;
    // Returns kRenderBadValue with p.flags reduced to the failing bit.
    auto fail = [&](int bit) { p.flags = bit; return kRenderBadValue; };
    // The second text is checked only for STANDARD, the only layout with a kText2 slot, and must
    // be a non-empty string.
    if (p.material_kind == kAvStandard && (f & kAvSecondText) && (!p.second_text || !*p.second_text))
        return fail(kAvSecondText);
    if ((f & kAvSpecularColor) && !colour_valid(p.specular)) return fail(kAvSpecularColor);
    if ((f & kAvSpecularValue) && !in_range(p.specular_value, 0, 1)) return fail(kAvSpecularValue);
    if (f & kAvSpecularMap)
        if (int r = check_specular_map(p)) return r;
    if ((f & kAvValueA) && !in_range(p.value_a, 0, 1)) return fail(kAvValueA);
    // check_map has already narrowed the bump map's own flags to the bad field when this fails.
    if ((f & kAvBumpMap) && check_map(p.bump_map)) return fail(kAvBumpMap);
    if (f & kAvKindBlock)
        if (int r = check_kind_block(p, kKinds[p.material_kind])) return r;
    return 0;
}

// Runs only after check_definition has passed, so every colour it touches is valid; only kind-1
// colours change, and they change in place in the caller's record.
void convert_colours(AvRmatParam& p) {
    if (p.flags & kAvSpecularColor) convert_hls(p.specular);
    if (!(p.flags & kAvKindBlock)) return;
    const KindLayout& kind = kKinds[p.material_kind];
    for (std::size_t i = 0; i < kind.field_count; ++i)
        if (kind.fields[i].type == FieldType::Colour && (p.kind_flags & kind.fields[i].bit))
            convert_hls(field_at<AvColor>(p.kind_block, kind.fields[i]));
}

/// The definition list: key, name, kind word, then the kind's elements, nil where unset.
resbuf* definition_list(AvRmatParam& p, const ACHAR* key) {
    // material_kind has been range-checked by check_definition, so this index is in bounds.
    const KindLayout& kind = kKinds[p.material_kind];
    const int f = p.flags;
    const bool block = (f & kAvKindBlock) != 0;
    Chain list;
    list.text(key);
    // A nil keeps the name's position when the flag or the pointer is missing.
    if ((f & kAvName) && p.name) list.text(p.name); else list.nil();
    list.text(kind.word);
    // Each slot adds exactly one element (a value, a nil or a nested list), so the module can read
    // the list by position.
    for (int slot : kind.define) {
        switch (slot) {
        case kSpecColour: if (f & kAvSpecularColor) list.point(p.specular.value); else list.nil(); break;
        case kSpecValue: if (f & kAvSpecularValue) list.real(p.specular_value); else list.nil(); break;
        // The specular slot is always a three-element nested list: file, blend and mirror. With no
        // specular map and the mirror flag set to 1 it is (nil nil 1).
        case kSpecMap: {
            Chain inner;
            if (f & kAvSpecularMap) {
                const AvRmatMap& m = p.specular_map;
                if ((m.flags & kAvMapFile) && m.file_name) inner.text(m.file_name); else inner.nil();
                if (m.flags & kAvMapBlend) inner.real(m.blend); else inner.nil();
            } else {
                inner.nil();
                inner.nil();
            }
            // Only the low 16 bits of mirror are kept before shortv narrows the value.
            if (f & kAvMirror) inner.shortv(p.mirror & 0xFFFF); else inner.nil();
            list.nested(inner);
            break;
        }
        case kValueA: if (f & kAvValueA) list.real(p.value_a); else list.nil(); break;
        case kBump: if (f & kAvBumpMap) add_map(list, p.bump_map); else list.nil(); break;
        case kText2:
            if ((f & kAvSecondText) && p.second_text && *p.second_text) list.text(p.second_text); else list.nil();
            break;
        default: {
            const KindField& kf = kind.fields[slot];
            // A kind field is sent only when both the block flag and its own bit are set.
            if (!block || !(p.kind_flags & kf.bit)) { list.nil(); break; }
            switch (kf.type) {
            case FieldType::Colour: list.point(field_at<AvColor>(p.kind_block, kf).value); break;
            case FieldType::Real: list.real(field_at<double>(p.kind_block, kf)); break;
            case FieldType::Short: list.shortv(field_at<int>(p.kind_block, kf)); break;
            case FieldType::Map: add_map(list, field_at<AvRmatMap>(p.kind_block, kf)); break;
            }
        }
        }
    }
    return list.release();
}

// ---- answers ---------------------------------------------------------------------------------

/// The element after `rb`, passing over a whole nested list when `rb` begins one.
const resbuf* skip_element(const resbuf* rb) {
    // A plain element steps by one node; a nested one is passed over by counting LB and LE. From
    // LB a LB b LE LE c it returns c; an unbalanced list gives null.
    if (!rb) return nullptr;
    if (rb->restype != RTLB) return rb->rbnext;
    int depth = 0;
    for (; rb; rb = rb->rbnext) {
        if (rb->restype == RTLB) ++depth;
        else if (rb->restype == RTLE && --depth == 0) return rb->rbnext;
    }
    return nullptr;
}

bool is_number(const resbuf* rb) { return rb && (rb->restype == RTREAL || rb->restype == RTSHORT || rb->restype == RTLONG); }
// Meant to be called only after is_number; a short or long answer is widened to double.
double number_of(const resbuf* rb) {
    return rb->restype == RTREAL ? rb->resval.rreal : rb->restype == RTSHORT ? rb->resval.rint : rb->resval.rlong;
}
bool is_point(const resbuf* rb) { return rb && (rb->restype == RT3DPOINT || rb->restype == RTPOINT); }
// Text counts only when its string pointer is non-null.
bool is_text(const resbuf* rb) { return rb && rb->restype == RTSTR && rb->resval.rstring; }

// The old value is released with std::free, so the field must hold null or memory that std::free
// may release.
void set_text(ACHAR*& field, const ACHAR* text) {
    std::free(field);
    field = host_strdup(text);
}

/// Reads a nested full map. A map whose file name is empty is passed over and left unset.
bool read_map(const resbuf* lb, AvRmatMap& m) {
    // `lb` is the LB node of the nested map. A first element that is not text, or is an empty
    // string, makes the read fail and leaves the map untouched.
    const resbuf* e = lb->rbnext;
    if (!is_text(e) || !*e->resval.rstring) return false;
    set_text(m.file_name, e->resval.rstring);
    // The map's flags start again from the file bit alone, and each value found below adds its own
    // bit.
    m.flags = kAvMapFile;
    e = e->rbnext;
    // Each helper takes the value only when it has the right type but always moves past its
    // position, stopping at LE, so a nil leaves the flag clear without shifting later fields.
    auto next_number = [&](double& out, int bit) {
        if (is_number(e)) { out = number_of(e); m.flags |= bit; }
        if (e && e->restype != RTLE) e = e->rbnext;
    };
    auto next_point = [&](double* out, int bit) {
        if (is_point(e)) { std::memcpy(out, e->resval.rpoint, 3 * sizeof(double)); m.flags |= bit; }
        if (e && e->restype != RTLE) e = e->rbnext;
    };
    double projection = 0;
    next_number(m.blend, kAvMapBlend);
    next_number(projection, kAvMapProjection);
    // The projection arrives as a number and is truncated to an int.
    if (m.flags & kAvMapProjection) m.projection = static_cast<int>(projection);
    next_point(m.vector1, kAvMapVector1);
    next_point(m.vector2, kAvMapVector2);
    next_number(m.map_value, kAvMapValue);
    if (e && e->restype != RTLE) {   // the two option bits come only when something follows
        // Any non-zero number sets the bit: (1, 0) gives 1, (nil, 5) gives 2 and (3, 3) gives 3.
        int bits = is_number(e) && number_of(e) != 0 ? 1 : 0;
        e = e->rbnext;
        if (e && e->restype != RTLE) {
            if (is_number(e) && number_of(e) != 0) bits |= 2;
        }
        m.option_bits = bits;
        m.flags |= kAvMapOptions;
    }
    return true;
}

/// Releases what the record owns in its kind block before a reading overwrites it.
void clear_kind_block(AvRmatParam& p) {
    // Of the four kinds, only the STANDARD layout has Map fields in its block.
    if ((p.flags & kAvKindBlock) && p.material_kind == kAvStandard) {
        AvReleaseMap(p.kind_block.standard.diffuse_map);
        AvReleaseMap(p.kind_block.standard.map_c);
    }
    // Zeroing leaves every field the reading does not supply at zero, with null map pointers.
    std::memset(&p.kind_block, 0, sizeof p.kind_block);
    p.kind_flags = 0;
}

/// Writes a reading (passed-over element, kind word, the kind's elements) into the record.
int read_material(AvRmatParam& p, const resbuf* answer) {
    // The first element is passed over whole, even when it is a nested list.
    const resbuf* e = skip_element(answer);
    if (!is_text(e)) return kRenderBadValue;
    const KindLayout* kind = nullptr;
    int kind_index = 0;
    for (const auto& k : kKinds) {
        // The kind word must match exactly, case included; its position in kKinds becomes
        // material_kind.
        if (std::wcscmp(k.word, e->resval.rstring) == 0) { kind = &k; break; }
        ++kind_index;
    }
    // An unknown kind word returns before the record is touched.
    if (!kind) return kRenderBadValue;
    clear_kind_block(p);
    p.material_kind = kind_index;
    // The flags are rebuilt from scratch: kind and name are always marked, and every other bit is
    // added only for an element that was found.
    int flags = kAvKind | kAvName;
    e = e->rbnext;
    // The loop stops early at the end of the list or at LE. Each slot uses up one element even
    // when its type does not match, so the positions stay aligned.
    for (int slot : kind->read) {
        if (!e || e->restype == RTLE) break;
        switch (slot) {
        case kSpecColour:
            // Colours from the module are stored as kind 0.
            if (is_point(e)) { std::memcpy(p.specular.value, e->resval.rpoint, sizeof p.specular.value); p.specular.kind = 0; flags |= kAvSpecularColor; }
            break;
        case kSpecValue:
            if (is_number(e)) { p.specular_value = number_of(e); flags |= kAvSpecularValue; }
            break;
        case kSpecMap:
            // The specular slot is taken only with a non-empty file name; blend is optional, and
            // mirror is read only from a short.
            if (e->restype == RTLB) {
                const resbuf* n = e->rbnext;
                if (is_text(n) && *n->resval.rstring) {
                    set_text(p.specular_map.file_name, n->resval.rstring);
                    p.specular_map.flags = kAvMapFile;
                    flags |= kAvSpecularMap;
                    n = n->rbnext;
                    if (is_number(n)) { p.specular_map.blend = number_of(n); p.specular_map.flags |= kAvMapBlend; }
                    if (n && n->restype != RTLE) n = n->rbnext;
                    if (n && n->restype == RTSHORT) { p.mirror = n->resval.rint; flags |= kAvMirror; }
                }
            }
            break;
        case kValueA:
            if (is_number(e)) { p.value_a = number_of(e); flags |= kAvValueA; }
            break;
        case kBump:
            if (e->restype == RTLB && read_map(e, p.bump_map)) flags |= kAvBumpMap;
            break;
        default: {
            const KindField& kf = kind->fields[slot];
            bool got = false;
            switch (kf.type) {
            case FieldType::Colour:
                if ((got = is_point(e))) {
                    AvColor& c = field_at<AvColor>(p.kind_block, kf);
                    c.kind = 0;
                    std::memcpy(c.value, e->resval.rpoint, sizeof c.value);
                }
                break;
            case FieldType::Real:
                if ((got = is_number(e))) field_at<double>(p.kind_block, kf) = number_of(e);
                break;
            case FieldType::Short:
                if ((got = is_number(e))) field_at<int>(p.kind_block, kf) = static_cast<int>(number_of(e));
                break;
            case FieldType::Map:
                got = e->restype == RTLB && read_map(e, field_at<AvRmatMap>(p.kind_block, kf));
                break;
            }
            // kind_flags collects only the fields that were actually read.
            if (got) p.kind_flags |= kf.bit;
        }
        }
        // Advances by a whole element, so a nested map counts as one slot.
        e = skip_element(e);
    }
    // The record owns what the reading put into its kind block.
    if (p.kind_flags) flags |= kAvKindBlock;
    // Replaces the caller's flags entirely.
    p.flags = flags;
    return 0;
}

/// Sends one list through operation 0 and releases it; the answer, if wanted, to `answer`.
int send_list(resbuf* list, resbuf** answer = nullptr, int operation = kAvMaterialRequest) {
    // The request is always released whatever the result. An answer nobody asked for goes to
    // `local` and is freed here, while a caller that passes `answer` owns it even on failure.
    resbuf* local = nullptr;
    const int r = CallRenderApi(operation, list, answer ? answer : &local);
    acutRelRb(list);
    acutRelRb(local);
    return r;
}

// The name must be both flagged and non-null.
bool has_name(const AvRmatParam& p) { return (p.flags & kAvName) && p.name; }

/// Attach (type 3) and detach (type 5): one request per target set, the selection set first.
int send_targets(AvRmatParam& p, bool attach) {
    // A name is required only for attaching; a detach list carries no name.
    if (attach && !has_name(p)) { p.flags = kAvName; return kRenderMissing; }
    const int f = p.flags;
    // At least one target is required; when none is given, all three bits are reported.
    if (!(f & (kAvSelectionSet | kAvLayerName | kAvColorIndex))) {
        p.flags = kAvSelectionSet | kAvLayerName | kAvColorIndex;
        return kRenderMissing;
    }
    if ((f & kAvLayerName) && !p.layer_name) { p.flags = kAvLayerName; return kRenderBadValue; }
    // The colour index may be 0 to 255 for attach and 0 to 256 for detach.
    if ((f & kAvColorIndex) && (p.color_index < 0 || p.color_index > (attach ? 255 : 256))) {
        p.flags = kAvColorIndex;
        return kRenderBadValue;
    }
    const ACHAR* key = attach ? L"A" : L"D";
    auto target_list = [&](int which) {
        Chain list;
        list.text(key);
        if (attach) list.text(p.name);
        if (which == kAvSelectionSet) list.add(new_element(RTPICKS, p.selection_set));
        else if (which == kAvLayerName) list.text(p.layer_name);
        else list.shortv(p.color_index);
        return list.release();
    };
    // One request per target in a fixed order. The first failure stops the loop, and any requests
    // already sent are not undone.
    for (int which : {kAvSelectionSet, kAvLayerName, kAvColorIndex}) {
        if (!(f & which)) continue;
        if (int r = send_list(target_list(which))) return r;
    }
    return 0;
}

// The query key follows a fixed priority: entity name, then colour index, then layer name. The
// answer's second element must be text and becomes the name; the first is read as the attached
// colour only for an entity query.
int send_query(AvRmatParam& p) {
    Chain list;
    int answer_flags;
    if (p.flags & kAvEntityName) {
        list.add(new_element(RTENAME, p.entity_name));
        answer_flags = kAvAttachedColor | kAvName;
    } else if (p.flags & kAvColorIndex) {
        list.shortv(p.color_index);
        answer_flags = kAvName;
    } else if ((p.flags & kAvLayerName) && p.layer_name) {
        list.text(p.layer_name);
        answer_flags = kAvName;
    } else {
        return kRenderMissing;   // the flags word stays as it was
    }
    resbuf* answer = nullptr;
    if (int r = send_list(list.release(), &answer, kAvMaterialQuery)) { acutRelRb(answer); return r; }
    const resbuf* first = answer;
    const resbuf* second = first ? first->rbnext : nullptr;
    // A missing or non-text second element fails, and the answer is freed before returning.
    if (!is_text(second)) { acutRelRb(answer); return kRenderBadValue; }
    set_text(p.name, second->resval.rstring);
    if ((answer_flags & kAvAttachedColor) && is_number(first)) p.attached_color_index = static_cast<int>(number_of(first));
    acutRelRb(answer);
    // On success the flags report only what the answer filled in.
    p.flags = answer_flags;
    return 0;
}

/// Types 9 and 10: ("T" or "F", name); the answer's first text becomes the second text.
int send_text_request(AvRmatParam& p, const ACHAR* key) {
    // The checks run in order: name flagged, name non-empty, second text flagged, then second text
    // still null, because this request fills it.
    if (!(p.flags & kAvName)) { p.flags = kAvName; return kRenderMissing; }
    if (!p.name || !*p.name) { p.flags = kAvName; return kRenderBadText; }
    if (!(p.flags & kAvSecondText)) { p.flags = kAvSecondText; return kRenderMissing; }
    if (p.second_text) { p.flags = kAvSecondText; return kRenderBadText; }
    Chain list;
    list.text(key);
    list.text(p.name);
    resbuf* answer = nullptr;
    if (int r = send_list(list.release(), &answer)) { acutRelRb(answer); return r; }
    const resbuf* text = answer;
    while (text && !is_text(text)) text = text->rbnext;
    if (!text) { acutRelRb(answer); return kRenderBadValue; }
    set_text(p.second_text, text->resval.rstring);
    acutRelRb(answer);
    p.flags = kAvSecondText;
    return 0;
}

}  // namespace

// ---- the client's functions ------------------------------------------------------------------

int InitRenderApi() {
    // The entry symbol is looked up when the service is already registered or the module loads.
    // The lookup can still give null, and then the call below reports kRenderNoLibrary.
    if (acrxServiceIsRegistered(kRenderServiceName) || acedArxLoad(kRenderModuleName) == RTNORM)
        g_entry = reinterpret_cast<AvApiEntryPointFn>(acrxGetServiceSymbolAddr(kRenderServiceName, kRenderEntrySymbol));
    else
        g_entry = nullptr;   // the module that held it is gone
    return g_entry ? 0 : kRenderNoLibrary;
}

// The result is ignored; with no entry bound the call does nothing.
void BeginRenderRequests() { CallRenderApi(kAvBeginRequests, nullptr, nullptr); }

int CallRenderApi(int operation, resbuf* request, resbuf** answer) {
    if (!g_entry) return kRenderNoLibrary;
    return g_entry(operation, request, answer);
}

// Dispatches on request_type 0 to 10; any other value gives kRenderBadType, and a null record
// gives kRenderMissing.
int SendRenderRequest(AvRmatParam* param) {
    if (!param) return kRenderMissing;
    AvRmatParam& p = *param;
    switch (p.request_type) {
    case 0:
    case 1: {
        // The check runs on the caller's values before convert_colours rewrites kind-1 colours in
        // place.
        if (int r = check_definition(p)) return r;
        convert_colours(p);
        // Type 0 is sent with key N and type 1 with key M; the list layout is otherwise the same.
        return send_list(definition_list(p, p.request_type == 0 ? L"N" : L"M"));
    }
    case 2: {
        // Only a request missing both fields is refused. With just the name set it goes out with a
        // nil for the second text.
        const int missing = (kAvName | kAvSecondText) & ~p.flags;
        if (missing == (kAvName | kAvSecondText)) { p.flags = missing; return kRenderMissing; }
        Chain list;
        list.text(L"C");
        if ((p.flags & kAvName) && p.name) list.text(p.name); else list.nil();
        if ((p.flags & kAvSecondText) && p.second_text) list.text(p.second_text); else list.nil();
        return send_list(list.release());
    }
    case 3: return send_targets(p, /*attach=*/true);
    case 4: {
        if (!has_name(p)) { p.flags = kAvName; return kRenderMissing; }
        Chain list;
        list.text(L"R");
        list.text(p.name);
        resbuf* answer = nullptr;
        if (int r = send_list(list.release(), &answer)) { acutRelRb(answer); return r; }
        // The record owns its answer list, so any previous one is freed before the new one is
        // stored.
        acutRelRb(p.answer);
        p.answer = answer;
        p.flags = kAvAnswerList;
        return 0;
    }
    case 5: return send_targets(p, /*attach=*/false);
    case 6: {
        Chain list;
        list.text(L"L");
        // With a name the answer is read into the record; without one the whole answer list is
        // kept in p.answer.
        const bool one = (p.flags & kAvName) != 0;
        if (one) {
            if (!p.name || !*p.name) { p.flags = kAvName; return kRenderBadText; }
            list.text(p.name);
        }
        resbuf* answer = nullptr;
        if (int r = send_list(list.release(), &answer)) { acutRelRb(answer); return r; }
        if (!one) {
            acutRelRb(p.answer);
            p.answer = answer;
            p.flags = kAvAnswerList;
            return 0;
        }
        const int r = read_material(p, answer);
        acutRelRb(answer);
        // After a single reading the record holds no answer list.
        if (p.answer) { acutRelRb(p.answer); p.answer = nullptr; }
        return r;
    }
    case 7: return send_query(p);
    // Type 8 sends the request operation with no list at all.
    case 8: return CallRenderApi(kAvMaterialRequest, nullptr, nullptr);
    case 9: return send_text_request(p, L"T");
    case 10: return send_text_request(p, L"F");
    default: return kRenderBadType;
    }
}

ACHAR* GetRenderErrorText(int code) {
    // The code is narrowed to a short. The result is a fresh copy that the caller must free, or
    // null when the call fails or the answer is not text.
    const short s = static_cast<short>(code);
    resbuf* request = new_element(RTSHORT, &s);
    resbuf* answer = nullptr;
    const int r = CallRenderApi(kAvErrorText, request, &answer);
    acutRelRb(request);
    ACHAR* text = r == 0 && is_text(answer) ? host_strdup(answer->resval.rstring) : nullptr;
    acutRelRb(answer);
    return text;
}

// Returns 1 on success and 0 otherwise rather than a render code. The flags are added to, not
// replaced, so targets already flagged in the record are sent as well.
int AttachMaterialByLayer(AvRmatParam* param, const ACHAR* layer) {
    if (!param) return 0;
    set_text(param->layer_name, layer);
    param->request_type = 3;
    param->flags |= kAvAttachedColor | kAvLayerName;
    return SendRenderRequest(param) == 0 ? 1 : 0;
}

namespace paintwork::render {

// Takes type-and-value pairs ended by a 0 type, for example (RTSTR, L"x", RTSHORT, &s, 0). RTLB
// takes a ready-made inner chain instead of a value, and its closing RTLE is added automatically.
resbuf* build_request_list(int type, ...) {
    va_list ap;
    va_start(ap, type);
    Chain list;
    bool ok = true;
    for (int t = type; t != 0; t = va_arg(ap, int)) {
        if (t == RTLB) {
            resbuf* inner = va_arg(ap, resbuf*);
            resbuf* lb = acutNewRb(RTLB);
            // The inner chain is taken over and freed together with the list.
            lb->rbnext = inner;
            list.add(lb);
            list.add(acutNewRb(RTLE));
            continue;
        }
        // These types take no argument from the list, so the caller must not pass a value for
        // them.
        const void* value = t == RTLE || t == RTDOTE || t == RTDXF0 || t == RTNIL || t == RTVOID || t == RTT
                                ? nullptr : va_arg(ap, const void*);
        resbuf* rb = new_element(t, value);
        // An unusable type stops the build; the Chain destructor frees everything added so far,
        // including nested chains, and the caller gets null.
        if (!rb) { ok = false; break; }
        list.add(rb);
    }
    va_end(ap);
    return ok ? list.release() : nullptr;
}

// Prints the failure text and returns false when no entry can be bound; on success it opens the
// request sequence.
bool open_render_api() {
    if (InitRenderApi() != 0) {
        acutPrintf(L"%s", kRenderInitFailed);
        return false;
    }
    BeginRenderRequests();
    return true;
}

AvApiEntryPointFn bound_render_entry() { return g_entry; }

// Returns the entry it replaces so the caller can put it back.
AvApiEntryPointFn replace_render_entry(AvApiEntryPointFn entry) {
    const AvApiEntryPointFn before = g_entry;
    g_entry = entry;
    return before;
}

}  // namespace paintwork::render

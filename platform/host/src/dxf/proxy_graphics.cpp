// Proxy entity graphics: encoding recorded primitives into the binary records other CAD programs
// draw for entities whose class they lack, and the checks applied to graphics read from files.
#include "proxy_graphics.h"

#include "platform/host/gi.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cwctype>
#include <optional>

namespace platform::host {

namespace {

// Type codes are written as each record's second 32-bit word; the encoder emits only these kinds.
enum RecordType : std::int32_t {
    kExtents = 1,
    kCircle = 2,
    kCircularArc = 4,
    kPolyline = 6,
    kPolygon = 7,
    kShell = 9,
    kColor = 14,
    kLayer = 16,
    kLinetype = 18,
    kFill = 20,
    kTrueColor = 22,
    kUnicodeText = 36,
};
// The ACI index that the colour record uses for ByLayer; ByBlock would be 0.
constexpr std::int32_t kByLayerColour = 256;
/// Line type indexes readers take for ByLayer and ByBlock when the table has no such record.
constexpr std::int32_t kByLayerLinetype = 32767, kByBlockLinetype = 32766;
/// The true-colour method byte of an RGB colour.
constexpr std::uint32_t kRgbColourMethod = 0xC2u << 24;
// Bytes before the first record: the total size, then the record count.
constexpr size_t kHeaderSize = 8;
/// Bytes per group 310 line (254 hex digits).
constexpr size_t kChunkBytes = 127;

// Table keys are upper case, so names are folded one wchar_t at a time before lookup; towupper
// follows the current C locale.
std::wstring upper(std::wstring s) {
    for (auto& c : s) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return s;
}

// Little-endian read of four bytes; the caller must keep at + 3 inside the span.
std::uint32_t read_u32(std::span<const std::uint8_t> b, size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

/// Builds the record list: each record's size is patched in when it ends.
class Encoder {
public:
    // Writes a zero size word that end() later overwrites; start_ holds one offset, so records
    // cannot nest.
    void begin(RecordType type) {
        start_ = out_.size();
        u32(0);
        i32(type);
        ++records_;
    }
    void end() {
        // The size counts its own word and the type word, so an attribute record comes to 4 + 4 +
        // 4 = 12 bytes.
        auto size = static_cast<std::uint32_t>(out_.size() - start_);
        for (int k = 0; k < 4; ++k) out_[start_ + static_cast<size_t>(k)] = static_cast<std::uint8_t>(size >> (8 * k));
    }
    void u32(std::uint32_t v) {
        for (int k = 0; k < 4; ++k) out_.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void real(double d) {
        // The IEEE bit pattern of the double is written low byte first, like every other field.
        auto v = std::bit_cast<std::uint64_t>(d);
        for (int k = 0; k < 8; ++k) out_.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
    void point(const AcGePoint3d& p) { real(p.x); real(p.y); real(p.z); }
    void vector(const AcGeVector3d& v) { real(v.x); real(v.y); real(v.z); }
    void bytes(const std::string& b) { out_.insert(out_.end(), b.begin(), b.end()); }
    // Every earlier record has a length that is a multiple of 4, so padding the whole buffer also
    // aligns the end of the current record.
    void pad4() {
        while (out_.size() % 4) out_.push_back(0);
    }
    void attribute(RecordType type, std::int32_t value) {
        begin(type);
        i32(value);
        end();
    }
    std::vector<std::uint8_t> finish() {
        std::vector<std::uint8_t> all;
        all.reserve(kHeaderSize + out_.size());
        // The total includes the 8 header bytes; with no records the result is just the header,
        // size 8 and count 0.
        auto size = static_cast<std::uint32_t>(kHeaderSize + out_.size());
        for (std::uint32_t v : {size, records_})
            for (int k = 0; k < 4; ++k) all.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
        all.insert(all.end(), out_.begin(), out_.end());
        return all;
    }

private:
    std::vector<std::uint8_t> out_;
    size_t start_ = 0;
    // Counts begin() calls; this becomes the header's record count.
    std::uint32_t records_ = 0;
};

/// The text as UTF-16LE; characters UTF-16 cannot hold (lone surrogates) become U+FFFD.
std::string utf16(const std::wstring& text) {
    if (auto b = platform::win::encode(text, platform::win::Encoding::Utf16Le)) return *b;
    // The narrow/widen round trip replaces what UTF-16 rejected, and the text is then encoded
    // again.
    auto b = platform::win::encode(platform::win::widen(platform::win::narrow(text)), platform::win::Encoding::Utf16Le);
    // If that also fails, the text is empty, and add_text still ends it with its 0 unit.
    return b ? *b : std::string();
}

void add_extents(const std::vector<GiPrimitive>& prims, Encoder& e) {
    // Arcs and circles widen the box only through their points list; text adds the corners of its
    // box.
    AcGePoint3d lo(HUGE_VAL, HUGE_VAL, HUGE_VAL), hi(-HUGE_VAL, -HUGE_VAL, -HUGE_VAL);
    auto add = [&](const AcGePoint3d& p) {
        for (int k = 0; k < 3; ++k) { lo[k] = std::min(lo[k], p[k]); hi[k] = std::max(hi[k], p[k]); }
    };
    for (const GiPrimitive& p : prims) {
        for (const auto& q : p.points) add(q);
        if (p.kind == GiPrimitive::Kind::Text)
            for (const AcGePoint3d& c : text_box(p)) add(c);
    }
    // With no point added, lo stays at +HUGE_VAL, so no extents record is written.
    if (lo.x > hi.x) return;
    e.begin(kExtents);
    e.point(lo);
    e.point(hi);
    e.end();
}

void add_arc(const GiPrimitive& p, Encoder& e) {
    if (p.is_circle) {
        e.begin(kCircle);
        e.point(p.center);
        e.real(p.radius);
        e.vector(p.normal);
        e.end();
        return;
    }
    // Arcs run counter-clockwise about their normal: a mirrored one starts from its other end.
    double start = p.sweep < 0 ? p.start_angle + p.sweep : p.start_angle;
    AcGeVector3d dir(std::cos(start), std::sin(start), 0);
    // The start direction is built in the plane of the normal and then rotated into world
    // coordinates.
    dir.transformBy(AcGeMatrix3d::planeToWorld(p.normal));
    e.begin(kCircularArc);
    e.point(p.center);
    e.real(p.radius);
    e.vector(p.normal);
    e.vector(dir);
    e.real(std::fabs(p.sweep));
    // Arc type 0, a simple arc.
    e.i32(0);
    e.end();
}

// Writes points [from, to) as one record whose count is to - from.
void add_points(RecordType type, const std::vector<AcGePoint3d>& pts, size_t from, size_t to, Encoder& e) {
    e.begin(type);
    e.i32(static_cast<std::int32_t>(to - from));
    for (size_t i = from; i < to; ++i) e.point(pts[i]);
    e.end();
}

/// A polygon with holes: one shell face, its holes as negative faces.
void add_shell(const GiPrimitive& p, Encoder& e) {
    // The boundaries of the loops: index 0, where each later loop starts, and the end of the
    // points.
    std::vector<size_t> starts{0};
    starts.insert(starts.end(), p.loop_starts.begin(), p.loop_starts.end());
    starts.push_back(p.points.size());
    e.begin(kShell);
    e.i32(static_cast<std::int32_t>(p.points.size()));
    for (const auto& q : p.points) e.point(q);
    // Each loop adds one count word plus its indexes. With 8 points and loop_starts {4}, the size
    // is 8 + 3 - 1 = 10, and the list is 4,0,1,2,3,-4,4,5,6,7.
    e.i32(static_cast<std::int32_t>(p.points.size() + starts.size() - 1));
    for (size_t k = 0; k + 1 < starts.size(); ++k) {
        auto n = static_cast<std::int32_t>(starts[k + 1] - starts[k]);
        e.i32(k == 0 ? n : -n);
        for (size_t i = starts[k]; i < starts[k + 1]; ++i) e.i32(static_cast<std::int32_t>(i));
    }
    // The edge, face and vertex trait flags, all 0, so no trait data follows.
    for (int traits = 0; traits < 3; ++traits) e.i32(0);
    e.end();
}

void add_text(const GiPrimitive& p, Encoder& e) {
    e.begin(kUnicodeText);
    e.point(p.position);
    e.vector(p.normal);
    e.vector(p.direction);
    e.real(p.height);
    // A width factor of zero or less is written as 1.
    e.real(p.width > 0 ? p.width : 1.0);
    e.real(p.oblique);
    e.bytes(utf16(p.text));
    // One zero UTF-16 unit ends the text.
    e.bytes(std::string(2, '\0'));
    e.pad4();
    e.end();
}

}  // namespace

std::vector<std::uint8_t> encode_proxy_graphics(const std::vector<GiPrimitive>& prims, const ProxyGraphicsTables& tables) {
    Encoder e;
    // Extents come first; then, for each primitive, any changed traits, followed by its geometry.
    add_extents(prims, e);
    // The traits last set, so that each is written only when it changes.
    std::optional<std::pair<std::int32_t, std::int32_t>> colour;
    std::optional<std::int32_t> layer, linetype;
    for (const GiPrimitive& p : prims) {
        std::pair<std::int32_t, std::int32_t> c{p.by_layer ? kByLayerColour : p.color, -1};
        // An RGB colour outranks both ByLayer and the ACI index.
        if (p.rgb >= 0) c = {0, p.rgb};
        if (colour != c) {
            // Only the low 24 bits are kept, so rgb 0x336699 is written as 0xC2336699.
            if (c.second >= 0) e.attribute(kTrueColor, static_cast<std::int32_t>(kRgbColourMethod | (c.second & 0xFFFFFF)));
            else e.attribute(kColor, c.first);
            colour = c;
        }
        // A layer missing from the table writes nothing and leaves the last layer record standing.
        if (auto it = tables.layers.find(upper(p.layer)); it != tables.layers.end() && layer != it->second) {
            e.attribute(kLayer, it->second);
            layer = it->second;
        }
        std::wstring lt = upper(p.linetype);
        std::optional<std::int32_t> lt_index;
        // A table entry for BYLAYER or BYBLOCK wins over the reserved indexes.
        if (auto it = tables.linetypes.find(lt); it != tables.linetypes.end()) lt_index = it->second;
        else if (lt == L"BYLAYER") lt_index = kByLayerLinetype;
        else if (lt == L"BYBLOCK") lt_index = kByBlockLinetype;
        if (lt_index && linetype != lt_index) {
            e.attribute(kLinetype, *lt_index);
            linetype = lt_index;
        }
        // Only filled polygons get a fill record, and fill is switched off again after their
        // geometry.
        bool fill = p.kind == GiPrimitive::Kind::Polygon && p.filled;
        if (fill) e.attribute(kFill, 1);
        if (p.kind == GiPrimitive::Kind::Text) add_text(p, e);
        else if (p.is_circle || p.is_arc) add_arc(p, e);
        else if (p.kind == GiPrimitive::Kind::Polyline) add_points(kPolyline, p.points, 0, p.points.size(), e);
        else if (fill && !p.loop_starts.empty()) add_shell(p, e);
        else {
            // Outlines with holes draw each loop, as the plain copy does.
            std::vector<size_t> starts{0};
            starts.insert(starts.end(), p.loop_starts.begin(), p.loop_starts.end());
            starts.push_back(p.points.size());
            // With 8 points and loop_starts {4}, this writes two polygons, points 0–3 and points
            // 4–7.
            for (size_t k = 0; k + 1 < starts.size(); ++k) add_points(kPolygon, p.points, starts[k], starts[k + 1], e);
        }
        if (fill) e.attribute(kFill, 0);
    }
    return e.finish();
}

bool proxy_graphics_well_formed(std::span<const std::uint8_t> b) {
    // Only sizes are checked; the record count and the record types are not. A bare 8-byte header
    // passes.
    if (b.size() < kHeaderSize || read_u32(b, 0) != b.size()) return false;
    size_t at = kHeaderSize;
    while (at < b.size()) {
        // Fewer than 8 bytes cannot hold a size word and a type word.
        if (b.size() - at < 8) return false;
        std::uint32_t size = read_u32(b, at);
        // Comparing against the bytes left, not at + size, avoids overflow, and the minimum size
        // of 8 keeps the loop moving.
        if (size < 8 || size > b.size() - at) return false;
        at += size;
    }
    return true;
}

void append_proxy_graphics_tags(std::vector<DxfTag>& out, std::span<const std::uint8_t> bytes, int count_code) {
    if (bytes.empty()) return;
    // Upper-case digits, two per byte, high nibble first.
    static const char digits[] = "0123456789ABCDEF";
    // The count group holds the byte count in decimal; for example, 300 bytes gives chunks of 127,
    // 127 and 46 bytes.
    out.push_back({count_code, std::to_string(bytes.size()), 0});
    for (size_t at = 0; at < bytes.size(); at += kChunkBytes) {
        std::string hex;
        size_t end = std::min(bytes.size(), at + kChunkBytes);
        hex.reserve(2 * (end - at));
        for (size_t i = at; i < end; ++i) {
            hex += digits[bytes[i] >> 4];
            hex += digits[bytes[i] & 15];
        }
        out.push_back({310, std::move(hex), 0});
    }
}

bool append_hex_chunk(std::vector<std::uint8_t>& out, const std::string& hex) {
    // Accepts both upper- and lower-case hex digits.
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    if (hex.size() % 2) return false;
    // The bytes are decoded into a temporary buffer so that a bad digit partway through appends
    // nothing; an empty value succeeds and adds nothing.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
}

}  // namespace platform::host

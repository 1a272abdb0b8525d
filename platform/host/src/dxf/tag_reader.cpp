// DXF tags from text: line splitting, group codes and the text encodings of DXF versions.
#include "dxf_internal.h"

#include "platform/host/dxf.h"
#include "platform/strfmt.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace platform::host {

std::vector<DxfTag> DxfTagList::tags(size_t begin, size_t end) const {
    std::vector<DxfTag> out;
    out.reserve(end - begin);
    for (size_t i = begin; i < end; ++i) out.push_back(tag(i));
    return out;
}

void DxfTagList::set_value(size_t i, std::string v) {
    Tag& t = block(i >> kBlockBits)[i & (kBlockSize - 1)];
    // Decoding at most triples a value (a byte becomes at most U+FFFD), so this fits the size.
    assert(v.size() <= UINT32_MAX && "decoded value too long");
    const std::string& kept = store_.emplace_back(std::move(v));
    t.data = kept.data();
    t.size = static_cast<std::uint32_t>(kept.size());
}

void DxfTagList::release(size_t begin, size_t end) {
    end = std::min(end, size_);
    size_t b = std::max((begin + kBlockSize - 1) >> kBlockBits, released_);   // those before are gone
    for (; ((b + 1) << kBlockBits) <= end; ++b) blocks_[b] = PageBuffer();
    released_ = std::max(released_, b);
}

void DxfTagList::push(int code, std::string_view value, size_t most_left) {
    // A block holds at most the tags the rest of the text can hold, so that small texts (most
    // of them) take a small block.
    if ((size_ & (kBlockSize - 1)) == 0) blocks_.emplace_back(std::min(kBlockSize, most_left) * sizeof(Tag));
    block(blocks_.size() - 1)[size_ & (kBlockSize - 1)] = {value.data(), static_cast<std::uint32_t>(value.size()), code};
    ++size_;
}

namespace {
/// A DWG file opens with its version as six ASCII bytes, "AC10" and two digits ("AC1032" for
/// 2018); no ASCII DXF can start so (its first line is a group code).
bool is_dwg_signature(std::string_view text) {
    if (text.size() < 6 || text.substr(0, 4) != "AC10") return false;
    return std::isdigit(static_cast<unsigned char>(text[4])) && std::isdigit(static_cast<unsigned char>(text[5]));
}
}  // namespace

Result<DxfTagList> split_tags(std::string_view text, const std::string& name) {
    static constexpr std::string_view kBinarySentinel = "AutoCAD Binary DXF";
    if (text.substr(0, kBinarySentinel.size()) == kBinarySentinel)
        return platform::fail(name + ": binary DXF is not supported; save the drawing as ASCII DXF", kNotAsciiDxf);
    if (is_dwg_signature(text))
        return platform::fail(name + ": cadhost reads DXF only: save the drawing as DXF (ASCII) and open that",
                              kNotAsciiDxf);
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    DxfTagList tags;
    size_t pos = 0;
    std::int64_t line = 0;
    auto next_line = [&](std::string_view& out) {
        if (pos >= text.size()) return false;
        // Lines are short: a plain scan beats a search call per byte for either line end.
        const char* at = text.data() + pos;
        const char* stop = text.data() + text.size();
        while (at != stop && *at != '\n' && *at != '\r') ++at;
        size_t end = static_cast<size_t>(at - text.data());
        out = text.substr(pos, end - pos);
        pos = end;
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
        ++line;
        return true;
    };
    std::string_view code_line, value;
    for (size_t start = pos; next_line(code_line); start = pos) {
        std::string_view c = code_line;
        while (!c.empty() && (c.front() == ' ' || c.front() == '\t')) c.remove_prefix(1);
        while (!c.empty() && (c.back() == ' ' || c.back() == '\t')) c.remove_suffix(1);
        if (c.empty() && pos >= text.size()) break;   // blank last line
        int code = 0;
        bool ok = !c.empty() && c.size() <= 6;
        bool neg = false;
        size_t i = 0;
        if (ok && c[0] == '-') { neg = true; i = 1; ok = c.size() > 1; }
        for (; ok && i < c.size(); ++i) {
            if (c[i] < '0' || c[i] > '9') { ok = false; break; }
            code = code * 10 + (c[i] - '0');
        }
        if (!ok)
            return platform::fail(platform::strf("%s:%lld: expected a group code, found \"%.40s\"", name.c_str(),
                                                 static_cast<long long>(line), std::string(code_line).c_str()));
        std::int64_t code_line_no = line;
        if (!next_line(value))
            return platform::fail(platform::strf("%s:%lld: file ends after group code %d without its value",
                                                 name.c_str(), static_cast<long long>(code_line_no), code));
        if (value.size() > DxfTagList::kMaxValue)
            return platform::fail(platform::strf("%s:%lld: the value of group code %d is longer than 1 GiB",
                                                 name.c_str(), static_cast<long long>(code_line_no), code));
        assert(code_line_no == DxfTagList::line(tags.size()) && "a tag is two lines");
        // A tag takes at least three bytes: a digit and two line ends, or a digit, a line end
        // and a value that ends the text.
        tags.push(neg ? -code : code, value, (text.size() - start) / 3 + 1);
    }
    return tags;
}

namespace {
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) { out += static_cast<char>(0xC0 | (cp >> 6)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
bool has_unicode_escape(std::string_view s) {
    return s.find("\\U+") != std::string_view::npos || s.find("\\u+") != std::string_view::npos;
}
/// Expands \U+XXXX escapes that older writers use for characters outside their code page.
std::string expand_unicode_escapes(const std::string& s) {
    if (!has_unicode_escape(s)) return s;
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 6 < s.size() + 0 + 1 && i + 2 < s.size() && (s[i + 1] == 'U' || s[i + 1] == 'u') &&
            s[i + 2] == '+' && i + 7 <= s.size()) {
            char* end = nullptr;
            std::string hex = s.substr(i + 3, 4);
            unsigned long cp = std::strtoul(hex.c_str(), &end, 16);
            // \U+0000 stays as written: a NUL would end the text wherever it goes next.
            if (end && *end == '\0' && hex.size() == 4 && cp != 0) {
                append_utf8(out, static_cast<std::uint32_t>(cp));
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}
bool is_ascii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}
}  // namespace

void decode_values(DxfTagList& tags, const std::string& acadver, const std::string& codepage) {
    // R2007 (AC1021) and later are UTF-8.
    bool unicode_file = acadver >= "AC1021";
    bool latin1 = codepage == "ANSI_1252" || codepage == "ansi_1252";
    for (size_t i = 0; i < tags.size(); ++i) {
        std::string_view v = tags.value(i);
        if (is_ascii(v)) {
            if (!unicode_file && has_unicode_escape(v)) tags.set_value(i, expand_unicode_escapes(std::string(v)));
            continue;
        }
        if (unicode_file) {
            if (!platform::win::from_utf8(v)) tags.set_value(i, platform::win::narrow(platform::win::widen(v)));
            continue;
        }
        std::string utf8;
        if (latin1) {
            for (unsigned char c : v) append_utf8(utf8, c);
        } else {
            utf8 = platform::win::narrow(platform::win::decode_lossy(std::string(v), platform::win::Encoding::Gbk));
        }
        tags.set_value(i, expand_unicode_escapes(utf8));
    }
}

}  // namespace platform::host

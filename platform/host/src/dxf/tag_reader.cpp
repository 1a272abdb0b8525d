// DXF tags from text: line splitting, group codes and the text encodings of DXF versions.
#include "dxf_internal.h"

#include "platform/strfmt.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform::host {

Result<std::vector<DxfTag>> split_tags(std::string_view text, const std::string& name) {
    static constexpr std::string_view kBinarySentinel = "AutoCAD Binary DXF";
    if (text.substr(0, kBinarySentinel.size()) == kBinarySentinel)
        return platform::fail(name + ": binary DXF is not supported; save the drawing as ASCII DXF");
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Sized once from the line count (a tag is two lines): growing the list near the end of a
    // large file would move every tag and hold the old and new lists at once.
    size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    if (lines == 0) lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\r'));
    std::vector<DxfTag> tags;
    tags.reserve(lines / 2 + 1);
    size_t pos = 0;
    std::int64_t line = 0;
    auto next_line = [&](std::string_view& out) {
        if (pos >= text.size()) return false;
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        out = text.substr(pos, end - pos);
        pos = end;
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
        ++line;
        return true;
    };
    std::string_view code_line, value;
    while (next_line(code_line)) {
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
        tags.push_back({neg ? -code : code, std::string(value), code_line_no});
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
/// Expands \U+XXXX escapes that older writers use for characters outside their code page.
std::string expand_unicode_escapes(const std::string& s) {
    if (s.find("\\U+") == std::string::npos && s.find("\\u+") == std::string::npos) return s;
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
bool is_ascii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}
}  // namespace

void decode_values(std::vector<DxfTag>& tags, const std::string& acadver, const std::string& codepage) {
    // R2007 (AC1021) and later are UTF-8.
    bool unicode_file = acadver >= "AC1021";
    bool latin1 = codepage == "ANSI_1252" || codepage == "ansi_1252";
    for (DxfTag& t : tags) {
        if (is_ascii(t.value)) {
            if (!unicode_file) t.value = expand_unicode_escapes(t.value);
            continue;
        }
        if (unicode_file) {
            if (!platform::win::from_utf8(t.value)) t.value = platform::win::narrow(platform::win::widen(t.value));
            continue;
        }
        std::string utf8;
        if (latin1) {
            for (unsigned char c : t.value) append_utf8(utf8, c);
        } else {
            utf8 = platform::win::narrow(platform::win::decode_lossy(t.value, platform::win::Encoding::Gbk));
        }
        t.value = expand_unicode_escapes(utf8);
    }
}

}  // namespace platform::host

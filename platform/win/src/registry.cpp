// The .reg file behind the registry calls: parsing, writing, and the Windows calls on top.
#include "platform/win/registry.h"

#include "platform/strfmt.h"
#include "platform/win/codepage.h"
#include "platform/win/replace_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <mutex>
#include <map>
#include <sstream>
#include <unistd.h>

namespace platform::win {
namespace {

using platform::strf;

// serialize always writes this header; parse accepts it or the older kHeader4 line.
constexpr std::wstring_view kHeader5 = L"Windows Registry Editor Version 5.00";
constexpr std::wstring_view kHeader4 = L"REGEDIT4";
// Canonical root spellings: normalize_path maps any casing of a root to one of these, and
// path_of's predefined handles resolve to the same strings.
constexpr std::wstring_view kRoots[] = {L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER", L"HKEY_LOCAL_MACHINE", L"HKEY_USERS",
                                        L"HKEY_CURRENT_CONFIG"};

// Per-thread message of the last error that code_of turned into a return code, read back through
// registry_last_error.
thread_local std::string last_error;

// Lowercases each character with towlower; all case-insensitive matching of key paths and value
// names goes through this.
std::wstring lower(std::wstring_view s) {
    std::wstring out(s);
    for (auto& c : out) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return out;
}

// Comparing sizes first avoids building lowercase copies of strings that cannot match.
bool same_name(std::wstring_view a, std::wstring_view b) { return a.size() == b.size() && lower(a) == lower(b); }

std::string utf8(std::wstring_view s) { return narrow(s); }

// Trims trailing backslashes and gives the root its canonical spelling; fails for unknown roots.
Result<std::wstring> normalize_path(std::wstring_view path) {
    // For example "hkey_current_user\Software\" becomes "HKEY_CURRENT_USER\Software": trailing
    // backslashes go, the root takes its kRoots spelling, and the rest keeps its case.
    std::wstring p(path);
    while (!p.empty() && p.back() == L'\\') p.pop_back();
    // Windows' own limit; deeper paths only come from damaged or hostile input.
    constexpr size_t kMaxDepth = 512;
    // Counted after trimming, so at most 512 separators pass and a path with 513 fails.
    if (static_cast<size_t>(std::count(p.begin(), p.end(), L'\\')) > kMaxDepth)
        return fail(strf("registry keys nest at most %zu levels deep", kMaxDepth));
    // With no backslash the whole path is the root, since substr(0, npos) takes everything.
    size_t slash = p.find(L'\\');
    std::wstring root = p.substr(0, slash);
    for (auto r : kRoots) {
        if (same_name(root, r)) return std::wstring(r) + (slash == std::wstring::npos ? L"" : p.substr(slash));
    }
    return fail(strf("unknown registry root \"%s\"", utf8(root).c_str()));
}

// Writes each byte as two lowercase hex digits with commas between, breaking with a backslash,
// newline and two-space indent when a line would pass 78 columns; first_column is how much of the
// line the "name=hex:" prefix already uses.
std::string hex_bytes(const std::vector<std::uint8_t>& bytes, size_t first_column) {
    std::string out;
    size_t column = first_column;
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::string item = strf("%02x", bytes[i]);
        if (i + 1 < bytes.size()) item += ",";
        // Never breaks before the last byte, so the final item may run past 78; e.g. at column 77
        // the item "ab," would reach 80, so a continuation starts and column restarts at 2 before
        // adding it.
        if (column + item.size() > 78 && i + 1 < bytes.size()) {
            out += "\\\n  ";
            column = 2;
        }
        out += item;
        column += item.size();
    }
    return out;
}

// Escapes only backslash and double quote, the two escapes read_quoted undoes; everything else
// goes out as UTF-8.
std::string reg_quoted(std::wstring_view s) {
    std::string out = "\"";
    for (char c : utf8(s)) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::vector<std::uint8_t> utf16_bytes(std::wstring_view text) {
    // Encodes to UTF-16LE; if that fails, the text is narrowed, decoded from UTF-8 with lossy
    // replacement and encoded again, and an empty result is used if even that fails.
    std::string b = encode(text, Encoding::Utf16Le).value_or(encode(decode_lossy(narrow(text), Encoding::Utf8), Encoding::Utf16Le).value_or(""));
    return {b.begin(), b.end()};
}

// Values of these three types keep their data in text; every other type keeps it in bytes.
bool is_text_kind(DWORD type) { return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz; }

}  // namespace

// ---- RegValue -----------------------------------------------------------------------------------

RegValue RegValue::string(std::wstring name, std::wstring text) {
    RegValue v;
    v.name = std::move(name);
    // Text is stored without a terminator; data() and serialize add it when the value leaves
    // memory.
    v.type = kRegSz;
    v.text = std::move(text);
    return v;
}
RegValue RegValue::dword(std::wstring name, DWORD d) {
    RegValue v;
    v.name = std::move(name);
    v.type = kRegDword;
    // The four bytes are the DWORD in host byte order, which get_dword and serialize read back the
    // same way.
    v.bytes.resize(4);
    std::memcpy(v.bytes.data(), &d, 4);
    return v;
}
RegValue RegValue::binary(std::wstring name, std::vector<std::uint8_t> bytes) {
    RegValue v;
    v.name = std::move(name);
    v.type = kRegBinary;
    v.bytes = std::move(bytes);
    return v;
}
// A double is kept as 8 raw bytes of binary type; get_double accepts it back only when type and
// size both match.
RegValue RegValue::real(std::wstring name, double d) {
    std::vector<std::uint8_t> b(8);
    std::memcpy(b.data(), &d, 8);
    return binary(std::move(name), std::move(b));
}

// For text types the result is the wide text plus terminator as raw wchar_t bytes; e.g. a kRegSz
// "ab" gives 3 wchar_t, so 3 * sizeof(wchar_t) bytes.
std::vector<std::uint8_t> RegValue::data() const {
    if (!is_text_kind(type)) return bytes;
    std::wstring t = text;
    t.push_back(L'\0');
    // A multi-string list ends in a double NUL, so one more is added unless the stored text
    // already ends in a NUL separator.
    if (type == kRegMultiSz && (text.empty() || text.back() != L'\0')) t.push_back(L'\0');
    std::vector<std::uint8_t> out(t.size() * sizeof(wchar_t));
    std::memcpy(out.data(), t.data(), out.size());
    return out;
}

// The inverse of data(): text types are read as whole wchar_t units and stripped of terminators,
// other types keep their bytes unchanged.
RegValue RegValue::from_data(std::wstring name, DWORD type, const std::uint8_t* data, size_t size) {
    RegValue v;
    v.name = std::move(name);
    v.type = type;
    if (is_text_kind(type)) {
        // size / sizeof(wchar_t) truncates, so a trailing partial character is ignored.
        std::wstring t(size / sizeof(wchar_t), L'\0');
        if (!t.empty()) std::memcpy(t.data(), data, t.size() * sizeof(wchar_t));
        if (type == kRegMultiSz) {
            while (t.size() >= 2 && t[t.size() - 1] == 0 && t[t.size() - 2] == 0) t.pop_back();
            if (t == std::wstring(1, L'\0')) t.clear();
        } else {
            // A plain or expandable string ends at its first NUL, dropping the terminator and
            // anything after it.
            size_t z = t.find(L'\0');
            if (z != std::wstring::npos) t.resize(z);
        }
        v.text = std::move(t);
    } else if (data && size > 0) {
        v.bytes.assign(data, data + size);
    }
    return v;
}

// ---- RegDocument --------------------------------------------------------------------------------

namespace {

// A read position within one logical line; peek returns 0 at the end, which matches none of the
// characters the parser tests for.
struct Cursor {
    std::wstring_view s;
    size_t i = 0;
    bool done() const { return i >= s.size(); }
    wchar_t peek() const { return done() ? 0 : s[i]; }
    void skip_blanks() {
        while (!done() && (s[i] == L' ' || s[i] == L'\t')) ++i;
    }
};

// A quoted string with \\ and \" escapes; other backslashes are kept as they are.
bool read_quoted(Cursor& c, std::wstring& out) {
    // Consumes nothing when there is no opening quote; on success the cursor sits just past the
    // closing quote.
    if (c.peek() != L'"') return false;
    ++c.i;
    out.clear();
    while (!c.done()) {
        wchar_t ch = c.s[c.i++];
        if (ch == L'"') return true;
        if (ch == L'\\' && !c.done() && (c.s[c.i] == L'\\' || c.s[c.i] == L'"')) ch = c.s[c.i++];
        out.push_back(ch);
    }
    // The line ended before a closing quote; out holds the partial text but callers treat this as
    // an error.
    return false;
}

// Reads comma-separated bytes of one or two hex digits with whitespace allowed around them; " 0a,
// ff" gives {0x0a, 0xff} and blank input gives an empty list.
Result<std::vector<std::uint8_t>> read_hex_list(std::wstring_view s) {
    std::vector<std::uint8_t> out;
    size_t i = 0;
    auto blank = [&] {
        while (i < s.size() && std::iswspace(static_cast<wint_t>(s[i]))) ++i;
    };
    blank();
    if (i == s.size()) return out;
    for (;;) {
        blank();
        unsigned v = 0;
        int digits = 0;
        // Reads up to three digits so a three-digit run is caught as an error instead of being
        // split; "a" gives 0x0a while "abc" fails.
        while (i < s.size() && std::iswxdigit(static_cast<wint_t>(s[i])) && digits < 3) {
            wchar_t h = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(s[i++])));
            v = v * 16 + static_cast<unsigned>(h <= L'9' ? h - L'0' : h - L'a' + 10);
            ++digits;
        }
        // Also catches a trailing comma, since the loop then finds no digits where a byte should
        // be.
        if (digits == 0 || digits > 2) return fail("expected a byte of two hex digits");
        out.push_back(static_cast<std::uint8_t>(v));
        blank();
        if (i == s.size()) return out;
        if (s[i] != L',') return fail("expected \",\" between hex bytes");
        ++i;
    }
}

}  // namespace

// Decodes the bytes, then reads logical lines in order: blank and ';' lines are skipped, the first
// other line must be a header, "[path]" lines select or delete the current key, and "name=value"
// lines add, replace or delete values in it. Every error names the source and the first physical
// line of the logical line.
Result<RegDocument> RegDocument::parse(std::string_view bytes, const std::string& source_name) {
    std::wstring text;
    // A UTF-16LE byte order mark selects UTF-16LE; otherwise the text must be UTF-8, with a UTF-8
    // byte order mark stripped if present.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        auto t = decode(bytes.substr(2), Encoding::Utf16Le);
        if (!t) return fail(source_name + ": " + t.error().message);
        text = std::move(*t);
    } else {
        if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        auto t = decode(bytes, Encoding::Utf8);
        if (!t) return fail(source_name + ": not UTF-8 text: " + t.error().message);
        text = std::move(*t);
    }

    RegDocument doc;
    RegKey* key = nullptr;
    bool header = false;
    size_t line_no = 0;
    size_t pos = 0;
    auto where = [&](size_t n) { return strf("%s, line %zu: ", source_name.c_str(), n); };
    // <= lets the text after the last newline, even when empty, be read as a line; pos then
    // reaches size + 1 and ends the loop.
    while (pos <= text.size()) {
        size_t end = text.find(L'\n', pos);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_no;
        // Saved before continuation lines are joined, so errors point at the line where the value
        // began.
        size_t first_line = line_no;
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        // Continuation lines of long hex values end in a backslash.
        while (!line.empty() && line.back() == L'\\' && line.find(L"=hex") != std::wstring::npos && pos <= text.size()) {
            // Only lines holding "=hex" are joined: the backslash is dropped and the next physical
            // line appended with its indentation, which read_hex_list skips as whitespace.
            line.pop_back();
            end = text.find(L'\n', pos);
            if (end == std::wstring::npos) end = text.size();
            std::wstring next = text.substr(pos, end - pos);
            pos = end + 1;
            ++line_no;
            if (!next.empty() && next.back() == L'\r') next.pop_back();
            line += next;
        }
        Cursor c{line};
        c.skip_blanks();
        // Blank and comment lines are skipped even before the header, so comments may precede it.
        if (c.done() || c.peek() == L';') continue;
        if (!header) {
            std::wstring_view l(line);
            while (!l.empty() && (l.back() == L' ' || l.back() == L'\t')) l.remove_suffix(1);
            // Trailing spaces and tabs are ignored, but the line must otherwise equal one header
            // exactly, including case and without leading blanks.
            if (l != kHeader5 && l != kHeader4)
                return fail(where(first_line) + "expected \"Windows Registry Editor Version 5.00\" as the first line");
            header = true;
            continue;
        }
        if (c.peek() == L'[') {
            // Uses the last ']' so a key name holding ']' keeps it; anything after that bracket is
            // ignored.
            size_t close = line.rfind(L']');
            if (close == std::wstring::npos || close < c.i) return fail(where(first_line) + "a key line must end with \"]\"");
            std::wstring_view inner(line.data() + c.i + 1, close - c.i - 1);
            // "[-path]" deletes that key and every key under it; value lines after it fail until a
            // new key line appears, because key becomes null.
            bool remove = !inner.empty() && inner.front() == L'-';
            if (remove) inner.remove_prefix(1);
            auto path = normalize_path(inner);
            if (!path) return fail(where(first_line) + path.error().message);
            if (remove) {
                doc.remove_key(*path);
                key = nullptr;
            } else {
                // create_key adds every missing ancestor up to the root as well, so
                // "[HKEY_USERS\A\B]" also creates "HKEY_USERS" and "HKEY_USERS\A".
                key = &doc.create_key(*path);
            }
            continue;
        }
        if (!key) return fail(where(first_line) + "a value comes before any [key] line");
        RegValue v;
        // '@' stands for the default value, stored with an empty name.
        if (c.peek() == L'@') {
            ++c.i;
        } else if (!read_quoted(c, v.name)) {
            return fail(where(first_line) + "expected a quoted value name or @");
        }
        // A raw NUL cannot be kept in a quoted string: the next rewrite would cut the text there.
        if (v.name.find(L'\0') != std::wstring::npos) return fail(where(first_line) + "the value name holds a NUL character");
        c.skip_blanks();
        if (c.peek() != L'=') return fail(where(first_line) + "expected \"=\" after the value name");
        ++c.i;
        c.skip_blanks();
        std::wstring_view rest(line.data() + c.i, line.size() - c.i);
        // "name=-" removes that value by case-insensitive name, and removing a missing one is no
        // error; the rest of the line must be exactly "-".
        if (rest == L"-") {
            auto& vals = key->values;
            vals.erase(std::remove_if(vals.begin(), vals.end(), [&](const RegValue& x) { return same_name(x.name, v.name); }), vals.end());
            continue;
        }
        // A quoted value becomes kRegSz; escapes are undone by read_quoted and nothing but blanks
        // may follow the closing quote.
        if (c.peek() == L'"') {
            if (!read_quoted(c, v.text)) return fail(where(first_line) + "the string value has no closing quote");
            if (v.text.find(L'\0') != std::wstring::npos)
                return fail(where(first_line) + "the string value holds a NUL character");
            c.skip_blanks();
            if (!c.done()) return fail(where(first_line) + "unexpected text after the string value");
            v.type = kRegSz;
        } else if (rest.substr(0, 6) == L"dword:") {
            std::wstring_view digits = rest.substr(6);
            if (digits.empty() || digits.size() > 8 ||
                !std::all_of(digits.begin(), digits.end(), [](wchar_t h) { return std::iswxdigit(static_cast<wint_t>(h)) != 0; }))
                return fail(where(first_line) + "dword: needs 1 to 8 hex digits");
            DWORD d = static_cast<DWORD>(std::wcstoul(std::wstring(digits).c_str(), nullptr, 16));
            v = RegValue::dword(v.name, d);
        } else if (rest.substr(0, 3) == L"hex") {
            DWORD type = kRegBinary;
            size_t colon = rest.find(L':');
            if (colon == std::wstring_view::npos) return fail(where(first_line) + "expected \":\" after hex");
            std::wstring_view kind = rest.substr(3, colon - 3);
            if (!kind.empty()) {
                if (kind.size() < 3 || kind.front() != L'(' || kind.back() != L')')
                    return fail(where(first_line) + "expected hex: or hex(type):");
                std::wstring digits(kind.substr(1, kind.size() - 2));
                wchar_t* end_digits = nullptr;
                unsigned long t = std::wcstoul(digits.c_str(), &end_digits, 16);
                if (digits.empty() || *end_digits || t > 0xFFFF) return fail(where(first_line) + "bad value type in hex(type):");
                type = static_cast<DWORD>(t);
            }
            auto data = read_hex_list(rest.substr(colon + 1));
            if (!data) return fail(where(first_line) + data.error().message);
            // Text types carry UTF-16LE bytes; they are decoded to wide text and passed through
            // from_data so terminators are stripped as on the Windows call path.
            if (is_text_kind(type)) {
                if (data->size() % 2) return fail(where(first_line) + "text data must have an even number of bytes");
                auto t = decode(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()), Encoding::Utf16Le);
                if (!t) return fail(where(first_line) + t.error().message);
                std::vector<std::uint8_t> wide(t->size() * sizeof(wchar_t));
                if (!wide.empty()) std::memcpy(wide.data(), t->data(), wide.size());
                v = RegValue::from_data(v.name, type, wide.data(), wide.size());
            } else {
                v.type = type;
                v.bytes = std::move(*data);
            }
        } else {
            return fail(where(first_line) + "expected a string, dword: or hex: value");
        }
        auto& vals = key->values;
        auto it = std::find_if(vals.begin(), vals.end(), [&](const RegValue& x) { return same_name(x.name, v.name); });
        // A repeated name replaces the earlier value in place, keeping its position but taking the
        // new spelling of the name.
        if (it != vals.end()) *it = std::move(v); else vals.push_back(std::move(v));
    }
    // An empty or all-whitespace file parses as an empty document, but one holding only comments
    // fails for lack of a header.
    if (!header && !text.empty()) {
        bool blank = std::all_of(text.begin(), text.end(), [](wchar_t ch) { return std::iswspace(static_cast<wint_t>(ch)) != 0; });
        if (!blank) return fail(source_name + ": the registry header is missing");
    }
    return doc;
}

// Writes the version 5 header, then each key in stored order as "[path]" followed by its values,
// one logical line each.
std::string RegDocument::serialize() const {
    std::string out = utf8(kHeader5) + "\n";
    for (const auto& key : keys_) {
        out += "\n[" + utf8(key.path) + "]\n";
        for (const auto& v : key.values) {
            std::string line = v.name.empty() ? "@=" : reg_quoted(v.name) + "=";
            // Only kRegSz text without CR, LF or NUL can be quoted, since parse reads line by line
            // and rejects a NUL; anything else falls through to the hex(type): form.
            bool plain_text = v.type == kRegSz && v.text.find_first_of(std::wstring(L"\r\n\0", 3)) == std::wstring::npos;
            if (plain_text) {
                line += reg_quoted(v.text);
            } else if (v.type == kRegDword && v.bytes.size() == 4) {
                DWORD d;
                std::memcpy(&d, v.bytes.data(), 4);
                line += strf("dword:%08x", d);
            } else {
                std::vector<std::uint8_t> bytes;
                if (is_text_kind(v.type)) {
                    std::wstring t = v.text;
                    t.push_back(L'\0');
                    if (v.type == kRegMultiSz && (v.text.empty() || v.text.back() != L'\0')) t.push_back(L'\0');
                    // Text types are written as UTF-16LE with their terminators, the form parse
                    // decodes back for hex(type): text.
                    bytes = utf16_bytes(t);
                } else {
                    bytes = v.bytes;
                }
                // line.size() at this point includes the "hex...:" prefix, so hex_bytes knows
                // which column the first byte starts at.
                line += v.type == kRegBinary ? "hex:" : strf("hex(%x):", v.type);
                line += hex_bytes(bytes, line.size());
            }
            out += line + "\n";
        }
    }
    return out;
}

RegKey* RegDocument::find_key(std::wstring_view path) {
    return const_cast<RegKey*>(std::as_const(*this).find_key(path));
}

// A linear, case-insensitive search over every key in stored order.
const RegKey* RegDocument::find_key(std::wstring_view path) const {
    for (const auto& k : keys_)
        if (same_name(k.path, path)) return &k;
    return nullptr;
}

// Recursion creates parents first, so each parent precedes its children in keys_; e.g. a new
// "R\A\B" pushes "R", then "R\A", then "R\A\B".
RegKey& RegDocument::create_key(std::wstring_view path) {
    if (RegKey* k = find_key(path)) return *k;
    size_t slash = path.rfind(L'\\');
    if (slash != std::wstring_view::npos) create_key(path.substr(0, slash));
    // The path is stored as given; callers here pass paths that went through normalize_path.
    keys_.push_back(RegKey{std::wstring(path), {}});
    return keys_.back();
}

bool RegDocument::remove_key(std::wstring_view path) {
    // Matches the key itself and anything under "path\", so removing "R\A" leaves "R\AB" in place.
    std::wstring prefix = lower(path) + L"\\";
    std::wstring exact = lower(path);
    size_t before = keys_.size();
    keys_.erase(std::remove_if(keys_.begin(), keys_.end(),
                               [&](const RegKey& k) {
                                   std::wstring l = lower(k.path);
                                   return l == exact || l.compare(0, prefix.size(), prefix) == 0;
                               }),
                keys_.end());
    return keys_.size() != before;
}

// Direct children only: after the "path\" prefix at least one character must follow and no further
// backslash; names come back in stored case and order.
std::vector<std::wstring> RegDocument::subkeys(std::wstring_view path) const {
    std::wstring prefix = lower(path) + L"\\";
    std::vector<std::wstring> out;
    for (const auto& k : keys_) {
        std::wstring l = lower(k.path);
        if (l.size() > prefix.size() && l.compare(0, prefix.size(), prefix) == 0 && l.find(L'\\', prefix.size()) == std::wstring::npos)
            out.push_back(k.path.substr(prefix.size()));
    }
    return out;
}

// ---- Registry -----------------------------------------------------------------------------------

namespace {
// Guards the cached document, its file state and the batch state for every Registry call.
std::mutex& registry_mutex() {
    static std::mutex m;
    return m;
}
}  // namespace

// The environment override path wins, then XDG_CONFIG_HOME, then the .config directory under HOME,
// and the current directory when HOME is unset or empty.
std::filesystem::path Registry::default_path() {
    if (const char* p = std::getenv("CADHOST_REGISTRY"); p && *p) return p;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::filesystem::path(x) / "cadhost" / "registry.reg";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".config" / "cadhost" / "registry.reg";
}

Registry& Registry::user() {
    // The location is read once; tests that move it set CADHOST_REGISTRY before the first call.
    static Registry r(default_path());
    return r;
}

// Rereads the file only when its presence, write time or size changed since the last load;
// otherwise the cached document is returned. A missing file gives an empty document, not an error.
Result<RegDocument*> Registry::current() {
    std::error_code ec;
    auto status = std::filesystem::status(file_, ec);
    bool present = !ec && std::filesystem::exists(status);
    std::filesystem::file_time_type stamp{};
    std::uintmax_t size = 0;
    if (present) {
        stamp = std::filesystem::last_write_time(file_, ec);
        size = std::filesystem::file_size(file_, ec);
    }
    if (loaded_ && present == present_ && stamp == stamp_ && size == size_) return &doc_;
    // Cleared before reading so a failed read or parse makes the next call try again instead of
    // serving the old cache.
    loaded_ = false;
    if (!present) {
        doc_ = RegDocument();
    } else {
        std::ifstream in(file_, std::ios::binary);
        if (!in) return fail(strf("%s: cannot be read", file_.string().c_str()), ERROR_BADDB);
        std::stringstream ss;
        ss << in.rdbuf();
        auto doc = RegDocument::parse(ss.str(), file_.string());
        if (!doc) return fail(doc.error().message, ERROR_BADDB);
        doc_ = std::move(*doc);
    }
    loaded_ = true;
    present_ = present;
    stamp_ = stamp;
    size_ = size;
    return &doc_;
}

// Serializes the whole document, creates the directory if needed and replaces the file, then
// records its stamp and size so the next current() treats this write as already loaded.
Result<void> Registry::store() {
    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    std::string text = doc_.serialize();
    // Replaced as a whole; a link stays a link to the file it names, which keeps its mode.
    if (auto r = ReplacingFile::replace(file_.string(), text); !r) {
        loaded_ = false;  // memory is ahead of the file: re-read it next time
        return fail(strf("%s: cannot write the registry", r.error().message.c_str()), ERROR_CANTWRITE);
    }
    present_ = true;
    stamp_ = std::filesystem::last_write_time(file_, ec);
    // The size comes from the written text rather than from the file, matching what file_size
    // reports after a successful replace.
    size_ = text.size();
    return {};
}

// Inside a batch a change is only marked; the file is written when the outermost batch ends.
Result<void> Registry::changed() {
    if (batch_depth_ > 0) {
        dirty_ = true;
        return {};
    }
    return store();
}

void Registry::begin_batch() {
    std::lock_guard<std::mutex> lock(registry_mutex());
    ++batch_depth_;
}

Result<void> Registry::end_batch(bool write) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    // An end_batch without a matching begin_batch does nothing.
    if (batch_depth_ == 0) return {};
    if (!write) {
        // Drop what the batch changed: the next call reads the file again.
        loaded_ = false;
        dirty_ = false;
    }
    // Only the outermost end writes, and only when something changed; with write false the flags
    // are reset above, so the next call rebuilds the document from the file.
    if (--batch_depth_ > 0 || !dirty_) return {};
    dirty_ = false;
    return store();
}

// Locks the registry mutex for the rest of the calling function, loads the current document and
// returns its error from the caller on failure; doc is valid only while the lock is held.
#define SUITE_REGISTRY_DOC()                                  \
    std::lock_guard<std::mutex> lock(registry_mutex());       \
    auto doc_result = current();                              \
    if (!doc_result) return Unexpected(doc_result.error());   \
    RegDocument& doc = **doc_result

Result<bool> Registry::key_exists(std::wstring_view key) {
    auto path = normalize_path(key);
    if (!path) return Unexpected(path.error());
    SUITE_REGISTRY_DOC();
    // A bare root always counts as existing, even when no key line names it.
    return doc.find_key(*path) != nullptr || path->find(L'\\') == std::wstring::npos;
}

Result<std::optional<RegValue>> Registry::get(std::wstring_view key, std::wstring_view name) {
    auto path = normalize_path(key);
    if (!path) return Unexpected(path.error());
    SUITE_REGISTRY_DOC();
    const RegKey* k = doc.find_key(*path);
    if (!k) return std::optional<RegValue>();
    for (const auto& v : k->values)
        if (same_name(v.name, name)) return std::optional<RegValue>(v);
    return std::optional<RegValue>();
}

Result<void> Registry::set(std::wstring_view key, const RegValue& value) {
    auto path = normalize_path(key);
    if (!path) return Unexpected(path.error());
    SUITE_REGISTRY_DOC();
    // Recorded before create_key so a key that is being created is never treated as already
    // holding the same value.
    const bool existed = doc.find_key(*path) != nullptr;
    RegKey& k = doc.create_key(*path);
    auto it = std::find_if(k.values.begin(), k.values.end(), [&](const RegValue& v) { return same_name(v.name, value.name); });
    if (it != k.values.end()) {
        // The same value again changes nothing, and writes nothing.
        if (existed && it->type == value.type && it->text == value.text && it->bytes == value.bytes) return {};
        // Keeps the stored spelling, so setting a value under different casing does not rename it.
        std::wstring kept = it->name;
        *it = value;
        it->name = kept;
    } else {
        k.values.push_back(value);
    }
    // Writes the file now, or marks the batch dirty.
    return changed();
}

Result<void> Registry::create_key(std::wstring_view key) {
    auto path = normalize_path(key);
    if (!path) return Unexpected(path.error());
    SUITE_REGISTRY_DOC();
    // An existing key needs no write.
    if (doc.find_key(*path)) return {};
    doc.create_key(*path);
    return changed();
}

Result<bool> Registry::remove_value(std::wstring_view key, std::wstring_view name) {
    auto path = normalize_path(key);
    if (!path) return Unexpected(path.error());
    SUITE_REGISTRY_DOC();
    RegKey* k = doc.find_key(*path);
    if (!k) return false;
    auto it = std::find_if(k->values.begin(), k->values.end(), [&](const RegValue& v) { return same_name(v.name, name); });
    if (it == k->values.end()) return false;
    k->values.erase(it);
    // If the write fails the value is already gone from memory, but store clears loaded_ so the
    // next call rereads the file.
    auto stored = changed();
    if (!stored) return Unexpected(stored.error());
    return true;
}

Result<bool> Registry::remove_key(std::wstring_view key) {
    auto path = normalize_path(key);
    if (!path) return Unexpected(path.error());
    SUITE_REGISTRY_DOC();
    if (!doc.remove_key(*path)) return false;
    auto stored = changed();
    if (!stored) return Unexpected(stored.error());
    return true;
}

Result<std::vector<std::wstring>> Registry::subkeys(std::wstring_view key) {
    auto path = normalize_path(key);
    if (!path) return Unexpected(path.error());
    SUITE_REGISTRY_DOC();
    return doc.subkeys(*path);
}

Result<std::vector<RegValue>> Registry::values(std::wstring_view key) {
    auto path = normalize_path(key);
    if (!path) return Unexpected(path.error());
    SUITE_REGISTRY_DOC();
    const RegKey* k = doc.find_key(*path);
    return k ? k->values : std::vector<RegValue>();
}
#undef SUITE_REGISTRY_DOC

// Absent gives an empty optional; present but not 8 bytes of binary type gives an error.
Result<std::optional<double>> Registry::get_double(std::wstring_view key, std::wstring_view name) {
    auto v = get(key, name);
    if (!v) return Unexpected(v.error());
    if (!*v) return std::optional<double>();
    if ((*v)->type != kRegBinary || (*v)->bytes.size() != 8)
        return fail(strf("registry value %s\\%s is not an 8-byte binary double", utf8(key).c_str(), utf8(name).c_str()));
    double d;
    std::memcpy(&d, (*v)->bytes.data(), 8);
    return std::optional<double>(d);
}

Result<std::optional<std::wstring>> Registry::get_string(std::wstring_view key, std::wstring_view name) {
    auto v = get(key, name);
    if (!v) return Unexpected(v.error());
    if (!*v) return std::optional<std::wstring>();
    // Any of the three text types is accepted and its text returned as stored.
    if (!is_text_kind((*v)->type)) return fail(strf("registry value %s\\%s is not text", utf8(key).c_str(), utf8(name).c_str()));
    return std::optional<std::wstring>((*v)->text);
}

Result<std::optional<DWORD>> Registry::get_dword(std::wstring_view key, std::wstring_view name) {
    auto v = get(key, name);
    if (!v) return Unexpected(v.error());
    if (!*v) return std::optional<DWORD>();
    if ((*v)->type != kRegDword || (*v)->bytes.size() != 4)
        return fail(strf("registry value %s\\%s is not a DWORD", utf8(key).c_str(), utf8(name).c_str()));
    DWORD d;
    std::memcpy(&d, (*v)->bytes.data(), 4);
    return std::optional<DWORD>(d);
}

// Returns a copy of the calling thread's message.
std::string registry_last_error() { return last_error; }

// ---- the Windows calls --------------------------------------------------------------------------

namespace {

std::mutex& handles_mutex() {
    static std::mutex m;
    return m;
}
/// Open keys' paths by handle. Handles are serials never given out twice, so a closed key's
/// handle stays invalid whatever is opened after it.
std::map<std::uintptr_t, std::wstring>& handles() {
    // Handles map to full key paths; an entry is added on open or create and erased by
    // RegCloseKey.
    static std::map<std::uintptr_t, std::wstring> h;
    return h;
}
std::uintptr_t last_handle = 0x10000;  // under handles_mutex

// The full path of an open or predefined key; nullopt for a handle we never gave out.
std::optional<std::wstring> path_of(HKEY key) {
    // The predefined root values map straight to root names without the lock; any other value must
    // be in the handle table.
    auto v = reinterpret_cast<std::uintptr_t>(key);
    switch (v) {
        case 0x80000000u: return std::wstring(L"HKEY_CLASSES_ROOT");
        case 0x80000001u: return std::wstring(L"HKEY_CURRENT_USER");
        case 0x80000002u: return std::wstring(L"HKEY_LOCAL_MACHINE");
        case 0x80000003u: return std::wstring(L"HKEY_USERS");
        case 0x80000005u: return std::wstring(L"HKEY_CURRENT_CONFIG");
        default: break;
    }
    std::lock_guard<std::mutex> lock(handles_mutex());
    auto it = handles().find(reinterpret_cast<std::uintptr_t>(key));
    if (it == handles().end()) return std::nullopt;
    return it->second;
}

// Leading backslashes of the subkey are dropped and a null or empty subkey gives the base itself;
// e.g. base "HKEY_USERS" with "\A" gives "HKEY_USERS\A".
std::wstring join(const std::wstring& base, LPCTSTR sub) {
    if (!sub || !*sub) return base;
    std::wstring s(sub);
    while (!s.empty() && s.front() == L'\\') s.erase(0, 1);
    return s.empty() ? base : base + L"\\" + s;
}

HKEY new_handle(std::wstring path) {
    std::lock_guard<std::mutex> lock(handles_mutex());
    // Serials step by 0x10 and jump past the range of the predefined root values, so an issued
    // handle never resolves to a root in path_of.
    last_handle += 0x10;
    if (last_handle >= 0x80000000u && last_handle <= 0x80000005u) last_handle = 0x80000010u;  // the predefined keys
    handles().emplace(last_handle, std::move(path));
    return reinterpret_cast<HKEY>(last_handle);
}

// Stores the message for registry_last_error and turns a zero error code into
// ERROR_INVALID_PARAMETER.
LONG code_of(const Error& e) {
    last_error = e.message;
    return e.code != 0 ? static_cast<LONG>(e.code) : ERROR_INVALID_PARAMETER;
}

// Copies `bytes` out the Windows way: size query, ERROR_MORE_DATA, or the copy.
LONG hand_out(const std::vector<std::uint8_t>& bytes, LPBYTE data, LPDWORD size) {
    DWORD need = static_cast<DWORD>(bytes.size());
    // Without a size pointer the call only succeeds as a pure query with no buffer either.
    if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    if (!data) {
        *size = need;
        return ERROR_SUCCESS;
    }
    // The caller's buffer is too small: the needed size is reported and nothing is copied.
    if (*size < need) {
        *size = need;
        return ERROR_MORE_DATA;
    }
    if (need) std::memcpy(data, bytes.data(), need);
    *size = need;
    return ERROR_SUCCESS;
}

// Copies a name into a caller's buffer of *length characters (terminator included).
LONG hand_out_name(const std::wstring& name, LPTSTR buffer, LPDWORD length) {
    if (!buffer || !length) return ERROR_INVALID_PARAMETER;
    // *length counts the terminator on input; on success it is set to the length without the
    // terminator.
    if (*length < name.size() + 1) {
        *length = static_cast<DWORD>(name.size() + 1);
        return ERROR_MORE_DATA;
    }
    // Copies the terminator too, which the length check above guarantees fits.
    std::wmemcpy(buffer, name.c_str(), name.size() + 1);
    *length = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

}  // namespace

}  // namespace platform::win

using platform::win::Registry;

// Resolves the base handle, joins the subkey and hands out a new handle only if the key exists;
// options and access rights are ignored.
LONG RegOpenKeyEx(HKEY key, LPCTSTR sub_key, DWORD, REGSAM, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    auto base = platform::win::path_of(key);
    if (!base) return ERROR_INVALID_HANDLE;
    std::wstring path = platform::win::join(*base, sub_key);
    auto exists = Registry::user().key_exists(path);
    if (!exists) return platform::win::code_of(exists.error());
    if (!*exists) return ERROR_FILE_NOT_FOUND;
    *result = platform::win::new_handle(path);
    return ERROR_SUCCESS;
}

// Opens the key or creates it with any missing parents; disposition reports which happened, and
// class, options and security arguments are ignored.
LONG RegCreateKeyEx(HKEY key, LPCTSTR sub_key, DWORD, LPTSTR, DWORD, REGSAM, void*, PHKEY result, LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    auto base = platform::win::path_of(key);
    if (!base) return ERROR_INVALID_HANDLE;
    std::wstring path = platform::win::join(*base, sub_key);
    auto exists = Registry::user().key_exists(path);
    if (!exists) return platform::win::code_of(exists.error());
    if (!*exists) {
        auto made = Registry::user().create_key(path);
        if (!made) return platform::win::code_of(made.error());
    }
    if (disposition) *disposition = *exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = platform::win::new_handle(path);
    return ERROR_SUCCESS;
}

// The type is reported even when the data then does not fit; data() adds terminators for text
// types, so sizes include them.
LONG RegQueryValueEx(HKEY key, LPCTSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
    auto path = platform::win::path_of(key);
    if (!path) return ERROR_INVALID_HANDLE;
    auto v = Registry::user().get(*path, name ? name : L"");
    if (!v) return platform::win::code_of(v.error());
    if (!*v) return ERROR_FILE_NOT_FOUND;
    if (type) *type = (*v)->type;
    return platform::win::hand_out((*v)->data(), data, size);
}

LONG RegSetValueEx(HKEY key, LPCTSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    auto path = platform::win::path_of(key);
    if (!path) return ERROR_INVALID_HANDLE;
    if (!data && size) return ERROR_INVALID_PARAMETER;
    // For text types from_data decodes the bytes and strips terminators; an empty name sets the
    // default value.
    auto value = platform::win::RegValue::from_data(name ? name : L"", type, data, size);
    auto r = Registry::user().set(*path, value);
    return r ? ERROR_SUCCESS : platform::win::code_of(r.error());
}

LONG RegDeleteValue(HKEY key, LPCTSTR name) {
    auto path = platform::win::path_of(key);
    if (!path) return ERROR_INVALID_HANDLE;
    auto r = Registry::user().remove_value(*path, name ? name : L"");
    if (!r) return platform::win::code_of(r.error());
    return *r ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG RegDeleteKey(HKEY key, LPCTSTR sub_key) {
    auto base = platform::win::path_of(key);
    if (!base) return ERROR_INVALID_HANDLE;
    if (!sub_key || !*sub_key) return ERROR_INVALID_PARAMETER;
    std::wstring path = platform::win::join(*base, sub_key);
    auto children = Registry::user().subkeys(path);
    if (!children) return platform::win::code_of(children.error());
    // A key with subkeys is refused with ERROR_ACCESS_DENIED instead of being removed with them.
    if (!children->empty()) return ERROR_ACCESS_DENIED;
    auto r = Registry::user().remove_key(path);
    if (!r) return platform::win::code_of(r.error());
    return *r ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// Enumerates direct children in stored order by index; class name and last-write time are reported
// as empty.
LONG RegEnumKeyEx(HKEY key, DWORD index, LPTSTR name, LPDWORD name_length, LPDWORD, LPTSTR class_name, LPDWORD class_length,
                  FILETIME* last_write) {
    auto path = platform::win::path_of(key);
    if (!path) return ERROR_INVALID_HANDLE;
    auto children = Registry::user().subkeys(*path);
    if (!children) return platform::win::code_of(children.error());
    if (index >= children->size()) return ERROR_NO_MORE_ITEMS;
    // The class name is cleared only when the caller's buffer has room for a terminator.
    if (class_name && class_length && *class_length > 0) class_name[0] = L'\0';
    if (class_length) *class_length = 0;
    if (last_write) *last_write = FILETIME{};
    return platform::win::hand_out_name((*children)[index], name, name_length);
}

LONG RegEnumValue(HKEY key, DWORD index, LPTSTR name, LPDWORD name_length, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD data_size) {
    auto path = platform::win::path_of(key);
    if (!path) return ERROR_INVALID_HANDLE;
    auto values = Registry::user().values(*path);
    if (!values) return platform::win::code_of(values.error());
    if (index >= values->size()) return ERROR_NO_MORE_ITEMS;
    const auto& v = (*values)[index];
    // When the name does not fit, the call returns before filling type or data.
    LONG r = platform::win::hand_out_name(v.name, name, name_length);
    if (r != ERROR_SUCCESS) return r;
    if (type) *type = v.type;
    return platform::win::hand_out(v.data(), data, data_size);
}

LONG RegCloseKey(HKEY key) {
    auto v = reinterpret_cast<std::uintptr_t>(key);
    // Predefined roots close successfully without a table entry; closing any other handle a second
    // time returns ERROR_INVALID_HANDLE because its serial is never reused.
    if (v >= 0x80000000u && v <= 0x80000005u) return ERROR_SUCCESS;
    std::lock_guard<std::mutex> lock(platform::win::handles_mutex());
    return platform::win::handles().erase(v) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

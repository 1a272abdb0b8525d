// iconv-backed conversions. wchar_t is 32-bit here, so wide text travels through iconv as UTF-32LE.
#include "platform/win/codepage.h"

#include "platform/strfmt.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform::win {
namespace {

using platform::strf;

// Every conversion below passes wide text through iconv as UTF-32LE and counts four bytes per
// character, which holds only with a 4-byte wchar_t.
static_assert(sizeof(wchar_t) == 4, "wide strings are UTF-32 on this platform");

// These are the names given to iconv_open; the return after the switch serves only values outside
// the enumeration.
const char* iconv_name(Encoding e) {
    switch (e) {
        case Encoding::Utf8: return "UTF-8";
        case Encoding::Utf16Le: return "UTF-16LE";
        case Encoding::Gbk: return "GBK";
    }
    return "UTF-8";
}

const char* display_name(Encoding e) {
    switch (e) {
        case Encoding::Utf8: return "UTF-8";
        case Encoding::Utf16Le: return "UTF-16LE";
        case Encoding::Gbk: return "GBK";
    }
    return "?";
}

// One iconv descriptor per direction and thread, opened on first use: opening one costs far more
// than a short conversion, and readers convert many short strings. The state is reset before each
// use.
iconv_t converter(const char* to, const char* from) {
    // Descriptors are cached per thread, keyed by the target and source names. A descriptor that
    // failed to open is cached as (iconv_t)-1 as well, so the failure is not retried, and callers
    // test for it with usable().
    struct Entry {
        std::string to, from;
        iconv_t cd;
    };
    struct Cache {
        std::vector<Entry> entries;
        ~Cache() {
            for (auto& e : entries)
                if (e.cd != reinterpret_cast<iconv_t>(-1)) iconv_close(e.cd);
        }
    };
    thread_local Cache cache;
    for (auto& e : cache.entries) {
        if (e.to == to && e.from == from) {
            // Calling iconv with null buffers puts the descriptor back in its initial shift state,
            // so an earlier conversion that stopped part-way cannot affect this one.
            if (e.cd != reinterpret_cast<iconv_t>(-1)) iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
            return e.cd;
        }
    }
    iconv_t cd = iconv_open(to, from);
    cache.entries.push_back(Entry{to, from, cd});
    return cd;
}

bool usable(iconv_t cd) { return cd != reinterpret_cast<iconv_t>(-1); }

struct RawResult {
    std::string out;
    size_t bad_offset = 0;  // input byte offset of the failure
    int err = 0;            // 0, EILSEQ or EINVAL
};

// Runs iconv over the whole input; stops at the first invalid or incomplete sequence.
RawResult run(iconv_t cd, const char* in, size_t in_len) {
    RawResult r;
    // Sized for the widest growth, but overflow still works: iconv reports E2BIG, the output so
    // far is kept, and the loop goes on reusing the buffer.
    std::vector<char> buf(in_len * 4 + 16);
    char* src = const_cast<char*>(in);
    size_t left = in_len;
    while (true) {
        char* dst = buf.data();
        size_t room = buf.size();
        // Once the input is used up, or when it was empty, null input is passed, which flushes any
        // pending shift sequence into the output.
        size_t rc = iconv(cd, left ? &src : nullptr, left ? &left : nullptr, &dst, &room);
        r.out.append(buf.data(), static_cast<size_t>(dst - buf.data()));
        if (rc != static_cast<size_t>(-1)) {
            if (left == 0) break;
            continue;
        }
        if (errno == E2BIG) continue;
        r.err = errno;
        // iconv moves src past what it converted, so this is the offset of the first bad byte;
        // EINVAL means the input ended inside a sequence.
        r.bad_offset = static_cast<size_t>(src - in);
        break;
    }
    return r;
}

}  // namespace

Result<std::string> encode(std::wstring_view text, Encoding to) {
    // Only the Unicode targets are checked here; for GBK, a character it cannot hold is reported
    // through iconv's EILSEQ instead.
    if (to == Encoding::Utf16Le || to == Encoding::Utf8) {
        // Reject surrogates and out-of-range code points up front: iconv's handling differs.
        for (size_t i = 0; i < text.size(); ++i) {
            auto c = static_cast<std::uint32_t>(text[i]);
            if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
                return fail(strf("character %zu (U+%04X) cannot be written as %s", i, c, display_name(to)));
        }
    }
    iconv_t cd = converter(iconv_name(to), "UTF-32LE");
    if (!usable(cd)) return fail(strf("no converter to %s", display_name(to)));
    auto r = run(cd, reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    if (r.err) {
        // The failure offset counts UTF-32 bytes, so offset 12 is character 3.
        size_t index = r.bad_offset / sizeof(wchar_t);
        auto c = index < text.size() ? static_cast<std::uint32_t>(text[index]) : 0u;
        return fail(strf("character %zu (U+%04X) cannot be written as %s", index, c, display_name(to)));
    }
    return std::move(r.out);
}

Result<std::wstring> decode(std::string_view bytes, Encoding from) {
    iconv_t cd = converter("UTF-32LE", iconv_name(from));
    if (!usable(cd)) return fail(strf("no converter from %s", display_name(from)));
    auto r = run(cd, bytes.data(), bytes.size());
    if (r.err) {
        return fail(strf("%s %s sequence at byte offset %zu", r.err == EINVAL ? "incomplete" : "invalid",
                    display_name(from), r.bad_offset));
    }
    // The output is whole 4-byte units, so the division is exact.
    std::wstring out(r.out.size() / sizeof(wchar_t), L'\0');
    std::memcpy(out.data(), r.out.data(), out.size() * sizeof(wchar_t));
    return out;
}

// Each round decodes the whole remainder. On failure it converts again to keep the good prefix,
// appends U+FFFD and skips one unit. For UTF-8 "A\xFFB", the first round yields "A" and U+FFFD and
// skips two bytes, and the second round decodes "B".
std::wstring decode_lossy(std::string_view bytes, Encoding from) {
    std::wstring out;
    while (!bytes.empty()) {
        auto r = decode(bytes, from);
        if (r) {
            out += *r;
            break;
        }
        // Decode the good prefix, replace one bad unit, and go on.
        iconv_t cd = converter("UTF-32LE", iconv_name(from));
        if (!usable(cd)) return out;
        auto raw = run(cd, bytes.data(), bytes.size());
        std::wstring good(raw.out.size() / sizeof(wchar_t), L'\0');
        std::memcpy(good.data(), raw.out.data(), good.size() * sizeof(wchar_t));
        out += good;
        out += L'\uFFFD';
        // A unit is two bytes for UTF-16LE and one byte otherwise; the clamp covers an incomplete
        // unit at the very end.
        size_t skip = raw.bad_offset + (from == Encoding::Utf16Le ? 2 : 1);
        if (skip > bytes.size()) skip = bytes.size();
        bytes.remove_prefix(skip);
    }
    return out;
}

// Pure ASCII is copied unit by unit without iconv. Otherwise surrogates and values above U+10FFFF
// become U+FFFD first, so encode's up-front check passes; any later failure gives an empty string.
std::string narrow(std::wstring_view s) {
    bool ascii = true;
    for (wchar_t c : s)
        if (static_cast<std::uint32_t>(c) >= 0x80) { ascii = false; break; }
    if (ascii) return std::string(s.begin(), s.end());
    std::wstring clean(s);
    for (auto& c : clean) {
        auto u = static_cast<std::uint32_t>(c);
        if ((u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) c = L'\uFFFD';
    }
    auto r = encode(clean, Encoding::Utf8);
    return r ? std::move(*r) : std::string();
}

std::wstring widen(std::string_view s) {
    // ASCII is its own UTF-32: no converter needed (most names, handles and numbers).
    bool ascii = true;
    for (unsigned char c : s)
        if (c >= 0x80) { ascii = false; break; }
    if (ascii) return std::wstring(s.begin(), s.end());
    return decode_lossy(s, Encoding::Utf8);
}

}  // namespace platform::win

namespace {
// Code pages 0, 1 and 936 all mean GBK. Any other code page sets ok to false, and the encoding
// returned must then not be used.
platform::win::Encoding encoding_of(UINT cp, bool& ok) {
    ok = true;
    switch (cp) {
        case CP_ACP:
        case CP_OEMCP:
        case CP_GBK: return platform::win::Encoding::Gbk;
        case CP_UTF8: return platform::win::Encoding::Utf8;
        default: ok = false; return platform::win::Encoding::Utf8;
    }
}
}  // namespace

int MultiByteToWideChar(UINT code_page, unsigned long /*flags*/, const char* src, int src_len,
                        wchar_t* dst, int dst_len) {
    bool ok = false;
    auto enc = encoding_of(code_page, ok);
    if (!ok || !src || src_len < -1 || dst_len < 0) return 0;
    // With -1 the terminating zero is converted too, so the count returned includes it.
    size_t n = src_len == -1 ? std::strlen(src) + 1 : static_cast<size_t>(src_len);
    auto r = platform::win::decode(std::string_view(src, n), enc);
    if (!r) return 0;
    // An output size of 0 asks only for the count needed; a buffer smaller than the result gives 0
    // and has nothing written to it.
    if (dst_len == 0) return static_cast<int>(r->size());
    if (r->size() > static_cast<size_t>(dst_len)) return 0;
    std::memcpy(dst, r->data(), r->size() * sizeof(wchar_t));
    return static_cast<int>(r->size());
}

int WideCharToMultiByte(UINT code_page, unsigned long /*flags*/, const wchar_t* src, int src_len,
                        char* dst, int dst_len, const char* default_char, int* used_default) {
    bool ok = false;
    auto enc = encoding_of(code_page, ok);
    // Cleared before any check, so a call that fails also reports that no default was used.
    if (used_default) *used_default = 0;
    if (!ok || !src || src_len < -1 || dst_len < 0) return 0;
    size_t n = src_len == -1 ? std::wcslen(src) + 1 : static_cast<size_t>(src_len);
    std::string out;
    std::wstring_view text(src, n);
    auto r = platform::win::encode(text, enc);
    if (r) {
        out = std::move(*r);
    } else {
        // Like Windows: characters the code page cannot hold become the default character.
        const std::string fallback = default_char ? std::string(default_char, 1) : std::string("?");
        // The whole-string encode failed, so each character is encoded alone and any that fails is
        // replaced; for UTF-8 such a character is a surrogate or a value beyond U+10FFFF.
        for (wchar_t c : text) {
            auto one = platform::win::encode(std::wstring_view(&c, 1), enc);
            if (one) {
                out += *one;
            } else {
                out += fallback;
                if (used_default) *used_default = 1;
            }
        }
    }
    if (dst_len == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(dst_len)) return 0;
    std::memcpy(dst, out.data(), out.size());
    return static_cast<int>(out.size());
}

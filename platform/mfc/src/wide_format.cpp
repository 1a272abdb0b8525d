// The wide printf of the original platform. glibc's swprintf reads %s as narrow text, while ported
// format strings pass wide strings to %s; so conversions are parsed here and each one is rendered
// by the C library's narrow snprintf (numbers) or by hand (text).
#include "platform/mfc/cstring.h"

#include "platform/win/codepage.h"

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>

namespace platform::mfc {
namespace {

// Picks the type each numeric conversion reads with va_arg. Pointer covers I, z, t and j and is
// read as an intptr_t or uintptr_t.
enum class Size { Default, Short, Char, Long32, Int64, Pointer, LongDouble };

// One parsed conversion. A width or precision of -1 means none was given.
struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    Size size = Size::Default;
    bool narrow_text = false;  // h modifier or upper-case S/C
    bool wide_text = false;    // l or w modifier
};

// Precision cuts the text and width pads it. '-' pads on the right, while '0' pads right-aligned
// text with zeros. Example: "abc" with width 6 and precision 2 gives four spaces followed by "ab".
void pad_text(std::wstring& out, std::wstring_view text, const Spec& sp) {
    size_t n = text.size();
    if (sp.precision >= 0 && static_cast<size_t>(sp.precision) < n) n = static_cast<size_t>(sp.precision);
    size_t width = sp.width > 0 ? static_cast<size_t>(sp.width) : 0;
    bool left = sp.flags.find('-') != std::string::npos;
    bool zero = !left && sp.flags.find('0') != std::string::npos;
    if (!left && width > n) out.append(width - n, zero ? L'0' : L' ');
    out.append(text.substr(0, n));
    if (left && width > n) out.append(width - n, L' ');
}

// Rebuilds a narrow printf directive from the parsed spec, with any '*' values already turned into
// numbers. Example: flags "-", width 8, precision 3, length "ll" and 'd' give "%-8.3lld".
std::string narrow_spec(const Spec& sp, const char* length, char conv) {
    std::string f = "%" + sp.flags;
    if (sp.width >= 0) f += std::to_string(sp.width);
    if (sp.precision >= 0) f += "." + std::to_string(sp.precision);
    f += length;
    f += conv;
    return f;
}

template <class T>
void append_number(std::wstring& out, const std::string& f, T value) {
    char buf[512];
    // Output that does not fit the stack buffer is formatted a second time into a string of the
    // exact size. A negative return appends nothing.
    int n = std::snprintf(buf, sizeof buf, f.c_str(), value);
    std::string s;
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof buf) {
        s.assign(buf, static_cast<size_t>(n));
    } else {
        s.resize(static_cast<size_t>(n) + 1);
        std::snprintf(s.data(), s.size(), f.c_str(), value);
        s.resize(static_cast<size_t>(n));
    }
    for (char c : s) out.push_back(static_cast<unsigned char>(c));  // digits and ASCII only
}

}  // namespace

std::wstring format_wide(const wchar_t* fmt, va_list args_in) {
    std::wstring out;
    if (!fmt) return out;
    va_list args;
    // Works on a copy, so the caller's va_list is not advanced by this function.
    va_copy(args, args_in);
    for (const wchar_t* p = fmt; *p;) {
        if (*p != L'%') {
            out.push_back(*p++);
            continue;
        }
        ++p;
        if (*p == L'%') {
            out.push_back(L'%');
            ++p;
            continue;
        }
        Spec sp;
        while (*p == L'-' || *p == L'+' || *p == L' ' || *p == L'#' || *p == L'0') sp.flags.push_back(static_cast<char>(*p++));
        if (*p == L'*') {
            // A negative '*' width means left-justify at its absolute value: -5 behaves as "-5".
            sp.width = va_arg(args, int);
            if (sp.width < 0) {
                sp.flags.push_back('-');
                sp.width = -sp.width;
            }
            ++p;
        } else if (*p >= L'0' && *p <= L'9') {
            sp.width = 0;
            while (*p >= L'0' && *p <= L'9') sp.width = sp.width * 10 + (*p++ - L'0');
        }
        if (*p == L'.') {
            ++p;
            sp.precision = 0;
            if (*p == L'*') {
                sp.precision = va_arg(args, int);
                // A negative '*' precision counts as no precision at all.
                if (sp.precision < 0) sp.precision = -1;
                ++p;
            } else {
                while (*p >= L'0' && *p <= L'9') sp.precision = sp.precision * 10 + (*p++ - L'0');
            }
        }
        // Length modifiers, including the original platform's I, I32 and I64.
        if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
            sp.size = Size::Int64;
            p += 3;
        } else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2') {
            // I32 is consumed but leaves the default size, so the value is read as an int.
            p += 3;
        } else if (*p == L'I' || *p == L'z' || *p == L't' || *p == L'j') {
            sp.size = Size::Pointer;
            ++p;
        } else if (p[0] == L'h' && p[1] == L'h') {
            sp.size = Size::Char;
            p += 2;
        } else if (*p == L'h') {
            sp.size = Size::Short;
            // h also marks c and s arguments as narrow text.
            sp.narrow_text = true;
            ++p;
        } else if (p[0] == L'l' && p[1] == L'l') {
            sp.size = Size::Int64;
            p += 2;
        } else if (*p == L'l' || *p == L'w') {
            sp.size = Size::Long32;
            // l and w mark c and s arguments as wide text. For numbers, Long32 falls to the
            // default branches and is read as an int or unsigned.
            sp.wide_text = true;
            ++p;
        } else if (*p == L'L') {
            sp.size = Size::LongDouble;
            ++p;
        }
        wchar_t conv = *p;
        // A format ending inside a directive stops output there, and the partial directive is
        // dropped.
        if (conv == 0) break;
        ++p;
        switch (conv) {
            case L'd':
            case L'i': {
                char c = static_cast<char>(conv);
                switch (sp.size) {
                    case Size::Int64: append_number(out, narrow_spec(sp, "ll", c), static_cast<long long>(va_arg(args, long long))); break;
                    case Size::Pointer: append_number(out, narrow_spec(sp, "ll", c), static_cast<long long>(va_arg(args, std::intptr_t))); break;
                    case Size::Short: append_number(out, narrow_spec(sp, "", c), static_cast<int>(static_cast<short>(va_arg(args, int)))); break;
                    case Size::Char: append_number(out, narrow_spec(sp, "", c), static_cast<int>(static_cast<signed char>(va_arg(args, int)))); break;
                    default: append_number(out, narrow_spec(sp, "", c), va_arg(args, int)); break;
                }
                break;
            }
            case L'u':
            case L'x':
            case L'X':
            case L'o': {
                char c = static_cast<char>(conv);
                switch (sp.size) {
                    case Size::Int64: append_number(out, narrow_spec(sp, "ll", c), static_cast<unsigned long long>(va_arg(args, unsigned long long))); break;
                    case Size::Pointer: append_number(out, narrow_spec(sp, "ll", c), static_cast<unsigned long long>(va_arg(args, std::uintptr_t))); break;
                    case Size::Short: append_number(out, narrow_spec(sp, "", c), static_cast<unsigned>(static_cast<unsigned short>(va_arg(args, unsigned)))); break;
                    case Size::Char: append_number(out, narrow_spec(sp, "", c), static_cast<unsigned>(static_cast<unsigned char>(va_arg(args, unsigned)))); break;
                    default: append_number(out, narrow_spec(sp, "", c), va_arg(args, unsigned)); break;
                }
                break;
            }
            case L'f':
            case L'F':
            case L'e':
            case L'E':
            case L'g':
            case L'G':
            case L'a':
            case L'A': {
                char c = static_cast<char>(conv);
                if (sp.size == Size::LongDouble)
                    append_number(out, narrow_spec(sp, "L", c), va_arg(args, long double));
                else
                    append_number(out, narrow_spec(sp, "", c), va_arg(args, double));
                break;
            }
            case L'p': {
                // Pointers print as the original does: upper-case hex, zero-padded to full width.
                Spec hex = sp;
                // Any user flags are replaced by '0', and the width is twice the pointer size. On
                // a 64-bit target, a pointer 0x1a prints as "000000000000001A".
                hex.flags = "0";
                hex.width = static_cast<int>(2 * sizeof(void*));
                append_number(out, narrow_spec(hex, "ll", 'X'), static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(va_arg(args, void*))));
                break;
            }
            case L'c':
            case L'C': {
                // 'C' reads narrow text unless l or w is given; 'c' reads narrow text only with h.
                // Precision is ignored for single characters.
                bool narrow = conv == L'C' ? !sp.wide_text : sp.narrow_text;
                int v = va_arg(args, int);
                if (narrow) {
                    char ch = static_cast<char>(v);
                    // A narrow character is decoded as Gbk, so a lone byte that is not a whole
                    // character decodes with a replacement.
                    std::wstring w = platform::win::decode_lossy(std::string_view(&ch, 1), platform::win::Encoding::Gbk);
                    pad_text(out, w, Spec{sp.flags, sp.width, -1, sp.size, false, false});
                } else {
                    wchar_t ch = static_cast<wchar_t>(v);
                    pad_text(out, std::wstring_view(&ch, 1), Spec{sp.flags, sp.width, -1, sp.size, false, false});
                }
                break;
            }
            case L's':
            case L'S': {
                // Uses the same narrow and wide selection as characters. A null pointer of either
                // kind prints as "(null)".
                bool narrow = conv == L'S' ? !sp.wide_text : sp.narrow_text;
                if (narrow) {
                    const char* s = va_arg(args, const char*);
                    std::wstring w = s ? platform::win::decode_lossy(s, platform::win::Encoding::Gbk) : L"(null)";
                    pad_text(out, w, sp);
                } else {
                    const wchar_t* s = va_arg(args, const wchar_t*);
                    pad_text(out, s ? std::wstring_view(s) : std::wstring_view(L"(null)"), sp);
                }
                break;
            }
            case L'n':
                (void)va_arg(args, int*);  // never written: %n is refused
                break;
            // Flags, width and precision of an unknown conversion are dropped, and no argument is
            // consumed: "%5q" prints "%q".
            default:
                // Unknown conversion: keep it as written.
                out.push_back(L'%');
                out.push_back(conv);
                break;
        }
    }
    va_end(args);
    return out;
}

// Variadic front end that passes its arguments to format_wide as a va_list.
std::wstring format_wide_args(const wchar_t* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::wstring r = format_wide(fmt, ap);
    va_end(ap);
    return r;
}

}  // namespace platform::mfc

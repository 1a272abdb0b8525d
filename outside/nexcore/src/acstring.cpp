// ANSI (GBK) texts of the kernel and their conversion at the host boundary.
#include "nexcore/acstring.h"

#include "platform/win/codepage.h"

#include <cstdio>
#include <cstring>

// A null pointer leaves the text empty; otherwise the whole text is first converted to GBK in one
// call.
TACString::TACString(const wchar_t* wide) {
    if (!wide) return;
    const std::wstring_view text(wide);
    if (auto gbk = platform::win::to_gbk(text)) {
        text_ = std::move(*gbk);
        return;
    }
    // Character by character, so that only what GBK lacks is lost.
    for (wchar_t c : text) {
        // Each character is converted alone, and one that GBK cannot hold becomes a single '?', so
        // every other character keeps its bytes.
        auto one = platform::win::to_gbk(std::wstring_view(&c, 1));
        text_ += one ? *one : std::string("?");
    }
}

void TACString::FormatV(const char* fmt, va_list args) {
    va_list again;
    va_copy(again, args);
    // This call only measures, using a null buffer. The list is copied first because measuring
    // consumes it, and the copy drives the second pass. A negative count, which signals an
    // encoding error, leaves the text empty.
    const int n = std::vsnprintf(nullptr, 0, fmt ? fmt : "", args);
    if (n < 0) {
        va_end(again);
        text_.clear();
        return;
    }
    // The extra byte holds the terminator that vsnprintf writes; the resize below drops it again.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt ? fmt : "", again);
    va_end(again);
    out.resize(static_cast<size_t>(n));
    text_ = std::move(out);
}

void TACString::format_raw(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    FormatV(fmt, args);
    va_end(args);
}

std::wstring TACString::Wide() const { return platform::win::decode_lossy(text_, platform::win::Encoding::Gbk); }

void TACStringList::AddString(const char* text) { Append(VskExport::StrNew(text)); }

char* VskExport::StrNew(const char* text) {
    const char* src = text ? text : "";
    const size_t n = std::strlen(src);
    auto* copy = new char[n + 1];
    std::memcpy(copy, src, n + 1);
    return copy;
}

char* VskExport::StrCpy(char* dest, const char* src, int count) {
    if (!dest) return dest;
    const char* from = src ? src : "";
    size_t n = std::strlen(from);
    // The text is cut only for a non-negative count shorter than the text; a negative count copies
    // all of it.
    if (count >= 0 && static_cast<size_t>(count) < n) {
        n = static_cast<size_t>(count);
        // A cut never splits a double-byte character: its lead byte alone would be no text.
        size_t i = 0;
        while (i < n) {
            const unsigned lead = static_cast<unsigned char>(from[i]);
            // A byte from 0x81 to 0xFE that is followed by a non-terminator starts a two-byte
            // pair. If the walk ends past n, the last pair straddles the cut and loses its lead
            // byte. Example: "A" plus one pair with count 2 walks i from 0 to 1 to 3, which is
            // above 2, so n becomes 1.
            i += lead >= 0x81 && lead <= 0xFE && from[i + 1] ? 2 : 1;
        }
        if (i > n) n -= 1;
    }
    // memmove lets dest overlap src; dest must have room for n+1 bytes.
    std::memmove(dest, from, n);
    dest[n] = '\0';
    return dest;
}

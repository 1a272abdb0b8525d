// Wide strings and the command-line stream of the kernel.
#include "nexcore/wcstring.h"

#include "platform/host/aced.h"
#include "platform/mfc/cstring.h"
#include "platform/win/codepage.h"
#include "platform/win/crt.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

// Replaces text_ with the formatted text; a null format gives an empty string.
void TWCString::FormatV(const wchar_t* fmt, va_list args) {
    CString out;
    out.FormatV(fmt ? fmt : L"", args);
    text_.assign(out.GetString(), static_cast<size_t>(out.GetLength()));
}

void TWCString::format_raw(const wchar_t* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    FormatV(fmt, args);
    va_end(args);
}

// The list receives a fresh new[] copy, and a null text becomes an empty one.
void TWCStringList::AddString(const wchar_t* text) { Append(VskExport::WStrNew(text)); }

// Returns the first matching index, or -1. Null items never match, and a null text matches an
// empty item.
int TWCStringList::IndexOf(const wchar_t* text, bool no_case) {
    const wchar_t* key = text ? text : L"";
    for (int i = 0; i < Length(); ++i) {
        const wchar_t* item = (*this)[i];
        if (!item) continue;
        if (no_case ? _wcsicmp(item, key) == 0 : std::wcscmp(item, key) == 0) return i;
    }
    return -1;
}

// The caller owns the copy and releases it with delete[].
wchar_t* VskExport::WStrNew(const wchar_t* text) {
    const wchar_t* src = text ? text : L"";
    size_t n = std::wcslen(src);
    auto* copy = new wchar_t[n + 1];
    std::wmemcpy(copy, src, n + 1);
    return copy;
}

namespace {
// When set, receives all command-line output in place of acutPrintf; setting nullptr goes back to
// acutPrintf.
nexcore::CommandLineWriter g_writer = nullptr;

void write_text(const wchar_t* text) {
    if (!text) return;
    if (g_writer) { g_writer(text); return; }
    // Passing text through "%s" prints any percent signs in it literally.
    acutPrintf(L"%s", text);
}
}  // namespace

void nexcore::set_command_line_writer(CommandLineWriter writer) { g_writer = writer; }

namespace VskGeLib {
TAdsOut adsout;

TAdsOut& TAdsOut::operator<<(const wchar_t* text) { write_text(text); return *this; }
TAdsOut& TAdsOut::operator<<(int value) { return *this << TWCString().Format(L"%d", value); }
// Widened to long long so that "%lld" matches the argument on every platform.
TAdsOut& TAdsOut::operator<<(long value) { return *this << TWCString().Format(L"%lld", static_cast<long long>(value)); }
TAdsOut& TAdsOut::operator<<(double value) { return *this << TWCString().Format(L"%g", value); }
}  // namespace VskGeLib

#pragma once
// The kernel's wide text: TWCString, a growable wide string with the platform's wide printf;
// TWCStringList, an owning list of heap strings made by VskExport::WStrNew; and the command-line
// output stream VskGeLib::adsout.
#include "nexcore/tdptrlist.h"

#include <cstdarg>
#include <string>
#include <string_view>
#include <type_traits>

class TWCString {
public:
    TWCString() = default;
    TWCString(const wchar_t* text) : text_(text ? text : L"") {}
    TWCString(std::wstring_view text) : text_(text) {}
    /// An empty string with room for `capacity` characters reserved.
    explicit TWCString(int capacity) { if (capacity > 0) text_.reserve(static_cast<size_t>(capacity)); }

    /// Formats with the platform's wide printf: %s takes wide text, %S narrow (GBK) text,
    /// %ld 32-bit values; TWCString and std::wstring arguments pass as their text.
    template <class... Args>
    TWCString& Format(const wchar_t* fmt, const Args&... args) {
        format_raw(fmt, vararg(args)...);
        return *this;
    }
    void FormatV(const wchar_t* fmt, va_list args);

    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    void Empty() { text_.clear(); }
    const wchar_t* c_str() const { return text_.c_str(); }
    operator const wchar_t*() const { return text_.c_str(); }
    const std::wstring& str() const { return text_; }

    TWCString& operator=(const wchar_t* text) { text_ = text ? text : L""; return *this; }
    TWCString& operator+=(const wchar_t* text) { if (text) text_ += text; return *this; }
    TWCString& operator+=(const TWCString& other) { text_ += other.text_; return *this; }
    TWCString& operator+=(wchar_t ch) { text_ += ch; return *this; }
    friend TWCString operator+(TWCString a, const wchar_t* b) { return a += b; }
    friend bool operator==(const TWCString& a, const TWCString& b) { return a.text_ == b.text_; }
    friend bool operator==(const TWCString& a, const wchar_t* b) { return a.text_ == (b ? b : L""); }

private:
    void format_raw(const wchar_t* fmt, ...);
    static const wchar_t* vararg(const TWCString& s) { return s.c_str(); }
    static const wchar_t* vararg(const std::wstring& s) { return s.c_str(); }
    template <class T>
    static const T& vararg(const T& v) {
        static_assert(std::is_trivially_copyable_v<T> || std::is_array_v<T>,
                      "Format takes numbers, characters, pointers and strings");
        return v;
    }

    std::wstring text_;
};

namespace nexcore {
/// Heap strings of VskExport::WStrNew are arrays: an owning list frees them with delete[].
template <>
struct DPtrItemDeleter<wchar_t> {
    static void destroy(wchar_t* item) { delete[] item; }
};
}  // namespace nexcore

/// A list of wide strings that owns its items (copies from VskExport::WStrNew).
class TWCStringList : public TDPtrList<wchar_t> {
public:
    TWCStringList() : TDPtrList<wchar_t>(/*own_items=*/1) {}
    /// Appends a copy of `text`.
    void AddString(const wchar_t* text);
    /// Index of the first item equal to `text` (case-insensitive when `no_case`), or -1.
    int IndexOf(const wchar_t* text, bool no_case = false);
};

namespace VskExport {
/// A heap copy of `text` (null gives an empty string), freed with delete[] or by a TWCStringList.
wchar_t* WStrNew(const wchar_t* text);
}  // namespace VskExport

namespace VskGeLib {
/// The host command line as a stream: text is printed as it is written, numbers with %g.
class TAdsOut {
public:
    TAdsOut& operator<<(const wchar_t* text);
    TAdsOut& operator<<(const TWCString& text) { return *this << text.c_str(); }
    TAdsOut& operator<<(const std::wstring& text) { return *this << text.c_str(); }
    TAdsOut& operator<<(int value);
    TAdsOut& operator<<(long value);
    TAdsOut& operator<<(double value);
};
extern TAdsOut adsout;
}  // namespace VskGeLib

namespace nexcore {
/// Where adsout prints: the host's command line (acutPrintf), unless another writer is set here
/// (a collector in tests); null restores the command line.
using CommandLineWriter = void (*)(const wchar_t* text);
void set_command_line_writer(CommandLineWriter writer);
}  // namespace nexcore

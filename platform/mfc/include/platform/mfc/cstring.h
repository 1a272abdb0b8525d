#pragma once
// CString: the wide (wchar_t) string class of ported code, with the usual operations and their
// edge-case behaviour (out-of-range indexes clamp, failed searches return -1). Narrow char* input
// is text in the ANSI code page (GBK here), converted as a Unicode build of the original converts it.
#include "platform/mfc/win_types.h"

#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(const wchar_t* s);                    // nullptr gives an empty string
    CString(const wchar_t* s, int length);        // the first `length` characters
    CString(const char* ansi);                    // GBK text; invalid bytes become U+FFFD
    CString(const char* ansi, int length);
    CString(wchar_t ch, int repeat = 1);
    explicit CString(std::wstring s) : s_(std::move(s)) {}
    explicit CString(std::wstring_view s) : s_(s) {}
    CString(const unsigned char* ansi) : CString(reinterpret_cast<const char*>(ansi)) {}

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const wchar_t* s);
    CString& operator=(const char* ansi);
    CString& operator=(wchar_t ch);

    // Access
    int GetLength() const { return static_cast<int>(s_.size()); }
    BOOL IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }
    /// Character at `index`; asserts 0 <= index < GetLength().
    wchar_t GetAt(int index) const;
    void SetAt(int index, wchar_t ch);
    wchar_t operator[](int index) const { return GetAt(index); }
    operator const wchar_t*() const { return s_.c_str(); }
    const wchar_t* GetString() const { return s_.c_str(); }
    /// Our own accessors for code that works with the standard library.
    const std::wstring& str() const { return s_; }
    std::wstring_view view() const { return s_; }

    // Concatenation
    CString& operator+=(const CString& s);
    CString& operator+=(const wchar_t* s);
    CString& operator+=(const char* ansi);
    CString& operator+=(wchar_t ch);
    CString& operator+=(char ch);
    void Append(const wchar_t* s) { *this += s; }
    void Append(const wchar_t* s, int length);
    void AppendChar(wchar_t ch) { s_.push_back(ch); }

    // Comparison: <0, 0, >0 like wcscmp. CompareNoCase folds case; Collate uses the current locale.
    int Compare(const wchar_t* s) const;
    int CompareNoCase(const wchar_t* s) const;
    int Collate(const wchar_t* s) const;
    int CollateNoCase(const wchar_t* s) const;

    // Extraction: counts and positions outside the string are clamped to it.
    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Right(int count) const;
    CString SpanIncluding(const wchar_t* chars) const;
    CString SpanExcluding(const wchar_t* chars) const;
    /// The next token at or after `start` delimited by any of `delims`; leading delimiters are
    /// skipped and `start` moves past the token's delimiter. At the end returns an empty string
    /// and sets `start` to -1.
    CString Tokenize(const wchar_t* delims, int& start) const;

    // Searching: -1 when not found or when `start` is negative or lies past the end.
    int Find(wchar_t ch, int start = 0) const;
    int Find(const wchar_t* sub, int start = 0) const;
    int ReverseFind(wchar_t ch) const;
    int FindOneOf(const wchar_t* chars) const;

    // Editing. Replace and Remove return the number of replacements or removals; Insert and
    // Delete return the new length.
    int Replace(wchar_t old_ch, wchar_t new_ch);
    int Replace(const wchar_t* old_sub, const wchar_t* new_sub);
    int Remove(wchar_t ch);
    int Insert(int index, wchar_t ch);
    int Insert(int index, const wchar_t* s);
    int Delete(int index, int count = 1);
    CString& Trim();
    CString& Trim(wchar_t ch);
    CString& Trim(const wchar_t* chars);
    CString& TrimLeft();
    CString& TrimLeft(wchar_t ch);
    CString& TrimLeft(const wchar_t* chars);
    CString& TrimRight();
    CString& TrimRight(wchar_t ch);
    CString& TrimRight(const wchar_t* chars);
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    void Truncate(int length);

    // Formatting with the wide printf of the original platform: %s and %c take wide text
    // (wchar_t*, wchar_t), %S and %C narrow (GBK) text, %hs narrow and %ls wide explicitly;
    // %ld/%lu/%lx take 32-bit values, %I64d/%lld 64-bit ones. CString and std::wstring arguments
    // are passed as their text, so Format(L"%s", name) works as it does in ported code (a class
    // object given to "..." directly would hand over its bytes, not its text).
    template <class... Args>
    void Format(const wchar_t* fmt, const Args&... args) {
        format_impl(/*append=*/false, fmt, platform_vararg(args)...);
    }
    /// Formats with the string resource `format_id` as the format.
    template <class... Args>
    void Format(UINT format_id, const Args&... args) {
        CString f;
        f.LoadString(format_id);
        format_impl(/*append=*/false, f.GetString(), platform_vararg(args)...);
    }
    template <class... Args>
    void AppendFormat(const wchar_t* fmt, const Args&... args) {
        format_impl(/*append=*/true, fmt, platform_vararg(args)...);
    }
    void FormatV(const wchar_t* fmt, va_list args);
    void AppendFormatV(const wchar_t* fmt, va_list args);

    /// How an argument of Format travels through "...": strings as their text, the rest as is.
    static const wchar_t* platform_vararg(const CString& s) { return s.GetString(); }
    static const wchar_t* platform_vararg(const std::wstring& s) { return s.c_str(); }
    template <class T>
    static const T& platform_vararg(const T& v) {
        static_assert(std::is_trivially_copyable_v<T> || std::is_array_v<T>,
                      "Format takes numbers, characters, pointers and strings");
        return v;
    }

    // Raw buffer access: GetBuffer gives room for at least `min_length` characters plus a
    // terminator; ReleaseBuffer(-1) takes the length up to the first zero, or `new_length`.
    wchar_t* GetBuffer();
    wchar_t* GetBuffer(int min_length);
    wchar_t* GetBufferSetLength(int length);
    void ReleaseBuffer(int new_length = -1);
    void ReleaseBufferSetLength(int new_length) { ReleaseBuffer(new_length); }
    void FreeExtra() { s_.shrink_to_fit(); }
    void Preallocate(int length) { s_.reserve(static_cast<size_t>(length < 0 ? 0 : length)); }

    /// Loads string `id` from the current module's string table. Returns FALSE and leaves the
    /// string empty when no table is installed or the id is unknown.
    BOOL LoadString(UINT id);

private:
    void format_impl(bool append, const wchar_t* fmt, ...);

    std::wstring s_;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const wchar_t* b);
CString operator+(const wchar_t* a, const CString& b);
CString operator+(const CString& a, wchar_t b);
CString operator+(wchar_t a, const CString& b);

inline bool operator==(const CString& a, const CString& b) { return a.str() == b.str(); }
inline bool operator==(const CString& a, const wchar_t* b) { return a.Compare(b) == 0; }
inline bool operator==(const wchar_t* a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return !(a == b); }
inline bool operator!=(const CString& a, const wchar_t* b) { return !(a == b); }
inline bool operator!=(const wchar_t* a, const CString& b) { return !(a == b); }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
inline bool operator<(const CString& a, const wchar_t* b) { return a.Compare(b) < 0; }
inline bool operator<(const wchar_t* a, const CString& b) { return b.Compare(a) > 0; }
inline bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
inline bool operator>(const CString& a, const wchar_t* b) { return a.Compare(b) > 0; }
inline bool operator>(const wchar_t* a, const CString& b) { return b.Compare(a) < 0; }
inline bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
inline bool operator<=(const CString& a, const wchar_t* b) { return a.Compare(b) <= 0; }
inline bool operator<=(const wchar_t* a, const CString& b) { return b.Compare(a) >= 0; }
inline bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
inline bool operator>=(const CString& a, const wchar_t* b) { return a.Compare(b) >= 0; }
inline bool operator>=(const wchar_t* a, const CString& b) { return b.Compare(a) <= 0; }

template <>
struct std::hash<CString> {
    size_t operator()(const CString& s) const noexcept { return std::hash<std::wstring>()(s.str()); }
};

namespace platform::mfc {

/// Looks up string `id` of the current module; returns false when there is none. The resource
/// layer installs it; CString::LoadString calls it.
using StringTableLookup = std::function<bool(UINT id, std::wstring& text)>;

/// Installs the string-table lookup used by CString::LoadString (an empty function removes it).
void set_string_table_lookup(StringTableLookup lookup);

/// Formats like CString::Format into a std::wstring (the rules listed there).
std::wstring format_wide(const wchar_t* fmt, va_list args);
std::wstring format_wide_args(const wchar_t* fmt, ...);

}  // namespace platform::mfc

#pragma once
// The kernel's ANSI text: TACString, a growable text in the ANSI code page (GBK) with the narrow
// printf, converted to and from wide text at the host boundary; TACStringList, an owning list of
// heap texts made by VskExport::StrNew.
#include "nexcore/tdptrlist.h"

#include <cstdarg>
#include <string>
#include <string_view>
#include <type_traits>

class TACString {
public:
    TACString() = default;
    TACString(const char* text) : text_(text ? text : "") {}
    TACString(std::string_view text) : text_(text) {}
    /// An empty text with room for `capacity` bytes reserved.
    explicit TACString(int capacity) { if (capacity > 0) text_.reserve(static_cast<size_t>(capacity)); }
    /// The GBK form of a wide text (null gives an empty text); a character GBK cannot hold becomes
    /// "?", as the ANSI conversion of the host does.
    explicit TACString(const wchar_t* wide);

    /// Formats with the narrow printf: %s takes ANSI text; TACString and std::string arguments
    /// pass as their text.
    template <class... Args>
    TACString& Format(const char* fmt, const Args&... args) {
        format_raw(fmt, vararg(args)...);
        return *this;
    }
    void FormatV(const char* fmt, va_list args);

    /// The text as wide text for the host; bytes that are no GBK become U+FFFD.
    std::wstring Wide() const;

    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    void Empty() { text_.clear(); }
    const char* c_str() const { return text_.c_str(); }
    operator const char*() const { return text_.c_str(); }
    const std::string& str() const { return text_; }

    TACString& operator=(const char* text) { text_ = text ? text : ""; return *this; }
    TACString& operator+=(const char* text) { if (text) text_ += text; return *this; }
    TACString& operator+=(const TACString& other) { text_ += other.text_; return *this; }
    TACString& operator+=(char ch) { text_ += ch; return *this; }
    friend TACString operator+(TACString a, const char* b) { return a += b; }
    friend bool operator==(const TACString& a, const TACString& b) { return a.text_ == b.text_; }
    friend bool operator==(const TACString& a, const char* b) { return a.text_ == (b ? b : ""); }

private:
    void format_raw(const char* fmt, ...);
    static const char* vararg(const TACString& s) { return s.c_str(); }
    static const char* vararg(const std::string& s) { return s.c_str(); }
    template <class T>
    static const T& vararg(const T& v) {
        static_assert(std::is_trivially_copyable_v<T> || std::is_array_v<T>,
                      "Format takes numbers, characters, pointers and strings");
        return v;
    }

    std::string text_;
};

/// A list of ANSI texts that owns its items (copies from VskExport::StrNew); Index finds one.
class TACStringList : public TDPtrList<char> {
public:
    TACStringList() : TDPtrList<char>(/*own_items=*/1) {}
    /// Appends a copy of `text`.
    void AddString(const char* text);
};

namespace VskExport {
/// A heap copy of `text` (null gives an empty text), freed with delete[] or by an owning list.
char* StrNew(const char* text);
/// Copies at most `count` bytes of `src` (all of it when `count` is negative; null counts as
/// empty) into `dest` and terminates it; `dest` must have room for them. A cut that would split a
/// double-byte character leaves that character out. Returns `dest`.
char* StrCpy(char* dest, const char* src, int count = -1);
}  // namespace VskExport

// CString over std::wstring. Positions are clamped the way the original clamps them, so that
// ported code that relies on Left(99) of a short string or Mid past the end keeps working.
#include "platform/mfc/cstring.h"

#include "platform/win/codepage.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <mutex>

namespace {

// Narrow text is taken as GBK and decoded lossily. The explicit length keeps embedded NUL bytes.
std::wstring from_ansi(const char* s, size_t n) {
    return platform::win::decode_lossy(std::string_view(s, n), platform::win::Encoding::Gbk);
}

// Negative positions become 0 and positions past the end become size. clamp_index(99, 5) is 5,
// which is how Left(99) of a five-unit string returns all of it.
size_t clamp_index(int i, size_t size) {
    if (i < 0) return 0;
    return std::min(static_cast<size_t>(i), size);
}

// Turns a null pointer into an empty string, so members taking C strings treat null as empty.
const wchar_t* or_empty(const wchar_t* s) { return s ? s : L""; }

bool is_space(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

// The lookup lives in function-local statics. set_string_table_lookup replaces it and LoadString
// copies it, both under this mutex.
std::mutex& lookup_mutex() {
    static std::mutex m;
    return m;
}
platform::mfc::StringTableLookup& lookup_slot() {
    static platform::mfc::StringTableLookup fn;
    return fn;
}

}  // namespace

CString::CString(const wchar_t* s) : s_(or_empty(s)) {}
// Reads exactly length units, NULs included, so s must hold that many. A null pointer or a
// non-positive length gives an empty string.
CString::CString(const wchar_t* s, int length) {
    if (s && length > 0) s_.assign(s, static_cast<size_t>(length));
}
CString::CString(const char* ansi) {
    if (ansi) s_ = from_ansi(ansi, std::char_traits<char>::length(ansi));
}
CString::CString(const char* ansi, int length) {
    if (ansi && length > 0) s_ = from_ansi(ansi, static_cast<size_t>(length));
}
// A negative repeat count gives an empty string.
CString::CString(wchar_t ch, int repeat) : s_(static_cast<size_t>(std::max(repeat, 0)), ch) {}

CString& CString::operator=(const wchar_t* s) {
    s_ = or_empty(s);  // safe even when `s` points into this string: assign copies first
    return *this;
}
CString& CString::operator=(const char* ansi) { return *this = CString(ansi); }
CString& CString::operator=(wchar_t ch) {
    s_.assign(1, ch);
    return *this;
}

// The index must lie in [0, GetLength()). The check is an assert, active only when NDEBUG is not
// defined.
wchar_t CString::GetAt(int index) const {
    assert(index >= 0 && index < GetLength() && "CString index out of range");
    return s_[static_cast<size_t>(index)];
}
void CString::SetAt(int index, wchar_t ch) {
    assert(index >= 0 && index < GetLength() && "CString index out of range");
    s_[static_cast<size_t>(index)] = ch;
}

CString& CString::operator+=(const CString& s) {
    s_ += s.s_;
    return *this;
}
CString& CString::operator+=(const wchar_t* s) {
    s_ += or_empty(s);
    return *this;
}
CString& CString::operator+=(const char* ansi) { return *this += CString(ansi); }
CString& CString::operator+=(wchar_t ch) {
    s_.push_back(ch);
    return *this;
}
// A single narrow char goes through the same GBK decoding as a narrow string.
CString& CString::operator+=(char ch) {
    char buf[2] = {ch, 0};
    return *this += CString(buf);
}
void CString::Append(const wchar_t* s, int length) {
    if (s && length > 0) s_.append(s, static_cast<size_t>(length));
}

int CString::Compare(const wchar_t* s) const {
    int r = std::wcscmp(s_.c_str(), or_empty(s));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
// Compares the towlower of each unit and stops at the first difference or at the shared
// terminator. A prefix sorts first because its terminating 0 is below any unit: "ab" against "ABC"
// gives -1.
int CString::CompareNoCase(const wchar_t* s) const {
    const wchar_t* a = s_.c_str();
    const wchar_t* b = or_empty(s);
    for (;; ++a, ++b) {
        wint_t ca = std::towlower(static_cast<wint_t>(*a));
        wint_t cb = std::towlower(static_cast<wint_t>(*b));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}
int CString::Collate(const wchar_t* s) const {
    int r = std::wcscoll(s_.c_str(), or_empty(s));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
// Lowercases copies of both sides and then collates them with wcscoll in the current C locale. A
// null argument collates as empty.
int CString::CollateNoCase(const wchar_t* s) const {
    CString a(*this), b(s);
    a.MakeLower();
    b.MakeLower();
    return a.Collate(b);
}

CString CString::Left(int count) const { return CString(s_.substr(0, clamp_index(count, s_.size()))); }
CString CString::Mid(int first) const { return Mid(first, GetLength()); }
// Both ends are clamped. "hello".Mid(3, 10) gives f = 3 and n = min(10, 2) = 2, so "lo". Mid(-2,
// 2) starts at 0 and gives "he".
CString CString::Mid(int first, int count) const {
    size_t f = clamp_index(first, s_.size());
    size_t n = clamp_index(count, s_.size() - f);
    return CString(s_.substr(f, n));
}
// Takes the last n units after clamping. "hello".Right(3) starts at 5 - 3 = 2 and gives "llo";
// Right(9) gives the whole string.
CString CString::Right(int count) const {
    size_t n = clamp_index(count, s_.size());
    return CString(s_.substr(s_.size() - n));
}
// Returns the longest prefix made only of units in chars. A null or empty set gives an empty
// result.
CString CString::SpanIncluding(const wchar_t* chars) const {
    return Left(static_cast<int>(std::wcsspn(s_.c_str(), or_empty(chars))));
}
CString CString::SpanExcluding(const wchar_t* chars) const {
    return Left(static_cast<int>(std::wcscspn(s_.c_str(), or_empty(chars))));
}
// start is both input and output. It moves past the token and one delimiter, and becomes -1 when
// no token remains. For "a,,b" with ",": start 0 returns "a" and sets 2. Start 2 skips one comma,
// returns "b" and sets 5. Start 5 is past the end, giving -1 and an empty string.
CString CString::Tokenize(const wchar_t* delims, int& start) const {
    if (start >= 0 && static_cast<size_t>(start) < s_.size()) {
        if (!delims || !*delims) {
            // Without delimiters the rest is one token; moving `start` to the end lets the
            // caller's loop finish instead of returning the same token forever.
            CString rest = Mid(start);
            start = GetLength();
            return rest;
        }
        const wchar_t* p = s_.c_str() + start;
        size_t skip = std::wcsspn(p, delims);
        // Only delimiters are left, so control falls through to the end case below.
        if (static_cast<size_t>(start) + skip < s_.size()) {
            size_t len = std::wcscspn(p + skip, delims);
            int from = start + static_cast<int>(skip);
            start = from + static_cast<int>(len) + 1;
            return Mid(from, static_cast<int>(len));
        }
    }
    start = -1;
    return CString();
}

int CString::Find(wchar_t ch, int start) const {
    if (start < 0 || static_cast<size_t>(start) >= s_.size()) return -1;
    size_t p = s_.find(ch, static_cast<size_t>(start));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}
// Unlike the single-character Find, start may equal the length. An empty sub is then found at that
// position.
int CString::Find(const wchar_t* sub, int start) const {
    if (!sub || start < 0 || static_cast<size_t>(start) > s_.size()) return -1;
    size_t p = s_.find(sub, static_cast<size_t>(start));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}
int CString::ReverseFind(wchar_t ch) const {
    size_t p = s_.rfind(ch);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}
int CString::FindOneOf(const wchar_t* chars) const {
    if (!chars || !*chars) return -1;
    size_t p = s_.find_first_of(chars);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::Replace(wchar_t old_ch, wchar_t new_ch) {
    int n = 0;
    // Swapping a unit for itself leaves the text as it is but still reports how many units match.
    if (old_ch == new_ch) return static_cast<int>(std::count(s_.begin(), s_.end(), old_ch));
    for (auto& c : s_)
        if (c == old_ch) {
            c = new_ch;
            ++n;
        }
    return n;
}
// Replaces non-overlapping matches from left to right, resuming after each match, so replacement
// text is never searched again. "aaa" with "aa" replaced by "b" becomes "ba" and returns 1. A null
// new_sub deletes the matches; with no match the string is left untouched.
int CString::Replace(const wchar_t* old_sub, const wchar_t* new_sub) {
    if (!old_sub || !*old_sub) return 0;
    const std::wstring from(old_sub), to(or_empty(new_sub));
    std::wstring out;
    int n = 0;
    size_t pos = 0;
    for (size_t hit; (hit = s_.find(from, pos)) != std::wstring::npos; pos = hit + from.size()) {
        out.append(s_, pos, hit - pos);
        out += to;
        ++n;
    }
    if (n == 0) return 0;
    out.append(s_, pos, std::wstring::npos);
    s_ = std::move(out);
    return n;
}
int CString::Remove(wchar_t ch) {
    size_t before = s_.size();
    s_.erase(std::remove(s_.begin(), s_.end(), ch), s_.end());
    return static_cast<int>(before - s_.size());
}
// The index is clamped, so "abc".Insert(10, L'x') appends and returns the new length 4.
int CString::Insert(int index, wchar_t ch) {
    s_.insert(clamp_index(index, s_.size()), 1, ch);
    return GetLength();
}
int CString::Insert(int index, const wchar_t* s) {
    // s is copied before the insert, so a pointer into this string's own buffer is read before s_
    // changes.
    std::wstring ins(or_empty(s));
    s_.insert(clamp_index(index, s_.size()), ins);
    return GetLength();
}
// Both arguments are clamped: "hello".Delete(3, 10) removes 2 units and returns 3.
int CString::Delete(int index, int count) {
    size_t i = clamp_index(index, s_.size());
    size_t n = clamp_index(count, s_.size() - i);
    s_.erase(i, n);
    return GetLength();
}

CString& CString::TrimLeft() {
    size_t i = 0;
    while (i < s_.size() && is_space(s_[i])) ++i;
    s_.erase(0, i);
    return *this;
}
// When every unit equals ch, find_first_not_of gives npos and the whole string is erased.
CString& CString::TrimLeft(wchar_t ch) {
    size_t i = s_.find_first_not_of(ch);
    s_.erase(0, i == std::wstring::npos ? s_.size() : i);
    return *this;
}
// A null or empty set leaves the string unchanged, as in the TrimRight overload below.
CString& CString::TrimLeft(const wchar_t* chars) {
    if (!chars || !*chars) return *this;
    size_t i = s_.find_first_not_of(chars);
    s_.erase(0, i == std::wstring::npos ? s_.size() : i);
    return *this;
}
CString& CString::TrimRight() {
    size_t n = s_.size();
    while (n > 0 && is_space(s_[n - 1])) --n;
    s_.resize(n);
    return *this;
}
CString& CString::TrimRight(wchar_t ch) {
    size_t i = s_.find_last_not_of(ch);
    s_.resize(i == std::wstring::npos ? 0 : i + 1);
    return *this;
}
CString& CString::TrimRight(const wchar_t* chars) {
    if (!chars || !*chars) return *this;
    size_t i = s_.find_last_not_of(chars);
    s_.resize(i == std::wstring::npos ? 0 : i + 1);
    return *this;
}
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(wchar_t ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const wchar_t* chars) { return TrimRight(chars).TrimLeft(chars); }

CString& CString::MakeUpper() {
    for (auto& c : s_) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return *this;
}
CString& CString::MakeLower() {
    for (auto& c : s_) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return *this;
}
CString& CString::MakeReverse() {
    std::reverse(s_.begin(), s_.end());
    return *this;
}
// Only shortens. A negative length, or one at or past the current length, does nothing.
void CString::Truncate(int length) {
    if (length >= 0 && static_cast<size_t>(length) < s_.size()) s_.resize(static_cast<size_t>(length));
}

// The text is formatted completely before s_ is assigned or appended to. An argument pointing into
// this string is therefore read while it is still intact.
void CString::format_impl(bool append, const wchar_t* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::wstring text = platform::mfc::format_wide(fmt, ap);
    va_end(ap);
    if (append) s_ += text; else s_ = std::move(text);
}
void CString::FormatV(const wchar_t* fmt, va_list args) { s_ = platform::mfc::format_wide(fmt, args); }
void CString::AppendFormatV(const wchar_t* fmt, va_list args) { s_ += platform::mfc::format_wide(fmt, args); }

// The pointer is writable for GetLength() units and stays valid only until the string is next
// changed.
wchar_t* CString::GetBuffer() { return s_.data(); }
// Only grows. A min_length at or below the current length returns the buffer as it is.
wchar_t* CString::GetBuffer(int min_length) {
    if (min_length > GetLength()) {
        size_t old = s_.size();
        s_.resize(static_cast<size_t>(min_length));
        // Keep the visible text terminated so ReleaseBuffer(-1) finds its old length.
        if (old < s_.size()) s_[old] = L'\0';
    }
    return s_.data();
}
wchar_t* CString::GetBufferSetLength(int length) {
    s_.resize(static_cast<size_t>(std::max(length, 0)));
    return s_.data();
}
// A negative new_length sets the length to the first NUL. After GetBuffer(10) on "ab" and writing
// "xyz" plus a NUL, the length becomes 3. Otherwise the length becomes new_length, clamped to the
// buffer size.
void CString::ReleaseBuffer(int new_length) {
    if (new_length < 0) {
        s_.resize(std::wcslen(s_.c_str()));
    } else {
        assert(static_cast<size_t>(new_length) <= s_.size() && "ReleaseBuffer past the buffer");
        s_.resize(std::min(static_cast<size_t>(new_length), s_.size()));
    }
}

// The lookup is copied under the lock and called after the lock is released, so it can itself call
// set_string_table_lookup without deadlocking on the non-recursive mutex. With no lookup
// installed, or when the lookup fails, the string is cleared and FALSE returned.
BOOL CString::LoadString(UINT id) {
    platform::mfc::StringTableLookup fn;
    {
        std::lock_guard<std::mutex> lock(lookup_mutex());
        fn = lookup_slot();
    }
    std::wstring text;
    if (fn && fn(id, text)) {
        s_ = std::move(text);
        return TRUE;
    }
    s_.clear();
    return FALSE;
}

CString operator+(const CString& a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(const CString& a, const wchar_t* b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(const wchar_t* a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(const CString& a, wchar_t b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(wchar_t a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}

namespace platform::mfc {

// Installing an empty function makes every later LoadString return FALSE.
void set_string_table_lookup(StringTableLookup lookup) {
    std::lock_guard<std::mutex> lock(lookup_mutex());
    lookup_slot() = std::move(lookup);
}

}  // namespace platform::mfc

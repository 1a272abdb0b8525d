#pragma once
// Text helpers of the kernel: label order, digit tests, bounded copies, list items, flag words
// and whole parts of numbers.
#include <cstdint>

namespace VskExport {
/// Orders labels as people read them: runs of digits compare by value ("2" before "10", leading
/// zeros ignored, then the shorter run first), other characters without regard to letter case.
/// Negative, 0 or positive; null counts as empty.
int UCmpLabel(const wchar_t* a, const wchar_t* b);
/// Non-zero when `text` is non-empty and holds only the digits 0-9.
int IsDigital(const wchar_t* text);
/// Copies at most `count` characters of `src` (all of it when `count` is negative) into `dest`
/// and terminates it; `dest` must have room for them. Returns `dest`.
wchar_t* StrCpy(wchar_t* dest, const wchar_t* src, int count = -1);
/// Room the callers give GetStringAtIndex, terminator included.
inline constexpr int kListItemSize = 256;
/// Item `index` (from 1) of a list whose items are separated by ',', ';', '，', '；' or tabs,
/// without its surrounding blanks, copied into `out` (kListItemSize characters, longer items
/// cut). Returns `out`, or null when the list has no such item.
wchar_t* GetStringAtIndex(const wchar_t* list, int index, wchar_t* out);
}  // namespace VskExport

/// A word of flag bits.
class TWFlag {
public:
    TWFlag(std::uint32_t flags = 0) : flags_(flags) {}
    /// True when any of `bits` is set.
    bool Is(std::uint32_t bits) const { return (flags_ & bits) != 0; }
    bool IsNot(std::uint32_t bits) const { return (flags_ & bits) == 0; }
    void Set(std::uint32_t bits, bool on = true) { flags_ = on ? (flags_ | bits) : (flags_ & ~bits); }
    void Clear(std::uint32_t bits) { flags_ &= ~bits; }
    operator std::uint32_t() const { return flags_; }

private:
    std::uint32_t flags_;
};

/// A number with a tolerance for its whole part.
class TNumeric {
public:
    explicit TNumeric(double value, double tolerance = 1e-6) : value_(value), tolerance_(tolerance) {}
    /// The whole part toward zero; a value within the tolerance of a whole number is that number
    /// (2.9999999 gives 3, -2.9999999 gives -3). Values beyond the int range are clamped.
    int AsInt() const;
    double Value() const { return value_; }

private:
    double value_;
    double tolerance_;
};

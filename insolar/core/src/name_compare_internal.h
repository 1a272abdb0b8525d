#pragma once
// Building names compared as the drawing's users expect: Latin letters of either case match.
#include <cwctype>

namespace insolar::core {

/// True when `a` and `b` are equal without regard to letter case (null counts as empty).
inline bool same_name_no_case(const wchar_t* a, const wchar_t* b) {
    if (!a) a = L"";
    if (!b) b = L"";
    for (;; ++a, ++b) {
        if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b))) return false;
        if (!*a) return true;
    }
}

}  // namespace insolar::core

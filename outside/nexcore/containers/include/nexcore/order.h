#pragma once
// Orderings shared by the container templates: an element's own greater-than and less-than, with
// pointers compared by address as unsigned values, and the stable sort of the contiguous tables.
#include <cstdint>
#include <functional>
#include <memory>

namespace nexcore::detail {

/// a > b for values; for pointers the platform's total order of addresses.
template <class T>
bool is_greater(const T& a, const T& b) {
    return std::greater<>{}(a, b);
}

/// a < b for values; for pointers the platform's total order of addresses.
template <class T>
bool is_less(const T& a, const T& b) {
    return std::less<>{}(a, b);
}

/// Stable sort of `items[0..n)` in place, where `after(a, b)` tells that a belongs after b.
/// Each pair (i < j) is tested once to count ranks, then items move along the cycles of the
/// permutation by assignment, through a copy of the carried item and a freshly made element.
/// An ordering that is not a strict weak order (a NaN among doubles) yields ranks that do not form
/// a permutation; the items are then placed by a stable insertion sort, so none is lost.
template <class T, class After>
void rank_sort(T* items, std::int32_t n, After after) {
    if (n < 2) return;
    std::unique_ptr<std::int32_t[]> rank(new std::int32_t[n]);
    for (std::int32_t k = 0; k < n; ++k) rank[k] = k;
    for (std::int32_t i = 0; i + 1 < n; ++i)
        for (std::int32_t j = i + 1; j < n; ++j)
            if (after(items[i], items[j])) {
                ++rank[i];
                --rank[j];
            }

    std::unique_ptr<bool[]> seen(new bool[n]());
    bool permutation = true;
    for (std::int32_t k = 0; k < n && permutation; ++k) {
        const std::int32_t r = rank[k];
        if (r < 0 || r >= n || seen[r]) permutation = false;
        else seen[r] = true;
    }
    if (!permutation) {
        for (std::int32_t i = 1; i < n; ++i) {
            T key(items[i]);
            std::int32_t j = i;
            for (; j > 0 && after(items[j - 1], key); --j) items[j] = items[j - 1];
            if (j != i) items[j] = key;
        }
        return;
    }

    for (std::int32_t i = 0; i < n; ++i) {
        if (rank[i] == i) continue;
        T carried(items[i]);
        std::int32_t d = rank[i];
        while (d != i) {
            T displaced{};
            displaced = items[d];
            items[d] = carried;
            carried = displaced;
            const std::int32_t next = rank[d];
            rank[d] = d;
            d = next;
        }
        items[i] = carried;
        rank[i] = i;
    }
}

}  // namespace nexcore::detail

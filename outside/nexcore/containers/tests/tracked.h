#pragma once
// Element types for the container tests: they count their constructions, copies, assignments and
// destructions, and order by a key while a tag tells equal keys apart.
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <string>
#include <vector>

namespace nexcore_test {

struct Tally {
    int made = 0;      // default and value constructions
    int copied = 0;    // copy constructions
    int assigned = 0;  // copy assignments
    int destroyed = 0;
    int live() const { return made + copied - destroyed; }
};

/// A value element: ordered by key; == compares key and tag.
struct Item {
    static inline Tally tally;
    /// When above 0, the construction that brings `made` to this value throws.
    static inline int throw_at_made = 0;

    int key = 0;
    int tag = 0;

    Item() { count_made(); }
    Item(int k, int t = 0) : key(k), tag(t) { count_made(); }
    Item(const Item& o) : key(o.key), tag(o.tag) { ++tally.copied; }
    Item& operator=(const Item& o) {
        key = o.key;
        tag = o.tag;
        ++tally.assigned;
        return *this;
    }
    ~Item() { ++tally.destroyed; }

    friend bool operator>(const Item& a, const Item& b) { return a.key > b.key; }
    friend bool operator<(const Item& a, const Item& b) { return a.key < b.key; }
    friend bool operator==(const Item& a, const Item& b) { return a.key == b.key && a.tag == b.tag; }

private:
    void count_made() {
        if (throw_at_made > 0 && tally.made + 1 == throw_at_made) throw std::bad_alloc();
        ++tally.made;
    }
};

/// An element with no order: greater-than and less-than answer false for every pair.
struct Unordered {
    int tag = 0;
    friend bool operator>(const Unordered&, const Unordered&) { return false; }
    friend bool operator<(const Unordered&, const Unordered&) { return false; }
    friend bool operator==(const Unordered& a, const Unordered& b) { return a.tag == b.tag; }
};

/// An object owned through a pointer: records its deletion by tag.
struct Owned {
    static inline int live = 0;
    static inline std::vector<int> deleted;

    int key = 0;
    int tag = 0;

    Owned(int k, int t) : key(k), tag(t) { ++live; }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    virtual ~Owned() {
        --live;
        deleted.push_back(tag);
    }

    friend bool operator>(const Owned& a, const Owned& b) { return a.key > b.key; }
    friend bool operator<(const Owned& a, const Owned& b) { return a.key < b.key; }
};

/// Resets the counters of every test type; call at the start of a test.
inline void reset_counts() {
    Item::tally = {};
    Item::throw_at_made = 0;
    Owned::live = 0;
    Owned::deleted.clear();
}

/// The items of a table or list, read with GetFirst/GetNext (the cursor does not move).
template <class Table>
auto contents(const Table& t) {
    using T = std::remove_cvref_t<decltype(*t.GetFirst())>;
    std::vector<T> out;
    for (const T* p = t.GetFirst(); p; p = t.GetNext(p)) out.push_back(*p);
    return out;
}

/// Keys and tags of Items as "k.t" strings, so that a failure shows the order of equal keys.
template <class Table>
std::vector<std::string> labels(const Table& t) {
    std::vector<std::string> out;
    for (const Item* p = t.GetFirst(); p; p = t.GetNext(p))
        out.push_back(std::to_string(p->key) + "." + std::to_string(p->tag));
    return out;
}

/// Fills a table or list with the given values through AddTail.
template <class Table, class V>
void fill(Table& t, std::initializer_list<V> values) {
    for (const auto& v : values) t.AddTail(v);
}

}  // namespace nexcore_test

/*
 * Wraps a std::vector behind 32-bit indexes, and index-checked accessors assert that each index is
 * in range. Both append and insertAt call reserve_one first, so capacity grows by at least the
 * grow length each time the array is full. Removal by value uses find, which compares with
 * operator==, and erases the first match at or after the start index.
 */
#pragma once
// AcArray<T>: the host's growable array. Capacity grows in steps of the grow length (8 unless set),
// indexes are 32-bit as in the host's interface.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

template <class T>
class AcArray {
public:
    // A physicalLength of zero or less reserves nothing, and a growLength of zero or less falls
    // back to 8.
    explicit AcArray(std::int32_t physicalLength = 0, std::int32_t growLength = 8)
        : grow_(growLength > 0 ? growLength : 8) {
        if (physicalLength > 0) v_.reserve(static_cast<std::size_t>(physicalLength));
    }

    std::int32_t length() const { return static_cast<std::int32_t>(v_.size()); }
    std::int32_t logicalLength() const { return length(); }
    std::int32_t physicalLength() const { return static_cast<std::int32_t>(v_.capacity()); }
    std::int32_t growLength() const { return grow_; }
    // As in the constructor, a value of zero or less becomes 8.
    AcArray& setGrowLength(std::int32_t n) { grow_ = n > 0 ? n : 8; return *this; }
    bool isEmpty() const { return v_.empty(); }

    T& operator[](std::int32_t i) { assert(i >= 0 && i < length() && "AcArray index in range"); return v_[static_cast<std::size_t>(i)]; }
    const T& operator[](std::int32_t i) const { assert(i >= 0 && i < length() && "AcArray index in range"); return v_[static_cast<std::size_t>(i)]; }
    T& at(std::int32_t i) { return (*this)[i]; }
    const T& at(std::int32_t i) const { return (*this)[i]; }
    T& first() { return (*this)[0]; }
    // On an empty array this asks for index -1 and fails the range assertion.
    T& last() { return (*this)[length() - 1]; }
    const T& first() const { return (*this)[0]; }
    const T& last() const { return (*this)[length() - 1]; }

    /// Appends `value` and returns its index.
    std::int32_t append(const T& value) { reserve_one(); v_.push_back(value); return length() - 1; }
    AcArray& append(const AcArray& other) { for (const T& x : other.v_) append(x); return *this; }
    /// Inserts before `index` (0..length()); an index past the end is refused.
    AcArray& insertAt(std::int32_t index, const T& value) {
        assert(index >= 0 && index <= length() && "insertAt index in range");
        reserve_one();
        v_.insert(v_.begin() + index, value);
        return *this;
    }
    AcArray& removeAt(std::int32_t index) {
        assert(index >= 0 && index < length() && "removeAt index in range");
        v_.erase(v_.begin() + index);
        return *this;
    }
    // Unlike removeAt, an empty array is accepted here and left unchanged.
    AcArray& removeLast() { if (!v_.empty()) v_.pop_back(); return *this; }
    AcArray& removeAll() { v_.clear(); return *this; }
    bool remove(const T& value, std::int32_t start = 0) {
        std::int32_t i;
        if (!find(value, i, start)) return false;
        removeAt(i);
        return true;
    }
    // A negative n clears the array, and growing it fills the new slots with value-initialized T.
    AcArray& setLogicalLength(std::int32_t n) { v_.resize(n > 0 ? static_cast<std::size_t>(n) : 0); return *this; }
    // reserve never shrinks the buffer, so an n below the current capacity has no effect.
    AcArray& setPhysicalLength(std::int32_t n) { if (n > 0) v_.reserve(static_cast<std::size_t>(n)); return *this; }
    AcArray& setAt(std::int32_t i, const T& value) { (*this)[i] = value; return *this; }
    AcArray& reverse() { std::vector<T> r(v_.rbegin(), v_.rend()); v_.swap(r); return *this; }

    /// Finds `value` (operator==) at or after `start`; on success sets `index`.
    bool find(const T& value, std::int32_t& index, std::int32_t start = 0) const {
        // A negative start counts as 0, and a start at or past the end returns false with index
        // left untouched.
        for (std::int32_t i = start < 0 ? 0 : start; i < length(); ++i)
            if (v_[static_cast<std::size_t>(i)] == value) { index = i; return true; }
        return false;
    }
    bool contains(const T& value, std::int32_t start = 0) const { std::int32_t i; return find(value, i, start); }

    T* asArrayPtr() { return v_.data(); }
    const T* asArrayPtr() const { return v_.data(); }
    typename std::vector<T>::iterator begin() { return v_.begin(); }
    typename std::vector<T>::iterator end() { return v_.end(); }
    typename std::vector<T>::const_iterator begin() const { return v_.begin(); }
    typename std::vector<T>::const_iterator end() const { return v_.end(); }
    bool operator==(const AcArray& o) const { return v_ == o.v_; }

private:
    void reserve_one() {
        // This reserves only when size equals capacity. For example, with 8 items, capacity 8 and
        // grow 8, it reserves 16, and the next 8 appends then need no reallocation.
        if (v_.size() == v_.capacity()) v_.reserve(v_.capacity() + static_cast<std::size_t>(grow_));
    }
    std::vector<T> v_;
    std::int32_t grow_ = 8;
};

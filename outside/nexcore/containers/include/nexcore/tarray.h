#pragma once
// TArray<T>: a plain array of fixed length, resized only as a whole, with no cursor and no spare
// room: every change of length replaces the buffer.
#include "nexcore/order.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>
#include <type_traits>

template <class T>
class TArray {
public:
    /// An array of n default elements; none when n <= 0.
    explicit TArray(std::int32_t n = 0) {
        if (n > 0) {
            buf_ = new T[n]();
            length_ = n;
        }
    }
    TArray(const TArray&) = delete;
    /// SetLength(other's length, true), then every element assigned from the other's.
    TArray& operator=(const TArray& other) {
        SetLength(other.length_, true);
        for (std::int32_t i = 0; i < length_; ++i) buf_[i] = other.buf_[i];
        return *this;
    }
    virtual ~TArray() { delete[] buf_; }

    /// Nothing when n is the length; otherwise a new buffer of n elements (none when n <= 0), the
    /// first elements copied when keep is true. Elements that cannot be assigned (groups that own
    /// their contents) are only ever resized without keep.
    void SetLength(std::int32_t n, bool keep) {
        if (n < 0) n = 0;
        if (n == length_) return;
        std::unique_ptr<T[]> fresh(n > 0 ? new T[n]() : nullptr);
        if constexpr (std::is_copy_assignable_v<T>) {
            if (keep)
                for (std::int32_t i = 0; i < std::min(length_, n); ++i) fresh[i] = buf_[i];
        } else {
            assert(!keep && "elements that cannot be assigned are not kept");
        }
        delete[] buf_;
        buf_ = fresh.release();
        length_ = n;
    }
    T& operator[](std::int32_t i) { return GetAt(i); }
    const T& operator[](std::int32_t i) const { return GetAt(i); }
    T& GetAt(std::int32_t i) {
        assert(i >= 0 && i < length_ && "TArray index out of range");
        return buf_[i];
    }
    const T& GetAt(std::int32_t i) const {
        assert(i >= 0 && i < length_ && "TArray index out of range");
        return buf_[i];
    }
    std::int32_t GetLength() const { return length_; }
    std::int32_t GetLastIndex() const { return length_ - 1; }
    const T* GetBuffer() const { return buf_; }
    /// Stable sort by operator> (ascending) or operator< (descending).
    void Arrange(bool ascending) {
        if (ascending)
            nexcore::detail::rank_sort(buf_, length_, [](const T& a, const T& b) { return nexcore::detail::is_greater(a, b); });
        else
            nexcore::detail::rank_sort(buf_, length_, [](const T& a, const T& b) { return nexcore::detail::is_less(a, b); });
    }

private:
    std::int32_t length_ = 0;
    T* buf_ = nullptr;
};

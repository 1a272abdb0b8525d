#pragma once
// TSqTable<T>: the table whose items lie in one contiguous buffer with spare room behind the last
// item. Growth adds a fixed step beyond the requested length; shrinking only shortens the length, so
// spare elements keep their values and reappear as items on a later growth within the capacity.
// Items move one at a time through the element's assignment, never as raw memory.
#include "nexcore/order.h"
#include "nexcore/ttable.h"

#include <algorithm>
#include <memory>

template <class T>
class TSqTable : public TTable<T> {
    using Base = TTable<T>;

public:
    using typename Base::CompareFn;

    /// A table with a buffer of `capacity` elements (none when 0) and the given grow step.
    explicit TSqTable(std::int32_t capacity = 0, std::int32_t step = 10);
    /// A table owns its buffer; tables are not copied.
    TSqTable(const TSqTable&) = delete;
    TSqTable& operator=(const TSqTable&) = delete;

    ~TSqTable() override { delete[] buf_; }
    /// Remakes the buffer with exactly n elements when n differs from the capacity (copying the
    /// first items when keep is true); then capacity and length are n. The cursor does not move.
    void SetLength(std::int32_t n, bool keep) override;
    T& GetCurData() override {
        assert(!this->IsOut() && "GetCurData needs a current item");
        return buf_[cur_];
    }
    void SetCurData(const T& x) override {
        assert(!this->IsOut() && "SetCurData needs a current item");
        buf_[cur_] = x;
    }
    const T& GetAt(std::int32_t i) const override {
        assert(this->IsValidIndex(i) && "GetAt needs a valid index");
        return buf_[i];
    }
    const T* GetFirst() const override { return this->IsEmpty() ? nullptr : buf_; }
    const T* GetLast() const override { return this->IsEmpty() ? nullptr : buf_ + length_ - 1; }
    const T* GetNext(const T* p) const override {
        return (!p || p == buf_ + length_ - 1) ? nullptr : p + 1;
    }
    const T* GetPre(const T* p) const override { return (!p || p == buf_) ? nullptr : p - 1; }
    /// Inserts a copy of x at the current index (0..length); the items from there move up one
    /// place. With the cursor outside 0..length nothing happens.
    void InsertCur(const T& x) override;
    /// Removes the current item; the later items move down one place. Nothing without a current item.
    void DelCur() override;
    /// Length 0 and cursor -1; the buffer and its elements stay.
    void Clear() override {
        length_ = 0;
        cur_ = -1;
    }
    /// Stable sorts; the cursor index does not change.
    void Arrange(CompareFn compare) override;
    void Arrange(bool ascending) override;

protected:
    /// Sets the length to n; when n exceeds the capacity the buffer is remade with n + step elements.
    void Realloc(std::int32_t n) override;

public:
    /// Assigns x to every item; the cursor ends at the length.
    void SetAll(const T& x);

protected:
    using Base::cur_;
    using Base::length_;

    T* buf_ = nullptr;
    std::int32_t capacity_ = 0;
    std::int32_t step_ = 10;
};

template <class T>
TSqTable<T>::TSqTable(std::int32_t capacity, std::int32_t step) : step_(std::max<std::int32_t>(step, 0)) {
    if (capacity > 0) {
        buf_ = new T[capacity]();
        capacity_ = capacity;
    }
}

template <class T>
void TSqTable<T>::Realloc(std::int32_t n) {
    if (n < 0) n = 0;
    if (n > capacity_) {
        const std::int32_t capacity = n + step_;
        std::unique_ptr<T[]> fresh(new T[capacity]());
        for (std::int32_t k = 0; k < length_; ++k) fresh[k] = buf_[k];
        delete[] buf_;
        buf_ = fresh.release();
        capacity_ = capacity;
    }
    length_ = n;
}

template <class T>
void TSqTable<T>::SetLength(std::int32_t n, bool keep) {
    if (n < 0) n = 0;
    if (n != capacity_) {
        std::unique_ptr<T[]> fresh(n > 0 ? new T[n]() : nullptr);
        if (buf_ && keep)
            for (std::int32_t k = 0; k < std::min(length_, n); ++k) fresh[k] = buf_[k];
        delete[] buf_;
        buf_ = fresh.release();
        capacity_ = n;
    }
    length_ = n;
}

template <class T>
void TSqTable<T>::InsertCur(const T& x) {
    if (cur_ < 0 || cur_ > length_) return;
    // x may be an item of this table: growth may replace the buffer and the shift may overwrite it.
    const T value(x);
    this->Increase(1);
    for (std::int32_t k = length_ - 1; k > cur_; --k) buf_[k] = buf_[k - 1];
    buf_[cur_] = value;
}

template <class T>
void TSqTable<T>::DelCur() {
    if (this->IsOut()) return;
    for (std::int32_t k = cur_; k < length_ - 1; ++k) buf_[k] = buf_[k + 1];
    this->Decrease(1);
    --cur_;
}

template <class T>
void TSqTable<T>::Arrange(CompareFn compare) {
    nexcore::detail::rank_sort(buf_, length_, [compare](const T& a, const T& b) { return compare(a, b) > 0; });
}

template <class T>
void TSqTable<T>::Arrange(bool ascending) {
    if (ascending)
        nexcore::detail::rank_sort(buf_, length_, [](const T& a, const T& b) { return nexcore::detail::is_greater(a, b); });
    else
        nexcore::detail::rank_sort(buf_, length_, [](const T& a, const T& b) { return nexcore::detail::is_less(a, b); });
}

template <class T>
void TSqTable<T>::SetAll(const T& x) {
    const T value(x);
    this->MoveToFirst();
    while (!this->IsOut()) {
        SetCurData(value);
        this->MoveToNext();
    }
}

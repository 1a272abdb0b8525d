#pragma once
// TSPTable<T>: a TSqTable<T*> that owns the objects behind its pointers. It deletes an object when
// its item is deleted, cut off or released, when the table is cleared and when it is destroyed; every
// item it adds itself is null, and the spare element behind the last item never keeps a second copy
// of an owned pointer. FetchCur hands an object back to the caller.
#include "nexcore/tsqtable.h"

template <class T>
class TSPTable : public TSqTable<T*> {
    using Base = TSqTable<T*>;

public:
    using PointerCompareFn = int (*)(T* const&, T* const&);
    using ObjectCompareFn = int (*)(const T&, const T&);
    using Base::Arrange;

    explicit TSPTable(std::int32_t capacity = 0, std::int32_t step = 10) : Base(capacity, step) {}

    /// Deletes every object it still holds, then frees the buffer.
    ~TSPTable() override { ReleaseAll(); }
    /// keep true: as Realloc, but the buffer is remade with exactly n elements when n differs from
    /// the capacity; nothing at all when n is the length. keep false: every object is deleted and
    /// the table holds n null items, the cursor at the old length.
    void SetLength(std::int32_t n, bool keep) override;
    /// Deletes the current object and removes its item.
    void DelCur() override;
    /// Deletes every object; length 0, cursor -1, buffer kept.
    void Clear() override {
        ReleaseAll();
        Base::Clear();
    }
    /// Moves the pointer at `from` before the item at `to` without deleting or copying the object.
    bool Move(std::int32_t from, std::int32_t to) override { return this->move_by_pointer(from, to); }
    /// Stable sort of the objects by operator> (ascending) or operator< (descending).
    void Arrange(bool ascending) override;
    /// Grows with null items, or deletes the objects of the items cut off. The cursor does not move.
    void Realloc(std::int32_t n) override;
    /// Deletes the current object and makes its item null; the cursor does not move.
    virtual void ReleaseCur();
    /// Hands the current object to the caller and makes its item null; null with no current item.
    virtual T* FetchCur();
    /// Stable sort of the objects by a comparison of objects; the cursor index does not change.
    virtual void Arrange(ObjectCompareFn compare);

    /// Deletes every object and makes every item null; the cursor ends at the length.
    void ReleaseAll();
    bool IsCurNull() const { return this->IsOut() || buf_[cur_] == nullptr; }

private:
    using Base::buf_;
    using Base::cur_;
    using Base::length_;

    void delete_items(std::int32_t from, std::int32_t to) {
        for (std::int32_t k = from; k < to; ++k) {
            T* object = buf_[k];
            buf_[k] = nullptr;
            delete object;
        }
    }
    void null_items(std::int32_t from, std::int32_t to) {
        for (std::int32_t k = from; k < to; ++k) buf_[k] = nullptr;
    }
};

template <class T>
void TSPTable<T>::SetLength(std::int32_t n, bool keep) {
    if (n < 0) n = 0;
    if (!keep) {
        ReleaseAll();
        Base::SetLength(n, false);
        null_items(0, n);
        return;
    }
    const std::int32_t m = length_;
    if (n == m) return;
    if (n < m) delete_items(n, m);
    Base::SetLength(n, true);
    null_items(m, n);
}

template <class T>
void TSPTable<T>::DelCur() {
    if (this->IsOut()) return;
    ReleaseCur();
    const std::int32_t last = this->GetLastIndex();
    if (cur_ < last) {
        T* const moved = buf_[last];
        buf_[last] = nullptr;
        Base::DelCur();
        buf_[last - 1] = moved;
    } else {
        Base::DelCur();
    }
}

template <class T>
void TSPTable<T>::Arrange(bool ascending) {
    nexcore::detail::rank_sort(buf_, length_, [ascending](T* const& a, T* const& b) {
        return a && b && (ascending ? *a > *b : *a < *b);
    });
}

template <class T>
void TSPTable<T>::Arrange(ObjectCompareFn compare) {
    nexcore::detail::rank_sort(buf_, length_,
                               [compare](T* const& a, T* const& b) { return a && b && compare(*a, *b) > 0; });
}

template <class T>
void TSPTable<T>::Realloc(std::int32_t n) {
    if (n < 0) n = 0;
    const std::int32_t m = length_;
    if (n > m) {
        Base::Realloc(n);
        null_items(m, n);
    } else if (n < m) {
        delete_items(n, m);
        Base::Realloc(n);
    }
}

template <class T>
void TSPTable<T>::ReleaseCur() {
    if (IsCurNull()) return;
    delete_items(cur_, cur_ + 1);
}

template <class T>
T* TSPTable<T>::FetchCur() {
    if (this->IsOut()) return nullptr;
    T* object = buf_[cur_];
    buf_[cur_] = nullptr;
    return object;
}

template <class T>
void TSPTable<T>::ReleaseAll() {
    this->MoveToFirst();
    while (!this->IsOut()) {
        ReleaseCur();
        this->MoveToNext();
    }
}

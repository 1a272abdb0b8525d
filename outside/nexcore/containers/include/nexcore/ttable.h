#pragma once
// TTable<T>: the root of the kernel's indexed tables and lists. A sequence of items numbered from 0
// with a cursor (the current index, -1 for none). Storage belongs to the descendants; the base
// implements the cursor arithmetic, indexed access, the insert family, a tail-first Clear and Move
// through the virtual operations, so a descendant's own MoveTo, InsertCur or DelCur runs inside them.
#include <cassert>
#include <cstdint>

template <class T>
class TTable {
public:
    /// Comparison given to Arrange: a result above 0 means that the first item belongs after the second.
    using CompareFn = int (*)(const T&, const T&);

    TTable() = default;
    TTable(const TTable&) = default;
    TTable& operator=(const TTable&) = default;

    // The virtual operations, in the order every descendant keeps.
    virtual ~TTable() = default;
    /// Makes the length n; items are added or removed at the tail.
    virtual void SetLength(std::int32_t n, bool keep) = 0;
    /// The current item; only while IsOut() is false.
    virtual T& GetCurData() = 0;
    virtual void SetCurData(const T& x) = 0;
    /// Cursor moves of the base: plain arithmetic without any check.
    virtual void MoveTo(std::int32_t i) { cur_ = i; }
    virtual void MoveToFirst() { cur_ = 0; }
    virtual void MoveToLast() { cur_ = length_ - 1; }
    virtual void MoveToNext() { ++cur_; }
    virtual void MoveToPre() { --cur_; }
    /// Grows the table when i is at or past the end, moves the cursor to i and returns that item.
    virtual T& operator[](std::int32_t i);
    /// Item i without moving the cursor; i must be a valid index.
    virtual const T& GetAt(std::int32_t i) const = 0;
    /// First or last item, null when empty. GetNext and GetPre step from an item's address and give
    /// null past the ends or for null. None of them moves the cursor.
    virtual const T* GetFirst() const = 0;
    virtual const T* GetLast() const = 0;
    virtual const T* GetNext(const T* p) const = 0;
    virtual const T* GetPre(const T* p) const = 0;
    /// Inserts a copy of x at the current index; the cursor then designates the new item.
    virtual void InsertCur(const T& x) = 0;
    /// MoveTo(i), then InsertCur(x).
    virtual void Insert(std::int32_t i, const T& x) {
        MoveTo(i);
        InsertCur(x);
    }
    virtual void InsertHead(const T& x) {
        MoveToFirst();
        InsertCur(x);
    }
    /// Appends x and returns its index.
    virtual std::int32_t AddTail(const T& x) {
        MoveTo(length_);
        InsertCur(x);
        return cur_;
    }
    /// Removes the current item; the cursor moves back one place (-1 after removing item 0), so a
    /// forward walk may delete as it goes.
    virtual void DelCur() = 0;
    /// Removes the items one at a time from the tail.
    virtual void Clear() {
        while (!IsEmpty()) DelTail();
    }
    /// Moves item `from` before the item that stood at `to` (0..length); false when there is
    /// nothing to do or an index lies outside those limits. The cursor ends on the moved item.
    virtual bool Move(std::int32_t from, std::int32_t to);
    /// Stable sorts; the descendant decides where the cursor stands afterwards.
    virtual void Arrange(CompareFn compare) = 0;
    virtual void Arrange(bool ascending) = 0;

protected:
    /// Grows the table to n items at the tail (cursor index kept); what a smaller n does is the
    /// descendant's.
    virtual void Realloc(std::int32_t n) = 0;

public:
    bool IsEmpty() const { return length_ == 0; }
    bool IsBegin() const { return cur_ < 0; }
    bool IsOut() const { return cur_ < 0 || cur_ >= length_; }
    bool IsValidIndex(std::int32_t i) const { return i >= 0 && i < length_; }
    std::int32_t GetCur() const { return cur_; }
    std::int32_t GetLength() const { return length_; }
    std::int32_t GetLastIndex() const { return length_ - 1; }
    void Increase(std::int32_t n) { Realloc(length_ + n); }
    void Decrease(std::int32_t n) { Realloc(length_ - n); }
    TTable& operator<<(const T& x) {
        AddTail(x);
        return *this;
    }
    /// Removes item i; the cursor ends at i - 1.
    void DelAt(std::int32_t i) {
        MoveTo(i);
        DelCur();
    }
    /// Removes the last item; the cursor ends on the new last item.
    void DelTail() {
        MoveToLast();
        DelCur();
    }
    /// Address of item i, null when i is not a valid index.
    T* GetAtPointer(std::int32_t i) { return IsValidIndex(i) ? const_cast<T*>(&GetAt(i)) : nullptr; }
    const T* GetAtPointer(std::int32_t i) const { return IsValidIndex(i) ? &GetAt(i) : nullptr; }
    /// Index of the first item equal (==) to value in from..to; a `to` below 0 or past the end means
    /// the last index, a negative `from` means 0. -1 when none matches. The cursor does not move.
    std::int32_t Find(const T& value, std::int32_t from, std::int32_t to) const;

protected:
    /// Move for tables that own the objects behind their pointers: the pointer is taken out of its
    /// item (set to null) before it is inserted again, so removing the emptied item deletes nothing.
    /// When the insertion throws, the pointer goes back into its item.
    bool move_by_pointer(std::int32_t from, std::int32_t to);

    /// The end of a move: the old place of the item inserted at `to` is removed and the cursor put
    /// on the moved item.
    void remove_moved_from(std::int32_t from, std::int32_t to) {
        if (from > to) {
            DelAt(from + 1);  // the insertion pushed the old place up by one
            MoveTo(to);
        } else {
            DelAt(from);
            MoveTo(to - 1);
        }
    }

    bool move_args_valid(std::int32_t from, std::int32_t to) const {
        return IsValidIndex(from) && to >= 0 && to <= length_ && to != from && to != from + 1;
    }

    std::int32_t cur_ = -1;
    std::int32_t length_ = 0;
};

template <class T>
T& TTable<T>::operator[](std::int32_t i) {
    assert(i >= 0 && "a table index is never negative");
    if (i >= length_) Realloc(i + 1);
    MoveTo(i);
    return GetCurData();
}

template <class T>
bool TTable<T>::Move(std::int32_t from, std::int32_t to) {
    if (!move_args_valid(from, to)) return false;
    MoveTo(from);
    // Copied before inserting: insertion may shift items or replace the storage.
    const T copy(GetCurData());
    Insert(to, copy);
    remove_moved_from(from, to);
    return true;
}

template <class T>
bool TTable<T>::move_by_pointer(std::int32_t from, std::int32_t to) {
    if (!move_args_valid(from, to)) return false;
    MoveTo(from);
    T p = GetCurData();
    SetCurData(nullptr);
    try {
        Insert(to, p);
    } catch (...) {
        // Nothing was inserted: the emptied item still stands at `from`.
        MoveTo(from);
        SetCurData(p);
        throw;
    }
    remove_moved_from(from, to);
    return true;
}

template <class T>
std::int32_t TTable<T>::Find(const T& value, std::int32_t from, std::int32_t to) const {
    if (to < 0 || to >= length_) to = length_ - 1;
    if (from < 0) from = 0;
    if (from > to) return -1;
    const T* p = GetAtPointer(from);
    for (std::int32_t k = from; k <= to && p; ++k, p = GetNext(p))
        if (*p == value) return k;
    return -1;
}

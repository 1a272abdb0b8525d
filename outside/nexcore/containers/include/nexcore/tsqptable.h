#pragma once
// TSqPTable<X>: a growable sequence of owned rows of type X kept in a TSqTable of row pointers.
// A slot may be empty; the row behind an index is made when it is first asked for, and the holder
// deletes its rows when they fall away or when it is destroyed. TSqTable2<T> is the two-dimensional
// table built on it, with rows of TSqTable<T> sized rows by columns.
#include "nexcore/tsqtable.h"

#include <memory>

template <class X>
class TSqPTable {
public:
    /// A holder with no slots; the row-pointer table gets this capacity and grow step.
    explicit TSqPTable(std::int32_t capacity = 0, std::int32_t step = 10) : rows_(capacity, step) {}
    TSqPTable(const TSqPTable&) = delete;
    TSqPTable& operator=(const TSqPTable&) = delete;
    /// Deletes every row.
    virtual ~TSqPTable() { DeleteAll(); }

    std::int32_t GetLength() const { return rows_.GetLength(); }
    /// The row at index i (i >= 0), made first when the slot is empty; slots up to i are added when
    /// i lies at or past the end. The cursor stays on i. Null for a negative i.
    X* GetRow(std::int32_t i);
    /// Sets the number of slots to n: rows at n and beyond are deleted, new slots are empty, the rows
    /// below n survive whatever the flag says. The cursor returns to where it was.
    void SetLength(std::int32_t n, bool keep);
    /// Deletes every row and removes every slot; the cursor goes to -1.
    void Clear() {
        DeleteAll();
        rows_.Clear();
    }
    /// True when i is not a valid index or slot i is empty.
    bool IsNullAt(std::int32_t i) const { return !rows_.IsValidIndex(i) || rows_.GetAt(i) == nullptr; }
    /// Appends n empty slots; the cursor returns to where it was.
    void AddRows(std::int32_t n);
    /// The row in the current slot, made first when the slot is empty; null with no current slot.
    X* GetCurRow();
    /// Deletes the row in the current slot, if any, and empties the slot.
    void DeleteCurRow();
    /// Deletes every row, walking from the first slot; the slots remain, empty; the cursor ends at
    /// the length.
    void DeleteAll();
    bool IsCurNull() const { return IsNullAt(rows_.GetCur()); }

    std::int32_t GetCur() const { return rows_.GetCur(); }
    bool IsOut() const { return rows_.IsOut(); }
    bool IsValidIndex(std::int32_t i) const { return rows_.IsValidIndex(i); }
    void MoveTo(std::int32_t i) { rows_.MoveTo(i); }
    void MoveToFirst() { rows_.MoveToFirst(); }
    void MoveToNext() { rows_.MoveToNext(); }

private:
    TSqTable<X*> rows_;
};

template <class X>
X* TSqPTable<X>::GetRow(std::int32_t i) {
    if (i < 0) return nullptr;
    if (i >= GetLength()) AddRows(i - GetLength() + 1);
    MoveTo(i);
    return GetCurRow();
}

template <class X>
void TSqPTable<X>::SetLength(std::int32_t n, bool) {
    if (n < 0) n = 0;
    const std::int32_t c = GetCur();
    const std::int32_t old_length = GetLength();
    MoveTo(n);
    while (!IsOut()) {
        DeleteCurRow();
        MoveToNext();
    }
    rows_.SetLength(n, true);
    MoveTo(old_length);
    while (!IsOut()) {
        rows_.SetCurData(nullptr);
        MoveToNext();
    }
    MoveTo(c);
}

template <class X>
void TSqPTable<X>::AddRows(std::int32_t n) {
    if (n <= 0) return;
    const std::int32_t old_length = GetLength();
    const std::int32_t c = GetCur();
    rows_.Increase(n);
    for (std::int32_t k = old_length; k < old_length + n; ++k) rows_[k] = nullptr;
    MoveTo(c);
}

template <class X>
X* TSqPTable<X>::GetCurRow() {
    if (IsOut()) return nullptr;
    if (IsCurNull()) {
        std::unique_ptr<X> row(new X());
        rows_.SetCurData(row.get());
        row.release();
    }
    return rows_.GetCurData();
}

template <class X>
void TSqPTable<X>::DeleteCurRow() {
    if (IsOut()) return;
    X* row = rows_.GetCurData();
    rows_.SetCurData(nullptr);
    delete row;
}

template <class X>
void TSqPTable<X>::DeleteAll() {
    MoveToFirst();
    while (!IsOut()) {
        DeleteCurRow();
        MoveToNext();
    }
}

template <class T>
class TSqTable2 : public TSqPTable<TSqTable<T>> {
    using Base = TSqPTable<TSqTable<T>>;

public:
    /// A grid of `rows` rows of `columns` items each.
    explicit TSqTable2(std::int32_t rows = 0, std::int32_t columns = 0) : Base(0, 10) { SetSize(rows, columns, false); }
    ~TSqTable2() override = default;

    /// Sets the number of rows, makes every missing row and gives every row exactly `columns` items
    /// (TSqTable::SetLength with keep). The cursor ends at the number of rows.
    void SetSize(std::int32_t rows, std::int32_t columns, bool keep) {
        this->SetLength(rows, false);
        this->MoveToFirst();
        while (!this->IsOut()) {
            this->GetCurRow()->SetLength(columns, keep);
            this->MoveToNext();
        }
    }
    /// Makes every missing row and assigns value to every cell; the cursor ends at the number of rows.
    void SetAll(const T& value) {
        this->MoveToFirst();
        while (!this->IsOut()) {
            this->GetCurRow()->SetAll(value);
            this->MoveToNext();
        }
    }
};

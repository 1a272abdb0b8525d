#pragma once
// TBitMatrix: rows x columns one-bit marks, all clear at first (which table cells a merge has
// already taken in, for example).
#include <cstdint>
#include <vector>

class TBitMatrix {
public:
    /// A rows x columns matrix of clear marks; negative counts make an empty one.
    TBitMatrix(int rows, int columns);
    int GetRowNum() const { return rows_; }
    int GetColumnNum() const { return columns_; }
    /// The mark at (row, column); false outside the matrix.
    bool Get(int row, int column) const;
    /// Sets (`on` non-zero) or clears the mark; false outside the matrix, which stays unchanged.
    bool Set(int row, int column, int on = 1);
    /// Sets or clears every mark of the block between the two corners (clipped to the matrix).
    void SetRange(int firstRow, int firstColumn, int lastRow, int lastColumn, int on = 1);
    /// Clears every mark.
    void Clear();

private:
    int rows_, columns_;
    std::vector<std::uint64_t> words_;
};

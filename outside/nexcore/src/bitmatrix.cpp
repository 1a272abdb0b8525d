// One-bit marks in 64-bit words, row by row.
#include "nexcore/bitmatrix.h"

#include <algorithm>

// If either count is not positive, the matrix is 0×0. Otherwise bits are packed row by row and
// rounded up to whole words, so 3×30 = 90 bits takes 2 words.
TBitMatrix::TBitMatrix(int rows, int columns)
    : rows_(rows > 0 && columns > 0 ? rows : 0), columns_(rows > 0 && columns > 0 ? columns : 0),
      words_((static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_) + 63) / 64, 0) {}

bool TBitMatrix::Get(int row, int column) const {
    if (row < 0 || column < 0 || row >= rows_ || column >= columns_) return false;
    // The bit index is row*columns+column. With 30 columns, cell (2,5) is bit 65, which is word 1,
    // bit 1.
    const std::size_t bit = static_cast<std::size_t>(row) * columns_ + column;
    return (words_[bit / 64] >> (bit % 64)) & 1u;
}

bool TBitMatrix::Set(int row, int column, int on) {
    if (row < 0 || column < 0 || row >= rows_ || column >= columns_) return false;
    const std::size_t bit = static_cast<std::size_t>(row) * columns_ + column;
    const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
    if (on) words_[bit / 64] |= mask;
    else words_[bit / 64] &= ~mask;
    return true;
}

// The corners may come in either order and are clipped to the matrix, so a range lying wholly
// outside it sets nothing.
void TBitMatrix::SetRange(int firstRow, int firstColumn, int lastRow, int lastColumn, int on) {
    const int r0 = std::max(0, std::min(firstRow, lastRow)), r1 = std::min(rows_ - 1, std::max(firstRow, lastRow));
    const int c0 = std::max(0, std::min(firstColumn, lastColumn)), c1 = std::min(columns_ - 1, std::max(firstColumn, lastColumn));
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) Set(r, c, on);
}

// The size is kept and only the marks are reset.
void TBitMatrix::Clear() { std::fill(words_.begin(), words_.end(), 0); }

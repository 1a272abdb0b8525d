// TBitMatrix against a plain vector<bool> model under a seeded random walk of sets, clears and
// blocks, with the shapes where word boundaries fall inside rows.
#include "nexcore/bitmatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Random sets, clears and blocks are checked against a vector<bool> model, one cell per row-major
// index r * columns + c.
TEST(BitMatrix, AgreesWithAPlainModel) {
    struct Shape {
        int rows, columns;
    };
    // 1x64 and 2x65 put the ends of rows exactly at and just past 64 cells, and 40x13 spreads many
    // short rows over several words.
    const Shape shapes[] = {{1, 1}, {3, 5}, {7, 9}, {1, 64}, {2, 65}, {40, 13}};
    // The fixed seed makes every run take the same walk, so a failure repeats.
    std::mt19937 rng(42);
    for (const auto& s : shapes) {
        SCOPED_TRACE(std::to_string(s.rows) + "x" + std::to_string(s.columns));
        TBitMatrix m(s.rows, s.columns);
        std::vector<bool> model(static_cast<size_t>(s.rows * s.columns), false);
        // Draws come from [-1, n], so -1 and n hit the cells just outside each edge.
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(-1, n)(rng); };   // one past each end
        for (int step = 0; step < 400; ++step) {
            // Every third step clears (on is 0) and the others set.
            const int r = pick(s.rows), c = pick(s.columns), on = step % 3 != 0;
            const bool inside = r >= 0 && c >= 0 && r < s.rows && c < s.columns;
            // Every fifth step sets a block; its corners come in any order and may lie outside.
            if (step % 5 == 0) {
                const int r2 = pick(s.rows), c2 = pick(s.columns);
                m.SetRange(r, c, r2, c2, on);
                // The model sorts each pair of corners and clips them to the matrix. For example,
                // rows 3 and -1 on 3 rows cover rows 0 to 2.
                for (int i = std::max(0, std::min(r, r2)); i <= std::min(s.rows - 1, std::max(r, r2)); ++i)
                    for (int j = std::max(0, std::min(c, c2)); j <= std::min(s.columns - 1, std::max(c, c2)); ++j)
                        model[i * s.columns + j] = on;
            } else {
                // Set answers whether the cell lies inside; outside cells change nothing in the
                // model.
                EXPECT_EQ(m.Set(r, c, on), inside);
                if (inside) model[r * s.columns + c] = on;
            }
        }
        // The sweep includes the border one cell out, where Get must answer false.
        for (int r = -1; r <= s.rows; ++r)
            for (int c = -1; c <= s.columns; ++c) {
                const bool inside = r >= 0 && c >= 0 && r < s.rows && c < s.columns;
                ASSERT_EQ(m.Get(r, c), inside && model[r * s.columns + c]) << r << "," << c;
            }
        m.Clear();
        for (int r = 0; r < s.rows; ++r)
            for (int c = 0; c < s.columns; ++c) ASSERT_FALSE(m.Get(r, c));
    }
    // A negative row count gives an empty matrix, where even (0, 0) cannot be set.
    TBitMatrix empty(-2, 3);
    EXPECT_EQ(empty.GetRowNum(), 0);
    EXPECT_FALSE(empty.Set(0, 0));
}

}  // namespace

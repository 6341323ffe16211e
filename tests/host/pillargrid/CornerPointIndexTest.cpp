// The corner-point index mapping, checked position by position on a grid of odd, unequal sizes (a swapped
// stride or a reversal about the wrong count shows up) against the format written out plainly.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/pillargrid/CornerPointIndex.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

constexpr Index3 CELLS(17, 19, 41);

class CornerPointIndexTest : public ::testing::TestWithParam<fixtures::CornerPointLayoutCase> {};

// The file's cells: i fastest, then the file's rows, then its layers; a reversed axis counts from its other end.
TEST_P(CornerPointIndexTest, EveryCellAndNodeSitsWhereTheFileListsIt) {
    const CornerPointLayout layout = GetParam().layout;
    const CornerPointIndex map(CELLS, layout);
    std::vector<int> hits(size_t(CELLS.i) * CELLS.j * CELLS.k, 0);
    for (int k = 0; k < CELLS.k; ++k)
        for (int j = 0; j < CELLS.j; ++j)
            for (int i = 0; i < CELLS.i; ++i) {
                const int row = layout.jReversed ? CELLS.j - 1 - j : j;
                const int layer = layout.kReversed ? CELLS.k - 1 - k : k;
                const size_t expected = size_t(i + CELLS.i * row + CELLS.i * CELLS.j * layer);
                ASSERT_EQ(map.fileCell(Index3(i, j, k)), expected) << i << "," << j << "," << k;
                EXPECT_EQ(map.fileJ(row), j);
                EXPECT_EQ(map.fileK(layer), k);
                ++hits[expected];
            }
    EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), std::ptrdiff_t(hits.size()));

    for (int j = 0; j <= CELLS.j; ++j)
        for (int i = 0; i <= CELLS.i; ++i) {
            const int row = layout.jReversed ? CELLS.j - j : j;
            ASSERT_EQ(map.fileNode(Index2(i, j)), size_t(i + (CELLS.i + 1) * row)) << i << "," << j;
            EXPECT_EQ(map.fileNodeJ(row), j);
        }
}

// ZCORN is the (2 ni) x (2 nj) x (2 nk) array of corner depths, i fastest. Along each axis a cell owns two
// neighbouring places: i- then i+, j- then j+ in the file's row order, and along the file's depth order
// the shallower face first. A reversed axis reads the whole axis from its other end. zcornCorner gives each
// position's corner back.
TEST_P(CornerPointIndexTest, EveryZcornPositionHoldsItsCorner) {
    const CornerPointLayout layout = GetParam().layout;
    const CornerPointIndex map(CELLS, layout);
    const int nx = 2 * CELLS.i, ny = 2 * CELLS.j, nz = 2 * CELLS.k;
    std::vector<int> hits(size_t(nx) * ny * nz, 0);
    for (int k = 0; k < CELLS.k; ++k)
        for (int j = 0; j < CELLS.j; ++j)
            for (int i = 0; i < CELLS.i; ++i)
                for (int c = 0; c < 8; ++c) {
                    const bool iPlus = c % 4 == 2 || c % 4 == 3;
                    const bool jPlus = c % 4 == 1 || c % 4 == 2;
                    const bool top = c >= 4;
                    const int x = 2 * i + (iPlus ? 1 : 0);
                    int y = 2 * j + (jPlus ? 1 : 0);
                    int z = 2 * k + (top ? 0 : 1);  // layer 0 on top, each layer's top face first
                    if (layout.jReversed) y = ny - 1 - y;
                    if (layout.kReversed) z = nz - 1 - z;
                    const size_t expected = size_t(x) + size_t(nx) * size_t(y) + size_t(nx) * size_t(ny) * size_t(z);
                    ASSERT_EQ(map.zcorn(Index3(i, j, k), c), expected)
                        << "cell " << i << "," << j << "," << k << " corner " << c;
                    EXPECT_EQ(map.zcornCorner(x % 2, y % 2, z % 2), c) << "cell " << i << "," << j << "," << k;
                    ++hits[expected];
                }
    EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), std::ptrdiff_t(hits.size()));
}

INSTANTIATE_TEST_SUITE_P(Layouts, CornerPointIndexTest, ::testing::ValuesIn(fixtures::cornerPointLayouts()),
                         fixtures::CaseName());

}  // namespace

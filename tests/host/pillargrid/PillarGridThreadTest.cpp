#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/fixtures/GridFixtures.h"

namespace {

// The boxes are built on first use by whichever reader comes first; readers on other threads must see
// them whole.
TEST(PillarGridThreadTest, ConcurrentReadersShareTheLazilyBuiltBoxes) {
    auto grid = fixtures::makeFaultedGrid(Index3(20, 15, 6), Vertex3(10, 10, 2), 7, 3.0);
    grid->setCellActive(Index3(0, 0, 0), false);  // drops the boxes built with the sort grid
    const Window3 expected = fixtures::makeFaultedGrid(Index3(20, 15, 6), Vertex3(10, 10, 2), 7, 3.0)->getLimit();

    std::vector<std::thread> readers;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t)
        readers.emplace_back([&, t] {
            for (int n = 0; n < 50; ++n) {
                const Window3 box = grid->getLimit();
                if (!(box.lo == expected.lo && box.hi == expected.hi)) ++wrong[t];
                const Window3 column = grid->getLimitForCell(Index2(n % 20, t), true);
                if (!isDef(column.lo.z)) ++wrong[t];
                double z[8];
                if (!grid->hasCellVolume(Index2(n % 20, t), 1, 6, z, true)) ++wrong[t];
            }
        });
    for (std::thread& reader : readers) reader.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace

// Separate engines on separate threads, over one grid searched concurrently, give the single-thread results.
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "celloria/upscaling/NewIntersectionAlg.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

TEST(NewIntersectionAlgThreads, EnginesPerThreadOverOneSharedGrid) {
    auto fine = fixtures::makePerturbedGrid(Index3(8, 8, 4), Vertex3(1, 1, 1), Vertex3(1e6, 1e6, -100.0), 0.2, 4);
    auto coarse = fixtures::makeBoxGrid(Index3(4, 4, 2), Vertex3(2, 2, 2), Vertex3(1e6, 1e6, -100.0));
    const int noCoarse = coarse->getNoCells3();
    const Grid3& lattice = coarse->getGrid3();

    // Per coarse cell: the summed shares of its intersecting fine cells.
    auto sharesOf = [&](NewIntersectionAlg& engine, int n) {
        Cell3 target;
        coarse->findCell3(lattice.getCellFromCellIndex(n), target, false);
        IntVector cells;
        fine->findCellsIntersecting(target, cells, false, 0, 4);
        double sum = 0.0;
        for (int c : cells) {
            Cell3 cell;
            fine->findCell3(fine->getGrid3().getCellFromCellIndex(c), cell, true);
            int maxTetras, maxVertices;
            sum += engine.getIntersectionVolumeFullTetras(target, cell, maxTetras, maxVertices);
        }
        return sum;
    };
    std::vector<double> expected(static_cast<size_t>(noCoarse));
    NewIntersectionAlg engine(512, 512, true);
    for (int n = 0; n < noCoarse; ++n) expected[size_t(n)] = sharesOf(engine, n);

    std::vector<std::vector<double>> results(4, std::vector<double>(static_cast<size_t>(noCoarse)));
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] {
            NewIntersectionAlg own(512, 512, true);
            for (int n = 0; n < noCoarse; ++n) results[t][size_t(n)] = sharesOf(own, n);
        });
    for (std::thread& thread : threads) thread.join();
    for (const auto& result : results) EXPECT_EQ(result, expected);
}

}  // namespace

/*
 * Checks that a ThreadPropertyFilter answers its const queries from eight threads exactly as a
 * PropertyFilter set up with the same mask, zone and cell list. All setup happens before any
 * thread starts. The ask helper gathers one answer from each query into an Answers record, so a
 * single defaulted comparison covers them all. Each thread repeats the queries 200 times.
 */
#include "celloria/properties/ThreadPropertyFilter.h"

#include "host/geometry/Grid3.h"
#include "host/grid3d/DefGrid3.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Answers {
    int noDefCells, noCells, minK, maxK, first, last, count;
    bool sameSize, someCells, allCells, def17, def18, defCell, inZone;
    friend bool operator==(const Answers&, const Answers&) = default;
};

Answers ask(const PropertyFilter& f, const Grid3& grid) {
    Answers a{};
    a.noDefCells = f.getNoDefCells(&grid);
    a.noCells = f.getNoCells();
    a.minK = f.getMinK();
    a.maxK = f.getMaxK();
    f.findCellIndexLimit(&grid, &a.first, &a.last, &a.count);
    a.sameSize = f.hasSameSize(&grid);
    a.someCells = f.useSomeCells();
    a.allCells = f.useAllCells();
    a.def17 = f.isFilterDef(117);
    a.def18 = f.isFilterDef(118);
    a.defCell = f.isFilterDef(Index3(7, 1, 1));
    a.inZone = f.isInsideZone(Index3(0, 0, 3));
    return a;
}

}  // namespace

// Eight threads query a filter that was set up beforehand; every answer is the base filter's.
TEST(ThreadPropertyFilterThreads, ConstQueriesFromEightThreadsGiveTheBaseResults) {
    const Grid3 grid(Index3(10, 10, 5));
    auto mask = DefGrid3::create(Index3(10, 10, 5));
    // Every third linear index from 0 to 498 is marked undefined, so the counts of defined cells
    // differ from the cell total.
    for (int n = 0; n < 500; n += 3) mask->setCellDefAt(n, false);
    const Index3Vector cells{Index3(1, 1, 1), Index3(3, 3, 3)};

    ThreadPropertyFilter threaded(mask.get());
    threaded.setInsideZone(1, 3);
    threaded.setCells(&cells);
    PropertyFilter base(mask.get());
    base.setInsideZone(1, 3);
    base.setCells(&cells);
    const Answers expected = ask(base, grid);

    // One counter per thread, so no two threads write the same slot. The counters are read only
    // after every join.
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round)
                if (!(ask(threaded, grid) == expected)) ++mismatches[t];
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

// The six pair searches on std::threads over one grid, property, filter and cancel flag while a host
// thread polls their progress and copies their finders: each record equals its single-threaded run, and
// the shared flag set under the cancel lock ends every run still searching with false.
#include <atomic>
#include <memory>
#include <thread>

#include "celloria/dataanalysis/DAVariogramAlg.h"
#include "tests/dataanalysis/DAVariogramTestSupport.h"

using namespace vartest;

namespace {

struct SearchSetup {
    shared::Ptr<PillarGrid2> grid = makeSearchGrid(Index3(12, 10, 8));
    IntVector zones = zonesOf(*grid);
    shared::Ptr<FloatProperty> property = makeProperty(*grid, 31);
    shared::Ptr<DefGrid3> mask = makeMask(*grid, 32);
    PropertyFilter filter{mask.get()};
    shared::Ptr<LogsInCells> logs = makeWells(*grid, 33, 12);
    DAVariogramSearchBody body = makeBody(45.0, 200.0, 30.0, -3.0, 35.0, 6.0);

    std::unique_ptr<DAVariogramAlg> make(int kind, VariogramFinder* finder) const {
        // kind 0, 1: property (grid, simbox); 2, 3: logs; 4, 5: upscaled.
        std::unique_ptr<DAVariogramAlg> alg(DAVariogramAlg::createDAVariogramAlg(kind & 1, kind < 2, kind >= 4, true,
                                                                                 finder, &body, &filter, property.get(),
                                                                                 grid.get(), logs.get(), zones, true));
        alg->isDiscrete(true);  // addValue also runs while the host reads the finder
        return alg;
    }
};

constexpr int kKinds = 6;

TEST(VariogramThreads, ConcurrentRunsEqualTheirSingleThreadedRuns) {
    const SearchSetup setup;
    CCriticalSection cancelLock;
    bool cancel = false;
    std::vector<RecordingVariogramFinder> reference(kKinds);
    for (int kind = 0; kind < kKinds; ++kind)
        ASSERT_TRUE(setup.make(kind, &reference[kind])->execute(&cancelLock, &cancel));

    std::vector<RecordingVariogramFinder> finders(kKinds);
    std::vector<std::unique_ptr<DAVariogramAlg>> algs;
    for (int kind = 0; kind < kKinds; ++kind) algs.push_back(setup.make(kind, &finders[kind]));
    std::vector<int> results(kKinds, -1);
    std::atomic<int> running{kKinds};
    std::vector<std::thread> threads;
    for (int kind = 0; kind < kKinds; ++kind)
        threads.emplace_back([&, kind] {
            results[kind] = algs[kind]->execute(&cancelLock, &cancel) ? 1 : 0;
            --running;
        });
    // The host: polls progress and copies every finder under its lock meanwhile.
    size_t copies = 0;
    while (running.load() > 0 || copies == 0) {
        for (int kind = 0; kind < kKinds; ++kind) {
            const double progress = algs[kind]->getProgress();
            EXPECT_GE(progress, 0.0);
            EXPECT_LE(progress, 1.0);
            ASSERT_TRUE(algs[kind]->lockVariogramFinder());
            const RecordingVariogramFinder copy =
                *static_cast<const RecordingVariogramFinder*>(algs[kind]->getVariogramDesc());
            ASSERT_TRUE(algs[kind]->unlockVariogramFinder());
            copies += copy.getPairs().size() > 0 ? 1 : 0;
        }
        std::this_thread::yield();
    }
    for (std::thread& t : threads) t.join();
    for (int kind = 0; kind < kKinds; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(results[kind], 1);
        EXPECT_EQ(finders[kind].getNoClears(), 1);
        EXPECT_EQ(finders[kind].getPairs(), reference[kind].getPairs());
        EXPECT_EQ(finders[kind].getValues(), reference[kind].getValues());
        EXPECT_FALSE(reference[kind].getPairs().empty());
    }
}

TEST(VariogramThreads, SharedCancelEndsEveryRunStillSearching) {
    const SearchSetup setup;
    CCriticalSection cancelLock;
    bool cancel = false;
    std::vector<RecordingVariogramFinder> reference(kKinds);
    for (int kind = 0; kind < kKinds; ++kind)
        ASSERT_TRUE(setup.make(kind, &reference[kind])->execute(&cancelLock, &cancel));

    std::vector<RecordingVariogramFinder> finders(kKinds);
    std::vector<std::unique_ptr<DAVariogramAlg>> algs;
    for (int kind = 0; kind < kKinds; ++kind) algs.push_back(setup.make(kind, &finders[kind]));
    std::vector<int> results(kKinds, -1);
    std::vector<std::thread> threads;
    for (int kind = 0; kind < kKinds; ++kind)
        threads.emplace_back([&, kind] { results[kind] = algs[kind]->execute(&cancelLock, &cancel) ? 1 : 0; });
    // Cancel once some run has made progress.
    for (bool started = false; !started;) {
        for (const auto& alg : algs) started = started || alg->getProgress() > 0.0;
        std::this_thread::yield();
    }
    {
        CSingleLock lock(&cancelLock, TRUE);
        cancel = true;
    }
    for (std::thread& t : threads) t.join();
    for (int kind = 0; kind < kKinds; ++kind) {
        SCOPED_TRACE(kind);
        ASSERT_NE(results[kind], -1);
        // A run that finished before the cancel has the full record; every other one returned false.
        if (results[kind] == 1)
            EXPECT_EQ(finders[kind].getPairs(), reference[kind].getPairs());
        else
            EXPECT_LE(finders[kind].getPairs().size(), reference[kind].getPairs().size());
    }
    // After the flag every new run stops at once.
    for (int kind = 0; kind < kKinds; ++kind) {
        RecordingVariogramFinder finder;
        EXPECT_FALSE(setup.make(kind, &finder)->execute(&cancelLock, &cancel));
        EXPECT_TRUE(finder.getPairs().empty());
    }
}

}  // namespace

// The registry's table may be read and changed from several threads at once.
#include "celloria/modelling/PropModAlgRegistry.h"
#include "tests/modelling/AlgTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

shared::Ptr<BasePropModAlg> makeTestAlg() { return algtest::TestAlg::create(); }

TEST(PropModAlgRegistryThreads, ReadersSeeAWholeEntryWhileAnotherCodeChanges) {
    constexpr int STEADY = 9101, CHANGING = 9102;
    // Keeps the creator STEADY had, so it can be put back at the end.
    const PropModAlgRegistry::Creator oldSteady = PropModAlgRegistry::add(STEADY, &makeTestAlg);
    std::atomic<int> missing{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            for (int n = 0; n < 2000; ++n) {
                // STEADY never changes during the run, so a failed create counts as a miss.
                if (!PropModAlgRegistry::create(STEADY)) ++missing;
                const PropModAlgRegistry::Creator c = PropModAlgRegistry::find(CHANGING);
                // While CHANGING is added and removed, a reader must see null or the whole
                // creator, never anything else.
                if (c != nullptr && c != &makeTestAlg) ++missing;
            }
        });
    threads.emplace_back([&] {
        // Odd steps register the creator and even ones remove it.
        for (int n = 0; n < 2000; ++n) PropModAlgRegistry::add(CHANGING, n % 2 ? &makeTestAlg : nullptr);
    });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(missing.load(), 0);
    // Removes CHANGING and restores STEADY so later tests see the table as before.
    PropModAlgRegistry::add(CHANGING, nullptr);
    PropModAlgRegistry::add(STEADY, oldSteady);
}

}  // namespace

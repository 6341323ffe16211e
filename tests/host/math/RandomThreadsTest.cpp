// Keyed draws from several threads give each item the numbers it gets on one thread; plain draws from several
// threads share the one generator safely.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "host/math/Random.h"

namespace {

// Draws three numbers from the keyed stream of one item, with the scope limited to this call.
std::vector<double> itemDraws(uint64_t key, int item) {
    const rnd::KeyScope scope(key, static_cast<uint64_t>(item));
    return {rnd::getUnitDraw(), rnd::getUniformDouble(-1.0, 1.0), static_cast<double>(rnd::getUniformInt(0, 99))};
}

TEST(RandomThreads, KeyedDrawsDoNotDependOnTheThread) {
    const int items = 4000;
    const uint64_t key = rnd::newRunKey();
    std::vector<std::vector<double>> serial(items);
    // The reference draws are made on this thread in item order.
    for (int i = 0; i < items; ++i) serial[size_t(i)] = itemDraws(key, i);

    std::vector<std::vector<double>> threaded(items);
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&, t] {
            // Each of the 4 threads takes every fourth item, walking down from the end, so both
            // the order and the thread differ from the serial pass. Each thread writes only its
            // own slots.
            for (int i = items - 1 - t; i >= 0; i -= 4) threaded[size_t(i)] = itemDraws(key, i);
        });
    // All threads must finish before the results are compared.
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(threaded, serial);
}

TEST(RandomThreads, PlainDrawsFromSeveralThreadsStayInRange) {
    std::vector<std::thread> workers;
    std::vector<int> bad(4, 0);
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                const double v = rnd::getUniformDouble(2.0, 5.0);
                const int n = rnd::getUniformInt(1, 3);
                // Each out-of-range draw adds 1 to this thread's own counter.
                bad[size_t(t)] += !(v >= 2.0 && v < 5.0) + !(n >= 1 && n <= 3);
            }
        });
    for (std::thread& w : workers) w.join();
    // Every thread must have seen zero bad draws.
    for (int b : bad) EXPECT_EQ(b, 0);
}

}  // namespace

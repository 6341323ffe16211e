// Float stores into one integer property from several plain threads (checked by the thread sanitizer).
#include "celloria/properties/IntProperty.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Most codes fall in 0..199, but n = 5 mod 9973 gives 70000..70006 and n = 3 mod 5003 gives
// 300..310, so some stores exceed what 16 bits hold.
int codeOf(int n) {
    if (n % 9973 == 5) return 70000 + n % 7;
    if (n % 5003 == 3) return 300 + n % 11;
    return n % 200;
}

TEST(IntPropertyThreads, FloatStoresOfDistinctCellsCrossBothWidths) {
    const Index3 cells(300, 200, 2);
    shared::Ptr<IntProperty> p = IntProperty::createByCellSize(cells);
    ASSERT_TRUE(p);
    const int total = p->getNoCells();
    const int workers = 4;
    std::vector<std::thread> threads;
    for (int t = 0; t < workers; ++t)
        threads.emplace_back([&, t] {
            // Thread t writes cells t, t + 4, t + 8 and so on, so no two threads store into the
            // same cell; thread 1, for example, writes 1, 5 and 9.
            for (int n = t; n < total; n += workers) p->setAtCell(p->getCellFromCellIndex(n), float(codeOf(n)));
        });
    for (std::thread& thread : threads) thread.join();
    StringVector lines;
    p->findInfo(lines, false);
    // Once every store is done, the first info line reports 32-bit storage.
    EXPECT_EQ(std::string(lines.at(0).GetString()), "32 bits");
    int wrong = 0;
    for (int n = 0; n < total; ++n) wrong += p->getIntAt(n) != codeOf(n);
    EXPECT_EQ(wrong, 0);
}

}  // namespace

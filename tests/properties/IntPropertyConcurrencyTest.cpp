// Float stores into an integer property from the workers of an OpenMP loop, as the per-cell calculators
// make them.
#include "celloria/properties/IntProperty.h"

#include "host/util/AllocationGuard.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <climits>
#include <string>

namespace {

std::string concurrentWidthOf(const IntProperty& property) {
    StringVector lines;
    property.findInfo(lines, false);
    return std::string(lines.at(0).GetString());
}

// The code every cell gets: small codes, with a few crossing 254 and 65534 spread over the grid so that
// both widenings happen while other workers store.
int codeOf(int n) {
    if (n % 99991 == 5) return 70000 + n % 7;
    if (n % 50021 == 3) return 300 + n % 11;
    return n % 200;
}

TEST(IntPropertyConcurrency, ParallelFloatStoresWidenSafely) {
    const Index3 cells(1000, 300, 2);  // two 8-bit pages, nine 32-bit pages
    shared::Ptr<IntProperty> p = IntProperty::createByCellSize(cells);
    ASSERT_TRUE(p);
    const int total = p->getNoCells();
    int threads = 0;
#pragma omp parallel for num_threads(8) schedule(dynamic, 997)
    for (int n = 0; n < total; ++n) {
        if (n == 0) threads = omp_get_num_threads();
        p->setAtCell(p->getCellFromCellIndex(n), static_cast<float>(codeOf(n)));
    }
    EXPECT_GE(threads, 4);
    EXPECT_EQ(concurrentWidthOf(*p), "32 bits");
    int wrong = 0;
    for (int n = 0; n < total; ++n) wrong += p->getIntAt(n) != codeOf(n);
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(p->isChanged());
}

TEST(IntPropertyConcurrency, AFailedFloatStoreReleasesTheLock) {
    shared::Ptr<IntProperty> p = IntProperty::createByCellSize(Index3(10, 1, 1));
    {
        sys::AllocationFaultInjector failing(1);  // the wider buffer cannot be made
        EXPECT_THROW(
            {
                try {
                    p->setFloatAt(0, 300.0f);
                } catch (CMemoryException* e) {
                    e->Delete();
                    throw std::bad_alloc();
                }
            },
            std::bad_alloc);
    }
    // A lock left held would block here for ever.
#pragma omp parallel for num_threads(4)
    for (int n = 0; n < 10; ++n) p->setFloatAt(n, 300.0f + n);
    for (int n = 0; n < 10; ++n) EXPECT_EQ(p->getIntAt(n), 300 + n);
}

}  // namespace

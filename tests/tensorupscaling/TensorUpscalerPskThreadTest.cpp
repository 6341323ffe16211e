// Two tensor upscaling drivers running at once on two threads over the same grids give their one-thread results:
// the drivers' solves share no work storage.
#include "tests/tensorupscaling/TensorUpscalerTestSupport.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <thread>

namespace {

TEST(TensorUpscalerThreads, TwoDriversAtOnceGiveTheirSerialResults) {
    const auto fine = fixtures::makeFaultedGrid(Index3(16, 16, 8), Vertex3(10.0, 10.0, 2.0), 8, 3.0);
    const auto coarse = fixtures::makeFaultedGrid(Index3(4, 4, 2), Vertex3(40.0, 40.0, 8.0), 2, 3.0);
    tensortest::TensorSetup setup(fine, coarse);
    const Index3 f = fine->getCell3Size();
    setup.permI = tensortest::tensorLognormal(f, 21);
    setup.permJ = tensortest::tensorLognormal(f, 22);
    setup.permK = tensortest::tensorLognormal(f, 23);
    setup.style->useSkin(true);
    setup.style->setTensorSkinType(ScaleUpPropStyle::TensorSkinType(1));
    setup.style->setSkinSizeI(6);
    setup.style->setSkinSizeJ(6);
    setup.style->setSkinSizeK(2);
    const bool full[2] = {true, false};
    std::vector<float> serial[2], parallel[2];
    // Each run uses one OpenMP thread: the concurrency shown here is that of the two std::threads.
    auto run = [&](int n, std::vector<float>& out) {
        omp_set_num_threads(1);
        TensorUpscalerPsk driver = setup.driver(full[n]);
        if (!driver.findUpscaledPermeabilities(false)) return;
        out = tensortest::tensorValues(driver.getKxx());
        for (const auto* r : {&driver.getKyy(), &driver.getKzz(), &driver.getKxy()}) {
            const std::vector<float> more = tensortest::tensorValues(*r);
            out.insert(out.end(), more.begin(), more.end());
        }
    };
    for (int n = 0; n < 2; ++n) {
        std::thread once(run, n, std::ref(serial[n]));
        once.join();
        ASSERT_FALSE(serial[n].empty());
    }
    std::thread a(run, 0, std::ref(parallel[0])), b(run, 1, std::ref(parallel[1]));
    a.join();
    b.join();
    for (int n = 0; n < 2; ++n) EXPECT_EQ(parallel[n], serial[n]) << (full[n] ? "full" : "diagonal");
}

}  // namespace

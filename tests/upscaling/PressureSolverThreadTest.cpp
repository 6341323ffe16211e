// Two pressure solvers solving at once on two threads give their one-thread results: no solver shares work
// storage with another.
#include "tests/upscaling/PressureSolverTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(PressureSolverThreads, TwoSolversAtOnceGiveTheirSerialResults) {
    const Index3 counts(8, 8, 6);
    psktest::PskInputs in(psktest::layeredGrid(counts, 1.0, 2.0, {0.5}), psktest::lognormalProperty(counts, 81),
                          psktest::lognormalProperty(counts, 82), psktest::lognormalProperty(counts, 83));
    const auto style = psktest::flowStyle(psktest::FlowOptions{.extraSkin = Index3(5, 5, 4)});
    const PressureSolverPsk::CellMap cells[2] = {psktest::cellBox(counts, Index3(1, 1, 1), Index3(2, 3, 2)),
                                                 psktest::cellBox(counts, Index3(4, 4, 2), Index3(6, 6, 4))};
    numeric::Matrix3x3 serial[2], parallel[2];
    for (int n = 0; n < 2; ++n) {
        PressureSolverFullTensor solver;
        solver.setStyle(style.get());
        serial[n].clear();
        ASSERT_TRUE(in.find(solver, cells[n], serial[n]));
    }
    bool ok[2] = {false, false};
    auto run = [&](int n) {
        PressureSolverFullTensor solver;
        solver.setStyle(style.get());
        parallel[n].clear();
        for (int repeat = 0; repeat < 5; ++repeat) ok[n] = in.find(solver, cells[n], parallel[n]);
    };
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();
    for (int n = 0; n < 2; ++n) {
        EXPECT_TRUE(ok[n]);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(parallel[n](r, c), serial[n](r, c));
    }
}

}  // namespace

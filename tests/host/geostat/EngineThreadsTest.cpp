// Two engine runs at once on their own threads give what they give alone (OpenMP at one thread per run).
#include "host/geostat/GeostatEngine.h"
#include "host/math/Random.h"
#include "tests/fixtures/GeostatFixtures.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <thread>

using fixtures::ArrayGridData;
using fixtures::ArrayPointData;

namespace {

// Flattens attributes outermost, then layers, rows and columns, so whole outputs can be compared
// exactly.
std::vector<float> all(const ArrayGridData& g, int ni, int nj, int kmin, int kmax, int attrs) {
    std::vector<float> v;
    for (int a = 0; a < attrs; ++a)
        for (int k = kmin; k <= kmax; ++k)
            for (int j = 0; j < nj; ++j)
                for (int i = 0; i < ni; ++i) v.push_back(g.getFloatValueAt(i, j, k, a));
    return v;
}

TEST(EngineThreads, Kt3dAndSgsimAtOnceEqualSerialRuns) {
    const Qmk::Geostat::GsLibParams p = fixtures::makeParams(24, 20, 4, 6.0, 0.1, 10.0);
    ArrayPointData wells(3, 1.0, 1.0, 1.0);
    rnd::Generator g(8);
    // Thirty wells at random cells of the 24 × 20 × 4 grid, reproducible from seed 8. Repeated
    // cells are possible.
    for (int n = 0; n < 30; ++n)
        wells.add(g.getUniformInt(0, 23), g.getUniformInt(0, 19), g.getUniformInt(0, 3), float(g.getUnitDraw()));
    auto krige = [&] {
        ArrayGridData out(24, 20, 0, 3, 2);
        EXPECT_TRUE(kt3d(p, &wells, nullptr, nullptr, &out));
        return all(out, 24, 20, 0, 3, 2);
    };
    auto simulate = [&] {
        ArrayGridData out(24, 20, 0, 3, 1);
        EXPECT_TRUE(sgsim(p, &wells, nullptr, nullptr, nullptr, nullptr, &out));
        return all(out, 24, 20, 0, 3, 1);
    };
    // One OpenMP thread makes the reference runs serial, matching the per-thread setting below.
    omp_set_num_threads(1);
    const std::vector<float> kriged = krige(), simulated = simulate();
    std::vector<float> k2, s2;
    std::thread a([&] {
        // omp_set_num_threads acts on the calling thread only, so each std::thread sets it again
        // before its run.
        omp_set_num_threads(1);
        k2 = krige();
    });
    std::thread b([&] {
        omp_set_num_threads(1);
        s2 = simulate();
    });
    a.join();
    b.join();
    // Exact float equality: the concurrent runs must give bit-identical results to the serial
    // ones, so neither run may disturb the other.
    EXPECT_EQ(k2, kriged);
    EXPECT_EQ(s2, simulated);
}

}  // namespace

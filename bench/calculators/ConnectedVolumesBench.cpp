// Connected volumes on 10^6 cells (100 x 100 x 100) holding two codes in random blobs, reported as the ratio of
// the calculator's time to one plain pass over the cells (reading the input and writing the output per cell).
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "bench/QuietSink.h"
#include "celloria/calculators/MakePropertyAlg_ValueConnectedVolumes.h"
#include "celloria/calculators/MakePropertyStyle.h"
#include "celloria/properties/IntProperty.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

using BenchClock = std::chrono::steady_clock;

void BM_ConnectedVolumes(benchmark::State& state) {
    bench::QuietSink sink;
    ms::ScopedSink installed(sink);
    auto grid = fixtures::makeBoxGrid(Index3(100, 100, 100), Vertex3(10, 10, 1));
    auto codes = IntProperty::createByCellSize(grid->getCell3Size());
    // Code 1 inside any of 300 random balls (radius 2 to 8 cells), code 2 elsewhere.
    std::mt19937_64 rng(58);
    std::uniform_real_distribution<double> u(0.0, 100.0), radius(2.0, 8.0);
    struct Ball {
        double i, j, k, r;
    };
    std::vector<Ball> balls;
    for (int n = 0; n < 300; ++n) balls.push_back({u(rng), u(rng), u(rng), radius(rng)});
    for (int n = 0; n < codes->getNoCells(); ++n) {
        const Index3 c = grid->getGrid3().getCellFromCellIndex(n);
        int code = 2;
        for (const Ball& b : balls) {
            const double di = c.i - b.i, dj = c.j - b.j, dk = c.k - b.k;
            if (di * di + dj * dj + dk * dk < b.r * b.r) {
                code = 1;
                break;
            }
        }
        codes->setIntAt(n, code);
    }
    auto output = IntProperty::createByCellSize(grid->getCell3Size());
    auto settings = MakePropertyStyle::create();
    settings->setProperty(codes.get());
    const IntVector zones(100, 0);
    MakePropertyAlg_ValueConnectedVolumes alg(*grid, grid->getDefCellGrid(), zones);

    double calcSeconds = 0.0, plainSeconds = 0.0;
    for (auto _ : state) {
        auto t0 = BenchClock::now();
        for (int n = 0; n < codes->getNoCells(); ++n) output->setIntAt(n, codes->getIntAt(n));
        auto t1 = BenchClock::now();
        if (!alg.execute(settings.get(), output.get())) state.SkipWithError("connected volumes failed");
        auto t2 = BenchClock::now();
        plainSeconds += std::chrono::duration<double>(t1 - t0).count();
        calcSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio_to_plain_pass"] = calcSeconds / plainSeconds;
}

BENCHMARK(BM_ConnectedVolumes)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();

// Fault patch smoothing with radius 80 on 1,000 to 20,000 vertices at a fixed density (a 12.5 m lattice):
// the all-pairs weighted sums against the neighbour grid that smooth() uses (both sum in ascending vertex
// order and give identical indexes; a test shows it). The figure is the time per vertex ("per_vertex"):
// growing with the count for all pairs, about flat for the grid. BM_Smooth is the whole smooth(80.0).
#include "celloria/patches/FaultPatch.h"
#include "celloria/patches/PatchSmoothing.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

const double kRadius = 80.0;

// Projected positions on a 12.5 m lattice at survey offsets with random offsets across the plane.
struct Input {
    std::vector<Vertex3> projected;
    std::vector<double> offsets;
};

Input makeInput(int count) {
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    std::mt19937 random(5);
    std::uniform_real_distribution<double> across(-6.0, 6.0);
    Input in;
    for (int n = 0; n < count; ++n) {
        in.projected.push_back(Vertex3(1e6 + 12.5 * (n % side), 2e6 + 12.5 * (n / side), 1e3));
        in.offsets.push_back(across(random));
    }
    return in;
}

void perVertex(benchmark::State& state, int count) {
    state.counters["per_vertex"] =
        benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SmoothAllPairs(benchmark::State& state) {
    const Input in = makeInput(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(patchsmoothing::smoothedOffsetsAllPairs(in.projected, in.offsets, kRadius));
    perVertex(state, static_cast<int>(state.range(0)));
}

void BM_SmoothNeighbourGrid(benchmark::State& state) {
    const Input in = makeInput(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(patchsmoothing::smoothedOffsets(in.projected, in.offsets, kRadius));
    perVertex(state, static_cast<int>(state.range(0)));
}

void BM_Smooth(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    std::mt19937 random(5);
    std::uniform_int_distribution<int> bump(-1, 1);
    BaseVector<Index3> indexes;
    for (int n = 0; n < count; ++n) indexes.push_back(Index3(n % side, n / side, (n / side) / 2 + bump(random)));
    shared::Ptr<FaultPatch> patch = FaultPatch::create();
    patch->setSpan(
        Span3(Vertex3(1e6, 2e6, 1e3), Vertex3::unitX(), Vertex3::unitY(), Vertex3(0, 0, -1), Vertex3(12.5, 12.5, 4)));
    for (auto _ : state) {
        state.PauseTiming();
        patch->setVerticeIndexes(indexes);
        state.ResumeTiming();
        patch->smooth(kRadius);
    }
    perVertex(state, count);
}

BENCHMARK(BM_SmoothAllPairs)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothNeighbourGrid)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Smooth)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

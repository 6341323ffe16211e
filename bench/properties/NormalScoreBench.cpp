// normalScore of 10 million values of which 10 % are ties (runs of 1000 equal values, shuffled), against
// a plain std::sort of the same floats. Work memory: 8 bytes per defined value.
#include "celloria/properties/VirtualProperty.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Ten million values, one tenth of which are the tie values.
constexpr int kCount = 10'000'000;

const DynamicHugeVector<float>& values() {
    static DynamicHugeVector<float> v;
    // The vector is filled on the first call only; later calls see a nonzero size and return it
    // unchanged.
    if (v.size() == 0) {
        v.resize(kCount);
        std::mt19937 generator(7);
        std::uniform_real_distribution<float> uniform(0.0f, 1000.0f);
        // Every tenth index gets (i / 10) % 1000 + 0.5. For example, i = 0, 10000 and 20000 all
        // give 0.5, so each of the 1000 tie values appears 1000 times. The generator is drawn only
        // for the other indices.
        for (int i = 0; i < kCount; ++i) v[i] = (i % 10 == 0) ? float((i / 10) % 1000) + 0.5f : uniform(generator);
    }
    return v;
}

void BM_NormalScore(benchmark::State& state) {
    const DynamicHugeVector<float>& input = values();
    // The output buffer is allocated once, outside the timing loop.
    DynamicHugeVector<float> scores;
    scores.resize(kCount);
    for (auto _ : state) {
        benchmark::DoNotOptimize(VirtualProperty::normalScore(input, scores));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void BM_PlainSort(benchmark::State& state) {
    const DynamicHugeVector<float>& input = values();
    std::vector<float> copy(static_cast<size_t>(kCount));
    for (auto _ : state) {
        // std::sort works in place, so the input is copied again in every iteration, and that copy
        // is timed with the sort.
        for (int i = 0; i < kCount; ++i) copy[size_t(i)] = input[i];
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

BENCHMARK(BM_NormalScore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSort)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

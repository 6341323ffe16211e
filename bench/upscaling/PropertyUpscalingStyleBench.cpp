// Upscaling settings with four tag vectors of 250,000 entries: store and load against memcpy of the same
// 4 MB, and areStylesEqual of two styles differing in the last tag against std::equal over the vectors.
#include "bench/ArchiveRoundTrip.h"
#include "celloria/upscaling/PropertyUpscalingStyle.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

// Tags per vector; four vectors make 10^6 tags, the 4 MB above at four bytes each.
constexpr int tagCount = 250'000;

shared::Ptr<PropertyUpscalingStyle> bigStyle() {
    auto s = PropertyUpscalingStyle::create();
    s->upscalingAlgorithm_ = AveragingStyle::create();
    // The same values 0 to 249999 in each vector, so two results of bigStyle are equal.
    for (BaseVector<KidTag>* v : {&s->sourceProperty_, &s->targetProperty_, &s->sourceWeights_, &s->targetWeights_})
        for (int n = 0; n < tagCount; ++n) v->push_back(KidTag(n));
    return s;
}

void BM_StoreLoadStyle(benchmark::State& state) {
    auto s = bigStyle();
    auto target = PropertyUpscalingStyle::create();
    for (auto _ : state) {
        bench::storeAndLoad([&](CArchive& ar) { s->Serialize(ar); }, [&](CArchive& ar) { target->Serialize(ar); });
        benchmark::DoNotOptimize(target->targetWeights_.data());
    }
    // Counts both directions: 250000 tags × 4 vectors × 4 bytes × 2 = 8 MB per iteration.
    state.SetBytesProcessed(state.iterations() * int64_t(tagCount) * 4 * 4 * 2);
}
BENCHMARK(BM_StoreLoadStyle)->Unit(benchmark::kMillisecond);

// 250000 × 16 = 4 MB, the size of one stored copy.
void BM_MemcpySameBytes(benchmark::State& state) { bench::runMemcpyRoundTrips(state, size_t(tagCount) * 16); }
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

void BM_AreStylesEqual(benchmark::State& state) {
    auto a = bigStyle();
    auto b = bigStyle();
    // Only the last tag of the last vector differs, so a comparison that walks the vectors in
    // order meets the difference after all 10^6 tags.
    b->targetWeights_.back() = KidTag(-5);
    for (auto _ : state) benchmark::DoNotOptimize(areStylesEqual(*a, *b));
}
BENCHMARK(BM_AreStylesEqual)->Unit(benchmark::kMicrosecond);

void BM_StdEqualVectors(benchmark::State& state) {
    auto a = bigStyle();
    auto b = bigStyle();
    b->targetWeights_.back() = KidTag(-5);
    for (auto _ : state) {
        // The && short-circuits, so each later vector is compared only if the earlier ones are
        // equal; here all four are scanned.
        bool equal = std::equal(a->sourceProperty_.begin(), a->sourceProperty_.end(), b->sourceProperty_.begin()) &&
                     std::equal(a->targetProperty_.begin(), a->targetProperty_.end(), b->targetProperty_.begin()) &&
                     std::equal(a->sourceWeights_.begin(), a->sourceWeights_.end(), b->sourceWeights_.begin()) &&
                     std::equal(a->targetWeights_.begin(), a->targetWeights_.end(), b->targetWeights_.begin());
        benchmark::DoNotOptimize(equal);
    }
}
BENCHMARK(BM_StdEqualVectors)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();

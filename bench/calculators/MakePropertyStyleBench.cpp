// Store and load of make-property settings whose zone-and-segment table holds 10,000 entries.
#include "bench/ArchiveRoundTrip.h"
#include "celloria/calculators/MakePropertyStyle.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_MakePropertyStyleStoreLoad(benchmark::State& state) {
    shared::Ptr<MakePropertyStyle> style = MakePropertyStyle::create();
    // Sizes the zone-and-segment table that the round trip stores.
    style->setGridDividedSize(99, 100, false, false, false);
    // Each entry gets its index as its value, so no two entries are alike.
    for (size_t n = 0; n < style->gridDividedValues.size(); ++n)
        style->gridDividedValues[n].getPropVariable().set(float(n));
    // A separate style receives the loads. Every iteration overwrites the same target, so only
    // store and load are timed, not a fresh construction.
    shared::Ptr<MakePropertyStyle> target = MakePropertyStyle::create();
    for (auto _ : state) {
        bench::storeAndLoad([&](CArchive& ar) { style->Serialize(ar); }, [&](CArchive& ar) { target->Serialize(ar); });
        benchmark::DoNotOptimize(target->gridDividedValues.data());
    }
    // Reports the table size next to the time.
    state.counters["entries"] = double(style->gridDividedValues.size());
}
BENCHMARK(BM_MakePropertyStyleStoreLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

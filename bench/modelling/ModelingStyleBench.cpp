// Cost of the modelling-process settings tree: store and load of a process of 50 zones with 20 facies
// children each, against the same number of bytes written and read as one raw buffer; and regenerating the
// seeds of that tree (10 draws per style, each from a generator seeded anew) against the 10,500 plain draws
// of the generator it makes. Compare each pair's times for the ratio.
#include "bench/ArchiveRoundTrip.h"
#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/ModelingStyle.h"
#include "host/math/Random.h"
#include "platform/mfc/CFile.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace {

constexpr int kZones = 50;
constexpr int kFacies = 20;
constexpr int kDraws = 10;

shared::Ptr<ModelingStyle> makeProcess() {
    shared::Ptr<ModelingStyle> process = ModelingStyle::create();
    for (int z = 0; z < kZones; ++z) {
        Interpolate3Style* zone = process->getZoneStyles().getByHierarchyTag(KidTag(z), true);
        for (int f = 0; f < kFacies; ++f) zone->getByFaciesCode(f, true);
    }
    process->getZoneStyles().useSeeds(true);
    return process;
}

int styleCount() { return kZones * (kFacies + 1); }

void BM_ModelingStyleStoreLoad(benchmark::State& state) {
    shared::Ptr<ModelingStyle> process = makeProcess();
    size_t bytesPerPass = 0;
    for (auto _ : state) {
        const std::vector<BYTE> bytes = bench::store([&](CArchive& ar) { ar.WriteObject(process.get()); });
        shared::Ptr<Storable> back;
        bench::load(bytes, [&](CArchive& ar) { back = Storable::load(ar); });
        bytesPerPass = bytes.size();
        benchmark::DoNotOptimize(back.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerPass));
    state.counters["styles"] = double(styleCount());
}
BENCHMARK(BM_ModelingStyleStoreLoad)->Unit(benchmark::kMillisecond);

// The same number of bytes as the settings tree, written and read as one raw block.
void BM_ModelingStyleAsRawBuffer(benchmark::State& state) {
    shared::Ptr<ModelingStyle> process = makeProcess();
    const size_t size = bench::store([&](CArchive& ar) { ar.WriteObject(process.get()); }).size();
    bench::runRawBlockRoundTrips(state, size);
}
BENCHMARK(BM_ModelingStyleAsRawBuffer)->Unit(benchmark::kMillisecond);

void BM_RegenerateSeeds(benchmark::State& state) {
    shared::Ptr<ModelingStyle> process = makeProcess();
    for (auto _ : state) {
        process->getZoneStyles().regenerateSeeds(kDraws);
        benchmark::ClobberMemory();
    }
    state.counters["draws"] = double(styleCount() * kDraws);
}
BENCHMARK(BM_RegenerateSeeds)->Unit(benchmark::kMicrosecond);

void BM_PlainDraws(benchmark::State& state) {
    const int draws = styleCount() * kDraws;
    for (auto _ : state) {
        int value = 0;
        for (int i = 0; i < draws; ++i) value = rnd::getRandom();
        benchmark::DoNotOptimize(value);
    }
    state.counters["draws"] = double(draws);
}
BENCHMARK(BM_PlainDraws)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

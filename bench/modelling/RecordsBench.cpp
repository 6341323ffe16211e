// Archive cost of the zone settings records: store and load of 10,000 sets of the six stored records
// against writing and reading the same bytes as one raw buffer, and a vector of one million workflow
// values against a raw vector buffer of one million doubles. Compare each pair's times for the ratio.
#include "bench/ArchiveRoundTrip.h"
#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/modelling/ArchiveValues.h"
#include "celloria/modelling/DsEstimation3.h"
#include "celloria/modelling/DsExpert.h"
#include "celloria/modelling/DsFacies.h"
#include "celloria/modelling/DsFraction.h"
#include "celloria/modelling/DsKriging.h"
#include "celloria/modelling/DsTrend.h"
#include "platform/mfc/CFile.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace {

constexpr int kSets = 10000;
constexpr int kValues = 1000000;

struct RecordSet {
    DsFacies facies;
    DsTrend trend;
    DsKriging kriging;
    DsExpert expert;
    DsFraction fraction;
    DsEstimation3 estimation;

    void serialize(CArchive& ar) {
        facies.serialize(ar);
        trend.serialize(ar);
        kriging.serialize(ar);
        expert.serialize(ar);
        fraction.serialize(ar);
        estimation.serialize(ar);
    }
};

void BM_RecordSetsStoreLoad(benchmark::State& state) {
    std::vector<RecordSet> sets(kSets);
    for (int n = 0; n < kSets; ++n) {
        sets[n].kriging.getCorrCoeff().set(0.001 * n);
        sets[n].expert.getMaxData().set(n);
    }
    std::vector<RecordSet> loaded(kSets);
    size_t bytesPerPass = 0;
    for (auto _ : state) {
        const std::vector<BYTE> bytes = bench::store([&](CArchive& ar) {
            for (RecordSet& set : sets) set.serialize(ar);
        });
        bench::load(bytes, [&](CArchive& ar) {
            for (RecordSet& set : loaded) set.serialize(ar);
        });
        bytesPerPass = bytes.size();
        benchmark::DoNotOptimize(loaded.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerPass));
}
BENCHMARK(BM_RecordSetsStoreLoad)->Unit(benchmark::kMillisecond);

// The same number of bytes as the record sets, written and read as one raw block.
void BM_RecordSetsAsRawBuffer(benchmark::State& state) {
    std::vector<RecordSet> sets(kSets);
    const size_t size = bench::store([&](CArchive& ar) {
                            for (RecordSet& set : sets) set.serialize(ar);
                        }).size();
    bench::runRawBlockRoundTrips(state, size);
}
BENCHMARK(BM_RecordSetsAsRawBuffer)->Unit(benchmark::kMillisecond);

void BM_VariableVectorStoreLoad(benchmark::State& state) {
    DoubleVariables values(kValues);
    for (int n = 0; n < kValues; ++n) values[n].set(n * 0.5);
    DoubleVariables loaded;
    for (auto _ : state) {
        const std::vector<BYTE> bytes = bench::store([&](CArchive& ar) { serializeVariableVector(ar, values); });
        bench::load(bytes, [&](CArchive& ar) { serializeVariableVector(ar, loaded); });
        benchmark::DoNotOptimize(loaded.data());
    }
    state.counters["values"] = double(kValues);
}
BENCHMARK(BM_VariableVectorStoreLoad)->Unit(benchmark::kMillisecond);

void BM_DoubleVectorBufferStoreLoad(benchmark::State& state) {
    DoubleVector values(kValues);
    for (int n = 0; n < kValues; ++n) values[n] = n * 0.5;
    DoubleVector loaded;
    for (auto _ : state) {
        const std::vector<BYTE> bytes = bench::store([&](CArchive& ar) { serializeVectorBuffer(ar, values, false); });
        bench::load(bytes, [&](CArchive& ar) { serializeVectorBuffer(ar, loaded, false); });
        benchmark::DoNotOptimize(loaded.data());
    }
    state.counters["values"] = double(kValues);
}
BENCHMARK(BM_DoubleVectorBufferStoreLoad)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

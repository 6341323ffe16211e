// Archive throughput of a large float vector buffer, beside memcpy of the same bytes as the limit.
#include "celloria/dataanalysis/ArchiveRecords.h"
#include "platform/mfc/CFile.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// 10^7 floats are 40 MB of payload per pass.
constexpr size_t kCount = 10'000'000;

FloatVector makeValues() {
    FloatVector values(kCount);
    for (size_t i = 0; i < kCount; ++i) values[i] = static_cast<float>(i) * 0.5f;
    return values;
}

void BM_StoreVectorBuffer(benchmark::State& state) {
    FloatVector values = makeValues();
    for (auto _ : state) {
        // A fresh memory file each iteration keeps the file's growth inside the timed cost.
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        serializeVectorBuffer(ar, values, true);
        ar.Close();
        benchmark::DoNotOptimize(file.bytes().data());
    }
    // Only the float payload is counted, the same figure as the memcpy case, so the bytes per
    // second compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCount * sizeof(float));
}
BENCHMARK(BM_StoreVectorBuffer)->Unit(benchmark::kMillisecond);

void BM_LoadVectorBuffer(benchmark::State& state) {
    FloatVector values = makeValues();
    CMemFile stored;
    {
        CArchive ar(&stored, CArchive::store);
        serializeVectorBuffer(ar, values, true);
        ar.Close();
    }
    const std::vector<BYTE>& bytes = stored.bytes();
    for (auto _ : state) {
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&file, CArchive::load);
        FloatVector loaded;
        serializeVectorBuffer(ar, loaded, true);
        benchmark::DoNotOptimize(loaded.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCount * sizeof(float));
}
BENCHMARK(BM_LoadVectorBuffer)->Unit(benchmark::kMillisecond);

void BM_MemcpySameBytes(benchmark::State& state) {
    FloatVector values = makeValues();
    for (auto _ : state) {
        // The destination is allocated inside the loop, as the archive's file is, so both cases
        // pay for allocation.
        std::vector<BYTE> copy(kCount * sizeof(float));
        std::memcpy(copy.data(), values.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCount * sizeof(float));
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

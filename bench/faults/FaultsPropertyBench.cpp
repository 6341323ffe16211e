// Fault-face properties: archive throughput of 1000 faults x 20000 faces beside memcpy of the same value
// bytes, and the cost of the linear look-up by fault tag beside indexing a plain vector.
#include "celloria/properties/FaultsProperty.h"
#include "platform/mfc/CFile.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kFaults = 1000;
constexpr int kFaces = 20000;
// The payload is 1000 × 20000 × 4 = 80,000,000 bytes of float values only, with no archive
// framing, so the store, load and memcpy cases report throughput against the same figure.
constexpr int64_t kValueBytes = int64_t(kFaults) * kFaces * sizeof(float);

shared::Ptr<FloatFaultsProperty> makeFaults(int faces) {
    shared::Ptr<FloatFaultsProperty> faults = FloatFaultsProperty::create();
    for (int t = 0; t < kFaults; ++t) {
        faults->getFaultProperty(KidTag(t), true)->setNoFaultFaces(faces);
        // Each tag t gets values t + face, so the stored bytes differ from face to face and from
        // tag to tag.
        for (int face = 0; face < faces; ++face) faults->setFaultPropertyValue(KidTag(t), face, float(t + face));
    }
    return faults;
}

// Returns the archive image as bytes so the load case can build it once and read it again on every
// iteration.
std::vector<BYTE> storeFaults(FloatFaultsProperty& faults) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    faults.Serialize(ar);
    ar.Close();
    return file.bytes();
}

void BM_StoreFaults(benchmark::State& state) {
    shared::Ptr<FloatFaultsProperty> faults = makeFaults(kFaces);
    for (auto _ : state) {
        std::vector<BYTE> bytes = storeFaults(*faults);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * kValueBytes);
}
BENCHMARK(BM_StoreFaults)->Unit(benchmark::kMillisecond);

void BM_LoadFaults(benchmark::State& state) {
    const std::vector<BYTE> bytes = storeFaults(*makeFaults(kFaces));
    for (auto _ : state) {
        // A fresh memory file and a fresh property on each iteration mean no state from an earlier
        // read carries into the next.
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&file, CArchive::load);
        shared::Ptr<FloatFaultsProperty> loaded = FloatFaultsProperty::create();
        loaded->Serialize(ar);
        ar.Close();
        benchmark::DoNotOptimize(loaded.get());
    }
    state.SetBytesProcessed(state.iterations() * kValueBytes);
}
BENCHMARK(BM_LoadFaults)->Unit(benchmark::kMillisecond);

void BM_MemcpyFaultValues(benchmark::State& state) {
    std::vector<float> values(size_t(kFaults) * kFaces, 1.0f);
    for (auto _ : state) {
        // The destination is allocated inside the loop, as the store case builds a new byte vector
        // on each pass, so both times include an allocation.
        std::vector<BYTE> copy(values.size() * sizeof(float));
        std::memcpy(copy.data(), values.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * kValueBytes);
}
BENCHMARK(BM_MemcpyFaultValues)->Unit(benchmark::kMillisecond);

// Tags cycle as n % 1000 and faces as n % 16; for example, n = 1017 reads tag 17, face 9.
constexpr int kLookUps = 1'000'000;
constexpr int kLookUpFaces = 16;

void BM_GetFaultPropertyValue(benchmark::State& state) {
    shared::Ptr<FloatFaultsProperty> faults = makeFaults(kLookUpFaces);
    for (auto _ : state) {
        float sum = 0.0f;
        for (int n = 0; n < kLookUps; ++n) sum += faults->getFaultPropertyValue(KidTag(n % kFaults), n % kLookUpFaces);
        // Summing into a value handed to DoNotOptimize keeps the million reads from being dropped
        // as unused.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookUps);
}
BENCHMARK(BM_GetFaultPropertyValue)->Unit(benchmark::kMillisecond);

void BM_PlainVectorIndexing(benchmark::State& state) {
    std::vector<float> values(size_t(kFaults) * kLookUpFaces);
    for (size_t i = 0; i < values.size(); ++i) values[i] = float(i);
    for (auto _ : state) {
        float sum = 0.0f;
        // Uses the same tag and face sequence as the look-up case, laid out row-major with 16
        // faces per tag, so only the addressing differs between the two.
        for (int n = 0; n < kLookUps; ++n) sum += values[size_t(n % kFaults) * kLookUpFaces + size_t(n % kLookUpFaces)];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookUps);
}
BENCHMARK(BM_PlainVectorIndexing)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

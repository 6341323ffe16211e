// Paged storage against a plain contiguous array: element access (sequential and strided), the
// save-memory pass that moves a buffer into another one page at a time, archive throughput against a raw
// memcpy, and the memory that a lazy copy holds at its peak. The figures to read are the ratios to the
// std::vector and memcpy rows.
#include "celloria/properties/HugeVector.h"

#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kCount = 20'000'000;
constexpr int kStride = 4099;  // a prime, far beyond a cache line and a page of 131072 floats

HugeVector<float>& hugeFloats() {
    static HugeVector<float> values = [] {
        HugeVector<float> v;
        v.resize(kCount, false);
        for (int i = 0; i < kCount; ++i) v[i] = float(i & 1023);
        return v;
    }();
    return values;
}

std::vector<float>& plainFloats() {
    static std::vector<float> values = [] {
        std::vector<float> v(kCount);
        for (int i = 0; i < kCount; ++i) v[i] = float(i & 1023);
        return v;
    }();
    return values;
}

template <class Array>
void sequentialRead(benchmark::State& state, const Array& values) {
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < kCount; ++i) sum += values[i];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

template <class Array>
void sequentialWrite(benchmark::State& state, Array& values) {
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) values[i] = float(i);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

// Visits every element once, in kStride interleaved sweeps.
template <class Array>
void stridedRead(benchmark::State& state, const Array& values) {
    for (auto _ : state) {
        float sum = 0.0f;
        for (int start = 0; start < kStride; ++start)
            for (int i = start; i < kCount; i += kStride) sum += values[i];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

template <class Array>
void stridedWrite(benchmark::State& state, Array& values) {
    for (auto _ : state) {
        for (int start = 0; start < kStride; ++start)
            for (int i = start; i < kCount; i += kStride) values[i] = float(start);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void BM_SequentialRead_HugeVector(benchmark::State& state) { sequentialRead(state, hugeFloats()); }
void BM_SequentialRead_StdVector(benchmark::State& state) { sequentialRead(state, plainFloats()); }
void BM_SequentialWrite_HugeVector(benchmark::State& state) { sequentialWrite(state, hugeFloats()); }
void BM_SequentialWrite_StdVector(benchmark::State& state) { sequentialWrite(state, plainFloats()); }
void BM_StridedRead_HugeVector(benchmark::State& state) { stridedRead(state, hugeFloats()); }
void BM_StridedRead_StdVector(benchmark::State& state) { stridedRead(state, plainFloats()); }
void BM_StridedWrite_HugeVector(benchmark::State& state) { stridedWrite(state, hugeFloats()); }
void BM_StridedWrite_StdVector(benchmark::State& state) { stridedWrite(state, plainFloats()); }

BENCHMARK(BM_SequentialRead_HugeVector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequentialRead_StdVector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequentialWrite_HugeVector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequentialWrite_StdVector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StridedRead_HugeVector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StridedRead_StdVector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StridedWrite_HugeVector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StridedWrite_StdVector)->Unit(benchmark::kMillisecond);

// Bytes the allocator hands out right now (heap and mapped blocks).
double allocatedMegabytes() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The widening pass of an integer property: read the old buffer with getAtSaveMemory, write the new one
// with setAtSaveMemory, then create the pages never written. The peak counter is the most memory held at
// once, above what was held before the source was built.
void BM_SaveMemorySweep(benchmark::State& state) {
    double peak = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const double base = allocatedMegabytes();
        HugeVector<unsigned short> source;
        source.resize(kCount, false);
        for (int i = 0; i < kCount; ++i) source[i] = static_cast<unsigned short>(i & 0x7FFF);
        HugeVector<unsigned int> target;
        target.resize(kCount, true);
        state.ResumeTiming();
        for (int i = 0; i < kCount; ++i) {
            target.setAtSaveMemory(i, source.getAtSaveMemory(i));
            if ((i & HugeVector<unsigned short>::pageMask) == 0) peak = std::max(peak, allocatedMegabytes() - base);
        }
        target.ensureBuffers(true);
        benchmark::DoNotOptimize(target[kCount - 1]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
    state.counters["peakMB"] = peak;
    state.counters["sourceMB"] = kCount * 2.0 / (1024.0 * 1024.0);
    state.counters["targetMB"] = kCount * 4.0 / (1024.0 * 1024.0);
}
BENCHMARK(BM_SaveMemorySweep)->Unit(benchmark::kMillisecond)->Iterations(3);

// A lazy copy of 20 million floats: about one array plus about one page of each buffer, never two arrays.
void BM_LazyCopy(benchmark::State& state) {
    double peak = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const double base = allocatedMegabytes();
        HugeVector<float> source;
        source.resize(kCount, false);
        for (int i = 0; i < kCount; ++i) source[i] = float(i);
        HugeVector<float> target;
        target.resize(kCount, true);
        state.ResumeTiming();
        int nextSourcePage = 0;
        for (int i = 0; i < kCount; ++i) {
            target.lazyCopy(i, &source, i, nextSourcePage);
            if ((i & HugeVector<float>::pageMask) == 0) peak = std::max(peak, allocatedMegabytes() - base);
        }
        benchmark::DoNotOptimize(target[kCount - 1]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
    state.counters["peakMB"] = peak;
    state.counters["arrayMB"] = kCount * 4.0 / (1024.0 * 1024.0);
}
BENCHMARK(BM_LazyCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

// Archive throughput: the whole vector with its count into a memory file, and back.
std::vector<BYTE>& storedFloats() {
    static std::vector<BYTE> bytes = [] {
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        hugeFloats().serialize(ar, true);
        ar.Close();
        return file.bytes();
    }();
    return bytes;
}

void BM_ArchiveStore_HugeVector(benchmark::State& state) {
    for (auto _ : state) {
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        hugeFloats().serialize(ar, true);
        ar.Close();
        benchmark::DoNotOptimize(file.GetLength());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kCount * int64_t(sizeof(float)));
}

void BM_ArchiveLoad_HugeVector(benchmark::State& state) {
    const std::vector<BYTE>& bytes = storedFloats();
    HugeVector<float> back;
    for (auto _ : state) {
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&file, CArchive::load);
        back.serialize(ar, true);
        ar.Close();
        benchmark::DoNotOptimize(back[kCount - 1]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kCount * int64_t(sizeof(float)));
}

void BM_Memcpy(benchmark::State& state) {
    const std::vector<float>& source = plainFloats();
    std::vector<float> target(kCount);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), sizeof(float) * size_t(kCount));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kCount * int64_t(sizeof(float)));
}

BENCHMARK(BM_ArchiveStore_HugeVector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveLoad_HugeVector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

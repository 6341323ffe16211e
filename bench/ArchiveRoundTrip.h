#pragma once
// The set-up of the settings-tree benchmarks: records stored into bytes through a memory file and loaded back
// from them, as saving and opening a project do, and the plain round trips of as many bytes they are compared
// with.
#include "celloria/dataanalysis/ArchiveRecords.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace bench {

// The bytes that write(ar) stores.
inline std::vector<BYTE> store(const std::function<void(CArchive&)>& write) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    write(ar);
    ar.Close();
    return file.bytes();
}

// read(ar) on an archive loading the bytes.
inline void load(const std::vector<BYTE>& bytes, const std::function<void(CArchive&)>& read) {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    read(ar);
    ar.Close();
}

// One save and open: write stores, read loads the bytes back. The number of bytes.
inline size_t storeAndLoad(const std::function<void(CArchive&)>& write, const std::function<void(CArchive&)>& read) {
    const std::vector<BYTE> bytes = store(write);
    load(bytes, read);
    return bytes.size();
}

// The baseline a settings-tree benchmark is compared with: the same number of bytes stored and loaded as one
// raw block, once per iteration.
inline void runRawBlockRoundTrips(benchmark::State& state, size_t size) {
    std::vector<BYTE> raw(size, 0x5A);
    std::vector<BYTE> back(size);
    for (auto _ : state) {
        const std::vector<BYTE> bytes = store([&](CArchive& ar) { serializeRawBlock(ar, raw.data(), raw.size()); });
        load(bytes, [&](CArchive& ar) { serializeRawBlock(ar, back.data(), back.size()); });
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// The baseline of plain copies: `size` bytes copied out and back in with memcpy, once per iteration.
inline void runMemcpyRoundTrips(benchmark::State& state, size_t size) {
    std::vector<char> from(size, 1);
    std::vector<char> mid(from.size());
    std::vector<char> to(from.size());
    for (auto _ : state) {
        std::memcpy(mid.data(), from.data(), from.size());
        std::memcpy(to.data(), mid.data(), mid.size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(from.size()) * 2);
}

}  // namespace bench

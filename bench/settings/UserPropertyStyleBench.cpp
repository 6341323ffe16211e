// UserPropertyStyle with 10000 named values: store, load and deep copy.
#include "celloria/properties/PropertyFilterStyle.h"
#include "celloria/properties/UserPropertyStyle.h"
#include "platform/mfc/CFile.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Number of named values put in each style; each of the three benchmarks counts this many items
// per iteration.
constexpr int kValues = 10000;

// Builds a style with an external tag and kValues filter styles named "value 0" to "value 9999",
// each with its own maximum Index3(n, n, n), so no two entries are equal.
shared::Ptr<UserPropertyStyle> makeStyle() {
    shared::Ptr<UserPropertyStyle> style = UserPropertyStyle::create();
    style->setExternalTag("user definition");
    for (int n = 0; n < kValues; ++n) {
        shared::Ptr<PropertyFilterStyle> value = PropertyFilterStyle::create();
        value->setMax(Index3(n, n, n));
        style->setValue(("value " + std::to_string(n)).c_str(), value.get());
    }
    return style;
}

// Serializes the style into a memory file. Close flushes the archive's buffer into the file, so it
// must come before the bytes are taken.
std::vector<BYTE> storeStyle(UserPropertyStyle& style) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    style.Serialize(ar);
    ar.Close();
    return file.bytes();
}

// Only storing is timed here, because the style is built once before the loop.
void BM_StoreUserPropertyStyle(benchmark::State& state) {
    shared::Ptr<UserPropertyStyle> style = makeStyle();
    for (auto _ : state) {
        std::vector<BYTE> bytes = storeStyle(*style);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_StoreUserPropertyStyle)->Unit(benchmark::kMillisecond);

void BM_LoadUserPropertyStyle(benchmark::State& state) {
    // The bytes are made once from a temporary style. Each iteration loads them into a fresh
    // style, so no values from an earlier load carry over.
    const std::vector<BYTE> bytes = storeStyle(*makeStyle());
    for (auto _ : state) {
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&file, CArchive::load);
        shared::Ptr<UserPropertyStyle> loaded = UserPropertyStyle::create();
        loaded->Serialize(ar);
        ar.Close();
        benchmark::DoNotOptimize(loaded.get());
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_LoadUserPropertyStyle)->Unit(benchmark::kMillisecond);

void BM_CopyUserPropertyStyle(benchmark::State& state) {
    shared::Ptr<UserPropertyStyle> style = makeStyle();
    for (auto _ : state) {
        // Each iteration makes a new deep copy, and the copy is released at the end of that
        // iteration.
        shared::Ptr<UserPropertyStyle> copy = UserPropertyStyle::duplicate(style.get());
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_CopyUserPropertyStyle)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

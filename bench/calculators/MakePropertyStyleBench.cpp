// Store and load of make-property settings whose zone-and-segment table holds 10,000 entries.
#include "celloria/calculators/MakePropertyStyle.h"
#include "platform/mfc/CFile.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_MakePropertyStyleStoreLoad(benchmark::State& state) {
    shared::Ptr<MakePropertyStyle> style = MakePropertyStyle::create();
    style->setGridDividedSize(99, 100, false, false, false);
    for (size_t n = 0; n < style->gridDividedValues.size(); ++n)
        style->gridDividedValues[n].getPropVariable().set(float(n));
    shared::Ptr<MakePropertyStyle> target = MakePropertyStyle::create();
    for (auto _ : state) {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            style->Serialize(ar);
            ar.Close();
        }
        const std::vector<BYTE> bytes = file.bytes();
        CMemFile in(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&in, CArchive::load);
        target->Serialize(ar);
        ar.Close();
        benchmark::DoNotOptimize(target->gridDividedValues.data());
    }
    state.counters["entries"] = double(style->gridDividedValues.size());
}
BENCHMARK(BM_MakePropertyStyleStoreLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

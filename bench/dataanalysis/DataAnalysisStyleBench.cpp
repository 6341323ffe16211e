// Data-analysis settings trees: store and load of a whole analysis against the same number of bytes as one
// raw buffer, paste of a zone onto another, and lookups by tag and code against indexing a vector.
#include "celloria/dataanalysis/DanZoneStyle.h"
#include "celloria/dataanalysis/DataAnalysisStyle.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <vector>

namespace {

constexpr int noZones = 50;
constexpr int noFacies = 20;
constexpr int noLayers = 200;

// One zone per tag 0..49, each modelled per facies with 20 children in both lists; every child holds a
// 200-layer curve and the default one-step chain.
shared::Ptr<DataAnalysisStyle> makeAnalysis() {
    shared::Ptr<DataAnalysisStyle> style = DataAnalysisStyle::create();
    const DoubleVector curve(noLayers, 0.25);
    for (int z = 0; z < noZones; ++z) {
        DanZoneStyle* zone = style->getZones().getByHierarchyTag(KidTag(z), true);
        zone->getFacies().use(true);
        for (int c = 0; c < noFacies; ++c) {
            zone->getByFaciesCode(c, true)->getProportion().setVerticalProb(0, curve, true);
            zone->getByHierarchyCode(c, true)->getProportion().setVerticalProb(0, curve, true);
        }
    }
    return style;
}

std::vector<BYTE> storeAnalysis(const DataAnalysisStyle& style) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    ar.WriteObject(&style);
    ar.Close();
    return file.bytes();
}

void BM_StoreAnalysis(benchmark::State& state) {
    const shared::Ptr<DataAnalysisStyle> style = makeAnalysis();
    size_t bytes = 0;
    for (auto _ : state) bytes = storeAnalysis(*style).size();
    state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
}
BENCHMARK(BM_StoreAnalysis)->Unit(benchmark::kMillisecond);

void BM_LoadAnalysis(benchmark::State& state) {
    const std::vector<BYTE> bytes = storeAnalysis(*makeAnalysis());
    for (auto _ : state) {
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&file, CArchive::load);
        shared::Ptr<Storable> loaded = Storable::load(ar);
        ar.Close();
        benchmark::DoNotOptimize(loaded.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes.size() * state.iterations()));
}
BENCHMARK(BM_LoadAnalysis)->Unit(benchmark::kMillisecond);

// The same number of bytes written and read as one raw buffer: the floor of the archive's work.
void BM_RawBufferOfSameSize(benchmark::State& state) {
    const std::vector<BYTE> bytes = storeAnalysis(*makeAnalysis());
    std::vector<BYTE> back(bytes.size());
    for (auto _ : state) {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
            ar.Close();
        }
        const std::vector<BYTE> written = file.bytes();
        CMemFile in(written.data(), static_cast<UINT>(written.size()));
        CArchive ar(&in, CArchive::load);
        ar.readExact(back.data(), back.size());
        ar.Close();
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes.size() * state.iterations()));
}
BENCHMARK(BM_RawBufferOfSameSize)->Unit(benchmark::kMillisecond);

void BM_PasteZone(benchmark::State& state) {
    const shared::Ptr<DataAnalysisStyle> style = makeAnalysis();
    const DanZoneStyle* source = style->getZones().getAt(0);
    DanZoneStyle* target = style->getZones().getAt(1);
    for (auto _ : state) target->pasteFrom(*source);
}
BENCHMARK(BM_PasteZone)->Unit(benchmark::kMicrosecond);

void BM_LookupByTagAndCode(benchmark::State& state) {
    const shared::Ptr<DataAnalysisStyle> style = makeAnalysis();
    for (auto _ : state)
        for (int z = 0; z < noZones; ++z)
            for (int c = 0; c < noFacies; ++c) benchmark::DoNotOptimize(style->getByHierarchyTagAndCode(KidTag(z), c));
    state.SetItemsProcessed(static_cast<int64_t>(noZones * noFacies) * state.iterations());
}
BENCHMARK(BM_LookupByTagAndCode);

// The same lookups as plain vector indexing.
void BM_LookupByIndex(benchmark::State& state) {
    const shared::Ptr<DataAnalysisStyle> style = makeAnalysis();
    std::vector<const DanZoneStyle*> table;
    for (int z = 0; z < noZones; ++z)
        for (int c = 0; c < noFacies; ++c) table.push_back(style->getZones().getAt(z)->getByHierarchyCode(c, false));
    for (auto _ : state)
        for (int z = 0; z < noZones; ++z)
            for (int c = 0; c < noFacies; ++c) benchmark::DoNotOptimize(table[static_cast<size_t>(z * noFacies + c)]);
    state.SetItemsProcessed(static_cast<int64_t>(noZones * noFacies) * state.iterations());
}
BENCHMARK(BM_LookupByIndex);

}  // namespace
BENCHMARK_MAIN();

// Cost of the facies body settings: findFractions on a levee style against the 40,000 plain triangular draws it
// makes (ratio near 1 expected); DistValue::getValue per kind against the bare generator call; store and load
// of 1,000 body styles through the body-style object vector.
#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/facies/DistValue.h"
#include "celloria/facies/FaciesBodyStyle.h"
#include "host/base/PtrVector.h"
#include "host/math/Random.h"
#include "host/math/StatsLib.h"
#include "platform/mfc/CFile.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times findFractions on a default channel style. Only body goes through DoNotOptimize; levee and
// crevasse are still written through their pointers on every call.
void BM_FindFractionsLevee(benchmark::State& state) {
    auto style = FaciesBodyStyle::create(geoEnums::BODY_CHANNEL);
    double body = 0, levee = 0, crevasse = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(style->findFractions(&body, &levee, &crevasse));
        benchmark::DoNotOptimize(body);
    }
}
BENCHMARK(BM_FindFractionsLevee)->Unit(benchmark::kMillisecond);

// 10,000 rounds of four triangular draws, 40,000 draws in all. The running sum keeps the draws
// from being dropped.
void BM_TriangularDraws40000(benchmark::State& state) {
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < 10000; ++i) {
            sum += statsLib::getRandomTriangular(150, 300, 450);
            sum += statsLib::getRandomTriangular(10, 15, 20);
            sum += statsLib::getRandomTriangular(0.3, 0.5, 0.7);
            sum += statsLib::getRandomTriangular(0.5, 0.7, 0.9);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_TriangularDraws40000)->Unit(benchmark::kMillisecond);

void BM_DistValueGetValue(benchmark::State& state) {
    DistValue d;
    // state.range(0) runs over 0..4 and is cast straight to the distribution kind. The same 1, 2,
    // 3 are passed to every kind.
    d.set(static_cast<mathEnums::Distribution>(state.range(0)), 1, 2, 3);
    for (auto _ : state) benchmark::DoNotOptimize(d.getValue());
}
BENCHMARK(BM_DistValueGetValue)->DenseRange(0, 4)->ArgName("kind");

void BM_BareUniformDraw(benchmark::State& state) {
    // A single uniform draw over 1..3, the same outer range that the DistValue bench is given.
    for (auto _ : state) benchmark::DoNotOptimize(rnd::getUniformDouble(1, 3));
}
BENCHMARK(BM_BareUniformDraw);

void BM_BodyStyleVectorStoreLoad(benchmark::State& state) {
    std::vector<shared::Ptr<FaciesBodyStyle>> owned;
    PtrVector<FaciesBodyStyle> styles;
    // Odd i gives a channel and even i a half pipe, so the 1,000 styles are split 500/500. The
    // vector `owned` keeps every style alive while `styles` holds raw pointers to them.
    for (int i = 0; i < 1000; ++i) {
        owned.push_back(FaciesBodyStyle::create(i % 2 ? geoEnums::BODY_CHANNEL : geoEnums::BODY_HALF_PIPE));
        styles.push_back(owned.back().get());
    }
    for (auto _ : state) {
        CMemFile out;
        {
            CArchive ar(&out, CArchive::store);
            serializePtrVector(ar, styles);
            ar.Close();
        }
        const std::vector<BYTE> bytes = out.bytes();
        // Each pass reads back from its own copy of the stored bytes into a new vector, so every
        // pass times a full store and a full load.
        CMemFile in(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&in, CArchive::load);
        PtrVector<FaciesBodyStyle> loaded;
        serializePtrVector(ar, loaded);
        ar.Close();
        benchmark::DoNotOptimize(loaded.size());
    }
    state.counters["styles"] = 1000;
}
BENCHMARK(BM_BodyStyleVectorStoreLoad)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Cost of the truncated Gaussian band and the multipoint record:
// - the band surface of an inner polygon of 1,000 and an outer of 2,000 points against the same number of
//   closest-point searches on the unchanged polygons (the surface makes one per interior point);
// - the spline form of a 10,000-point polygon: the first request (computing the cache) against later ones
//   (a shared reference to the cache);
// - store and load of a multipoint record of 1,000 regions of 100 values against writing and reading the
//   same number of bytes as one raw buffer.
// Compare each pair's times for the ratio.
#include "bench/ArchiveRoundTrip.h"
#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/modelling/DsMPFacies.h"
#include "celloria/modelling/DsTgsimFacies.h"
#include "host/grid2d/ValGrid2.h"
#include "host/shapes/Polygon3.h"
#include "platform/mfc/CFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr int kInnerPoints = 1000;
constexpr int kOuterPoints = 2000;
constexpr int kSplinePoints = 10000;
constexpr int kRegions = 1000;
constexpr int kRegionValues = 100;

// An open wavy line of `count` points along x at distance `offset` from the x axis, far from the origin.
shared::Ptr<Polygon3> wavyLine(int count, double offset) {
    shared::Ptr<Polygon3> line = Polygon3::create();
    for (int i = 0; i < count; ++i) {
        const double x = 10000.0 * i / (count - 1);
        line->push_back(Vertex3(1e6 + x, 1e6 + offset + 50.0 * std::sin(x / 500.0), 0.0));
    }
    return line;
}

DsTgsimFacies bandFacies() {
    DsTgsimFacies facies;
    facies.setInnerPolygon(wavyLine(kInnerPoints, 0.0));
    facies.setOuterPolygon(wavyLine(kOuterPoints, 400.0));
    return facies;
}

void BM_FaciesSurface(benchmark::State& state) {
    const DsTgsimFacies facies = bandFacies();
    for (auto _ : state) {
        shared::Ptr<ValGrid2> surface = facies.getFaciesSurface(1.0, 0.0, false);
        benchmark::DoNotOptimize(surface.get());
    }
}
BENCHMARK(BM_FaciesSurface)->Unit(benchmark::kMillisecond);

// As many closest-point searches as the band surface makes, each on the unchanged other polygon.
void BM_Closest3Calls(benchmark::State& state) {
    const DsTgsimFacies facies = bandFacies();
    const Polygon3& inner = *facies.getInnerPolygon();
    const Polygon3& outer = *facies.getOuterPolygon();
    for (auto _ : state) {
        int segment = 0;
        for (int i = 1; i + 1 < outer.getSize(); ++i)
            benchmark::DoNotOptimize(inner.getClosest3(outer.getAt(i), 1.0, segment));
        for (int i = 1; i + 1 < inner.getSize(); ++i)
            benchmark::DoNotOptimize(outer.getClosest3(inner.getAt(i), 1.0, segment));
    }
}
BENCHMARK(BM_Closest3Calls)->Unit(benchmark::kMillisecond);

void BM_SplineFirstRequest(benchmark::State& state) {
    DsTgsimFacies facies;
    facies.setInnerPolygon(wavyLine(kSplinePoints, 0.0));
    for (auto _ : state) {
        facies.invalidateSpline(true);
        shared::Ptr<Polygon3> spline = facies.getInnerDrawPolygon(true);
        benchmark::DoNotOptimize(spline.get());
    }
}
BENCHMARK(BM_SplineFirstRequest)->Unit(benchmark::kMicrosecond);

void BM_SplineLaterRequest(benchmark::State& state) {
    DsTgsimFacies facies;
    facies.setInnerPolygon(wavyLine(kSplinePoints, 0.0));
    facies.getInnerDrawPolygon(true);
    for (auto _ : state) {
        shared::Ptr<Polygon3> spline = facies.getInnerDrawPolygon(true);
        benchmark::DoNotOptimize(spline.get());
    }
}
BENCHMARK(BM_SplineLaterRequest)->Unit(benchmark::kMicrosecond);

DsMPFacies largeMPFacies() {
    DsMPFacies record;
    record.regions.resize(kRegions);
    for (int r = 0; r < kRegions; ++r) {
        record.regions[r].code = r;
        record.regions[r].values.resize(kRegionValues);
        for (int v = 0; v < kRegionValues; ++v) record.regions[r].values[v].set(0.01 * v);
    }
    return record;
}

void BM_MPFaciesStoreLoad(benchmark::State& state) {
    DsMPFacies record = largeMPFacies();
    DsMPFacies loaded;
    size_t bytesPerPass = 0;
    for (auto _ : state) {
        const std::vector<BYTE> bytes = bench::store([&](CArchive& ar) { record.serialize(ar); });
        bench::load(bytes, [&](CArchive& ar) { loaded.serialize(ar); });
        bytesPerPass = bytes.size();
        benchmark::DoNotOptimize(loaded.regions.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerPass));
}
BENCHMARK(BM_MPFaciesStoreLoad)->Unit(benchmark::kMillisecond);

void BM_MPFaciesAsRawBuffer(benchmark::State& state) {
    DsMPFacies record = largeMPFacies();
    const size_t size = bench::store([&](CArchive& ar) { record.serialize(ar); }).size();
    bench::runRawBlockRoundTrips(state, size);
}
BENCHMARK(BM_MPFaciesAsRawBuffer)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();

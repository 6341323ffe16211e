// Zone building: `execute` on 300 x 300 columns with 20 sub-zones (percentage and constant), correction and
// minimum thickness on, the host's helper algorithms doing nothing; and the volume correction alone on up to
// 10^6 pillars x 10 horizons. Each is reported as time per pillar and horizon and as a ratio to one plain pass
// that reads and writes every horizon value through the same horizon sequences (the ratio should stay a
// small constant as the grid grows).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/QuietSink.h"
#include "celloria/calculators/MakeZonesAlg.h"
#include "host/pillargrid/HorizonSequence.h"
#include "host/pillargrid/MakeZoneStyle.h"
#include "tests/fixtures/GridFixtures.h"

struct MakeZonesAlgTestAccess {
    static void volumeCorrectHorizons(MakeZonesAlg& alg) { alg.volumeCorrectHorizons(); }
};

namespace {

using Clock = std::chrono::steady_clock;

// One pass that reads and writes every horizon value; returns the seconds taken.
double plainPass(PillarGrid2& grid, int horizons) {
    const auto start = Clock::now();
    HorizonSequenceItr itr(&grid, KidTag::undef());
    for (itr.first(); itr.more(); itr.next())
        for (int h = 0; h < horizons; ++h) itr->setAt(h, itr->getAt(h, false) + 0.0);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int countSequences(PillarGrid2& grid) {
    int n = 0;
    HorizonSequenceItr itr(&grid, KidTag::undef());
    for (itr.first(); itr.more(); itr.next()) ++n;
    return n;
}

struct BenchZones {
    std::vector<std::unique_ptr<MakeZoneStyle>> owned;
    std::vector<const MakeZoneStyle*> pointers;
    explicit BenchZones(int zones) {
        for (int z = 0; z < zones; ++z) {
            auto style = std::make_unique<MakeZoneStyle>();
            if (z % 2 == 0) {
                style->setMethod(MakeZoneStyle::PERCENTAGE);
                style->setPercentage(4.0);
            } else {
                style->setMethod(MakeZoneStyle::CONSTANT);
                style->setConstant(1.0);
            }
            style->setCorrection(z % 3 == 0);
            pointers.push_back(style.get());
            owned.push_back(std::move(style));
        }
    }
};

void reportRatio(benchmark::State& state, double seconds, double plain, int pillars, int horizons) {
    const double per = seconds / (static_cast<double>(pillars) * horizons);
    state.counters["ns_per_pillar_horizon"] = per * 1e9;
    state.counters["ratio_to_plain_pass"] = seconds / plain;
    state.counters["pillars"] = pillars;
}

void BM_MakeZonesExecute(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int zones = 20;
    bench::QuietSink sink;
    ms::ScopedSink scope(sink);
    auto grid = fixtures::makeBoxGrid(Index3(n, n, zones), Vertex3(50, 50, 5), Vertex3(0, 0, 0));
    BenchZones styles(zones);
    const int pillars = countSequences(*grid);
    double seconds = 0.0, plain = 0.0;
    for (auto _ : state) {
        MakeZonesAlg alg(grid.get());
        alg.setHorizons(0, zones, false, false);
        alg.setMakeZoneStyles(styles.pointers);
        auto& v = alg.getMakeZonesStyle()->values();
        v.buildingDirection = 1;
        v.correctionMode = 0;
        v.minThicknessOn = v.minThicknessPerZone = true;
        v.minThickness = 0.5;
        const auto start = Clock::now();
        benchmark::DoNotOptimize(alg.execute());
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        plain += plainPass(*grid, zones + 1);
    }
    reportRatio(state, seconds, plain, pillars, zones + 1);
}
BENCHMARK(BM_MakeZonesExecute)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MakeZonesVolumeCorrection(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int layers = 9;  // 10 horizons
    bench::QuietSink sink;
    ms::ScopedSink scope(sink);
    auto grid = fixtures::makeBoxGrid(Index3(n, n, layers), Vertex3(50, 50, 5), Vertex3(0, 0, 0));
    BenchZones styles(layers);
    const int pillars = countSequences(*grid);
    MakeZonesAlg alg(grid.get());
    alg.setHorizons(0, layers, false, false);
    alg.setMakeZoneStyles(styles.pointers);
    alg.getMakeZonesStyle()->values().buildingDirection = 0;
    alg.getMakeZonesStyle()->values().correctionMode = 0;
    alg.copyToBackupIfNeeded();
    double seconds = 0.0, plain = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        MakeZonesAlgTestAccess::volumeCorrectHorizons(alg);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        plain += plainPass(*grid, layers + 1);
    }
    reportRatio(state, seconds, plain, pillars, layers + 1);
}
BENCHMARK(BM_MakeZonesVolumeCorrection)->Arg(100)->Arg(300)->Arg(999)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();

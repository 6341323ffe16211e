// Well regions of 50 vertical wells of 100 cells each on a 100 x 100 x 100 grid (cells 10 x 10 x 1, region
// distance 50), reported as the ratio of the calculator's time to one plain pass over the cells (each cell's
// geometry read and a value written).
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <random>

#include "bench/QuietSink.h"
#include "celloria/calculators/MakePropertyAlg_ValueWellRegion.h"
#include "celloria/calculators/MakePropertyStyle.h"
#include "celloria/properties/FloatProperty.h"
#include "host/base/DataLocator.h"
#include "host/simgrid/ISimDomain.h"
#include "host/wells/WellTrace3.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

using BenchClock = std::chrono::steady_clock;

// A simulation domain with the grid's cell counts in which every cell is active.
class BenchDomain : public Qmk::Trov::SimGrid::ISimDomain {
public:
    explicit BenchDomain(Index3 counts) : counts_(counts) {}
    Index3 getCellCounts() const override { return counts_; }
    bool isCellActive(int) const override { return true; }

private:
    Index3 counts_;
};

// Reports its trace as visible, so every well takes part.
class BenchShown : public WellTrace3::HostObject {
public:
    bool isVisible() const override { return true; }
};

// Resolves tags to the traces in `traces` and returns null for any tag it does not hold.
class BenchProject : public DataLocator {
public:
    Shared* find(const UniqueTag& tag) const override {
        auto it = traces.find(tag);
        return it == traces.end() ? nullptr : it->second.get();
    }
    std::map<UniqueTag, shared::Ptr<WellTrace3>> traces;
};

void BM_WellRegions(benchmark::State& state) {
    bench::QuietSink sink;
    ms::ScopedSink installed(sink);
    auto grid = fixtures::makeBoxGrid(Index3(100, 100, 100), Vertex3(10, 10, 1), Vertex3(0, 0, 0));
    BenchShown shown;
    BenchProject project;
    // Installed so the calculator can look up the well tags. It is cleared again before `project`
    // goes out of scope.
    setProjectDataLocator(&project);
    std::vector<MakePropertyStyle::WellNameTraceData> wells;
    std::mt19937_64 rng(58);
    std::uniform_int_distribution<int> column(0, 99);
    for (int n = 0; n < 50; ++n) {
        // Tags 1 to 50, one per well.
        const UniqueTag tag(0, uint64_t(n + 1));
        // Column index times the 10-unit cell size plus 5 lands on a cell centre. For example,
        // column 3 gives 35.
        const double x = column(rng) * 10.0 + 5.0, y = column(rng) * 10.0 + 5.0;
        shared::Ptr<WellTrace3> trace = WellTrace3::create();
        // A vertical trace from z 1 down to -101. The second station's 102 is the distance between
        // the two stations.
        trace->addStation(Vertex3(x, y, 1.0), 0.0);
        trace->addStation(Vertex3(x, y, -101.0), 102.0);
        // Points at the local `shown`, which outlives every use within this function.
        trace->setHostObject(&shown);
        project.traces[tag] = trace;
        wells.push_back({tag, UniqueTag(), {}, false});
    }
    auto settings = MakePropertyStyle::create();
    settings->setWellNameTraces(wells);
    // The region distance is 50, five cell widths across.
    settings->regionDistance.set(50);
    settings->overlapTruncate(false);
    auto property = FloatProperty::createByCellSize(grid->getCell3Size());
    BenchDomain domain(grid->getCell3Size());
    MakePropertyAlg_ValueWellRegion alg(*grid, domain);

    double calcSeconds = 0.0, plainSeconds = 0.0;
    for (auto _ : state) {
        auto t0 = BenchClock::now();
        Cell3 geometry;
        // The plain pass reads each cell's geometry and writes its centre depth. The calculator
        // then overwrites the same property, and the two are timed apart.
        for (int n = 0; n < grid->getNoCells3(); ++n) {
            const Index3 c = grid->getGrid3().getCellFromCellIndex(n);
            grid->findCell3(c, geometry, true);
            property->setAtCell(c, static_cast<float>(geometry.getCenter().z));
        }
        auto t1 = BenchClock::now();
        // A failing run is marked as an error rather than being reported as a time.
        if (!alg.execute(settings.get(), property.get())) state.SkipWithError("well regions failed");
        auto t2 = BenchClock::now();
        plainSeconds += std::chrono::duration<double>(t1 - t0).count();
        calcSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    setProjectDataLocator(nullptr);
    // Total calculator time over total plain-pass time across all iterations.
    state.counters["ratio_to_plain_pass"] = calcSeconds / plainSeconds;
}

BENCHMARK(BM_WellRegions)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();

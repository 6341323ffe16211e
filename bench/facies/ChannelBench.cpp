// Cost of fluvial channels:
// - one channel grown and inserted outside wells on 200 x 200 x 50 cells, against a plain loop that writes the
//   same centres' profile boxes without any test (centres and cells per second; the ratio is the price of the
//   tests and the growth);
// - drift curve draws against bare normal draws (31 normal draws per 33 values: the ratio should be near 1);
// - channels through 20 vertical wells on 100 x 100 x 50 cells (tries per second, and the trial property's size
//   against the grid's).
#include "bench/QuietSink.h"
#include "celloria/facies/ChannelBranch.h"
#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/facies/FaciesHelper.h"
#include "celloria/facies/FaciesObjectAlg.h"
#include "celloria/facies/FaciesStatus.h"
#include "celloria/facies/RandomDrift.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Random.h"
#include "host/math/StatsLib.h"
#include "host/pillargrid/PillarGrid2.h"
#include "tests/fixtures/GridFixtures.h"

#include <benchmark/benchmark.h>

#include <cmath>

// The bench's access to the algorithm's records and channel routes.
struct FaciesObjectAlgTestAccess {
    // Returns the algorithm's record array by reference, so the bench can fill in well records
    // before the in-wells route runs.
    static Cell3InfoArray& records(FaciesObjectAlg& alg) { return alg.getUpscaled(); }
    static bool insertChannelOutside(FaciesObjectAlg& alg, const FaciesBodyStyle* style, const FaciesHelper& helper,
                                     FaciesStatus& status) {
        return alg.insertChannelOutsideWells(style, helper, status);
    }
    static bool insertChannelsInWells(FaciesObjectAlg& alg, const FaciesBodyStyle* style, const FaciesHelper& helper,
                                      FaciesStatus& status) {
        return alg.insertChannelsInWells(style, helper, status);
    }
};

namespace {

void setChannelBenchConstant(DistValue& dist, double value) { dist.set(mathEnums::DIST_CONSTANT, value, value, value); }

// A zone of 50 m columns and 1 m layers with one channel style: width 300 m, 4 m thick, meandering.
struct ChannelBenchRun {
    // Declared before the helper, which the constructor's initializer list builds last from
    // grid.get().
    Index3 cells;
    shared::Ptr<PillarGrid2> grid;
    shared::Ptr<IntProperty> facies;
    shared::Ptr<FaciesBodyStyle> style = FaciesBodyStyle::create(geoEnums::BODY_CHANNEL);
    shared::Ptr<FaciesObjectAlg> alg = FaciesObjectAlg::create();
    shared::Ptr<DefGrid3> wells;
    shared::Ptr<DefGrid3> unmatched;
    FaciesStatus status;
    // The status keeps a pointer to this counter, so it has to live as long as the status does;
    // both are members of the same run.
    int bodyIndex = 1;
    FaciesHelper helper;

    explicit ChannelBenchRun(const Index3& size)
        : cells(size),
          grid(fixtures::makeBoxGrid(size, Vertex3(50, 50, 1))),
          facies(IntProperty::createByCellSize(size)),
          helper(grid.get(), PropertyFilter()) {
        style->setFaciesCode(1);
        setChannelBenchConstant(style->getDirection(), 30.0);
        setChannelBenchConstant(style->getAmplitude(), 600.0);
        setChannelBenchConstant(style->getWaveLength(), 3000.0);
        setChannelBenchConstant(style->getWidth(), 300.0);
        setChannelBenchConstant(style->getThickness(), 4.0);
        alg->setPillarGrid(grid.get(), nullptr);
        status.setIndexInBodyProperty(&bodyIndex);
        helper.status = &status;
        helper.grid = grid.get();
        helper.faciesProperty = facies.get();
        helper.faciesCode = 1;
        helper.cellLimit = Windex3{Index3(0, 0, 0), Index3(size.i - 1, size.j - 1, size.k - 1)};
        helper.cellSize = Vertex3(50, 50, 1);
        helper.meanCellSize = 50.0;
        // Measured in cells, not metres: 200 x 200 columns give about 282.8.
        helper.gridDiagonal = std::hypot(size.i, size.j);
        helper.defaultPosition = Vertex2(1000, 1000);
    }
};

const Index3 kOutsideCells(200, 200, 50);

void BM_ChannelOutsideWells(benchmark::State& state) {
    // One run serves every iteration, so channels pile up in the same facies property. Later
    // passes insert into a zone that is already partly filled.
    ChannelBenchRun run(kOutsideCells);
    const RandomSeedSetter seed(3);
    int channels = 0;
    double cells = 0.0;
    for (auto _ : state) {
        // Only successful insertions are counted. The helper's changedCells is read straight after
        // each successful call and added to the total.
        if (FaciesObjectAlgTestAccess::insertChannelOutside(*run.alg, run.style.get(), run.helper, run.status)) {
            ++channels;
            cells += run.helper.changedCells;
        }
    }
    state.counters["channels"] = channels;
    // kIsRate divides the summed cells by the elapsed time.
    state.counters["cells/s"] = benchmark::Counter(cells, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChannelOutsideWells)->Unit(benchmark::kMillisecond);

// The centres of one grown channel, their profile boxes written untested.
void BM_ChannelPlainProfileBoxes(benchmark::State& state) {
    ChannelBenchRun run(kOutsideCells);
    const RandomSeedSetter seed(3);
    fluvial::ChannelCenter start;
    // The growth starts at (1000, 1000) in column (0, 0) heading 30 degrees. The branch is grown
    // once, before the timed loop, so growth is not part of the timing.
    start.initialize(run.style.get(), run.helper, Vertex2(1000, 1000), Index2(0, 0), 30.0);
    start.floatCell3 = Vertex3(20, 20, 20);
    fluvial::ChannelBranch branch;
    fluvial::growBranch(run.style.get(), start, branch, run.helper, true);
    // Each box is at most 7 x 7 columns by 5 layers (p.k to p.k + 4), that is 245 cells, clipped
    // by the max/min bounds at the grid edges.
    const int half = 3, depth = 4;
    long cells = 0;
    for (auto _ : state) {
        for (const fluvial::ChannelCenter& c : branch.centres) {
            const Index3 p = c.getCell3();
            for (int i = std::max(0, p.i - half); i <= std::min(kOutsideCells.i - 1, p.i + half); ++i)
                for (int j = std::max(0, p.j - half); j <= std::min(kOutsideCells.j - 1, p.j + half); ++j)
                    for (int k = std::max(0, p.k); k <= std::min(kOutsideCells.k - 1, p.k + depth); ++k) {
                        run.facies->setIntAt(Index3(i, j, k), 1);
                        ++cells;
                    }
        }
    }
    state.counters["centres"] = double(branch.centres.size());
    state.counters["cells/s"] = benchmark::Counter(double(cells), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChannelPlainProfileBoxes)->Unit(benchmark::kMillisecond);

void BM_ChannelDriftDraws(benchmark::State& state) {
    RandomDrift drift;
    drift.initRel(1000.0, 0.1);
    for (auto _ : state) benchmark::DoNotOptimize(drift.getRandom());
}
BENCHMARK(BM_ChannelDriftDraws);

void BM_ChannelBareNormalDraws(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(statsLib::getRandomNormal(0.0, 1.0));
}
BENCHMARK(BM_ChannelBareNormalDraws);

// The in-wells route asks for progress once every ten tries: the count of those calls gives the tries.
class ChannelTryCountingSink : public bench::QuietSink {
public:
    // Counts each call and then defers to QuietSink, so the quiet behaviour is unchanged.
    bool progressWorking() override {
        ++calls_;
        return QuietSink::progressWorking();
    }
    // Ten tries per progress call. For example, 7 calls count as 70 tries; tries made after the
    // last call are not counted.
    long tries() const { return 10L * calls_; }

private:
    long calls_ = 0;
};

// Everything is rebuilt under paused timing, so each timed call starts from an empty zone with the
// same wells and seed.
void BM_ChannelsInWells(benchmark::State& state) {
    const Index3 cells(100, 100, 50);
    ChannelTryCountingSink sink;
    ms::ScopedSink scope(sink);
    double channels = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        ChannelBenchRun run(cells);
        run.wells = DefGrid3::create(cells);
        run.unmatched = DefGrid3::create(cells);
        // Both grids are cleared, and then only the well cells are defined.
        run.wells->setAllCellDefs(false);
        run.unmatched->setAllCellDefs(false);
        run.helper.setUpscaleGrid(run.wells.get(), true);
        run.helper.setUpscaleGrid(run.unmatched.get(), false);
        Cell3InfoArray& records = FaciesObjectAlgTestAccess::records(*run.alg);
        // Twenty wells on a diagonal: well w sits in column (5 + 4w, 10 + 4w), so well 19 is at
        // (81, 86). Each well has layers 20..22 coded 1, giving 60 records.
        for (int w = 0; w < 20; ++w)
            for (int k = 20; k <= 22; ++k) {
                const Index3 cell(5 + 4 * w, 10 + 4 * w, k);
                Cell3Info r;
                r.setCell(cell);
                r.setCenter(Vertex3(cell.i * 50 + 25, cell.j * 50 + 25, -k - 0.5));
                r.setValue(1);
                r.setWellIndex(w);
                records.push_back(r);
                run.facies->setIntAt(cell, 1);
                run.wells->setCellDefAt(cell, true);
                run.unmatched->setCellDefAt(cell, true);
            }
        // Built after the records are filled in, since it takes them. The body-index pointer is
        // set again afterwards.
        run.status.initialize(run.style.get(), records, cells.i * cells.j * cells.k, false, false);
        run.status.setIndexInBodyProperty(&run.bodyIndex);
        // Lives until the end of the iteration body, so every pass draws the same random sequence.
        const RandomSeedSetter seed(7);
        state.ResumeTiming();
        FaciesObjectAlgTestAccess::insertChannelsInWells(*run.alg, run.style.get(), run.helper, run.status);
        state.PauseTiming();
        fluvial::ChannelCenter probe;
        probe.width = 300.0;
        probe.thickness = 4.0;
        // A probe with the style's width and thickness gives the largest profile box. Its cell
        // count is reported against the grid's 500,000 cells.
        const Index3 box = probe.getMaxProfileBodySize(Vertex3(50, 50, 1), run.style.get());
        state.counters["trialCells"] = double(box.i) * box.j * box.k;
        state.counters["trialCells/gridCells"] = double(box.i) * box.j * box.k / (double(cells.i) * cells.j * cells.k);
        channels += run.status.getNoBodies();
        state.ResumeTiming();
    }
    // Totals are divided by the iteration count, giving bodies and tries per run.
    state.counters["channels/run"] = channels / double(state.iterations());
    state.counters["tries/run"] = double(sink.tries()) / double(state.iterations());
    state.counters["tries/s"] = benchmark::Counter(double(sink.tries()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChannelsInWells)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

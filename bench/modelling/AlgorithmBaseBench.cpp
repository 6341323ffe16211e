// Cost of the algorithm base around a modelling run.
// - Records: collecting the conditioning records of 10,000 well cells (makeUpscaled through getUpscaled)
//   against a plain loop over the same findUniqueCells output that reads the property at each cell.
// - Chain: the settings' chain of logarithm, surface trend and normal score around an algorithm that does
//   nothing, on a float property of 2 million cells (executeWithPrePost: transform, back transform,
//   truncation, restore, consistency), against one plain pass over the same cells. Expect about one pass per
//   back transformer and finishing step.
#include "celloria/modelling/BasePropModAlg.h"
#include "celloria/modelling/DsTrend.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/welldata/LogInCells.h"
#include "celloria/welldata/LogsInCells.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Surface.h"
#include "tests/fixtures/GridFixtures.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

class NoAlg : public BasePropModAlg {
public:
    static shared::Ptr<NoAlg> create() { return shared::Ptr<NoAlg>(new NoAlg()); }
    bool execute(const Interpolate3Style&) override { return true; }
    using BasePropModAlg::getUpscaled;
};

// One well per column of a grid of ni x nj x 1 cells, each through its column's cell.
shared::Ptr<LogsInCells> makeWells(const Index3& cells, int wells, int perWell) {
    shared::Ptr<LogsInCells> logs = LogsInCells::create();
    int n = 0;
    for (int w = 0; w < wells; ++w) {
        shared::Ptr<LogInCells> well = LogInCells::create();
        for (int c = 0; c < perWell; ++c, ++n) {
            LogInCell record;
            record.setCell(Index3(n % cells.i, (n / cells.i) % cells.j, (n / (cells.i * cells.j)) % cells.k));
            well->push_back(record);
        }
        logs->push_back(well.get());
    }
    return logs;
}

struct RecordsSetup {
    const Index3 cells{100, 100, 1};
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(cells, Vertex3(50.0, 50.0, 5.0));
    shared::Ptr<FloatProperty> property = FloatProperty::createByCellSize(cells);
    shared::Ptr<LogsInCells> wells = makeWells(cells, 100, 100);
    RecordsSetup() {
        for (int n = 0; n < property->getNoCells(); ++n) property->setFloatAt(n, float(n % 97));
    }
};

void BM_MakeUpscaled(benchmark::State& state) {
    RecordsSetup setup;
    shared::Ptr<NoAlg> alg = NoAlg::create();
    alg->setPillarGrid(setup.grid.get(), nullptr);
    alg->setNewProperty(setup.property.get());
    alg->setLogsInCells(setup.wells.get());
    for (auto _ : state) {
        alg->setOldProperty(setup.property.get());  // marks the records dirty
        benchmark::DoNotOptimize(alg->getUpscaled().data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_MakeUpscaled)->Unit(benchmark::kMicrosecond);

void BM_MakeUpscaledPlainLoop(benchmark::State& state) {
    RecordsSetup setup;
    PropertyFilter filter(setup.grid->getVolumeGrid());
    for (auto _ : state) {
        Index3Vector cells;
        IntVector wells;
        setup.wells->findUniqueCells(cells, filter, setup.property.get(), &wells);
        double sum = 0.0;
        for (const Index3& cell : cells) sum += setup.property->getFloatAt(cell);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_MakeUpscaledPlainLoop)->Unit(benchmark::kMicrosecond);

// A grid of 2 million cells with 2,000 conditioning cells.
struct ChainSetup {
    const Index3 cells{200, 100, 100};
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(cells, Vertex3(50.0, 50.0, 1.0));
    shared::Ptr<FloatProperty> old = FloatProperty::createByCellSize(cells);
    shared::Ptr<FloatProperty> output = FloatProperty::createByCellSize(cells);
    shared::Ptr<LogsInCells> wells = makeWells(cells, 20, 100);
    shared::Ptr<Surface> surface = Surface::create(Vertex2(0.0, 0.0), 100.0, 100.0, 101, 51);
    shared::Ptr<Interpolate3Style> settings = Interpolate3Style::create();
    ChainSetup() {
        for (int n = 0; n < old->getNoCells(); ++n) old->setFloatAt(n, 10.0f + float(n % 89));
        for (int j = 0; j < 51; ++j)
            for (int i = 0; i < 101; ++i) surface->setAt(i, j, 0.01 * i + 0.02 * j);
        settings->setMethod(geoEnums::INTERP_SGSIM);
        settings->useLog(true);
        settings->getTrend().useSurface(true);
        settings->getTrend().setSurface(surface.get());
    }
    void fillOutput() {
        for (int n = 0; n < output->getNoCells(); ++n) output->setFloatAt(n, float((n % 200) - 100) / 50.0f);
    }
};

void BM_SettingsChain(benchmark::State& state) {
    ChainSetup setup;
    for (auto _ : state) {
        state.PauseTiming();
        setup.fillOutput();
        shared::Ptr<NoAlg> alg = NoAlg::create();
        alg->setPillarGrid(setup.grid.get(), nullptr);
        alg->setNewProperty(setup.output.get());
        alg->setOldProperty(setup.old.get());
        alg->setLogsInCells(setup.wells.get());
        state.ResumeTiming();
        benchmark::DoNotOptimize(alg->executeWithPrePost(*setup.settings));
    }
    state.SetItemsProcessed(state.iterations() * setup.output->getNoCells());
}
BENCHMARK(BM_SettingsChain)->Unit(benchmark::kMillisecond);

void BM_SettingsChainPlainPass(benchmark::State& state) {
    ChainSetup setup;
    setup.fillOutput();
    FloatProperty& output = *setup.output;
    for (auto _ : state) {
        for (int n = 0; n < output.getNoCells(); ++n) output.setFloatAt(n, std::exp(output.getFloatAt(n) * 0.0f));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * output.getNoCells());
}
BENCHMARK(BM_SettingsChainPlainPass)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

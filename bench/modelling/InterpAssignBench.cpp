// Cells per second of the deterministic algorithms.
// - Interpolation on 100 x 100 x 20 cells with 500 conditioning records (25 per layer): following the layers
//   with the one-system kriging stand-in (one load per layer, one solve per cell) against inverse distance
//   (every point of the layer per cell), and the horizontal geometry with inverse distance (every record
//   within the vertical distance per cell).
// - Assignment of a constant over 2 million cells against a plain loop writing the same cells.
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/PropAssignAlg.h"
#include "celloria/modelling/PropInterpAlg.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/welldata/LogInCells.h"
#include "celloria/welldata/LogsInCells.h"
#include "host/pillargrid/PillarGrid2.h"
#include "tests/fixtures/GridFixtures.h"

#include <benchmark/benchmark.h>

namespace {

struct InterpSetup {
    const Index3 cells{100, 100, 20};
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(cells, Vertex3(50.0, 50.0, 2.0));
    shared::Ptr<FloatProperty> old = FloatProperty::createByCellSize(cells);
    shared::Ptr<LogsInCells> wells = LogsInCells::create();

    InterpSetup() {
        // 25 vertical wells on a scattered pattern, one record per layer each.
        for (int w = 0; w < 25; ++w) {
            const int i = (w * 37 + 11) % cells.i, j = (w * 53 + 7) % cells.j;
            shared::Ptr<LogInCells> well = LogInCells::create();
            for (int k = 0; k < cells.k; ++k) {
                old->setAtCell(Index3(i, j, k), float(0.1 + 0.01 * ((w * 7 + k) % 20)));
                LogInCell record;
                record.setCell(Index3(i, j, k));
                well->push_back(record);
            }
            wells->push_back(well.get());
        }
    }
};

void runInterp(benchmark::State& state, int method, bool horizontal, double d) {
    InterpSetup setup;
    shared::Ptr<Interpolate3Style> style = Interpolate3Style::create();
    style->setMethod(static_cast<geoEnums::GlobalInterpType>(method));
    style->isHorizontal(horizontal);
    style->getVariogram().setRange(Vertex3(2000.0, 2000.0, d));
    for (auto _ : state) {
        state.PauseTiming();
        shared::Ptr<FloatProperty> output = FloatProperty::createByCellSize(setup.cells);
        shared::Ptr<PropInterpAlg> alg = PropInterpAlg::create();
        alg->setPillarGrid(setup.grid.get(), nullptr);
        alg->setNewProperty(output.get());
        alg->setOldProperty(setup.old.get());
        alg->setLogsInCells(setup.wells.get());
        alg->setZone(0, setup.cells.k - 1, false);
        state.ResumeTiming();
        benchmark::DoNotOptimize(alg->execute(*style));
    }
    state.SetItemsProcessed(state.iterations() * setup.cells.i * setup.cells.j * setup.cells.k);
}

void BM_InterpFollowKriging(benchmark::State& state) { runInterp(state, 6, false, 0.0); }
void BM_InterpFollowInverseDistance(benchmark::State& state) { runInterp(state, 7, false, 0.0); }
void BM_InterpHorizontalInverseDistance(benchmark::State& state) { runInterp(state, 7, true, 3.0); }
BENCHMARK(BM_InterpFollowKriging)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpFollowInverseDistance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpHorizontalInverseDistance)->Unit(benchmark::kMillisecond);

struct AssignSetup {
    const Index3 cells{200, 100, 100};
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(cells, Vertex3(50.0, 50.0, 1.0));
    shared::Ptr<FloatProperty> output = FloatProperty::createByCellSize(cells);
};

void BM_AssignConstant(benchmark::State& state) {
    AssignSetup setup;
    shared::Ptr<Interpolate3Style> style = Interpolate3Style::create();
    style->getAssign().setInputType(mathEnums::INPUT_CONSTANT);
    style->getAssign().getConstant().set(2.5f);
    shared::Ptr<PropAssignAlg> alg = PropAssignAlg::create();
    alg->setPillarGrid(setup.grid.get(), nullptr);
    alg->setNewProperty(setup.output.get());
    alg->setZone(0, setup.cells.k - 1, false);
    for (auto _ : state) benchmark::DoNotOptimize(alg->execute(*style));
    state.SetItemsProcessed(state.iterations() * setup.output->getNoCells());
}

void BM_PlainLoopConstant(benchmark::State& state) {
    AssignSetup setup;
    for (auto _ : state) {
        for (int k = 0; k < setup.cells.k; ++k)
            for (int j = 0; j < setup.cells.j; ++j)
                for (int i = 0; i < setup.cells.i; ++i) setup.output->setAtCell(Index3(i, j, k), 2.5f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * setup.output->getNoCells());
}
BENCHMARK(BM_AssignConstant)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoopConstant)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

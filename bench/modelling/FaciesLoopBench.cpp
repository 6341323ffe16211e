// Cost of the run driver's facies loop: a zone of 2 million cells with 10 facies codes, each facies assigned
// a constant through its own settings (one masked assignment per code), against one assignment of the whole
// zone. Expect roughly one pass over the cells per code for the mask, plus the assignment itself.
#include "celloria/modelling/DsAssign.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/MainPropModAlg.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/pillargrid/PillarGrid2.h"
#include "tests/fixtures/GridFixtures.h"

#include <benchmark/benchmark.h>

namespace {

const Index3 CELLS(200, 200, 50);
constexpr int CODES = 10;

struct Zone {
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(CELLS, Vertex3(50.0, 50.0, 1.0), Vertex3(0.0, 0.0, 0.0));
    shared::Ptr<FloatProperty> output = FloatProperty::createByCellSize(CELLS);
    shared::Ptr<IntProperty> facies = IntProperty::createByCellSize(CELLS);
    shared::Ptr<Interpolate3Style> settings = Interpolate3Style::create();
    shared::Ptr<MainPropModAlg> driver = MainPropModAlg::create();

    explicit Zone(bool byFacies) {
        for (int n = 0; n < facies->getNoCells(); ++n) facies->setIntAt(n, n % CODES);
        driver->setPillarGrid(grid.get(), nullptr);
        driver->setNewProperty(output.get());
        driver->setZone(0, CELLS.k - 1, false);
        driver->setExtZoneName("Z");
        assignConstant(*settings, 100.0f);
        settings->doCalculate(true);
        if (!byFacies) return;
        settings->getFacies().use(true);
        settings->getFacies().setFacies(facies.get());
        for (int c = 0; c < CODES; ++c) assignConstant(*settings->getByHierarchyCode(c, true), float(c));
    }
    static void assignConstant(Interpolate3Style& style, float value) {
        style.setMethod(geoEnums::GlobalInterpType(13));
        style.getAssign().setInputType(mathEnums::INPUT_CONSTANT);
        style.getAssign().getConstant().set(value);
    }
};

void run(benchmark::State& state, bool byFacies) {
    Zone zone(byFacies);
    for (auto _ : state) {
        bool ok = zone.driver->mainExecute(zone.settings.get(), false);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("the run failed");
    }
    state.SetItemsProcessed(state.iterations() * int64_t(zone.output->getNoCells()));
    state.SetLabel("cells/s");
}

void BM_FaciesLoopTenCodes(benchmark::State& state) { run(state, true); }
void BM_OneAssignmentOfTheZone(benchmark::State& state) { run(state, false); }

BENCHMARK(BM_FaciesLoopTenCodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneAssignmentOfTheZone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

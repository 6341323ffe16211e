// Cost of the run driver's facies loop: a zone of 2 million cells with 10 facies codes, each facies assigned
// a constant through its own settings (one masked assignment per code), against one assignment of the whole
// zone. Expect roughly one pass over the cells per code for the mask, plus the assignment itself.
//
// The holes a facies' run leaves are filled per facies: BM_FaciesLoopFillingNoHole runs each facies by a method
// whose holes are filled (an algorithm that writes a constant) with nothing left to fill, which costs one pass over
// the facies' cells per code for finding that out; BM_FaciesLoopFillingTopLayers leaves the top 10 of the 50 layers
// without values, which each facies fills from its own cells below.
#include "celloria/modelling/DsAssign.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/MainPropModAlg.h"
#include "celloria/modelling/PropModAlgRegistry.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/math/Undef.h"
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

// Writes 1 into the filter's cells from layer `firstWritten` down: the layers above are left as holes.
int firstWritten = 0;
class LayersFromAlg : public BasePropModAlg {
public:
    Shared* duplicate() const override { return new LayersFromAlg(*this); }
    bool execute(const Interpolate3Style&) override {
        Property* output = getOutput();
        for (int n = 0; n < output->getNoCells(); ++n)
            if (getFilter().isFilterDef(n))
                output->setVirtualAt(n, n / (CELLS.i * CELLS.j) < firstWritten ? UNDEF_FLOAT : 1.0f);
        return true;
    }
};
shared::Ptr<BasePropModAlg> makeLayersFrom() { return shared::Ptr<BasePropModAlg>(new LayersFromAlg()); }

void run(benchmark::State& state, bool byFacies, bool fillHoles = false) {
    Zone zone(byFacies);
    for (auto _ : state) {
        bool ok = zone.driver->mainExecute(zone.settings.get(), fillHoles);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("the run failed");
    }
    state.SetItemsProcessed(state.iterations() * int64_t(zone.output->getNoCells()));
    state.SetLabel("cells/s");
}

// Each facies by the method of code 7, run by LayersFromAlg; the output made undefined before each run.
void runFilling(benchmark::State& state, int layersLeft) {
    Zone zone(true);
    const PropModAlgRegistry::Creator old = PropModAlgRegistry::add(7, &makeLayersFrom);
    firstWritten = layersLeft;
    for (int c = 0; c < CODES; ++c)
        zone.settings->getByHierarchyCode(c, true)->setMethod(geoEnums::GlobalInterpType(7));
    for (auto _ : state) {
        state.PauseTiming();
        for (int n = 0; n < zone.output->getNoCells(); ++n) zone.output->setFloatAt(n, UNDEF_FLOAT);
        state.ResumeTiming();
        bool ok = zone.driver->mainExecute(zone.settings.get(), true);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("the run failed");
    }
    PropModAlgRegistry::add(7, old);
    state.SetItemsProcessed(state.iterations() * int64_t(zone.output->getNoCells()));
    state.SetLabel("cells/s");
}

void BM_FaciesLoopTenCodes(benchmark::State& state) { run(state, true); }
void BM_OneAssignmentOfTheZone(benchmark::State& state) { run(state, false); }
void BM_FaciesLoopFillingNoHole(benchmark::State& state) { runFilling(state, 0); }
void BM_FaciesLoopFillingTopLayers(benchmark::State& state) { runFilling(state, 10); }

BENCHMARK(BM_FaciesLoopTenCodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneAssignmentOfTheZone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaciesLoopFillingNoHole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaciesLoopFillingTopLayers)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

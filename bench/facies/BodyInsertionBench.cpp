// Cost of placing plain bodies:
// - the outside phase of an object-modelling run on 100 x 100 x 50 cells at 20 % (box bodies, 10 wells),
//   against a plain loop that stamps as many bodies' cells at random anchors without any test (the ratio
//   is the price of the tests, the attempts are counted);
// - outside attempts per second on 50 x 50 x 20 and 400 x 400 x 100 cells: flat, because a body clears only
//   the box of the previous one in the stamp, not the whole stamp.
#include "bench/QuietSink.h"
#include "celloria/facies/BodyKit.h"
#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/facies/FaciesHelper.h"
#include "celloria/facies/FaciesObjectAlg.h"
#include "celloria/facies/FaciesStatus.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/modelling/DsObject.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/geometry/FaciesObject.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Random.h"
#include "host/pillargrid/PillarGrid2.h"
#include "tests/fixtures/GridFixtures.h"

#include <benchmark/benchmark.h>

#include <memory>

// The bench's access to the algorithm's records and outside insertion.
struct FaciesObjectAlgTestAccess {
    static Cell3InfoArray& records(FaciesObjectAlg& alg) { return alg.getUpscaled(); }
    static bool insertOutside(const FaciesObjectAlg& alg, const FaciesBodyStyle* style, const FaciesHelper& helper,
                              FaciesStatus& status, const FaciesObject* object) {
        return alg.insertObjectOutsideWells(style, helper, status, object);
    }
};

namespace {

void setBenchConstant(DistValue& dist, double value) { dist.set(mathEnums::DIST_CONSTANT, value, value, value); }

shared::Ptr<FaciesBodyStyle> makeBenchBoxStyle() {
    shared::Ptr<FaciesBodyStyle> style = FaciesBodyStyle::create(geoEnums::BODY_BOX);
    style->setFaciesCode(1);
    style->setBodyProfile(geoEnums::PROFILE_FLAT);
    style->getFraction().set(20.0);
    setBenchConstant(style->getWidth(), 300);
    setBenchConstant(style->getWidthRelation(), 2);
    setBenchConstant(style->getThickness(), 3);
    style->getDirection().set(mathEnums::DIST_UNIFORM, 0, 90, 180);
    return style;
}

const Index3 kPhaseCells(100, 100, 50);

// The run of one zone: 50 m columns, 1 m layers, 10 vertical wells of shale with a body interval each.
struct PhaseBenchRun {
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(kPhaseCells, Vertex3(50, 50, 1));
    shared::Ptr<IntProperty> facies = IntProperty::createByCellSize(kPhaseCells);
    shared::Ptr<IntProperty> conditioning = IntProperty::createByCellSize(kPhaseCells);
    shared::Ptr<Interpolate3Style> settings = Interpolate3Style::create();
    shared::Ptr<FaciesBodyStyle> style = makeBenchBoxStyle();
    shared::Ptr<FaciesObjectAlg> alg = FaciesObjectAlg::create();

    PhaseBenchRun() {
        alg->setPillarGrid(grid.get(), nullptr);
        alg->setNewProperty(facies.get());
        alg->setOldProperty(conditioning.get());
        alg->setZone(0, kPhaseCells.k - 1, false);
        settings->makeLog(false);
        settings->getObject().setInsertionType(DsObject::InsertionType(2));
        settings->getBodyStyles().push_back(style.get());
        Cell3InfoArray& records = FaciesObjectAlgTestAccess::records(*alg);
        records.clear();
        for (int w = 0; w < 10; ++w)
            for (int k = 0; k < kPhaseCells.k; ++k) {
                const Index3 cell(5 + 9 * w, 7 + 8 * w, k);
                const int code = k >= 20 && k < 23 ? 1 : 0;
                conditioning->setIntAt(cell, code);
                facies->setIntAt(cell, code);
                Cell3Info r;
                r.setCell(cell);
                r.setCenter(Vertex3(cell.i * 50 + 25, cell.j * 50 + 25, -k - 0.5));
                r.setValue(code);
                r.setWellIndex(w);
                records.push_back(r);
            }
    }
};

void BM_OutsidePhaseOfARun(benchmark::State& state) {
    bench::QuietSink sink;
    ms::ScopedSink scope(sink);
    int bodyCells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PhaseBenchRun run;
        state.ResumeTiming();
        if (!run.alg->execute(*run.settings)) state.SkipWithError(sink.first().c_str());
        state.PauseTiming();
        bodyCells = 0;
        for (int n = 0; n < run.facies->getNoCells(); ++n) bodyCells += run.facies->getIntAt(n) == 1;
        state.ResumeTiming();
    }
    state.counters["bodyCells"] = bodyCells;
}
BENCHMARK(BM_OutsidePhaseOfARun)->Unit(benchmark::kMillisecond);

// As many cells as the run's bodies, stamped without tests at random anchors: 300 x 600 x 3 m boxes.
void BM_PlainStampingOfAsManyCells(benchmark::State& state) {
    shared::Ptr<IntProperty> facies = IntProperty::createByCellSize(kPhaseCells);
    const int target = kPhaseCells.i * kPhaseCells.j * kPhaseCells.k / 5;
    const RandomSeedSetter seed(5);
    for (auto _ : state) {
        int written = 0;
        while (written < target) {
            const int i0 = rnd::getUniformInt(0, kPhaseCells.i - 6), j0 = rnd::getUniformInt(0, kPhaseCells.j - 12);
            const int k0 = rnd::getUniformInt(0, kPhaseCells.k - 3);
            for (int i = i0; i < i0 + 6; ++i)
                for (int j = j0; j < j0 + 12; ++j)
                    for (int k = k0; k < k0 + 3; ++k) {
                        facies->setIntAt(Index3(i, j, k), 1);
                        ++written;
                    }
        }
        benchmark::DoNotOptimize(written);
    }
}
BENCHMARK(BM_PlainStampingOfAsManyCells)->Unit(benchmark::kMillisecond);

// Outside attempts alone on an empty zone of n x n x nk cells (50 m, 1 m), never stopping.
void BM_OutsideAttempts(benchmark::State& state) {
    const Index3 cells(int(state.range(0)), int(state.range(0)), int(state.range(1)));
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(cells, Vertex3(50, 50, 1));
    shared::Ptr<IntProperty> facies = IntProperty::createByCellSize(cells);
    shared::Ptr<DefGrid3> stamp = DefGrid3::create(cells);
    shared::Ptr<RegValGrid2> centres = RegValGrid2::create(
        Index2(cells.i, cells.j), Window2(Vertex2(25, 25), Vertex2(cells.i * 50.0 - 25, cells.j * 50.0 - 25)), Angle());
    shared::Ptr<FaciesBodyStyle> style = makeBenchBoxStyle();
    shared::Ptr<FaciesObjectAlg> alg = FaciesObjectAlg::create();
    const std::unique_ptr<FaciesObject> object(style->createFaciesObject());
    FaciesHelper helper(grid.get(), PropertyFilter());
    helper.faciesProperty = facies.get();
    helper.faciesCode = 1;
    helper.cellLimit = Windex3{Index3(0, 0, 0), Index3(cells.i - 1, cells.j - 1, cells.k - 1)};
    helper.cellSize = Vertex3(50, 50, 1);
    helper.cellCenters = centres.get();
    helper.stampGrid = stamp.get();
    FaciesStatus status;
    const RandomSeedSetter seed(9);
    int64_t attempts = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            FaciesObjectAlgTestAccess::insertOutside(*alg, style.get(), helper, status, object.get()));
        ++attempts;
    }
    state.counters["attempts/s"] = benchmark::Counter(double(attempts), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OutsideAttempts)->Args({50, 20})->Args({400, 100})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

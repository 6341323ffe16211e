// Cost of the object-modelling building blocks:
// - the cell writers (setCodeAt with body, azimuth, intra and age outputs) over a 200 x 200 x 50 zone against
//   plain stores of the same values into the same properties;
// - the age grid of 20 surfaces from 30 wells on 200 x 200 columns: a fresh elimination per column (as built)
//   against one recorded elimination per surface replayed per column (bit-identical weights, see the tests);
// - the fairway test on 500 x 500 columns, width 20 cells: the band-only scan (as built) against a scan of the
//   whole box in the same order (the answers for one seed are checked to agree);
// - building the intervals of 100,000 well records.
#include "celloria/facies/AdaptiveChannel.h"
#include "celloria/facies/FaciesHelper.h"
#include "celloria/facies/FaciesIntervals.h"
#include "celloria/facies/FaciesObjectAlg.h"
#include "celloria/facies/FaciesStatus.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/grid3d/RegValGrid3.h"
#include "host/math/Random.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Points3.h"
#include "tests/fixtures/GridFixtures.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// The bench's access to the private age-grid builder.
struct FaciesObjectAlgTestAccess {
    static bool makeSurfaces(FaciesObjectAlg& alg, const FaciesHelper& helper, FaciesStatus& status,
                             const FaciesIntervals& intervals, Points3* points, FloatVector& ages) {
        // Forwards with a null first argument.
        return alg.makeSurfaces(nullptr, helper, status, intervals, points, ages);
    }
};

namespace {

// 200 x 200 x 50 cells: two million writes per pass.
const Index3 kWriterCells(200, 200, 50);

struct WriterBenchState {
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(kWriterCells, Vertex3(10, 10, 1));
    shared::Ptr<IntProperty> facies = IntProperty::createByCellSize(kWriterCells);
    shared::Ptr<IntProperty> body = IntProperty::createByCellSize(kWriterCells);
    shared::Ptr<FloatProperty> azimuth = FloatProperty::createByCellSize(kWriterCells);
    shared::Ptr<FloatProperty> intra = FloatProperty::createByCellSize(kWriterCells);
    FaciesStatus status;
    // The status points at this index, and the plain-store bench writes the same value into the
    // body property.
    int bodyIndex = 3;
    FaciesHelper helper{grid.get(), PropertyFilter()};
    WriterBenchState() {
        status.setIndexInBodyProperty(&bodyIndex);
        helper.status = &status;
        helper.faciesProperty = facies.get();
        helper.bodyIntProperty = body.get();
        helper.azimuthProperty = azimuth.get();
        helper.intraProperty = intra.get();
        helper.faciesCode = 1;
        helper.leveeCode = 2;
    }
};

void BM_SetCodeAtZone(benchmark::State& state) {
    WriterBenchState s;
    int age = 1000000;
    for (auto _ : state) {
        // The age starts at 1,000,000 and drops by one each pass.
        --age;  // younger each pass, so every cell is written again
        for (int k = 0; k < kWriterCells.k; ++k)
            for (int j = 0; j < kWriterCells.j; ++j)
                for (int i = 0; i < kWriterCells.i; ++i) s.helper.setCodeAt(Index3(i, j, k), 1, 45.0, 0, 0, 49, age);
        benchmark::ClobberMemory();
    }
    // Each pass counts 2,000,000 items.
    state.SetItemsProcessed(state.iterations() * kWriterCells.i * kWriterCells.j * kWriterCells.k);
}
BENCHMARK(BM_SetCodeAtZone)->Unit(benchmark::kMillisecond);

void BM_PlainStoresZone(benchmark::State& state) {
    WriterBenchState s;
    int age = 1000000;
    for (auto _ : state) {
        --age;
        for (int k = 0; k < kWriterCells.k; ++k)
            for (int j = 0; j < kWriterCells.j; ++j)
                for (int i = 0; i < kWriterCells.i; ++i) {
                    // The flat index runs i fastest, then j, then k. For example, cell (1, 2, 3)
                    // maps to (200 * 3 + 2) * 200 + 1 = 120401.
                    const int n = (kWriterCells.j * k + j) * kWriterCells.i + i;
                    s.facies->setIntAt(n, 1);
                    s.body->setIntAt(n, s.bodyIndex);
                    s.azimuth->setFloatAt(n, 45.0f);
                    // Position within the 50 layers: layer 0 gives 0.01 and layer 49 gives 0.99.
                    s.intra->setFloatAt(n, (0.5f + k) / 50.0f);
                    s.helper.ageProperty->setFloatAt(n, float(age));
                }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWriterCells.i * kWriterCells.j * kWriterCells.k);
}
BENCHMARK(BM_PlainStoresZone)->Unit(benchmark::kMillisecond);

// 30 wells and 20 surfaces on 200 x 200 columns.
struct SurfaceBenchState {
    // Sixty layers, enough for the deepest surface, which lies at 57..59.
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(Index3(200, 200, 60), Vertex3(10, 10, 1));
    shared::Ptr<FaciesObjectAlg> alg = FaciesObjectAlg::create();
    FaciesHelper helper{grid.get(), PropertyFilter()};
    FaciesStatus status;
    FaciesIntervals intervals;
    shared::Ptr<Points3> points = Points3::create();
    FloatVector ages;
    SurfaceBenchState() {
        alg->setPillarGrid(grid.get(), nullptr);
        helper.cellLimit = Windex3{Index3(0, 0, 0), Index3(199, 199, 59)};
        // Seeded with 7, so every construction places the same wells and depths.
        RandomSeedSetter seed(7);
        std::vector<Vertex2> wells;
        for (int w = 0; w < 30; ++w)
            wells.emplace_back(std::floor(rnd::getUniformDouble(0, 200)), std::floor(rnd::getUniformDouble(0, 200)));
        for (int s = 0; s < 20; ++s) {
            for (const Vertex2& well : wells)
                points->push_back(Vertex3(well.x, well.y, 3 * s + std::floor(rnd::getUniformDouble(0, 3))));
            ages.push_back(3.0f * s + 1.0f);
        }
    }
};

void BM_MakeSurfaces(benchmark::State& state) {
    SurfaceBenchState s;
    for (auto _ : state) {
        // makeSurfaces takes the ages by reference, so each pass gets a fresh copy.
        FloatVector ages = s.ages;
        FaciesObjectAlgTestAccess::makeSurfaces(*s.alg, s.helper, s.status, s.intervals, s.points.get(), ages);
        benchmark::DoNotOptimize(s.alg->getAgeGrid());
    }
}
BENCHMARK(BM_MakeSurfaces)->Unit(benchmark::kMillisecond);

const Index3 kFairwayCells(500, 500, 1);

struct FairwayBenchState {
    // fairwayWholeBox reads only helper.cellLimit and the property, and both span 500 x 500. The 2
    // x 2 grid only builds the helper.
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(Index3(2, 2, 1), Vertex3(10, 10, 1));
    shared::Ptr<FloatProperty> property = FloatProperty::createByCellSize(kFairwayCells);
    FaciesHelper helper{grid.get(), PropertyFilter()};
    FairwayBenchState() {
        // Values cycle through n % 97 divided by 96, so they lie in 0..1.
        for (int n = 0; n < kFairwayCells.i * kFairwayCells.j; ++n) property->setFloatAt(n, float(n % 97) / 96.0f);
        helper.cellLimit = Windex3{Index3(0, 0, 0), Index3(kFairwayCells.i - 1, kFairwayCells.j - 1, 0)};
    }
};

// The whole-box scan in the same order as the band-only scan.
bool fairwayWholeBox(const FaciesHelper& helper, const FloatProperty* property, const Index2& column,
                     const Angle& direction, double width) {
    // d0 is the column's coordinate across the direction. A cell belongs to the band when its own
    // coordinate differs from d0 by at most width / 2. For example, at angle 0, cs = 1 and sn = 0,
    // so the band is every i within 10 of column.i.
    const double cs = std::cos(direction.getRadians()), sn = std::sin(direction.getRadians());
    const double d0 = column.i * cs - column.j * sn;
    double sum = 0.0;
    int count = 0;
    for (int i = helper.cellLimit.lo.i; i <= helper.cellLimit.hi.i; ++i)
        for (int j = helper.cellLimit.lo.j; j <= helper.cellLimit.hi.j; ++j) {
            // Written as a negated <=, so a NaN distance also skips the cell.
            if (!(std::fabs(d0 - (i * cs - j * sn)) <= width / 2.0)) continue;
            const float value = property->getFloatAt(Index3(i, j, 0));
            if (!isDef(value) || value < 0.0f) continue;
            sum += value;
            ++count;
        }
    // An empty band returns true without drawing, so the generator is not advanced.
    if (count == 0) return true;
    // One uniform draw per call, accepting with probability equal to the band's mean value.
    return rnd::getUniformDouble(0.0, 1.0) <= sum / count;
}

// 0.6 in the MATH angle convention.
const Angle kFairwayDirection(0.6, Angle::MATH);

void BM_FairwayBandScan(benchmark::State& state) {
    FairwayBenchState s;
    {
        // Both scans must give the same answers for one seed.
        std::vector<bool> band, whole;
        {
            RandomSeedSetter seed(5);
            // Fifty columns at (9c, 7c), up to (441, 343). Each scan is reseeded with 5, so equal
            // answers need both scans to draw in the same cases.
            for (int c = 0; c < 50; ++c)
                band.push_back(s.helper.isHorizontallyOkFairway(nullptr, s.property.get(), 0, Index2(c * 9, c * 7),
                                                                kFairwayDirection, 20));
        }
        {
            RandomSeedSetter seed(5);
            for (int c = 0; c < 50; ++c)
                whole.push_back(
                    fairwayWholeBox(s.helper, s.property.get(), Index2(c * 9, c * 7), kFairwayDirection, 20));
        }
        // A disagreement marks the benchmark as failed instead of timing it.
        if (band != whole) state.SkipWithError("band and whole-box scans disagree");
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(
            s.helper.isHorizontallyOkFairway(nullptr, s.property.get(), 0, Index2(250, 250), kFairwayDirection, 20));
}
BENCHMARK(BM_FairwayBandScan)->Unit(benchmark::kMicrosecond);

void BM_FairwayWholeBoxScan(benchmark::State& state) {
    FairwayBenchState s;
    for (auto _ : state)
        benchmark::DoNotOptimize(fairwayWholeBox(s.helper, s.property.get(), Index2(250, 250), kFairwayDirection, 20));
}
BENCHMARK(BM_FairwayWholeBoxScan)->Unit(benchmark::kMicrosecond);

void BM_BuildIntervals100k(benchmark::State& state) {
    Cell3InfoArray records;
    // 1,000 wells of 100 layers each, with well w in column (w % 100, w / 100). Each run of ten
    // layers gives six 1s, two 2s and two 3s.
    for (int w = 0; w < 1000; ++w)
        for (int k = 0; k < 100; ++k) {
            Cell3Info r;
            r.setCell(Index3(w % 100, w / 100, k));
            r.setCenter(Vertex3(w % 100 * 10.0, w / 100 * 10.0, -k));
            r.setValue(k % 10 < 6 ? 1 : (k % 10 < 8 ? 2 : 3));
            r.setWellIndex(w);
            records.push_back(r);
        }
    FaciesIntervals intervals;
    for (auto _ : state) benchmark::DoNotOptimize(intervals.build(1, 2, records, nullptr, 4, nullptr));
    // Items are counted as 100,000 records per pass.
    state.SetItemsProcessed(state.iterations() * records.getSize());
}
BENCHMARK(BM_BuildIntervals100k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

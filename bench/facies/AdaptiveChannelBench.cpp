// Cost of the adaptive channels:
// - one channel on 100 x 100 columns through modelOneAdaptiveChannel (control points, in-process completion,
//   the stand-in sgsim run, writing) against the external simulation alone (executeAdaptive: files, program,
//   reading back) on the same grid and points; the difference is the library's own share;
// - the in-process completion (singleSgsim through assignBySgsim) of 10, 20 and 40 unknown control points: a
//   full kriging system per point, so the cost grows as n^4.
#include "bench/QuietSink.h"
#include "celloria/facies/AdaptiveChannel.h"
#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/facies/FaciesHelper.h"
#include "celloria/facies/FaciesObjectAlg.h"
#include "celloria/facies/FaciesStatus.h"
#include "celloria/geostat/GeoEASKit.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Random.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Points3.h"
#include "host/util/ApplicationFolder.h"
#include "host/util/Messages.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/WorkFolder.h"

#include <benchmark/benchmark.h>


// The bench's access to the private channel writer.
struct FaciesObjectAlgTestAccess {
    // Forwards every argument unchanged to the private modelOneAdaptiveChannel. Seed is taken by
    // reference and points and channel are mutable, so a caller that wants repeatable passes has
    // to supply fresh copies each time.
    static bool modelOne(FaciesObjectAlg& alg, const FaciesBodyStyle* style, const FaciesHelper& helper,
                         FaciesStatus& status, int& seed, Points3* points, IntVector& levees,
                         fluvial::AdaptiveChannel& channel, FloatVector& ages, float age) {
        return alg.modelOneAdaptiveChannel(style, helper, status, seed, points, levees, channel, ages, age);
    }
};

namespace {

// The grid size shared by the state: 100 x 100 columns and 20 layers. The helper's cellLimit below
// must end at one less in each direction, (99, 99, 19).
const Index3 kAdaptiveBenchCells(100, 100, 20);

// Puts the same value in all three slots of a constant distribution, so the style parameter has no
// spread between passes.
void setAdaptiveBenchConstant(DistValue& dist, double value) {
    dist.set(mathEnums::DIST_CONSTANT, value, value, value);
}

// The members are built in declaration order. The grid therefore exists before the helper's
// initializer calls grid.get(), and the style exists before the constructor fills it in.
struct AdaptiveBenchState {
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(kAdaptiveBenchCells, Vertex3(50, 50, 2));
    shared::Ptr<IntProperty> facies = IntProperty::createByCellSize(kAdaptiveBenchCells);
    shared::Ptr<FaciesBodyStyle> style = FaciesBodyStyle::create(geoEnums::BODY_ADAPTIVE_CHANNEL);
    shared::Ptr<FaciesObjectAlg> alg = FaciesObjectAlg::create();
    FaciesStatus status;
    FaciesHelper helper{grid.get(), PropertyFilter()};
    FloatVector ages;
    fluvial::AdaptiveChannel channel;

    // The helper and the style are completed before channel.initialize, so the channel is set up
    // from the finished helper, style and grid.
    AdaptiveBenchState() {
        helper.status = &status;
        helper.faciesProperty = facies.get();
        helper.faciesCode = 3;
        // Inclusive bounds that cover the whole grid: 100 x 100 x 20 cells give a high corner of
        // (99, 99, 19).
        helper.cellLimit = Windex3{Index3(0, 0, 0), Index3(99, 99, 19)};
        helper.cellSize = Vertex3(50, 50, 2);
        setAdaptiveBenchConstant(style->getDirection(), 30);
        setAdaptiveBenchConstant(style->getAmplitude(), 500);
        setAdaptiveBenchConstant(style->getWaveLength(), 1500);
        setAdaptiveBenchConstant(style->getWidth(), 150);
        setAdaptiveBenchConstant(style->getThickness(), 6);
        setAdaptiveBenchConstant(style->getSinuosity(), 0.5);
        channel.initialize(style.get(), helper, grid.get());
        channel.setCenterFromProj(30, 5);
    }
    // Each call makes its own generator seeded with 7, so the same arguments always give the same
    // points. Columns are drawn in 0..99. The first `known` points get z 2.0 and the rest get
    // -1.0. For example, points(3, 7) gives 10 points, of which only the first three have z 2.0.
    shared::Ptr<Points3> points(int known, int unknown) const {
        shared::Ptr<Points3> p = Points3::create();
        rnd::Generator draws(7);
        for (int n = 0; n < known + unknown; ++n)
            p->push_back(Vertex3(draws.getUniformInt(0, 99), draws.getUniformInt(0, 99), n < known ? 2.0 : -1.0));
        return p;
    }
};

void BM_AdaptiveOneChannel(benchmark::State& state) {
    bench::QuietSink sink;
    ms::ScopedSink scope(sink);
    // The application folder and the GeoEASKit temp directory are process-wide settings. They are
    // set here and cleared after the loop, while the WorkFolder is still alive, so later
    // benchmarks do not inherit them.
    sys::setApplicationFolder(CString(BUILD_DIR));
    WorkFolder temp;
    GeoEASKit::setTempDir(CString(temp.path().string()));
    AdaptiveBenchState s;
    // Ten control points: three known and seven to be completed.
    const shared::Ptr<Points3> control = s.points(3, 7);
    // Each pass copies the control points and the channel and resets the seed to 5, because
    // modelOne may change all three; every pass therefore starts from the same inputs.
    for (auto _ : state) {
        shared::Ptr<Points3> points = Points3::create();
        for (int n = 0; n < control->getSize(); ++n) points->push_back(control->getAt(n));
        // One levee flag per point, all zero.
        IntVector levees(points->getSize(), 0);
        int seed = 5;
        fluvial::AdaptiveChannel channel = s.channel;
        if (!FaciesObjectAlgTestAccess::modelOne(*s.alg, s.style.get(), s.helper, s.status, seed, points.get(), levees,
                                                 channel, s.ages, 5)) {
            // Reports the failure and leaves the loop at once, so a failing setup does not keep
            // being timed.
            state.SkipWithError("the channel failed");
            break;
        }
    }
    GeoEASKit::setTempDir(CString());
    sys::setApplicationFolder(CString());
}
BENCHMARK(BM_AdaptiveOneChannel)->Unit(benchmark::kMillisecond);

void BM_AdaptiveSgsimRunAlone(benchmark::State& state) {
    bench::QuietSink sink;
    ms::ScopedSink scope(sink);
    sys::setApplicationFolder(CString(BUILD_DIR));
    WorkFolder temp;
    GeoEASKit::setTempDir(CString(temp.path().string()));
    AdaptiveBenchState s;
    // Ten known points and no unknown ones, so the external run gets only fixed control points.
    const shared::Ptr<Points3> control = s.points(10, 0);
    shared::Ptr<Interpolate3Style> settings = Interpolate3Style::create();
    int seed = 5;
    // Prepared once, outside timing, with the same seed and settings that every timed run then
    // reuses. The seed is passed by reference, so the loop sees whatever value this call leaves in
    // it.
    s.channel.calculateAdaptive(seed, settings.get());
    for (auto _ : state) {
        // A fresh 101 x 101 field for each run, spanning 0..100, which gives a node spacing of 1.
        shared::Ptr<RegValGrid2> field =
            RegValGrid2::create(Index2(101, 101), Window2(Vertex2(0, 0), Vertex2(100, 100)), Angle());
        if (!s.channel.executeAdaptive(s.helper, s.status, seed, settings.get(), control.get(), field.get())) {
            state.SkipWithError("the run failed");
            break;
        }
    }
    GeoEASKit::setTempDir(CString());
    sys::setApplicationFolder(CString());
}
BENCHMARK(BM_AdaptiveSgsimRunAlone)->Unit(benchmark::kMillisecond);

// No sink and no folders are set: assignBySgsim runs entirely in-process.
void BM_AdaptiveSingleSgsim(benchmark::State& state) {
    AdaptiveBenchState s;
    // Two known points plus state.range(0) unknown ones, giving 12, 22 and 42 points in all.
    const shared::Ptr<Points3> control = s.points(2, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        shared::Ptr<Points3> points = Points3::create();
        for (int n = 0; n < control->getSize(); ++n) {
            Vertex3 p = control->getAt(n);
            // Unknown points (z -1) are marked UNDEF_DOUBLE so the call knows which to fill. Known
            // points keep 2.0. The points are rebuilt on each pass because the previous pass may
            // have filled them.
            if (p.z < 0) p.z = UNDEF_DOUBLE;
            points->push_back(p);
        }
        int seed = 1;
        // The seed is reset to 1 on each pass, and no settings are passed.
        benchmark::DoNotOptimize(s.channel.assignBySgsim(s.helper, s.status, seed, nullptr, points.get()));
    }
}
BENCHMARK(BM_AdaptiveSingleSgsim)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();

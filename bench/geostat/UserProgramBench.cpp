// The user-program method's round trip on a 2,000,000-cell zone (200 x 100 x 100) with a program that copies
// its input to its output ("cp"), against writing and reading the same files with the kit alone.
//
// Counters: ratio is the round trip over the files alone; files_s the writing and reading alone.
#include "bench/QuietSink.h"
#include "celloria/geostat/GeoEASKit.h"
#include "celloria/geostat/UsersModAlg.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/properties/FloatProperty.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/ApplicationFolder.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/WorkFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// 200 × 100 × 100 = 2,000,000 cells. The k extent of 100 also bounds the zone used below, layers 0
// to 99.
const Index3 kUserBenchCells(200, 100, 100);

using UserBenchClock = std::chrono::steady_clock;
// Returns the seconds elapsed since start on the steady clock. Each call's result is added to a
// running total across iterations.
double userBenchSeconds(UserBenchClock::time_point start) {
    return std::chrono::duration<double>(UserBenchClock::now() - start).count();
}

void BM_UserProgramRoundTrip(benchmark::State& state) {
    bench::QuietSink sink;
    ms::ScopedSink scope(sink);
    // Two scratch folders are used. app becomes the application folder, and settingsFolder is the
    // directory the user-program settings point at.
    WorkFolder app;
    WorkFolder settingsFolder;
    sys::setApplicationFolder(CString(app.path().string().c_str()));
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(kUserBenchCells, Vertex3(50.0, 50.0, 1.0));
    shared::Ptr<FloatProperty> input = FloatProperty::createByCellSize(kUserBenchCells);
    shared::Ptr<FloatProperty> output = FloatProperty::createByCellSize(kUserBenchCells);
    // Fills each cell with 0.001 × (n mod 1000), so the written file is not constant. For example,
    // cell 1234 gets 0.234.
    for (int n = 0; n < input->getNoCells(); ++n) input->setFloatAt(n, 0.001f * float(n % 1000));
    shared::Ptr<UsersModAlg> alg = UsersModAlg::create();
    alg->setPillarGrid(grid.get(), nullptr);
    alg->setNewProperty(output.get());
    alg->setOldProperty(input.get());
    // Covers every layer, 0 through k − 1 = 99, so the zone spans the whole grid.
    alg->setZone(0, kUserBenchCells.k - 1, false);
    alg->setExtZoneName("Z");
    shared::Ptr<Interpolate3Style> settings = Interpolate3Style::create();
    DsUser& user = settings->getUser();
    user.setDir(CString(settingsFolder.path().string().c_str()));
    user.useInput(true);
    user.useUpscaled(false);
    user.setInput("in.dat");
    user.useExe(true);
    // With cp and the arguments "in.dat out.dat", out.dat is a byte copy of in.dat. The read-back
    // therefore sees exactly what was written, and the extra cost is the method's own handling
    // plus the process launch.
    user.setExe("cp");
    user.setArgs("in.dat out.dat");
    user.useOutput(true);
    user.setOutput("out.dat");
    double roundTrip = 0.0, filesAlone = 0.0;
    for (auto _ : state) {
        UserBenchClock::time_point start = UserBenchClock::now();
        // On failure, the first message the quiet sink caught becomes the skip reason, and the
        // loop stops. The counters below are then set only if some file time was already recorded.
        if (!alg->execute(*settings)) {
            state.SkipWithError(sink.first().c_str());
            break;
        }
        roundTrip += userBenchSeconds(start);
        {
            WorkFolder alone;
            // A fresh folder per iteration holds the baseline's files. Only the save/load pair is
            // timed, not the kit's construction.
            GeoEASKit kit(grid.get(), nullptr, "Z", 0, kUserBenchCells.k - 1);
            kit.setWorkingDirectory(CString(alone.path().string().c_str()));
            start = UserBenchClock::now();
            kit.saveProperty(CString("in.dat"), input.get(), false);
            // Reads back the file just saved, into output, so both runs write and read the same
            // data.
            kit.loadProperty(CString("in.dat"), output.get(), true);
            filesAlone += userBenchSeconds(start);
        }
        // Empties the settings folder so that the next execute starts without the previous run's
        // in.dat and out.dat.
        for (const auto& entry : fs::directory_iterator(settingsFolder.path())) fs::remove_all(entry.path());
    }
    const double n = static_cast<double>(state.iterations());
    // Guards against division by zero when the loop stopped before any timing.
    if (n > 0 && filesAlone > 0.0) {
        // Round trip over files alone. For example, 6 s against 4 s gives 1.5.
        state.counters["ratio"] = roundTrip / filesAlone;
        state.counters["files_s"] = filesAlone / n;
    }
    // Clears the application folder before the app scratch folder goes out of scope.
    sys::setApplicationFolder(CString());
}

}  // namespace

BENCHMARK(BM_UserProgramRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();

// One structural uncertainty run on a 500 x 500 surface with 50 control points against the stand-in sgsim alone
// on the same parameter file. The run's steps are timed apart on the same data: the files (control points,
// keyout, parameter file), the read-back of the program's result and the ties to the control points.
//
// Counters: ratio is the whole run over the program alone (goal: under 1.3); files_ms, readback_ms and ties_ms
// are the library's steps, sgsim_s the program alone.
#include "bench/QuietSink.h"
#include "celloria/geostat/GeoEASKit.h"
#include "celloria/geostat/GsLibStrings.h"
#include "celloria/geostat/SgSimAlg.h"
#include "celloria/geostat/UncertaintyAlg.h"
#include "host/grid2d/FactorStyle.h"
#include "host/grid2d/PosGrid2.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/grid2d/UncertaintyStyle.h"
#include "host/math/Random.h"
#include "host/shapes/Points3.h"
#include "host/util/ApplicationFolder.h"
#include "host/util/Files.h"
#include "tests/fixtures/WorkFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

const Index2 kBenchNodes(500, 500);
constexpr double kBenchStep = 25.0;

using BenchClock = std::chrono::steady_clock;
double secondsFrom(BenchClock::time_point start) {
    return std::chrono::duration<double>(BenchClock::now() - start).count();
}

fs::path findRunFile(const fs::path& folder, const std::string& name) {
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename() == name) return entry.path();
    return {};
}

void BM_UncertaintyRunAgainstSgsimAlone(benchmark::State& state) {
    bench::QuietSink sink;
    ms::ScopedSink scope(sink);
    sys::setApplicationFolder(CString(BUILD_DIR));
    WorkFolder temp;
    ::setenv("TMPDIR", temp.path().c_str(), 1);
    shared::Ptr<UncertaintyStyle> style = UncertaintyStyle::create();
    style->getSeed().getSeed().set(11);
    style->getVariogram().setRange(Vertex3(2000.0, 2000.0, 0.0));
    style->useAbsoluteMinimum(true);
    style->useAbsoluteMaximum(true);
    style->getMinimum().set(-3.0);
    style->getMaximum().set(3.0);
    shared::Ptr<Points3> points = Points3::create();
    rnd::Generator draws(3);
    for (int n = 0; n < 50; ++n)
        points->push_back(Vertex3(kBenchStep * draws.getUniformInt(0, kBenchNodes.i - 1),
                                  kBenchStep * draws.getUniformInt(0, kBenchNodes.j - 1), 100.0 + n));
    shared::Ptr<DoubleStyle> factor = DoubleStyle::create(2.0);
    double whole = 0.0, program = 0.0, files = 0.0, readback = 0.0, ties = 0.0;
    for (auto _ : state) {
        shared::Ptr<PosGrid2> surface = PosGrid2::create(kBenchNodes, Vertex2(0.0, 0.0), kBenchStep, kBenchStep);
        BenchClock::time_point start = BenchClock::now();
        if (!PosGrid2UncertaintyAlg::adjustUncertainty(style.get(), factor.get(), surface.get(), points.get(), 0)) {
            state.SkipWithError(sink.first().c_str());
            break;
        }
        whole += secondsFrom(start);

        // The program alone on the parameter file the run left.
        const fs::path par = findRunFile(temp.path(), "Sgsim_Surface.par");
        const CString folder(par.parent_path().string().c_str());
        start = BenchClock::now();
        bool started = false;
        sys::runProcess(CString(), CString((std::string(BUILD_DIR) + "/GsLib/sgsim.exe Sgsim_Surface.par").c_str()),
                        true, false, &started, folder);
        program += secondsFrom(start);

        // The library's steps on the same data.
        shared::Ptr<RegValGrid2> field = RegValGrid2::create(
            kBenchNodes, Window2(Vertex2(0.0, 0.0), Vertex2(kBenchStep * 499, kBenchStep * 499)), Angle::null());
        GeoEASKit kit(static_cast<PillarGrid2*>(nullptr), nullptr, "Surface", 0, 0);
        kit.setWorkingDirectory(folder);
        start = BenchClock::now();
        bool any = false;
        kit.savePoints(CString("bench_well.dat"), points.get(), *field);
        kit.saveKeyout(CString("bench_keyout.dat"), field.get(), &any);
        files += secondsFrom(start);
        start = BenchClock::now();
        kit.loadSurface(CString("Sgsim_Surface_result.out"), field.get(), nullptr, false);
        readback += secondsFrom(start);
        start = BenchClock::now();
        field->adjustInsideRadius(points.get(), 3.4028234663852886e38);
        surface->adjustInsideRadius(points.get(), 3.4028234663852886e38);
        ties += secondsFrom(start);
        fs::remove_all(par.parent_path());
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && program > 0.0) {
        state.counters["ratio"] = whole / program;
        state.counters["sgsim_s"] = program / n;
        state.counters["files_ms"] = 1e3 * files / n;
        state.counters["readback_ms"] = 1e3 * readback / n;
        state.counters["ties_ms"] = 1e3 * ties / n;
    }
    sys::setApplicationFolder(CString());
}

}  // namespace

BENCHMARK(BM_UncertaintyRunAgainstSgsimAlone)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();

// The command-line host's workflow on the demo project end to end (reading, log upscaling, each zone's
// modelling, writing results, report and archive), with the engines as the stand-alone programs of the build
// (the demo's default) or in process (the marker file in the application folder). Outputs go to a work folder.
//
// Counters: total_ms and one <step>_ms per step of the run, each the best of the iterations (other work on the
// machine only adds time). The modelling runs OpenMP loops: pin it, e.g. taskset -c 2-7.
#include <benchmark/benchmark.h>

#include "bench/QuietSink.h"
#include "celloria/modelling/BasePropModAlg.h"
#include "host/util/ApplicationFolder.h"
#include "programs/celloria-host/HostWorkflow.h"
#include "tests/fixtures/WorkFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// "modelling Facies, zone Upper" -> "modelling_Facies_zone_Upper_ms"
std::string demoCounterName(const std::string& step) {
    std::string name;
    for (char c : step) {
        if (c == ',') continue;
        name += c == ' ' ? '_' : c;
    }
    return name + "_ms";
}

void BM_HostDemo(benchmark::State& state) {
    const bool inProcess = state.range(0) == 1;
    WorkFolder work;
    if (inProcess) std::ofstream(work.path() / "use_geostat_dll.lock") << "";
    sys::setApplicationFolder(CString((inProcess ? work.path() : fs::path(CELLORIA_BUILD_DIR)).string().c_str()));
    BasePropModAlg::resetGeostatDllAnswerForTesting();

    hostrun::RunOptions options;
    options.project = CELLORIA_DEMO_DIR;
    options.output = work.path() / "output";
    bench::QuietSink sink;
    ms::ScopedSink scoped(sink);
    std::map<std::string, double> best;  // step -> seconds
    std::vector<std::string> order;
    double bestTotal = 1e300;
    for (auto _ : state) {
        std::vector<hostrun::StepTime> times;
        if (!hostrun::runProject(options, nullptr, nullptr, &times)) {
            state.SkipWithError(("the demo failed: " + sink.first()).c_str());
            break;
        }
        double total = 0;
        for (const hostrun::StepTime& t : times) {
            total += t.seconds;
            if (!best.count(t.step)) {
                order.push_back(t.step);
                best[t.step] = t.seconds;
            }
            best[t.step] = std::min(best[t.step], t.seconds);
        }
        bestTotal = std::min(bestTotal, total);
    }
    if (!order.empty()) state.counters["total_ms"] = 1e3 * bestTotal;
    for (const std::string& step : order) state.counters[demoCounterName(step)] = 1e3 * best[step];
    sys::setApplicationFolder(CString());
    BasePropModAlg::resetGeostatDllAnswerForTesting();
}
BENCHMARK(BM_HostDemo)->ArgName("in_process")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();

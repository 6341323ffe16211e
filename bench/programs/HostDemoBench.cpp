// The command-line host's workflow on the demo project end to end (reading, log upscaling, each zone's
// modelling, writing results, report and archive), with the engines as the stand-alone programs of the build
// (the demo's default) or in process (the marker file in the application folder). Outputs go to a work folder.
//
// Counters: total_ms and one <step>_ms per step of the run, each the best of the iterations (other work on the
// machine only adds time). The modelling runs OpenMP loops: pin it, e.g. taskset -c 2-7.
//
// BM_HostReadWrite runs the demo's wells and upscaling on a grid of 10^6 cells (the demo's field, finer, with dips
// and a fault so that the corner depths vary as a real grid's do) with quick models (inverse distance), to set the
// write step (results.grdecl, the facies codes, archive and report) against the read step (project, grid and
// wells): reading_ms, writing_ms and write_per_read. CELLORIA_KEEP_PROJECT, when set, names a folder where the
// generated project is left, to run the program on it by hand.
#include <benchmark/benchmark.h>

#include "bench/QuietSink.h"
#include "celloria/modelling/BasePropModAlg.h"
#include "host/util/ApplicationFolder.h"
#include "programs/celloria-host/HostWorkflow.h"
#include "host/pillargrid/CornerPointFile.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/WorkFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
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

// The demo's wells and upscaling on a grid of the demo field's extent with `cells` cells (two zones of half the
// layers each), facies by inverse distance and porosity and permeability per facies by inverse distance, in
// `folder`.
void writeReadWriteProject(const fs::path& folder, const Index3& cells) {
    const fs::path demo = CELLORIA_DEMO_DIR;
    fs::copy(demo / "wells", folder / "wells", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fixtures::GridSpec spec;
    spec.cells = cells;
    spec.cellSize = Vertex3(3000.0 / cells.i, 2000.0 / cells.j, 110.0 / cells.k);
    spec.origin = Vertex3(452000.0, 6780000.0, -1995.0);
    spec.dipI = -0.012;
    spec.dipJ = -0.007;
    spec.faultI = cells.i / 2;
    spec.faultThrow = 12.0;
    spec.zoneLayers = {cells.k / 2, cells.k - cells.k / 2};
    const shared::Ptr<PillarGrid2> grid = fixtures::makeGrid(spec);
    if (!CornerPointFile::write(CString((folder / "grid.grdecl").string().c_str()), *grid, nullptr, {}))
        throw std::runtime_error("the grid could not be written");

    std::string text = readWholeFile(demo / "project.json");
    const std::string upper = std::to_string(cells.k / 2);
    const std::string zones = R"("zones": [
    { "name": "Upper", "layers": [1, )" +
                              upper + R"(] },
    { "name": "Lower", "layers": [)" +
                              std::to_string(cells.k / 2 + 1) + ", " + std::to_string(cells.k) + R"(] }
  ])";
    const size_t zonesAt = text.find("\"zones\"");
    text.replace(zonesAt, text.find("\n  ]", zonesAt) + 4 - zonesAt, zones);
    const size_t models = text.find("\"models\"");
    text.erase(models, text.find("\"report\"") - models);
    const std::string perFacies = R"({ "method": 12, "facies": { "0": { "method": 7 }, "1": { "method": 7 } } })";
    text.insert(models, R"("models": [
    { "output": "Facies", "data": "FaciesWells", "zones": { "Upper": { "method": 7 }, "Lower": { "method": 7 } } },
    { "output": "Porosity", "keyword": "PORO", "data": "PorosityWells", "per_facies_of": "Facies",
      "zones": { "Upper": )" +
                            perFacies + R"(, "Lower": )" + perFacies + R"( } },
    { "output": "Permeability", "keyword": "PERMX", "data": "PermWells", "per_facies_of": "Facies",
      "zones": { "Upper": )" +
                            perFacies + R"(, "Lower": )" + perFacies + R"( } }
  ],
  )");
    std::ofstream(folder / "project.json") << text;
}

void BM_HostReadWrite(benchmark::State& state) {
    const int k = int(state.range(0));
    const Index3 cells(125, 100, k);  // 10^6 cells at k = 80
    WorkFolder work;
    const char* keep = std::getenv("CELLORIA_KEEP_PROJECT");
    const fs::path folder = keep ? fs::path(keep) : work.path() / "project";
    fs::create_directories(folder);
    sys::setApplicationFolder(CString(fs::path(CELLORIA_BUILD_DIR).string().c_str()));
    BasePropModAlg::resetGeostatDllAnswerForTesting();
    bench::QuietSink sink;
    ms::ScopedSink scoped(sink);
    writeReadWriteProject(folder, cells);

    hostrun::RunOptions options;
    options.project = folder;
    options.output = work.path() / "output";
    double reading = 1e300, writing = 1e300;
    for (auto _ : state) {
        std::vector<hostrun::StepTime> times;
        if (!hostrun::runProject(options, nullptr, nullptr, &times)) {
            state.SkipWithError(("the project failed: " + sink.first()).c_str());
            break;
        }
        for (const hostrun::StepTime& t : times) {
            if (t.step.rfind("reading", 0) == 0) reading = std::min(reading, t.seconds);
            if (t.step.rfind("writing", 0) == 0) writing = std::min(writing, t.seconds);
        }
    }
    state.counters["cells"] = double(cells.i) * cells.j * cells.k;
    state.counters["reading_ms"] = 1e3 * reading;
    state.counters["writing_ms"] = 1e3 * writing;
    state.counters["write_per_read"] = writing / reading;
    sys::setApplicationFolder(CString());
    BasePropModAlg::resetGeostatDllAnswerForTesting();
}
BENCHMARK(BM_HostReadWrite)->ArgName("layers")->Arg(8)->Arg(80)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

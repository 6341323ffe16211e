// The stand-alone programs against the engine they run on: kt3d (ordinary kriging from 1,000 data, ndmax 16)
// and sgsim (conditioned on the same data, ncnode 12, 3 multiple grids) on a 100 x 100 x 100 grid with a keyout
// file as the library writes it (every node kept). Each iteration times the engine call on the run's own
// parameters and data, then the program's whole run (parameter file, GeoEAS files, engine, result and debug
// files) called in-process. One thread, so run it pinned to one core (taskset -c 7).
//
// Counters: engine_ms and program_ms, each the best of the iterations (other work on the core only adds time);
// ratio = program_ms / engine_ms (goal: at most 1.2); outside_ms = program_ms - engine_ms.
#include <benchmark/benchmark.h>

#include "host/geostat/GeostatCore.h"
#include "host/math/Random.h"
#include "programs/gslib/GsLibProgram.h"
#include "tests/fixtures/WorkFolder.h"

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Qmk::Geostat::core;

namespace {

constexpr int kProgramGrid = 100;
constexpr int kProgramData = 1000;

// 1,000 data on random nodes of the grid, as the engine takes them; the programs read them from a GeoEAS file.
std::vector<Datum> programData() {
    std::vector<Datum> data;
    rnd::Generator g(1);
    for (int n = 0; n < kProgramData; ++n) {
        Datum d;
        d.x = g.getUniformInt(0, kProgramGrid - 1);
        d.y = g.getUniformInt(0, kProgramGrid - 1);
        d.z = g.getUniformInt(0, kProgramGrid - 1);
        d.value = g.getUnitDraw();
        d.node = static_cast<long long>((d.z * kProgramGrid + d.y) * kProgramGrid + d.x);
        d.layer = int(d.z);
        data.push_back(d);
    }
    return data;
}

// The keyout file the library writes with every run: here every node kept, one record per node.
void writeProgramKeyout(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "Keyout\n1\nValue\n";
    for (int n = 0; n < kProgramGrid * kProgramGrid * kProgramGrid; ++n) out << "1\n";
}

void writeProgramData(const std::string& path, const std::vector<Datum>& data) {
    std::ofstream out(path, std::ios::binary);
    out << "Data\n4\nx\ny\nz\nvalue\n";
    out.precision(17);
    for (const Datum& d : data) out << d.x << ' ' << d.y << ' ' << d.z << ' ' << d.value << '\n';
}

std::string gridLines() {
    std::ostringstream s;
    for (const char* axis : {"nx", "ny", "nz"}) s << kProgramGrid << " 0.0 1.0  -" << axis << "\n";
    return s.str();
}

std::string kt3dProgramParameters(const WorkFolder& f) {
    std::ostringstream s;
    s << "START OF PARAMETERS:\n"
      << f.file("data.dat") << "\n0 1 2 3 4 0 0\n-1e21 1e21\n0\nnofile\n1 2 0 3 0\n"
      << f.file("keyout.dat") << "\n0\n"
      << f.file("run.dbg") << "\n"
      << f.file("run.out") << "\n"
      << gridLines() << "1 1 1\n1 16\n0\n40.0 40.0 20.0\n0.0 0.0 0.0\n1 0.0 0.0 1.0 0.0\n0 0 0 0 0 0 0 0 0\n0\n"
      << "nofile\n1\n1 0.1\n1 0.9 0.0 0.0 0.0\n20.0 20.0 10.0\n";
    return s.str();
}

std::string sgsimProgramParameters(const WorkFolder& f) {
    std::ostringstream s;
    s << "START OF PARAMETERS:\n"
      << f.file("data.dat") << "\n1 2 3 4 0 0\n-1e21 1e21\n0\nnofile\n0\nnofile\n1 0\n0.0 1.0\n1 0.0\n1 1.0\n"
      << f.file("keyout.dat") << "\n0\n"
      << f.file("run.dbg") << "\n"
      << f.file("run.out") << "\n1\n"
      << gridLines() << "69069\n0 16\n12\n1\n1 3\n0\n10.0 10.0 5.0\n0.0 0.0 0.0\n101 101 101\n0\n0\nnofile\n1\n"
      << "1 0.1\n1 0.9 0.0 0.0 0.0\n10.0 10.0 5.0\n";
    return s.str();
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class Engine>
void programAgainstEngine(benchmark::State& state, gslib::Program program, const std::string& parameters,
                          const WorkFolder& folder, Engine engine) {
    omp_set_num_threads(1);
    const std::string parameterFile = folder.file("run.par");
    std::ofstream(parameterFile, std::ios::binary) << parameters;
    gslib::ParsedParams pp;
    std::string error;
    if (!gslib::parseParameterText(program, parameters, pp, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    RunInput input;
    input.grid.nx = input.grid.ny = input.grid.nz = kProgramGrid;
    input.data = programData();
    input.keyout.assign(input.grid.size(), 1);
    writeProgramData(pp.params.datafl, input.data);
    writeProgramKeyout(pp.params.keyoutfl);
    std::string name = gslib::programName(program);
    char* argv[] = {name.data(), const_cast<char*>(parameterFile.c_str()), nullptr};
    double engineSeconds = 1e300, programSeconds = 1e300;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!engine(pp.params, input, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const double e = secondsSince(start);
        start = std::chrono::steady_clock::now();
        if (gslib::runProgram(program, 2, argv) != 0) {
            state.SkipWithError("the program failed");
            return;
        }
        const double p = secondsSince(start);
        engineSeconds = std::min(engineSeconds, e);
        programSeconds = std::min(programSeconds, p);
        state.SetIterationTime(p);
    }
    state.counters["engine_ms"] = 1e3 * engineSeconds;
    state.counters["program_ms"] = 1e3 * programSeconds;
    state.counters["outside_ms"] = 1e3 * (programSeconds - engineSeconds);
    state.counters["ratio"] = programSeconds / engineSeconds;
}

void BM_Kt3dProgramAgainstEngine(benchmark::State& state) {
    WorkFolder folder;
    programAgainstEngine(state, gslib::Program::Kt3d, kt3dProgramParameters(folder), folder,
                         [](const Qmk::Geostat::GsLibParams& p, const RunInput& in, std::string& error) {
                             KrigingOutput out;
                             const bool ok = krigeGrid(p, in, false, out, error);
                             benchmark::DoNotOptimize(out.estimate.data());
                             return ok;
                         });
}

void BM_SgsimProgramAgainstEngine(benchmark::State& state) {
    WorkFolder folder;
    programAgainstEngine(state, gslib::Program::SgSim, sgsimProgramParameters(folder), folder,
                         [](const Qmk::Geostat::GsLibParams& p, const RunInput& in, std::string& error) {
                             SimulationOutput out;
                             const bool ok = simulateGaussian(p, in, false, out, error);
                             benchmark::DoNotOptimize(out.value.data());
                             return ok;
                         });
}

}  // namespace

BENCHMARK(BM_Kt3dProgramAgainstEngine)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_SgsimProgramAgainstEngine)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_MAIN();

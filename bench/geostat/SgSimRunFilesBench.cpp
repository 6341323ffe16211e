// The library's share of one external sequential Gaussian simulation run on a 100 x 100 x 100 zone
// (1,000,000 cells) with 25 vertical wells (2,500 conditioning cells): the run folder, the run set-up, the
// well, keyout and parameter files, the debug-file check, the result read back into the output property and
// the run files removed, everything the driver does around the program but the program itself. The result
// file is made once beforehand in the program's own form (title, count line, name line, one shortest
// round-trip text per cell) and put into each run's folder with the clock stopped.
//
// Counters: share_of_2_3s is the mean time per run over the 2.3 s that the classic program itself takes on
// such a zone (goal: at most 0.20); write_ms is the folder, set-up and files written, read_ms the debug check
// and the result read; the rest of a run is the removal of its files.
#include "bench/QuietSink.h"
#include "celloria/geostat/GeoEASKit.h"
#include "celloria/geostat/GsLibStrings.h"
#include "celloria/geostat/SgSimAlg.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/properties/FloatProperty.h"
#include "host/math/Random.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/Messages.h"
#include "host/util/Str.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/WorkFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const Index3 kCells(100, 100, 100);
constexpr int kCount = 100 * 100 * 100;
constexpr double kProgramSeconds = 2.3;

struct Run {
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(kCells, Vertex3(50.0, 50.0, 1.0));
    shared::Ptr<Interpolate3Style> style = Interpolate3Style::create();
    shared::Ptr<FloatProperty> output = FloatProperty::createByCellSize(kCells);
    Cell3InfoArray wells;
    WorkFolder source;
    std::string result = source.file("result.out");

    Run() {
        style->setMethod(static_cast<geoEnums::GlobalInterpType>(8));
        rnd::Generator draws(5);
        for (int w = 0; w < 25; ++w)
            for (int k = 0; k < kCells.k; ++k) {
                Cell3Info info;
                const Index3 cell(10 + 20 * (w % 5), 10 + 20 * (w / 5), k);
                info.setCell(cell);
                info.setCenter(grid->getCellCenter(cell));
                info.setValue(static_cast<float>(0.05 + 0.25 * draws.getUnitDraw()));
                wells.push_back(info);
            }
        // The program's form: "<program> result", the count with the grid size, the name, one record per cell.
        std::string text = "sgsim result\n1 100 100 100\nvalue\n";
        for (int n = 0; n < kCount; ++n) {
            text += str::get(static_cast<float>(0.05 + 0.25 * draws.getUnitDraw()), str::GOOD_WITH_ZEROS).str();
            text += '\n';
        }
        std::ofstream(result, std::ios::binary) << text;
    }
};

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_SgSimRunLibraryShare(benchmark::State& state) {
    Run run;
    bench::QuietSink sink;
    ms::ScopedSink scope(sink);
    static bool ignoreWarnings = false, ignoreErrors = false;
    double writing = 0.0, reading = 0.0, total = 0.0;
    for (auto _ : state) {
        const Clock::time_point started = Clock::now();
        double program = 0.0;
        bool ok = true;
        {
            GeoEASKit kit(run.grid.get(), nullptr, "Z1", 0, kCells.k - 1);
            GsLibStrings setUp;
            ok = kit.setTmpDirectory();
            if (ok) {
                setUp.setAutoRemoveTempFiles(true);
                ok = setUp.makeFileNames(*run.style, "Z1", "Z1") &&
                     setUp.initialize(*run.style, *run.grid, 0, kCells.k - 1);
            }
            if (ok) {
                setUp.initializeTransfTails(*run.style, 0.05, 0.30);
                setUp.initializeVariogram(*run.style);
                setUp.initializeSearchRadius(*run.style);
                setUp.initializeKriging(*run.style);
                setUp.initializeExpert(*run.style);
                setUp.removeTempFiles();
                const Qmk::Geostat::GsLibParams& p = setUp.params;
                int count = 0;
                bool any = false;
                ok = kit.saveWells(p.datafl, &run.wells, Vertex3(p.xinc, p.yinc, p.zinc), false, true, nullptr,
                                   &count) &&
                     kit.saveKeyout(p.keyoutfl, &any) && any &&
                     SgSimAlg::saveParameters(setUp.parFile, setUp, false, false, false);
            }
            if (ok) {
                writing += secondsSince(started);
                // The program's part: its result appears in the run folder.
                state.PauseTiming();
                const Clock::time_point copied = Clock::now();
                std::error_code error;
                std::filesystem::copy_file(
                    run.result, std::filesystem::path(kit.getWorkingDirectory().str()) / setUp.params.outfl, error);
                ok = !error;
                program = secondsSince(copied);
                state.ResumeTiming();
            }
            const Clock::time_point read = Clock::now();
            if (ok) {
                const CString title =
                    "The debug file produced by the '" + setUp.program + "' program for zone 'Z1' reported";
                ok = kit.checkDbgFile(setUp.params.dbgfl, title, setUp.remarks, &ignoreWarnings, &ignoreErrors) &&
                     kit.loadProperty(setUp.params.outfl, run.output.get(), true);
            }
            // The run files go with the set-up, the empty run folder with the kit.
            if (ok) reading += secondsSince(read);
        }
        total += secondsSince(started) - program;
        if (!ok) {
            state.SkipWithError(("the run failed: " + sink.first()).c_str());
            break;
        }
    }
    const double runs = double(state.iterations());
    if (runs > 0) {
        state.counters["write_ms"] = 1e3 * writing / runs;
        state.counters["read_ms"] = 1e3 * reading / runs;
        state.counters["share_of_2_3s"] = total / runs / kProgramSeconds;
    }
}
BENCHMARK(BM_SgSimRunLibraryShare)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

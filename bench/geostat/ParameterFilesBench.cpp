// Cost of a run's engine files: the whole run set-up of a 30-facies zone plus the six parameter-file layouts,
// µs per run, against one fwrite of the same bytes (the floor any writer pays for the file system).
#include "bench/QuietSink.h"
#include "celloria/geostat/GsLibStrings.h"
#include "celloria/geostat/Ik3DAlg.h"
#include "celloria/geostat/Kt3DAlg.h"
#include "celloria/geostat/SgSimAlg.h"
#include "celloria/geostat/SiSimAlg.h"
#include "celloria/modelling/DsFraction.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/Messages.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/WorkFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Forwards to the saveParameters of Ik3DAlg and SiSimAlg, which the benchmark reaches only through
// this struct; Kt3DAlg and SgSimAlg are called directly in writeAll.
struct ParameterFileTestAccess {
    static bool ik3d(const CString& file, const GsLibStrings& run, const Interpolate3Style& settings) {
        return Ik3DAlg::saveParameters(file, run, settings);
    }
    static bool sisim(const CString& file, const GsLibStrings& run, const Interpolate3Style& settings, bool partner) {
        return SiSimAlg::saveParameters(file, run, settings, partner);
    }
};

namespace {

// With 30 facies each one gets 100 / 30 = 3.33 percent in the style and 1 / 30 = 0.0333 in the
// fraction vector, so each set sums to a whole.
constexpr int FACIES = 30;

// Built once per benchmark and outside the timed loop: a 100 x 50 x 10 box grid of 50 x 50 x 2
// cells.
struct Zone {
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(Index3(100, 50, 10), Vertex3(50.0, 50.0, 2.0));
    shared::Ptr<Interpolate3Style> style = Interpolate3Style::create();
    IntVector codes;
    FloatVector fractions;
    Zone() {
        style->setMethod(static_cast<geoEnums::GlobalInterpType>(10));
        for (int code = 0; code < FACIES; ++code) {
            style->getByFaciesCode(code, true)->getFraction().getGlobalFraction().set(100.0 / FACIES);
            codes.push_back(code);
            fractions.push_back(1.0f / FACIES);
        }
    }
};

// A fresh GsLibStrings on every call, so each timed iteration pays the full set-up as well as the
// six files. One set-up feeds all six layouts. Layers 0 to 9 are the ten layers of the zone grid.
void writeAll(const Zone& zone, const WorkFolder& folder) {
    GsLibStrings run;
    run.makeFileNames(*zone.style, "Sisim", "Z1");
    run.initialize(*zone.style, *zone.grid, 0, 9);
    run.initializeTransfTails(*zone.style, 0.0, 1.0);
    run.initializeVariogram(*zone.style);
    run.initializeSearchRadius(*zone.style);
    run.initializeKriging(*zone.style);
    run.initializeBT(*zone.style);
    run.initializeGlobalPdf(*zone.style, zone.codes, zone.fractions, false);
    run.initializeSisim(*zone.style);
    run.initializeExpert(*zone.style);
    Kt3DAlg::saveParameters(folder.file("kt3d.par").c_str(), run, false);
    ParameterFileTestAccess::ik3d(folder.file("ik3d.par").c_str(), run, *zone.style);
    // The two SgSim files differ only in the fourth argument, false here and true for the partner
    // layout.
    SgSimAlg::saveParameters(folder.file("sgsim.par").c_str(), run, false, false, false);
    SgSimAlg::saveParameters(folder.file("sgsim_partner.par").c_str(), run, false, true, false);
    // The SiSim pair likewise differs only in the partner flag.
    ParameterFileTestAccess::sisim(folder.file("sisim.par").c_str(), run, *zone.style, false);
    ParameterFileTestAccess::sisim(folder.file("sisim_partner.par").c_str(), run, *zone.style, true);
}

void BM_SetUpAndSixLayouts(benchmark::State& state) {
    bench::QuietSink sink;
    ms::ScopedSink scope(sink);
    Zone zone;
    WorkFolder folder;
    // Every iteration overwrites the same six files in the one folder.
    for (auto _ : state) writeAll(zone, folder);
}
BENCHMARK(BM_SetUpAndSixLayouts)->Unit(benchmark::kMicrosecond);

void BM_OneFwriteOfTheSameBytes(benchmark::State& state) {
    bench::QuietSink sink;
    ms::ScopedSink scope(sink);
    Zone zone;
    WorkFolder folder;
    // One untimed pass writes the six files, whose bytes are then read back and joined into the
    // single buffer the floor writes.
    writeAll(zone, folder);
    std::string bytes;
    for (const char* name :
         {"kt3d.par", "ik3d.par", "sgsim.par", "sgsim_partner.par", "sisim.par", "sisim_partner.par"}) {
        std::ifstream in(folder.file(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        bytes += text.str();
    }
    const std::string file = folder.file("all.par");
    for (auto _ : state) {
        // The file is opened and closed inside the loop, so the floor includes the open and close
        // cost as well as the write.
        FILE* out = std::fopen(file.c_str(), "w");
        if (!out) {
            state.SkipWithError("cannot open the file");
            break;
        }
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    // Total size of the six layouts, for setting the two timings against the amount written.
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_OneFwriteOfTheSameBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

#pragma once
// The set-up that the driver benchmarks of this folder share: a zone of a box grid with conditioning cells
// drawn once and one well through them, the in-process engine route, the engine's own input for the block a
// driver handed it, the records of the data cells as a driver collects them, and the two measurements that
// every driver takes: its in-process run against the bare engine, and its external route by phase.
#include "bench/QuietSink.h"
#include "celloria/geostat/GeoEASKit.h"
#include "celloria/geostat/GsLibStrings.h"
#include "celloria/modelling/BasePropModAlg.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/welldata/LogsInCells.h"
#include "host/geostat/GeostatCore.h"
#include "host/geostat/GeostatEngine.h"
#include "host/math/Random.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/ApplicationFolder.h"
#include "host/util/Messages.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/WorkFolder.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace geostatbench {

using Clock = std::chrono::steady_clock;
inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A box grid zone over all its layers with `count` distinct data cells drawn from `seed` (a cell, then its
// value uniform in [0, 1)); `old` holds the values at those cells, `output` is empty. One well whose records
// are the data cells: a run reads their values from its old property.
struct Zone {
    Index3 size;
    shared::Ptr<PillarGrid2> grid;
    shared::Ptr<FloatProperty> old;
    shared::Ptr<FloatProperty> output;
    shared::Ptr<LogsInCells> wells = LogsInCells::create();
    shared::Ptr<Interpolate3Style> style = Interpolate3Style::create();
    std::vector<Index3> cells;

    Zone(const Index3& cellCounts, const Vertex3& cellSize, int count, unsigned seed)
        : size(cellCounts),
          grid(fixtures::makeBoxGrid(cellCounts, cellSize)),
          old(FloatProperty::createByCellSize(cellCounts)),
          output(FloatProperty::createByCellSize(cellCounts)) {
        rnd::Generator g(seed);
        while (int(cells.size()) < count) {
            const Index3 c(g.getUniformInt(0, size.i - 1), g.getUniformInt(0, size.j - 1),
                           g.getUniformInt(0, size.k - 1));
            if (isDef(old->getFloatAt(c))) continue;
            old->setFloatAt(c, float(g.getUnitDraw()));
            cells.push_back(c);
        }
        shared::Ptr<LogInCells> well = LogInCells::create();
        for (const Index3& c : cells) {
            LogInCell record;
            record.setCell(c);
            well->push_back(record);
        }
        wells->push_back(well.get());
    }
    // Binds a driver to the zone, reading `input` and writing `result` (by default the zone's own pair).
    void bind(BasePropModAlg& alg, Property* input = nullptr, Property* result = nullptr) const {
        alg.setPillarGrid(grid.get(), nullptr);
        alg.setNewProperty(result ? result : output.get());
        alg.setOldProperty(input ? input : old.get());
        alg.setLogsInCells(wells.get());
        alg.setZone(0, size.k - 1, false);
        alg.setZoneName("Z");
        alg.setExtZoneName("Z");
    }
    // The engine's own input for the block that a driver handed it (its parameters `p`), with the data
    // values of `values` at the data cells.
    Qmk::Geostat::core::RunInput bareInput(const Qmk::Geostat::GsLibParams& p, const FloatProperty& values) const {
        Qmk::Geostat::core::RunInput in;
        in.grid.nx = p.nx;
        in.grid.ny = p.ny;
        in.grid.nz = p.nz;
        in.grid.xinc = p.xinc;
        in.grid.yinc = p.yinc;
        in.grid.zinc = p.zinc;
        const int kmax = size.k - 1;
        for (const Index3& c : cells) {
            Qmk::Geostat::core::Datum d;
            d.x = c.i * p.xinc;
            d.y = c.j * p.yinc;
            d.z = (kmax - c.k) * p.zinc;
            d.node = static_cast<long long>(in.grid.index(c.i, c.j, kmax - c.k));
            d.value = values.getFloatAt(c);
            in.data.push_back(d);
        }
        return in;
    }
    // The records of the data cells as a driver collects them.
    Cell3InfoArray records() const {
        Cell3InfoArray out;
        for (const Index3& c : cells) {
            Cell3Info info;
            info.setCell(c);
            info.setCenter(grid->getCellCenter(c));
            info.setValue(old->getFloatAt(c));
            out.push_back(info);
        }
        return out;
    }
};

// The engines run in process for the scope (the marker in a fresh application folder).
struct InProcessEngine {
    InProcessEngine() {
        std::ofstream(app.file("use_geostat_dll.lock")) << "";
        sys::setApplicationFolder(CString(app.path().string().c_str()));
        BasePropModAlg::resetGeostatDllAnswerForTesting();
    }
    ~InProcessEngine() {
        sys::setApplicationFolder(CString());
        BasePropModAlg::resetGeostatDllAnswerForTesting();
    }
    InProcessEngine(const InProcessEngine&) = delete;
    InProcessEngine& operator=(const InProcessEngine&) = delete;
    WorkFolder app;
};

// The driver AlgT's execute in process (no engine files) against the bare engine on the same block and data,
// one core: bare(p, in) runs the engine on the parameters and input the driver handed it. Counters: driver_us
// and engine_us per node, and their ratio.
template <class AlgT, class Bare>
void driverAgainstEngine(benchmark::State& state, const Zone& zone, Bare bare) {
    omp_set_num_threads(1);
    InProcessEngine route;
    zone.style->removeEngineFiles(true);
    bench::QuietSink sink;
    ms::ScopedSink scope(sink);
    double driver = 0.0, engine = 0.0;
    for (auto _ : state) {
        const Clock::time_point started = Clock::now();
        shared::Ptr<AlgT> alg = AlgT::create();
        zone.bind(*alg);
        const bool ok = alg->execute(*zone.style);
        driver += secondsSince(started);
        if (!ok) {
            state.SkipWithError(("the run failed: " + sink.first()).c_str());
            break;
        }
        const Qmk::Geostat::GsLibParams p = Qmk::Geostat::engineHooks::lastCall().params;
        const Qmk::Geostat::core::RunInput in = zone.bareInput(p, *zone.old);
        const Clock::time_point bareStarted = Clock::now();
        bare(p, in);
        engine += secondsSince(bareStarted);
    }
    const double runs = double(state.iterations());
    const double nodes = double(zone.size.i) * zone.size.j * zone.size.k;
    if (runs > 0 && engine > 0.0) {
        state.counters["driver_us"] = 1e6 * driver / runs / nodes;
        state.counters["engine_us"] = 1e6 * engine / runs / nodes;
        state.counters["ratio"] = driver / engine;
    }
}

// The external route by phase, as a driver runs it, with the stand-alone programs of <appFolder>/GsLib: files (run
// folder, set-up, and what writeFiles(kit, run, records) writes after the run's initialize), program and
// read-back (debug check and result read into the output). Counters in ms per run.
template <class WriteFiles>
void externalPhases(benchmark::State& state, const Zone& zone, const CString& appFolder, WriteFiles writeFiles) {
    sys::setApplicationFolder(appFolder);
    WorkFolder temp;
    GeoEASKit::setTempDir(CString(temp.path().string().c_str()));
    bench::QuietSink sink;
    ms::ScopedSink scope(sink);
    Cell3InfoArray records = zone.records();
    static bool ignoreWarnings = false, ignoreErrors = false;
    double files = 0.0, program = 0.0, readBack = 0.0;
    for (auto _ : state) {
        bool ok = true;
        {
            Clock::time_point started = Clock::now();
            GeoEASKit kit(zone.grid.get(), nullptr, "Z", 0, zone.size.k - 1);
            GsLibStrings run;
            run.setAutoRemoveTempFiles(true);
            ok = kit.setTmpDirectory() && run.makeFileNames(*zone.style, "Z", "Z") &&
                 run.initialize(*zone.style, *zone.grid, 0, zone.size.k - 1) && writeFiles(kit, run, records);
            files += secondsSince(started);
            started = Clock::now();
            ok = ok && kit.runGsLib(run.program, run.parFile, true);
            program += secondsSince(started);
            started = Clock::now();
            ok = ok && kit.checkDbgFile(run.params.dbgfl, "debug", run.remarks, &ignoreWarnings, &ignoreErrors) &&
                 kit.loadProperty(run.params.outfl, zone.output.get(), true);
            readBack += secondsSince(started);
        }
        if (!ok) {
            state.SkipWithError(("the run failed: " + sink.first()).c_str());
            break;
        }
    }
    GeoEASKit::setTempDir(CString());
    sys::setApplicationFolder(CString());
    const double runs = double(state.iterations());
    if (runs > 0) {
        state.counters["files_ms"] = 1e3 * files / runs;
        state.counters["program_ms"] = 1e3 * program / runs;
        state.counters["read_ms"] = 1e3 * readBack / runs;
    }
}

}  // namespace geostatbench

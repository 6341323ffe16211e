#pragma once
// The set-up that the driver benchmarks of this folder share: a zone of a box grid with conditioning cells
// drawn once and one well through them, the in-process engine route, the engine's own input for the block a
// driver handed it, and the records of the data cells as a driver collects them.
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
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/WorkFolder.h"

#include <chrono>
#include <fstream>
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

}  // namespace geostatbench

#pragma once
// Builders of the algorithm-base tests: a test algorithm that writes a known field (or fails) and opens the
// protected members of the base, well data through listed cells, and a small run state on a box grid.
#include "celloria/modelling/BasePropModAlg.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "celloria/welldata/LogInCells.h"
#include "celloria/welldata/LogsInCells.h"
#include "host/grid3d/DefGrid3.h"
#include "host/pillargrid/PillarGrid2.h"
#include "tests/fixtures/GridFixtures.h"

#include <functional>
#include <vector>

namespace algtest {

class TestAlg : public BasePropModAlg {
public:
    static shared::Ptr<TestAlg> create() { return shared::Ptr<TestAlg>(new TestAlg()); }
    Shared* duplicate() const override { return new TestAlg(*this); }

    // Writes `field` (the value of a linear index) into every filtered cell of the output; answers `succeed`.
    bool execute(const Interpolate3Style&) override {
        executed = true;
        Property* output = getOutput();
        int first = 0, last = -1, count = 0;
        findCellIndexLimit(&first, &last, &count);
        for (int n = first; n <= last; ++n)
            if (getFilter().isFilterDef(n)) output->setVirtualAt(n, field ? field(n) : 1.0f);
        return succeed;
    }

    using BasePropModAlg::createAzimuthUpscaledGrid;
    using BasePropModAlg::createBodyUpscaledGrid;
    using BasePropModAlg::createClosestCellCenters;
    using BasePropModAlg::createUpscaledGrid;
    using BasePropModAlg::findUpscaledCells;
    using BasePropModAlg::getAzimuthUpscaled;
    using BasePropModAlg::getBodyUpscaled;
    using BasePropModAlg::getBoundary;
    using BasePropModAlg::getCellCenters;
    using BasePropModAlg::getClosestCellCenters;
    using BasePropModAlg::getUpscaled;
    using BasePropModAlg::getUpscaledIndices;
    using BasePropModAlg::initAttrPdf;
    using BasePropModAlg::initFractionPdf;
    using BasePropModAlg::initGlobalPdf;
    using BasePropModAlg::initVertPdf;
    using BasePropModAlg::makePdf;

    // The records as the settings path's logarithm leaves them.
    void logRecords() { logTransformer_.transform(getUpscaled()); }

    const LogTransform3D& logTransformer() const { return logTransformer_; }
    const NormalTransformer3D& normalTransformer() const { return normalTransformer_; }
    const ShiftScaleTransformer3D& shiftScaleTransformer() const { return shiftScaleTransformer_; }
    const SurfaceTransformer3D& surfaceTransformer() const { return surfaceTransformer_; }

    bool succeed = true;
    bool executed = false;
    std::function<float(int)> field;

private:
    TestAlg() = default;
    TestAlg(const TestAlg& other) = default;
};

// Well data: one well per list, each listed cell one record.
inline shared::Ptr<LogsInCells> makeWells(const std::vector<std::vector<Index3>>& wells) {
    shared::Ptr<LogsInCells> logs = LogsInCells::create();
    for (const std::vector<Index3>& cells : wells) {
        shared::Ptr<LogInCells> well = LogInCells::create();
        for (const Index3& cell : cells) {
            LogInCell record;
            record.setCell(cell);
            well->push_back(record);
        }
        logs->push_back(well.get());
    }
    return logs;
}

// A run on a box grid of 3 x 4 x 5 cells (100 x 50 x 10 m, far from the origin) with a float conditioning
// property whose value at linear index n is n + 1, and a float output of undefined cells.
struct RunState {
    static constexpr int NI = 3, NJ = 4, NK = 5;
    shared::Ptr<PillarGrid2> grid =
        fixtures::makeBoxGrid(Index3(NI, NJ, NK), Vertex3(100.0, 50.0, 10.0), Vertex3(1.0e6, 2.0e6, -2000.0));
    shared::Ptr<FloatProperty> old = FloatProperty::createByCellSize(Index3(NI, NJ, NK));
    shared::Ptr<FloatProperty> output = FloatProperty::createByCellSize(Index3(NI, NJ, NK));
    shared::Ptr<TestAlg> alg = TestAlg::create();

    RunState() {
        for (int n = 0; n < old->getNoCells(); ++n) old->setFloatAt(n, float(n + 1));
        alg->setPillarGrid(grid.get(), nullptr);
        alg->setNewProperty(output.get());
        alg->setOldProperty(old.get());
        alg->setExtZoneName("Z");
    }
    int index(const Index3& c) const { return (NJ * c.k + c.j) * NI + c.i; }
};

}  // namespace algtest

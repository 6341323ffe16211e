#pragma once
// "VALUE_WELL_INDEX": every cell that a well trace of the settings crosses receives the trace's position in
// the list of traces found through the data locator of the grid's project (getProjectDataLocator); wells of
// the list without a trace take no position, and a cell crossed by several wells keeps the highest position.
//
// The property is cleared (every cell undefined) first once the settings exist. Failures: false for null
// settings or property, or no trace found. The grid and the domain describe the same grid and must outlive
// the calculator. Not thread-safe: one execute at a time.
#include "celloria/Export.h"
#include "celloria/calculators/MakePropertyAlg.h"
#include "celloria/calculators/MakePropertyStyle.h"

namespace Qmk::Trov::SimGrid {
class ISimDomain;
}

class CELLORIA_API MakePropertyAlg_ValueWellIndex : public MakePropertyAlg {
public:
    MakePropertyAlg_ValueWellIndex(const PillarGrid2& grid, const Qmk::Trov::SimGrid::ISimDomain& domain)
        : MakePropertyAlg(grid), domain_(domain) {}
    MakePropertyAlg_ValueWellIndex(const MakePropertyAlg_ValueWellIndex& other) = default;
    ~MakePropertyAlg_ValueWellIndex() override;

    bool execute(const MakePropertyStyle* settings, Property* property) override;

private:
    const Qmk::Trov::SimGrid::ISimDomain& domain_;
};

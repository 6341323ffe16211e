#pragma once
// "VALUE_GRID_DIVIDED": values per zone and segment from the settings' table (getSinglePropertyStyle). A
// GridDividedProperty output receives the table itself (one value per zone-segment pair; with equalZones or
// equalSegments a single zone or segment). A FloatProperty or IntProperty output receives, in every active
// cell, the value of the entry of its zone (zone vector at the layer) and segment (the column's tag): the
// entry's surface at the cell centre with the entry's useSurface (written where both are defined), else its
// value. Cells without entry are skipped.
//
// The zone vector belongs to the caller and must outlive the calculator; the bool of the constructor is kept
// and not read. Failures: false for null settings or property, another property kind, and (cell outputs) when
// a cell's column has no segment or its layer lies beyond the zone vector: the walk stops at that cell and the
// cells written before keep their values.
#include "celloria/Export.h"
#include "celloria/calculators/MakePropertyAlg.h"
#include "host/util/Vectors.h"

class CELLORIA_API MakePropertyAlg_ValueGridDivided : public MakePropertyAlg {
public:
    MakePropertyAlg_ValueGridDivided(const PillarGrid2& grid, bool flag, const IntVector& zoneOfLayer)
        : MakePropertyAlg(grid), flag_(flag), zones_(&zoneOfLayer) {}
    MakePropertyAlg_ValueGridDivided(const MakePropertyAlg_ValueGridDivided& other) = default;
    ~MakePropertyAlg_ValueGridDivided() override;

    bool execute(const MakePropertyStyle* settings, Property* property) override;

private:
    bool flag_;
    const IntVector* zones_;
};

#pragma once
// "VALUE_ZONES": the zone index of the cell's layer; with segments ("VALUE_ZONES_SEGMENTS") zone index x
// (largest segment tag + 1) + the column's segment tag (multiplier 1 when the grid has no segment tag), and a
// column without segment keeps its cells. The zone-index vector (one entry per layer) belongs to the caller
// and must outlive the calculator; InitValue is false when it holds fewer entries than the grid has layers.
// The settings are not read (may be null). An undefined zone index gives an undefined value.
#include "celloria/Export.h"
#include "celloria/calculators/MakePropertyAlg.h"
#include "host/util/Vectors.h"

class CELLORIA_API MakePropertyAlg_ValueZones : public MakePropertyAlgValue {
public:
    MakePropertyAlg_ValueZones(const PillarGrid2& grid, bool withSegments, const IntVector& zoneOfLayer)
        : MakePropertyAlgValue(grid), withSegments_(withSegments), zones_(&zoneOfLayer) {}
    MakePropertyAlg_ValueZones(const MakePropertyAlg_ValueZones& other) = default;
    ~MakePropertyAlg_ValueZones() override;

private:
    bool execute(const MakePropertyStyle* settings, Property* property) override {
        return MakePropertyAlgValue::execute(settings, property);
    }
    bool InitValue(const MakePropertyStyle* settings) override;
    float FindValue(const Property* property, const Index3& cell) const override;
    const char* getLockFileName() const override;

    bool withSegments_;
    const IntVector* zones_;
    int firstZone_ = 0;
    int multiplier_ = 1;
};

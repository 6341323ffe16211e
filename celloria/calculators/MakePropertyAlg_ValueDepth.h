#pragma once
// "VALUE_DEPTH": every cell receives the elevation d of its centre (depth type 0), d - r (type 1) or r - d
// (type 2), r the centre elevation of the same column in the reference layer of the cell's layer; with
// isDepthPositive every value is negated (depths grow downward). With useSimbox the values come from the
// grid's regular grid, one value per layer (its level centre), written into every cell of the layer.
//
// The reference-layer vector (one entry per layer) belongs to the caller and must outlive the calculator; a
// reference layer outside the grid gives undefined values. Undefined centres give undefined values.
// Failures: false for null settings or property, a reference vector shorter than the layers when the type
// needs it, no regular grid with useSimbox, or a cancel (cells written so far keep their values).
#include "celloria/Export.h"
#include "celloria/calculators/MakePropertyAlg.h"
#include "host/util/Vectors.h"

class CELLORIA_API MakePropertyAlg_ValueDepth : public MakePropertyAlg {
public:
    MakePropertyAlg_ValueDepth(const PillarGrid2& grid, const IntVector& referenceLayers)
        : MakePropertyAlg(grid), references_(&referenceLayers) {}
    MakePropertyAlg_ValueDepth(const MakePropertyAlg_ValueDepth& other) = default;
    ~MakePropertyAlg_ValueDepth() override;

    bool execute(const MakePropertyStyle* settings, Property* property) override;

private:
    const IntVector* references_;
};

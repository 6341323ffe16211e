#pragma once
// "VALUE_ASSIGN_BETWEEN_SURFACES": every active cell whose centre lies between the settings' top and base
// surfaces (both included; only one of them: at or below the top, at or above the base) and inside the
// boundary polylines (when given; in x and y) receives the inside value by the inside type, every other
// active cell the outside value by the outside type (0 nothing, 1 the value, others undefined). A cell whose
// needed surface value is undefined is outside.
// Failures: false when top, base and boundary are all missing, or when nothing was written (nothing to
// write: both types 0, or no active cell). Not thread-safe: one execute at a time.
#include "celloria/Export.h"
#include "celloria/calculators/MakePropertyAlg.h"

class CELLORIA_API MakePropertyAlg_ValueAssignBetweenSurfaces : public MakePropertyAlg {
public:
    explicit MakePropertyAlg_ValueAssignBetweenSurfaces(const PillarGrid2& grid) : MakePropertyAlg(grid) {}
    MakePropertyAlg_ValueAssignBetweenSurfaces(const MakePropertyAlg_ValueAssignBetweenSurfaces& other) = default;
    ~MakePropertyAlg_ValueAssignBetweenSurfaces() override;

    bool execute(const MakePropertyStyle* settings, Property* property) override;
};

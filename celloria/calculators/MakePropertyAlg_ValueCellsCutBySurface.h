#pragma once
// "VALUE_CELL_CUT_SURFACE": every active cell that the settings' surface (a PosGrid2, cut into two triangles
// per lattice cell) cuts receives the inside value by the inside type; with an outside type other than 0
// every active cell first receives the outside value by it (1 the value, others undefined). A cell is cut
// when one of its twelve face triangles meets a surface triangle out of their common plane: a surface
// triangle lying in the plane of a face does not cut.
// Failures: false when the object is no PosGrid2, the grid's and the surface's boxes do not overlap, the
// surface has no defined triangle there, no cell was cut, or on a cancel (cells written so far keep their
// values). Not thread-safe: one execute at a time.
#include "celloria/Export.h"
#include "celloria/calculators/MakePropertyAlg.h"

class CELLORIA_API MakePropertyAlg_ValueCellsCutBySurface : public MakePropertyAlg {
public:
    explicit MakePropertyAlg_ValueCellsCutBySurface(const PillarGrid2& grid) : MakePropertyAlg(grid) {}
    MakePropertyAlg_ValueCellsCutBySurface(const MakePropertyAlg_ValueCellsCutBySurface& other) = default;
    ~MakePropertyAlg_ValueCellsCutBySurface() override;

    bool execute(const MakePropertyStyle* settings, Property* property) override;
};

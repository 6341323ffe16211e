#pragma once
// PressureSolverTensor: what the two tensor solvers share beyond PressureSolverPsk: copying, and the rotated finder,
// which runs the solver's findPermeabilities and, with XYZ result coordinates, its own rotation (rotateResult).
// Solver is the derived class. Not thread-safe; see PressureSolverPsk.
#include "celloria/upscaling/PressureSolverPsk.h"

template <class Solver>
class PressureSolverTensor : public PressureSolverPsk {
public:
    bool findRotatedPermeabilities(const PillarGrid2* grid, const CellMap& cells, const Property* permI,
                                   const Property* permJ, const Property* permK, const Property* weight1,
                                   const Property* weight2, int zoneTop, int zoneBase, unitsKit::DepthUnit xyUnit,
                                   unitsKit::DepthUnit zUnit, numeric::Matrix3x3& result, float coarseWeight1,
                                   float coarseWeight2) final {
        if (!findPermeabilities(grid, cells, permI, permJ, permK, weight1, weight2, zoneTop, zoneBase, xyUnit, zUnit,
                                result, coarseWeight1, coarseWeight2))
            return false;
        return solve_.resultCoordinates == 0 || static_cast<Solver*>(this)->rotateResult(result);
    }
    PressureSolverPsk* clone() const override { return new Solver(static_cast<const Solver&>(*this)); }
};

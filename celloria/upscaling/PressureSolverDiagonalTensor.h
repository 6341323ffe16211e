#pragma once
// PressureSolverDiagonalTensor: one permeability per axis, each from the solve along that axis (velocity sum
// over weighted pressure-term sum). Solution types 2 to 5 take the directional averages of calcPermeabilityAverage
// instead of a solve (the coarse weights do not enter them). With XYZ result coordinates the diagonal is
// redistributed by the direction cosines of the local axes. Only the diagonal of the result is written.
//
// A coarse weight that is not positive gives 0 unless the fine cells had no usable weights (weights 1 then); a
// zero pressure term with flow gives 3.4028235e38 in the local frame and fails the XYZ result. Not thread-safe;
// see PressureSolverPsk.
#include "celloria/Export.h"
#include "celloria/upscaling/PressureSolverTensor.h"

class CELLORIA_API PressureSolverDiagonalTensor : public PressureSolverTensor<PressureSolverDiagonalTensor> {
public:
    bool findPermeabilities(const PillarGrid2* grid, const CellMap& cells, const Property* permI, const Property* permJ,
                            const Property* permK, const Property* weight1, const Property* weight2, int zoneTop,
                            int zoneBase, unitsKit::DepthUnit xyUnit, unitsKit::DepthUnit zUnit,
                            numeric::Matrix3x3& result, float coarseWeight1, float coarseWeight2) override;
    bool useCrossTerms() const override { return false; }

    double findDiagonalPerm(int d, float coarseWeight1, float coarseWeight2) const;
    // The XYZ diagonal from a local diagonal and the local axes; false for an undefined diagonal entry.
    bool rotateDiagonal(numeric::Matrix3x3& result) const;
    // The XYZ result of findRotatedPermeabilities: rotateDiagonal.
    bool rotateResult(numeric::Matrix3x3& result) const { return rotateDiagonal(result); }
};

#pragma once
// PressureSolverFullTensor: fits all nine entries of the coarse cell's permeability tensor to the three pressure
// solves at once (each solve gives three equations, one per velocity component), then symmetrises the fit:
// negative diagonal entries become 0 and each off-diagonal pair becomes ±sqrt(|Kij·Kji|) with the sign of their
// sum. In the local I, J, K frame or, with XYZ result coordinates, turned to world axes (R·K·Rᵀ).
//
// A coarse weight that is not positive gives nine zeros (with success) unless the fine cells had no usable
// weights, when weights 1 are used. A singular fit (zero row, pivot below 1e-20), or a symmetrised tensor with a
// clearly negative eigenvalue (isPositiveSemiDefinite), fails and leaves the result untouched; a zero eigenvalue,
// as across a sealing layer, is a result. Not thread-safe; see PressureSolverPsk.
#include "celloria/Export.h"
#include "celloria/upscaling/PressureSolverTensor.h"

class CELLORIA_API PressureSolverFullTensor : public PressureSolverTensor<PressureSolverFullTensor> {
public:
    PressureSolverFullTensor();
    PressureSolverFullTensor(const PressureSolverFullTensor& other) = default;

    bool findPermeabilities(const PillarGrid2* grid, const CellMap& cells, const Property* permI, const Property* permJ,
                            const Property* permK, const Property* weight1, const Property* weight2, int zoneTop,
                            int zoneBase, unitsKit::DepthUnit xyUnit, unitsKit::DepthUnit zUnit,
                            numeric::Matrix3x3& result, float coarseWeight1, float coarseWeight2) override;
    bool useCrossTerms() const override { return true; }

    // Adds the three equations of the solve along d; sets skip (true returned) when the coarse weights forbid a
    // result.
    bool addTensorTerms(int d, float coarseWeight1, float coarseWeight2, bool& skip);
    static void postProcessPermeabilities(numeric::Matrix3x3& tensor);
    // Whether a symmetric tensor is positive semi-definite: finite, and no eigenvalue below
    // -NEGATIVE_EIGENVALUE_TOLERANCE times |its trace| (a smaller one is the rounding of a zero).
    static constexpr double NEGATIVE_EIGENVALUE_TOLERANCE = 1e-6;
    static bool isPositiveSemiDefinite(const numeric::Matrix3x3& tensor);
    // R·K·Rᵀ with R's columns the local I, J and K axes.
    void rotatePermeabilities(numeric::Matrix3x3& tensor) const;
    // The XYZ result of findRotatedPermeabilities: rotatePermeabilities, except for the zeros of a coarse weight that
    // forbids a result.
    bool rotateResult(numeric::Matrix3x3& result) const {
        if (!skip_) rotatePermeabilities(result);
        return true;
    }
    // Gaussian elimination with row equilibration and partial pivoting on copies; false for a zero row or a
    // pivot below 1e-20 (solution untouched).
    static bool SolveDenseSystem(const numeric::Matrix9x9& matrix, const numeric::Vector9& rhs,
                                 numeric::Vector9& solution);

    Vertex3 getTopSW() const { return Vertex3(0.0, 0.0, 0.0); }
    Vertex3 getBottomSW() const;
    Vertex3 getBottomSE() const;

private:
    numeric::Matrix9x9 system_;
    numeric::Vector9 rhs_;
    bool skip_ = false;
};

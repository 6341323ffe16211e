/*
 * Finds a diagonal permeability tensor for one coarse cell. For each axis d in turn it sets up the
 * local grid with flow along d, then either takes the directional average of solution types 2 to 5
 * or solves for pressure and divides the velocity sum by the weighted pressure-term sum; a
 * negative result becomes 0. rotateDiagonal turns the local diagonal into XYZ entries weighted by
 * absolute direction cosines.
 */
#include "celloria/upscaling/PressureSolverDiagonalTensor.h"

#include "host/math/Undef.h"

#include <cmath>

namespace {
// The undefined marker that findDiagonalPerm returns; rotateDiagonal refuses any entry of this
// magnitude or more.
constexpr double DIAGONAL_TENSOR_UNDEF = 3.4028235e38;
}

bool PressureSolverDiagonalTensor::findPermeabilities(
    const PillarGrid2* grid, const CellMap& cells, const Property* permI, const Property* permJ, const Property* permK,
    const Property* weight1, const Property* weight2, int zoneTop, int zoneBase, unitsKit::DepthUnit xyUnit,
    unitsKit::DepthUnit zUnit, numeric::Matrix3x3& result, float coarseWeight1, float coarseWeight2) {
    if (!beginFinderCall()) return false;
    const bool analytic = solve_.simulationAlgorithm >= 2 && solve_.simulationAlgorithm <= 5;
    for (int d = 0; d < 3; ++d) {
        if (!addFinderCells(grid, cells, permI, permJ, permK, weight1, weight2, zoneTop, zoneBase, d, xyUnit, zUnit))
            return false;
        if (analytic) {
            const double k = calcPermeabilityAverage(d);
            result(d, d) = k < 0.0 ? 0.0 : k;
            continue;
        }
        if (!solveForPressure(d)) return false;
        const double k = findDiagonalPerm(d, coarseWeight1, coarseWeight2);
        result(d, d) = k < 0.0 ? 0.0 : k;
    }
    return true;
}

double PressureSolverDiagonalTensor::findDiagonalPerm(int d, float coarseWeight1, float coarseWeight2) const {
    double p = 0.0, q = 0.0;
    if (!findAvgVelocityAndUpscaledCellPressInt(&p, &q, d, d)) return DIAGONAL_TENSOR_UNDEF;
    double w1 = coarseWeight1, w2 = coarseWeight2;
    // The negated tests also treat NaN weights as not positive.
    if (!(w1 > 0.0) || !(w2 > 0.0)) {
        if (!weightsAbsent_) return 0.0;
        w1 = w2 = 1.0;
    }
    const double denominator = w1 * p * w2;
    if (denominator != 0.0) return q / denominator;
    // With no pressure term, no flow gives 0 and flow gives the undefined marker. Otherwise, for
    // example, q = 6, p = 2 and weights 1 and 3 give 6 / 6 = 1.
    return q == 0.0 ? 0.0 : DIAGONAL_TENSOR_UNDEF;
}

bool PressureSolverDiagonalTensor::rotateDiagonal(numeric::Matrix3x3& result) const {
    double local[3];
    for (int m = 0; m < 3; ++m) {
        local[m] = result(m, m);
        if (!isDef(local[m]) || std::fabs(local[m]) >= DIAGONAL_TENSOR_UNDEF) return false;
    }
    const Vertex3 axes[3] = {iAxis_, jAxis_, kAxis_};
    for (int q = 0; q < 3; ++q) {
        double sum = 0.0, weights = 0.0;
        for (int m = 0; m < 3; ++m) {
            // Entry q of the XYZ diagonal is the mean of the three local values, each weighted by
            // |component q| of its axis. For example, axes (0.6, 0.8, 0), (-0.8, 0.6, 0), (0, 0,
            // 1) and local values 1, 2, 5 give x = (0.6·1 + 0.8·2) / 1.4 ≈ 1.57.
            const double w = std::fabs(q == 0 ? axes[m].x : q == 1 ? axes[m].y : axes[m].z);
            sum += w * local[m];
            weights += w;
        }
        result(q, q) = weights > 0.0 ? sum / weights : 0.0;
    }
    return true;
}

/*
 * Fits a full, symmetric permeability tensor for one coarse cell. findPermeabilities runs the
 * three pressure solves, and addTensorTerms turns each into three rows of a 9×9 system in the nine
 * tensor entries. SolveDenseSystem solves that system by pivoted elimination.
 * postProcessPermeabilities symmetrises the fit, and isPositiveSemiDefinite decides whether it is
 * accepted. skip_ carries a forbidding coarse weight from the solve loop to rotateResult, so a
 * zero result is never rotated.
 */
#include "celloria/upscaling/PressureSolverFullTensor.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>

PressureSolverFullTensor::PressureSolverFullTensor() {
    system_.clear();
    rhs_.clear();
}

bool PressureSolverFullTensor::findPermeabilities(const PillarGrid2* grid, const CellMap& cells, const Property* permI,
                                                  const Property* permJ, const Property* permK, const Property* weight1,
                                                  const Property* weight2, int zoneTop, int zoneBase,
                                                  unitsKit::DepthUnit xyUnit, unitsKit::DepthUnit zUnit,
                                                  numeric::Matrix3x3& result, float coarseWeight1,
                                                  float coarseWeight2) {
    if (!beginFinderCall()) return false;
    // The directional averages (types 2 to 5) give no cross terms: no tensor.
    if (solve_.simulationAlgorithm != 0 && solve_.simulationAlgorithm != 1) return false;
    system_.clear();
    rhs_.clear();
    skip_ = false;
    // Once addTensorTerms sets skip_, no further solve is run for the remaining axes.
    for (int d = 0; d < 3 && !skip_; ++d) {
        if (!addFinderCells(grid, cells, permI, permJ, permK, weight1, weight2, zoneTop, zoneBase, d, xyUnit, zUnit))
            return false;
        if (!solveForPressure(d)) return false;
        if (!addTensorTerms(d, coarseWeight1, coarseWeight2, skip_)) return false;
    }
    // A forbidding coarse weight is a success with nine zeros. rotateResult reads skip_ and leaves
    // these zeros as they are.
    if (skip_) {
        result.clear();
        return true;
    }
    numeric::Vector9 x;
    // The unknowns are the tensor row by row: x(3r + c) is K(r, c).
    if (!SolveDenseSystem(system_, rhs_, x)) return false;
    numeric::Matrix3x3 fitted;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) fitted(r, c) = x(3 * r + c);
    postProcessPermeabilities(fitted);
    // A zero eigenvalue is the tensor of a block cut by a sealing layer; a clearly negative one (a negative diagonal
    // cut to 0 among them) is no permeability at all: the fit fails as a failed solve does.
    if (!isPositiveSemiDefinite(fitted)) return false;
    result = fitted;
    return true;
}

bool PressureSolverFullTensor::isPositiveSemiDefinite(const numeric::Matrix3x3& k) {
    Eigen::Matrix3d m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m(r, c) = k(r, c);
    if (!m.allFinite()) return false;
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eigen;
    eigen.computeDirect(m, Eigen::EigenvaluesOnly);
    const double trace = std::fabs(m.trace());
    // The tolerance scales with |trace|. For example, a trace of 300 accepts eigenvalues down to
    // -0.0003 as rounded zeros, while -0.001 fails the fit.
    return eigen.eigenvalues().allFinite() && eigen.eigenvalues().minCoeff() >= -NEGATIVE_EIGENVALUE_TOLERANCE * trace;
}

bool PressureSolverFullTensor::addTensorTerms(int d, float coarseWeight1, float coarseWeight2, bool& skip) {
    skip = false;
    double w1 = coarseWeight1, w2 = coarseWeight2;
    if (!(w1 > 0.0) || !(w2 > 0.0)) {
        if (!weightsAbsent_) {
            skip = true;
            return true;
        }
        w1 = w2 = 1.0;
    }
    for (int a = 0; a < 3; ++a) {
        double p = 0.0, q = 0.0;
        if (!findAvgVelocityAndUpscaledCellPressInt(&p, &q, d, a)) return false;
        const double e = w1 * p * w2;
        // After all three a, row 3d + r holds e_0, e_1, e_2 at columns 3r, 3r + 1, 3r + 2, and its
        // right side is the velocity sum of component r. The row therefore reads Σ_a K(r, a)·e_a =
        // q_r. The three solves give the nine rows.
        for (int r = 0; r < 3; ++r) system_(3 * d + r, 3 * r + a) = e;
        rhs_(3 * d + a) = q;
    }
    return true;
}

void PressureSolverFullTensor::postProcessPermeabilities(numeric::Matrix3x3& k) {
    for (int i = 0; i < 3; ++i)
        if (k(i, i) < 0.0) k(i, i) = 0.0;
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& pair : pairs) {
        const int i = pair[0], j = pair[1];
        // For example, Kij = -4 and Kji = 1 give g = sqrt(4) = 2. Their sum -3 sets the sign, so
        // both entries become -2. Kij = 4 and Kji = 1 give +2.
        const double g = std::sqrt(std::fabs(k(i, j) * k(j, i)));
        const double s = k(i, j) + k(j, i) >= 0.0 ? 1.0 : -1.0;
        k(i, j) = k(j, i) = s * g;
    }
}

void PressureSolverFullTensor::rotatePermeabilities(numeric::Matrix3x3& tensor) const {
    numeric::Matrix3x3 r;
    const Vertex3 axes[3] = {iAxis_, jAxis_, kAxis_};
    for (int c = 0; c < 3; ++c) {
        r(0, c) = axes[c].x;
        r(1, c) = axes[c].y;
        r(2, c) = axes[c].z;
    }
    const numeric::Matrix3x3 t = boost::numeric::ublas::prod(r, tensor);
    tensor = boost::numeric::ublas::prod(t, boost::numeric::ublas::trans(r));
}

bool PressureSolverFullTensor::SolveDenseSystem(const numeric::Matrix9x9& matrix, const numeric::Vector9& rhs,
                                                numeric::Vector9& solution) {
    constexpr int n = 9;
    numeric::Matrix9x9 a = matrix;
    numeric::Vector9 b = rhs;
    // Each row and its right side are divided by the row's largest magnitude. A row that is zero
    // together with its right side has nothing to scale, and the solve fails.
    for (int j = 0; j < n; ++j) {
        double s = std::fabs(b(j));
        for (int c = 0; c < n; ++c) s = std::max(s, std::fabs(a(j, c)));
        if (s == 0.0) return false;
        for (int c = 0; c < n; ++c) a(j, c) /= s;
        b(j) /= s;
    }
    for (int j = 0; j < n - 1; ++j) {
        // Each later row with a larger entry in column j is swapped in at once, so the row left at
        // j holds the largest magnitude.
        for (int c = j + 1; c < n; ++c)
            if (std::fabs(a(c, j)) > std::fabs(a(j, j))) {
                for (int m = 0; m < n; ++m) std::swap(a(c, m), a(j, m));
                std::swap(b(c), b(j));
            }
        // The negated comparison also fails on a NaN pivot.
        if (!(std::fabs(a(j, j)) >= 1e-20)) return false;
        for (int c = j + 1; c < n; ++c) {
            const double f = a(c, j) / a(j, j);
            for (int m = j; m < n; ++m) a(c, m) -= f * a(j, m);
            b(c) -= f * b(j);
        }
    }
    if (!(std::fabs(a(n - 1, n - 1)) >= 1e-20)) return false;
    numeric::Vector9 x;
    x(n - 1) = b(n - 1) / a(n - 1, n - 1);
    for (int i = n - 2; i >= 0; --i) {
        double s = b(i);
        for (int m = i + 1; m < n; ++m) s -= a(i, m) * x(m);
        x(i) = s / a(i, i);
    }
    solution = x;
    return true;
}

Vertex3 PressureSolverFullTensor::getBottomSW() const {
    // The bottom lies one full thickness below the top: the last layer's centre minus half its
    // thickness. For example, dz {1, 2} gives -1 - 1 - 1 = -3.
    return Vertex3(0.0, 0.0, nk_ > 0 ? getBoundaryZCenter(nk_ - 1) - dz_.back() / 2.0 : 0.0);
}

Vertex3 PressureSolverFullTensor::getBottomSE() const { return Vertex3(ni_ * dx_, 0.0, getBottomSW().z); }

/*
 * Ordinary kriging on an anisotropic covariance model. getVar gives the unit-sill covariance of
 * two points. buildKrigA and buildKrigB fill the system whose last row and column are the
 * unbiasedness constraint, the target being the point at index n. eliminate runs Gauss-Jordan
 * elimination with full pivoting, turning the matrix into its inverse in place and, when given,
 * the right-hand side into the solution. recordGaussJ keeps the pivots and factors so that
 * replayGaussJ solves further right-hand sides without repeating the elimination, and getEstim and
 * getStdv turn the weights into an estimate and a standard deviation.
 */
#include "celloria/facies/AdaptiveChannel.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace fluvial {

double AdaptiveChannel::getVar(double rangeA, double rangeB, double angle, double x0, double y0, double x1, double y1,
                               int type) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double h = std::sqrt(dx * dx + dy * dy);
    // The separation is turned into the frame of the axis at mathematical angle pi/2 - angle; u is
    // scaled by rangeA along that axis and v by rangeB across it.
    const double phi = std::atan2(dy, dx) - (1.5707963 - angle);
    const double u = std::cos(phi) * h / rangeA;
    const double v = std::sin(phi) * h / rangeB;
    const double r2 = u * u + v * v;
    // A coincident pair, or a NaN from the scaling, gets the full covariance 1.
    if (!(r2 > 0.0)) return 1.0;
    // Gaussian model: r2 = 0.25, that is scaled distance 0.5, gives exp(-1), about 0.37.
    if (type == 0) return std::exp(-4.0 * r2);
    if (type == 1) {
        const double r = std::sqrt(r2);
        // Spherical model, 0 from scaled distance 1 on: r = 0.5 gives 1 - 0.75 + 0.0625 = 0.3125.
        return r < 1.0 ? 1.0 - 1.5 * r + 0.5 * r2 * r : 0.0;
    }
    // Any other type treats every pair as fully correlated.
    return 1.0;
}

// The matrix needs n + 1 rows of n + 1 entries; the ones in row and column n with 0 in the corner
// force the weights to sum to 1.
int AdaptiveChannel::buildKrigA(double rangeA, double rangeB, double angle, int n, const double* x, const double* y,
                                double** matrix, int type) {
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < n; ++k) matrix[i][k] = getVar(rangeA, rangeB, angle, x[i], y[i], x[k], y[k], type);
        matrix[i][n] = 1.0;
        matrix[n][i] = 1.0;
    }
    matrix[n][n] = 0.0;
    return 0;
}

int AdaptiveChannel::buildKrigB(double rangeA, double rangeB, double angle, int n, const double* x, const double* y,
                                double* rhs, int type) {
    // The target is read from x[n] and y[n], so both arrays need n + 1 entries.
    for (int i = 0; i < n; ++i) rhs[i] = getVar(rangeA, rangeB, angle, x[i], y[i], x[n], y[n], type);
    rhs[n] = 1.0;
    return 0;
}

int AdaptiveChannel::gaussJ(double** matrix, int n, double* rhs) { return eliminate(matrix, n, rhs, nullptr); }

AdaptiveChannel::GaussJRecord AdaptiveChannel::recordGaussJ(double** matrix, int n) {
    GaussJRecord record;
    record.n = n;
    record.result = eliminate(matrix, n, nullptr, &record);
    return record;
}

// Repeats on b the recorded row swaps, pivot scalings and eliminations in their original order,
// which gives the same solution eliminate would give for that right-hand side. A failed record
// returns its code and leaves b as it was.
int AdaptiveChannel::replayGaussJ(const GaussJRecord& record, double* b) {
    if (record.result != 0) return record.result;
    const int n = record.n;
    for (int i = 0; i < n; ++i) {
        const int irow = record.pivotRows[i], icol = record.pivotColumns[i];
        if (irow != icol) std::swap(b[irow], b[icol]);
        b[icol] *= record.pivotInverses[i];
        const double* factors = record.factors.data() + size_t(i) * n;
        for (int ll = 0; ll < n; ++ll)
            if (ll != icol) b[ll] -= b[icol] * factors[ll];
    }
    return 0;
}

int AdaptiveChannel::eliminate(double** a, int n, double* b, GaussJRecord* record) {
    // ipiv counts how often each column has been a pivot, and indxr and indxc record each pass's
    // pivot so the column swaps can be undone at the end.
    std::vector<int> indxc(n), indxr(n), ipiv(n, 0);
    if (record) record->factors.assign(size_t(n) * n, 0.0);
    for (int i = 0; i < n; ++i) {
        double big = 0.0;
        int irow = -1, icol = -1;
        for (int j = 0; j < n; ++j) {
            if (ipiv[j] == 1) continue;
            for (int k = 0; k < n; ++k) {
                if (ipiv[k] == 0) {
                    // With >= a zero entry can still be picked, while NaN entries never compare
                    // true, so a matrix left with only NaNs ends the search with icol still -1.
                    if (std::fabs(a[j][k]) >= big) {
                        big = std::fabs(a[j][k]);
                        irow = j;
                        icol = k;
                    }
                } else if (ipiv[k] > 1) {
                    return -1;
                }
            }
        }
        if (icol < 0) return -2;  // only non-numbers left
        // A column chosen twice means the matrix is singular.
        if (++ipiv[icol] > 1) return -1;
        if (irow != icol) {
            for (int l = 0; l < n; ++l) std::swap(a[irow][l], a[icol][l]);
            if (b) std::swap(b[irow], b[icol]);
        }
        indxr[i] = irow;
        indxc[i] = icol;
        // A zero or non-finite pivot stops the run with -2, leaving a and b partly eliminated.
        if (a[icol][icol] == 0.0 || !std::isfinite(a[icol][icol])) return -2;
        const double pivinv = 1.0 / a[icol][icol];
        a[icol][icol] = 1.0;
        for (int l = 0; l < n; ++l) a[icol][l] *= pivinv;
        if (b) b[icol] *= pivinv;
        if (record) {
            record->pivotRows.push_back(irow);
            record->pivotColumns.push_back(icol);
            record->pivotInverses.push_back(pivinv);
        }
        for (int ll = 0; ll < n; ++ll) {
            if (ll == icol) continue;
            const double dum = a[ll][icol];
            a[ll][icol] = 0.0;
            for (int l = 0; l < n; ++l) a[ll][l] -= a[icol][l] * dum;
            if (b) b[ll] -= b[icol] * dum;
            // Row i of the factors keeps each row's multiplier for replay; the pivot row's entry
            // stays 0.
            if (record) record->factors[size_t(i) * n + ll] = dum;
        }
    }
    // Undoing the column swaps in reverse order leaves the inverse of the original matrix in a; b
    // needs no such step.
    for (int l = n - 1; l >= 0; --l) {
        if (indxr[l] == indxc[l]) continue;
        for (int k = 0; k < n; ++k) std::swap(a[k][indxr[l]], a[k][indxc[l]]);
    }
    return 0;
}

double AdaptiveChannel::getEstim(int n, const double* weights, const double* values) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += weights[i] * values[i];
    return sum;
}

double AdaptiveChannel::getStdv(int n, const double* weights, const double* covariances) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += weights[i] * covariances[i];
    // Unit-sill kriging variance 1 minus the sum of weight times covariance, clamped so that
    // rounding below 0 gives a standard deviation of 0.
    return std::sqrt(std::max(0.0, 1.0 - sum));
}

}  // namespace fluvial

/*
 * Factorises a deep copy of A once in the constructor, keeping the Householder vectors on and
 * below the diagonal of qr_, the part of R above the diagonal in the same matrix, and R's diagonal
 * in rDiagonal_. leastSquares first checks hasFullRank, then applies the stored reflections to b
 * and back-substitutes through R. The object is not changed after construction.
 */
#include "celloria/patches/HouseholderQr.h"

#include <algorithm>
#include <cmath>

HouseholderQr::HouseholderQr(const SharedDoubleMatrix& a)
    : qr_(a.deepCopy()), m_(a.rows()), n_(a.cols()), rDiagonal_(a.cols()) {
    SharedDoubleMatrix& qr = qr_;
    for (int k = 0; k < n_; ++k) {
        double nrm = 0.0;
        // hypot builds the column norm without squaring each entry, so very large or very small
        // entries do not overflow or underflow.
        for (int i = k; i < m_; ++i) nrm = std::hypot(nrm, qr[i][k]);
        if (nrm != 0.0) {
            // The reflection that maps column k onto a multiple of the k-th unit vector.
            if (qr[k][k] < 0.0) nrm = -nrm;
            for (int i = k; i < m_; ++i) qr[i][k] /= nrm;
            qr[k][k] += 1.0;
            for (int j = k + 1; j < n_; ++j) {
                double s = 0.0;
                for (int i = k; i < m_; ++i) s += qr[i][k] * qr[i][j];
                s = -s / qr[k][k];
                for (int i = k; i < m_; ++i) qr[i][j] += s * qr[i][k];
            }
        }
        // A zero column leaves nrm at 0, so its diagonal entry is 0 and hasFullRank rejects the
        // matrix.
        rDiagonal_[k] = -nrm;
    }
}

bool HouseholderQr::hasFullRank() const {
    if (n_ == 0 || m_ < n_) return false;
    double largest = 0.0;
    for (int k = 0; k < n_; ++k) {
        if (!std::isfinite(rDiagonal_[k])) return false;
        largest = std::max(largest, std::abs(rDiagonal_[k]));
    }
    for (int k = 0; k < n_; ++k)
        if (!(std::abs(rDiagonal_[k]) > rankTolerance * largest)) return false;
    return true;
}

SharedDoubleVector HouseholderQr::leastSquares(const SharedDoubleVector& b) const {
    if (b.size() != m_ || !hasFullRank()) return SharedDoubleVector();
    const SharedDoubleMatrix& qr = qr_;
    SharedDoubleVector x = b.deepCopy();
    // x = Qᵀ·b
    for (int k = 0; k < n_; ++k) {
        double s = 0.0;
        for (int i = k; i < m_; ++i) s += qr[i][k] * x[i];
        // The diagonal entry is at least 1 after factorisation, so this division is defined for
        // every column.
        s = -s / qr[k][k];
        for (int i = k; i < m_; ++i) x[i] += s * qr[i][k];
    }
    // R·x = Qᵀ·b by back substitution.
    for (int k = n_ - 1; k >= 0; --k) {
        x[k] /= rDiagonal_[k];
        for (int i = 0; i < k; ++i) x[i] -= x[k] * qr[i][k];
    }
    // Only the first n entries are the solution; entries n to m-1 hold the transformed residual
    // and are dropped.
    SharedDoubleVector result(n_);
    std::copy_n(x.data(), n_, result.data());
    return result;
}

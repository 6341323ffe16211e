#pragma once
// Least-squares solutions of an overdetermined system A·x = b (m rows >= n columns) by Householder QR
// factorisation: the fault patch's surface-normal fit.
//
// The factorisation works on a copy of A. A column counts as dependent when its diagonal element of R is
// zero or not larger than rankTolerance times the largest one (rounding leaves tiny values where exact
// arithmetic gives 0, e.g. for collinear points), or not finite; the matrix then has no full rank and
// leastSquares gives no solution. A matrix with fewer rows than columns never has full rank.
// Not thread-safe for one object used on several threads at once; separate objects are independent.
#include "celloria/Export.h"
#include "celloria/patches/SharedDoubleMatrix.h"
#include "celloria/patches/SharedDoubleVector.h"

class CELLORIA_API HouseholderQr {
public:
    static constexpr double rankTolerance = 1e-12;

    explicit HouseholderQr(const SharedDoubleMatrix& a);

    int rows() const { return m_; }
    int cols() const { return n_; }
    bool hasFullRank() const;
    // The n values x minimising |A·x - b|; empty when b does not have m values or A has no full rank.
    SharedDoubleVector leastSquares(const SharedDoubleVector& b) const;

private:
    SharedDoubleMatrix qr_;
    int m_ = 0;
    int n_ = 0;
    SharedDoubleVector rDiagonal_;
};

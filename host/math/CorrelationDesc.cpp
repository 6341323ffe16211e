/*
 * Adds defined pairs with Welford updates and computes Pearson's r from the co-moments only in
 * calculate.
 */
#include "host/math/CorrelationDesc.h"

#include <algorithm>
#include <cmath>

#include "host/math/Undef.h"

void CorrelationDesc::reset() { *this = CorrelationDesc(); }

void CorrelationDesc::add(double x, double y) {
    if (!isDef(x) || !isDef(y)) return;
    ++n_;
    const double dx = x - meanX_;
    meanX_ += dx / double(n_);
    const double dy = y - meanY_;
    meanY_ += dy / double(n_);
    m2X_ += dx * (x - meanX_);
    m2Y_ += dy * (y - meanY_);
    // Using the x deviation from the old mean and the y deviation from the new mean gives the
    // exact running sum of products.
    cXY_ += dx * (y - meanY_);
}

bool CorrelationDesc::calculate() {
    coefficient_ = UNDEF_DOUBLE;
    if (n_ < 2 || !(m2X_ > 0.0) || !(m2Y_ > 0.0)) return false;
    const double r = cXY_ / std::sqrt(m2X_ * m2Y_);
    if (!std::isfinite(r)) return false;
    // The clamp absorbs rounding that can push r slightly past ±1.
    coefficient_ = std::clamp(r, -1.0, 1.0);
    return true;
}

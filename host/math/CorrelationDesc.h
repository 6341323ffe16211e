#pragma once
// Pearson correlation of pairs of values gathered one pair at a time. A pair counts only when both
// values are defined (host/math/Undef.h); others are ignored. Not thread-safe: fill from one thread.
#include <cstdint>

class CorrelationDesc {
public:
    CorrelationDesc() = default;

    void reset();
    void add(double x, double y);
    // Number of pairs taken.
    int64_t getNoPairs() const { return n_; }
    // Computes the coefficient. False, with the coefficient undefined, for fewer than two pairs or when
    // either series has no spread.
    bool calculate();
    // The coefficient from the last successful calculate, in [-1, 1]; UNDEF_DOUBLE otherwise.
    double getCorrelationCoeff() const { return coefficient_; }

private:
    int64_t n_ = 0;
    // Running means and co-moments (Welford), stable for values far from 0.
    double meanX_ = 0.0;
    double meanY_ = 0.0;
    double m2X_ = 0.0;
    double m2Y_ = 0.0;
    double cXY_ = 0.0;
    double coefficient_ = 3.4028234663852886e38;
};

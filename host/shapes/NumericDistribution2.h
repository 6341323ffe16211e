#pragma once
// An empirical distribution of values (see Distribution2 for the transforms), built from data samples or
// from a density function, or a normal distribution truncated to an interval (initTruncGaussian), which is
// held by its four parameters instead of points: a run-time form that holds no points, so the points
// record of such a distribution is empty. Not thread-safe for writes; concurrent reads are safe.
#include "host/shapes/Distribution2.h"

class NumericDistribution2 : public Distribution2 {
    DECLARE_DYNAMIC(NumericDistribution2)
    CELLORIA_IDENTITY(NumericDistribution2, Distribution2)
public:
    static shared::Ptr<NumericDistribution2> create();
    static shared::Ptr<NumericDistribution2> duplicate(const Shared* object);
    Shared* duplicate() const override { return new NumericDistribution2(*this); }

    // The distribution of `count` samples. Each sample of rank i (0-based among n) has probability
    // (i + 0.5) / n; the distribution runs linearly from (lo, 0) through the samples to (hi, 1), so lo and hi
    // are the tail ends. Arguments:
    //   sorted        the samples are ascending already (an unsorted input is sorted all the same);
    //   lo, hi        tail ends; undefined: the smallest or largest sample (no tail);
    //   skipUndefined undefined or non-finite samples are left out (false: one makes the call fail);
    //   despike       samples of equal value become one point at the middle of their probabilities, so
    //                 back-transformed values spread around the tie instead of piling up on it (false: the
    //                 tie stays a vertical step, which back transforms onto the tied value);
    //   requireTails  lo above the smallest or hi below the largest sample makes the call fail (false: such
    //                 a tail end moves to the sample);
    //   maxPoints     at most this many sample points, taken at evenly spread ranks (0 or less: all).
    // Returns false, leaving the distribution empty, for no usable sample, a negative count, a null pointer
    // with a positive count, or a failed tail check.
    bool initGeneral(const double* values, int count, bool sorted, double lo, double hi, bool skipUndefined,
                     bool despike, bool requireTails, int maxPoints);

    // The distribution of the density given by `density` (points (x, f(x)), f >= 0, linear between points).
    // False, leaving the distribution empty, for a null function, fewer than two points, an undefined
    // coordinate, a negative density or a total mass of 0.
    bool initFromDistributionFunction(const Function2* density);

    // The normal distribution of the mean and standard deviation truncated to [lo, hi]. With Phi the standard
    // normal distribution, a = (lo - mean) / sd and b = (hi - mean) / sd:
    //   transform(x)     = Phi^-1((Phi((x - mean) / sd) - Phi(a)) / (Phi(b) - Phi(a))), x clamped to [lo, hi]
    //                      and the probability held inside [1e-10, 1 - 1e-10] as for every distribution;
    //                      without truncation (Phi(a) = 0 and Phi(b) = 1, e.g. tails of +-1.797e308) it is
    //                      (x - mean) / sd, held inside the same score range;
    //   backTransform(y) = mean + sd * Phi^-1(Phi(a) + Phi(y) (Phi(b) - Phi(a))), inside [lo, hi];
    //   backTransformDeltaAt(delta, y, factor) = delta * factor * dx/dy at y (sd without truncation).
    // False, leaving the distribution empty, for an undefined mean, a standard deviation that is not a
    // positive number, lo >= hi or an undefined end (the largest double is a number here), or an interval
    // so far out in one tail that it holds no probability.
    bool initTruncGaussian(double mean, double sd, double lo, double hi);
    bool isTruncGaussian() const { return gaussian_.use; }

    double transform(double x) const override;
    double backTransform(double y) const override;
    double backTransformDeltaAt(double delta, double y, double factor) const override;

protected:
    NumericDistribution2() = default;
    NumericDistribution2(const NumericDistribution2& other) = default;
    ~NumericDistribution2() override = default;

private:
    struct TruncGaussian {
        bool use = false;
        double mean = 0.0, sd = 1.0, lo = 0.0, hi = 0.0;
        double pLo = 0.0, pHi = 1.0;  // Phi(a), Phi(b)
    };
    // The score of the probability of x; x's normal score about the mean without truncation.
    double gaussianScore(double x) const;
    TruncGaussian gaussian_;
};

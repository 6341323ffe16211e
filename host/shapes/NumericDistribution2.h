#pragma once
// An empirical distribution of values (see Distribution2 for the transforms), built from data samples or
// from a density function. Not thread-safe for writes; concurrent reads are safe.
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

protected:
    NumericDistribution2() = default;
    NumericDistribution2(const NumericDistribution2& other) = default;
    ~NumericDistribution2() override = default;
};

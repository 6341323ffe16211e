#pragma once
// A cumulative distribution of values held as a function: points (x, p) with x and p non-decreasing,
// p from 0 at the first point to 1 at the last, linear between points. It maps values to standard
// normal scores and back:
//   transform(x)     = G^-1(F(x)), F the piecewise-linear distribution, G the standard normal one. Where
//                      several points share x, F(x) is the middle of their probabilities. F is held inside
//                      [1e-10, 1 - 1e-10], so x at or beyond the first or last point gives a finite score
//                      (about -6.36 or 6.36).
//   backTransform(y) = F^-1(G(y)), the smallest x of probability G(y); scores beyond the held range give
//                      the first or last point's x.
//   backTransformDeltaAt(delta, y, factor) = delta * factor * dx/dy at the score y: a spread carried from
//                      score space into value space by the slope of the back transform there.
// Undefined (UNDEF_DOUBLE or non-finite) arguments and a distribution of fewer than two points give
// UNDEF_DOUBLE. Not thread-safe for writes; concurrent reads are safe.
#include "host/shapes/Function2.h"

class Distribution2 : public Function2 {
    DECLARE_DYNAMIC(Distribution2)
    CELLORIA_IDENTITY(Distribution2, Function2)
public:
    static shared::Ptr<Distribution2> duplicate(const Shared* object);
    Shared* duplicate() const override { return new Distribution2(*this); }

    virtual double transform(double x) const;
    virtual double backTransform(double y) const;
    virtual double backTransformDeltaAt(double delta, double y, double factor) const;

    // The cumulative probability F(x), unclamped, or UNDEF_DOUBLE.
    double getProbability(double x) const;

    // The standard normal distribution, its density and its inverse (p outside (0, 1) gives -inf/inf).
    static double normalCdf(double y);
    static double normalDensity(double y);
    static double normalQuantile(double p);

protected:
    Distribution2() = default;
    Distribution2(const Distribution2& other) = default;
    ~Distribution2() override = default;

    // The value of probability p (the smallest x when several have it).
    double valueAtProbability(double p) const;
};

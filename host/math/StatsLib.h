#pragma once
// The host's distribution functions, as far as the library uses them. Pure functions; thread-safe.
namespace statsLib {

// The value x with P(X <= x) = p for X normal with the given mean and standard deviation: rational
// approximation refined by one Halley step, about 1e-15 relative accuracy. UNDEF_DOUBLE for p outside
// (0, 1), a NaN argument or a standard deviation that is negative or not finite.
double getInvCumNormal(double p, double mean, double std);

// P(X <= x) for X normal with the given mean and standard deviation (> 0); UNDEF_DOUBLE otherwise.
double getCumNormal(double x, double mean, double std);

}  // namespace statsLib

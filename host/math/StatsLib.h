#pragma once
// The host's distribution functions, as far as the library uses them. Thread-safe; the random draws take
// their numbers from host/math/Random.h, everything else is pure.
namespace statsLib {

// The value x with P(X <= x) = p for X normal with the given mean and standard deviation: rational
// approximation refined by one Halley step, about 1e-15 relative accuracy. UNDEF_DOUBLE for p outside
// (0, 1), a NaN argument or a standard deviation that is negative or not finite.
double getInvCumNormal(double p, double mean, double std);

// P(X <= x) for X normal with the given mean and standard deviation (> 0); UNDEF_DOUBLE otherwise.
double getCumNormal(double x, double mean, double std);

// A normal draw by inverse CDF (getInvCumNormal of one uniform draw from rnd, never a rejection loop), so
// it follows rnd's seeding, key scopes and scripted draws (a scripted value is returned as it stands). A
// standard deviation <= 0 gives the mean; a mean or deviation that is not finite gives UNDEF_DOUBLE.
double getRandomNormal(double mean, double std);
// The same, truncated to [min, max] (the uniform draw spans the CDF between the bounds; reversed bounds are
// swapped). A standard deviation <= 0 gives the mean clamped into the bounds.
double getRandomNormal(double mean, double std, double min, double max);

// A triangular draw with the given minimum, mode and maximum by inverse CDF of one uniform draw from rnd
// (a scripted value is returned as it stands). Reversed bounds are swapped, a mode outside [min, max] is
// clamped into it, equal bounds give the minimum; a bound or mode that is not finite gives UNDEF_DOUBLE.
double getRandomTriangular(double min, double mode, double max);

}  // namespace statsLib

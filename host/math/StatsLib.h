#pragma once
// The host's distribution functions, as far as the library uses them. Thread-safe; the random draws take
// their numbers from host/math/Random.h, everything else is pure.
#include <cmath>
#include <cstddef>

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

// Rescales `count` fractions into a probability distribution (sum 1). Fractions flagged in `trusted` (one
// flag a fraction; any type that converts to bool, or null for none) are kept; the others are scaled by one
// factor so that they make up what the trusted ones leave (nothing when the trusted ones reach 1 or more).
// When there is nothing to scale (no untrusted fraction, or their sum is not a positive finite number) the
// fractions stay as they are and the answer is false: never a NaN. True when the fractions were scaled.
template <class Flag>
bool scalePdf(float* fractions, const Flag* trusted, int count) {
    if (!fractions || count < 1) return false;
    double kept = 0.0, scaled = 0.0;
    for (int n = 0; n < count; ++n) (trusted && bool(trusted[n]) ? kept : scaled) += fractions[n];
    if (!(scaled > 0.0) || !std::isfinite(scaled) || std::isnan(kept)) return false;
    const double factor = (kept < 1.0 ? 1.0 - kept : 0.0) / scaled;
    for (int n = 0; n < count; ++n)
        if (!(trusted && bool(trusted[n]))) fractions[n] = static_cast<float>(fractions[n] * factor);
    return true;
}
inline bool scalePdf(float* fractions, std::nullptr_t, int count) {
    return scalePdf(fractions, static_cast<const bool*>(nullptr), count);
}

}  // namespace statsLib

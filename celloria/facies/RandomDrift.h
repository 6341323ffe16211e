#pragma once
// RandomDrift: a sequence of values wandering around a base value within ± a drift, with the roughness of a
// fractal curve. Segments of 2^exponent + 1 values are made by midpoint displacement with a Hurst exponent and
// scaled so that each segment starts and ends at the base value and its largest deviation equals the drift.
// Channel routes keep one curve per channel parameter so that the parameters vary smoothly along a channel.
//
// getRandom() is const but advances the curve. A drift of 0 gives the base value and never allocates.
// With a surface (initDist/initAngle of a surface distribution) the base value is 1 and a positioned draw
// is scaled by the surface's value there; UNDEF_DOUBLE where the surface has none.
// Copying moves the curve: the copy continues the sequence, the source draws a new segment next.
// Host choices: setExponent frees the curve and restarts the index; a curve of two values or fewer, or one
// whose largest deviation is 0, gives the base value. Not thread-safe (draws use the process generator).
#include "celloria/Export.h"
#include "host/geometry/Vertex2.h"

#include <memory>

class DistValue;
class Surface;

class CELLORIA_API RandomDrift {
public:
    RandomDrift() = default;
    RandomDrift(const RandomDrift& other);
    RandomDrift& operator=(const RandomDrift& other);
    ~RandomDrift() = default;

    void setExponent(int exponent);
    int getExponent() const { return exponent_; }
    double getValue() const { return value_; }
    double getDrift() const { return drift_; }
    double getHurst() const { return hurst_; }
    // True only when the value changes; the current curve is kept.
    bool setValue(double value);
    bool setDrift(double drift);
    bool setHurst(double hurst);

    // Each starts a new sequence: the next draw makes a new segment and returns its first value.
    void initAbs(double value, double drift);
    void initRel(double value, double fraction);
    void initDist(double value, const DistValue& dist);
    // As initDist, with the drift fraction times `scale` as the drift when no surface drives the value.
    void initAngle(double value, const DistValue& dist, double scale);

    // The next value of the curve.
    double getRandom() const;
    // 1: value + drift / 2, 2: value − drift / 2, 3: value + drift, 4: value − drift, 5: value (none of these
    // advances the curve); any other type: the next value.
    double getRandom(int type) const;
    // getRandom(type), times the surface's value at the position when a surface drives the value.
    double getRandom(int type, const Vertex2& position) const;

    // Hands a sample curve of 150 draws to the host's display as "Fractal curve".
    static void testMe();

    // Whether a curve buffer is held (for tests of the allocation rules).
    bool hasCurve() const { return curve_ != nullptr; }

private:
    void generate() const;

    mutable std::unique_ptr<float[]> curve_;
    mutable int curveIndex_ = -1;
    int curveSize_ = 33;
    int exponent_ = 5;
    const Surface* surface_ = nullptr;
    double hurst_ = 0.5;
    double value_ = 0.0;
    double drift_ = 0.0;
};

#pragma once
// Interpolator2: a point interpolator in the map plane that estimates a value at a target from data points
// (x, y, z) with float values. The points' z carries a vertical offset from the target's level (the target's
// own z is normally 0), so it counts in the distance. Two ways of use:
//   - incremental: `start` at a target, `add` the points, then `calculateByCheck`;
//   - one system (`isOneSystem` true): `load` the whole point set once, then `interpolateByCheck` per target.
// Estimates are doubles; a value that cannot be made is UNDEF_DOUBLE (never a NaN or an infinity).
// `setMaxVerticalDistance` stores the vertical search range of the settings for the caller; the stand-ins
// here do not use it. Not thread-safe for changes (`start`, `add`, `load`); const members may run
// concurrently.
//
// Two stand-ins exist: InverseDistanceInterpolator2 (incremental) and SimpleKrigingInterpolator2 (one system).
// Tests derive their own to steer a caller.
#include "host/geometry/Vertex3.h"

#include <memory>
#include <vector>

class Interpolator2 {
public:
    virtual ~Interpolator2() = default;

    // True for interpolators that must be given the whole point set at once (`load`, `interpolateByCheck`).
    virtual bool isOneSystem() const { return false; }

    // Incremental use. `start` forgets the points added before.
    virtual void start(const Vertex3& target) = 0;
    virtual void add(const Vertex3& point, float value) = 0;
    // The estimate at the started target from the added points; UNDEF_DOUBLE when none can be made.
    double calculateByCheck() const;

    // One-system use: `count` points and their values. False when the system cannot be solved (the
    // interpolator then estimates nothing until a later load succeeds). Incremental interpolators refuse.
    virtual bool load(const Vertex3* points, int count, const float* values);
    // The estimate at the target from the loaded points; `variance`, when given, receives the estimation
    // variance (UNDEF_DOUBLE when there is none). UNDEF_DOUBLE without a successful load.
    double interpolateByCheck(const Vertex3& target, double* variance) const;

    void setMaxVerticalDistance(double distance) { maxVerticalDistance_ = distance; }
    double getMaxVerticalDistance() const { return maxVerticalDistance_; }

protected:
    Interpolator2() = default;
    Interpolator2(const Interpolator2&) = default;
    Interpolator2& operator=(const Interpolator2&) = default;

    // The raw estimates behind the checked entries; a non-finite answer is taken as undefined.
    virtual double calculate() const = 0;
    virtual double interpolate(const Vertex3& target, double* variance) const;

private:
    double maxVerticalDistance_ = 0.0;
};

// Inverse distance: the weighted mean of the added values with weights 1 / d², d the 3-D distance from the
// target. A point at the target gives its value (the mean of such points when several coincide); no point,
// or only points with an undefined coordinate or value, gives undefined.
class InverseDistanceInterpolator2 : public Interpolator2 {
public:
    void start(const Vertex3& target) override;
    void add(const Vertex3& point, float value) override;

protected:
    double calculate() const override;

private:
    Vertex3 target_;
    double weightSum_ = 0.0;
    double valueSum_ = 0.0;
    double coincidentSum_ = 0.0;
    int coincident_ = 0;
};

// Simple kriging, one system: `load` sets the mean to the mean of the loaded values and factors the
// covariance matrix of the points once; each target then needs one solve against that factorisation.
// The covariance is C(h) = c0 [h = 0] + (sill - c0) * (1 - g(r)), r the anisotropic reduced distance
// (major range along the azimuth, minor range across it, vertical range along z; a vertical range that is
// not positive leaves z out), g the unit model: 1 spherical, 2 exponential (1 - exp(-3r)), 3 Gaussian
// (1 - exp(-3r²)); another type is taken as spherical. Estimation variance: C(0) - Σ wᵢ C(xᵢ, target).
// Points closer than 1e-10 count as coinciding (the full sill between them), so two data at one place make
// the matrix singular. A load of no point, of a point or value that is undefined, or of a singular or
// ill-conditioned matrix (reciprocal condition below 1e-12) is refused with false; an estimate is never a NaN.
class SimpleKrigingInterpolator2 : public Interpolator2 {
public:
    // The zone variogram as the engines read it (DsVariogram: getGsLibType, nugget, sill 1, ranges, azimuth).
    struct Model {
        int type = 1;  // 1 spherical, 2 exponential, 3 Gaussian
        double nugget = 0.0;
        double sill = 1.0;  // total sill, nugget included
        double rangeMajor = 1000.0;
        double rangeMinor = 1000.0;
        double rangeVertical = 10.0;
        double azimuth = 0.0;  // degrees clockwise from north (+y) to the major axis
    };

    explicit SimpleKrigingInterpolator2(const Model& model);
    ~SimpleKrigingInterpolator2() override;

    bool isOneSystem() const override { return true; }
    // Not used by a one-system interpolator: `calculateByCheck` gives undefined.
    void start(const Vertex3&) override {}
    void add(const Vertex3&, float) override {}
    bool load(const Vertex3* points, int count, const float* values) override;

    const Model& getModel() const { return model_; }
    // The covariance between two points under the model.
    double getCovariance(const Vertex3& a, const Vertex3& b) const;

protected:
    double calculate() const override;
    double interpolate(const Vertex3& target, double* variance) const override;

private:
    struct System;

    Model model_;
    std::vector<Vertex3> points_;
    std::vector<double> residuals_;  // value - mean
    double mean_ = 0.0;
    std::unique_ptr<System> system_;
};

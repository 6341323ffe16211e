#pragma once
// Truncated Gaussian simulation of facies (methods 9 and 11). Each facies class gets a probability per cell
// (method 9: the zone's global proportions, probability curves or trends; method 11: a trend made from
// facies fronts drawn in map view); the upscaled facies codes become standard normal values at the middle
// of their class's cumulative interval; a nested sequential Gaussian run (method 8) simulates a field
// conditioned on them; each cell's value is truncated into the class whose cumulative interval holds its
// normal probability.
//
// No state is kept between runs. The run writes the zone settings' seed back (the value the nested run used,
// its expression emptied) although it receives the settings as constant. Failures are reported through ms::
// and returned as false; a cancel, or an output that is no facies property, ends the run with false and no
// message. Not thread-safe: one object serves one run on one thread.
#include "celloria/Export.h"
#include "celloria/modelling/BasePropModAlg.h"

class FloatProperty;
class Function2;
class IntProperty;
class ProbabilityTrend;

class CELLORIA_API TgSimAlg : public BasePropModAlg {
    CELLORIA_IDENTITY(TgSimAlg, BasePropModAlg)
public:
    static shared::Ptr<TgSimAlg> create();
    Shared* duplicate() const override;

    // True when the output facies property was filled.
    bool execute(const Interpolate3Style& settings) override;

protected:
    TgSimAlg() = default;

private:
    friend struct TgSimAlgTestAccess;

    // The Gaussian value of every upscaled record whose code is one of `codes`, written into `gaussian` at
    // its cell. False, silently, for attribute curves without a trend or attribute property.
    bool computePdf(const Interpolate3Style& settings, const IntVector& codes, const FloatVector& global,
                    const FloatVector& factors, const BoolVector& flags, const FloatProperty* trend,
                    const FloatProperty* attribute, const PtrVector<Function2>& curves,
                    const PtrVector<ProbabilityTrend>& trends, const FloatProperty* gaussian) const;
    // The truncation of the field in `gaussian` into class indices in the admitted cells of `output`;
    // undefined values give UNDEF_INT.
    void makeFaciesByPdf(const Interpolate3Style& settings, int ni, int nj, int kmin, int kmax, const IntVector& codes,
                         const FloatVector& global, const FloatVector& factors, const BoolVector& flags,
                         const FloatProperty* trend, const FloatProperty* attribute, const PtrVector<Function2>& curves,
                         const PtrVector<ProbabilityTrend>& trends, const FloatProperty* gaussian,
                         IntProperty* output) const;
    // Class or band indices to facies codes in the admitted cells: indices are clamped to lowest .. m - 1
    // (m codes); UNDEF_INT stays.
    void convertFaciesCode(const Interpolate3Style& settings, int ni, int nj, int kmin, int kmax, int lowest,
                           const IntVector& codes, IntProperty* output) const;

    // The trend of the fronts in T and the band indices in `output`, over the admitted cells. False after a
    // cancel or a refused progress report (T and output keep what was written), and after a reported error
    // for a record without facies surface or a grid without regular grid (nothing written then).
    bool computeTrend(const Interpolate3Style& settings, int ni, int nj, int kmin, int kmax, int count,
                      FloatProperty* trend, IntProperty* output);
    // Fraction factors and trust flags of the classes (records 1 .. m); optionally the class probabilities
    // into the geometry's probability properties. A class whose mean trend probability is not positive keeps
    // the factor 1.
    void computeFraction(const Interpolate3Style& settings, int ni, int nj, int kmin, int kmax, const IntVector& codes,
                         const FloatProperty* trend, FloatVector& factors, BoolVector& flags) const;
    // Copies T into the geometry's trend property, when there is one.
    void assignOtherOutput(const Interpolate3Style& settings, const FloatProperty* trend) const;
};

#pragma once
// The host's interpolation settings: the method (a geoEnums::GlobalInterpType code), its random seed and
// variogram, and the output settings shared by every method: the output limits, the logarithm, the output
// distribution (normal score, shift/scale, specified normal or general distribution, bivariate transform)
// and the kriging-variance output. The three-dimensional modelling settings extend it.
//
// Host choices:
// - The two limit switches say whether a limit is absolute; off, the limit is a percentage of the data
//   range. A new object has both off at 0 %.
// - The log flag is off by default.
// - The can-queries are virtual, so the answers of a subclass count wherever the base asks them.
// - usingDoNormalScore is mustUseDoNormalScore, or canUseDoNormalScore with its switch on; usingShiftScale
//   is canUseShiftScale with its switch on; usingKrigingVarianceOutput is the method table's answer with the
//   switch on, usingKrigingVarianceOutput3D canUseKrigingVarianceOutput3D with the switch on.
// - Method tables: the continuous methods (0 to 8, 16, 18 to 25, 27, 28) can use trends, limits and pre/post
//   trends; the variogram methods (6, 8 to 11, 16, 17, 27, 28) azimuth and range; 8 and 28 the normal score
//   (8 must) and a locally varying azimuth; 16 and 27 shift/scale; 6, 7, 16, 18 to 25 and 27 the variance
//   output.
// - createInterpolator: method 6 gives simple kriging in one system with the zone variogram (its engine type,
//   nugget, sill 1, ranges and azimuth), every other method inverse distance; null when the nugget or the
//   azimuth expression cannot be evaluated. The caller owns the interpolator.
//
// A new or reset object: method 0, seed and variogram at their defaults, limits 0.0 (percentages), mean 0.0
// and standard deviation 1.0 without expressions, every switch off, output distribution type 0 (source
// data), bivariate type 0 (source data), an empty general distribution function, no variance property.
// The variance property is a run-time link (not owned, never stored or copied; const setter).
//
// Archive (Serialize): int32 version 0 (a newer one throws sys::NewerVersionException*), the Style part,
// int32 method, the seed record, the variogram (int32 version 0, three range doubles, int32 type, nugget,
// ratio, azimuth and dip as Variable<double> records, byte data-analysis switch, int32 LVA mode, byte
// correction, byte correction output), the two limits as Variable<double> records, bytes absolute min and
// max, log, normal score, shift/scale, the mean and standard deviation records, byte bivariate switch, int32
// classes and byte axis flag of the distribution, int32 output and bivariate distribution types, the general
// distribution's points record, bytes variance output, standard deviation and transformed variance. A short
// archive throws CArchiveException*. Not thread-safe.
#include "host/base/Style.h"
#include "host/base/Variable.h"
#include "host/grid2d/DsDistribution.h"
#include "host/grid2d/DsSeed.h"
#include "host/grid2d/DsVariogram.h"
#include "host/util/GlobalInterpType.h"

#include <cstdint>

class DsEstimation;
class Function2;
class Interpolator2;

class InterpolateStyle : public Style {
    DECLARE_SERIAL(InterpolateStyle)
    CELLORIA_IDENTITY(InterpolateStyle, Style)
public:
    // Output distribution type.
    enum DistrType : int32_t {
        DISTR_SOURCE_DATA = 0,
        DISTR_SPECIFIED_NORMAL = 1,
        DISTR_SPECIFIED_GENERAL = 2,
        DISTR_CROSSPLOT = 3,  // only under the bivariate transform
    };

    static shared::Ptr<InterpolateStyle> create() { return shared::Ptr<InterpolateStyle>(new InterpolateStyle()); }
    Shared* duplicate() const override { return new InterpolateStyle(*this); }

    void Serialize(CArchive& ar) override;
    void reset() override;
    void clearVariableExpr() override;
    // The seed, the variogram's four values, the two limits, mean and standard deviation; returns true.
    bool getVariableExpr(StringVector& out) const override;
    // These settings hold no tags; returns false.
    bool applyUniqueTagMap(const UniqueTagMap& map) override;
    // Every setting of `other` (not the variance property).
    void copyFrom(const InterpolateStyle& other);

    // A new interpolator for these settings, owned by the caller; null when the settings make none.
    virtual Interpolator2* createInterpolator(bool forFollow) const;
    // The estimation settings of a method that has them; null here.
    virtual DsEstimation* getEstimationStyle() { return nullptr; }
    virtual const DsEstimation* getEstimationStyle() const { return nullptr; }

    virtual bool canUseMinMax() const;
    virtual bool canUsePrePostTrends() const;
    virtual bool canUseDoNormalScore() const;
    virtual bool mustUseDoNormalScore() const;
    virtual bool canUseLVA() const;
    virtual bool canUseKrigingVarianceOutput2D() const;
    virtual bool canUseKrigingVarianceOutput3D() const;
    virtual bool canUseShiftScale() const;

    bool usingDoNormalScore() const;
    bool usingShiftScale() const;
    bool usingKrigingVarianceOutput() const;
    bool usingKrigingVarianceOutput3D() const;
    bool canUseKrigingVarianceOutput() const { return canUseKrigingVarianceOutput(method_); }

    // Method tables for any code.
    static bool canUseTrends(int method);
    static bool canUseAzimuthAndRange(int method);
    static bool canUseKrigingVarianceOutput(int method);

    geoEnums::GlobalInterpType getMethod() const { return method_; }
    bool setMethod(geoEnums::GlobalInterpType method);
    DsSeed& getSeed() { return seed_; }
    const DsSeed& getSeed() const { return seed_; }
    DsVariogram& getVariogram() { return variogram_; }
    const DsVariogram& getVariogram() const { return variogram_; }

    Variable<double>& getMinimum() { return minimum_; }
    const Variable<double>& getMinimum() const { return minimum_; }
    Variable<double>& getMaximum() { return maximum_; }
    const Variable<double>& getMaximum() const { return maximum_; }
    bool useAbsoluteMinimum() const { return absoluteMinimum_; }
    bool useAbsoluteMinimum(bool value);
    bool useAbsoluteMaximum() const { return absoluteMaximum_; }
    bool useAbsoluteMaximum(bool value);
    bool useLog() const { return useLog_; }
    bool useLog(bool value);
    bool doNormalScore() const { return doNormalScore_; }
    bool doNormalScore(bool value);
    bool doShiftScale() const { return doShiftScale_; }
    bool doShiftScale(bool value);
    Variable<double>& getMean() { return mean_; }
    const Variable<double>& getMean() const { return mean_; }
    Variable<double>& getStdDev() { return stdDev_; }
    const Variable<double>& getStdDev() const { return stdDev_; }
    bool useBT() const { return useBT_; }
    bool useBT(bool value);
    DsDistribution& getDistribution() { return distribution_; }
    const DsDistribution& getDistribution() const { return distribution_; }
    DistrType getDistrType() const { return distrType_; }
    bool setDistrType(DistrType type);
    DistrType getBTDistrType() const { return btDistrType_; }
    bool setBTDistrType(DistrType type);
    // Never null.
    Function2* getGeneralDistr() { return generalDistr_.get(); }
    const Function2* getGeneralDistr() const { return generalDistr_.get(); }

    bool useKrigingVarianceOutput() const { return krigingVarianceOutput_; }
    bool useKrigingVarianceOutput(bool value);
    Identifyable* getVarianceProperty() const { return varianceProperty_; }
    bool setVarianceProperty(Identifyable* property) const;
    bool isVarianceStdDev() const { return varianceStdDev_; }
    bool isVarianceStdDev(bool value);
    bool isTransformedVariance() const { return transformedVariance_; }
    bool isTransformedVariance(bool value);
    // The host's run options of the engine programs (not archived here): remove the files exchanged with an
    // engine when its run ends, and start an external program without a window (handed to it negated).
    bool removeEngineFiles() const { return removeEngineFiles_; }
    bool removeEngineFiles(bool value);
    bool hideExternalRun() const { return hideExternalRun_; }
    bool hideExternalRun(bool value);

protected:
    InterpolateStyle();
    InterpolateStyle(const InterpolateStyle& other);
    ~InterpolateStyle() override;

private:
    void localReset();

    geoEnums::GlobalInterpType method_ = static_cast<geoEnums::GlobalInterpType>(0);
    DsSeed seed_;
    DsVariogram variogram_;
    Variable<double> minimum_{0.0};
    Variable<double> maximum_{0.0};
    bool absoluteMinimum_ = false;
    bool absoluteMaximum_ = false;
    bool useLog_ = false;
    bool doNormalScore_ = false;
    bool doShiftScale_ = false;
    Variable<double> mean_{0.0};
    Variable<double> stdDev_{1.0};
    bool useBT_ = false;
    DsDistribution distribution_;
    DistrType distrType_ = DISTR_SOURCE_DATA;
    DistrType btDistrType_ = DISTR_SOURCE_DATA;
    shared::Ptr<Function2> generalDistr_;
    bool krigingVarianceOutput_ = false;
    mutable Identifyable* varianceProperty_ = nullptr;
    bool varianceStdDev_ = false;
    bool transformedVariance_ = false;
    bool removeEngineFiles_ = false;
    bool hideExternalRun_ = false;
};

#pragma once
// Step "Normal score": maps values to standard normal scores by the empirical distribution of the
// conditioning data (the raw distribution) and scores back through that distribution, or, when use raw
// data is clear, through a distribution built from a user-edited density function (the edit function).
//
// The distributions are derived data, built by `initialize` from the data sent through the steps in front
// of this one; they are neither stored nor compared. Forward without a raw distribution gives UNDEF_FLOAT.
// `isOk` tells whether the distribution the back transform uses exists. Only defined, finite values count
// as data. The tails lo and hi (absolute, or a percentage of the data range beyond the data) are the ends
// of the distribution.
//
// Archive record: int32 version 0, the base record, the edit function's points record, min, max, percent
// min, percent max, mean, std (doubles), use min absolute, use max absolute, despike (one byte each),
// number of intervals (int32), use raw data (one byte).
// Not thread-safe: `initialize` rebuilds the distributions of a const step.
#include "celloria/dataanalysis/DataTransformation.h"
#include "host/geometry/Window1.h"
#include "host/shapes/Function2.h"
#include "host/shapes/NumericDistribution2.h"

class CELLORIA_API DTNormalScore : public DataTransformation {
    CELLORIA_DT_KIND(DTNormalScore, DataTransformation)
public:
    double getMin() const { return min_; }
    double getMax() const { return max_; }
    double getPercentMin() const { return percentMin_; }
    double getPercentMax() const { return percentMax_; }
    double getMean() const { return mean_; }
    double getStd() const { return std_; }
    bool setMin(double value);
    bool setMax(double value);
    bool setPercentMin(double value);
    bool setPercentMax(double value);
    bool setMean(double value);
    bool setStd(double value);
    bool useMinAbs() const { return useMinAbs_; }
    bool useMaxAbs() const { return useMaxAbs_; }
    bool despike() const { return despike_; }
    bool useRawData() const { return useRawData_; }
    bool useMinAbs(bool use);
    bool useMaxAbs(bool use);
    bool despike(bool use);
    bool useRawData(bool use);
    int getNoIntervals() const { return noIntervals_; }
    bool setNoIntervals(int count);

    // The edit function, created empty when there is none.
    const Function2* getDistribution() const;
    Function2* getDistribution();
    // The edit function becomes a deep copy of `function`; null clears it.
    void copyDistributionFrom(const Function2* function);

    // Builds the distributions from the conditioning data in the step's input space (undefined entries
    // are ignored). Without a defined value, use raw data is cleared and the edit distribution is built.
    void initialize(DoubleVector& values) const;
    // The score range of the data: the scores of the smallest and the largest datum; undefined without a
    // raw distribution of at least three points.
    Window1 getTransformedLimit() const;
    // The distributions, for inspection; null until built.
    const NumericDistribution2* getRawDistribution() const { return raw_.get(); }
    const NumericDistribution2* getEditDistribution() const { return edit_.get(); }

    bool isEqualTo(const DataTransformation& other, Comparison mode) const override;
    bool isOk() const override;
    bool needsPoint() const override { return false; }
    float transform(float value, const Vertex3& point, const Index3& cell) const override;
    float backTransform(float value, const Vertex3& point, const Index3& cell) const override;
    float backTransformDeltaAt(float delta, float value) const override;

    void Serialize(CArchive& ar) override;

    // Diagnostic: fits a one-step chain to `dataCount` uniform values in [min, max] from the host's random
    // numbers, then prints `testCount` lines "x  ->  score  ->  back" for uniform x.
    static void testMe(float min, float max, int dataCount, int testCount);

protected:
    DTNormalScore();
    DTNormalScore(const DTNormalScore& other);
    ~DTNormalScore() override = default;

    using DataTransformation::copyFrom;
    virtual void copyFrom(const DTNormalScore& other);

private:
    bool initializeRawData(const DoubleVector& values) const;
    void initializeEditFunction() const;
    // The distribution the back transform uses.
    const NumericDistribution2* getBackDistribution() const;

    mutable shared::Ptr<Function2> function_;
    mutable shared::Ptr<NumericDistribution2> edit_;
    mutable shared::Ptr<NumericDistribution2> raw_;
    double min_ = UNDEF_DOUBLE;
    double max_ = UNDEF_DOUBLE;
    double percentMin_ = 10.0;
    double percentMax_ = 10.0;
    double mean_ = UNDEF_DOUBLE;
    double std_ = UNDEF_DOUBLE;
    bool useMinAbs_ = false;
    bool useMaxAbs_ = false;
    bool despike_ = true;
    int noIntervals_ = 20;
    mutable bool useRawData_ = true;
};

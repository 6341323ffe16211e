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
// number of intervals (int32), use raw data (one byte). A non-finite bound, percentage, mean, std or edit
// function coordinate read throws CArchiveException*; the setters (and the edit function's) keep a
// non-finite value as the undefined value.
// Not thread-safe: `initialize` rebuilds the distributions of a const step.
#include "celloria/dataanalysis/DataTransformation.h"
#include "host/geometry/Window1.h"
#include "host/shapes/Function2.h"
#include "host/shapes/NumericDistribution2.h"

class CELLORIA_API DTNormalScore : public DataTransformation {
    CELLORIA_DT_KIND(DTNormalScore, DataTransformation)
public:
    double getMin() const { return settings_.min; }
    double getMax() const { return settings_.max; }
    double getPercentMin() const { return settings_.percentMin; }
    double getPercentMax() const { return settings_.percentMax; }
    double getMean() const { return settings_.mean; }
    double getStd() const { return settings_.std; }
    bool setMin(double value);
    bool setMax(double value);
    bool setPercentMin(double value);
    bool setPercentMax(double value);
    bool setMean(double value);
    bool setStd(double value);
    bool useMinAbs() const { return settings_.useMinAbs; }
    bool useMaxAbs() const { return settings_.useMaxAbs; }
    bool despike() const { return settings_.despike; }
    bool useRawData() const { return settings_.useRawData; }
    bool useMinAbs(bool use);
    bool useMaxAbs(bool use);
    bool despike(bool use);
    bool useRawData(bool use);
    int getNoIntervals() const { return settings_.noIntervals; }
    bool setNoIntervals(int count);

    // The edit function, created empty when there is none.
    const Function2* getDistribution() const;
    Function2* getDistribution();
    // The edit function becomes a deep copy of `function`; null clears it.
    void copyDistributionFrom(const Function2* function);

    // Builds the distributions from the conditioning data in the step's input space (undefined entries
    // are ignored). Without a defined value the edit distribution is built and serves the back transform until
    // the next `initialize`; the use-raw-data setting stays as the caller set it, so that data given later are
    // used again. An empty edit function takes three placeholder points (0, 0), (0.5, 1), (1, 0) for the user
    // to edit; a modelling run passes `keepPlaceholder` false, so that its edit function stays empty and never
    // reads as a distribution the caller gave.
    void initialize(DoubleVector& values, bool keepPlaceholder = true) const;
    // Whether the edit function holds points: a distribution the caller gave (or the placeholder a data-less
    // `initialize` kept).
    bool hasEditPoints() const;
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
    void initializeEditFunction(bool keepPlaceholder) const;
    // The distribution the back transform uses.
    const NumericDistribution2* getBackDistribution() const;

    // The settings, in the archive's order after the edit function (kept beside them, with the derived
    // distributions).
    struct Settings {
        double min = UNDEF_DOUBLE;
        double max = UNDEF_DOUBLE;
        double percentMin = 10.0;
        double percentMax = 10.0;
        double mean = UNDEF_DOUBLE;
        double std = UNDEF_DOUBLE;
        bool useMinAbs = false;
        bool useMaxAbs = false;
        bool despike = true;
        int noIntervals = 20;
        bool useRawData = true;
        bool operator==(const Settings&) const = default;
    };
    Settings settings_;
    mutable shared::Ptr<Function2> function_;
    mutable shared::Ptr<NumericDistribution2> edit_;
    mutable shared::Ptr<NumericDistribution2> raw_;
    // The last `initialize` had no defined value: the edit distribution serves whatever use raw data says.
    mutable bool withoutData_ = false;
};

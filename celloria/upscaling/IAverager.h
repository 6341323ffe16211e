#pragma once
// Small averagers with one interface, for averaging passes that switch between methods (directional
// averaging): StandardAverager forwards to the host averager (which skips undefined values and reports
// UNDEF_DOUBLE when it took none), PowerAverager gives the weighted power mean (sum(w * v^p) / sum(w))^(1/p)
// of every value it is given, 0 while it has none. Not thread-safe.
#include "celloria/Export.h"
#include "host/math/Averager.h"

class CELLORIA_API IAverager {
public:
    virtual ~IAverager();
    virtual void clear() = 0;
    virtual void addValue(double value, double weight) = 0;
    virtual double getAverage() const = 0;
};

class CELLORIA_API StandardAverager : public IAverager {
public:
    explicit StandardAverager(mathEnums::AverageMethod method) : averager_(method) {}
    void clear() override { averager_.clear(); }
    void addValue(double value, double weight) override { averager_.addValue(value, weight, 1.0); }
    double getAverage() const override { return averager_.getAverage(); }

private:
    Averager averager_;
};

class CELLORIA_API PowerAverager : public IAverager {
public:
    explicit PowerAverager(double exponent) : exponent_(exponent) {}
    void clear() override;
    void addValue(double value, double weight) override;
    double getAverage() const override;

private:
    double sum_ = 0.0;
    double weightSum_ = 0.0;
    double exponent_;
    bool empty_ = true;
};

#pragma once
// AngleAverager: the weighted circular mean of directions given in degrees (compass or mathematical alike,
// the mean keeps the convention of its inputs): each angle adds its weighted unit vector and the mean is the
// direction of the sum. Undefined angles, non-finite weights and weights at or below 0 are skipped.
// getAverage gives degrees in [0, 360); with nothing added, or when the vectors cancel (a zero resultant),
// it gives the undefined float value 3.4028235e38, so a caller keeps the setting it had.
// Value type; not thread-safe.
#include "host/geometry/Angle.h"

class AngleAverager {
public:
    void addValue(const Angle& angle, double weight);
    double getAverage() const;
    int getCount() const { return count_; }

private:
    double sumSin_ = 0.0;
    double sumCos_ = 0.0;
    double sumWeights_ = 0.0;
    int count_ = 0;
};

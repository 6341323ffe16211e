/*
 * Records the pair search's calls in order and bins the recorded pairs into a semivariogram. A
 * clear empties values and pairs but keeps counting clears.
 */
#include "host/geostat/VariogramFinder.h"

#include <cmath>

void RecordingVariogramFinder::clear() {
    ++clears_;
    values_.clear();
    pairs_.clear();
}

void RecordingVariogramFinder::addPair(float found, float current, const double* distance) {
    pairs_.push_back(Pair{found, current, distance ? *distance : 0.0});
}

std::vector<RecordingVariogramFinder::Bin> RecordingVariogramFinder::getSemivariogram(double lagWidth,
                                                                                      int noBins) const {
    std::vector<Bin> bins;
    // A NaN lag width also fails the positive test.
    if (!(lagWidth > 0.0) || noBins <= 0) return bins;
    bins.resize(static_cast<size_t>(noBins));
    for (const Pair& pair : pairs_) {
        const double bin = std::floor(pair.distance / lagWidth);
        // Negative and NaN distances fail the first test. Example: with lag width 10 and 5 bins,
        // distance 37 falls in bin 3, while distance 50 gives bin 5 and is dropped.
        if (!(bin >= 0.0) || bin >= noBins) continue;
        Bin& b = bins[static_cast<size_t>(bin)];
        const double d = static_cast<double>(pair.found) - static_cast<double>(pair.current);
        b.distance += pair.distance;
        b.gamma += 0.5 * d * d;
        ++b.count;
    }
    // Only filled bins turn their sums into means, so empty bins keep zero distance and gamma
    // instead of dividing by zero.
    for (Bin& b : bins)
        if (b.count > 0) {
            b.distance /= static_cast<double>(b.count);
            b.gamma /= static_cast<double>(b.count);
        }
    return bins;
}

#pragma once
// The host's receiver of variogram pairs. A pair search calls clear once per run, addValue for every datum
// of a discrete search and addPair for every pair found (the distance lives only during the call). The
// finder has no lock of its own: callers hold the lock that guards it (the search's finder lock).
//
// RecordingVariogramFinder keeps every call in order and gives the binned semivariogram (half the mean
// squared difference per distance class). A value type apart from its virtual interface.
#include <vector>

class VariogramFinder {
public:
    virtual ~VariogramFinder() = default;
    virtual void clear() = 0;
    virtual void addValue(float value) = 0;
    virtual void addPair(float found, float current, const double* distance) = 0;
};

class RecordingVariogramFinder : public VariogramFinder {
public:
    struct Pair {
        float found = 0.0f;
        float current = 0.0f;
        double distance = 0.0;
        friend bool operator==(const Pair&, const Pair&) = default;
        friend auto operator<=>(const Pair&, const Pair&) = default;
    };
    struct Bin {
        double distance = 0.0;  // mean distance of the class's pairs
        double gamma = 0.0;     // half the mean squared difference
        long count = 0;
    };

    // The calls so far; a clear empties values and pairs and counts itself.
    void clear() override;
    void addValue(float value) override { values_.push_back(value); }
    // A null distance is recorded as 0.
    void addPair(float found, float current, const double* distance) override;

    int getNoClears() const { return clears_; }
    const std::vector<float>& getValues() const { return values_; }
    const std::vector<Pair>& getPairs() const { return pairs_; }

    // Pairs binned by distance into noBins classes of width lagWidth (distances outside dropped). Empty
    // for a lag width that is not positive or no bins.
    std::vector<Bin> getSemivariogram(double lagWidth, int noBins) const;

private:
    int clears_ = 0;
    std::vector<float> values_;
    std::vector<Pair> pairs_;
};

#pragma once
// Experimental variograms of point sets: a sample variogram (mean semivariance per lag, a Points2) from the
// pairs of points inside a search box around each point, with the settings' difference function, direction
// sector and band width. Not thread-safe; one object serves one computation at a time.
#include <cstdint>
#include <vector>

#include "celloria/Export.h"
#include "host/base/SharedPtr.h"
#include "host/geometry/Vertex2.h"
#include "host/geometry/Window2.h"

class VariogramStyle;
class Points3;
class Shape;

class CELLORIA_API VariogramAlg {
public:
    using VarDiffFunction = double (*)(double a, double b);

    explicit VariogramAlg(const VariogramStyle* settings);
    VariogramAlg(const VariogramAlg& other) = default;
    VariogramAlg& operator=(const VariogramAlg& other) = default;
    ~VariogramAlg() = default;

    // Sample variogram of the points (z is the value). False for null input, invalid lags or ranges, a map
    // request (not handled for points here) or a cancel; the result is replaced only by a non-empty curve.
    bool executeForPoints(const Points3* points, shared::Ptr<Shape>& result);

    // The difference functions of the variogram types (every type other than 1 to 3 acts as 0).
    static double varDiffSemi(double a, double b);
    static double varDiffPairwise(double a, double b);
    static double varDiffLogarithmic(double a, double b);
    static double varDiffMadogram(double a, double b);

    // Read access for tests and callers.
    double getLagWidth() const { return lagWidth_; }
    int getNumberOfBins() const { return numberOfBins_; }
    const Window2& getSearchBox() const { return searchBox_; }
    bool isLog() const { return log_; }
    double getBinSum(int bin) const { return binSums_[static_cast<size_t>(bin)]; }
    uint32_t getBinCount(int bin) const { return binCounts_[static_cast<size_t>(bin)]; }
    double varDiff(double a, double b) const { return varDiff_(a, b); }

    // Prepares the difference function, the bins and the search box; false for a lag width that is not
    // positive and finite, fewer than one bin, or a map request.
    bool initialize(bool map);
    bool isInsideCone(const Vertex2& h) const;
    // Sample variogram: the bin of separation (hx, hy) under the search rules, or -1 when the pair is
    // not used.
    int findBin(double hx, double hy) const;

protected:
    void initializeVarDiffFunctionType();
    bool initializeSampleVariogram();
    bool makeVariogramForPoints(const Points3* points, bool map);
    void postProcessPoints(shared::Ptr<Shape>& result);
    void updatePoints(int bin, double difference, int count);

private:
    VarDiffFunction varDiff_ = &varDiffSemi;
    const VariogramStyle* settings_ = nullptr;
    std::vector<double> binSums_;  // copies duplicate the bins, so no copy ever frees another's
    std::vector<uint32_t> binCounts_;
    double lagWidth_ = 0.0;
    int numberOfBins_ = 0;
    Vertex2 firstEdge_{0.0, 0.0};
    Vertex2 secondEdge_{0.0, 0.0};
    int variogramType_ = 0;
    bool log_ = false;
    bool standardize_ = true;
    float variance_ = 3.4028235e38f;
    Window2 searchBox_ = Window2::undef();
    bool omnidirectional_ = true;
    bool useBand_ = false;
    double bandWidth_ = 0.0;
    double cosTheta_ = 1.0;  // cos(-theta)
    double sinTheta_ = 0.0;  // sin(-theta)
};

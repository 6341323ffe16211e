#pragma once
// Experimental variograms of a grid property, a point set or a surface: either a sample variogram (mean
// semivariance per lag, a Points2 of (lag distance, semivariance)) or a variogram map (mean semivariance
// per separation vector, a RegValGrid2 or a Points3 of (x, y, semivariance)). Pairs are gathered inside a
// search box around each datum with the settings' difference function, direction sector and band width;
// a property is searched column by column through the grid's sort grid, with the layers above and below
// that the z influence allows. A sample variogram uses each pair once: a pair the search meets from both
// ends (separation h on the edge of the half plane y >= 0 or of a 90-degree sector, every pair of the
// vertical search's square box) is kept where hy > 0, or hy = 0 and hx > 0, and a zero separation at the
// later datum. A variogram map keeps every pair at both ends (it is symmetric by design).
//
// Every execute operation returns false, result unchanged and nothing pushed, for null settings or input
// (and, for a property, a null grid, missing well data for the well-log input types or too few zone
// indices); after the progress and cancel push it returns false, result unchanged, for invalid lags or
// ranges, a directional sample variogram whose angle tolerance lies outside [0, 90] degrees (with the
// settings' error message naming it; 90 is the half plane), a cancel, or input that cannot be searched.
// A run without pairs succeeds and leaves the result unchanged. Standardisation divides by the population
// variance of the data only when that is defined and finite; a variance of 0 leaves a sample variogram
// unscaled and makes every map node undefined.
//
// The objects read (settings, grid, property, mask, well data) are not owned and must outlive the object.
// Not thread-safe; one object serves one computation at a time. Copies keep their own bins and share the
// map grids.
#include <cstdint>
#include <vector>

#include "celloria/Export.h"
#include "host/base/SharedPtr.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Vertex2.h"
#include "host/geometry/Vertex3.h"
#include "host/geometry/Window2.h"
#include "host/util/Vectors.h"

class Bools;
class DefGrid3;
class LogsInCells;
class PillarGrid2;
class Points3;
class PosGrid2;
class Property;
class RegValGrid2;
class Shape;
class VariogramStyle;

class CELLORIA_API VariogramAlg {
public:
    using VarDiffFunction = double (*)(double a, double b);

    // For points and surfaces.
    explicit VariogramAlg(const VariogramStyle* settings);
    // For a property: the caller's cell mask is used when the settings' use filter is set; the well data
    // may be null for input type 0.
    VariogramAlg(const VariogramStyle* settings, const PillarGrid2* grid, const Property* property,
                 const DefGrid3* cellMask, const LogsInCells* logsInCells);
    VariogramAlg(const VariogramAlg& other);
    VariogramAlg& operator=(const VariogramAlg& other);
    ~VariogramAlg();

    // Variogram of the property's cells (input type 0), of the cells that hold well samples (1: pairs of
    // raw samples; 2: pairs of cell values). zoneOfLayer gives the zone of each layer, read when the
    // settings keep the layer search inside a zone (then it must hold an entry for every layer).
    bool executeForProperty(shared::Ptr<Shape>& result, const IntVector& zoneOfLayer);
    // Variogram of the points (z is the value).
    bool executeForPoints(const Points3* points, shared::Ptr<Shape>& result);
    // Variogram of the defined nodes of the surface.
    bool executeForSurface(const PosGrid2* grid, shared::Ptr<Shape>& result);

    // The difference functions of the variogram types (every type other than 1 to 3 acts as 0).
    static double varDiffSemi(double a, double b);
    static double varDiffPairwise(double a, double b);
    static double varDiffLogarithmic(double a, double b);
    static double varDiffMadogram(double a, double b);

    // Sum of the differences of every pair of defined, finite samples of the well records in the two cells
    // (in the first well holding each cell); a sample is not paired with itself. The number of pairs goes
    // to count. Undefined (count untouched) when either cell has no well data.
    double getVarDiff(const Index3& first, const Index3& second, int& count) const;
    // Resizes the vector to the grid's cell count and stores the centre of every cell whose mask bit is
    // set (every cell without a mask) at its linear index; other entries are left as they are.
    static void collectCellCenters(const PillarGrid2* grid, const Bools* mask, std::vector<Vertex3>& centers);

    // Read access for tests and callers.
    double getLagWidth() const { return lagWidth_; }
    int getNumberOfBins() const { return numberOfBins_; }
    const Window2& getSearchBox() const { return searchBox_; }
    bool isLog() const { return log_; }
    double getBinSum(int bin) const { return binSums_[static_cast<size_t>(bin)]; }
    uint32_t getBinCount(int bin) const { return binCounts_[static_cast<size_t>(bin)]; }
    double varDiff(double a, double b) const { return varDiff_(a, b); }
    float getVariance() const { return variance_; }

    // Prepares the difference function and the bins or the map grids with the search box (for a sector:
    // its arc and every axis direction inside it). False for a lag width that is not positive and finite
    // or fewer than one bin, for a sector's angle tolerance outside [0, 90] (with an error message), for
    // a map with lags below 1 or a range that is not positive, or when the map grids cannot be made.
    bool initialize(bool map);
    bool isInsideCone(const Vertex2& h) const;
    // Sample variogram: the bin of separation (hx, hy) under the search rules of points and surfaces, or
    // -1 when the pair is not used.
    int findBin(double hx, double hy) const;

protected:
    void initializeVarDiffFunctionType();
    bool initializeSampleVariogram();
    bool initializeVariogramMap();
    bool makeVariogramForProperty(bool map);
    bool makeVariogramForPoints(const Points3* points, bool map);
    bool makeVariogramForSurface(const PosGrid2* grid, bool map);
    void postProcessPoints(shared::Ptr<Shape>& result);
    void postProcessMap(shared::Ptr<Shape>& result);
    void updatePoints(int bin, double difference, int count);
    void updateMap(int node, double difference, int count);

private:
    // The bin of a separation at the given distance under the sample-variogram rules; -1 when unused.
    int findBinAt(double hx, double hy, double distance) const;
    // One pair of points or surface nodes: separation (hx, hy), values a (current) and b (other); later
    // when the other datum comes after the current one.
    void accumulate(double hx, double hy, double a, double b, bool map, bool later);
    // Sample variogram: whether the search meets the pair of separation h also from its other end (-h in
    // the sector and the box): on the edge of the half plane or of a 90-degree sector, at zero distance,
    // and everywhere in the square box of the vertical search.
    bool isMetFromBothEnds(double hx, double hy) const;
    // The one end at which such a pair is kept: hy > 0, or hy = 0 and hx > 0; at zero separation the
    // end whose other datum comes later.
    static bool keepsAtThisEnd(double hx, double hy, bool later);
    bool hasVariance() const;

    VarDiffFunction varDiff_ = &varDiffSemi;
    const VariogramStyle* settings_ = nullptr;
    const PillarGrid2* grid_ = nullptr;
    const Property* property_ = nullptr;
    const DefGrid3* cellMask_ = nullptr;
    const LogsInCells* logsInCells_ = nullptr;
    shared::Ptr<RegValGrid2> sumGrid_;
    shared::Ptr<RegValGrid2> countGrid_;
    std::vector<double> binSums_;  // copies duplicate the bins, so no copy ever frees another's
    std::vector<uint32_t> binCounts_;
    double lagWidth_ = 0.0;
    int numberOfBins_ = 0;
    Vertex2 firstEdge_{0.0, 0.0};
    Vertex2 secondEdge_{0.0, 0.0};
    // A directional sample variogram whose tolerance is 90 degrees within HALF_PLANE_DEGREES: the sector is
    // the half plane h . axis >= 0, a separation within HALF_PLANE_EDGE · |h| of its edge line lying on it.
    static constexpr double HALF_PLANE_DEGREES = 1e-9;
    static constexpr double HALF_PLANE_EDGE = 1e-9;
    bool halfPlane_ = false;
    Vertex2 axis_{1.0, 0.0};
    int variogramType_ = 0;
    bool log_ = false;
    bool standardize_ = true;
    float variance_ = 3.4028235e38f;
    Window2 searchBox_ = Window2::undef();
    IntVector zoneOfLayer_;
    bool omnidirectional_ = true;
    bool useBand_ = false;
    double bandWidth_ = 0.0;
    double cosTheta_ = 1.0;  // cos(-theta)
    double sinTheta_ = 0.0;  // sin(-theta)
};

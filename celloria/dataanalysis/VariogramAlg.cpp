/*
 * Builds experimental variograms from a grid property, a point set or a surface grid, as a curve
 * of semivariance against lag or as a map over 2D separations. Each execute method checks its
 * inputs and calls initialize, which reads the style into member state: the difference function,
 * search box, direction cone and the bins or map grids. It then runs one pair search that adds
 * each pair through accumulate, updatePoints or updateMap, and post-processes the sums into a
 * result shape. initialize must run before the search, and the search before post-processing. The
 * curve counts a pair met from both ends once, while the map records it at both ends.
 */
#include "celloria/dataanalysis/VariogramAlg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <numbers>

#include "celloria/dataanalysis/VariogramStyle.h"
#include "celloria/properties/Property.h"
#include "celloria/properties/PropertyFilter.h"
#include "celloria/welldata/LogsInCells.h"
#include "host/geometry/Angle.h"
#include "host/grid2d/AllNodeItr.h"
#include "host/grid2d/PosGrid2.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/grid2d/SortPosGrid2.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/StatDesc.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Oper.h"
#include "host/shapes/Points2.h"
#include "host/shapes/Points3.h"
#include "host/shapes/SortedPoints3.h"
#include "host/util/Bools.h"
#include "host/util/Messages.h"
#include "platform/mfc/CException.h"

namespace {

// Centres are kept for every cell below this many grid nodes (24 bytes a centre, under 100 MB).
constexpr double CENTER_CACHE_NODES = 100000000.0 / 24.0;
// Map nodes with fewer pairs than this stay undefined.
constexpr double MIN_MAP_PAIRS = 0.001;

}  // namespace

VariogramAlg::VariogramAlg(const VariogramStyle* settings) : settings_(settings) {}

VariogramAlg::VariogramAlg(const VariogramStyle* settings, const PillarGrid2* grid, const Property* property,
                           const DefGrid3* cellMask, const LogsInCells* logsInCells)
    : settings_(settings), grid_(grid), property_(property), cellMask_(cellMask), logsInCells_(logsInCells) {}

VariogramAlg::VariogramAlg(const VariogramAlg& other) = default;
VariogramAlg& VariogramAlg::operator=(const VariogramAlg& other) = default;
VariogramAlg::~VariogramAlg() = default;

// Squared difference. The halving to semivariance happens in post-processing, which divides by
// twice the pair count.
double VariogramAlg::varDiffSemi(double a, double b) { return (a - b) * (a - b); }

double VariogramAlg::varDiffPairwise(double a, double b) {
    double s = a + b;
    if (s < 1e-7) s = 1e-7;
    // Pairwise relative: the squared difference over the squared mean. For a=3, b=1 this is
    // 4/(0.25*16)=1. The floor on the sum stops a zero or negative sum from dividing by zero.
    return (a - b) * (a - b) / (0.25 * s * s);
}

double VariogramAlg::varDiffLogarithmic(double a, double b) {
    // Values at or below zero are replaced by 0.0001 before the log. For a=10, b=1 the result is
    // ln(10)^2, about 5.30.
    const double la = std::log(a > 0.0 ? a : 0.0001);
    const double lb = std::log(b > 0.0 ? b : 0.0001);
    return (la - lb) * (la - lb);
}

// Absolute difference, also halved in post-processing.
double VariogramAlg::varDiffMadogram(double a, double b) { return std::fabs(a - b); }

void VariogramAlg::initializeVarDiffFunctionType() {
    // Types other than 1, 2 and 3 fall back to the squared difference. Only the logarithmic type
    // sets log_, which the standardising statistics read, and initialize clears it first so an
    // earlier run's setting does not carry over.
    switch (variogramType_) {
    case 1: varDiff_ = &varDiffPairwise; break;
    case 2:
        varDiff_ = &varDiffLogarithmic;
        log_ = true;
        break;
    case 3: varDiff_ = &varDiffMadogram; break;
    default: varDiff_ = &varDiffSemi; break;
    }
}

bool VariogramAlg::initialize(bool map) {
    // Direction and variance state is reset here, so the same object can run again with changed
    // settings.
    log_ = false;
    variogramType_ = settings_->getVariogramType();
    standardize_ = settings_->useStandardize();
    variance_ = UNDEF_FLOAT;
    initializeVarDiffFunctionType();
    const VariogramStyle& s = *settings_;
    // Only an isotropic horizontal run skips the cone test; a vertical run goes through the cone
    // and band logic.
    omnidirectional_ = s.isIsotropic() && !s.isVertical();
    useBand_ = !omnidirectional_ && s.useBandWidth();
    bandWidth_ = s.getBandWidth();
    const double theta = s.getMathAngle().getRadians();
    // The band test rotates by -theta: hy*cosTheta_ + hx*sinTheta_ equals hy*cos(theta) -
    // hx*sin(theta), the distance of a separation off the direction line.
    cosTheta_ = std::cos(-theta);
    sinTheta_ = std::sin(-theta);
    // Zero edges make isInsideCone accept any separation, since both cross products are 0. Only
    // the directional horizontal set-up replaces them, so a vertical run is not limited by a cone.
    firstEdge_ = Vertex2(0.0, 0.0);
    secondEdge_ = Vertex2(0.0, 0.0);
    halfPlane_ = false;
    return map ? initializeVariogramMap() : initializeSampleVariogram();
}

bool VariogramAlg::initializeSampleVariogram() {
    const VariogramStyle& s = *settings_;
    const int lagsX = s.getLagsX();
    if (s.isVertical()) {
        const double z =
            s.getZInfluence() == 1 ? static_cast<double>(s.getZInfluenceCells()) : s.getZInfluenceDistance();
        // For a vertical run the lags span the z influence, counted in layers (type 1) or as a
        // distance. For example, 4 cells with 2 lags give a lag width of 1.
        lagWidth_ = z / (2.0 * lagsX);
        const double r = std::fabs(s.getRangeX());
        searchBox_ = Window2(Vertex2(-r, -r), Vertex2(r, r));
    } else {
        // Bins are half a lag wide. A range of 500 with 5 lags gives lagWidth_ 50 and 11 bins,
        // which post-processing merges in pairs.
        lagWidth_ = s.getRangeX() / (2.0 * lagsX);
        // The radius reaches one bin past the range, so the last bin, which ends at range +
        // lagWidth_, is fully searched.
        const double r = s.getRangeX() + lagWidth_;
        if (s.isIsotropic()) {
            // Only y >= 0 is searched. A pair with a non-zero y separation is met from one end
            // only, and pairs on y = 0 are settled by keepsAtThisEnd.
            searchBox_ = Window2(Vertex2(-r, 0.0), Vertex2(r, r));
        } else {
            const double theta = s.getMathAngle().getRadians();
            const double tolerance = s.getAngleTolerance();
            if (!VariogramStyle::isValidAngleTolerance(tolerance))
                return ms::error(VariogramStyle::angleToleranceError(tolerance), false);
            const double t = Angle::degToRad(tolerance);
            // The loop samples 39 angles, 19 steps on each side of theta, running from theta - t
            // to theta + t.
            const double step = t / 19.0;
            // The box starts at the origin, so it covers the apex of the cone.
            searchBox_ = Window2(Vertex2(0.0, 0.0), Vertex2(0.0, 0.0));
            auto extend = [&](double a) {
                const double x = r * std::cos(a), y = r * std::sin(a);
                searchBox_.lo.x = std::min(searchBox_.lo.x, x);
                searchBox_.lo.y = std::min(searchBox_.lo.y, y);
                searchBox_.hi.x = std::max(searchBox_.hi.x, x);
                searchBox_.hi.y = std::max(searchBox_.hi.y, y);
            };
            for (int m = 0; m <= 38; ++m) extend(theta - t + m * step);
            // The arc reaches furthest along an axis where it crosses that axis: every axis direction inside
            // the sector bounds the box, wherever the samples fall.
            for (int quarter = 0; quarter < 4; ++quarter) {
                const double axis = quarter * std::numbers::pi / 2.0;
                // remainder maps the axis offset into [-pi, pi], so an axis is found inside the
                // sector whatever multiple of 2*pi theta carries.
                const double offset = std::remainder(axis - theta, 2.0 * std::numbers::pi);
                if (std::fabs(offset) <= t) extend(axis);
            }
            firstEdge_ = Vertex2(std::cos(theta - t), std::sin(theta - t));
            secondEdge_ = Vertex2(std::cos(theta + t), std::sin(theta + t));
            // Orders the edges so the cone test reads between them. With theta 0 and t 30 degrees,
            // first is (0.866, -0.5) and second is (0.866, 0.5); their cross product is 0.866 > 0,
            // so they swap.
            if (secondEdge_.y * firstEdge_.x - firstEdge_.y * secondEdge_.x > 0.0) std::swap(firstEdge_, secondEdge_);
            // The edges of a half plane come from cos and sin of theta +- 90 degrees, which are not exact: a
            // pair on the edge line could fail both edge tests at both ends. The half plane is tested directly.
            halfPlane_ = std::fabs(tolerance - 90.0) <= HALF_PLANE_DEGREES;
            axis_ = Vertex2(std::cos(theta), std::sin(theta));
        }
    }
    // A lag width that is not positive and finite would turn infinite or NaN quotients into bins; negative
    // lags would ask for a negative number of bins.
    if (!(lagWidth_ > 0.0) || !std::isfinite(lagWidth_) || lagsX < 0) return false;
    // Counted in 64 bits, because 2*lagsX+1 overflows int once lagsX passes 1073741823.
    const int64_t bins = 2 * static_cast<int64_t>(lagsX) + 1;
    if (bins > std::numeric_limits<int>::max()) return false;
    try {
        // On allocation failure the arrays are emptied and numberOfBins_ is 0, so updatePoints
        // would ignore any bin.
        binSums_.assign(static_cast<size_t>(bins), 0.0);
        binCounts_.assign(static_cast<size_t>(bins), 0U);
    } catch (const std::bad_alloc&) {
        binSums_.clear();
        binCounts_.clear();
        numberOfBins_ = 0;
        return false;
    }
    numberOfBins_ = static_cast<int>(bins);
    return true;
}

bool VariogramAlg::initializeVariogramMap() {
    const VariogramStyle& s = *settings_;
    const int lagsX = s.getLagsX(), lagsY = s.getLagsY();
    const double rangeX = s.getRangeX(), rangeY = s.getRangeY();
    // A negative range would move the nodes by a negative half cell; lags below 1 leave no node between
    // the centre and the edge.
    if (lagsX < 1 || lagsY < 1 || !(rangeX > 0.0) || !(rangeY > 0.0) || !std::isfinite(rangeX) ||
        !std::isfinite(rangeY))
        return false;
    // Each axis gets 2*lags+1 nodes over [-range, range], so the node spacing is range/lags.
    const int64_t nodesX = 2 * static_cast<int64_t>(lagsX) + 1, nodesY = 2 * static_cast<int64_t>(lagsY) + 1;
    if (nodesX > std::numeric_limits<int>::max() || nodesY > std::numeric_limits<int>::max()) return false;
    searchBox_ =
        Window2(Vertex2(-std::fabs(rangeX), -std::fabs(rangeY)), Vertex2(std::fabs(rangeX), std::fabs(rangeY)));
    // Cleared first, so a failed creation leaves no grid from an earlier run.
    sumGrid_ = nullptr;
    countGrid_ = nullptr;
    try {
        const Index2 nodes(static_cast<int>(nodesX), static_cast<int>(nodesY));
        sumGrid_ = RegValGrid2::create(nodes, searchBox_, Angle::null());
        countGrid_ = RegValGrid2::create(nodes, searchBox_, Angle::null());
    } catch (CMemoryException* e) {
        // MFC exceptions are heap objects that the catcher releases with Delete.
        e->Delete();
        sumGrid_ = nullptr;
        countGrid_ = nullptr;
    }
    if (!sumGrid_ || !countGrid_) return false;
    // Zeroed because updateMap adds onto the node values.
    sumGrid_->calculateByConstant(oper::SET, 0.0);
    countGrid_->calculateByConstant(oper::SET, 0.0);
    return true;
}

bool VariogramAlg::isInsideCone(const Vertex2& h) const {
    // Within rounding of the half plane's edge line a separation and its reverse are both inside: the pair
    // is met from both ends and the boundary rule keeps it at one.
    if (halfPlane_) return h.x * axis_.x + h.y * axis_.y >= -HALF_PLANE_EDGE * std::sqrt(h.x * h.x + h.y * h.y);
    // h must be clockwise of or on firstEdge_, and counterclockwise of or on secondEdge_.
    // Separations on an edge count as inside.
    return firstEdge_.y * h.x - firstEdge_.x * h.y >= 0.0 && h.x * secondEdge_.y - h.y * secondEdge_.x <= 0.0;
}

int VariogramAlg::findBinAt(double hx, double hy, double distance) const {
    if (!omnidirectional_ && !isInsideCone(Vertex2(hx, hy))) return -1;
    // With lagWidth_ 50, a distance of 120 gives q 2.4 and bin 2. A distance of 550 with 11 bins
    // gives q 11, which is no bin.
    const double q = distance / lagWidth_;
    // Tested as a double first: a huge, infinite or NaN quotient is no bin.
    if (!(q > -1.0 && q < numberOfBins_)) return -1;
    const int bin = static_cast<int>(q);  // truncation: (-1, 0) gives bin 0
    // The band is tested after the bin: a separation more than bandWidth_ off the direction line
    // is dropped however short it is.
    if (useBand_ && std::fabs(hy * cosTheta_ + hx * sinTheta_) > bandWidth_) return -1;
    return bin;
}

int VariogramAlg::findBin(double hx, double hy) const { return findBinAt(hx, hy, std::sqrt(hx * hx + hy * hy)); }

bool VariogramAlg::isMetFromBothEnds(double hx, double hy) const {
    // The reverse of a separation with y == 0 also lies in the box, so only those pairs are met
    // twice.
    if (omnidirectional_) return hy == 0.0;  // the box is the half plane y >= 0
    const Vertex2 back(-hx, -hy);
    // Another direction meets a pair twice only when its reversed separation passes the cone and
    // also lies in the search box.
    return isInsideCone(back) && back.x >= searchBox_.lo.x && back.x <= searchBox_.hi.x && back.y >= searchBox_.lo.y &&
           back.y <= searchBox_.hi.y;
}

bool VariogramAlg::keepsAtThisEnd(double hx, double hy, bool later) {
    // For h and -h exactly one end keeps the pair: the one with positive hy, or with hy 0 the one
    // with positive hx. A zero separation goes to the end whose partner has the higher index,
    // because the two ends pass opposite later flags.
    return hy > 0.0 || (hy == 0.0 && (hx > 0.0 || (hx == 0.0 && later)));
}

void VariogramAlg::updatePoints(int bin, double difference, int count) {
    // count is above 1 only for well-log cell pairs that carry several sample pairs.
    if (bin < 0 || bin >= numberOfBins_) return;
    binSums_[static_cast<size_t>(bin)] += difference;
    binCounts_[static_cast<size_t>(bin)] += static_cast<uint32_t>(count);
}

void VariogramAlg::updateMap(int node, double difference, int count) {
    if (!sumGrid_ || !countGrid_ || node < 0 || node >= sumGrid_->getNoNodes()) return;
    // The sums and counts are kept in float, each new sum rounded to float.
    double& sum = sumGrid_->getValueBuffer()[node];
    double& pairs = countGrid_->getValueBuffer()[node];
    // Because each sum is rounded to float, very large maps lose precision on many-pair nodes.
    sum = static_cast<float>(sum) + static_cast<float>(difference);
    pairs = static_cast<float>(pairs) + static_cast<float>(count);
}

void VariogramAlg::accumulate(double hx, double hy, double a, double b, bool map, bool later) {
    if (map) {
        Index2 cell;
        // A separation outside the map grid is dropped.
        if (!sumGrid_->findCellFast(hx, hy, cell)) return;
        const double d = varDiff_(a, b);
        // The row-major node index of the cell. A map records each pair at both its ends, so it is
        // symmetric about the origin.
        if (isDef(d)) updateMap(cell.j * sumGrid_->getNodeCounts().i + cell.i, d, 1);
        return;
    }
    const int bin = findBin(hx, hy);
    if (bin < 0) return;
    // The curve keeps a pair met from both ends only at the end chosen by keepsAtThisEnd, so it is
    // counted once.
    if (isMetFromBothEnds(hx, hy) && !keepsAtThisEnd(hx, hy, later)) return;
    const double d = varDiff_(a, b);
    if (isDef(d)) updatePoints(bin, d, 1);
}

bool VariogramAlg::hasVariance() const { return isDef(variance_); }

// ---- the three runs ----

bool VariogramAlg::executeForProperty(shared::Ptr<Shape>& result, const IntVector& zoneOfLayer) {
    if (settings_ == nullptr || property_ == nullptr) return false;
    // Inputs the search reads without further checks: refused before anything is pushed.
    if (grid_ == nullptr) return false;
    if (settings_->needLogsInCells() && logsInCells_ == nullptr) return false;
    // When zones are used, each layer needs an entry, because the layer windows read zoneOfLayer_
    // at each layer index.
    if (settings_->needZoneIndices() && zoneOfLayer.size() < static_cast<size_t>(grid_->getNoCellsK())) return false;
    // Kept as a member because makeVariogramForProperty reads it.
    zoneOfLayer_ = zoneOfLayer;
    const bool map = settings_->makeVariogramMap();
    ms::ProgressScope progressScope;
    ms::CancelScope cancelScope;
    ms::progress(map ? CString("Making variogram map") : CString("Making sample variogram"));
    // initialize has to come first: it sets the difference function, the search box and the bin or
    // map storage that the search fills.
    if (!initialize(map) || !makeVariogramForProperty(map)) return false;
    map ? postProcessMap(result) : postProcessPoints(result);
    return true;
}

bool VariogramAlg::executeForPoints(const Points3* points, shared::Ptr<Shape>& result) {
    if (settings_ == nullptr || points == nullptr) return false;
    const bool map = settings_->makeVariogramMap();
    ms::ProgressScope progressScope;
    ms::CancelScope cancelScope;
    ms::progress(map ? CString("Making variogram map") : CString("Making sample variogram"));
    // A failed set-up or a cancelled search returns false and leaves result untouched.
    if (!initialize(map) || !makeVariogramForPoints(points, map)) return false;
    map ? postProcessMap(result) : postProcessPoints(result);
    return true;
}

bool VariogramAlg::executeForSurface(const PosGrid2* grid, shared::Ptr<Shape>& result) {
    if (settings_ == nullptr || grid == nullptr) return false;
    const bool map = settings_->makeVariogramMap();
    ms::ProgressScope progressScope;
    ms::CancelScope cancelScope;
    ms::progress(map ? CString("Making variogram map") : CString("Making sample variogram"));
    if (!initialize(map) || !makeVariogramForSurface(grid, map)) return false;
    map ? postProcessMap(result) : postProcessPoints(result);
    return true;
}

// ---- points and surfaces ----

bool VariogramAlg::makeVariogramForPoints(const Points3* points, bool map) {
    const int n = points->getSize();
    if (standardize_) {
        StatDesc stats;
        stats.setLog(log_);
        points->findStatDesc(stats);
        // This variance scales the result when standardising. setLog follows the logarithmic type,
        // so a log variogram is scaled by a log variance.
        variance_ = static_cast<float>(stats.getVariance(true));
    }
    std::vector<Vertex2> xy(static_cast<size_t>(n));
    // A point takes part only with defined x, y and value. The others stay UNDEF_FLOAT and are
    // skipped at either end of a pair.
    std::vector<float> values(static_cast<size_t>(n), UNDEF_FLOAT);
    for (int i = 0; i < n; ++i) {
        const Vertex3 p = points->getAt(i);
        xy[static_cast<size_t>(i)] = Vertex2(p.x, p.y);
        const float v = static_cast<float>(p.z);
        if (isDef(v) && isDef(p.x) && isDef(p.y)) values[static_cast<size_t>(i)] = v;
    }
    const SortedPoints3 sorted(points);
    IntVector list;
    list.reserve(5000);
    for (int i = 0; i < n; ++i) {
        // Progress is reported every 1024 points, and a false return from it ends the run with
        // false.
        if ((i & 1023) == 0 && !ms::progress(i, n)) return false;
        const float a = values[static_cast<size_t>(i)];
        if (!isDef(a)) continue;
        const Vertex2& p = xy[static_cast<size_t>(i)];
        // The search box is moved onto the current point.
        const Window2 box(Vertex2(searchBox_.lo.x + p.x, searchBox_.lo.y + p.y),
                          Vertex2(searchBox_.hi.x + p.x, searchBox_.hi.y + p.y));
        sorted.findInsideLimit2(box, list, true);
        for (const int j : list) {
            if (j == i) continue;
            const float b = values[static_cast<size_t>(j)];
            if (!isDef(b)) continue;
            const Vertex2& q = xy[static_cast<size_t>(j)];
            // The candidates are checked against the box again, and only those inside form pairs.
            if (q.x < box.lo.x || q.x > box.hi.x || q.y < box.lo.y || q.y > box.hi.y) continue;
            // The separation runs from p to q. j > i tells keepsAtThisEnd which end owns a zero
            // separation.
            accumulate(q.x - p.x, q.y - p.y, a, b, map, j > i);
        }
    }
    return true;
}

bool VariogramAlg::makeVariogramForSurface(const PosGrid2* grid, bool map) {
    if (standardize_) {
        StatDesc stats;
        stats.setLog(log_);
        grid->findStatDesc(stats);
        variance_ = static_cast<float>(stats.getVariance(true));
    }
    shared::Ptr<ValGrid2> temporary;
    // A grid that is not a ValGrid2 is converted into a temporary one, held by temporary until the
    // function returns.
    const ValGrid2* values = ValGrid2::narrow(grid);
    if (!values) {
        temporary = ValGrid2::create(grid);
        values = temporary.get();
    }
    std::vector<Vertex3> nodes;
    if (!values || !values->findNodePoints(nodes)) return false;
    const Index2 size = values->getNodeCounts();
    // The nodes that take part: mask bit set and a defined, finite value.
    std::vector<uint8_t> usable(nodes.size(), 0);
    for (int j = 0; j < size.j; ++j)
        for (int i = 0; i < size.i; ++i) {
            const size_t n = static_cast<size_t>(j) * static_cast<size_t>(size.i) + static_cast<size_t>(i);
            // A node takes part only when it is defined in the source grid and its z is defined.
            usable[n] = grid->isNodeDefAt(Index2(i, j)) && isDef(nodes[n].z) ? 1 : 0;
        }
    for (int j = 0; j < size.j; ++j) {
        // Progress is reported once per row, and a false return ends the run.
        if (!ms::progress(j, size.j)) return false;
        for (int i = 0; i < size.i; ++i) {
            const size_t n = static_cast<size_t>(j) * static_cast<size_t>(size.i) + static_cast<size_t>(i);
            const Vertex3& p = nodes[n];
            if (!usable[n]) continue;
            const Window2 box(Vertex2(searchBox_.lo.x + p.x, searchBox_.lo.y + p.y),
                              Vertex2(searchBox_.hi.x + p.x, searchBox_.hi.y + p.y));
            Index2 lo, hi;
            // findNodeRange limits the scan to the nodes under the box; a false return skips this
            // node.
            if (!grid->findNodeRange(box, lo, hi)) continue;
            for (int j2 = lo.j; j2 <= hi.j; ++j2)
                for (int i2 = lo.i; i2 <= hi.i; ++i2) {
                    const size_t m = static_cast<size_t>(j2) * static_cast<size_t>(size.i) + static_cast<size_t>(i2);
                    if (m == n || !usable[m]) continue;
                    const Vertex3& q = nodes[m];
                    if (q.x < box.lo.x || q.x > box.hi.x || q.y < box.lo.y || q.y > box.hi.y) continue;
                    // m > n plays the role of the point loop's j > i.
                    accumulate(q.x - p.x, q.y - p.y, p.z, q.z, map, m > n);
                }
        }
    }
    return true;
}

// ---- property ----

void VariogramAlg::collectCellCenters(const PillarGrid2* grid, const Bools* mask, std::vector<Vertex3>& centers) {
    if (!grid) return;
    const Index3 cells = grid->getCell3Size();
    const int nk = grid->getNoCellsK();
    // Centres use the order (k*nj + j)*ni + i, the same as indexOf in makeVariogramForProperty.
    // Cells whose mask bit is clear keep the value resize gave them.
    centers.resize(static_cast<size_t>(cells.i) * static_cast<size_t>(cells.j) * static_cast<size_t>(nk));
    size_t n = 0;
    for (int k = 0; k < nk; ++k)
        for (int j = 0; j < cells.j; ++j)
            for (int i = 0; i < cells.i; ++i, ++n)
                if (!mask || mask->get(static_cast<int>(n))) centers[n] = grid->getCellCenter(Index3(i, j, k));
}

double VariogramAlg::getVarDiff(const Index3& first, const Index3& second, int& count) const {
    // UNDEF_DOUBLE leaves count as the caller set it, and the caller then drops the pair.
    if (!logsInCells_) return UNDEF_DOUBLE;
    const LogInCells* a = logsInCells_->getAt(first);
    const LogInCells* b = logsInCells_->getAt(second);
    if (!a || !b) return UNDEF_DOUBLE;
    count = 0;
    double sum = 0.0;
    const bool same = first == second;
    // Sums the difference over each pair of defined samples, one from a record of the first cell
    // and one from a record of the second, and counts the pairs. Two cells with 3 and 2 samples
    // give 6 pairs.
    for (int ra = 0; ra < a->getSize(); ++ra) {
        const LogInCell& x = a->getAt(ra);
        // Records listed under a cell but belonging to another cell are skipped.
        if (!(x.getCell() == first)) continue;
        for (int rb = 0; rb < b->getSize(); ++rb) {
            const LogInCell& y = b->getAt(rb);
            if (!(y.getCell() == second)) continue;
            const bool sameRecord = same && &x == &y;
            for (int sa = 0; sa < x.getSize(); ++sa) {
                const float va = x.getValueAt(sa);
                if (!isDef(va)) continue;
                for (int sb = 0; sb < y.getSize(); ++sb) {
                    const float vb = y.getValueAt(sb);
                    // Within one record of the same cell a sample is not paired with itself, so a
                    // record with 3 samples gives 3*3-3 = 6 pairs.
                    if (!isDef(vb) || (sameRecord && sa == sb)) continue;
                    sum += varDiff_(va, vb);
                    ++count;
                }
            }
        }
    }
    return sum;
}

bool VariogramAlg::makeVariogramForProperty(bool map) {
    const VariogramStyle& s = *settings_;
    const int inputType = s.getInputType();
    // Type 1 takes values from the well logs in cells. Types 1 and 2 limit the cells to those
    // holding logs.
    const bool wellLogs = inputType == 1;
    const SortPosGrid2* sortGrid = grid_->getSortGrid();
    const DefGrid3* volume = grid_->getVolumeGrid();
    if (!sortGrid || !volume) return false;
    const Index3 size = grid_->getCell3Size();
    // The property must have the grid's cell counts, because cells are addressed by the same flat
    // index.
    if (!(property_->getCell3Size() == size)) return false;

    const bool useMask = s.useFilter() && cellMask_ != nullptr;
    PropertyFilter filter(useMask ? cellMask_ : volume);
    Index3Vector wellCells;
    if (inputType == 1 || inputType == 2) {
        if (!logsInCells_->findAllCells(wellCells, filter, property_, nullptr))
            return ms::error("Too few points to make a variogram", false);
        filter.setCells(&wellCells);
    }
    // defs marks the cells that take part; with a mask it is narrowed to the mask's defined cells
    // as well.
    shared::Ptr<DefGrid3> defs = property_->createCellDefsGrid(filter, volume);
    if (!defs) return false;
    if (useMask) defs->makeCommonCellDefs(*cellMask_);
    filter.setFilterGrid(defs.get());

    if (standardize_) {
        StatDesc stats;
        stats.setLog(log_);
        // Well-log input takes its variance from the logs, other input from the property values of
        // the filtered cells.
        if (wellLogs)
            logsInCells_->findStatDesc(stats, filter);
        else
            property_->findStatDescForFilter(stats, filter, grid_, 1.0);
        variance_ = static_cast<float>(stats.getVariance(true));
    }

    const int ni = size.i, nj = size.j, nk = size.k;
    // Row-major cell index with i fastest, matching the order of collectCellCenters and the
    // property's flat index.
    auto indexOf = [&](int i, int j, int k) {
        return (static_cast<size_t>(k) * static_cast<size_t>(nj) + static_cast<size_t>(j)) * static_cast<size_t>(ni) +
               static_cast<size_t>(i);
    };
    auto isDefCell = [&](size_t n) { return defs->isCellDefAt(static_cast<int>(n)); };

    const Index3 nodes = grid_->getNode3Size();
    std::vector<Vertex3> centers;
    // Centres are cached when the node count times 24 bytes stays under 100 MB. A grid of
    // 200×200×100 nodes (4 million) is cached; a larger one computes each centre on demand.
    const bool cached = static_cast<double>(nodes.i) * nodes.j * nodes.k < CENTER_CACHE_NODES;
    if (cached) collectCellCenters(grid_, defs->getCellDefs(), centers);
    auto centerOf = [&](size_t n, int i, int j, int k) {
        return cached ? centers[n] : grid_->getCellCenter(Index3(i, j, k));
    };

    // Without any defined cell the full layer range stays, and the loops then find no defined
    // cell.
    int kmin = 0, kmax = nk - 1;
    Index3 firstCell, lastCell;
    if (defs->findDefCellLimit(&firstCell, &lastCell)) {
        kmin = firstCell.k;
        kmax = lastCell.k;
    }

    const bool vertical = s.isVertical();
    const int zInfluence = s.getZInfluence();
    const int zCells = s.getZInfluenceCells();
    // f is a ratio of vertical to horizontal separation. With 2 z-influence cells and rangeX 100,
    // f is 0.03, so at a horizontal separation of 50 the limit is 1.5 layers: a horizontal run
    // keeps layer differences 0 and 1.
    const double f = zInfluence == 1   ? (zCells + 1.0) / s.getRangeX()
                     : zInfluence == 2 ? s.getZInfluenceDistance() / s.getRangeX()
                                       : 0.0;

    // The layers searched around each layer, kept inside the layer's zone when asked.
    std::vector<int> lo(static_cast<size_t>(std::max(nk, 0)), 0), hi(static_cast<size_t>(std::max(nk, 0)), -1);
    const bool zones = s.needZoneIndices();
    for (int k = kmin; k <= kmax; ++k) {
        int l = k, h = k;
        // zInfluence 0 pairs a layer only with itself, 1 with zCells layers each side and 2 with
        // all defined layers.
        if (zInfluence == 1) {
            l = std::max(kmin, k - zCells);
            h = std::min(kmax, k + zCells);
        } else if (zInfluence == 2) {
            l = kmin;
            h = kmax;
        }
        if (zones) {
            const int z = zoneOfLayer_[static_cast<size_t>(k)];
            // The window shrinks by the number of other-zone layers on each side. With layers 3
            // and 4 in zone A, 5 to 7 in zone B, k 5 and zCells 2, the window 3..7 becomes 5..7.
            const int l0 = l, h0 = h;
            for (int m = l0; m <= k - 1; ++m)
                if (zoneOfLayer_[static_cast<size_t>(m)] != z) ++l;
            for (int m = h0; m >= k + 1; --m)
                if (zoneOfLayer_[static_cast<size_t>(m)] != z) --h;
            l = std::max(l, kmin);
            h = std::min(h, kmax);
        }
        lo[static_cast<size_t>(k)] = l;
        hi[static_cast<size_t>(k)] = h;
    }

    // Whether the candidate cell n2 (layer k2), searched as a datum, meets the current cell (layer k) as
    // well: it holds a value, the current layer is among those it searches and the vertical test passes
    // the other way round (h is the separation from the current cell, o its horizontal length).
    auto isMetFromCandidate = [&](size_t n2, int k, int k2, const Vertex3& h, double o) {
        if (!isDef(property_->getVirtualAt(static_cast<int>(n2)))) return false;
        if (k < lo[static_cast<size_t>(k2)] || k > hi[static_cast<size_t>(k2)]) return false;
        if (zInfluence == 0) return true;
        // From the candidate's end the separation is reversed, so a signed z difference changes
        // sign while a layer count stays the same.
        const double sz = zInfluence == 2 ? -h.z : std::abs(k2 - k);
        return vertical ? sz >= o * f : sz < o * f;
    };

    IntVector columns;
    columns.reserve(5000);
    Bools columnBits(ni * nj);
    std::vector<Index2> found;
    for (int i = 0; i < ni; ++i) {
        if (!ms::progress(i, ni)) return false;
        for (int j = 0; j < nj; ++j) {
            // The search box is placed once per column, around the mean centre of its defined
            // cells, not once per cell.
            Vertex3 center = Vertex3::null();
            int inColumn = 0;
            for (int k = kmin; k <= kmax; ++k) {
                const size_t n = indexOf(i, j, k);
                if (!isDefCell(n)) continue;
                center += centerOf(n, i, j, k);
                ++inColumn;
            }
            if (inColumn == 0) continue;
            center = center / inColumn;
            const Window2 box(Vertex2(searchBox_.lo.x + center.x, searchBox_.lo.y + center.y),
                              Vertex2(searchBox_.hi.x + center.x, searchBox_.hi.y + center.y));
            if (!sortGrid->findIndices(box, columns, &columnBits, true)) continue;
            found.clear();
            // Column indices are row-major j*ni + i, so with ni 10 the index 23 is column (3, 2).
            for (const int v : columns) found.emplace_back(v % ni, v / ni);

            for (int k = kmin; k <= kmax; ++k) {
                const size_t n1 = indexOf(i, j, k);
                if (!isDefCell(n1)) continue;
                const float a = property_->getVirtualAt(static_cast<int>(n1));
                if (!isDef(a)) continue;
                const Vertex3 c1 = centerOf(n1, i, j, k);
                for (const Index2& column : found)
                    for (int k2 = lo[static_cast<size_t>(k)]; k2 <= hi[static_cast<size_t>(k)]; ++k2) {
                        const size_t n2 = indexOf(column.i, column.j, k2);
                        // Well logs may pair a cell with itself through several samples. Property
                        // values skip the self pair, whose difference would be 0.
                        if (!isDefCell(n2) || (!wellLogs && n2 == n1)) continue;
                        const Vertex3 h = centerOf(n2, column.i, column.j, k2) - c1;
                        double o = 0.0, sz = 0.0;
                        if (zInfluence != 0) {
                            o = h.getLength2(false);
                            sz = zInfluence == 2 ? h.z : std::abs(k2 - k);
                            // A layer that fails the test is dropped alone; the scan goes on.
                            if (vertical ? !(sz >= o * f) : !(sz < o * f)) continue;
                        }
                        double d = UNDEF_DOUBLE;
                        int count = 1;
                        if (wellLogs) {
                            // count becomes the number of sample pairs behind d.
                            d = getVarDiff(Index3(i, j, k), Index3(column.i, column.j, k2), count);
                        } else {
                            const float b = property_->getVirtualAt(static_cast<int>(n2));
                            if (!isDef(b)) continue;
                            d = varDiff_(a, b);
                        }
                        if (!isDef(d)) continue;
                        // The map has no one-end rule, so each pair is recorded at both its ends.
                        if (map) {
                            Index2 cell;
                            if (sumGrid_->findCellFast(h.x, h.y, cell))
                                updateMap(cell.j * sumGrid_->getNodeCounts().i + cell.i, d, count);
                            continue;
                        }
                        double distance = 0.0;
                        // With zInfluence 0, sz and o stay 0, so the distance is recomputed: the
                        // layer difference for a vertical run, the horizontal length otherwise.
                        if (vertical)
                            distance = sz != 0.0 ? sz : zInfluence == 2 ? h.z : std::abs(k2 - k);
                        else
                            distance = o != 0.0 ? o : h.getLength2(false);
                        const int bin = findBinAt(h.x, h.y, distance);
                        if (bin < 0) continue;
                        // Skipped here only when the reverse separation passes the cone and box,
                        // the tie-break gives the pair to the other end, and isMetFromCandidate
                        // confirms the candidate cell takes it up from its side.
                        if (n2 != n1 && isMetFromBothEnds(h.x, h.y) && !keepsAtThisEnd(h.x, h.y, n2 > n1) &&
                            isMetFromCandidate(n2, k, k2, h, o))
                            continue;
                        updatePoints(bin, d, count);
                    }
            }
        }
    }
    return true;
}

// ---- results ----

void VariogramAlg::postProcessPoints(shared::Ptr<Shape>& result) {
    shared::Ptr<Points2> curve = Points2::create();
    // Bin 0 covers [0, lagWidth_) and is drawn at its middle. Dividing by twice the count gives
    // semivariance.
    if (binCounts_[0] > 0) curve->add(Vertex2(lagWidth_ * 0.5, binSums_[0] / (2.0 * binCounts_[0])));
    // Later bins merge in pairs into lags centred on multiples of range/lags. With 11 bins of 50,
    // bins 1 and 2 give x 100 and bins 9 and 10 give x 500.
    for (int i = 1; i < numberOfBins_ - 1; i += 2) {
        const double count =
            static_cast<double>(binCounts_[static_cast<size_t>(i)]) + binCounts_[static_cast<size_t>(i) + 1];
        if (count > 0)
            curve->add(
                Vertex2((i + 1) * lagWidth_,
                        (binSums_[static_cast<size_t>(i)] + binSums_[static_cast<size_t>(i) + 1]) / (2.0 * count)));
    }
    // An empty curve leaves result as it was.
    if (curve->getNoPoints() == 0) return;
    // Only a defined, finite, non-zero variance scales the curve.
    if (standardize_ && hasVariance() && variance_ != 0.0f) curve->calculateByConstant(oper::DIVIDE, variance_);
    result = curve;
}

void VariogramAlg::postProcessMap(shared::Ptr<Shape>& result) {
    const VariogramStyle& s = *settings_;
    // dx = rangeX/lagsX is the node spacing, so rangeX 500 with 5 lags gives 11 nodes 100 apart.
    const double dx = s.getRangeX() / s.getLagsX(), dy = s.getRangeY() / s.getLagsY();
    countGrid_->calculateByConstant(oper::MULTIPLY, 2.0);
    // Doubled counts divided into the sums give sum/(2*pairs) per node, the same halving as the
    // curve.
    sumGrid_->calculateBySurface(oper::DIVIDE, countGrid_.get(), false);
    // An undefined variance leaves the map unscaled; a variance of 0 makes every node undefined.
    if (standardize_ && hasVariance()) sumGrid_->calculateByConstant(oper::DIVIDE, variance_);
    // Shifts the grid by half a node spacing in x and y: 50 for a spacing of 100.
    sumGrid_->translate(Vertex3(dx * 0.5, dy * 0.5, 0.0));
    sumGrid_->postProcess(2, true, false);

    const bool asSurface = s.outputAsSurface();
    shared::Ptr<Points3> points = asSurface ? shared::Ptr<Points3>() : Points3::create();
    for (AllNodeItr it(*sumGrid_, false, true); it.more(); it.next()) {
        const Index2& node = it.getNode();
        const double value = sumGrid_->getValueAt(node);
        const double pairs = countGrid_->getValueAt(node);
        // Counts are whole pair numbers, so one pair is enough; a node reached by none stays
        // undefined.
        const bool enough = pairs >= MIN_MAP_PAIRS;
        // Definedness is set on each node even for point output, so the grid reflects the filter
        // either way.
        sumGrid_->setNodeDefAt(node, isDef(value) && enough);
        if (asSurface || !enough) continue;
        const Vertex2& p = it.getPosition();
        if (isDef(p.x) && isDef(p.y) && isDef(value)) points->push_back(Vertex3(p.x, p.y, value));
    }
    if (asSurface) {
        result = sumGrid_;
        return;
    }
    if (points->getNoPoints() > 0) {
        result = points;
        return;
    }
    // No points leaves result unchanged, with a warning only.
    ms::warning("No points was found", false);
}

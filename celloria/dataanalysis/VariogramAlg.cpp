#include "celloria/dataanalysis/VariogramAlg.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "celloria/dataanalysis/VariogramStyle.h"
#include "celloria/properties/CellValues.h"
#include "host/geometry/Angle.h"
#include "host/math/StatDesc.h"
#include "host/math/Undef.h"
#include "host/shapes/Oper.h"
#include "host/shapes/Points2.h"
#include "host/shapes/Points3.h"
#include "host/util/Messages.h"

namespace {

// Bucket index over the x, y of the defined points: a box query lists the points of every bucket the box
// touches (a superset; the caller tests exactly).
class PointBuckets {
public:
    PointBuckets(const std::vector<Vertex2>& xy, const std::vector<int>& ids, double cell) : xy_(xy), cell_(cell) {
        for (const int id : ids)
            buckets_[key(bucketOf(xy_[static_cast<size_t>(id)].x), bucketOf(xy_[static_cast<size_t>(id)].y))].push_back(
                id);
    }
    void findInside(const Window2& box, std::vector<int>& list) const {
        list.clear();
        const int64_t i0 = bucketOf(box.lo.x), i1 = bucketOf(box.hi.x);
        const int64_t j0 = bucketOf(box.lo.y), j1 = bucketOf(box.hi.y);
        for (int64_t j = j0; j <= j1; ++j)
            for (int64_t i = i0; i <= i1; ++i) {
                const auto it = buckets_.find(key(i, j));
                if (it != buckets_.end()) list.insert(list.end(), it->second.begin(), it->second.end());
            }
    }

private:
    int64_t bucketOf(double v) const { return static_cast<int64_t>(std::floor(v / cell_)); }
    static uint64_t key(int64_t i, int64_t j) {
        return (static_cast<uint64_t>(i) << 32) ^ (static_cast<uint64_t>(j) & 0xffffffffULL);
    }
    const std::vector<Vertex2>& xy_;
    double cell_;
    std::unordered_map<uint64_t, std::vector<int>> buckets_;
};

}  // namespace

VariogramAlg::VariogramAlg(const VariogramStyle* settings) : settings_(settings) {}

double VariogramAlg::varDiffSemi(double a, double b) { return (a - b) * (a - b); }

double VariogramAlg::varDiffPairwise(double a, double b) {
    double s = a + b;
    if (s < 1e-7) s = 1e-7;
    return (a - b) * (a - b) / (0.25 * s * s);
}

double VariogramAlg::varDiffLogarithmic(double a, double b) {
    const double la = std::log(a > 0.0 ? a : 0.0001);
    const double lb = std::log(b > 0.0 ? b : 0.0001);
    return (la - lb) * (la - lb);
}

double VariogramAlg::varDiffMadogram(double a, double b) { return std::fabs(a - b); }

void VariogramAlg::initializeVarDiffFunctionType() {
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
    log_ = false;
    variogramType_ = settings_->getVariogramType();
    standardize_ = settings_->useStandardize();
    initializeVarDiffFunctionType();
    if (map) return false;
    return initializeSampleVariogram();
}

bool VariogramAlg::initializeSampleVariogram() {
    const VariogramStyle& s = *settings_;
    const int lagsX = s.getLagsX();
    firstEdge_ = Vertex2(0.0, 0.0);
    secondEdge_ = Vertex2(0.0, 0.0);
    omnidirectional_ = s.isIsotropic() && !s.isVertical();
    useBand_ = !omnidirectional_ && s.useBandWidth();
    bandWidth_ = s.getBandWidth();
    const double theta = s.isVertical() ? 0.0 : s.getMathAngle().getRadians();
    cosTheta_ = std::cos(-theta);
    sinTheta_ = std::sin(-theta);
    if (s.isVertical()) {
        const double z =
            s.getZInfluence() == 1 ? static_cast<double>(s.getZInfluenceCells()) : s.getZInfluenceDistance();
        lagWidth_ = z / (2.0 * lagsX);
        const double r = std::fabs(s.getRangeX());
        searchBox_ = Window2(Vertex2(-r, -r), Vertex2(r, r));
    } else {
        lagWidth_ = s.getRangeX() / (2.0 * lagsX);
        const double r = s.getRangeX() + lagWidth_;
        if (s.isIsotropic()) {
            searchBox_ = Window2(Vertex2(-r, 0.0), Vertex2(r, r));
        } else {
            const double t = Angle::degToRad(s.getAngleTolerance());
            const double step = t / 19.0;
            searchBox_ = Window2(Vertex2(0.0, 0.0), Vertex2(0.0, 0.0));
            for (int m = 0; m <= 38; ++m) {
                const double a = theta - t + m * step;
                const double x = r * std::cos(a), y = r * std::sin(a);
                searchBox_.lo.x = std::min(searchBox_.lo.x, x);
                searchBox_.lo.y = std::min(searchBox_.lo.y, y);
                searchBox_.hi.x = std::max(searchBox_.hi.x, x);
                searchBox_.hi.y = std::max(searchBox_.hi.y, y);
            }
            firstEdge_ = Vertex2(std::cos(theta - t), std::sin(theta - t));
            secondEdge_ = Vertex2(std::cos(theta + t), std::sin(theta + t));
            if (secondEdge_.y * firstEdge_.x - firstEdge_.y * secondEdge_.x > 0.0) std::swap(firstEdge_, secondEdge_);
        }
    }
    // A lag width that is not positive and finite would turn infinite or NaN quotients into bins.
    if (!(lagWidth_ > 0.0) || !std::isfinite(lagWidth_) || lagsX < 0) return false;
    numberOfBins_ = 2 * lagsX + 1;
    binSums_.assign(static_cast<size_t>(numberOfBins_), 0.0);
    binCounts_.assign(static_cast<size_t>(numberOfBins_), 0U);
    return true;
}

bool VariogramAlg::isInsideCone(const Vertex2& h) const {
    return firstEdge_.y * h.x - firstEdge_.x * h.y >= 0.0 && h.x * secondEdge_.y - h.y * secondEdge_.x <= 0.0;
}

int VariogramAlg::findBin(double hx, double hy) const {
    if (!omnidirectional_ && !isInsideCone(Vertex2(hx, hy))) return -1;
    const double q = std::sqrt(hx * hx + hy * hy) / lagWidth_;
    if (!(q < numberOfBins_)) return -1;
    const int bin = static_cast<int>(q);
    if (useBand_ && std::fabs(hy * cosTheta_ + hx * sinTheta_) > bandWidth_) return -1;
    return bin;
}

void VariogramAlg::updatePoints(int bin, double difference, int count) {
    if (bin < 0 || bin >= numberOfBins_) return;
    binSums_[static_cast<size_t>(bin)] += difference;
    binCounts_[static_cast<size_t>(bin)] += static_cast<uint32_t>(count);
}

bool VariogramAlg::executeForPoints(const Points3* points, shared::Ptr<Shape>& result) {
    if (settings_ == nullptr || points == nullptr) return false;
    const bool map = settings_->makeVariogramMap();
    ms::ProgressScope progressScope;
    ms::CancelScope cancelScope;
    ms::progress(map ? CString("Making variogram map") : CString("Making sample variogram"));
    if (!initialize(map) || !makeVariogramForPoints(points, map)) return false;
    postProcessPoints(result);
    return true;
}

bool VariogramAlg::makeVariogramForPoints(const Points3* points, bool /*map*/) {
    const int n = points->getSize();
    if (standardize_) {
        StatDesc stats;
        stats.setLog(log_);
        for (int i = 0; i < n; ++i) addToStatDesc(stats, points->getAt(i).z);
        variance_ = static_cast<float>(stats.getVariance(true));
    }
    std::vector<Vertex2> xy(static_cast<size_t>(n));
    std::vector<float> values(static_cast<size_t>(n), UNDEF_FLOAT);
    std::vector<int> ids;
    for (int i = 0; i < n; ++i) {
        const Vertex3 p = points->getAt(i);
        xy[static_cast<size_t>(i)] = Vertex2(p.x, p.y);
        const float v = static_cast<float>(p.z);
        if (isDef(v) && isDef(p.x) && isDef(p.y)) {
            values[static_cast<size_t>(i)] = v;
            ids.push_back(i);
        }
    }
    const double extent = std::max(searchBox_.hi.x - searchBox_.lo.x, searchBox_.hi.y - searchBox_.lo.y);
    const PointBuckets buckets(xy, ids, std::max(extent * 0.5, 1e-9));
    std::vector<int> list;
    list.reserve(5000);
    for (int i = 0; i < n; ++i) {
        if ((i & 1023) == 0 && !ms::progress(i, n)) return false;
        const float a = values[static_cast<size_t>(i)];
        if (!isDef(a)) continue;
        const Vertex2& p = xy[static_cast<size_t>(i)];
        const Window2 box(Vertex2(searchBox_.lo.x + p.x, searchBox_.lo.y + p.y),
                          Vertex2(searchBox_.hi.x + p.x, searchBox_.hi.y + p.y));
        buckets.findInside(box, list);
        for (const int j : list) {
            if (j == i) continue;
            const Vertex2& q = xy[static_cast<size_t>(j)];
            if (q.x < box.lo.x || q.x > box.hi.x || q.y < box.lo.y || q.y > box.hi.y) continue;
            const int bin = findBin(q.x - p.x, q.y - p.y);
            if (bin < 0) continue;
            const double d = varDiff_(a, values[static_cast<size_t>(j)]);
            if (isDef(d)) updatePoints(bin, d, 1);
        }
    }
    return true;
}

void VariogramAlg::postProcessPoints(shared::Ptr<Shape>& result) {
    shared::Ptr<Points2> curve = Points2::create();
    if (binCounts_[0] > 0) curve->add(Vertex2(lagWidth_ * 0.5, binSums_[0] / (2.0 * binCounts_[0])));
    for (int i = 1; i < numberOfBins_ - 1; i += 2) {
        const double count =
            static_cast<double>(binCounts_[static_cast<size_t>(i)]) + binCounts_[static_cast<size_t>(i) + 1];
        if (count > 0)
            curve->add(
                Vertex2((i + 1) * lagWidth_,
                        (binSums_[static_cast<size_t>(i)] + binSums_[static_cast<size_t>(i) + 1]) / (2.0 * count)));
    }
    if (curve->getNoPoints() == 0) return;
    // Only a defined, finite, non-zero variance scales the curve.
    const double v = variance_;
    if (standardize_ && isDef(v) && v != 0.0 && std::fabs(v) < 3.0e38) {
        for (int i = 0; i < curve->getNoPoints(); ++i) {
            Vertex2 p = curve->getAt(i);
            p.y /= v;
            curve->setAt(i, p);
        }
    }
    result = curve;
}

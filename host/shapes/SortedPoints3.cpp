/*
 * Builds the index as a counting sort. One pass finds the x-y extent of the defined points, and
 * the lattice size follows from the point count and that extent. A second pass counts points per
 * bucket into start_, shifted by one, and a prefix sum turns the counts into starts. A third pass
 * places each point number into its bucket. Queries read only start_ and items_.
 */
#include "host/shapes/SortedPoints3.h"

#include <algorithm>
#include <cmath>

#include "host/shapes/Points3.h"

SortedPoints3::SortedPoints3(const Points3* points) {
    if (!points) return;
    const int n = points->getSize();
    std::vector<int> ids;
    for (int i = 0; i < n; ++i) {
        const Vertex3 p = points->getAt(i);
        if (!isDef(p.x) || !isDef(p.y)) continue;
        if (ids.empty()) {
            extent_ = Window2(Vertex2(p.x, p.y), Vertex2(p.x, p.y));
        } else {
            extent_.lo = Vertex2(std::min(extent_.lo.x, p.x), std::min(extent_.lo.y, p.y));
            extent_.hi = Vertex2(std::max(extent_.hi.x, p.x), std::max(extent_.hi.y, p.y));
        }
        ids.push_back(i);
    }
    if (ids.empty()) return;

    // About four points a bucket, the buckets shaped after the extent; at most 2048 along an axis.
    const double width = extent_.hi.x - extent_.lo.x, height = extent_.hi.y - extent_.lo.y;
    const double buckets = std::max(static_cast<double>(ids.size()) / 4.0, 1.0);
    auto count = [](double length, double side) {
        const double c = side > 0.0 ? std::ceil(length / side) : 1.0;
        if (!(c > 1.0)) return 1;  // also inf / inf
        return c < 2048.0 ? static_cast<int>(c) : 2048;
    };
    if (width > 0.0 && height > 0.0) {
        // Buckets are squares of area width × height / buckets. Example: 100 points over 100 × 25
        // give 25 buckets and side 10, so nbi = 10 and nbj = ceil(2.5) = 3.
        const double side = std::sqrt(width * height / buckets);
        nbi_ = count(width, side);
        nbj_ = count(height, side);
    } else {
        // All points on one line: buckets along it only.
        nbi_ = width > 0.0 ? count(width, width / buckets) : 1;
        nbj_ = height > 0.0 ? count(height, height / buckets) : 1;
    }
    sizeX_ = width > 0.0 ? width / nbi_ : 1.0;
    sizeY_ = height > 0.0 ? height / nbj_ : 1.0;
    if (!std::isfinite(sizeX_) || !(sizeX_ > 0.0)) sizeX_ = 1.0;
    if (!std::isfinite(sizeY_) || !(sizeY_ > 0.0)) sizeY_ = 1.0;

    const size_t noBuckets = static_cast<size_t>(nbi_) * static_cast<size_t>(nbj_);
    std::vector<int> bucket(ids.size());
    start_.assign(noBuckets + 1, 0);
    for (size_t m = 0; m < ids.size(); ++m) {
        const Vertex3 p = points->getAt(ids[m]);
        // The bucket number is row-major with x fastest, so the buckets of one row are
        // consecutive.
        bucket[m] = bucketOf(p.y, extent_.lo.y, sizeY_, nbj_) * nbi_ + bucketOf(p.x, extent_.lo.x, sizeX_, nbi_);
        ++start_[static_cast<size_t>(bucket[m]) + 1];
    }
    for (size_t b = 0; b < noBuckets; ++b) start_[b + 1] += start_[b];
    items_.assign(ids.size(), 0);
    // fill holds each bucket's next free slot; taking the points in order keeps the numbers
    // increasing within each bucket.
    std::vector<int> fill(start_.begin(), start_.end() - 1);
    for (size_t m = 0; m < ids.size(); ++m)
        items_[static_cast<size_t>(fill[static_cast<size_t>(bucket[m])]++)] = ids[m];
}

int SortedPoints3::bucketOf(double value, double origin, double size, int count) const {
    const double cell = std::floor((value - origin) / size);
    if (!(cell >= 0.0)) return 0;  // also NaN
    // Values past the last cell, such as the extent's hi edge, clamp into it.
    return cell >= count - 1 ? count - 1 : static_cast<int>(cell);
}

bool SortedPoints3::findInsideLimit2(const Window2& box, IntVector& list, bool) const {
    list.clear();
    if (start_.empty() || !isDef(box.lo.x) || !isDef(box.lo.y) || !isDef(box.hi.x) || !isDef(box.hi.y)) return false;
    if (box.lo.x > box.hi.x || box.lo.y > box.hi.y) return false;
    if (box.hi.x < extent_.lo.x || box.lo.x > extent_.hi.x || box.hi.y < extent_.lo.y || box.lo.y > extent_.hi.y)
        return false;
    const int i0 = bucketOf(box.lo.x, extent_.lo.x, sizeX_, nbi_), i1 = bucketOf(box.hi.x, extent_.lo.x, sizeX_, nbi_);
    const int j0 = bucketOf(box.lo.y, extent_.lo.y, sizeY_, nbj_), j1 = bucketOf(box.hi.y, extent_.lo.y, sizeY_, nbj_);
    for (int j = j0; j <= j1; ++j) {
        const size_t row = static_cast<size_t>(j) * static_cast<size_t>(nbi_);
        // Buckets i0 .. i1 of row j are consecutive, so their items form one slice from the start
        // of i0 to the start of the bucket after i1.
        list.insert(list.end(), items_.begin() + start_[row + static_cast<size_t>(i0)],
                    items_.begin() + start_[row + static_cast<size_t>(i1) + 1]);
    }
    return !list.empty();
}

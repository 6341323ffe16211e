/*
 * Indexes items by the map boxes they cover, in a regular grid of buckets over their joint extent,
 * stored compactly: items_ is one flat list, and bucket b holds items_[start_[b]] up to but not
 * including items_[start_[b + 1]]. build fills everything at once from a box list, while
 * initialize sets up empty buckets that append fills item by item. Each query maps coordinates to
 * buckets through bucketOf, then tests the listed items against their stored boxes or positions,
 * because a bucket only says that an item's box touches it.
 */
#include "host/grid2d/SortPosGrid2.h"

#include <algorithm>
#include <cmath>

namespace {
// Items with an undefined box stay in boxes_ but are placed in no bucket.
bool isDefBox(const Window2& box) { return isDef(box.lo.x) && isDef(box.lo.y) && isDef(box.hi.x) && isDef(box.hi.y); }
}  // namespace

bool SortPosGrid2::build(const std::vector<Window2>& boxes, const std::vector<Vertex2>* positions) {
    *this = SortPosGrid2();
    if (positions && positions->size() != boxes.size()) return false;
    // Each item is listed in the buckets of its box grown to hold its position, so a position query finds
    // it also where the position lies outside the box.
    std::vector<Window2> bucketBoxes = boxes;
    if (positions)
        for (size_t n = 0; n < boxes.size(); ++n) {
            const Vertex2& p = (*positions)[n];
            Window2& box = bucketBoxes[n];
            if (!isDefBox(box) || !isDef(p.x) || !isDef(p.y)) continue;
            box.lo = Vertex2(std::min(box.lo.x, p.x), std::min(box.lo.y, p.y));
            box.hi = Vertex2(std::max(box.hi.x, p.x), std::max(box.hi.y, p.y));
        }
    int defined = 0;
    // The extent is the union of the defined grown boxes; the first defined box seeds it.
    Window2 extent;
    for (const Window2& box : bucketBoxes) {
        if (!isDefBox(box)) continue;
        if (defined++ == 0) {
            extent = box;
            continue;
        }
        extent.lo = Vertex2(std::min(extent.lo.x, box.lo.x), std::min(extent.lo.y, box.lo.y));
        extent.hi = Vertex2(std::max(extent.hi.x, box.hi.x), std::max(extent.hi.y, box.hi.y));
    }
    if (defined == 0) return false;

    // About one bucket per item, shaped after the extent.
    const double width = std::max(extent.hi.x - extent.lo.x, 0.0), height = std::max(extent.hi.y - extent.lo.y, 0.0);
    // Side of a square bucket giving about one bucket per defined item: width 100, height 25 and 4
    // items give side 25, hence 4 by 1 buckets.
    const double side = std::sqrt(std::max(width * height, 0.0) / defined);
    auto count = [&](double length) {
        // Extents so large that they overflow give inf / inf: one bucket along that axis.
        const double buckets = side > 0.0 ? std::ceil(length / side) : 1.0;
        if (!(buckets > 1.0)) return 1;
        // Capping each axis at 4096 bounds the bucket array at 4096 by 4096.
        return buckets < 4096.0 ? static_cast<int>(buckets) : 4096;
    };
    nbi_ = count(width);
    nbj_ = count(height);
    // A flat extent gets size 1 so bucketOf never divides by zero; every coordinate then falls in
    // bucket 0 on that axis.
    sizeX_ = width > 0.0 ? width / nbi_ : 1.0;
    sizeY_ = height > 0.0 ? height / nbj_ : 1.0;
    extent_ = extent;
    // The original boxes, not the grown ones, are kept for overlap tests.
    boxes_ = boxes;
    if (positions) positions_ = *positions;
    noItems_ = static_cast<int>(boxes.size());

    // Two passes: count per bucket, then fill (items end up in increasing order per bucket).
    const size_t noBuckets = static_cast<size_t>(nbi_) * static_cast<size_t>(nbj_);
    // Bucket b's count goes to slot b + 1, so the running sum turns counts into start offsets:
    // counts 2, 0, 3 become starts 0, 2, 2, 5.
    std::vector<int> counts(noBuckets + 1, 0);
    auto forBuckets = [&](const Window2& box, auto&& visit) {
        int i0, j0, i1, j1;
        bucketOf(box.lo.x, box.lo.y, i0, j0);
        bucketOf(box.hi.x, box.hi.y, i1, j1);
        for (int bj = j0; bj <= j1; ++bj)
            for (int bi = i0; bi <= i1; ++bi) visit(static_cast<size_t>(bj) * nbi_ + bi);
    };
    for (const Window2& box : bucketBoxes)
        if (isDefBox(box)) forBuckets(box, [&](size_t b) { ++counts[b + 1]; });
    for (size_t b = 0; b < noBuckets; ++b) counts[b + 1] += counts[b];
    start_ = counts;
    items_.assign(static_cast<size_t>(counts[noBuckets]), 0);
    // fill[b] is bucket b's next free slot, starting at its start offset.
    std::vector<int> fill(counts.begin(), counts.end() - 1);
    for (int n = 0; n < noItems_; ++n)
        if (isDefBox(bucketBoxes[static_cast<size_t>(n)]))
            forBuckets(bucketBoxes[static_cast<size_t>(n)],
                       [&](size_t b) { items_[static_cast<size_t>(fill[b]++)] = n; });
    return true;
}

bool SortPosGrid2::initialize(const Window2& extent, int noI, int noJ) {
    *this = SortPosGrid2();
    if (!isDefBox(extent) || extent.lo.x > extent.hi.x || extent.lo.y > extent.hi.y) return false;
    nbi_ = std::clamp(noI, 1, 4096);
    nbj_ = std::clamp(noJ, 1, 4096);
    const double width = extent.hi.x - extent.lo.x, height = extent.hi.y - extent.lo.y;
    sizeX_ = width > 0.0 ? width / nbi_ : 1.0;
    sizeY_ = height > 0.0 ? height / nbj_ : 1.0;
    extent_ = extent;
    start_.assign(static_cast<size_t>(nbi_) * static_cast<size_t>(nbj_) + 1, 0);
    return true;
}

bool SortPosGrid2::append(const Window2& box, int index) {
    // start_ is empty until initialize or a successful build has set up the buckets.
    if (start_.empty() || index < 0 || !isDefBox(box) || box.lo.x > box.hi.x || box.lo.y > box.hi.y) return false;
    // Growing boxes_ to hold the index leaves default-constructed boxes at any skipped indices.
    if (static_cast<size_t>(index) >= boxes_.size()) boxes_.resize(static_cast<size_t>(index) + 1);
    boxes_[static_cast<size_t>(index)] = box;
    noItems_ = static_cast<int>(boxes_.size());
    int i0, j0, i1, j1;
    bucketOf(box.lo.x, box.lo.y, i0, j0);
    // bucketOf clamps, so a box outside the extent lands in the edge buckets.
    bucketOf(box.hi.x, box.hi.y, i1, j1);
    // Insert into each covered bucket's run of the flat list, moving the later runs along.
    for (int bj = j0; bj <= j1; ++bj)
        for (int bi = i0; bi <= i1; ++bi) {
            const size_t b = static_cast<size_t>(bj) * nbi_ + bi;
            // Inserting at the end of bucket b's run and raising every later start by one keeps
            // each run contiguous; each insertion takes time linear in the flat list.
            items_.insert(items_.begin() + start_[b + 1], index);
            for (size_t n = b + 1; n < start_.size(); ++n) ++start_[n];
        }
    return true;
}

bool SortPosGrid2::findIndices(const Window2& box, IntVector& indices, Bools*, bool) const {
    // Without positions this is a plain box-overlap query.
    if (positions_.empty()) return getIndices(box, indices);
    indices.clear();
    if (noItems_ == 0 || !isDefBox(box) || box.lo.x > box.hi.x || box.lo.y > box.hi.y) return false;
    // extent_ holds each item's box grown by its position, so a query box outside it can match
    // nothing.
    if (box.hi.x < extent_.lo.x || box.lo.x > extent_.hi.x || box.hi.y < extent_.lo.y || box.lo.y > extent_.hi.y)
        return false;
    int i0, j0, i1, j1;
    bucketOf(box.lo.x, box.lo.y, i0, j0);
    bucketOf(box.hi.x, box.hi.y, i1, j1);
    for (int bj = j0; bj <= j1; ++bj)
        for (int bi = i0; bi <= i1; ++bi) {
            const size_t b = static_cast<size_t>(bj) * nbi_ + bi;
            for (int n = start_[b]; n < start_[b + 1]; ++n) {
                const int item = items_[static_cast<size_t>(n)];
                const Vertex2* p = static_cast<size_t>(item) < positions_.size() ? &positions_[size_t(item)] : nullptr;
                // An item with a defined position matches by that position alone, even where its
                // box overlaps the query; only items without one fall back to box overlap.
                if (p && isDef(p->x) && isDef(p->y)) {
                    if (p->x >= box.lo.x && p->x <= box.hi.x && p->y >= box.lo.y && p->y <= box.hi.y)
                        indices.push_back(item);
                    continue;
                }
                const Window2& other = boxes_[static_cast<size_t>(item)];
                if (other.lo.x <= box.hi.x && other.hi.x >= box.lo.x && other.lo.y <= box.hi.y &&
                    other.hi.y >= box.lo.y)
                    indices.push_back(item);
            }
        }
    // An item spanning several buckets is listed once per bucket.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return !indices.empty();
}

void SortPosGrid2::bucketOf(double x, double y, int& bi, int& bj) const {
    auto clampIndex = [](double offset, double size, int count) {
        const double cell = std::floor(offset / size);
        // A negative offset, or NaN from the subtraction, maps to bucket 0.
        if (!(cell >= 0.0)) return 0;  // also NaN
        // With lower x 0, size 25 and 4 buckets: x 60 gives bucket 2, x 100 gives 4, clamped to 3.
        return cell >= count - 1 ? count - 1 : static_cast<int>(cell);
    };
    bi = clampIndex(x - extent_.lo.x, sizeX_, nbi_);
    bj = clampIndex(y - extent_.lo.y, sizeY_, nbj_);
}

bool SortPosGrid2::getIndices(double x, double y, IntVector& indices) const {
    indices.clear();
    if (noItems_ == 0 || !isDef(x) || !isDef(y)) return false;
    if (x < extent_.lo.x || x > extent_.hi.x || y < extent_.lo.y || y > extent_.hi.y) return false;
    int bi, bj;
    // One bucket suffices: each item is listed in every bucket its box covers, and the point lies
    // in exactly one.
    bucketOf(x, y, bi, bj);
    const size_t b = static_cast<size_t>(bj) * nbi_ + bi;
    for (int n = start_[b]; n < start_[b + 1]; ++n) {
        const int item = items_[static_cast<size_t>(n)];
        const Window2& box = boxes_[static_cast<size_t>(item)];
        if (x >= box.lo.x && x <= box.hi.x && y >= box.lo.y && y <= box.hi.y) indices.push_back(item);
    }
    return !indices.empty();
}

bool SortPosGrid2::getIndices(const Window2& box, IntVector& indices) const {
    indices.clear();
    if (noItems_ == 0 || !isDefBox(box) || box.lo.x > box.hi.x || box.lo.y > box.hi.y) return false;
    if (box.hi.x < extent_.lo.x || box.lo.x > extent_.hi.x || box.hi.y < extent_.lo.y || box.lo.y > extent_.hi.y)
        return false;
    int i0, j0, i1, j1;
    bucketOf(box.lo.x, box.lo.y, i0, j0);
    bucketOf(box.hi.x, box.hi.y, i1, j1);
    for (int bj = j0; bj <= j1; ++bj)
        for (int bi = i0; bi <= i1; ++bi) {
            const size_t b = static_cast<size_t>(bj) * nbi_ + bi;
            for (int n = start_[b]; n < start_[b + 1]; ++n) {
                const int item = items_[static_cast<size_t>(n)];
                const Window2& other = boxes_[static_cast<size_t>(item)];
                if (other.lo.x <= box.hi.x && other.hi.x >= box.lo.x && other.lo.y <= box.hi.y &&
                    other.hi.y >= box.lo.y)
                    indices.push_back(item);
            }
        }
    // An item spanning several buckets is listed once per bucket.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return !indices.empty();
}

void SortPosGrid2::addRing(int ci, int cj, int ring, std::vector<int>& items) const {
    auto addBucket = [&](int bi, int bj) {
        // Buckets beyond the grid are skipped, so rings near an edge add fewer buckets.
        if (bi < 0 || bj < 0 || bi >= nbi_ || bj >= nbj_) return;
        const size_t b = static_cast<size_t>(bj) * nbi_ + bi;
        items.insert(items.end(), items_.begin() + start_[b], items_.begin() + start_[b + 1]);
    };
    if (ring == 0) {
        addBucket(ci, cj);
        return;
    }
    // Ring r is the square border r buckets from the centre: full top and bottom rows, then the
    // side columns without their corners, so no bucket is visited twice; ring 1 gives 8 buckets.
    for (int bi = ci - ring; bi <= ci + ring; ++bi) {
        addBucket(bi, cj - ring);
        addBucket(bi, cj + ring);
    }
    for (int bj = cj - ring + 1; bj <= cj + ring - 1; ++bj) {
        addBucket(ci - ring, bj);
        addBucket(ci + ring, bj);
    }
}

bool SortPosGrid2::findClosestIndices(double x, double y, IntVector& indices, bool addNextRing, int maxRing) const {
    indices.clear();
    if (noItems_ == 0 || !isDef(x) || !isDef(y)) return false;
    int ci, cj;
    // A point outside the extent is clamped to the nearest edge bucket, so the search still starts
    // from the grid.
    bucketOf(x, y, ci, cj);
    // From any bucket, a ring of max(nbi_, nbj_) reaches every bucket, so a negative maxRing
    // covers the whole grid.
    const int lastRing = std::max(nbi_, nbj_);
    const int limit = maxRing < 0 ? lastRing : std::min(maxRing, lastRing);
    std::vector<int> found;
    for (int ring = 0; ring <= limit; ++ring) {
        addRing(ci, cj, ring, found);
        if (found.empty()) continue;
        // A nearer item may sit in the next ring when the point lies near its bucket's edge.
        if (addNextRing && ring + 1 <= limit) addRing(ci, cj, ring + 1, found);
        break;
    }
    // The result is candidates in index order, not by distance; the dedupe keeps one entry per
    // item listed in several visited buckets.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    indices.assign(found.begin(), found.end());
    return !indices.empty();
}

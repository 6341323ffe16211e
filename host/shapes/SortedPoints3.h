#pragma once
// SortedPoints3: a bucket index over the x, y of a point set, for box queries. The points with defined x and
// y are sorted once into a uniform lattice of buckets (about four points a bucket) over their extent; a
// query lists the points of every bucket the box touches, which may include points outside the box (the
// caller tests exactly). The index keeps point numbers only, not the points. Const members are thread-safe.
#include <vector>

#include "host/geometry/Window2.h"
#include "host/util/Vectors.h"

class Points3;

class SortedPoints3 {
public:
    // An index of the points; empty for a null set or one without a point of defined x and y.
    explicit SortedPoints3(const Points3* points);

    bool isEmpty() const { return start_.empty(); }
    // Empties the list, then appends the numbers of the points in the buckets the box touches (every
    // point inside the box, edges included, is among them), in increasing order per bucket. The flag is
    // accepted and unused. True when the list is not empty; false for an undefined or reversed box.
    bool findInsideLimit2(const Window2& box, IntVector& list, bool flag) const;

private:
    int bucketOf(double value, double origin, double size, int count) const;

    Window2 extent_;
    int nbi_ = 0;
    int nbj_ = 0;
    double sizeX_ = 1.0;
    double sizeY_ = 1.0;
    std::vector<int> start_;  // bucket b lists items_[start_[b] .. start_[b + 1])
    std::vector<int> items_;
};

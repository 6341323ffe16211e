#pragma once
// Search structure over items with a box in the map plane (the columns of a grid, by index): a uniform
// lattice of buckets over the boxes' extent, each bucket listing the items whose box overlaps it. Built
// once from the boxes; the lists it returns are in increasing item order without duplicates. Items with
// an undefined box are left out. Const members are thread-safe.
#include <vector>

#include "host/geometry/Window2.h"
#include "host/util/Vectors.h"

class SortPosGrid2 {
public:
    SortPosGrid2() = default;

    // Builds from the boxes, item n having box n. False (and an empty structure) when no box is defined.
    bool build(const std::vector<Window2>& boxes);
    bool isEmpty() const { return noItems_ == 0; }

    // Candidates at (x, y): the items whose box contains the point (edges included). Empties the list
    // first; true when it is not empty.
    bool getIndices(double x, double y, IntVector& indices) const;
    // Candidates for a box: the items whose box overlaps it (edges included), in increasing order. An
    // undefined box gives none. Empties the list first; true when it is not empty.
    bool getIndices(const Window2& box, IntVector& indices) const;

    // Items near (x, y), also for a point outside the extent: those listed in the nearest ring of buckets
    // around the point's bucket (the point clamped into the lattice) that lists any item, and, with
    // addNextRing, also those of the ring after it, which catches near items across a bucket edge.
    // maxRing limits the ring radius searched (negative: no limit). Empties the list first; true when it
    // is not empty.
    bool findClosestIndices(double x, double y, IntVector& indices, bool addNextRing, int maxRing) const;

private:
    void bucketOf(double x, double y, int& bi, int& bj) const;
    void addRing(int ci, int cj, int ring, std::vector<int>& items) const;

    Window2 extent_;
    int nbi_ = 0;
    int nbj_ = 0;
    double sizeX_ = 1.0;
    double sizeY_ = 1.0;
    int noItems_ = 0;
    std::vector<Window2> boxes_;
    std::vector<int> start_;  // bucket b lists items_[start_[b] .. start_[b + 1])
    std::vector<int> items_;
};

#pragma once
// Search structure over items with a box in the map plane (the columns of a grid, by index): a uniform
// lattice of buckets over the boxes' extent, each bucket listing the items whose box overlaps it. Built
// once from the boxes, optionally with a position per item (a grid column's position is the mean x, y of
// its pillars' end points); the lists it returns are in increasing item order without duplicates. Items
// with an undefined box are left out. Const members are thread-safe.
#include <vector>

#include "host/geometry/Window2.h"
#include "host/util/Vectors.h"

class Bools;

class SortPosGrid2 {
public:
    SortPosGrid2() = default;

    // Builds from the boxes, item n having box n and, when positions are given, position n (an undefined
    // position is none). False (and an empty structure) when no box is defined or the positions are not
    // one per box.
    bool build(const std::vector<Window2>& boxes, const std::vector<Vertex2>* positions = nullptr);
    bool isEmpty() const { return noItems_ == 0; }
    // Makes an empty structure of noI x noJ buckets (at least 1 x 1) over an extent, to be filled by append.
    // False (and an empty structure) for an undefined extent.
    bool initialize(const Window2& extent, int noI, int noJ);
    // Adds an item with its box (one index once). Parts outside the extent are listed in the edge buckets,
    // so a query must overlap the extent to find them. False for an undefined box, a negative index or a
    // structure that was not made.
    bool append(const Window2& box, int index);
    // The items found in the query box, once each, in increasing order; the list is emptied first. An item
    // with a position is found when its position lies in the box, an item without (an appended one) when
    // its box overlaps the query box; bounds inclusive. The bit vector and the flag are accepted and
    // unused. True when not empty.
    bool findIndices(const Window2& box, IntVector& indices, Bools* bits, bool unique) const;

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
    std::vector<Vertex2> positions_;  // empty, or one per item (undefined: none)
    std::vector<int> start_;          // bucket b lists items_[start_[b] .. start_[b + 1])
    std::vector<int> items_;
};

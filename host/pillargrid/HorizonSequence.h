#pragma once
// The horizons of one pillar as the zone building reads and writes them: horizon h is node layer h of the
// grid (0 the top of layer 0, nk the bottom of layer nk - 1), an elevation, so a deeper horizon has a
// smaller value. At a faulted pillar the columns around it see different elevations: each group of
// columns that agree on every horizon is one side with its own sequence, and a write changes every column
// of that side. HorizonSequenceItr visits the sides of every pillar, pillars in node order (i fastest),
// the sides of a pillar in the order of their first column (i-1, j-1), (i, j-1), (i-1, j), (i, j).
//
// Values outside 0 .. nk read UNDEF_DOUBLE and writes there change nothing. A sequence is valid while its
// grid lives and keeps its lattice; the sides are found when the iterator reaches a pillar. Not thread-safe.
#include "host/geometry/Index2.h"
#include "host/util/KidTag.h"

#include <vector>

class PillarGrid2;

class HorizonSequence {
public:
    HorizonSequence() = default;

    // The value of horizon h; UNDEF_DOUBLE outside 0 .. nk. The flag is accepted and unused.
    double getAt(int h, bool flag) const;
    // Writes horizon h on every column of the side; false outside 0 .. nk.
    bool setAt(int h, double value);
    int getNoHorizons() const;
    const Index2& getNode() const { return node_; }
    int getNoColumns() const { return count_; }

    // The host's collapse operations on one pillar (recorded through the zone-building hooks; here they
    // change nothing and answer false).
    bool collapseTowardsMaster(int master, int slave, double minThickness);
    bool collapseIntermediateBetween(int top, int base, double minThickness);

private:
    friend class HorizonSequenceItr;
    struct Member {
        Index2 column;
        int corner = 0;
    };

    PillarGrid2* grid_ = nullptr;
    Index2 node_;
    Member members_[4];
    int count_ = 0;
};

class HorizonSequenceItr {
public:
    // Every column when the segment tag is undefined, else the columns of that segment.
    HorizonSequenceItr(PillarGrid2* grid, KidTag segment);

    void first();
    bool more() const { return position_ < static_cast<int>(sides_.size()); }
    void next();
    HorizonSequence& get() { return sides_[static_cast<size_t>(position_)]; }
    HorizonSequence* operator->() { return &get(); }

private:
    // Finds the sides of pillar nodes from `node_` on until one has a side.
    void findSides();

    PillarGrid2* grid_;
    KidTag segment_;
    int node_ = 0;
    int noNodes_ = 0;
    std::vector<HorizonSequence> sides_;
    int position_ = 0;
};

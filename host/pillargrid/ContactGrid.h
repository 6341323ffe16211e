#pragma once
// Fluid contacts of a pillar grid: per (zone tag, contact tag) one ContactHorizon, which holds per segment
// either a constant contact elevation or four corner elevations per column (the column corners in the
// grid's order 0..3). Elevations grow upward like the grid's z.
//
// Undefined: a corner never set is UNDEF_DOUBLE; an unknown segment answers as "not constant" with every
// corner undefined. Reads are const and keep no state (initializeForSegment returns a view instead of
// remembering the segment), so the workers of a parallel cell loop may read one grid at once; building
// must not overlap reads.
#include <map>
#include <utility>
#include <vector>

#include "host/geometry/Index2.h"
#include "host/util/KidTag.h"

class ContactHorizon {
public:
    // The corner elevations of one segment.
    class SegmentDepths {
    public:
        SegmentDepths() = default;
        // Corner c (0..3) at a column; UNDEF_DOUBLE outside the lattice, for another corner or when the
        // segment has no corner elevations.
        double getCornerDepth(const Index2& column, int corner) const;

    private:
        friend class ContactHorizon;
        SegmentDepths(const std::vector<double>* z, Index2 columns) : z_(z), columns_(columns) {}
        const std::vector<double>* z_ = nullptr;
        Index2 columns_{0, 0};
    };

    // A horizon over a lattice of ni x nj columns.
    explicit ContactHorizon(const Index2& columns = Index2(0, 0));

    void setConstantZ(KidTag segment, float z);
    // Corner c (0..3) of a column; no effect outside the lattice. The segment then holds corner elevations.
    void setCornerDepth(KidTag segment, const Index2& column, int corner, double z);

    bool isConstantZ(KidTag segment) const;
    // The constant elevation; UNDEF_FLOAT for a segment without one.
    float getZValueAt(KidTag segment) const;
    SegmentDepths initializeForSegment(KidTag segment) const;

private:
    struct Segment {
        bool constant = false;
        float z = UNDEF_FLOAT;
        std::vector<double> corners;  // 4 per column, column i + ni * j
    };
    Index2 columns_;
    std::map<KidTag, Segment> segments_;
};

class ContactGrid {
public:
    void setHorizon(KidTag zone, KidTag contact, const ContactHorizon& horizon);
    // Null when the pair has no horizon.
    const ContactHorizon* getHorizonAt(KidTag zone, KidTag contact) const;

private:
    std::map<std::pair<KidTag, KidTag>, ContactHorizon> horizons_;
};

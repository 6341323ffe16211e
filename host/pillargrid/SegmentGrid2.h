#pragma once
// A column grid whose columns carry a segment tag: the fault blocks of a pillar grid. Tags number the
// segments 0..n - 1, so getMaxSegmentTag() + 1 is the segment count; a column without a segment has the
// undefined tag. It is also the column mask (DefGrid2) of its grid. Reads are thread-safe; writes are
// not and must not overlap reads.
#include "host/grid2d/DefGrid2.h"
#include "host/shapes/Shape.h"
#include "host/util/Vectors.h"

class SegmentGrid2 : public Shape, public DefGrid2 {
    DECLARE_DYNAMIC(SegmentGrid2)
    CELLORIA_IDENTITY(SegmentGrid2, Shape)
public:
    SegmentGrid2() = default;
    SegmentGrid2(const SegmentGrid2& other);

    // Gives every column of a lattice of `columns` the segment tag 0 and makes every column and node
    // defined. False (empty lattice) for invalid counts.
    bool setSegmentLattice(const Index2& columns);

    // The column's tag; undefined outside the lattice.
    KidTag getSegmentAt(const Index2& column) const;
    // No effect outside the lattice. A negative tag is stored as undefined.
    void setSegmentAt(const Index2& column, KidTag tag);
    // Largest defined tag; undefined when no column has one.
    KidTag getMaxSegmentTag() const { return maxTag_; }

protected:
    ~SegmentGrid2() override = default;

private:
    void findMaxTag();

    KidTagVector segments_;
    KidTag maxTag_;
};

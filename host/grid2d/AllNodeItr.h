#pragma once
// AllNodeItr: walks the nodes of a value grid row by row (i fastest, then j):
//     for (AllNodeItr it(grid, definedOnly, withPosition); it.more(); it.next()) ...
// The constructor starts at the first node (first() starts again). With definedOnly the nodes whose
// definition flag is clear are skipped; with withPosition getPosition gives each node's position, else the
// undefined point. The grid must outlive the iterator and keep its lattice while it walks.
// A value type; not thread-safe.
#include "host/geometry/Index2.h"
#include "host/geometry/Vertex2.h"

class ValGrid2;

class AllNodeItr {
public:
    AllNodeItr(const ValGrid2& grid, bool definedOnly, bool withPosition);

    void first();
    bool more() const { return more_; }
    void next();

    const Index2& getNode() const { return node_; }
    const Vertex2& getPosition() const { return position_; }

private:
    // Moves on from node_ (itself included) to the first node to visit.
    void settle();

    const ValGrid2& grid_;
    bool definedOnly_;
    bool withPosition_;
    Index2 node_{0, 0};
    Vertex2 position_;
    bool more_ = false;
};

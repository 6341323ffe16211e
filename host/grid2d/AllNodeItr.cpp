/*
 * Walks the nodes of a value grid, i fastest. next steps one node on, and settle moves forward to
 * the first node that passes the definedOnly test, filling the position only when withPosition is
 * set.
 */
#include "host/grid2d/AllNodeItr.h"

#include "host/grid2d/ValGrid2.h"

AllNodeItr::AllNodeItr(const ValGrid2& grid, bool definedOnly, bool withPosition)
    : grid_(grid), definedOnly_(definedOnly), withPosition_(withPosition) {
    first();
}

void AllNodeItr::first() {
    node_ = Index2(0, 0);
    settle();
}

void AllNodeItr::next() {
    // Once the walk is over, next does not move, so repeated calls stay finished.
    if (!more_) return;
    if (++node_.i >= grid_.getNodeCounts().i) {
        node_.i = 0;
        ++node_.j;
    }
    settle();
}

void AllNodeItr::settle() {
    const Index2 nodes = grid_.getNodeCounts();
    more_ = false;
    position_ = Vertex2();
    // A lattice with no nodes along i ends the walk at once.
    if (nodes.i < 1) return;
    for (; node_.j < nodes.j; node_.i = 0, ++node_.j)
        for (; node_.i < nodes.i; ++node_.i) {
            if (definedOnly_ && !grid_.isNodeDefAt(node_)) continue;
            more_ = true;
            if (withPosition_) position_ = grid_.getNodePosition(node_);
            return;
        }
}

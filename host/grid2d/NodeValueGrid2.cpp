/*
 * Stores and combines the per-node values of a two-dimensional lattice, beside the definition
 * flags kept by the base. setNodeCounts sizes the lattice and the value array together. Readers
 * and writers map a node to its index through getNodeIndex; outside the lattice they give
 * UNDEF_DOUBLE or do nothing. The arithmetic passes walk the nodes row by row, change only defined
 * nodes and clear a node's flag when its result turns undefined.
 */
#include "host/grid2d/NodeValueGrid2.h"

#include "host/math/Undef.h"
#include "host/util/AllocationGuard.h"

// Values are cleared first, so a failed call leaves no stale array. n nodes along an axis mean n -
// 1 columns: 3 x 2 nodes give 2 x 1 columns and 6 values.
bool NodeValueGrid2::setNodeCounts(const Index2& nodeCounts) {
    values_.clear();
    if (nodeCounts.i < 2 || nodeCounts.j < 2 || !isIntDef(nodeCounts.i) || !isIntDef(nodeCounts.j) ||
        !setCellSize(Index2(nodeCounts.i - 1, nodeCounts.j - 1))) {
        setCellSize(Index2(0, 0));
        return false;
    }
    const Index2 nodes = getNode2Size();
    // The product is taken in size_t, so it cannot overflow int.
    sys::guardedAllocation([&] { values_.assign(static_cast<size_t>(nodes.i) * size_t(nodes.j), 0.0); });
    return true;
}

double NodeValueGrid2::getValueAt(const Index2& node) const {
    const int n = getNodeIndex(node);
    return n >= 0 ? values_[size_t(n)] : UNDEF_DOUBLE;
}

void NodeValueGrid2::setValueAt(const Index2& node, double value) {
    const int n = getNodeIndex(node);
    if (n >= 0) values_[size_t(n)] = value;
}

double NodeValueGrid2::getDefValueAt(const Index2& node) const {
    if (!isNodeDefAt(node)) return UNDEF_DOUBLE;
    const double v = getValueAt(node);
    return isDef(v) ? v : UNDEF_DOUBLE;
}

bool NodeValueGrid2::calculateByConstant(oper::AriOp op, double constant) {
    const Index2 nodes = getNode2Size();
    for (int j = 0; j < nodes.j; ++j)
        for (int i = 0; i < nodes.i; ++i) {
            const Index2 node(i, j);
            if (!isNodeDefAt(node)) continue;
            const double r = oper::getResult(constant, op, getValueAt(node));
            setValueAt(node, r);
            if (!isDef(r)) setNodeDefAt(node, false);
        }
    return true;
}

// The size check comes first, so a mismatched or null grid leaves every value and flag unchanged.
bool NodeValueGrid2::calculateByNodes(oper::AriOp op, const NodeValueGrid2* other) {
    if (!other || !(other->getNode2Size() == getNode2Size())) return false;
    const Index2 nodes = getNode2Size();
    for (int j = 0; j < nodes.j; ++j)
        for (int i = 0; i < nodes.i; ++i) {
            const Index2 node(i, j);
            if (!isNodeDefAt(node)) continue;
            const double c = other->getDefValueAt(node);
            const double r = isDef(c) ? oper::getResult(c, op, getValueAt(node)) : UNDEF_DOUBLE;
            setValueAt(node, r);
            if (!isDef(r)) setNodeDefAt(node, false);
        }
    return true;
}

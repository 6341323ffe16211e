#pragma once
// NodeValueGrid2: the node values of the two-dimensional value grids (ValGrid2, PosGrid2): one double per node
// of the ni x nj lattice, node i + ni * j at index i + ni * j, beside the node's definition flag (the DefGrid2
// base). A node's value counts only where its flag is set; values of undefined nodes are kept, so operations
// may set values and flags separately. Undefined value: UNDEF_DOUBLE or non-finite. Where the nodes lie in the
// map plane is the grid's own business.
//
// Allocation failures throw CMemoryException*. Not thread-safe for writes; const members may run concurrently.
#include <vector>

#include "host/geometry/Index2.h"
#include "host/grid2d/DefGrid2.h"
#include "host/shapes/Oper.h"

class NodeValueGrid2 : public DefGrid2 {
public:
    Index2 getNodeCounts() const { return getNode2Size(); }
    int getNoNodes() const { return static_cast<int>(values_.size()); }

    // The stored value (also of an undefined node); UNDEF_DOUBLE outside. setValueAt ignores a node outside.
    double getValueAt(const Index2& node) const;
    void setValueAt(const Index2& node, double value);
    // The value when the node is defined and the value defined; UNDEF_DOUBLE otherwise.
    double getDefValueAt(const Index2& node) const;

    // Every defined node's value becomes oper::getResult(constant, op, value); a node whose result is
    // undefined becomes undefined. True.
    bool calculateByConstant(oper::AriOp op, double constant);

protected:
    NodeValueGrid2() = default;
    NodeValueGrid2(const NodeValueGrid2& other) = default;
    NodeValueGrid2& operator=(const NodeValueGrid2& other) = default;
    ~NodeValueGrid2() = default;

    // Sizes the lattice to nodeCounts nodes, every node defined with the value 0. False (lattice empty) for
    // fewer than 2 nodes along an axis or counts beyond int32.
    bool setNodeCounts(const Index2& nodeCounts);
    // Node by node with the other grid's value as the constant (value op other), for the nodes defined here;
    // a node the other leaves undefined, or whose result is undefined (a division by 0), becomes undefined.
    // False, nothing changed, for a null grid or one of other node counts.
    bool calculateByNodes(oper::AriOp op, const NodeValueGrid2* other);

    double* nodeValues() { return values_.data(); }
    const double* nodeValues() const { return values_.data(); }

private:
    std::vector<double> values_;
};

#pragma once
// DefGrid2: the definition flags of a two-dimensional lattice (the Grid2 base): one flag per node and one
// per column (cell). The 2-D value grids keep their node definitions here and the pillar grid its column
// mask. Node and column flags are independent of each other.
//
// Either set may hold no bit array; then every node (column) of the lattice counts as defined. A new
// DefGrid2 has none. Every test outside the lattice answers false and every change there does nothing.
// Change the lattice only through DefGrid2::setCellSize, which makes every node and column defined.
// A value type (copied deeply); const members are thread-safe, changes need one thread. Allocation
// failures throw CMemoryException*.
#include "host/grid2d/Grid2.h"
#include "host/util/Bools.h"

#include <memory>

class DefGrid2 : public Grid2 {
public:
    DefGrid2() = default;
    explicit DefGrid2(const Index2& cellCounts) { setCellSize(cellCounts); }

    // A copy of the source's lattice and flags, to save them and assign them back later.
    static std::unique_ptr<DefGrid2> create(const DefGrid2& source);

    // False, with an empty lattice, for invalid counts (see Grid2). Every node and column becomes defined.
    bool setCellSize(const Index2& cellCounts);

    // Nodes, indexed (i, j) on the (ni + 1) x (nj + 1) node lattice; bit i + (ni + 1) * j.
    bool isNodeDefAt(const Index2& node) const;
    bool isNodeInsideDef(const Index2& node) const { return isNodeDefAt(node); }
    void setNodeDefAt(const Index2& node, bool defined);
    void setAllNodeDefs(bool defined);
    // Takes the other's node flags. False, and nothing changed, when the lattices differ.
    bool assignNodeDefs(const DefGrid2& other);
    // Null when the node flags hold no bit array.
    const Bools* getNodeDefs() const { return hasNodeBits_ ? &nodeDefs_ : nullptr; }

    // Columns, indexed (i, j); bit i + ni * j.
    bool isCellDefAt(const Index2& column) const;
    bool isCellInsideDef(const Index2& column) const { return isCellDefAt(column); }
    void setCellDefAt(const Index2& column, bool defined);
    void setAllCellDefs(bool defined);
    const Bools* getCellDefs() const { return hasCellBits_ ? &cellDefs_ : nullptr; }

private:
    Bools nodeDefs_;
    Bools cellDefs_;
    bool hasNodeBits_ = false;
    bool hasCellBits_ = false;
};

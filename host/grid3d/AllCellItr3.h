#pragma once
// AllCellItr3: a walk over the cells of a cell mask (DefGrid3) in increasing linear index. With definedOnly
// set it visits the cells that the mask defines, otherwise every cell of the mask's lattice. A null mask has
// no cells. The mask must outlive the walk; flags changed during a walk are seen when the walk reaches them.
// Not thread-safe: one walk per thread.
#include "host/geometry/Index3.h"

class DefGrid3;

class AllCellItr3 {
public:
    AllCellItr3(const DefGrid3* mask, bool definedOnly);

    // The next cell of the walk; false at the end (cell left alone).
    bool next(Index3& cell);
    // Linear index of the cell that next() gave last; -1 before the first.
    int getIndex() const { return current_; }
    // Starts the walk again from the first cell.
    void reset() { current_ = -1; }

private:
    const DefGrid3* mask_;
    bool definedOnly_;
    int current_ = -1;
};

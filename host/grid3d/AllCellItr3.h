#pragma once
// AllCellItr3: walks the cells of a cell mask in linear index order (i fastest, then j, then k):
//     for (AllCellItr3 it(mask, definedOnly); it.more(); it.next()) ... it.getCell() ...
// With definedOnly the cells the mask leaves undefined are skipped. The mask must outlive the iterator and
// keep its lattice while it walks. Not thread-safe.
#include "host/grid3d/DefGrid3.h"

class AllCellItr3 {
public:
    AllCellItr3(const DefGrid3& grid, bool definedOnly) : grid_(grid), definedOnly_(definedOnly) { first(); }

    void first() {
        index_ = -1;
        next();
    }
    bool more() const { return index_ < grid_.getNoCells(); }
    void next() {
        const int n = grid_.getNoCells();
        do ++index_;
        while (index_ < n && definedOnly_ && !grid_.isCellDefAt(index_));
        if (index_ < n) {
            const Index3 size = grid_.getCell3Size();
            cell_ = Index3(index_ % size.i, (index_ / size.i) % size.j, index_ / (size.i * size.j));
        }
    }
    const Index3& getCell() const { return cell_; }
    int getIndex() const { return index_; }

private:
    const DefGrid3& grid_;
    bool definedOnly_;
    int index_ = -1;
    Index3 cell_;
};

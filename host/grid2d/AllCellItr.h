#pragma once
// AllCellItr: walks the columns of a column grid row by row (i fastest, then j):
//     for (AllCellItr it(grid, definedOnly, flag); it.more(); it.next()) ... it.getCell() ...
// With definedOnly the columns the mask leaves undefined are skipped. The last flag is the host's and changes
// nothing here. The grid must outlive the iterator and keep its lattice while it walks. Not thread-safe.
#include "host/grid2d/DefGrid2.h"

class AllCellItr {
public:
    AllCellItr(const DefGrid2& grid, bool definedOnly, bool) : grid_(grid), definedOnly_(definedOnly) { first(); }

    void first() {
        cell_ = Index2(0, 0);
        settle();
    }
    bool more() const { return more_; }
    void next() {
        ++cell_.i;
        settle();
    }
    const Index2& getCell() const { return cell_; }

private:
    void settle() {
        const Index2 n = grid_.getCell2Size();
        for (;; ++cell_.i) {
            if (cell_.i >= n.i) {
                cell_.i = 0;
                ++cell_.j;
            }
            if (n.i <= 0 || cell_.j >= n.j) {
                more_ = false;
                return;
            }
            if (!definedOnly_ || grid_.isCellDefAt(cell_)) break;
        }
        more_ = true;
    }

    const DefGrid2& grid_;
    bool definedOnly_;
    Index2 cell_{0, 0};
    bool more_ = false;
};

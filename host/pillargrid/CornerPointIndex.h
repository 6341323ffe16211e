#pragma once
// Index mapping between a corner-point grid and the order of the corner-point text format.
//
// The grid keeps layer 0 on top and j along the right-handed map frame (PillarGrid2's conventions); a file
// may list its layers deepest first (kReversed) and its rows in the other J direction (jReversed). The file
// orders cells with i fastest, then its own j, then its own k; pillars with i fastest, then its own j; and
// ZCORN as the (2 ni) x (2 nj) x (2 nk) array of corner depths, i fastest, in which the two faces of a file
// layer come shallower first when the file lists its top layer first and deeper first otherwise.
//
// Seen from above, corner c (0..3) of a column sits at the ZCORN column offset (a, b), a along i and b along
// the file's j: in the grid's frame
//
//        j+   1 ----- 2
//             |       |
//        j-   0 ----- 3
//            i-      i+
//
// and c + 4 is above c. With J reversed the file's rows run the other way, so b becomes 1 - b; with K
// reversed the grid's top face is the file's second face of the layer.
//
// Positions are size_t and computed without overflow for every grid that PillarGrid2 can hold; the
// arguments are taken to lie inside the grid (nothing is checked). Plain values; thread-safe.
#include <cstddef>

#include "host/geometry/Index2.h"
#include "host/geometry/Index3.h"

// How a file orders the grid compared with the grid's own orientation.
struct CornerPointLayout {
    bool kReversed = false;
    bool jReversed = false;
};

class CornerPointIndex {
public:
    CornerPointIndex(const Index3& cells, const CornerPointLayout& layout) : cells_(cells), layout_(layout) {}

    const Index3& cells() const { return cells_; }
    const CornerPointLayout& layout() const { return layout_; }

    // The file's row of grid row j and the file's layer of grid layer k; each is its own inverse, so they
    // also give the grid's row and layer of a file row and layer.
    int fileJ(int j) const { return layout_.jReversed ? cells_.j - 1 - j : j; }
    int fileK(int k) const { return layout_.kReversed ? cells_.k - 1 - k : k; }
    // The file's row of pillar row j (0..nj), its own inverse too.
    int fileNodeJ(int j) const { return layout_.jReversed ? cells_.j - j : j; }

    // Position of a grid cell among the file's cell values.
    size_t fileCell(const Index3& cell) const {
        return (size_t(cells_.j) * size_t(fileK(cell.k)) + size_t(fileJ(cell.j))) * size_t(cells_.i) + size_t(cell.i);
    }
    // Position of a grid pillar among the file's pillars (COORD holds six values from 6 times it).
    size_t fileNode(const Index2& node) const {
        return size_t(node.i) + size_t(cells_.i + 1) * size_t(fileNodeJ(node.j));
    }
    // Position in ZCORN of corner c (0..7, Cell3's order) of a grid cell.
    size_t zcorn(const Index3& cell, int c) const {
        const int a = CORNER_I[c % 4];
        const int b = layout_.jReversed ? 1 - CORNER_J[c % 4] : CORNER_J[c % 4];
        const bool top = c >= 4;
        const int face = (top != layout_.kReversed) ? 0 : 1;  // face 0 comes first along the file's K
        const size_t ni2 = 2 * size_t(cells_.i), nj2 = 2 * size_t(cells_.j);
        return (2 * size_t(cell.i) + size_t(a)) + ni2 * (2 * size_t(fileJ(cell.j)) + size_t(b)) +
               ni2 * nj2 * (2 * size_t(fileK(cell.k)) + size_t(face));
    }

    // The inverse of zcorn's offsets: the corner (0..7, Cell3's order) of a cell that ZCORN lists at offset a along
    // i, b along the file's j and face along the file's K (each 0 or 1, as ZCORN's position counts them), so that
    // a writer walks ZCORN in the file's order.
    int zcornCorner(int a, int b, int face) const {
        const int bGrid = layout_.jReversed ? 1 - b : b;
        const int column = a == 0 ? bGrid : 3 - bGrid;  // (i-, j-) 0, (i-, j+) 1, (i+, j+) 2, (i+, j-) 3
        const bool top = (face == 0) != layout_.kReversed;
        return top ? column + 4 : column;
    }

private:
    // Column corner c (0..3) as (i side, j side) in the grid's frame, 0 = minus, 1 = plus.
    static constexpr int CORNER_I[4] = {0, 0, 1, 1};
    static constexpr int CORNER_J[4] = {0, 1, 1, 0};

    Index3 cells_;
    CornerPointLayout layout_;
};

#pragma once
// A regular three-dimensional grid (the "simbox" of a pillar grid): nodes (i, j, n) at
// origin + i * stepI + j * stepJ in the map plane and at level z getZ(n). Levels are numbered from the
// bottom (n = 0 is the lowest), unlike the layers of a pillar grid; Grid3::getFromBottomNode converts.
// Cell and node counts are those of its Grid3 base. z is elevation (up). A value type; const members
// are thread-safe.
#include <vector>

#include "host/geometry/Grid3.h"
#include "host/geometry/Vertex2.h"
#include "host/geometry/Vertex3.h"

class MyRegGrid3 : public Grid3 {
public:
    MyRegGrid3() = default;
    // Cell counts follow from the map lattice (ni, nj) and the number of levels (nk + 1). False (and an
    // empty grid) for invalid counts, an undefined origin or step, or levels that are undefined or
    // decrease upward.
    bool initialize(int ni, int nj, const Vertex2& origin, const Vertex2& stepI, const Vertex2& stepJ,
                    const std::vector<double>& levels);

    // Elevation of level n (0 = bottom); level -1 lies one Z increment below level 0; UNDEF_DOUBLE outside
    // -1 .. node layers - 1.
    double getZ(int level) const;
    // The increments: the lengths of the I and J steps and the mean level spacing (top minus bottom over the
    // layer count); zero for an empty grid.
    Vertex3 getInc() const;
    // The centre of cell (i, j, k), k counted from the bottom: the map centre of the cell's lattice square
    // at the mid height of its two levels; undefined outside the cells.
    Vertex3 getCellCenter(const Index3& cell) const;
    // The lateral cell increments: the lengths of the I and J steps (0 for an empty grid).
    double getDx() const;
    double getDy() const;
    // Position of a node (k counted from the bottom); undefined outside the node lattice.
    Vertex3 getNodePosition(const Index3& node) const;

private:
    Vertex2 origin_;
    Vertex2 stepI_;
    Vertex2 stepJ_;
    std::vector<double> levels_;
};

#pragma once
// Neighbour directions of cells and columns.
//
// compass::CellSide numbers the six faces of a cell: 0 = j - 1, 1 = j + 1, 2 = i + 1, 3 = i - 1,
// 4 = above (k - 1), 5 = below (k + 1). With the corner order of Cell3 the faces hold the corners
// 0: (3, 0, 7, 4), 1: (2, 1, 5, 6), 2: (3, 2, 6, 7), 3: (1, 0, 4, 5), 4: (5, 4, 7, 6), 5: (1, 0, 2, 3).
//
// compass::AllDir numbers the eight neighbours of a column: 0..3 share an edge (j - 1, j + 1, i + 1,
// i - 1, as the lateral cell sides), 4..7 share a corner ((i-, j-), (i-, j+), (i+, j+), (i+, j-), as the
// column corners of Grid2).
//
// getNextTo gives the neighbouring index without checking any lattice; an undefined index, an index that
// would overflow or a direction outside the enumeration gives the undefined index.
#include <cstdint>

#include "host/geometry/Index2.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Vertex2.h"

namespace compass {

// The two main directions of a flow along the map's y axis: 0 downstream (0, 1), 1 upstream (0, -1).
enum MainDir : int32_t {
    MAIN_FORWARD = 0,
    MAIN_BACKWARD = 1,
};
// The unit vector of a main direction; undefined for a value outside the enumeration.
inline Vertex2 getMainDirVector(MainDir dir) {
    if (dir == MAIN_FORWARD) return Vertex2(0.0, 1.0);
    if (dir == MAIN_BACKWARD) return Vertex2(0.0, -1.0);
    return Vertex2();
}

enum CellSide : int32_t {
    SIDE_J_MINUS = 0,
    SIDE_J_PLUS = 1,
    SIDE_I_PLUS = 2,
    SIDE_I_MINUS = 3,
    SIDE_ABOVE = 4,
    SIDE_BELOW = 5,
};
constexpr int NO_CELL_SIDES = 6;

// The plane of a cell in which a cell angle is measured.
enum CellPlane : int32_t {
    PLANE_IJ = 0,
    PLANE_IK = 1,
    PLANE_JK = 2,
};

enum AllDir : int32_t {
    DIR_J_MINUS = 0,
    DIR_J_PLUS = 1,
    DIR_I_PLUS = 2,
    DIR_I_MINUS = 3,
    DIR_I_MINUS_J_MINUS = 4,
    DIR_I_MINUS_J_PLUS = 5,
    DIR_I_PLUS_J_PLUS = 6,
    DIR_I_PLUS_J_MINUS = 7,
};
constexpr int NO_ALL_DIRS = 8;

// The four corners (Cell3 order) of each face, in the order of the table above.
constexpr int CELL_SIDE_CORNERS[NO_CELL_SIDES][4] = {
    {3, 0, 7, 4}, {2, 1, 5, 6}, {3, 2, 6, 7}, {1, 0, 4, 5}, {5, 4, 7, 6}, {1, 0, 2, 3},
};

namespace detail {
constexpr bool stepFits(int32_t value, int step) {
    return value != UNDEF_INT && !(step > 0 && value >= UNDEF_INT - 1) && !(step < 0 && value <= INT32_MIN);
}
}  // namespace detail

}  // namespace compass

constexpr Index3 getNextTo(const Index3& cell, compass::CellSide side) {
    int di = 0, dj = 0, dk = 0;
    switch (side) {
    case compass::SIDE_J_MINUS: dj = -1; break;
    case compass::SIDE_J_PLUS: dj = 1; break;
    case compass::SIDE_I_PLUS: di = 1; break;
    case compass::SIDE_I_MINUS: di = -1; break;
    case compass::SIDE_ABOVE: dk = -1; break;
    case compass::SIDE_BELOW: dk = 1; break;
    default: return Index3();
    }
    if (!compass::detail::stepFits(cell.i, di) || !compass::detail::stepFits(cell.j, dj) ||
        !compass::detail::stepFits(cell.k, dk))
        return Index3();
    return Index3(cell.i + di, cell.j + dj, cell.k + dk);
}

constexpr Index2 getNextTo(const Index2& column, compass::AllDir dir) {
    constexpr int DI[compass::NO_ALL_DIRS] = {0, 0, 1, -1, -1, -1, 1, 1};
    constexpr int DJ[compass::NO_ALL_DIRS] = {-1, 1, 0, 0, -1, 1, 1, -1};
    if (dir < 0 || dir >= compass::NO_ALL_DIRS) return Index2();
    const int di = DI[dir], dj = DJ[dir];
    if (!compass::detail::stepFits(column.i, di) || !compass::detail::stepFits(column.j, dj)) return Index2();
    return Index2(column.i + di, column.j + dj);
}

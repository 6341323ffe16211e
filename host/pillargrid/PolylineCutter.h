#pragma once
// The engine under PolygonInCells::makePolygonInCell: cuts a polyline into the cells of a pillar grid.
//
// Each cell is split into six tetrahedra around its diagonal 1-7: (4; 7, 0, 1), (3; 1, 0, 7), (3; 2, 1, 7),
// (5; 7, 4, 1), (7; 5, 6, 1), (7; 6, 2, 1) (corner numbers of Cell3). They tile the cell, and their faces
// on a cell side split it along the same diagonal as the neighbour's split of the shared side:
//
//          5-------6        corners c + 4 above c; i grows to the right, j into the page
//         /|      /|        side diagonals of the split:
//        4-------7 |          j- 0-7, j+ 1-6, i+ 2-7, i- 1-4, top 5-7, bottom 1-3
//        | 1-----|-2
//        |/      |/         A face plane is computed from its three corners in a fixed order of their
//        0-------3          coordinates, so two cells sharing a face see the same plane with opposite
//                           signs and a crossing gets the same segment parameter from either side.
//
// Every segment of the polyline is clipped against the tetrahedra of the candidate cells (columns whose
// map box overlaps the segment's, from the grid's sort grid; layers whose depth range overlaps the
// segment's), in local coordinates (offsets from the grid's box) with a distance tolerance of 1e-10 of the
// grid's box diagonal. Parameters closer than the tolerance are merged, so a crossing gives one boundary
// point. Where two cells claim a stretch (one running on a shared face), the first candidate column and
// then the smaller k win. Pieces in path order; consecutive stretches in one cell, also across a polyline
// point, are one piece.
#include "host/geometry/Vertex3.h"
#include "host/pillargrid/PolygonInCell.h"

#include <vector>

class PillarGrid2;
namespace Qmk::Trov::SimGrid {
class ISimDomain;
}

namespace polylinecut {

struct Options {
    // Only active cells with volume are cut; otherwise every cell with geometry.
    bool activeOnly = true;
    // The active test of this domain in place of the grid's (same cell counts required).
    const Qmk::Trov::SimGrid::ISimDomain* domain = nullptr;
    // Clip only the layers whose depth range overlaps a segment's; false clips every layer of a candidate
    // column (the plain method, kept to measure against).
    bool useDepthRanges = true;
};

// Replaces pieces with the cut. False (pieces empty) for fewer than two points, an undefined point, or a
// domain of another size than the grid.
bool cut(const PillarGrid2& grid, const std::vector<Vertex3>& points, const Options& options,
         std::vector<PolygonInCell>& pieces);

}  // namespace polylinecut

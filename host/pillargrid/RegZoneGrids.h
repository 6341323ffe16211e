#pragma once
// The regular zone grids of a pillar grid: each run of layers of equal zone becomes one regular box, the
// boxes stacked in layer order (layer 0 on top, elevation growing upward from the bottom of the last run at
// 0). Columns are spaced by the grid's mean column size (cell (i, j) centred at ((i + 0.5) dx,
// (j + 0.5) dy)); inside a run every layer has the run's mean thickness divided by its layer count. These
// are the coordinates in which a search ignores the grid's faults and thickness changes.
//
// Made by PillarGrid2::createRegularZoneGrids; immutable afterwards, so every member is thread-safe.
#include <vector>

#include "host/geometry/Index3.h"
#include "host/geometry/Vertex3.h"
#include "host/geometry/Window3.h"

class RegZoneGrids {
public:
    // ni x nj columns of dx by dy; layer k from elevation bottom[k] to top[k] (both of nk entries).
    RegZoneGrids(const Index3& cells, double dx, double dy, std::vector<double> top, std::vector<double> bottom);

    Index3 getCell3Size() const { return cells_; }
    // The centre of a cell in regular coordinates; undefined outside the grid.
    Vertex3 getCellCenter(const Index3& cell) const;
    // The index box [lo, hi] of the cells whose centres lie in the box (faces included). False (lo and hi
    // undefined) when there is none or the box is undefined.
    bool findCellIndexLimit(const Window3& box, Index3& lo, Index3& hi) const;

private:
    Index3 cells_;
    double dx_;
    double dy_;
    std::vector<double> centreZ_;  // per layer, decreasing with k
};

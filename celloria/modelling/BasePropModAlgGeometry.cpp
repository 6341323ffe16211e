// The geometry caches of a run: the cell-centre grids of the zone (one node per cell column) and the
// outline of its defined columns.
#include "celloria/modelling/BasePropModAlg.h"

#include "celloria/properties/CellValues.h"
#include "host/grid2d/ValGrid2.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Polygons3.h"

// Builds and caches the per-run cell-centre geometry. createClosestCellCenters makes an
// all-undefined 2D grid with one node per cell column of grid_, and gives an empty pointer when
// there is no grid. createCellCenters fills each column's centre over the filter's K range. The
// getters build on first call and keep the result in members, and getClosestCellCenters also uses
// createCellCenters, in its own member. The boundary is traced around the defined nodes of the
// cell centres.
shared::Ptr<ValGrid2> BasePropModAlg::createClosestCellCenters() const {
    if (!grid_) return {};
    shared::Ptr<ValGrid2> centers = ValGrid2::create(grid_->getCell2Size());
    if (centers) centers->setAllNodeDefs(false);
    return centers;
}

shared::Ptr<ValGrid2> BasePropModAlg::createCellCenters() const {
    shared::Ptr<ValGrid2> centers = createClosestCellCenters();
    if (!centers) return {};
    const Index2 size = grid_->getCell2Size();
    for (int j = 0; j < size.j; ++j) {
        for (int i = 0; i < size.i; ++i) {
            const Index2 node(i, j);
            const Vertex3 center = grid_->getCellCenter(node, filter_.getMinK(), filter_.getMaxK());
            // A column whose centre has no defined coordinate stays undefined, so it also stays
            // outside the traced boundary.
            if (!isAnyDef(center)) continue;
            centers->setNodeDefAt(node, true);
            centers->setNodePoint(node, center);
        }
    }
    return centers;
}

const ValGrid2* BasePropModAlg::getCellCenters() const {
    if (!cellCenters_) cellCenters_ = createCellCenters();
    return cellCenters_.get();
}

ValGrid2* BasePropModAlg::getClosestCellCenters() const {
    if (!closestCellCenters_) closestCellCenters_ = createCellCenters();
    return closestCellCenters_.get();
}

shared::Ptr<Polygons3> BasePropModAlg::createBoundary() const {
    const ValGrid2* centers = getCellCenters();
    if (!centers) return {};
    shared::Ptr<Polygons3> boundary = Polygons3::create();
    centers->findBoundary(*boundary, true);
    return boundary;
}

const Polygons3* BasePropModAlg::getBoundary() const {
    if (!boundary_) boundary_ = createBoundary();
    return boundary_.get();
}

/*
 * Samples a surface once into a matrix holding one value per column-grid node. The constructor
 * fills the matrix, and create refuses the result when the matrix could not be built. getAtCell
 * only looks up (i, j) and ignores k, so the cost of a read does not depend on the surface.
 */
#include "celloria/properties/SurfaceTrendPropertyOptimized.h"

#include "host/grid2d/AllNodeItr.h"
#include "host/grid2d/ValGrid2.h"
#include "host/shapes/Surface.h"

#include <climits>

CELLORIA_IDENTITY_ID(SurfaceTrendPropertyOptimized, "SurfaceTrendPropertyOptimized")

SurfaceTrendPropertyOptimized::SurfaceTrendPropertyOptimized(const Surface* surface, const ValGrid2* columns,
                                                             int layers) {
    const Index2 nodes = columns->getNodeCounts();
    // The node size is one more than the cell count in each direction: 10 x 20 column nodes and 5
    // layers give nodes (11, 21, 6).
    setNodeSize(Index3(nodes.i + 1, nodes.j + 1, layers + 1));
    values_ = RegValGrid2::createMatrix(nodes);
    // A failed matrix leaves values_ empty, which create checks before handing the property out.
    if (!values_) return;
    values_->setAllNodeDefs(true);
    // Every node is first made defined and set to 0.0, so columns skipped below keep 0.0 rather
    // than undefined.
    values_->calculateByConstant(oper::SET, 0.0);
    for (AllNodeItr it(*columns, false, true); it.more(); it.next()) {
        if (!columns->isNodeDefAt(it.getNode())) continue;
        const double h = surface->interpolate(it.getPosition(), nullptr, nullptr);
        if (isDef(h)) values_->setValueAt(it.getNode(), h);
    }
}

shared::Ptr<SurfaceTrendPropertyOptimized> SurfaceTrendPropertyOptimized::create(const Surface* surface,
                                                                                 const ValGrid2* columns, int layers) {
    // INT_MAX is refused because layers + 1 would overflow the int node count.
    if (!surface || !columns || layers < 0 || layers == INT_MAX) return {};
    shared::Ptr<SurfaceTrendPropertyOptimized> trend(new SurfaceTrendPropertyOptimized(surface, columns, layers));
    if (!trend->values_) return {};
    return trend;
}

shared::Ptr<SurfaceTrendPropertyOptimized> SurfaceTrendPropertyOptimized::duplicate(const Shared* object) {
    return shared::duplicateAs<SurfaceTrendPropertyOptimized>(object);
}

float SurfaceTrendPropertyOptimized::getAtCell(const Index3& cell) const {
    return doubleToFloat(values_->getDefValueAt(Index2(cell.i, cell.j)));
}

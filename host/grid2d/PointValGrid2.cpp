/*
 * Builds point grids and keeps one map position per node beside the base's value array. create
 * sizes both arrays to the same node count. Node (i, j) sits at i + ni * j in each, with ni the
 * node count along i.
 */
#include "host/grid2d/PointValGrid2.h"

#include "host/util/AllocationGuard.h"

CELLORIA_IDENTITY_ID(PointValGrid2, "PointValGrid2")

shared::Ptr<PointValGrid2> PointValGrid2::create(const Index2& nodeCounts) {
    if (nodeCounts.i < 2 || nodeCounts.j < 2 || !isIntDef(nodeCounts.i) || !isIntDef(nodeCounts.j)) return {};
    shared::Ptr<PointValGrid2> grid(sys::guardedAllocation([] { return new PointValGrid2; }));
    if (!grid->setNodeCounts(nodeCounts)) return {};
    sys::guardedAllocation([&] { grid->positions_.assign(static_cast<size_t>(grid->getNoNodes()), Vertex2()); });
    return grid;
}

shared::Ptr<PointValGrid2> PointValGrid2::duplicate(const Shared* object) {
    return shared::duplicateAs<PointValGrid2>(object);
}

Shared* PointValGrid2::duplicate() const {
    return sys::guardedAllocation([this] { return new PointValGrid2(*this); });
}

Vertex2 PointValGrid2::getNodePosition(const Index2& node) const {
    if (!isNodeInside(node)) return Vertex2();
    // E.g. with 4 x 3 nodes, node (1, 2) is at 1 + 4 * 2 = 9.
    return positions_[static_cast<size_t>(node.i) + static_cast<size_t>(getNodeCounts().i) * node.j];
}

// x and y go to the position and z to the value; the node's flag is not touched.
void PointValGrid2::setNodePoint(const Index2& node, const Vertex3& point) {
    if (!isNodeInside(node)) return;
    positions_[static_cast<size_t>(node.i) + static_cast<size_t>(getNodeCounts().i) * node.j] =
        Vertex2(point.x, point.y);
    setValueAt(node, point.z);
}

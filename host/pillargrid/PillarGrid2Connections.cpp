#include "host/pillargrid/PillarGrid2.h"

bool PillarGrid2::hasCellFaultInDirection(const Index2& column, int direction) const {
    constexpr int FACE_CORNERS[4][2] = {{3, 0}, {2, 1}, {3, 2}, {0, 1}};
    if (direction < 0 || direction > 3 || !Grid2::isCellInside(column)) return false;
    for (const int corner : FACE_CORNERS[direction]) {
        const Pillar* pillar = getPillarAt(Grid2::getNode(column, corner));
        if (!pillar || pillar->getNoFaults() == 0) return false;
    }
    return true;
}

void PillarGrid2::findConnectedCells(const Index3& cell, std::vector<Index3>& neighbours, bool crossFaults,
                                     bool) const {
    neighbours.clear();
    if (!isCellInside3(cell)) return;
    const geoEnums::FlowBoundaryType type = crossFaults ? geoEnums::FLOW_BOUNDARY_NONE : geoEnums::FLOW_BOUNDARY_FAULTS;
    for (int side = 0; side < compass::NO_CELL_SIDES; ++side) {
        const auto s = static_cast<compass::CellSide>(side);
        if (sameSideOfBoundaries(cell, s, type, 0, 0)) neighbours.push_back(getNextTo(cell, s));
    }
}

/*
 * Only adjustWells does work. For each defined top, it finds the pillar whose top is nearest in
 * plan by scanning every node, then writes the top's z as horizon h into each column that shares
 * that node, through the corner by which that column sees it. The other members leave the grid
 * untouched and return false or their input value.
 */
#include "host/pillargrid/ZoneBuildingAlgs.h"

#include "host/pillargrid/HorizonSequence.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Points3.h"

#include <limits>

void PillarGridWellAdjustAlg::initialize(PillarGrid2*) {}

void PillarGridWellAdjustAlg::initializeBeforeAdjustment(PillarGrid2*, int, const Points3*, const WellAdjustStyle*,
                                                         const SortPosGrid2*) {}

bool PillarGridWellAdjustAlg::adjustWells(PillarGrid2* grid, int h, const Points3* tops, const WellAdjustStyle*, int,
                                          const SortPosGrid2*) {
    // h may equal nk, the horizon under the last layer.
    if (!grid || !tops || h < 0 || h > grid->getNoCellsK()) return false;
    const Index2 nodes = grid->getNode2Size();
    const Index2 cells = grid->getCell2Size();
    for (int p = 0; p < tops->getSize(); ++p) {
        const Vertex3 top = tops->getAt(p);
        if (!isDef(top.x) || !isDef(top.y) || !isDef(top.z)) continue;
        Index2 nearest(-1, -1);
        double best = std::numeric_limits<double>::max();
        for (int j = 0; j < nodes.j; ++j)
            for (int i = 0; i < nodes.i; ++i) {
                const Pillar* pillar = grid->getPillarAt(Index2(i, j));
                if (!pillar || !pillar->isDef()) continue;
                const Vertex3 point = pillar->getTop();
                // Squared plan distance is enough for the comparison; on a tie the first node in
                // j-then-i order is kept.
                const double d = (point.x - top.x) * (point.x - top.x) + (point.y - top.y) * (point.y - top.y);
                if (d < best) {
                    best = d;
                    nearest = Index2(i, j);
                }
            }
        // No pillar is defined, so this top is skipped.
        if (nearest.i < 0) continue;
        // The columns around the node and the corner by which each sees it.
        static constexpr int dI[4] = {-1, 0, -1, 0};
        static constexpr int dJ[4] = {-1, -1, 0, 0};
        static constexpr int corner[4] = {2, 1, 3, 0};
        for (int n = 0; n < 4; ++n) {
            const Index2 column(nearest.i + dI[n], nearest.j + dJ[n]);
            // Nodes on the lattice border have fewer than four columns around them.
            if (column.i < 0 || column.j < 0 || column.i >= cells.i || column.j >= cells.j) continue;
            grid->setHorizonZ(column, corner[n], h, top.z);
        }
    }
    // Returns true even when no top was usable.
    return true;
}

bool PillarGrid2ZoneLogsAdjustAlg::adjust(PillarGrid2*, int, const WellAdjustStyle*, const ZoneLogCorrectionVector&,
                                          int) {
    return false;
}

void MakeZonesLiftAlg::initialize(PillarGrid2*, int, bool, bool, bool, const Surface*, double, int) {}

double MakeZonesLiftAlg::calculate(HorizonSequence&, double value, bool) { return value; }

bool InterpolateAlg::execute(const Desc&) { return false; }

bool CompactNormals::iconizeIfUsed(const CString&, double) const { return false; }

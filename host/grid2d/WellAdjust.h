#pragma once
// Ties of grids to well points (the points' z), and the settings the host's tie routines take.
//
// Host choices: a tie adds at each node the inverse-squared-distance mean of the residuals (point z minus the
// grid's value at the point) of the points within the radius of the node, and a node on a point (within
// TIE_EXACT_DISTANCE) takes that point's residual alone, so the grid meets every point that lies on a node.
// WellAdjustInfo and the default WellAdjustStyle only carry what the ties are given. Not thread-safe for writes.
#include "host/grid2d/WellAdjustInfo.h"
#include "host/grid2d/WellAdjustStyle.h"

#include "host/geometry/Index2.h"
#include "host/geometry/Vertex2.h"
#include "host/math/Undef.h"
#include "host/shapes/Points3.h"

#include <vector>

class ValGrid2;

namespace wellTie {

constexpr double TIE_EXACT_DISTANCE = 1e-9;

struct Residual {
    double x;
    double y;
    double residual;
};

// The correction at (x, y) from the residuals within the radius (an undefined radius: every one); 0 when none.
double correctionAt(const std::vector<Residual>& residuals, double x, double y, double radius);

// Ties a grid of nodes to the points: each defined node gains the correction of the residuals of the points
// against valueAt(Vertex2). False, nothing changed, for null points or no point with a residual.
template <class NodeGrid, class ValueAt>
bool tieNodes(NodeGrid& grid, const Points3* points, double radius, ValueAt&& valueAt) {
    if (!points) return false;
    std::vector<Residual> residuals;
    for (int n = 0; n < points->getSize(); ++n) {
        const Vertex3 p = points->getAt(n);
        if (!isDef(p.x) || !isDef(p.y) || !isDef(p.z)) continue;
        const double value = valueAt(Vertex2(p.x, p.y));
        if (isDef(value)) residuals.push_back({p.x, p.y, p.z - value});
    }
    if (residuals.empty()) return false;
    const Index2 nodes = grid.getNodeCounts();
    for (int j = 0; j < nodes.j; ++j)
        for (int i = 0; i < nodes.i; ++i) {
            const Index2 node(i, j);
            if (!grid.isNodeDefAt(node) || !isDef(grid.getValueAt(node))) continue;
            const Vertex2 at = grid.getNodePosition(node);
            grid.setValueAt(node, grid.getValueAt(node) + correctionAt(residuals, at.x, at.y, radius));
        }
    return true;
}

}  // namespace wellTie

class PosGrid2WellAdjustAlg {
public:
    // Ties the grid to the points within the style's radius (ValGrid2::adjustInsideRadius). False for a null
    // grid, points or style, or no usable point.
    static bool adjustWells(ValGrid2* grid, const Points3* points, const WellAdjustStyle* style);
};

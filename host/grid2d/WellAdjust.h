#pragma once
// Ties of grids to well points (the points' z), and the settings the host's tie routines take.
//
// Host choices: a tie adds at each node the inverse-squared-distance mean of the residuals (point z minus the
// grid's value at the point) of the points within the radius of the node, and a node on a point (within
// TIE_EXACT_DISTANCE) takes that point's residual alone, so the grid meets every point that lies on a node.
// WellAdjustInfo and the default WellAdjustStyle only carry what the ties are given. Not thread-safe for writes.
#include "host/grid2d/WellAdjustInfo.h"
#include "host/grid2d/WellAdjustStyle.h"

#include <vector>

class Points3;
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

}  // namespace wellTie

class PosGrid2WellAdjustAlg {
public:
    // Ties the grid to the points within the style's radius (ValGrid2::adjustInsideRadius). False for a null
    // grid, points or style, or no usable point.
    static bool adjustWells(ValGrid2* grid, const Points3* points, const WellAdjustStyle* style);
};

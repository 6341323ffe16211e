/*
 * Ties a pillar grid horizon to well points. For each defined well point, the horizon's value
 * there is interpolated from the horizon's corner points, and the difference in z becomes a
 * residual. Each defined corner z is then shifted by wellTie::correctionAt over those residuals.
 * The new z list, one entry per corner in corner order, is written back with setHorizonCorners.
 */
#include "host/pillargrid/PillarGridWellAdjust.h"

#include "host/grid2d/WellAdjust.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Points3.h"

#include <cmath>
#include <vector>

namespace {

// The horizon's value at (x, y) from its defined corner points.
double horizonValueAt(const std::vector<Vertex3>& corners, double x, double y) {
    double weights = 0.0, sum = 0.0;
    for (const Vertex3& c : corners) {
        if (!isDef(c.x) || !isDef(c.y) || !isDef(c.z)) continue;
        const double d = std::hypot(c.x - x, c.y - y);
        // A corner within the exact-tie distance gives its own z. This also avoids dividing by a
        // zero distance.
        if (d <= wellTie::TIE_EXACT_DISTANCE) return c.z;
        // Weight 1 / d²; a corner 2 away counts a quarter of one 1 away.
        weights += 1.0 / (d * d);
        sum += c.z / (d * d);
    }
    // UNDEF_DOUBLE when no corner has all coordinates defined.
    return weights > 0.0 ? sum / weights : UNDEF_DOUBLE;
}

}  // namespace

// The third parameter is not used.
bool PillarGridWellAdjustAlg::adjustLocal(PillarGridInterpolator& interpolator, const Points3* points, bool) {
    PillarGrid2* grid = interpolator.getGrid();
    if (!grid || !points) return false;
    std::vector<Vertex3> corners;
    if (!grid->findHorizonPoints(interpolator.getHorizon(), corners)) return false;
    std::vector<wellTie::Residual> residuals;
    for (int n = 0; n < points->getSize(); ++n) {
        const Vertex3 p = points->getAt(n);
        if (!isDef(p.x) || !isDef(p.y) || !isDef(p.z)) continue;
        const double value = horizonValueAt(corners, p.x, p.y);
        if (isDef(value)) residuals.push_back({p.x, p.y, p.z - value});
    }
    // No well point had a defined horizon value there, so nothing is written.
    if (residuals.empty()) return false;
    std::vector<double> z;
    z.reserve(corners.size());
    for (const Vertex3& c : corners)
        z.push_back(isDef(c.z) ? c.z + wellTie::correctionAt(residuals, c.x, c.y, UNDEF_DOUBLE) : c.z);
    return grid->setHorizonCorners(interpolator.getHorizon(), z);
}

#include "host/grid2d/WellAdjust.h"

#include "host/grid2d/ValGrid2.h"
#include "host/math/Undef.h"

#include <cmath>

namespace wellTie {

double correctionAt(const std::vector<Residual>& residuals, double x, double y, double radius) {
    const bool everyPoint = !isDef(radius);
    double weights = 0.0, sum = 0.0;
    for (const Residual& r : residuals) {
        const double d = std::hypot(r.x - x, r.y - y);
        if (d <= TIE_EXACT_DISTANCE) return r.residual;
        if (!everyPoint && d > radius) continue;
        const double w = 1.0 / (d * d);
        weights += w;
        sum += w * r.residual;
    }
    return weights > 0.0 ? sum / weights : 0.0;
}

}  // namespace wellTie

bool WellAdjustInfo::initPoints(Points3* points, const CString&, const UniqueTag&, int, bool, bool) {
    return points != nullptr;
}

bool PosGrid2WellAdjustAlg::adjustWells(ValGrid2* grid, const Points3* points, const WellAdjustStyle* style) {
    if (!grid || !points || !style) return false;
    return grid->adjustInsideRadius(points, style->getRadius());
}

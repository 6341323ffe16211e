/*
 * Computes a tie correction as the inverse-squared-distance mean of the residuals near a point. It
 * also routes the well-adjust entry point to ValGrid2::adjustInsideRadius, which gathers the
 * residuals and applies correctionAt at each node through wellTie::tieNodes.
 */
#include "host/grid2d/WellAdjust.h"

#include "host/grid2d/ValGrid2.h"
#include "host/math/Undef.h"


namespace wellTie {

double correctionAt(const std::vector<Residual>& residuals, double x, double y, double radius) {
    const bool everyPoint = !isDef(radius);
    const double radius2 = everyPoint ? 0.0 : radius * radius;
    constexpr double exact2 = TIE_EXACT_DISTANCE * TIE_EXACT_DISTANCE;
    double weights = 0.0, sum = 0.0;
    for (const Residual& r : residuals) {
        const double dx = r.x - x, dy = r.y - y;
        const double d2 = dx * dx + dy * dy;
        // A point within TIE_EXACT_DISTANCE returns its residual at once; this also keeps 1 / d2
        // from dividing by zero.
        if (d2 <= exact2) return r.residual;
        if (!everyPoint && d2 > radius2) continue;
        const double w = 1.0 / d2;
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

/*
 * Keeps the accepted points; findCoeff solves the weighted least-squares line from them in two
 * passes.
 */
#include "host/math/Curve1DegFit.h"

#include "host/math/Undef.h"

void Curve1DegFit::addValue(double x, double y, double weight) {
    if (!isDef(x) || !isDef(y) || !isDef(weight) || !(weight > 0.0)) return;
    points_.push_back({x, y, weight});
}

bool Curve1DegFit::findCoeff(double& slope, double& intercept) const {
    double sw = 0.0, swx = 0.0, swy = 0.0;
    for (const Point& p : points_) {
        sw += p.w;
        swx += p.w * p.x;
        swy += p.w * p.y;
    }
    if (!(sw > 0.0)) return false;
    const double mx = swx / sw;
    const double my = swy / sw;
    double sxx = 0.0, sxy = 0.0;
    for (const Point& p : points_) {
        const double dx = p.x - mx;
        sxx += p.w * dx * dx;
        sxy += p.w * dx * (p.y - my);
    }
    // Points that all share one x fail here: (2, 1) and (2, 5) give sxx = 0.
    if (!(sxx > 0.0)) return false;
    const double b = sxy / sxx;
    // Example: (0, 1) and (2, 5) at weight 1 give means (1, 3), sxx = 2, sxy = 4, slope 2 and
    // intercept 1.
    const double a = my - b * mx;
    if (!isDef(b) || !isDef(a)) return false;
    slope = b;
    intercept = a;
    return true;
}

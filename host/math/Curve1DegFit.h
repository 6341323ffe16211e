#pragma once
// Straight-line fit y = slope * x + intercept by weighted least squares over the points offered with
// addValue. Host choice: the classic weighted normal equations, solved about the weighted means (two
// passes over the kept points) so that map coordinates far from 0 keep their precision.
//
// Points with an undefined x, y or weight, or a weight of 0 or below, are not kept. findCoeff fails (false,
// outputs untouched) when the kept weights sum to 0 (no point) or every kept x is the same (no line through
// them is defined). A value type; not thread-safe.
#include <vector>

class Curve1DegFit {
public:
    void addValue(double x, double y, double weight = 1.0);
    void clear() { points_.clear(); }
    int getNoValues() const { return static_cast<int>(points_.size()); }

    bool findCoeff(double& slope, double& intercept) const;

private:
    struct Point {
        double x, y, w;
    };
    std::vector<Point> points_;
};

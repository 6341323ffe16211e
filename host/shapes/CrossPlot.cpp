/*
 * Keeps the cut lists of the two axes of a cross plot beside the points it inherits, and thins a
 * caller's cut list down to the intervals that hold points.
 */
#include "host/shapes/CrossPlot.h"

#include <algorithm>
#include <limits>

CELLORIA_IDENTITY_ID(CrossPlot, "CrossPlot")

namespace {

// Returned by reference for an axis other than 0 or 1, so getCuts never hands out a reference to a
// temporary.
const DoubleVector noCuts;

bool isAxis(int axis) { return axis == 0 || axis == 1; }

}  // namespace

shared::Ptr<CrossPlot> CrossPlot::create() { return shared::Ptr<CrossPlot>(new CrossPlot()); }

void CrossPlot::setCuts(int axis, const DoubleVector& cuts) {
    if (!isAxis(axis)) return;
    cuts_[axis] = cuts;
    std::sort(cuts_[axis].begin(), cuts_[axis].end());
}

int CrossPlot::getNoCuts(int axis) const { return isAxis(axis) ? static_cast<int>(cuts_[axis].size()) : 0; }

const DoubleVector& CrossPlot::getCuts(int axis) const { return isAxis(axis) ? cuts_[axis] : noCuts; }

// Example with points at x 1 and 5 and cuts {0, 2, 3, 6} on axis 0: (-inf, 0] is empty so 0 goes;
// (-inf, 2] holds 1 so 2 stays; (2, 3] is empty so 3 goes; (2, 6] holds 5, leaving {2, 6}.
void CrossPlot::removeEmptyIntervals(int axis, DoubleVector& cuts) const {
    if (!isAxis(axis)) return;
    DoubleVector kept;
    double lower = -std::numeric_limits<double>::infinity();
    for (double cut : cuts) {
        const bool occupied = std::any_of(points_.begin(), points_.end(), [&](const Vertex2& p) {
            const double v = axis == 0 ? p.x : p.y;
            return isDef(v) && lower < v && v <= cut;
        });
        if (!occupied) continue;
        kept.push_back(cut);
        // Only a kept cut moves the lower bound, which is what merges a dropped interval into the
        // next one.
        lower = cut;
    }
    cuts.swap(kept);
}

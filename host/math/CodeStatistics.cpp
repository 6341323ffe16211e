/*
 * Builds one code's interval statistics. addCellHeight extends the open run, finishCurrentInterval
 * moves the run's thickness and cell count into the closed lists, and calculate closes the last
 * run before summarising them.
 */
#include "host/math/CodeStatistics.h"

#include "host/math/Undef.h"

#include <algorithm>

void CodeStatistics::addCellHeight(double bottom, double top, int k) {
    ++noCells_;
    // The first cell of a run fixes its top and first layer; later cells only move the base and
    // the last layer.
    if (currentCells_ == 0) {
        currentFirstK_ = k;
        currentTop_ = top;
    }
    currentLastK_ = k;
    currentBase_ = bottom;
    ++currentCells_;
    if (isDef(bottom) && isDef(top)) currentThickness_ += top - bottom;
}

void CodeStatistics::finishCurrentInterval() {
    if (currentCells_ == 0) return;
    thicknesses_.push_back(currentThickness_);
    intervalCells_.push_back(currentCells_);
    currentCells_ = 0;
    currentThickness_ = 0.0;
    currentFirstK_ = currentLastK_ = UNDEF_INT;
    currentTop_ = currentBase_ = UNDEF_DOUBLE;
}

void CodeStatistics::calculate(int total) {
    finishCurrentInterval();
    // Example: 30 cells of this code among 120 in total give 0.25.
    fraction_ = total > 0 ? double(noCells_) / double(total) : UNDEF_DOUBLE;
    if (thicknesses_.empty()) {
        meanThickness_ = minThickness_ = maxThickness_ = UNDEF_DOUBLE;
        return;
    }
    double sum = 0.0;
    for (double t : thicknesses_) sum += t;
    // The mean is taken per interval, not per cell: runs of 2 and 4 give 3, whatever their cell
    // counts.
    meanThickness_ = sum / double(thicknesses_.size());
    minThickness_ = *std::min_element(thicknesses_.begin(), thicknesses_.end());
    maxThickness_ = *std::max_element(thicknesses_.begin(), thicknesses_.end());
}

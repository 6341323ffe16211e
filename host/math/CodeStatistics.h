#pragma once
// Statistics of the vertical intervals of one facies code: the runs of consecutive cells of the code in
// the columns of a grid. The caller adds cell after cell of an open interval (addCellHeight) and closes
// it (finishCurrentInterval); calculate turns the closed intervals into counts, thicknesses and the code's
// share of all cells. Elevations and thicknesses are in the grid's length unit (z up, so a cell's top lies
// above its bottom); a cell with an undefined elevation counts as a cell of the interval with no thickness.
//
// CodeStatisticsMap: the statistics of every code, ordered by code; an entry is created with a default
// CodeStatistics the first time a code is used (operator[]).
//
// No failures. A value type; not thread-safe.
#include <map>
#include <vector>

#include "host/math/Undef.h"

class CodeStatistics {
public:
    // Adds one cell of layer k, between its bottom and top elevation, to the open interval (cells come top
    // down, so the first cell gives the interval's top and the last its base).
    void addCellHeight(double bottom, double top, int k);
    // Closes the open interval, if one holds a cell; nothing otherwise.
    void finishCurrentInterval();
    // Closes the open interval, then computes the results; `total` is the number of cells of all codes
    // (the fraction is undefined for a total below 1).
    void calculate(int total);

    // Cells added, in closed and open intervals.
    int getNoCells() const { return noCells_; }
    // Closed intervals and their thicknesses, in the order they were closed.
    int getNoIntervals() const { return static_cast<int>(thicknesses_.size()); }
    const std::vector<double>& getThicknesses() const { return thicknesses_; }
    const std::vector<int>& getIntervalCells() const { return intervalCells_; }
    // The open interval: its cells, its thickness (sum of top - bottom), its top and base elevation
    // (UNDEF_DOUBLE when empty) and its top and bottom layer (UNDEF_INT when empty).
    int getCurrentCells() const { return currentCells_; }
    double getCurrentThickness() const { return currentThickness_; }
    double getCurrentTop() const { return currentTop_; }
    double getCurrentBase() const { return currentBase_; }
    int getCurrentFirstK() const { return currentFirstK_; }
    int getCurrentLastK() const { return currentLastK_; }

    // Results of calculate; UNDEF_DOUBLE when there is nothing to compute from.
    double getFraction() const { return fraction_; }
    double getMeanThickness() const { return meanThickness_; }
    double getMinThickness() const { return minThickness_; }
    double getMaxThickness() const { return maxThickness_; }

private:
    int noCells_ = 0;
    std::vector<double> thicknesses_;
    std::vector<int> intervalCells_;
    int currentCells_ = 0;
    double currentThickness_ = 0.0;
    double currentTop_ = 3.4028234663852886e38;
    double currentBase_ = 3.4028234663852886e38;
    int currentFirstK_ = UNDEF_INT;
    int currentLastK_ = UNDEF_INT;
    double fraction_ = 3.4028234663852886e38;
    double meanThickness_ = 3.4028234663852886e38;
    double minThickness_ = 3.4028234663852886e38;
    double maxThickness_ = 3.4028234663852886e38;
};

using CodeStatisticsMap = std::map<int, CodeStatistics>;

#pragma once
// Statistics and histograms of a property's values over a filter, shared by the property kinds. Inside
// the library only (not installed API).
//
// statDescForFilter: clears the record's discrete flag; false for a filter of another size; otherwise
// every cell of the filter walk (FilterWalk.h) offers valueAt(n, cell), weighted by volumeAt(n, cell)
// when the record asks for weights; true.
// histogramForFilter: false when `filter`, or `second` unless it is the null filter, has another size;
// otherwise every cell of the walk over `filter` adds its value to series 0 when `second` is the null
// filter or selects the cell, else to series 1, with the cell volume as weight when the record is
// weighted (then inside a progress scope, reporting the cell's linear index whenever its whole percentage of
// the grid changes; a cancel does not stop the pass); true.
#include "celloria/properties/CellValues.h"
#include "celloria/properties/FilterWalk.h"
#include "host/math/HistogramDesc.h"
#include "host/math/StatDesc.h"
#include "host/util/Messages.h"

#include <algorithm>
#include <cstdint>

namespace propertystats {

template <class ValueAt, class VolumeAt>
bool statDescForFilter(StatDesc& stats, const PropertyFilter& filter, const Grid3& grid, ValueAt valueAt,
                       VolumeAt volumeAt) {
    if (stats.isDiscrete()) stats.setDiscrete(false);
    if (!filter.hasSameSize(&grid)) return false;
    if (stats.isWeighted())
        forEachFilterCell(filter, grid, true, [&](int n, const Index3& cell) {
            addToStatDesc(stats, valueAt(n, cell), volumeAt(n, cell));
        });
    else
        forEachFilterCell(filter, grid, true,
                          [&](int n, const Index3& cell) { addToStatDesc(stats, valueAt(n, cell)); });
    return true;
}

template <class ValueAt, class VolumeAt>
bool histogramForFilter(HistogramDesc& histogram, const PropertyFilter& filter, const PropertyFilter& second,
                        const Grid3& grid, ValueAt valueAt, VolumeAt volumeAt) {
    const bool allSecond = second.isNull();
    if (!filter.hasSameSize(&grid) || (!allSecond && !second.hasSameSize(&grid))) return false;
    const auto seriesOf = [&](const Index3& cell) {
        return allSecond || (second.isInsideZone(cell) && second.isFilterDef(cell)) ? 0 : 1;
    };
    if (!histogram.isWeighted()) {
        forEachFilterCell(filter, grid, true, [&](int n, const Index3& cell) {
            addToHistogram(histogram, seriesOf(cell), valueAt(n, cell));
        });
        return true;
    }
    ms::ProgressScope progress;
    const int total = grid.getNoCells();
    int shownPercent = -1;
    forEachFilterCell(filter, grid, true, [&](int n, const Index3& cell) {
        addToHistogram(histogram, seriesOf(cell), valueAt(n, cell), volumeAt(n, cell));
        // Every cell counts, but the sink hears of it only when the shown percentage changes.
        const int percent = static_cast<int>(int64_t(n) * 100 / std::max(total, 1));
        if (percent == shownPercent) return;
        shownPercent = percent;
        ms::progress(n, total);
    });
    return true;
}

}  // namespace propertystats

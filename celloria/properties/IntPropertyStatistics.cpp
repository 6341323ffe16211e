// Statistics of an integer property over a cell filter: descriptive statistics and histograms, the fast
// code count, the codes in use and the vertical code intervals.
#include "celloria/properties/IntProperty.h"

#include "celloria/properties/CellValues.h"
#include "celloria/properties/FilterWalk.h"
#include "celloria/properties/PropertyFilter.h"
#include "host/geometry/Index2.h"
#include "host/grid3d/MyRegGrid3.h"
#include "host/math/HistogramDesc.h"
#include "host/math/StatDesc.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/simgrid/ISimCellGeomQuery.h"
#include "host/util/Messages.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

template <class VolumeAt>
bool statDesc(const IntProperty& property, StatDesc& stats, const PropertyFilter& filter, VolumeAt volumeAt) {
    // The record is marked discrete before the size check, so a call that fails on a filter of
    // another size still leaves the flag set.
    stats.setDiscrete(true);
    if (!filter.hasSameSize(&property)) return false;
    // Weighted records take the cell walk that also hands over the Index3, because the pillar-grid
    // volume is looked up by cell while the simulation-grid volume is looked up by linear index.
    if (stats.isWeighted())
        forEachFilterCell(filter, property, true, [&](int n, const Index3& cell) {
            addToStatDesc(stats, int32_t(property.getIntAt(n)), volumeAt(n, cell));
        });
    else
        forEachFilterCell(filter, property, true, [&](int n) { addToStatDesc(stats, int32_t(property.getIntAt(n))); });
    return true;
}

template <class VolumeAt>
bool histogram(const IntProperty& property, HistogramDesc& histogram, const PropertyFilter& filter,
               const PropertyFilter& second, VolumeAt volumeAt) {
    // A null second filter puts every filter cell into series 0; only a non-null second filter
    // must match the property's size.
    const bool allSecond = second.isNull();
    if (!filter.hasSameSize(&property) || (!allSecond && !second.hasSameSize(&property))) return false;
    const bool weighted = histogram.isWeighted();
    forEachFilterCell(filter, property, true, [&](int n, const Index3& cell) {
        // A filter cell that the second filter does not define goes to series 1, so with a
        // non-null second filter the two series split the filter cells between them.
        const int series = allSecond || second.isFilterDef(n) ? 0 : 1;
        if (weighted)
            addToHistogram(histogram, series, int32_t(property.getIntAt(n)), volumeAt(n, cell));
        else
            addToHistogram(histogram, series, int32_t(property.getIntAt(n)));
    });
    return true;
}

}  // namespace

bool IntProperty::findStatDescForFilter(StatDesc& stats, const PropertyFilter& filter,
                                        const Qmk::Trov::SimGrid::ISimCellGeomQuery& geometry) const {
    return statDesc(*this, stats, filter, [&](int n, const Index3&) { return geometry.getCellVolume(n); });
}

// With a null grid every cell weighs 1.0, so a weighted record then counts cells as it would
// unweighted.
bool IntProperty::findStatDescForFilter(StatDesc& stats, const PropertyFilter& filter, const PillarGrid2* grid,
                                        double volumeArgument) const {
    return statDesc(*this, stats, filter,
                    [&](int, const Index3& cell) { return grid ? grid->getCellVolume(cell, volumeArgument) : 1.0; });
}

bool IntProperty::findHistogramForFilter(HistogramDesc& desc, const PropertyFilter& filter,
                                         const PropertyFilter& second,
                                         const Qmk::Trov::SimGrid::ISimCellGeomQuery& geometry) const {
    return histogram(*this, desc, filter, second, [&](int n, const Index3&) { return geometry.getCellVolume(n); });
}

bool IntProperty::findHistogramForFilter(HistogramDesc& desc, const PropertyFilter& filter,
                                         const PropertyFilter& second, const PillarGrid2* grid,
                                         double volumeArgument) const {
    return histogram(*this, desc, filter, second,
                     [&](int, const Index3& cell) { return grid ? grid->getCellVolume(cell, volumeArgument) : 1.0; });
}

// The vector grows only as larger codes appear. For example, codes 3, 7 and 3 give a length of 8
// with counts[3] = 2, counts[7] = 1 and the other entries 0. Undefined codes are skipped and do
// not set the result.
bool IntProperty::findFastHistogram(IntVector& counts, const PropertyFilter& filter) const {
    if (!filter.hasSameSize(this)) return false;
    counts.clear();
    bool counted = false;
    try {
        forEachFilterIndex(filter, *this, true, [&](int n) {
            const int code = getIntAt(n);
            if (code == UNDEF_INT) return;
            // New entries start at 0, so a code seen for the first time is counted from zero after
            // the resize.
            if (static_cast<size_t>(code) >= counts.size()) counts.resize(static_cast<size_t>(code) + 1, 0);
            ++counts[static_cast<size_t>(code)];
            counted = true;
        });
    } catch (const std::bad_alloc&) {
        // One entry per code up to the largest: a code near 2^31 may need more memory than there is.
        counts.clear();
        return ms::outOfMemory();
    }
    return counted;
}

bool IntProperty::findUseCodes(BoolVector& used, const PropertyFilter& filter) const {
    if (!filter.hasSameSize(this)) return false;
    // A fixed table of 255 entries covers codes 0..254 and is trimmed afterwards. For example,
    // codes 2 and 5 leave a vector of length 6.
    used.assign(255, false);
    int largest = -1;
    forEachFilterCell(filter, *this, true, [&](int n) {
        const int code = getIntAt(n);
        if (code < 0 || code > 254) return;  // undefined and wide codes have no entry
        used[static_cast<size_t>(code)] = true;
        if (code > largest) largest = code;
    });
    // When no code falls in 0..254, the vector is left empty and the result is false.
    if (largest < 0) {
        used.clear();
        return false;
    }
    used.resize(static_cast<size_t>(largest) + 1);
    return true;
}

bool IntProperty::addToCodeStatForFilter(CodeStatisticsMap& map, int& cellCount, const PropertyFilter& filter,
                                         const PillarGrid2* grid, bool useRegularGrid) const {
    if (!filter.hasSameSize(this) || !grid) return false;
    const MyRegGrid3* regular = useRegularGrid ? grid->getRegularGrid() : nullptr;
    if (useRegularGrid && !regular) return false;
    // This is the number of node levels in k. The depth lookup below needs it to count the regular
    // grid's levels in the reverse direction from the cell k.
    const int levels = regular ? regular->getNode3Size().k : 0;

    // The bottom and top of a cell; false when the pillar geometry gives it no volume.
    const auto depthsOf = [&](const Index3& cell, double& bottom, double& top) {
        if (regular) {
            // Regular-grid levels run opposite to cell k. With 11 node levels, cell 0 reads nodes
            // 9 and 10, and cell 9 reads nodes 0 and 1.
            bottom = regular->getZ(levels - cell.k - 2);
            top = regular->getZ(levels - cell.k - 1);
            return true;
        }
        double z[Cell3::NO_CORNERS];
        if (!grid->hasCellVolume(Index2(cell.i, cell.j), cell.k, cell.k + 1, z, false)) return false;
        // The bottom is the mean of corners 4..7 and the top is the mean of corners 0..3.
        bottom = (z[4] + z[5] + z[6] + z[7]) / 4.0;
        top = (z[0] + z[1] + z[2] + z[3]) / 4.0;
        return true;
    };

    int count = 0;
    // Resetting this value to UNDEF_INT makes the next counted cell start a new interval. Its code
    // then differs from `previous`, so finishCurrentInterval runs on its entry before the first
    // height is added.
    int previous = UNDEF_INT;  // code of the open interval; UNDEF_INT: none
    // One cell of the walk: counted or not, then its code.
    const auto visit = [&](const Index3& cell, bool counted) {
        if (!counted) {
            previous = UNDEF_INT;
            return;
        }
        const int code = getIntAt(cell);
        double bottom = 0.0, top = 0.0;
        if (code == UNDEF_INT || !depthsOf(cell, bottom, top)) {
            previous = UNDEF_INT;
            return;
        }
        // When the code changes, both entries are finished: the new code's pending interval from
        // an earlier run, and the run just ended. For codes 1, 1, 2, the run of two cells of code
        // 1 closes at the cell of code 2.
        if (code != previous) {
            map[code].finishCurrentInterval();
            if (previous != UNDEF_INT) map[previous].finishCurrentInterval();
            previous = code;
        }
        ++count;
        // The map's operator[] creates the entry on the first cell of a code.
        map[code].addCellHeight(bottom, top, cell.k);
    };

    // Cells are taken in list order. An interval continues only while consecutive entries differ
    // by at most 1 in each of i, j and k.
    if (filter.useCells()) {
        const Index3Vector* cells = filter.getCellsArray();
        const size_t entries = cells ? cells->size() : 0;
        for (size_t e = 0; e < entries; ++e) {
            const Index3& cell = (*cells)[e];
            const bool counted =
                isCellInside(cell) && filter.isInsideZone(cell) && filter.isFilterDef(getCellIndex(cell));
            if (counted && previous != UNDEF_INT && e > 0) {
                // A gap to the previous listed cell breaks the interval.
                const Index3& last = (*cells)[e - 1];
                // The difference is taken in 64 bits, so extreme indices cannot overflow it.
                const auto apart = [](int a, int b) { return std::llabs(int64_t(a) - int64_t(b)) > 1; };
                if (apart(cell.k, last.k) || apart(cell.i, last.i) || apart(cell.j, last.j)) previous = UNDEF_INT;
            }
            visit(cell, counted);
        }
    } else {
        int ni = 0, nj = 0, k1 = 0, k2 = -1;
        filter.findCellLimit(this, &ni, &nj, &k1, &k2, nullptr);
        for (int i = 0; i < ni; ++i)
            for (int j = 0; j < nj; ++j) {
                // Each column starts without an open code, so an interval never spans two columns.
                // Within a column, the cells run in ascending k.
                previous = UNDEF_INT;
                for (int k = k1; k <= k2; ++k) {
                    const Index3 cell(i, j, k);
                    visit(cell, filter.isFilterDef(getCellIndex(cell)));
                }
            }
    }
    // The count covers only this call. The map, by contrast, keeps whatever entries and intervals
    // it already held.
    cellCount = count;
    return true;
}

bool IntProperty::findCodeStatForFilter(CodeStatisticsMap& map, const PropertyFilter& filter, const PillarGrid2* grid,
                                        bool useRegularGrid) const {
    int count = 0;
    if (!addToCodeStatForFilter(map, count, filter, grid, useRegularGrid)) return false;
    // Every entry is calculated with this call's cell count, including entries left in the map by
    // earlier calls.
    for (auto& [code, statistics] : map) statistics.calculate(count);
    return true;
}

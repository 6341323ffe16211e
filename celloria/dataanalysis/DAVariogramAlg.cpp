/*
 * Shared checks, locking and factory of the variogram pair searches, and the pair search over
 * property cells. createDAVariogramAlg picks the class from the flags. Each property execute runs
 * hasValidInputs, then builds a cell-centre buffer, and search does the rest. search clears the
 * finder, feeds every value first when discrete, then for each filtered defined cell collects
 * candidate cells inside the search body's box. It hands each pair to the finder under the finder
 * lock. forceInsideZone narrows the candidate layer range so that pairs stay in one zone.
 */
#include "celloria/dataanalysis/DAVariogramAlg.h"

#include <algorithm>
#include <cmath>

#include "celloria/dataanalysis/DACellCenterBuffer.h"
#include "celloria/dataanalysis/DAVariogramAlgWells.h"
#include "celloria/dataanalysis/DAVariogramSearchBody.h"
#include "celloria/properties/CellValues.h"
#include "celloria/dataanalysis/VariogramStyle.h"
#include "celloria/properties/Property.h"
#include "celloria/properties/PropertyFilter.h"
#include "host/geometry/Grid3.h"
#include "host/geostat/VariogramFinder.h"
#include "host/grid2d/SortPosGrid2.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/pillargrid/RegZoneGrids.h"
#include "host/util/Messages.h"
#include "host/util/Str.h"

namespace {
// Marks a filter layer bound that was not set.
constexpr int NO_LAYER = UNDEF_INT;

}  // namespace

DAVariogramAlg::DAVariogramAlg(VariogramFinder* finder, const DAVariogramSearchBody* body, const PropertyFilter* filter,
                               const Property* property, const PillarGrid2* grid, const IntVector& zoneOfLayer,
                               bool insideZone)
    : finder_(finder),
      body_(body),
      filter_(filter),
      property_(property),
      grid_(grid),
      insideZone_(insideZone),
      zoneOfLayer_(zoneOfLayer) {
    // The property is held by reference count for the object's whole life and released in the
    // destructor.
    Shared::ref(property_);
}

DAVariogramAlg::~DAVariogramAlg() { Shared::unref(property_); }

bool DAVariogramAlg::isOk() const { return finder_ && body_ && filter_ && property_ && grid_; }

// These report whether the lock call succeeded; the host pairs each lock with an unlock around its
// reads of the finder.
bool DAVariogramAlg::lockVariogramFinder() { return finderLock_.Lock() != FALSE; }
bool DAVariogramAlg::unlockVariogramFinder() { return finderLock_.Unlock() != FALSE; }

double DAVariogramAlg::getProgress() const {
    CSingleLock lock(&progressLock_, TRUE);
    return progress_;
}

void DAVariogramAlg::setProgress(double progress) {
    CSingleLock lock(&progressLock_, TRUE);
    progress_ = progress;
}

// Returns true only when the flag actually changes, so a caller can tell whether the finder's
// discrete values need rebuilding.
bool DAVariogramAlg::isDiscrete(bool discrete) {
    if (discrete_ == discrete) return false;
    discrete_ = discrete;
    return true;
}

void DAVariogramAlg::reset() {
    CSingleLock lock(&finderLock_, TRUE);
    finder_->clear();
}

bool DAVariogramAlg::hasValidInputs() const {
    if (!isOk()) return false;
    // A range of 0, a negative one or NaN would search nothing and answer a run without pairs.
    if (!body_->hasValidRange())
        return ms::error("Search range " + str::getNice(body_->getRange(), 6) + " is not a positive distance", false);
    if (!body_->isValid()) return ms::error(VariogramStyle::angleToleranceError(body_->getToleranceDegrees()), false);
    // The property must hold one value per grid cell because search indexes it with grid cell
    // indices.
    if (property_->getSize() != grid_->getNoCells3()) return false;
    if (!filter_->hasSameSize(&grid_->getGrid3())) return false;
    // zoneOf indexes zoneOfLayer_ by layer number, so with inside zone the vector must cover every
    // layer of the grid.
    if (insideZone_ && zoneOfLayer_.size() < static_cast<size_t>(grid_->getNoCellsK())) return false;
    return true;
}

void DAVariogramAlg::forceInsideZone(int k, int& lo, int& hi) const {
    if (!insideZone_) return;
    const int layers = static_cast<int>(zoneOfLayer_.size());
    // Any argument outside the zone vector leaves lo and hi unchanged instead of reading out of
    // range.
    if (k < 0 || k >= layers || lo < 0 || hi >= layers) return;
    const int z = zoneOf(k);
    // With zones [0,0,1,1,1,2], k = 3, lo = 0 and hi = 5: lo's zone 0 differs, so the walk down
    // from 3 stops at layer 2 (layer 1 is zone 0) and lo becomes 2. hi's zone 2 differs, so the
    // walk up stops at layer 4 and hi becomes 4.
    if (zoneOf(lo) != z && lo < k) {
        int m = k;
        while (m > 0 && zoneOf(m - 1) == z) --m;
        lo = m;
    }
    if (zoneOf(hi) != z && hi > k) {
        int m = k;
        while (m + 1 < layers && zoneOf(m + 1) == z) ++m;
        hi = m;
    }
}

DAVariogramAlg* DAVariogramAlg::createDAVariogramAlg(bool simbox, bool property, bool upscaled, bool logs,
                                                     VariogramFinder* finder, const DAVariogramSearchBody* body,
                                                     const PropertyFilter* filter, const Property* property_,
                                                     const PillarGrid2* grid, const LogsInCells* logsInCells,
                                                     const IntVector& zoneOfLayer, bool insideZone) {
    // The tests run in this order, which gives property precedence over upscaled and upscaled over
    // logs.
    if (property) {
        if (simbox)
            return new DAVariogramAlg_PropertySimbox(finder, body, property_, filter, grid, zoneOfLayer, insideZone);
        return new DAVariogramAlg_Property(finder, body, property_, filter, grid, zoneOfLayer, insideZone);
    }
    if (upscaled) {
        if (simbox)
            return new DAVariogramAlg_UpscaledSimbox(finder, body, filter, property_, logsInCells, grid, zoneOfLayer,
                                                     insideZone);
        return new DAVariogramAlg_Upscaled(finder, body, filter, property_, logsInCells, grid, zoneOfLayer, insideZone);
    }
    if (logs) {
        if (simbox)
            return new DAVariogramAlg_LogsSimbox(finder, body, filter, property_, logsInCells, grid, zoneOfLayer,
                                                 insideZone);
        return new DAVariogramAlg_Logs(finder, body, filter, property_, logsInCells, grid, zoneOfLayer, insideZone);
    }
    return nullptr;
}

DAVariogramAlg_Property::DAVariogramAlg_Property(VariogramFinder* finder, const DAVariogramSearchBody* body,
                                                 const Property* property, const PropertyFilter* filter,
                                                 const PillarGrid2* grid, const IntVector& zoneOfLayer, bool insideZone)
    : DAVariogramAlg(finder, body, filter, property, grid, zoneOfLayer, insideZone) {}

bool DAVariogramAlg_Property::execute(CCriticalSection* cancelLock, bool* cancel) {
    if (!hasValidInputs()) return false;
    // The sort grid is the column index the grid-coordinate search uses to find candidate columns,
    // so a run without it does not start.
    if (!grid_->getSortGrid()) return false;
    // The buffer is built before search, and a small buffer's fill can be cut short by a cancel;
    // search checks the flag again before the datum loop.
    std::unique_ptr<DACellCenterBuffer> buffer = chooseCellCenterBuffer(grid_, filter_, cancelLock, cancel);
    return search(*buffer, false, cancelLock, cancel);
}

bool DAVariogramAlg_PropertySimbox::execute(CCriticalSection* cancelLock, bool* cancel) {
    if (!hasValidInputs()) return false;
    // The simbox buffer lives on the stack for the run and holds the zone grids that search reads
    // back through getRegZoneGrids.
    DACellCenterBuffer_Simbox buffer(grid_, zoneOfLayer_);
    return search(buffer, true, cancelLock, cancel);
}

// The datum loop shared by both property classes; the buffer is the caller's and released on its return.
bool DAVariogramAlg_Property::search(DACellCenterBuffer& buffer, bool simbox, CCriticalSection* cancelLock,
                                     bool* cancel) {
    const Grid3& grid3 = grid_->getGrid3();
    const int ni = grid3.getNoCellsI(), nk = grid3.getNoCellsK();
    // The filter keeps its layer range as given: clamp it to the grid.
    int kmin = filter_->getMinK() == NO_LAYER ? 0 : filter_->getMinK();
    int kmax = filter_->getMaxK() == NO_LAYER ? nk - 1 : filter_->getMaxK();
    kmin = std::clamp(kmin, 0, std::max(nk - 1, 0));
    kmax = std::clamp(kmax, 0, std::max(nk - 1, 0));
    int first = 0, last = -1, count = 0;
    // The filter reports the first and last cell index of its cells; both are then clamped into
    // the grid's cell range.
    filter_->findCellIndexLimit(&grid3, &first, &last, &count);
    first = std::max(first, 0);
    last = std::min(last, grid3.getNoCells() - 1);
    // The finder is cleared only after all input checks, so a failed check leaves the previous
    // results in place.
    reset();
    // The denominator is at least 1, so a single-cell range still gives a finite progress value.
    const double total = std::max(static_cast<double>(last) - first, 1.0);

    // A cell is a datum or a candidate only if the filter keeps it and its property value is
    // defined.
    auto valueAt = [&](int e, float& value) {
        if (!filter_->isFilterDef(e)) return false;
        value = property_->getVirtualAt(e);
        return isDef(value);
    };
    // For discrete properties, every datum value is added once before any pair, taking the finder
    // lock per value.
    if (discrete_) {
        for (int e = first; e <= last; ++e) {
            float value;
            if (!valueAt(e, value)) continue;
            CSingleLock lock(&finderLock_, TRUE);
            finder_->addValue(value);
        }
    }
    // A cancel seen while the buffer was filled may have left no datum with a centre: check once more.
    if (isCancelSet(cancelLock, cancel)) return false;

    // The simbox search finds candidates through the buffer's zone grids instead of the sort grid.
    const SortPosGrid2* sortGrid = simbox ? nullptr : grid_->getSortGrid();
    IntVector columns;
    columns.reserve(100);
    for (int e = first; e <= last; ++e) {
        float a;
        if (!valueAt(e, a)) continue;
        const Index3 c = grid3.getCellFromCellIndex(e);
        const Vertex3 p1 = *buffer.getCenter(e, c, grid_);
        // A cell whose centre is undefined (outside the filter or left unfilled after a cancel) is
        // no datum.
        if (!isAnyDef(p1)) continue;
        if (isCancelSet(cancelLock, cancel)) return false;

        // A candidate is skipped if it has no cell index, is the datum itself, has no value or is
        // filtered out. The last argument of contains tells the body whether the candidate lies
        // after the datum in cell order.
        auto candidate = [&](const Index3& cell) {
            const int index = grid3.getCellIndex(cell);
            if (index < 0 || index == e) return;
            const float b = property_->getVirtualAt(index);
            if (!isDef(b) || !filter_->isFilterDef(index)) return;
            const Vertex3 p2 = *buffer.getCenter(index, cell, grid_);
            if (!isAnyDef(p2) || !body_->contains(p2, p1, index > e)) return;
            const double d = distance(p1, p2);
            // The found value goes first and the datum's value second, with the distance between
            // the two centres.
            finder_->addPair(b, a, &d);
        };

        if (!simbox) {
            Window2 box;
            body_->findLimit(box, p1);
            // Every column whose box overlaps: the body tests each centre exactly, and a cell centre may lie
            // in the box while its column's position does not.
            if (!sortGrid->getIndices(box, columns)) continue;
            // The fraction is taken over the cell index range: with first = 100 and last = 1100,
            // datum 600 reports 0.5.
            setProgress((e - first) / total);
            int lo = kmin, hi = kmax;
            forceInsideZone(c.k, lo, hi);
            // The reset comes once per datum, before its candidates; for the big buffer it carries
            // this datum's neighbour centres over to the next datum.
            buffer.reset();
            // The lock is held across all candidates of one datum, so the finder is locked once
            // per datum, not per pair.
            CSingleLock lock(&finderLock_, TRUE);
            for (const int v : columns)
                for (int k2 = lo; k2 <= hi; ++k2) candidate(Index3(v % ni, v / ni, k2));
        } else {
            const RegZoneGrids* zones = buffer.getRegZoneGrids();
            Window3 box;
            body_->findLimit(box, p1);
            Index3 from, to;
            // A datum whose box overlaps no zone-grid cell has no candidates.
            if (!zones || !zones->findCellIndexLimit(box, from, to)) continue;
            // The zone-grid layer range is intersected with the filter's layers before the zone
            // narrowing.
            int lo = std::max(from.k, kmin), hi = std::min(to.k, kmax);
            forceInsideZone(c.k, lo, hi);
            buffer.reset();
            CSingleLock lock(&finderLock_, TRUE);
            setProgress((e - first) / total);
            for (int i = from.i; i <= to.i; ++i)
                for (int j = from.j; j <= to.j; ++j)
                    for (int k = lo; k <= hi; ++k) candidate(Index3(i, j, k));
        }
    }
    return true;
}

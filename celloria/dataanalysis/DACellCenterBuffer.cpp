/*
 * Cell-centre stores for the pair search. Each one answers getCenter(index, cell, grid) with a
 * pointer into its own storage. The small buffer fills a vector indexed by cell index once, at
 * construction. The big buffer computes centres on demand and keeps the ones asked for since the
 * last reset for the next datum. The simbox and upscaled buffers compute in zone-grid coordinates
 * when asked, and the upscaled one also keeps one centre per well record at construction.
 * chooseCellCenterBuffer picks small or big from the cell count, and isCancelSet reads the shared
 * cancel flag under its lock.
 */
#include "celloria/dataanalysis/DACellCenterBuffer.h"

#include "celloria/properties/PropertyFilter.h"
#include "celloria/welldata/LogsInCells.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/pillargrid/RegZoneGrids.h"
#include "platform/mfc/CCriticalSection.h"

// With no flag this answers false. Without a lock it reads the flag directly; otherwise the
// CSingleLock holds the lock only for the read.
bool isCancelSet(CCriticalSection* cancelLock, const bool* cancel) {
    if (!cancel) return false;
    if (!cancelLock) return *cancel;
    CSingleLock lock(cancelLock, TRUE);
    return *cancel;
}

DACellCenterBuffer_Small::DACellCenterBuffer_Small(const PillarGrid2* grid, const PropertyFilter* filter,
                                                   CCriticalSection* cancelLock, const bool* cancel) {
    if (!grid) return;
    const Index3 n = grid->getCell3Size();
    // Every entry starts undefined, so cells outside the filter and cells not reached before a
    // cancel stay undefined points.
    centres_.assign(static_cast<size_t>(grid->getNoCells3()), Vertex3::undef());
    for (int k = 0; k < n.k; ++k) {
        // Whole layers outside the filter's zone range are skipped before any of their cells is
        // touched.
        if (filter && !filter->isInsideZone(k)) continue;
        for (int j = 0; j < n.j; ++j) {
            // The flag is polled once per row of i cells, not per cell: a 100 x 100 x 50 grid with
            // every layer inside the zone polls 5000 times.
            if (isCancelSet(cancelLock, cancel)) return;
            for (int i = 0; i < n.i; ++i) {
                const Index3 cell(i, j, k);
                const int index = grid->getCellIndex(cell);
                if (filter && !filter->isFilterDef(index)) continue;
                centres_[static_cast<size_t>(index)] = grid->getCellCenter(cell);
            }
        }
    }
}

const Vertex3* DACellCenterBuffer_Small::getCenter(int index, const Index3&, const PillarGrid2*) {
    // An index outside the vector, such as -1 for an undefined cell, gets the undefined member
    // instead of an element.
    if (index < 0 || static_cast<size_t>(index) >= centres_.size()) return &undef_;
    return &centres_[static_cast<size_t>(index)];
}

const Vertex3* DACellCenterBuffer_Big::getCenter(int index, const Index3& cell, const PillarGrid2* grid) {
    // A hit in the current generation is copied into the next one, so a centre used by consecutive
    // datums survives the reset between them.
    const auto found = current_.find(index);
    if (found != current_.end()) {
        // The next generation stops growing at CAPACITY; further centres are still returned but
        // are not carried over.
        if (next_.size() < CAPACITY) next_.emplace(index, found->second);
        return &found->second;
    }
    // A miss is computed into scratch_, which is why the returned pointer is valid only until the
    // next call.
    scratch_ = grid ? grid->getCellCenter(cell) : Vertex3::undef();
    if (next_.size() < CAPACITY) next_.emplace(index, scratch_);
    return &scratch_;
}

void DACellCenterBuffer_Big::reset() {
    // The old generation is dropped and the next one promoted; after the swap next_ is the cleared
    // map, so the centres asked for around datum n are the cache of datum n + 1.
    current_.clear();
    current_.swap(next_);
}

DACellCenterBuffer_Simbox::DACellCenterBuffer_Simbox(const PillarGrid2* grid, const IntVector& zoneOfLayer) {
    // Without a grid, or if creation yields nothing, zones_ stays null and getCenter answers
    // undefined.
    if (grid) zones_ = grid->createRegularZoneGrids(zoneOfLayer);
}

const Vertex3* DACellCenterBuffer_Simbox::getCenter(int, const Index3& cell, const PillarGrid2*) {
    scratch_ = zones_ ? zones_->getCellCenter(cell) : Vertex3::undef();
    return &scratch_;
}

DACellCenterBuffer_Upscaled::DACellCenterBuffer_Upscaled(const PropertyFilter* filter, const PillarGrid2* grid,
                                                         const LogsInCells* logs, bool simbox,
                                                         const IntVector& zoneOfLayer)
    : simbox_(simbox) {
    if (!grid || !logs) return;
    // Simbox centres need zone grids; if they cannot be made, kept_ stays empty and getKeptCenter
    // answers undefined for every record.
    if (simbox_) {
        zones_ = grid->createRegularZoneGrids(zoneOfLayer);
        if (!zones_) return;
    }
    // One vector per well and one centre per record, each undefined until a passing record sets
    // it.
    kept_.resize(static_cast<size_t>(logs->getSize()));
    for (int w = 0; w < logs->getSize(); ++w) {
        const LogInCells* well = logs->getAt(w);
        if (!well) continue;
        std::vector<Vertex3>& centres = kept_[static_cast<size_t>(w)];
        centres.assign(static_cast<size_t>(well->getSize()), Vertex3::undef());
        for (int r = 0; r < well->getSize(); ++r) {
            const Index3& cell = well->getAt(r).getCell();
            const int index = grid->getCellIndex(cell);  // -1 for undefined or outside cells
            if (index < 0) continue;
            if (filter && (!filter->isInsideZone(cell.k) || !filter->isFilterDef(index))) continue;
            centres[static_cast<size_t>(r)] = centreOf(cell, grid);
        }
    }
}

Vertex3 DACellCenterBuffer_Upscaled::centreOf(const Index3& cell, const PillarGrid2* grid) const {
    if (simbox_) return zones_ ? zones_->getCellCenter(cell) : Vertex3::undef();
    return grid ? grid->getCellCenter(cell) : Vertex3::undef();
}

const Vertex3* DACellCenterBuffer_Upscaled::getCenter(int, const Index3& cell, const PillarGrid2* grid) {
    scratch_ = centreOf(cell, grid);
    return &scratch_;
}

const Vertex3& DACellCenterBuffer_Upscaled::getKeptCenter(int well, int record) const {
    // Both indices are range-checked, so a null well or a record beyond its well's size reads the
    // undefined member.
    if (well < 0 || static_cast<size_t>(well) >= kept_.size()) return undef_;
    const std::vector<Vertex3>& centres = kept_[static_cast<size_t>(well)];
    if (record < 0 || static_cast<size_t>(record) >= centres.size()) return undef_;
    return centres[static_cast<size_t>(record)];
}

std::unique_ptr<DACellCenterBuffer> chooseCellCenterBuffer(const PillarGrid2* grid, const PropertyFilter* filter,
                                                           CCriticalSection* cancelLock, const bool* cancel) {
    // A null grid counts as 0 cells and gets an empty small buffer. The product is taken in long
    // long because 2000 x 2000 x 300 = 1.2e9 cells would overflow int.
    const Index3 n = grid ? grid->getCell3Size() : Index3(0, 0, 0);
    const long long cells = static_cast<long long>(n.i) * n.j * n.k;
    if (cells < 1000000) return std::make_unique<DACellCenterBuffer_Small>(grid, filter, cancelLock, cancel);
    return std::make_unique<DACellCenterBuffer_Big>();
}

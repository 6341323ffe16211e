#pragma once
// Cell-centre buffers of the variogram pair search: the search asks for the centre of the same cells many
// times (as a datum and as a candidate of each neighbour), so a run keeps them in one of these.
// - DACellCenterBuffer_Small: every centre of a grid below 1,000,000 cells (24 bytes a cell), filled for
//   the filter's cells and layers at construction.
// - DACellCenterBuffer_Big: a two-generation cache for larger grids: the centres asked for around one datum
//   (at most 10000) are carried over to the next datum by reset; others are computed again.
// - DACellCenterBuffer_Simbox: centres in the grid's regular zone-grid coordinates (RegZoneGrids.h).
// - DACellCenterBuffer_Upscaled: the centres of the cells of every well record.
// getCenter returns a pointer valid until the next call on the buffer. Undefined centres are undefined
// points. A buffer belongs to one run on one thread; the grid's const queries it calls are thread-safe.
#include <memory>
#include <unordered_map>
#include <vector>

#include "celloria/Export.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Vertex3.h"
#include "host/util/Vectors.h"

class CCriticalSection;
class LogsInCells;
class PillarGrid2;
class PropertyFilter;
class RegZoneGrids;

class CELLORIA_API DACellCenterBuffer {
public:
    virtual ~DACellCenterBuffer() = default;
    virtual const Vertex3* getCenter(int index, const Index3& cell, const PillarGrid2* grid) = 0;
    // The zone grids of a simbox buffer; null otherwise.
    virtual const RegZoneGrids* getRegZoneGrids() const { return nullptr; }
    // Called once per datum before its candidate loop.
    virtual void reset() {}
};

class CELLORIA_API DACellCenterBuffer_Small : public DACellCenterBuffer {
public:
    // Fills the centres of the filter's cells; a cancel seen (once per row) stops the filling and leaves
    // the remaining entries undefined.
    DACellCenterBuffer_Small(const PillarGrid2* grid, const PropertyFilter* filter, CCriticalSection* cancelLock,
                             const bool* cancel);
    const Vertex3* getCenter(int index, const Index3& cell, const PillarGrid2* grid) override;
    const std::vector<Vertex3>& getCenters() const { return centres_; }

private:
    std::vector<Vertex3> centres_;
    Vertex3 undef_;
};

class CELLORIA_API DACellCenterBuffer_Big : public DACellCenterBuffer {
public:
    static constexpr size_t CAPACITY = 10000;
    const Vertex3* getCenter(int index, const Index3& cell, const PillarGrid2* grid) override;
    void reset() override;

private:
    std::unordered_map<int, Vertex3> current_;
    std::unordered_map<int, Vertex3> next_;
    Vertex3 scratch_;
};

class CELLORIA_API DACellCenterBuffer_Simbox : public DACellCenterBuffer {
public:
    DACellCenterBuffer_Simbox(const PillarGrid2* grid, const IntVector& zoneOfLayer);
    const Vertex3* getCenter(int index, const Index3& cell, const PillarGrid2* grid) override;
    const RegZoneGrids* getRegZoneGrids() const override { return zones_.get(); }

private:
    std::shared_ptr<const RegZoneGrids> zones_;
    Vertex3 scratch_;
};

class CELLORIA_API DACellCenterBuffer_Upscaled : public DACellCenterBuffer {
public:
    // Keeps the centre of every record whose layer passes the filter's zone range and whose cell passes its
    // mask; records of undefined cells or cells outside the grid keep undefined centres. With the simbox
    // flag the centres are regular zone-grid centres; without zone grids nothing is kept.
    DACellCenterBuffer_Upscaled(const PropertyFilter* filter, const PillarGrid2* grid, const LogsInCells* logs,
                                bool simbox, const IntVector& zoneOfLayer);
    // The centre of the cell, computed each time (undefined in simbox mode without zone grids).
    const Vertex3* getCenter(int index, const Index3& cell, const PillarGrid2* grid) override;
    const RegZoneGrids* getRegZoneGrids() const override { return zones_.get(); }
    // The kept centre of a record; undefined for indices outside the kept centres.
    const Vertex3& getKeptCenter(int well, int record) const;

private:
    Vertex3 centreOf(const Index3& cell, const PillarGrid2* grid) const;

    std::vector<std::vector<Vertex3>> kept_;
    bool simbox_;
    std::shared_ptr<const RegZoneGrids> zones_;
    Vertex3 scratch_;
    Vertex3 undef_;
};

// The buffer for a property search: the small buffer below 1,000,000 cells, else the cache.
CELLORIA_API std::unique_ptr<DACellCenterBuffer> chooseCellCenterBuffer(const PillarGrid2* grid,
                                                                        const PropertyFilter* filter,
                                                                        CCriticalSection* cancelLock,
                                                                        const bool* cancel);

// Reads the shared cancel flag under its lock (lock, read, unlock); false without a flag.
CELLORIA_API bool isCancelSet(CCriticalSection* cancelLock, const bool* cancel);

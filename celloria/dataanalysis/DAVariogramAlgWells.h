#pragma once
// Variogram pair searches over well data (LogsInCells), with the locks, progress and cancel rules of
// DAVariogramAlg.h:
// - DAVariogramAlg_Logs pairs the raw log samples at their own positions;
// - DAVariogramAlg_LogsSimbox pairs the samples placed at their cells' regular zone-grid centres (never two
//   records of one cell);
// - DAVariogramAlg_Upscaled and DAVariogramAlg_UpscaledSimbox pair the property values of the cells the
//   wells pass through, at the cell centres in grid or regular coordinates.
// A record is a datum or a candidate only when its cell lies inside the grid, its layer passes the
// filter's zone range and its cell the filter's mask; with inside zone a candidate's layer must be in the
// datum's zone. DAVariogramAlg_Logs takes part only samples with a defined value at a defined position and
// searches them bucket by bucket over x and y, each bucket in increasing z, and finds the candidates in the
// same buckets (memory: about 40 bytes a sample per run, twice that while the buckets are made). The cell
// classes find candidate wells through a box index over the wells' extents; within a well only the records
// whose z range can reach the search box are examined (halving on running z extremes). A cancel seen during
// the preparation ends the run with false before the finder's clear.
#include <vector>

#include "celloria/dataanalysis/DAVariogramAlg.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Window3.h"

class DACellCenterBuffer_Upscaled;
class LogInCell;
class SortPosGrid2;

// The well data and the preparation shared by the four classes.
class CELLORIA_API DAVariogramAlg_WellData : public DAVariogramAlg {
public:
    DAVariogramAlg_WellData(VariogramFinder* finder, const DAVariogramSearchBody* body, const PropertyFilter* filter,
                            const Property* property, const LogsInCells* logs, const PillarGrid2* grid,
                            const IntVector& zoneOfLayer, bool insideZone);
    ~DAVariogramAlg_WellData() override;
    // The base test and well data given.
    bool isOk() const override;
    virtual bool isSimbox() const { return false; }

protected:
    // Per run: the well boxes, the well index and the running z arrays of every record.
    struct Index {
        std::vector<Window3> boxes;
        std::unique_ptr<SortPosGrid2> wells;  // null when no well has a defined box
        std::vector<std::vector<double>> lower;
        std::vector<std::vector<double>> upper;
        std::vector<bool> whole;  // examine every record (fewer than two, or first or last entry undefined)
    };

    // Builds the index from one box per well and the lowest and highest z of every record (undefined when
    // not known); false on a cancel (polled per record, then per well).
    bool prepare(Index& index, std::vector<Window3> wellBoxes, const std::vector<std::vector<double>>& recordLow,
                 const std::vector<std::vector<double>>& recordHigh, CCriticalSection* cancelLock, bool* cancel) const;
    // The candidate wells of a search box; false when none.
    bool findWells(const Index& index, const Window3& box, IntVector& wells) const;
    // The records of a well that can reach [zlow, zhigh]: first..last (empty when first > last).
    void findRecordRange(const Index& index, int well, double zlow, double zhigh, int& first, int& last) const;
    // The record's cell lies inside the grid, its layer in the filter's zone range and its cell in the mask.
    bool isEligible(const LogInCell& record) const;
    // With inside zone, the record's layer is in zone z1.
    bool passesZone(const LogInCell& record, int z1) const;
    // The zone of a datum's layer, read only with inside zone.
    int datumZone(const LogInCell& record) const;
    bool isSameCell(const LogInCell& a, const LogInCell& b) const;

    const LogsInCells* logs_;
};

class CELLORIA_API DAVariogramAlg_Logs : public DAVariogramAlg_WellData {
public:
    using DAVariogramAlg_WellData::DAVariogramAlg_WellData;
    bool execute(CCriticalSection* cancelLock, bool* cancel) override;
};

class CELLORIA_API DAVariogramAlg_LogsSimbox : public DAVariogramAlg_WellData {
public:
    using DAVariogramAlg_WellData::DAVariogramAlg_WellData;
    bool execute(CCriticalSection* cancelLock, bool* cancel) override;
};

class CELLORIA_API DAVariogramAlg_Upscaled : public DAVariogramAlg_WellData {
public:
    using DAVariogramAlg_WellData::DAVariogramAlg_WellData;
    bool execute(CCriticalSection* cancelLock, bool* cancel) override;
};

class CELLORIA_API DAVariogramAlg_UpscaledSimbox : public DAVariogramAlg_Upscaled {
public:
    using DAVariogramAlg_Upscaled::DAVariogramAlg_Upscaled;
    bool isSimbox() const override { return true; }
};

#pragma once
// LogInCells: the upscaled data of one well and one log: one LogInCell record per pass of the well
// through a cell, in the order of the well, with the tags of the well and the log.
//
// Failures: the makers answer false without a message for missing inputs. Loading throws
// CArchiveException* for a record that does not fit the archive (a negative or oversized count before
// anything is allocated) and sys::NewerVersionException* for a newer version; records with an undefined
// cell are dropped on loading. Records by index need a valid index (std::out_of_range otherwise). Not
// thread-safe for writes; concurrent reads are safe.
#include <vector>

#include "celloria/Export.h"
#include "celloria/welldata/LogInCell.h"
#include "host/base/Storable.h"
#include "host/geometry/Index3Vector.h"
#include "host/util/UniqueTag.h"
#include "host/util/Vectors.h"

class PillarGrid2;
class Property;
class PropertyFilter;
class UniqueTagMap;
class WellInCells;
namespace Qmk::Trov::SimGrid {
class ISimDomain;
}

class CELLORIA_API LogInCells : public Storable {
    DECLARE_SERIAL(LogInCells)
    CELLORIA_IDENTITY(LogInCells, Storable)
public:
    static shared::Ptr<LogInCells> create();
    static shared::Ptr<LogInCells> create(const UniqueTag& wellTag, const UniqueTag& logTag);
    // A deep copy of a LogInCells; null for another object.
    static shared::Ptr<LogInCells> duplicate(const Shared* object);
    Shared* duplicate() const override { return new LogInCells(*this); }

    const UniqueTag& getUniqueWellTag() const { return wellTag_; }
    const UniqueTag& getUniqueLogTag() const { return logTag_; }

    int getSize() const { return static_cast<int>(records_.size()); }
    LogInCell& getAt(int n) { return records_.at(static_cast<size_t>(n)); }
    const LogInCell& getAt(int n) const { return records_.at(static_cast<size_t>(n)); }
    // The first record; null without records.
    LogInCell* getData() { return records_.empty() ? nullptr : records_.data(); }
    const LogInCell* getData() const { return records_.empty() ? nullptr : records_.data(); }
    void push_back(const LogInCell& record) { records_.push_back(record); }
    void removeAt(int n) { records_.erase(records_.begin() + n); }

    bool hasCell(const Index3& cell) const;
    bool hasAnyCells() const { return !records_.empty(); }
    // The record of a cell, searched from the record *hint on and then from the start (all records when
    // *hint is negative or past the end). *hint receives its index, or -1 when none has the cell.
    const LogInCell* getAt(const Index3& cell, int* hint) const;

    // Appends, in record order, every defined cell that passes the filter (zone range and mask) and, with
    // a property, where the property is defined; wellIndex goes to wellIndices alongside. Nothing is
    // emptied first. True when a cell was appended.
    bool findAllCells(Index3Vector& cells, const PropertyFilter& filter, const Property* property,
                      IntVector* wellIndices, int wellIndex) const;
    // Box of the records' sample boxes; undefined without one.
    Window3 getLimit() const;
    // More than two records and none with a defined point before or after: data without sample positions.
    bool needsRemake() const;
    // Log tag undefined; records keep cell and geometry only, records without a cell are removed.
    void removeLogInfo();
    // Maps the well tag (not the log tag); returns false.
    bool applyUniqueTagMap(const UniqueTagMap& map);

    // Records from a well cut into cells: one per piece with both depths defined and a defined value (the
    // property's value at the cell, or the value the log upscaling stored on the piece). False without
    // trace, log or cut well.
    bool makeLogInCells(const WellTrace3* trace, const wellEnums::DepthType& depthType, const WellLog* log,
                        const WellInCells* wellInCells, const Property* property);
    // Cuts the well first (active cells with volume of the domain); false without trace or log or when
    // the cut fails.
    bool makeLogInCells(const WellTrace3* trace, const wellEnums::DepthType& depthType, const WellLog* log,
                        const PillarGrid2* grid, const Qmk::Trov::SimGrid::ISimDomain& domain,
                        const Property* property);
    // Records rebuilt from an old project's records: every resolvable cell with its samples at the cell
    // centre; with a property only where it is defined (its value as the record's value). False without
    // grid or old data.
    bool initializeOldFormat(const PillarGrid2* grid, const LogInCells* old, const Property* property);

    // Archive, version 1: int32 1; the Storable part (empty); well tag (16 bytes); int32 n; log tag; n
    // LogInCell records. Version 0 has no log tag.
    void Serialize(CArchive& ar) override;

protected:
    LogInCells() = default;
    LogInCells(const UniqueTag& wellTag, const UniqueTag& logTag) : wellTag_(wellTag), logTag_(logTag) {}
    LogInCells(const LogInCells& other) = default;
    ~LogInCells() override = default;

private:
    UniqueTag wellTag_;
    UniqueTag logTag_;
    std::vector<LogInCell> records_;
};

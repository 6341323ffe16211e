#pragma once
// LogInCellItr: a walk over the records of upscaled well data (LogsInCells) that lie in cells passing a
// cell filter, well by well and record by record, reading each record's cell and a property's value there.
//
//     for (itr.first(); itr.more(); itr.next()) use(itr.getCell(), itr.getCellValue());
//
// A record passes when its layer is inside the filter's zone range, its cell inside the grid of the size
// given to the constructor and defined by the filter, tested in that order. Null and empty wells are
// skipped. The walked data, filter and property are not owned and must outlive the iterator; the record
// accessors are meaningful only while more() is true. The host checks isOk before walking. Not
// thread-safe; one iterator per thread.
#include "celloria/Export.h"
#include "host/geometry/Grid3.h"
#include "host/geometry/Index3.h"

class LogInCell;
class LogInCells;
class LogsInCells;
class Property;
class PropertyFilter;

class CELLORIA_API LogInCellItr {
public:
    LogInCellItr(const LogsInCells* logs, const PropertyFilter* filter, const Property* property, const Index3& size);
    LogInCellItr(const LogInCellItr& other) = default;
    LogInCellItr& operator=(const LogInCellItr& other) = default;

    // Data, filter and property are all given.
    bool isOk() const { return logs_ && filter_ && property_; }
    void first();
    void next();
    bool more() const { return wellIndex_ < wellCount_; }

    const Index3& getCell() const;
    // The property's value at the current record's cell (UNDEF_FLOAT without a property).
    float getCellValue() const;
    const LogInCells* getLogInCells() const { return wells_; }
    const LogInCell* getLogInCell() const { return record_; }
    int getLogInCellsIndex() const { return wellIndex_; }
    int getLogInCellIndex() const { return recordIndex_; }

protected:
    enum AlgCode {
        NO_MORE_WELLS = 0,  // every well was walked
        END_OF_WELL = 1,    // the current well has no further record
        RECORD = 2,         // a record was reached
    };
    // One step: to the next record of the current well, or to the next non-null well.
    AlgCode stepToNext();

private:
    int wellIndex_ = -1;
    int recordIndex_ = -1;
    int wellCount_ = 0;
    int recordCount_ = 0;
    Grid3 grid_;
    const LogsInCells* logs_ = nullptr;
    const LogInCells* wells_ = nullptr;
    const LogInCell* record_ = nullptr;
    const PropertyFilter* filter_ = nullptr;
    const Property* property_ = nullptr;
};

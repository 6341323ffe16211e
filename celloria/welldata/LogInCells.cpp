/*
 * Holds one well's records and answers queries by scanning them in order. The makers check their
 * inputs, clear the records and rebuild them from a well cut into cells or from old records.
 * Serialize writes the version, the well tag, the count, the log tag and the records. Loading
 * reads the records into a local vector, so the fields change only after every record has been
 * read.
 */
#include "celloria/welldata/LogInCells.h"

#include <algorithm>

#include "celloria/properties/CellValues.h"
#include "celloria/properties/Property.h"
#include "celloria/properties/PropertyFilter.h"
#include "celloria/welldata/WellInCells.h"
#include "host/geometry/Cell3.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/AllocationGuard.h"
#include "host/util/UniqueTagMap.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"

IMPLEMENT_SERIAL(LogInCells, Storable, 1)
CELLORIA_IDENTITY_ID(LogInCells, "LogInCells")

namespace {

constexpr int LOG_IN_CELLS_VERSION = 1;
// The smallest LogInCell record: version 0 with its cell and an empty compact count.
constexpr ULONGLONG MIN_RECORD_BYTES = 4 + 12 + 2;

}  // namespace

shared::Ptr<LogInCells> LogInCells::create() { return shared::Ptr<LogInCells>(new LogInCells()); }

shared::Ptr<LogInCells> LogInCells::create(const UniqueTag& wellTag, const UniqueTag& logTag) {
    return shared::Ptr<LogInCells>(new LogInCells(wellTag, logTag));
}

shared::Ptr<LogInCells> LogInCells::duplicate(const Shared* object) { return shared::duplicateAs<LogInCells>(object); }

bool LogInCells::hasCell(const Index3& cell) const {
    return std::any_of(records_.begin(), records_.end(), [&](const LogInCell& r) { return r.getCell() == cell; });
}

const LogInCell* LogInCells::getAt(const Index3& cell, int* hint) const {
    const int n = getSize();
    // A hint past the records counts as none.
    const int start = hint && *hint >= 0 && *hint < n ? *hint : 0;
    for (int m = 0; m < n; ++m) {
        // Wraps round the records: with n = 5 and start 3 the order is 3, 4, 0, 1, 2. With n = 0
        // the loop does not run, so % is never taken by zero.
        const int index = (start + m) % n;
        if (records_[static_cast<size_t>(index)].getCell() == cell) {
            if (hint) *hint = index;
            return &records_[static_cast<size_t>(index)];
        }
    }
    if (hint) *hint = -1;
    return nullptr;
}

bool LogInCells::findAllCells(Index3Vector& cells, const PropertyFilter& filter, const Property* property,
                              IntVector* wellIndices, int wellIndex) const {
    bool found = false;
    for (const LogInCell& record : records_) {
        const Index3& cell = record.getCell();
        // Undefined cells are rejected before the filter sees them; zone range is tested before
        // the mask.
        if (!cell.isDef() || !filter.isInsideZone(cell) || !filter.isFilterDef(cell)) continue;
        if (property && !property->isCellDefAt(cell)) continue;
        cells.push_back(cell);
        if (wellIndices) wellIndices->push_back(wellIndex);
        found = true;
    }
    return found;
}

Window3 LogInCells::getLimit() const {
    Window3 box = Window3::undef();
    bool any = false;
    for (const LogInCell& record : records_) {
        const Window3 limit = record.getLimit();
        // Records whose box is not defined at both corners are skipped, and the first defined box
        // seeds the result, so an undefined box is never merged.
        if (!isAnyDef(limit.lo) || !isAnyDef(limit.hi)) continue;
        if (!any) {
            box = limit;
            any = true;
            continue;
        }
        setMin(box.lo, limit.lo);
        setMax(box.hi, limit.hi);
    }
    return box;
}

bool LogInCells::needsRemake() const {
    // One or two records never count as needing a remake.
    if (records_.size() <= 2) return false;
    return std::none_of(records_.begin(), records_.end(), [](const LogInCell& r) {
        return isAnyDef(r.getVertexBefore()) || isAnyDef(r.getVertexAfter());
    });
}

void LogInCells::removeLogInfo() {
    logTag_ = UniqueTag::undef();
    // Records without a defined cell are erased first; the remaining ones are then stripped of
    // samples and value.
    std::erase_if(records_, [](const LogInCell& r) { return !r.getCell().isDef(); });
    for (LogInCell& record : records_) record.removeLogInfo();
}

bool LogInCells::applyUniqueTagMap(const UniqueTagMap& map) {
    map.apply(wellTag_);
    // The result is false whatever the map did.
    return false;
}

bool LogInCells::makeLogInCells(const WellTrace3* trace, const wellEnums::DepthType& depthType, const WellLog* log,
                                const WellInCells* wellInCells, const Property* property) {
    if (!trace || !log || !wellInCells) return false;
    // Cleared only after the input check, so missing inputs leave the old records in place.
    records_.clear();
    // The smaller of the two counts keeps both the piece and its depths in range.
    const int pieces = std::min(wellInCells->getSize(), static_cast<int>(wellInCells->getNoMDs()));
    for (int n = 0; n < pieces; ++n) {
        const double mdIn = wellInCells->getMdIn(n), mdOut = wellInCells->getMdOut(n);
        if (!isDef(mdIn) || !isDef(mdOut)) continue;
        const PolygonInCell& piece = *wellInCells->getAt(n);
        LogInCell record;
        record.setLogValues(mdIn, mdOut, log, trace, depthType);
        record.setCell(piece.getCell());
        // The property's value wins over the piece's value; a record with an undefined value is
        // dropped even though its log samples were filled.
        const float value = property ? property->getAtCell(piece.getCell()) : piece.getValue();
        if (!isDef(value)) continue;
        record.setPropValue(value);
        records_.push_back(record);
    }
    return true;
}

bool LogInCells::makeLogInCells(const WellTrace3* trace, const wellEnums::DepthType& depthType, const WellLog* log,
                                const PillarGrid2* grid, const Qmk::Trov::SimGrid::ISimDomain& domain,
                                const Property* property) {
    if (!trace || !log) return false;
    const shared::Ptr<WellInCells> wellInCells = WellInCells::create();
    // When the cut fails, false is returned before makeLogInCells runs, so the records stay as
    // they were.
    if (!wellInCells->makeWellInCells(domain, trace, depthType, true, grid)) return false;
    return makeLogInCells(trace, depthType, log, wellInCells.get(), property);
}

bool LogInCells::initializeOldFormat(const PillarGrid2* grid, const LogInCells* old, const Property* property) {
    if (!grid || !old) return false;
    // The old records may be this object's own.
    const std::vector<LogInCell> oldRecords = old->records_;
    records_.clear();
    for (const LogInCell& oldRecord : oldRecords) {
        const Index3& cell = oldRecord.getCell();
        Cell3 cell3;
        // Cells the grid cannot resolve are left out.
        if (!grid->findCell3(cell, cell3, false)) continue;
        LogInCell record;
        record.setCell(cell);
        record.setLogValuesOld(cell3.getCenter(), oldRecord.getValues());
        if (property) {
            const float value = property->getAtCell(cell);
            if (!isDef(value)) continue;
            record.setPropValue(value);
        }
        records_.push_back(record);
    }
    return true;
}

void LogInCells::Serialize(CArchive& ar) {
    const int version = Storable::serializeVersion(ar, LOG_IN_CELLS_VERSION);
    Storable::Serialize(ar);
    if (ar.IsStoring()) {
        // The count is written as int32, so more records than it can hold are refused before
        // anything is written.
        if (records_.size() > static_cast<size_t>(INT32_MAX))
            AfxThrowArchiveException(CArchiveException::genericException, ar.fileName());
        ar << wellTag_;
        ar << static_cast<int32_t>(records_.size());
        ar << logTag_;
        for (LogInCell& record : records_) record.serialize(ar);
        return;
    }

    // Version 0 stores no log tag: the field keeps its value.
    UniqueTag wellTag, logTag = logTag_;
    ar >> wellTag;
    int32_t count = 0;
    ar >> count;
    if (count < 0) AfxThrowArchiveException(CArchiveException::badIndex, ar.fileName());
    // The count is checked against the archive with the size of the smallest possible record,
    // before memory is reserved for it.
    ar.checkCount(static_cast<ULONGLONG>(count), MIN_RECORD_BYTES);
    std::vector<LogInCell> records;
    sys::guardedAllocation([&] { records.reserve(static_cast<size_t>(count)); });
    if (version >= 1) ar >> logTag;
    // Records whose cell is undefined have no place in the grid: they are read and dropped, the others
    // keep their order.
    for (int32_t n = 0; n < count; ++n) {
        LogInCell record;
        record.serialize(ar);
        if (record.getCell().isDef()) records.push_back(std::move(record));
    }
    // Assigned only here, after the whole loop, so a throw while reading leaves the tags and
    // records unchanged.
    wellTag_ = wellTag;
    logTag_ = logTag;
    records_.swap(records);
}

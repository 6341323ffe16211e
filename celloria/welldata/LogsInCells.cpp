/*
 * Keeps one LogInCells per well as pointers; entries may be null, and each query skips null
 * entries. The makers fill the list from wells cut into cells, with progress and cancel, and set
 * initialized_ only on full success; findLimit and findStatDesc answer false until it is set.
 * Queries over records go through forFilteredRecords, which keeps defined cells inside the
 * filter's zone and mask. Serialize writes the flag, the count and one object per well, and
 * loading replaces the list only after all objects are read.
 */
#include "celloria/welldata/LogsInCells.h"

#include <algorithm>
#include <stdexcept>

#include "celloria/properties/CellValues.h"
#include "celloria/properties/PropertyFilter.h"
#include "celloria/welldata/WellInCells.h"
#include "host/math/Round.h"
#include "host/pillargrid/PillarGridChangedDesc.h"
#include "host/util/Messages.h"
#include "host/wells/WellLog.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"

IMPLEMENT_SERIAL(LogsInCells, MemorySaver, 1)
CELLORIA_IDENTITY_ID(LogsInCells, "LogsInCells")

namespace {

constexpr int LOGS_IN_CELLS_VERSION = 1;
constexpr int MAX_CODE = 255;

// Orders cells by layer k first, then j, then i: (i 5, j 0, k 1) comes before (i 0, j 0, k 2).
bool cellBefore(const Index3& a, const Index3& b) {
    if (a.k != b.k) return a.k < b.k;
    if (a.j != b.j) return a.j < b.j;
    return a.i < b.i;
}

}  // namespace

shared::Ptr<LogsInCells> LogsInCells::create() { return shared::Ptr<LogsInCells>(new LogsInCells()); }

shared::Ptr<LogsInCells> LogsInCells::duplicate(const Shared* object) {
    return shared::duplicateAs<LogsInCells>(object);
}

LogsInCells::LogsInCells(const LogsInCells& other) : MemorySaver(other), initialized_(other.initialized_) {
    // Each well is duplicated, so the copy shares no records with the original.
    for (const LogInCells* well : other.wells_) wells_.push_back(LogInCells::duplicate(well).get());
}

Shared* LogsInCells::duplicate() const { return new LogsInCells(*this); }

LogInCells* LogsInCells::getAt(int n) {
    // An index outside [0, size) throws std::out_of_range rather than reading past the list.
    if (n < 0 || n >= getSize()) throw std::out_of_range("LogsInCells::getAt: no entry " + std::to_string(n));
    return wells_[n];
}

const LogInCells* LogsInCells::getAt(int n) const { return const_cast<LogsInCells*>(this)->getAt(n); }

void LogsInCells::removeAt(int n) {
    if (n < 0 || n >= getSize()) throw std::out_of_range("LogsInCells::removeAt: no entry " + std::to_string(n));
    wells_.removeAt(n);
}

// A negative size counts as 0; shrinking truncates, growing appends new empty LogInCells.
void LogsInCells::resize(int n) {
    n = std::max(n, 0);
    if (n <= getSize()) {
        wells_.resize(n);
        return;
    }
    while (getSize() < n) wells_.push_back(LogInCells::create().get());
}

LogInCells* LogsInCells::getByUniqueWellTag(const UniqueTag& tag) {
    for (LogInCells* well : wells_)
        if (well && well->getUniqueWellTag() == tag) return well;
    return nullptr;
}

const LogInCells* LogsInCells::getByUniqueWellTag(const UniqueTag& tag) const {
    return const_cast<LogsInCells*>(this)->getByUniqueWellTag(tag);
}

void LogsInCells::removeByUniqueWellTag(const UniqueTag& tag) {
    // Walks backwards so that removing an entry does not shift the ones still to be tested; every
    // entry with the tag is removed.
    for (int n = getSize() - 1; n >= 0; --n)
        if (wells_[n] && wells_[n]->getUniqueWellTag() == tag) wells_.removeAt(n);
}

LogInCells* LogsInCells::getAt(const Index3& cell) {
    for (LogInCells* well : wells_)
        if (well && well->hasCell(cell)) return well;
    return nullptr;
}

const LogInCells* LogsInCells::getAt(const Index3& cell) const { return const_cast<LogsInCells*>(this)->getAt(cell); }

// Searches the hinted well first from the hinted record, then the wells after it, then the wells
// before it, each of those from its first record. With 4 wells and a well hint of 2 the order is
// 2, 3, 0, 1. The hinted well is not searched again, since its own search already wraps round all
// its records. On success both hints receive the well and record index; otherwise both receive -1.
const LogInCell* LogsInCells::getAt(const Index3& cell, int* wellHint, int* cellHint) const {
    const int m = getSize();
    auto found = [&](int well, int index, const LogInCell* record) {
        if (wellHint) *wellHint = well;
        if (cellHint) *cellHint = index;
        return record;
    };
    auto search = [&](int well, int hint) -> const LogInCell* {
        const LogInCells* entry = wells_[well];
        if (!entry) return nullptr;
        int index = hint;
        const LogInCell* record = entry->getAt(cell, &index);
        return record ? found(well, index, record) : nullptr;
    };
    // A well hint that is negative or past the list counts as none, and all wells are searched
    // from 0.
    const int hinted = wellHint && *wellHint >= 0 && *wellHint < m ? *wellHint : -1;
    if (hinted >= 0) {
        if (const LogInCell* record = search(hinted, cellHint ? *cellHint : -1)) return record;
        for (int well = hinted + 1; well < m; ++well)
            if (const LogInCell* record = search(well, -1)) return record;
        for (int well = 0; well < hinted; ++well)
            if (const LogInCell* record = search(well, -1)) return record;
    } else {
        for (int well = 0; well < m; ++well)
            if (const LogInCell* record = search(well, -1)) return record;
    }
    return found(-1, -1, nullptr);
}

bool LogsInCells::hasAnyCells() const {
    return std::any_of(wells_.begin(), wells_.end(), [](const LogInCells* w) { return w && w->hasAnyCells(); });
}

bool LogsInCells::needsRemake() const {
    return std::any_of(wells_.begin(), wells_.end(), [](const LogInCells* w) { return w && w->needsRemake(); });
}

bool LogsInCells::findAllWellTags(UniqueTagVector& tags) const {
    tags.clear();
    // Null entries are skipped, so a tag's position need not match the entry's index.
    for (const LogInCells* well : wells_)
        if (well) tags.push_back(well->getUniqueWellTag());
    return !tags.empty();
}

bool LogsInCells::findAllCells(Index3Vector& cells, const PropertyFilter& filter, const Property* property,
                               IntVector* wellIndices) const {
    // Both outputs start empty, so that cells and well indices stay in step.
    cells.clear();
    if (wellIndices) wellIndices->clear();
    bool found = false;
    for (int n = 0; n < getSize(); ++n)
        if (wells_[n] && wells_[n]->findAllCells(cells, filter, property, wellIndices, n)) found = true;
    return found;
}

bool LogsInCells::findUniqueCells(Index3Vector& cells, const PropertyFilter& filter, const Property* property,
                                  IntVector* wellIndices) const {
    // Without a passing cell the outputs stay empty and false is returned.
    if (!findAllCells(cells, filter, property, wellIndices)) return false;
    if (!wellIndices) {
        std::stable_sort(cells.begin(), cells.end(), cellBefore);
        // After sorting, equal cells are adjacent, so std::unique keeps one of each.
        cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
        return true;
    }
    // Cell, well index and position sorted together: equal cells keep their first occurrence.
    struct Entry {
        Index3 cell;
        int well;
        int order;
    };
    std::vector<Entry> entries(cells.size());
    for (size_t n = 0; n < cells.size(); ++n) entries[n] = Entry{cells[n], (*wellIndices)[n], static_cast<int>(n)};
    // The original position breaks ties, so among equal cells the first found comes first and its
    // well index is kept: cell C found in well 3 and then in well 1 keeps well 3.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return cellBefore(a.cell, b.cell) || (a.cell == b.cell && a.order < b.order);
    });
    Index3Vector uniqueCells;
    IntVector uniqueWells;
    uniqueCells.reserve(cells.size());
    uniqueWells.reserve(cells.size());
    for (const Entry& entry : entries) {
        if (!uniqueCells.empty() && uniqueCells.back() == entry.cell) continue;
        uniqueCells.push_back(entry.cell);
        uniqueWells.push_back(entry.well);
    }
    cells.swap(uniqueCells);
    wellIndices->swap(uniqueWells);
    return true;
}

template <class Visit>
void LogsInCells::forFilteredRecords(const PropertyFilter& filter, Visit&& visit) const {
    for (const LogInCells* well : wells_) {
        if (!well) continue;
        for (int n = 0; n < well->getSize(); ++n) {
            const LogInCell& record = well->getAt(n);
            const Index3& cell = record.getCell();
            if (cell.isDef() && filter.isInsideZone(cell) && filter.isFilterDef(cell)) visit(record);
        }
    }
}

bool LogsInCells::findLimit(Window1& limit, const PropertyFilter& filter) const {
    if (!initialized_) return false;
    float lo = UNDEF_FLOAT, hi = UNDEF_FLOAT;
    forFilteredRecords(filter, [&](const LogInCell& record) {
        // Records without samples cannot change the range.
        if (record.getSize() < 1) return;
        const float min = record.getMinValue(), max = record.getMaxValue();
        if (isDef(min) && (!isDef(lo) || min < lo)) lo = min;
        if (isDef(max) && (!isDef(hi) || max > hi)) hi = max;
    });
    // The limit is written even when no value was found; only the result tells whether both ends
    // are defined.
    limit = Window1(static_cast<double>(lo), static_cast<double>(hi));
    return isDef(lo) && isDef(hi);
}

bool LogsInCells::findStatDesc(StatDesc& stats, const PropertyFilter& filter) const {
    if (!initialized_) return false;
    forFilteredRecords(filter, [&](const LogInCell& record) {
        for (const float value : record.getValues()) addToStatDesc(stats, value);
    });
    // True as soon as the data is initialized, even when no record passed the filter.
    return true;
}

bool LogsInCells::findHistogram(HistogramDesc& histogram, const PropertyFilter& filter) const {
    // Does not check initialized_; every sample goes into bin 0 with weight 1, last sample first.
    forFilteredRecords(filter, [&](const LogInCell& record) {
        for (int n = record.getSize() - 1; n >= 0; --n) addToHistogram(histogram, 0, record.getValueAt(n), 1.0);
    });
    return true;
}

bool LogsInCells::findCodeNumbers(IntVector& counts, const PropertyFilter& filter) const {
    counts.clear();
    forFilteredRecords(filter, [&](const LogInCell& record) {
        for (const float value : record.getValues()) {
            // Each value is rounded to a code and codes outside 0 to 255 are ignored. The counts
            // grow as needed, so their size is the largest code plus one: values 2.4 and 7.6 give
            // codes 2 and 8 and nine counts.
            const int code = math::round(value);
            if (code < 0 || code > MAX_CODE) continue;
            if (static_cast<size_t>(code) >= counts.size()) counts.resize(static_cast<size_t>(code) + 1, 0);
            ++counts[static_cast<size_t>(code)];
        }
    });
    return true;
}

// Every sample of every record is replaced by the operation with c as the first operand, no filter
// applied; the records' own values are left as they are.
bool LogsInCells::calculateByConstant(oper::AriOp op, float c) {
    for (LogInCells* well : wells_) {
        if (!well) continue;
        for (int n = 0; n < well->getSize(); ++n) {
            LogInCell& record = well->getAt(n);
            for (int s = 0; s < record.getSize(); ++s)
                record.setValueAt(s, toFloatOrUndef(oper::getResult(c, op, record.getValueAt(s))));
        }
    }
    return true;
}

bool LogsInCells::applyUniqueTagMap(const UniqueTagMap& map) {
    for (LogInCells* well : wells_)
        if (well) well->applyUniqueTagMap(map);
    // The result is false whatever the wells did.
    return false;
}

bool LogsInCells::makeSizeConsistent(const PillarGridChangedDesc& change) {
    // Wells and records are walked backwards so that removals do not shift what is still to be
    // visited. Cells the change cannot map are removed and the others are rewritten. Wells left
    // without records, including ones that were already empty, are removed; null entries stay.
    for (int w = getSize() - 1; w >= 0; --w) {
        LogInCells* well = wells_[w];
        if (!well) continue;
        for (int n = well->getSize() - 1; n >= 0; --n) {
            Index3 cell = well->getAt(n).getCell();
            if (!change.transformCell(cell))
                well->removeAt(n);
            else
                well->getAt(n).setCell(cell);
        }
        if (!well->hasAnyCells()) wells_.removeAt(w);
    }
    return true;
}

void LogsInCells::initializeFromCells(const LogInCells& cells) {
    wells_.clear();
    // The list then holds a single copy of the given well, and the data counts as initialized.
    wells_.push_back(LogInCells::duplicate(&cells).get());
    initialized_ = true;
}

shared::Ptr<LogsInCells> LogsInCells::duplicateWithoutLogs() const {
    shared::Ptr<LogsInCells> copy = create();
    // The copy counts as initialized whatever this object's flag is.
    copy->initialized_ = true;
    for (const LogInCells* well : wells_) {
        shared::Ptr<LogInCells> stripped = LogInCells::duplicate(well);
        if (stripped) stripped->removeLogInfo();
        copy->wells_.push_back(stripped.get());
    }
    return copy;
}

void LogsInCells::removeLogInfo() {
    for (int n = getSize() - 1; n >= 0; --n)
        if (wells_[n]) wells_[n]->removeLogInfo();
}

bool LogsInCells::makeLogsInCells(const UniqueTagVector& logTags, const BaseVector<const WellTrace3*>& traces,
                                  const wellEnums::DepthType& depthType, const WellsInCells* wellsInCells,
                                  const Property* property) {
    clear();
    if (!wellsInCells) return false;
    const int n = wellsInCells->size();
    // Tags and traces are indexed by well.
    if (static_cast<int>(logTags.size()) < n || static_cast<int>(traces.size()) < n) return false;

    ms::ProgressScope progressScope;
    ms::CancelScope cancelScope;
    ms::progress(CString("Generating upscaled cells ..."));
    int i = 0;
    bool cancelled = false;
    for (; i < n; ++i) {
        ms::progress(i, n + 1);
        if (ms::isCancelRequested()) {
            cancelled = true;
            break;
        }
        const WellInCells* well = (*wellsInCells)[i];
        if (!well) continue;
        // When the well carries no WellLog, makeLogInCells answers false and the well gets no
        // entry, so entries need not line up with the cut wells.
        const WellLog* log = WellLog::narrow(well->getUserData());
        shared::Ptr<LogInCells> cells = LogInCells::create(well->getSubjectTag(), logTags[static_cast<size_t>(i)]);
        if (cells->makeLogInCells(traces[static_cast<size_t>(i)], depthType, log, well, property))
            wells_.push_back(cells.get());
    }
    // A cancel seen only after the loop also gives false, with no empty entries added since i
    // equals n. initialized_ stays unchanged on every false result.
    if (cancelled || ms::isCancelRequested()) {
        // Every well not made yet gets an empty entry, one per well.
        for (int j = i; j < n; ++j) {
            const WellInCells* well = (*wellsInCells)[j];
            if (well)
                wells_.push_back(LogInCells::create(well->getSubjectTag(), logTags[static_cast<size_t>(j)]).get());
        }
        return false;
    }
    initialized_ = true;
    return true;
}

bool LogsInCells::initializeOldFormat(const UniqueTagVector& wellTags, const UniqueTagVector& logTags,
                                      const BaseVector<const WellTrace3*>& traces,
                                      const wellEnums::DepthType& depthType, const BaseVector<const WellLog*>& logs,
                                      const PillarGrid2* grid, const Qmk::Trov::SimGrid::ISimDomain& domain,
                                      const Property* property) {
    // The number of wells is the number of traces.
    const size_t n = traces.size();
    // Tags and logs are indexed by well.
    if (wellTags.size() < n || logTags.size() < n || logs.size() < n || n > static_cast<size_t>(INT32_MAX))
        return false;

    ms::CursorScope cursor(ms::WAIT);
    ms::ProgressScope progressScope;
    ms::CancelScope cancelScope;
    ms::progress(CString("Regenerating upscaled cells from old Tarvik version ..."));
    const int count = static_cast<int>(n);
    // The first count entries keep the old data they hold; extra entries are dropped and missing
    // ones are added empty.
    resize(count);
    // Walks backwards so that removeAt(i) does not shift the entries still to be rebuilt.
    for (int i = count - 1; i >= 0; --i) {
        ms::progress(count - i, count + 1);
        if (ms::isCancelRequested()) return false;
        const size_t s = static_cast<size_t>(i);
        shared::Ptr<LogInCells> cells = LogInCells::create(wellTags[s], logTags[s]);
        // A fresh cut of the well is tried first; only when it fails are the old records at i
        // rebuilt. A null old entry makes that fail too, and the entry is removed.
        if (cells->makeLogInCells(traces[s], depthType, logs[s], grid, domain, property) ||
            cells->initializeOldFormat(grid, wells_[i], property))
            wells_.setAt(i, cells.get());
        else
            wells_.removeAt(i);
    }
    if (ms::isCancelRequested()) return false;
    initialized_ = true;
    return true;
}

void LogsInCells::Serialize(CArchive& ar) {
    const int version = Storable::serializeVersion(ar, LOGS_IN_CELLS_VERSION);
    MemorySaver::Serialize(ar);
    if (ar.IsStoring()) {
        ar << initialized_;
        ar << static_cast<int32_t>(wells_.size());
        for (const LogInCells* well : wells_) ar.WriteObject(well);
        return;
    }

    bool initialized = false;
    // Version 0 stores no flag, so such data loads as not initialized.
    if (version >= 1) ar >> initialized;
    int32_t count = 0;
    ar >> count;
    if (count < 0) AfxThrowArchiveException(CArchiveException::badIndex, ar.fileName());
    // Every object record takes at least two bytes.
    ar.checkCount(static_cast<ULONGLONG>(count), 2);
    PtrVector<LogInCells> wells;
    for (int32_t n = 0; n < count; ++n) {
        CObject* object = ar.ReadObject(RUNTIME_CLASS(LogInCells));
        // Objects that are not LogInCells, or that are null, are not kept, so the list can come
        // out shorter than the count.
        if (LogInCells* well = dynamic_cast<LogInCells*>(object)) wells.push_back(well);
    }
    // Replaced only after all objects are read, so a throw while reading leaves the old list and
    // flag.
    wells_ = std::move(wells);
    initialized_ = initialized;
}

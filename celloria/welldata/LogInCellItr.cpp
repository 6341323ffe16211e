/*
 * Walks every record of every well in order with two counters: first() resets them to -1 and calls
 * next(), which repeats stepToNext() until a record passes the filter or the wells run out.
 * stepToNext() moves to the next non-null well whenever the current one has no record left. After
 * the walk wellIndex_ equals wellCount_, which ends more().
 */
#include "celloria/welldata/LogInCellItr.h"

#include "celloria/properties/Property.h"
#include "celloria/properties/PropertyFilter.h"
#include "celloria/welldata/LogsInCells.h"

LogInCellItr::LogInCellItr(const LogsInCells* logs, const PropertyFilter* filter, const Property* property,
                           const Index3& size)
    : grid_(size), logs_(logs), filter_(filter), property_(property) {}

void LogInCellItr::first() {
    wellIndex_ = recordIndex_ = recordCount_ = -1;
    wellCount_ = logs_ ? logs_->getSize() : 0;
    wells_ = nullptr;
    record_ = nullptr;
    next();
}

LogInCellItr::AlgCode LogInCellItr::stepToNext() {
    // True at the start (-1 >= -2) and after the last record of a well, so the search for the next
    // well runs.
    if (recordIndex_ >= recordCount_ - 1) {
        wells_ = nullptr;
        while (wellIndex_ < wellCount_ - 1) {
            ++wellIndex_;
            wells_ = logs_->getAt(wellIndex_);
            if (wells_) break;
        }
        recordIndex_ = -1;
        if (!wells_) {
            // Past the last well: more() turns false.
            ++wellIndex_;
            record_ = nullptr;
            return NO_MORE_WELLS;
        }
        recordCount_ = wells_->getSize();
    }
    if (recordIndex_ < recordCount_ - 1) {
        ++recordIndex_;
        record_ = &wells_->getAt(recordIndex_);
        return RECORD;
    }
    // Reached only when the well just entered is empty (recordIndex_ -1 is not below recordCount_
    // - 1 = -1); next() then steps on to the following well.
    return END_OF_WELL;
}

void LogInCellItr::next() {
    for (;;) {
        const AlgCode code = stepToNext();
        if (code == NO_MORE_WELLS) return;
        if (code != RECORD) continue;
        const Index3& cell = record_->getCell();
        // Without a filter every record passes, and no grid test is made.
        if (!filter_) return;
        if (filter_->isInsideZone(cell.k) && grid_.isCellInside(cell) && filter_->isFilterDef(cell)) return;
    }
}

const Index3& LogInCellItr::getCell() const {
    // A static object, so the returned reference stays valid when there is no record.
    static const Index3 undefined;
    return record_ ? record_->getCell() : undefined;
}

float LogInCellItr::getCellValue() const {
    return property_ && record_ ? property_->getAtCell(record_->getCell()) : UNDEF_FLOAT;
}

// LogInCellItr: the walk over the records of upscaled well data that pass a cell filter.
#include "celloria/welldata/LogInCellItr.h"

#include <gtest/gtest.h>

#include <vector>

#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/PropertyFilter.h"
#include "celloria/welldata/LogsInCells.h"
#include "host/grid3d/DefGrid3.h"

namespace {

// The size is 4 x 3 x 5 = 60 cells. It serves both as the property's size and as the bound the
// iterator checks each record's cell against.
const Index3 kItrSize(4, 3, 5);

// Each point record carries the value 1, but the walk reports the property value of the record's
// cell instead.
LogInCell itrRecord(const Index3& cell) {
    LogInCell r;
    r.setCell(cell);
    r.setPointValue(Vertex3(1.0, 2.0, 3.0), 1.0f);
    return r;
}

shared::Ptr<LogInCells> wellInCells(std::vector<Index3> cells) {
    shared::Ptr<LogInCells> w = LogInCells::create();
    for (const Index3& c : cells) w->push_back(itrRecord(c));
    return w;
}

struct Walk {
    std::vector<Index3> cells;
    std::vector<float> values;
    std::vector<std::pair<int, int>> indices;
};

// Takes the iterator by value, so each walk starts from its own copy. The check ties the reported
// record pointer to the well and index the iterator gives.
Walk walk(LogInCellItr itr) {
    Walk result;
    for (itr.first(); itr.more(); itr.next()) {
        result.cells.push_back(itr.getCell());
        result.values.push_back(itr.getCellValue());
        result.indices.emplace_back(itr.getLogInCellsIndex(), itr.getLogInCellIndex());
        EXPECT_EQ(&itr.getLogInCells()->getAt(itr.getLogInCellIndex()), itr.getLogInCell());
    }
    return result;
}

shared::Ptr<FloatProperty> property() {
    shared::Ptr<FloatProperty> p = FloatProperty::createByCellSize(kItrSize);
    // Cell n holds n, so a reported value is the cell's linear index i + 4j + 12k: (1, 1, 1) gives
    // 17, (0, 2, 4) gives 56 and (3, 2, 0) gives 11.
    for (int n = 0; n < p->getNoCells(); ++n) p->setVirtualAt(n, float(n));
    return p;
}

TEST(LogInCellItr, EmptyDataHasNothingToWalk) {
    auto logs = LogsInCells::create();
    auto p = property();
    const PropertyFilter all;
    LogInCellItr itr(logs.get(), &all, p.get(), kItrSize);
    EXPECT_TRUE(itr.isOk());
    itr.first();
    EXPECT_FALSE(itr.more());
    // A null well list, filter or property leaves the iterator not ok.
    EXPECT_FALSE(LogInCellItr(nullptr, &all, p.get(), kItrSize).isOk());
    EXPECT_FALSE(LogInCellItr(logs.get(), nullptr, p.get(), kItrSize).isOk());
    EXPECT_FALSE(LogInCellItr(logs.get(), &all, nullptr, kItrSize).isOk());
}

TEST(LogInCellItr, SkipsNullAndEmptyWellsAndCellsOutsideTheSize) {
    auto logs = LogsInCells::create();
    logs->push_back(nullptr);
    logs->push_back(wellInCells({}).get());
    logs->push_back(wellInCells({{1, 1, 1}, {4, 0, 0}, {0, 2, 4}}).get());  // (4, 0, 0) lies outside the size
    logs->push_back(nullptr);
    logs->push_back(wellInCells({}).get());
    logs->push_back(wellInCells({{3, 2, 0}}).get());
    logs->push_back(wellInCells({}).get());
    auto p = property();
    const PropertyFilter all;
    const Walk result = walk(LogInCellItr(logs.get(), &all, p.get(), kItrSize));
    EXPECT_EQ(result.cells, (std::vector<Index3>{{1, 1, 1}, {0, 2, 4}, {3, 2, 0}}));
    EXPECT_EQ(result.values, (std::vector<float>{17.0f, 56.0f, 11.0f}));
    // Indices stay those of the unfiltered lists: well 2 records 0 and 2 (skipping the out-of-size
    // record 1), then well 5 record 0.
    EXPECT_EQ(result.indices, (std::vector<std::pair<int, int>>{{2, 0}, {2, 2}, {5, 0}}));
}

TEST(LogInCellItr, FilterZoneRangeAndMask) {
    auto logs = LogsInCells::create();
    logs->push_back(wellInCells({{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}}).get());
    logs->push_back(wellInCells({{0, 1, 2}, {1, 1, 4}}).get());
    auto p = property();
    PropertyFilter zone;
    // Zone 1 to 2 keeps records with k in that range: (1, 0, 1), (2, 0, 2) and (0, 1, 2).
    zone.setInsideZone(1, 2);
    EXPECT_EQ(walk(LogInCellItr(logs.get(), &zone, p.get(), kItrSize)).cells,
              (std::vector<Index3>{{1, 0, 1}, {2, 0, 2}, {0, 1, 2}}));

    shared::Ptr<DefGrid3> mask = DefGrid3::create(kItrSize);
    mask->setAllCellDefs(true);
    mask->setCellDefAt(Index3(2, 0, 2), false);
    // The mask is false only at (2, 0, 2), which drops that record from the zone walk.
    PropertyFilter masked(mask.get());
    masked.setInsideZone(1, 2);
    EXPECT_EQ(walk(LogInCellItr(logs.get(), &masked, p.get(), kItrSize)).cells,
              (std::vector<Index3>{{1, 0, 1}, {0, 1, 2}}));
    // Every itrRecord fails: the walk ends at once.
    PropertyFilter none;
    none.setInsideZone(7, 9);
    LogInCellItr itr(logs.get(), &none, p.get(), kItrSize);
    itr.first();
    EXPECT_FALSE(itr.more());
    // A copy walks on from where the original stands.
    LogInCellItr original(logs.get(), &zone, p.get(), kItrSize);
    original.first();
    original.next();
    // The copy starts at the original's position, (2, 0, 2), and advances on its own without
    // moving the original.
    LogInCellItr copy(original);
    copy.next();
    EXPECT_EQ(copy.getCell(), Index3(0, 1, 2));
    EXPECT_EQ(original.getCell(), Index3(2, 0, 2));
}

}  // namespace

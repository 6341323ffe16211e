/*
 * Builds the shared inputs for the variogram pair-search tests: a faulted, zoned grid far from the
 * origin, a property with undefined cells, a random mask, and random wells whose records may be
 * stray. It also provides brute-force reference searches that test every ordered pair with the
 * same filter, zone and body rules as the searches under test. expectSamePairs compares their
 * output without regard to the order in which pairs were reported. The reference functions take
 * the same grid, property, filter, body and zone list that the searches use.
 */
#pragma once
// Shared fixtures of the variogram pair-search tests: a faulted grid far from the origin with zones, a
// property with holes, a mask, random wells, and brute-force references that test every ordered pair.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "celloria/dataanalysis/DAVariogramSearchBody.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/PropertyFilter.h"
#include "celloria/welldata/LogsInCells.h"
#include "host/geostat/VariogramFinder.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/pillargrid/RegZoneGrids.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/WellFixtures.h"

namespace vartest {

using Pair = RecordingVariogramFinder::Pair;

constexpr double kDeg = std::numbers::pi / 180.0;

inline DAVariogramSearchBody makeBody(double bandWidth, double range, double directionDeg, double dipDeg,
                                      double toleranceDeg, double thickness) {
    DAVariogramSearchBody body;
    // A tolerance of exactly 90 degrees maps to std::numbers::pi / 2 itself rather than to 90 *
    // kDeg, whose product may round differently; the dip is handled the same way.
    const double tolerance = toleranceDeg == 90.0 ? std::numbers::pi / 2.0 : toleranceDeg * kDeg;
    const double dip = dipDeg == 90.0 ? std::numbers::pi / 2.0 : dipDeg * kDeg;
    body.initialize(bandWidth, range, Angle(directionDeg * kDeg), Angle(dip), Angle(tolerance), thickness);
    return body;
}

// A point counts as missing only when all three coordinates are undefined.
inline bool anyDef(const Vertex3& p) { return isDef(p.x) || isDef(p.y) || isDef(p.z); }
inline double dist(const Vertex3& a, const Vertex3& b) {
    const Vertex3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Sorted, then compared with distances to 1e-9.
inline void expectSamePairs(std::vector<Pair> actual, std::vector<Pair> expected) {
    // Sorting both sides makes the check independent of the order pairs were found in, and the
    // size assertion stops before any index could run past the shorter vector.
    std::sort(actual.begin(), actual.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t n = 0; n < actual.size(); ++n) {
        EXPECT_EQ(actual[n].found, expected[n].found) << n;
        EXPECT_EQ(actual[n].current, expected[n].current) << n;
        EXPECT_NEAR(actual[n].distance, expected[n].distance, 1e-9) << n;
    }
}

// 7 x 6 x 6 cells of 50 x 40 x 5 at a 1e6 offset, vertical pillars, a fault at i = 3 throwing 7, zones of
// 2, 1 and 3 layers.
inline shared::Ptr<PillarGrid2> makeSearchGrid(const Index3& cells = Index3(7, 6, 6)) {
    fixtures::GridSpec spec;
    spec.cells = cells;
    spec.cellSize = Vertex3(50.0, 40.0, 5.0);
    spec.origin = Vertex3(1e6, 2e6, -1500.0);
    spec.faultI = 3;
    spec.faultThrow = 7.0;
    // The last zone takes the remaining cells.k - 3 layers, e.g. 3 for the default 6 layers or 5
    // for 8.
    spec.zoneLayers = {2, 1, cells.k - 3};
    return fixtures::makeGrid(spec);
}

inline IntVector zonesOf(const PillarGrid2& grid) {
    IntVector zones;
    // One zone entry per layer, so callers look up a cell's zone as zones[k].
    for (int k = 0; k < grid.getNoCellsK(); ++k) zones.push_back(grid.getZoneOfLayer(k));
    return zones;
}

// Random values in [0, 10) rounded to a tenth, one cell in seven undefined.
inline shared::Ptr<FloatProperty> makeProperty(const PillarGrid2& grid, unsigned seed) {
    shared::Ptr<FloatProperty> property = FloatProperty::createByCellSize(grid.getCell3Size());
    std::mt19937 random(seed);
    for (int n = 0; n < grid.getNoCells3(); ++n) {
        // One draw decides both outcomes: draw % 7 == 0 gives undefined, otherwise draw % 100 / 10
        // gives 0.0 to 9.9; e.g. 1234 % 7 is 2, so the value is 34 / 10 = 3.4.
        const unsigned draw = random();
        property->setVirtualAt(n, draw % 7 == 0 ? UNDEF_FLOAT : static_cast<float>(draw % 100) / 10.0f);
    }
    return property;
}

// Every fifth cell (by a seeded draw) masked out.
inline shared::Ptr<DefGrid3> makeMask(const PillarGrid2& grid, unsigned seed) {
    shared::Ptr<DefGrid3> mask = DefGrid3::create(grid.getCell3Size());
    std::mt19937 random(seed);
    // A draw divisible by 5 marks the cell undefined, about one cell in five.
    for (int n = 0; n < grid.getNoCells3(); ++n) mask->setCellDefAt(n, random() % 5 != 0);
    return mask;
}

// Brute force over every ordered pair of cells: the datum and the candidate in the filter's (clamped)
// layer range and mask with defined values, the candidate in the datum's zone when insideZone is set.
inline std::vector<Pair> bruteForceCells(const PillarGrid2& grid, const Property& property,
                                         const PropertyFilter& filter, const DAVariogramSearchBody& body,
                                         const IntVector& zones, bool insideZone, bool simbox) {
    const Grid3& g = grid.getGrid3();
    const int nk = g.getNoCellsK();
    // An undefined bound falls back to the full layer range, and any bound is clamped into [0, nk
    // - 1]; a filter max of 20 on 6 layers becomes 5.
    const int kmin = std::clamp(filter.getMinK() == UNDEF_INT ? 0 : filter.getMinK(), 0, nk - 1);
    const int kmax = std::clamp(filter.getMaxK() == UNDEF_INT ? nk - 1 : filter.getMaxK(), 0, nk - 1);
    auto regular = grid.createRegularZoneGrids(zones);
    // With simbox, centres come from the regular zone grids, so the fault throw does not shift
    // them; otherwise the real cell centres are used.
    auto centre = [&](const Index3& c) { return simbox ? regular->getCellCenter(c) : grid.getCellCenter(c); };
    std::vector<Pair> pairs;
    for (int e = 0; e < g.getNoCells(); ++e) {
        const Index3 c1 = g.getCellFromCellIndex(e);
        const float a = property.getVirtualAt(e);
        if (c1.k < kmin || c1.k > kmax || !filter.isFilterDef(e) || !isDef(a)) continue;
        const Vertex3 p1 = centre(c1);
        for (int e2 = 0; e2 < g.getNoCells(); ++e2) {
            const Index3 c2 = g.getCellFromCellIndex(e2);
            const float b = property.getVirtualAt(e2);
            // e2 == e excludes pairing a cell with itself; both cells must pass the same layer,
            // mask and definedness tests.
            if (e2 == e || c2.k < kmin || c2.k > kmax || !filter.isFilterDef(e2) || !isDef(b)) continue;
            if (insideZone && zones[static_cast<size_t>(c2.k)] != zones[static_cast<size_t>(c1.k)]) continue;
            const Vertex3 p2 = centre(c2);
            // The candidate is passed first and the datum second, with the flag telling the body
            // whether the candidate has the higher cell index.
            if (!body.contains(p2, p1, e2 > e)) continue;
            // found holds the candidate value, current the datum value, matching the field order
            // compared in expectSamePairs.
            pairs.push_back(Pair{b, a, dist(p1, p2)});
        }
    }
    return pairs;
}

// A record of a cell with n samples evenly along the segment from `from` to `to` (the first sample just
// after `from`, the last at `to`), values v0, v0 + 1, ...
inline LogInCell makeRecord(const Index3& cell, const Vertex3& from, const Vertex3& to, int n, float v0) {
    LogInCell record;
    auto trace = fixtures::makeTrace({from, to});
    const double length = dist(from, to);
    std::vector<std::pair<double, float>> samples;
    // Sample s lies at length * (s + 1) / n, so for n = 3 the samples sit at length / 3, 2 *
    // length / 3 and length.
    for (int s = 0; s < n; ++s) samples.emplace_back(length * (s + 1) / n, v0 + static_cast<float>(s));
    auto log = fixtures::makeLog(samples);
    record.setLogValues(0.0, length, log.get(), trace.get(), wellEnums::DEPTH_Z);
    record.setCell(cell);
    return record;
}

enum class Course { DOWN, UP, ZIGZAG };

// Random wells: each runs through one column's layers down, up or zig-zag (k order), a sample run per
// record inside its cell; some values undefined, some records with an undefined or outside cell.
inline shared::Ptr<LogsInCells> makeWells(const PillarGrid2& grid, unsigned seed, int noWells) {
    shared::Ptr<LogsInCells> logs = LogsInCells::create();
    std::mt19937 random(seed);
    const Index3 n = grid.getCell3Size();
    for (int w = 0; w < noWells; ++w) {
        shared::Ptr<LogInCells> well = LogInCells::create();
        // The course cycles with the well index: well 0 goes down, 1 up, 2 zig-zag, 3 down again.
        const Course course = static_cast<Course>(w % 3);
        int i = static_cast<int>(random() % static_cast<unsigned>(n.i));
        const int j = static_cast<int>(random() % static_cast<unsigned>(n.j));
        std::vector<int> layers;
        for (int k = 0; k < n.k; ++k) layers.push_back(course == Course::UP ? n.k - 1 - k : k);
        if (course == Course::ZIGZAG)
            for (size_t m = 0; m + 1 < layers.size(); m += 2) std::swap(layers[m], layers[m + 1]);
        // Well 1 runs up, so its single record is in the bottom layer n.k - 1.
        if (w == 1) layers.resize(1);  // a one-record well
        for (const int k : layers) {
            // i only grows and is capped at the last column, so the drifting well never leaves the
            // grid.
            if (random() % 4 == 0) i = std::min(i + 1, n.i - 1);  // the well drifts along i
            const Index3 cell(i, j, k);
            const Vertex3 c = grid.getCellCenter(cell);
            // The segment spans plus and minus (3, 2, 1.5) around the centre, well inside a cell
            // of half sizes 25, 20 and 2.5.
            const Vertex3 from = c + Vertex3(-3.0, 2.0, 1.5), to = c + Vertex3(3.0, -2.0, -1.5);
            const int samples = 1 + static_cast<int>(random() % 3);
            // Each record gets 1 to 3 samples, starting at a value from 0.0 to 9.8 in steps of
            // 0.2.
            LogInCell record = makeRecord(cell, from, to, samples, static_cast<float>(random() % 50) / 5.0f);
            // About one record in six has its first sample undefined.
            if (random() % 6 == 0) record.setValueAt(0, UNDEF_FLOAT);
            well->push_back(record);
            if (random() % 9 == 0) {
                // A stray record: undefined cell or a cell outside the grid, with samples nearby.
                LogInCell stray = makeRecord(random() % 2 ? Index3() : Index3(n.i + 2, j, k), from, to, 2, 3.0f);
                well->push_back(stray);
            }
        }
        logs->push_back(well.get());
    }
    return logs;
}

// The well and record indices give the order that decides which record is later; data points into
// the logs and is valid only while they are unchanged.
struct RecordRef {
    int well;
    int record;
    const LogInCell* data;
};

inline std::vector<RecordRef> allRecords(const LogsInCells& logs) {
    std::vector<RecordRef> records;
    for (int w = 0; w < logs.getSize(); ++w) {
        const LogInCells* well = logs.getAt(w);
        // Null wells are skipped without renumbering, so w stays the well's index in logs.
        if (!well) continue;
        for (int r = 0; r < well->getSize(); ++r) records.push_back(RecordRef{w, r, &well->getAt(r)});
    }
    return records;
}

enum class WellMode { LOGS, LOGS_SIMBOX, UPSCALED, UPSCALED_SIMBOX };

// Brute force over every ordered pair of records under each class's rules.
inline std::vector<Pair> bruteForceWells(WellMode mode, const PillarGrid2& grid, const Property& property,
                                         const PropertyFilter& filter, const LogsInCells& logs,
                                         const DAVariogramSearchBody& body, const IntVector& zones, bool insideZone) {
    const bool simbox = mode == WellMode::LOGS_SIMBOX || mode == WellMode::UPSCALED_SIMBOX;
    auto regular = grid.createRegularZoneGrids(zones);
    auto eligible = [&](const LogInCell& r) {
        const int index = grid.getCellIndex(r.getCell());
        // A record qualifies only if its cell has a non-negative index, its layer is inside the
        // filter's zone, and its cell passes the filter.
        return index >= 0 && filter.isInsideZone(r.getCell().k) && filter.isFilterDef(index);
    };
    auto centre = [&](const LogInCell& r) {
        if (!eligible(r)) return Vertex3::undef();
        // Without regular zone grids a simbox centre is undefined, which later drops the pair.
        if (simbox) return regular ? regular->getCellCenter(r.getCell()) : Vertex3::undef();
        return grid.getCellCenter(r.getCell());
    };
    auto sameZone = [&](const LogInCell& a, const LogInCell& b) {
        // Only reached for eligible records, so both layer indices are valid for zones.
        return !insideZone || zones[static_cast<size_t>(a.getCell().k)] == zones[static_cast<size_t>(b.getCell().k)];
    };
    const std::vector<RecordRef> records = allRecords(logs);
    std::vector<Pair> pairs;
    for (const RecordRef& d : records) {
        const LogInCell& datum = *d.data;
        if (!eligible(datum)) continue;
        for (const RecordRef& c : records) {
            const LogInCell& candidate = *c.data;
            // Records are ordered by well, then by record within the well.
            const bool later = c.well > d.well || (c.well == d.well && c.record > d.record);
            if (!eligible(candidate) || !sameZone(datum, candidate)) continue;
            // Raw logs pair every defined sample with every defined sample at their actual
            // positions; there is no same-cell exclusion and no order flag, and only zero
            // distances are dropped, including a sample paired with itself.
            if (mode == WellMode::LOGS) {
                for (int l = 0; l < datum.getSize(); ++l) {
                    if (!isDef(datum.getValueAt(l))) continue;
                    for (int s = 0; s < candidate.getSize(); ++s) {
                        if (!isDef(candidate.getValueAt(s))) continue;
                        const Vertex3 p1 = datum.getVertexAt(l), p2 = candidate.getVertexAt(s);
                        const double d12 = dist(p1, p2);
                        if (body.contains(p2, p1) && d12 != 0.0)
                            pairs.push_back(Pair{candidate.getValueAt(s), datum.getValueAt(l), d12});
                    }
                }
                continue;
            }
            // The centre-based modes never pair two records in the same cell, which also excludes
            // a record paired with itself.
            if (candidate.getCell() == datum.getCell()) continue;
            const Vertex3 p1 = centre(datum), p2 = centre(candidate);
            if (!anyDef(p1) || !anyDef(p2) || !body.contains(p2, p1, later)) continue;
            // In simbox log mode, every defined sample pair between the two records shares the
            // single cell-centre distance.
            if (mode == WellMode::LOGS_SIMBOX) {
                for (int l = 0; l < datum.getSize(); ++l) {
                    if (!isDef(datum.getValueAt(l))) continue;
                    for (int s = 0; s < candidate.getSize(); ++s)
                        if (isDef(candidate.getValueAt(s)))
                            pairs.push_back(Pair{candidate.getValueAt(s), datum.getValueAt(l), dist(p1, p2)});
                }
                continue;
            }
            // The upscaled modes ignore the log samples and pair the property values of the two
            // records' cells.
            const float a = property.getVirtualAt(grid.getCellIndex(datum.getCell()));
            const float b = property.getVirtualAt(grid.getCellIndex(candidate.getCell()));
            if (isDef(a) && isDef(b)) pairs.push_back(Pair{b, a, dist(p1, p2)});
        }
    }
    return pairs;
}

}  // namespace vartest

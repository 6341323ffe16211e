/*
 * Fills a discrete output property with facies bodies, one body style after another. execute fills
 * a shared FaciesHelper per style through initHelper and first conditions bodies at well
 * intervals, objects going through insertObjectsInWells and insertBody. It then draws bodies
 * outside the wells against an attempt budget, and assignBackGround finally gives every still
 * undefined cell a conditioning or background code. Separate methods order the body ids seen in
 * wells (analyzeIntervals, stratSort) and turn interval tops into layered surfaces (tagSurfaces).
 * makeSurfaces kriges those surfaces into an age grid, and kFromAge and ageFromK convert between
 * layer and age along a column.
 */
#include "celloria/facies/FaciesObjectAlg.h"

#include "celloria/facies/AdaptiveChannel.h"
#include "celloria/facies/BodyKit.h"
#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/facies/FaciesHelper.h"
#include "celloria/facies/FaciesIntervals.h"
#include "celloria/facies/FaciesStatus.h"
#include "celloria/facies/IndexBoxes.h"
#include "celloria/facies/IntervalPass.h"
#include "celloria/dataanalysis/DanZoneStyle.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/modelling/DsObject.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/PropModAlgRegistry.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/geometry/FaciesObject.h"
#include "host/geometry/Window3.h"
#include "host/grid2d/AllNodeItr.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/grid2d/ValGrid2.h"
#include "host/grid3d/DefGrid3.h"
#include "host/grid3d/RegValGrid3.h"
#include "host/math/Random.h"
#include "host/math/Round.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Points3.h"
#include "host/shapes/Polygon3.h"
#include "host/shapes/Polygons3.h"
#include "host/util/Messages.h"
#include "host/util/Str.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <utility>
#include <vector>

CELLORIA_IDENTITY_ID(FaciesObjectAlg, "FaciesObjectAlg")

namespace {

// The surface table of the tagging: per well (row) the layer, column i and column j of every surface.
struct FaciesSurfaceTable {
    // Kept in step: each row has one entry per surface, UNDEF_INT while unset, and erase and
    // insertUnset change every row of all three tables together.
    std::vector<std::vector<int>> k, i, j;

    explicit FaciesSurfaceTable(size_t wells, size_t surfaces)
        : k(wells, std::vector<int>(surfaces, UNDEF_INT)),
          i(wells, std::vector<int>(surfaces, UNDEF_INT)),
          j(wells, std::vector<int>(surfaces, UNDEF_INT)) {}

    // Read from the first row; a table without wells has length 0.
    int length() const { return k.empty() ? 0 : static_cast<int>(k[0].size()); }
    void set(size_t w, int s, int layer, const Index3& column) {
        k[w][s] = layer;
        i[w][s] = column.i;
        j[w][s] = column.j;
    }
    // Sets only the column and leaves the layer as it is.
    void setColumn(size_t w, int s, const Index3& column) {
        i[w][s] = column.i;
        j[w][s] = column.j;
    }
    void erase(int s) {
        for (size_t w = 0; w < k.size(); ++w) {
            k[w].erase(k[w].begin() + s);
            i[w].erase(i[w].begin() + s);
            j[w].erase(j[w].begin() + s);
        }
    }
    // The surface at s and those after it move one position on.
    void insertUnset(int s) {
        for (size_t w = 0; w < k.size(); ++w) {
            k[w].insert(k[w].begin() + s, UNDEF_INT);
            i[w].insert(i[w].begin() + s, UNDEF_INT);
            j[w].insert(j[w].begin() + s, UNDEF_INT);
        }
    }
};

// The first position of the value, or -1 when it is absent.
int faciesPositionOf(const IntVector& values, int value) {
    const auto found = std::find(values.begin(), values.end(), value);
    return found == values.end() ? -1 : static_cast<int>(found - values.begin());
}

}  // namespace

FaciesObjectAlg::FaciesObjectAlg() = default;
FaciesObjectAlg::FaciesObjectAlg(const FaciesObjectAlg& other) = default;
FaciesObjectAlg& FaciesObjectAlg::operator=(const FaciesObjectAlg& other) = default;
FaciesObjectAlg::~FaciesObjectAlg() = default;

shared::Ptr<FaciesObjectAlg> FaciesObjectAlg::create() { return shared::Ptr<FaciesObjectAlg>(new FaciesObjectAlg()); }

shared::Ptr<Shared> FaciesObjectAlg::createShared() { return create(); }

shared::Ptr<FaciesObjectAlg> FaciesObjectAlg::duplicate(const Shared* object) {
    return shared::duplicateAs<FaciesObjectAlg>(object);
}

Shared* FaciesObjectAlg::duplicate() const { return new FaciesObjectAlg(*this); }


// execute calls this before each style, so each style starts without an age grid.
void FaciesObjectAlg::releaseAgeGrid() { ageGrid_ = nullptr; }

// For every interval in list order, appends its top layer, well and body id to the three parallel
// vectors. It also collects the distinct non-zero ids and the wells in first-seen order. The
// vectors are appended to, not cleared, and the result is always true.
bool FaciesObjectAlg::analyzeIntervals(const FaciesHelper& helper, const FaciesIntervals& intervals,
                                       IntVector& intervalIds, IntVector& topLayers, IntVector& intervalWells,
                                       IntVector& ids, IntVector& wellList) const {
    const Cell3InfoArray& records = getUpscaled();
    for (const FaciesInterval& interval : intervals) {
        topLayers.push_back(interval.getCellLimit().lo.k);
        int id = 0;
        int well = UNDEF_INT;
        // Clamped to the record array; an interval whose range lies outside it keeps well
        // UNDEF_INT and id 0.
        for (int r = std::max(interval.getMinIndex(), 0); r <= interval.getMaxIndex() && r < records.getSize(); ++r) {
            const Cell3Info& record = records[r];
            // The well is taken from each record visited, so it is the well of the record where
            // the scan stops.
            well = record.getWellIndex();
            if (!helper.bodyInProperty) continue;
            const int n = helper.bodyInProperty->getCellIndex(record.getCell());
            // Cells outside the body-in property, or not upscaled body cells, give no id.
            if (n < 0 || !helper.isUpscaledBody(n)) continue;
            id = helper.bodyInProperty->getIntAt(n);
            // An undefined or negative id counts as 0 and the scan goes on.
            if (!isIntDef(id) || id < 0) {
                id = 0;
                continue;
            }
            if (id > 0) break;
        }
        intervalWells.push_back(well);
        intervalIds.push_back(id);
        // Id 0 means no body and is never listed.
        if (id != 0 && faciesPositionOf(ids, id) < 0) ids.push_back(id);
        if (faciesPositionOf(wellList, well) < 0) wellList.push_back(well);
    }
    return true;
}

// Orders the distinct ids from top to bottom, first by the mean top layer of their intervals, then
// by the above/below pairs seen within single wells. meanTops, minTops and maxTops come back in
// the same order as ids. It returns false with the stratigraphy error set when an id has no
// interval or the pairs contradict the order. When two id intervals of one well share a top, it
// returns false with only a levels warning.
bool FaciesObjectAlg::stratSort(FaciesStatus& status, int idCount, int intervalCount, int tolerance,
                                IntVector& intervalIds, IntVector& topLayers, IntVector& intervalWells, IntVector& ids,
                                FloatVector& meanTops, IntVector& minTops, IntVector& maxTops) const {
    const int idTotal = idCount;
    // No ids: nothing to sort, and success.
    if (idTotal < 1) return true;
    std::vector<int> counts(idTotal, 0);
    for (int t = 0; t < intervalCount; ++t) {
        // Intervals without a body id take no part in the statistics.
        if (intervalIds[t] < 1) continue;
        const int s = faciesPositionOf(ids, intervalIds[t]);
        // An id missing from the list, or at a position beyond idTotal, is a stratigraphy error.
        if (s < 0 || s >= idTotal) {
            status.setStratigraphyError(true);
            return false;
        }
        meanTops[s] += static_cast<float>(topLayers[t]);
        ++counts[s];
        // UNDEF_INT marks a position with no top seen yet.
        if (!isIntDef(minTops[s]) || minTops[s] > topLayers[t]) minTops[s] = topLayers[t];
        if (!isIntDef(maxTops[s]) || maxTops[s] < topLayers[t]) maxTops[s] = topLayers[t];
    }
    // A spread of tops beyond the tolerance only warns; tops 10 and 16 with tolerance 4 warn. The
    // 64-bit difference avoids overflow.
    for (int s = 0; s < idTotal; ++s)
        if (isIntDef(minTops[s]) && isIntDef(maxTops[s]) && int64_t(maxTops[s]) - minTops[s] > tolerance)
            status.warnTolerance(ids[s]);
    for (int s = 0; s < idTotal; ++s) {
        // Every id needs at least one interval, which also keeps the division for the mean
        // defined.
        if (counts[s] <= 0) {
            status.setStratigraphyError(true);
            return false;
        }
        meanTops[s] /= static_cast<float>(counts[s]);
    }
    // Swaps all four per-id vectors together so their positions stay aligned.
    const auto swapPositions = [&](int a, int b) {
        std::swap(ids[a], ids[b]);
        std::swap(meanTops[a], meanTops[b]);
        std::swap(minTops[a], minTops[b]);
        std::swap(maxTops[a], maxTops[b]);
    };
    // Bubble sort by ascending mean top, so the smallest layer index comes first; equal means keep
    // their order.
    for (int end = idTotal - 1; end > 0; --end)
        for (int s = 0; s < end; ++s)
            if (meanTops[s + 1] < meanTops[s]) swapPositions(s, s + 1);

    // Above/below pairs (upper id, lower id) that the wells show.
    std::set<std::pair<int, int>> pairs;
    // The inner loop looks ahead only while the well stays the same, so a well's intervals must be
    // consecutive in the list.
    for (int t = 0; t < intervalCount; ++t) {
        if (intervalIds[t] <= 0) continue;
        for (int u = t + 1; u < intervalCount && intervalWells[u] == intervalWells[t]; ++u) {
            if (intervalIds[u] == 0) continue;
            // The same id twice in one well only warns.
            if (intervalIds[u] == intervalIds[t]) status.warnLevels(intervalIds[t]);
            if (topLayers[u] == topLayers[t]) {
                status.warnLevels(intervalIds[t]);
                return false;
            }
            // The smaller top layer is the upper one: tops 5 (id 2) and 9 (id 4) give the pair (2,
            // 4).
            if (topLayers[t] < topLayers[u])
                pairs.emplace(intervalIds[t], intervalIds[u]);
            else
                pairs.emplace(intervalIds[u], intervalIds[t]);
        }
    }
    // For each position j, with the id first found there, swaps j with every earlier position
    // whose id the pairs put below it; ids [3, 7] with pair (7, 3) become [7, 3].
    for (int j = 0; j < idTotal; ++j) {
        const int upper = ids[j];
        for (int q = 0; q < j; ++q)
            if (pairs.count({upper, ids[q]})) swapPositions(j, q);
    }
    // Any pair whose upper id still stands after its lower id is a contradiction.
    for (int u = 0; u < idTotal; ++u)
        for (int k = 0; k < u; ++k)
            if (pairs.count({ids[u], ids[k]})) {
                status.warnStratigraphy(ids[u], ids[k]);
                status.setStratigraphyError(true);
                return false;
            }
    return true;
}

// When the style's layer tolerance is above 0, builds surfaces from the interval tops. There is
// one surface per body id in stratSort order, plus surfaces for intervals without id, each holding
// a layer and a column per well. points gets every surface's (i, j, k) per well, ages gets each
// surface's mean layer, and intervalAges gets one age per interval. With tolerance 0 there are no
// surfaces, and each interval's age is its top layer.
bool FaciesObjectAlg::tagSurfaces(const FaciesBodyStyle* style, const FaciesHelper& helper, FaciesStatus& status,
                                  const FaciesIntervals& intervals, Points3* points, FloatVector& ages,
                                  FloatVector& intervalAges, IntVector& ids, IntVector& ageIndices) const {
    const int n = intervals.getSize();
    // Without a style the tolerance is 0, which skips the tagging.
    const int tol = style ? style->getLayerTolerance().getValue() : 0;
    const int lastLayer = helper.cellLimit.hi.k;
    IntVector intervalIds, topLayers, intervalWells, wellList, initialIds;
    // Stays empty unless tagging runs, so the interval ages below fall back to the top layers.
    FaciesSurfaceTable table(0, 0);
    int surfaces = 0;
    if (tol > 0) {
        // Its result is not checked; analyzeIntervals always returns true.
        analyzeIntervals(helper, intervals, intervalIds, topLayers, intervalWells, ids, wellList);
        // intervalIds entries become UNDEF_INT once their interval is placed on a surface, so
        // initialIds keeps the original ids for the interval ages.
        initialIds = intervalIds;
        int idTotal = static_cast<int>(ids.size());
        FloatVector meanTops(idTotal, 0.0f);
        IntVector minTops(idTotal, UNDEF_INT), maxTops(idTotal, UNDEF_INT);
        // ageIndices maps an id position to its surface position, UNDEF_INT until the id gets a
        // surface.
        ageIndices.resize(idTotal, UNDEF_INT);
        if (!stratSort(status, idTotal, n, tol, intervalIds, topLayers, intervalWells, ids, meanTops, minTops, maxTops))
            return false;

        // Surfaces of the ids.
        const size_t wells = wellList.size();
        std::vector<int> wellOf(n);
        // An interval whose well is not in wellList gets -1, and the unnamed-surface steps below
        // skip it.
        for (int t = 0; t < n; ++t) wellOf[t] = faciesPositionOf(wellList, intervalWells[t]);
        table = FaciesSurfaceTable(wells, idTotal);
        // positionIds follows the surface positions through the merges while ids keeps the sorted
        // order.
        std::vector<int> positionIds(ids.begin(), ids.end());
        // Each well's first interval with a given id sets that id's surface in the well and is
        // then marked used.
        for (size_t w = 0; w < wells; ++w)
            for (int s = 0; s < idTotal; ++s)
                for (int t = 0; t < n; ++t)
                    if (wellOf[t] == int(w) && intervalIds[t] == ids[s]) {
                        table.set(w, s, topLayers[t], intervals[t].getTopCenter());
                        ageIndices[s] = s;
                        intervalIds[t] = UNDEF_INT;
                        break;
                    }

        // Missing layers: the well's interval nearest to the id's mean top.
        for (size_t w = 0; w < wells; ++w)
            for (int s = 0; s < idTotal; ++s) {
                // A well without an interval of id s gets a layer between its surfaces above and
                // below.
                if (isIntDef(table.k[w][s])) continue;
                // lower is the layer already set for the surface above (0 for the first); upper is
                // the next defined layer below, or the zone's last layer if there is none.
                const int lower = s > 0 ? table.k[w][s - 1] : 0;
                int upper = lastLayer;
                for (int later = s + 1; later < idTotal; ++later)
                    if (isIntDef(table.k[w][later])) {
                        upper = table.k[w][later];
                        break;
                    }
                // The rounded mean top, clamped into that range: mean 12.4 with range 10 to 20
                // gives 12.
                int m = math::round(meanTops[s]);
                if (m < lower) m = lower;
                if (m > upper) m = upper;
                int nearest = -1;
                bool found = false;
                for (int t = 0; t < n; ++t) {
                    if (wellOf[t] != int(w)) continue;
                    // nearest is the well's interval with the top closest to the clamped mean,
                    // whatever its id.
                    if (nearest < 0 || std::abs(m - topLayers[t]) < std::abs(m - topLayers[nearest])) nearest = t;
                    // found needs an unused interval without id in the range, at most tol layers
                    // shallower than the id's deepest top and deeper than its shallowest; tops 10
                    // to 12 with tol 3 allow 9 to 13.
                    if (intervalIds[t] == 0 && lower <= topLayers[t] && topLayers[t] <= upper &&
                        int64_t(maxTops[s]) - tol <= topLayers[t] && topLayers[t] <= int64_t(minTops[s]) + tol)
                        found = true;
                }
                // With such an interval the surface takes the nearest interval's top, otherwise
                // the clamped mean; either way the column comes from the nearest interval.
                table.k[w][s] = found && nearest >= 0 ? topLayers[nearest] : m;
                if (nearest >= 0) table.setColumn(w, s, intervals[nearest].getTopCenter());
            }

        // Merging of surfaces that coincide in every well.
        std::vector<int> merged;
        // When two surfaces share the layer in every well, the id of the upper one is removed. An
        // id listed twice is not found the second time and is skipped.
        for (int a = 0; a < idTotal; ++a)
            for (int b = a + 1; b < idTotal; ++b) {
                bool equal = true;
                for (size_t w = 0; w < wells && equal; ++w) equal = table.k[w][a] == table.k[w][b];
                if (equal) merged.push_back(positionIds[a]);
            }
        for (int id : merged) {
            const auto found = std::find(positionIds.begin(), positionIds.end(), id);
            if (found == positionIds.end()) continue;
            const int x = static_cast<int>(found - positionIds.begin());
            table.erase(x);
            positionIds.erase(found);
            // Age indices above the removed position move down one.
            for (int& index : ageIndices)
                if (isIntDef(index) && index > x) --index;
            --idTotal;
        }

        // Surfaces of the intervals without id, gap by gap from the top.
        const int mergedCount = idTotal;
        // p is the surface above the current gap (-1 for the zone top), and c is where new
        // surfaces go. There is a gap above every surface and one below the last.
        int p = -1, c = 0;
        for (int gap = 0; gap <= mergedCount && wells > 0; ++gap) {
            for (;;) {
                int best = -1;
                // Picks the shallowest unused interval without id whose top lies between its
                // well's surfaces around the gap.
                for (int t = 0; t < n; ++t) {
                    if (intervalIds[t] != 0 || wellOf[t] < 0) continue;
                    const size_t w = wellOf[t];
                    const int lower = p < 0 ? 0 : table.k[w][p];
                    const int upper = c < table.length() ? table.k[w][c] : lastLayer;
                    if (topLayers[t] < lower || topLayers[t] > upper) continue;
                    if (best < 0 || topLayers[t] < topLayers[best]) best = t;
                }
                if (best < 0) break;
                const size_t bestWell = wellOf[best];
                // The new surface opens at c, pushing the surface that closes the gap one position
                // down.
                table.insertUnset(c);
                table.set(bestWell, c, topLayers[best], intervals[best].getTopCenter());
                intervalIds[best] = UNDEF_INT;
                // Other wells' unused intervals without id join when they fit their own gap and
                // lie at most tol layers below the picked top, and each well keeps its shallowest.
                // With tol 2, picked top 14 and tops 15 then 13 in one well, that well ends with
                // 13.
                for (int t = 0; t < n; ++t) {
                    if (t == best || intervalIds[t] != 0 || wellOf[t] < 0 || size_t(wellOf[t]) == bestWell) continue;
                    const size_t w = wellOf[t];
                    const int lower = p < 0 ? 0 : table.k[w][p];
                    const int upper = c + 1 < mergedCount ? table.k[w][c + 1] : lastLayer;
                    if (topLayers[t] < lower || topLayers[t] > upper) continue;
                    if (int64_t(topLayers[t]) - table.k[bestWell][c] > tol) continue;
                    if (!isIntDef(table.k[w][c]) || table.k[w][c] >= topLayers[t]) {
                        table.set(w, c, topLayers[t], intervals[t].getTopCenter());
                        intervalIds[t] = UNDEF_INT;
                    }
                }
                // Age indices at or after c move with the surfaces pushed down.
                for (int& index : ageIndices)
                    if (isIntDef(index) && index >= c) ++index;
                // Wells still without a layer take the picked layer, clamped between their
                // neighbouring surfaces, and the column of their nearest interval.
                for (size_t w = 0; w < wells; ++w) {
                    if (isIntDef(table.k[w][c])) continue;
                    const int lo = c > 0 ? table.k[w][c - 1] : 0;
                    const int hi = c < table.length() - 1 ? table.k[w][c + 1] : lo;
                    int layer = table.k[bestWell][c];
                    if (layer < lo) layer = lo;
                    if (layer > hi) layer = hi;
                    table.k[w][c] = layer;
                    int nearest = -1;
                    for (int t = 0; t < n; ++t)
                        if (wellOf[t] == int(w) &&
                            (nearest < 0 || std::abs(layer - topLayers[t]) < std::abs(layer - topLayers[nearest])))
                            nearest = t;
                    if (nearest >= 0) table.setColumn(w, c, intervals[nearest].getTopCenter());
                }
                ++c;
            }
            // After the gap's new surfaces, c stands on the surface that closed the gap; it
            // becomes the upper bound and c moves past it.
            p = c;
            c = c + 1;
        }

        // Duplicate surfaces, removed from the highest position down.
        const int length = table.length();
        std::vector<int> duplicates;
        // Neighbouring surfaces equal in layer and column in every well are duplicates.
        for (int s = 1; s < length; ++s) {
            bool same = true;
            for (size_t w = 0; w < wells && same; ++w)
                same = table.k[w][s] == table.k[w][s - 1] && table.i[w][s] == table.i[w][s - 1] &&
                       table.j[w][s] == table.j[w][s - 1];
            if (same) duplicates.push_back(s);
        }
        // Erased from the highest position down so earlier positions stay valid; an age index on
        // an erased surface moves to its identical neighbour above.
        for (auto it = duplicates.rbegin(); it != duplicates.rend(); ++it) {
            table.erase(*it);
            for (int& index : ageIndices)
                if (isIntDef(index) && index >= *it) --index;
        }
        surfaces = table.length();

        // Surface-major with one point per well, so makeSurfaces can cut the list into equal runs.
        // Coordinates are column indices and the layer.
        for (int s = 0; s < surfaces; ++s)
            for (size_t w = 0; w < wells; ++w)
                if (points) points->push_back(Vertex3(table.i[w][s], table.j[w][s], table.k[w][s]));
        ages.assign(surfaces, 0.0f);
        for (int s = 0; s < surfaces; ++s) {
            float sum = 0.0f;
            for (size_t w = 0; w < wells; ++w) sum += static_cast<float>(table.k[w][s]);
            // Layers 10 and 13 in two wells give age 11.5.
            ages[s] = sum / static_cast<float>(wells);
        }
    }

    // Interval ages.
    intervalAges.clear();
    const size_t wells = table.k.size();
    for (int t = 0; t < n; ++t) {
        // The top of the interval's box, the layer the surfaces were built from.
        const int top = intervals[t].getTopCenter().k;
        float age = static_cast<float>(top);
        if (surfaces > 0 && wells > 0) {
            const int w = faciesPositionOf(wellList, intervalWells[t]);
            // The first surface at this layer in the interval's well gives the age. An interval
            // that had an id takes its id's surface age instead when that age index is valid.
            for (int s = 0; w >= 0 && s < surfaces; ++s) {
                if (table.k[w][s] != top) continue;
                age = ages[s];
                const int id = initialIds[t];
                if (tol >= 1 && id > 0 && isIntDef(id) && !ageIndices.empty()) {
                    const int m = faciesPositionOf(ids, id);
                    if (m >= 0 && m < int(ageIndices.size()) && ageIndices[m] >= 0 && ageIndices[m] < surfaces)
                        age = ages[ageIndices[m]];
                }
                break;
            }
        }
        intervalAges.push_back(age);
    }
    return true;
}

// Kriges each surface's well points into layer s of a new age grid over the pillar grid's nodes,
// one estimate per zone column; ages only supply the surface count. It returns true in every case.
// No grid is created when there are no ages, no points, no pillar grid or fewer points than ages.
bool FaciesObjectAlg::makeSurfaces(const FaciesBodyStyle*, const FaciesHelper& helper, FaciesStatus&,
                                   const FaciesIntervals&, Points3* points, FloatVector& ages) {
    if (ages.empty() || !points || points->getSize() == 0) return true;
    const PillarGrid2* pillarGrid = getPillarGrid();
    if (!pillarGrid) return true;
    const Index3 nodes = pillarGrid->getNode3Size();
    const int ageCount = static_cast<int>(ages.size());
    // tagSurfaces writes the same number of points for every surface, so 6 points and 3 ages give
    // 2 per surface.
    const int m = points->getSize() / ageCount;
    if (m < 1) return true;
    ageGrid_ = RegValGrid3::create(Index3(nodes.i, nodes.j, ageCount + 1),
                                   Window3(Vertex3(0.0, 0.0, 0.0), Vertex3(1.0, 1.0, 1.0)), Angle());
    if (!ageGrid_) return true;
    // The range grows with the area per point: 100 by 80 nodes and 2 points give about 31.6.
    const float range = 0.5f * std::sqrt(static_cast<float>(nodes.i * nodes.j) / static_cast<float>(m));
    // One row and column beyond the points; the estimated column goes at index m.
    const int size = m + 1;
    std::vector<double> x(size), y(size), v(size), rhs(size);
    std::vector<double> matrixValues(size_t(size) * size);
    std::vector<double*> matrix(size);
    // Row pointers into one contiguous buffer, the form buildKrigA and recordGaussJ take.
    for (int r = 0; r < size; ++r) matrix[r] = matrixValues.data() + size_t(r) * size;
    for (int s = 0; s < ageCount; ++s) {
        double mean = 0.0;
        for (int q = 0; q < m; ++q) {
            x[q] = points->getAt(Points3::ATTR_X, s * m + q);
            y[q] = points->getAt(Points3::ATTR_Y, s * m + q);
            v[q] = points->getAt(Points3::ATTR_Z, s * m + q);
            mean += v[q];
        }
        // The mean is also the fallback estimate.
        mean /= m;
        fluvial::AdaptiveChannel::buildKrigA(range, range, 0.0, m, x.data(), y.data(), matrix.data(), 0);
        // The system is the same for every column of a surface: eliminate once, replay per right-hand side.
        const fluvial::AdaptiveChannel::GaussJRecord elimination =
            fluvial::AdaptiveChannel::recordGaussJ(matrix.data(), size);
        // Only columns inside the zone's cell limit are estimated, at the same i and j of the
        // grid.
        for (int i = helper.cellLimit.lo.i; i <= helper.cellLimit.hi.i; ++i) {
            for (int j = helper.cellLimit.lo.j; j <= helper.cellLimit.hi.j; ++j) {
                x[m] = i;
                y[m] = j;
                fluvial::AdaptiveChannel::buildKrigB(range, range, 0.0, m, x.data(), y.data(), rhs.data(), 0);
                const int result = fluvial::AdaptiveChannel::replayGaussJ(elimination, rhs.data());
                // A non-zero replay result falls back to the surface's mean.
                const double estimate =
                    result != 0 ? mean : fluvial::AdaptiveChannel::getEstim(m, rhs.data(), v.data());
                ageGrid_->setValueAt(Index3(i, j, s), estimate);
            }
        }
    }
    return true;
}

// Maps an age to a layer at a column by linear interpolation between the surfaces' kriged layers,
// starting from layer 0 at age 0. The ages are walked in order, so they must ascend. Past the last
// surface the layer grows one per unit of age, and without a grid the result is the rounded age.
// With ages 10 and 20 and layers 12 and 25, age 16 gives 12 + 6 * 13 / 10 = 19.8, so 20.
int FaciesObjectAlg::kFromAge(const Index3& cell, float age, FloatVector& ages, const RegValGrid3* grid) {
    if (!grid) return math::round(age);
    double prevK = 0.0, prevAge = 0.0;
    for (size_t s = 0; s < ages.size(); ++s) {
        const double kS = grid->getValueAt(Index3(cell.i, cell.j, static_cast<int>(s)));
        const double ageS = ages[s];
        if (age <= ageS) {
            // Equal ages would divide by zero, so the earlier layer is used.
            const double layer = ageS == prevAge ? prevK : prevK + (age - prevAge) * (kS - prevK) / (ageS - prevAge);
            return math::round(layer);
        }
        prevK = kS;
        prevAge = ageS;
    }
    return math::round(prevK + (age - prevAge));
}

// Inverse of kFromAge: with the same surfaces, layer 18 gives 10 + 6 * 10 / 13, about 14.6. Past
// the last surface the age grows one per layer, and without a grid the age is the layer.
float FaciesObjectAlg::ageFromK(const Index3& cell, FloatVector& ages, const RegValGrid3* grid) {
    if (!grid) return static_cast<float>(cell.k);
    double prevK = 0.0, prevAge = 0.0;
    for (size_t s = 0; s < ages.size(); ++s) {
        const double kS = grid->getValueAt(Index3(cell.i, cell.j, static_cast<int>(s)));
        const double ageS = ages[s];
        if (cell.k <= kS)
            return static_cast<float>(kS == prevK ? prevAge
                                                  : prevAge + (cell.k - prevK) * (ageS - prevAge) / (kS - prevK));
        prevK = kS;
        prevAge = ageS;
    }
    return static_cast<float>(cell.k - prevK + prevAge);
}

// ---- the object modelling driver ----

namespace {

// Registered at static initialisation, so the registry can create this algorithm for
// INTERP_OBJECT.
shared::Ptr<BasePropModAlg> createFaciesObjectAlg() { return FaciesObjectAlg::create(); }
const PropModAlgRegistry::Registrar registerFaciesObjects(geoEnums::INTERP_OBJECT, &createFaciesObjectAlg);

// The insertion type that runs in test mode; like every type other than 0 and 1, it skips the
// in-well phase.
constexpr int kObjectTestInsertion = 3;
// Attempt budgets for the outside-well phase: each success grows a plain or channel budget by 10
// until it reaches the ceiling, while adaptive channels keep 1000.
constexpr int kPlainBudget = 60000;
constexpr int kChannelBudget = 20000;
constexpr int kAdaptiveBudget = 1000;
constexpr int kBudgetCeiling = 300000;

// Progress level of one execute, popped on every way out.
struct FaciesProgressLevel {
    FaciesProgressLevel() { ms::pushProgress(); }
    ~FaciesProgressLevel() { ms::popProgress(); }
    FaciesProgressLevel(const FaciesProgressLevel&) = delete;
    FaciesProgressLevel& operator=(const FaciesProgressLevel&) = delete;
};

bool isChannelShape(geoEnums::BodyShape shape) {
    return shape == geoEnums::BODY_CHANNEL || shape == geoEnums::BODY_ADAPTIVE_CHANNEL;
}

// A replacement table entry; a code the 256 entries do not hold reads as a code no list names.
bool faciesTableAt(const BoolVector* table, int code, bool unlisted) {
    // The table must not be null.
    if (code < 0 || code >= static_cast<int>(table->size())) return unlisted;
    return bool((*table)[static_cast<size_t>(code)]);
}

// In test mode (passed as all), or with replace-all or replace-not-listed, codes outside the table
// are replaceable.
bool faciesUnlistedReplaceable(const FaciesBodyStyle* style, bool all) {
    const int type = style->getReplaceType();
    return all || type == FaciesBodyStyle::REPLACE_ALL || type == FaciesBodyStyle::REPLACE_NOT_LISTED;
}

// True in test mode or when the style does not replace the background.
bool faciesUnlistedBackground(const FaciesBodyStyle* style, bool all) { return all || !style->replaceBg(); }

// The background code a body tests at a cell: the background property's, else the cell's own, else the
// background constant.
int faciesBackgroundAt(const FaciesHelper& helper, int n, int code) {
    // n is a linear cell index, and code is the cell's current facies code.
    if (helper.backgroundProperty) return helper.backgroundProperty->getIntAt(n);
    return isIntDef(code) ? code : helper.backgroundCode;
}

int faciesLinearIndex(const Index3& size, const Index3& c) {
    // i runs fastest, then j, then k, with 64-bit products before the cast; size 10 by 20 and cell
    // (3, 4, 2) give (20 * 2 + 4) * 10 + 3 = 443.
    return static_cast<int>((int64_t(size.j) * c.k + c.j) * size.i + c.i);
}

Index3 faciesRounded3(double x, double y, double z) { return Index3(math::round(x), math::round(y), math::round(z)); }

}  // namespace

// Runs the object modelling for every used body style in order, each style writing into the output
// the earlier styles wrote. It returns false on cancellation, the error call's result on a setup
// failure, and otherwise the background assignment's result.
bool FaciesObjectAlg::execute(const Interpolate3Style& settings) {
    // Pushed for the whole call and popped on every return.
    FaciesProgressLevel level;
    restoreUpscaledCells(settings);
    const shared::Ptr<DefGrid3> upscaledMask = createUpscaledGrid();
    // A separate copy, handed to the helper as its second upscale grid, so changes to it do not
    // reach upscaledMask, which assignBackGround reads at the end.
    const shared::Ptr<DefGrid3> unmatchedMask = upscaledMask ? DefGrid3::duplicate(upscaledMask.get()) : nullptr;
    const shared::Ptr<DefGrid3> bodyMask = createBodyUpscaledGrid();
    const shared::Ptr<DefGrid3> azimuthMask = createAzimuthUpscaledGrid();
    const shared::Ptr<DefGrid3> intraMask = createIntraUpscaledGrid();

    const auto& styles = settings.getBodyStyles();
    // With no styles nothing is written, not even the background.
    if (styles.empty()) return true;
    auto* output = dynamic_cast<IntProperty*>(getOutput());
    if (!output)
        return ms::error("Object modeling needs a discrete output property (for zone: " + getExtZoneName() + ")");

    // The count of defined filter cells, for the status reports.
    const int totalCells = getFilter().getNoDefCells(output);
    const bool log = settings.makeLog();
    if (log) {
        ms::messageLog("");
        ms::messageLog(getExtZoneName() + " (Object modeling)");
    }
    // Body, azimuth and intra outputs are reset outside their masks once, before any style writes.
    assignOtherOutput(settings, bodyMask.get(), azimuthMask.get(), intraMask.get());

    const DsObject& record = settings.getObject();
    const int insertionType = record.getInsertionType();
    const bool testMode = insertionType == kObjectTestInsertion;
    // Unsigned: a large seed wraps instead of overflowing.
    uint32_t seed = static_cast<uint32_t>(settings.getSeed().get());
    const Index3 cells = output->getCell3Size();
    // Shared by all styles and handed to the helper for each one.
    const shared::Ptr<DefGrid3> stampGrid = DefGrid3::create(cells);
    // Indexed by the output's linear cell index, so it has the output's cell counts.
    const shared::Ptr<DefGrid3> channelMask = DefGrid3::create(cells);
    FaciesHelper helper(getPillarGrid(), getFilter());
    // The body counter runs on across styles, so body numbers do not restart per style.
    int bodyCounter = 1;

    const int count = static_cast<int>(styles.size());
    for (int j = 0; j < count; ++j) {
        // Each style shifts the seed: j 0 adds 0, j 1 adds 1 * (-2), which wraps to a subtraction
        // of 2, and j 2 adds 18.
        seed += static_cast<uint32_t>(j) * static_cast<uint32_t>(11 * j - 13);
        if (!ms::progress(j, count)) return false;
        const FaciesBodyStyle* style = styles[j];
        // Skipped styles have already received their seed shift.
        if (!style || !style->useBody()) continue;
        // The object lives for this style only.
        const std::unique_ptr<FaciesObject> object(style->createFaciesObject());
        if (!object) continue;
        const geoEnums::BodyShape shape = style->getBodyShape();

        // initHelper starts by clearing the helper.
        initHelper(helper, style, channelMask.get(), testMode);
        // In test mode the helper gets none of the upscale grids.
        if (!testMode) {
            helper.setUpscaleGrid(upscaledMask.get(), true);
            helper.setUpscaleGrid(unmatchedMask.get(), false);
            helper.setUpscaledBodyGrid(bodyMask.get());
            helper.setUpscaledAzimuthGrid(azimuthMask.get());
            helper.setUpscaledIntraGrid(intraMask.get());
        }
        shared::Ptr<RegValGrid2> flowDirection;
        // flowDirection keeps the grid alive for this style; the helper holds only a raw pointer
        // to it.
        if (!makeFlowDirectionGrid(flowDirection, style, helper))
            return ms::error(
                "Can not use the flowlines, check the hints in the dialog (for zone: " + getExtZoneName() + ")", false);

        BoolVector replaceable, replaceableBackground;
        style->findReplacementArray(replaceable, testMode);
        // The helper keeps raw pointers to these locals, valid for this iteration only.
        helper.replaceable = &replaceable;
        helper.stampGrid = stampGrid.get();
        // Background tables apply only to non-channel bodies whose style replaces the background.
        if (!isChannelShape(shape) && style->replaceBg()) {
            if (record.getBgType() == mathEnums::INPUT_PROPERTY) helper.backgroundProperty = record.getBgProperty();
            style->findReplacementBgArray(replaceableBackground, testMode);
            helper.replaceableBackground = &replaceableBackground;
        }
        // The background constant is set for every shape.
        if (record.getBgType() == mathEnums::INPUT_CONSTANT) helper.backgroundCode = record.getBgConstant();

        FaciesStatus status;
        helper.status = &status;
        // Each style gets a fresh status.
        status.initialize(style, getUpscaled(), totalCells, testMode, log);

        if (!checkFlowLinesLength(style, helper))
            return ms::error(
                "Flowlines may be too short to ensure that channels will be generated (for zone: " + getExtZoneName() +
                    ")\nExtend the flowlines beyond their current terminations (even if they are "
                    "outside the grid)",
                false);

        Property* bodyProperty = record.getBodyProperty();
        // When a body code is set, the body output is written only if this style uses that code.
        if (record.useBody() && (!record.useBodyCode() || style->useFaciesCode(record.getBodyCode()))) {
            helper.bodyIntProperty = dynamic_cast<IntProperty*>(bodyProperty);
            helper.bodyFloatProperty = dynamic_cast<FloatProperty*>(bodyProperty);
            if (record.useBodyCode()) helper.bodyCode = record.getBodyCode();
            status.setIndexInBodyProperty(&bodyCounter);
        }
        // The same property serves as the read-only body-in input.
        if (style->useBodyIn()) helper.bodyInProperty = dynamic_cast<const IntProperty*>(bodyProperty);
        if (record.useAzimuth()) helper.azimuthProperty = record.getAzimuthProperty();
        if (record.useIntra()) {
            helper.intraProperty = record.getIntraProperty();
            // Intra types 0 and 1 measure from the top.
            helper.intraFromTop = record.getIntraType() == 0 || record.getIntraType() == 1;
            helper.intraSimbox = record.useIntraSimbox();
            helper.intraRelative = record.useIntraRelative();
        }
        if (log) {
            ms::messageLog("");
            ms::messageLog(style->getRealBodyName() + ":");
        }

        const auto warnProbability = [log](const CString& text) {
            ms::warning(text, false);
            if (log) ms::warningLog(text);
        };
        const CString goesOn = "\nThe algorithm will attempt to continue running.";
        // A volume probability property takes the place of the vertical and areal checks.
        if (style->useProbProperty() && style->getProbProperty()) {
            if (!helper.checkProbabilityRangeVolume(style->getProbProperty()))
                warnProbability("WARNING: Volume probability property has values out of 0-1 range" + goesOn);
        } else {
            if (style->useProbFunction() && style->getProbFunction() && !helper.checkProbabilityRangeVertical())
                warnProbability("WARNING: Vertical probability curve has values out of 0-1 range" + goesOn);
            if (style->useProbSurface() && !helper.checkProbabilityRangeSurface(style->getProbSurface()))
                warnProbability("WARNING: Areal probability surface has values out of 0-1 range" + goesOn);
        }

        FaciesIntervals intervals;
        FloatVector ages, intervalAges;
        // Ages, intervals and the age grid start empty for each style.
        releaseAgeGrid();
        helper.initMaxLayerProb(style->getProbProperty());
        // seedValue is passed by reference to both adaptive phases, so they share it.
        int seedValue = static_cast<int>(seed);

        // Types 0 and 1 condition on wells first; test mode and other types skip that phase.
        if (insertionType == 0 || insertionType == 1) {
            // Each phase builds its own seed setter from the same seed.
            const RandomSeedSetter seedSetter(seed);
            if (!ms::progressWorking()) return false;
            // An error already set is reported instead of inserting.
            if (!status.isStop()) {
                if (status.getStratigraphyError())
                    status.errStratigraphy();
                else if (status.getModelingError())
                    status.errModeling();
                else if (shape == geoEnums::BODY_CHANNEL)
                    insertChannelsInWells(style, helper, status);
                else if (shape == geoEnums::BODY_ADAPTIVE_CHANNEL)
                    insertAdaptiveChannelsInWells(style, helper, status, seedValue, intervals, ages, intervalAges,
                                                  bodyCounter);
                else
                    insertObjectsInWells(style, helper, status, object.get());
            }
            if (ms::isCancelRequested()) return false;
            if (log) status.writeUpscaledStatus(style, getUpscaled(), unmatchedMask.get());
        }

        // Every type except 1 draws bodies outside the wells.
        if (insertionType != 1) {
            status.writeInsertingOutside();
            const RandomSeedSetter seedSetter(seed);
            int budget = kPlainBudget, growth = 10;
            if (shape == geoEnums::BODY_CHANNEL) budget = kChannelBudget;
            // Adaptive channels keep a fixed budget of 1000.
            if (shape == geoEnums::BODY_ADAPTIVE_CHANNEL) budget = kAdaptiveBudget, growth = 0;
            for (int attempt = 0; attempt < budget; ++attempt) {
                if (ms::isCancelRequested()) return false;
                // Progress is reported every 100 attempts, and a false answer cancels.
                if (attempt % 100 == 0 && !ms::progressWorking()) return false;
                if (status.isStop()) break;
                if (status.getStratigraphyError()) {
                    status.errStratigraphy();
                    break;
                }
                if (status.getModelingError()) {
                    status.errModeling();
                    break;
                }
                bool inserted = false;
                if (shape == geoEnums::BODY_CHANNEL)
                    inserted = insertChannelOutsideWells(style, helper, status);
                else if (shape == geoEnums::BODY_ADAPTIVE_CHANNEL)
                    inserted = insertAdaptiveChannelOutsideWells(style, helper, status, seedValue, intervals, ages);
                else
                    inserted = insertObjectOutsideWells(style, helper, status, object.get());
                // A failed attempt counts as an ejected body; a success extends the budget until
                // the ceiling.
                if (!inserted)
                    status.incNoBodiesEjected();
                else if (budget < kBudgetCeiling)
                    budget += growth;
            }
        }
        if (log) status.writeEndLog(style);
        // The tables, the status and the flow-direction grid end with this style.
        helper.clear();
    }
    // After all styles, the cells still undefined get their conditioning or background codes.
    return assignBackGround(&settings, upscaledMask.get());
}

// Resets the helper and fills it for one style: grid geometry, zone window, output and filter,
// channel settings and the vertical probability trend.
void FaciesObjectAlg::initHelper(FaciesHelper& helper, const FaciesBodyStyle* style, DefGrid3* channelMask,
                                 bool testMode) const {
    helper.clear();
    const PillarGrid2* grid = getPillarGrid();
    // kLast below kFirst marks an empty layer range, which leaves dz and the cell limit undefined.
    int ni = 0, nj = 0, kFirst = 0, kLast = -1;
    findCellLimit(&ni, &nj, &kFirst, &kLast, nullptr);
    const Vertex2 inc = grid ? grid->getAverageXYInc() : Vertex2();
    const double dz = grid && kLast >= kFirst ? grid->calculateAverageZinc(kFirst, kLast + 1) : UNDEF_DOUBLE;
    helper.cellSize = Vertex3(inc.x, inc.y, dz);
    helper.meanCellSize = (inc.x + inc.y) / 2.0;
    const Property* output = getOutput();
    const Index3 counts = output ? output->getCell3Size() : Index3(0, 0, 0);
    // The grid diagonal is measured in cells, from the output's cell counts.
    helper.gridDiagonal = Vertex3(counts.i, counts.j, counts.k).getLength2(false);
    helper.cellDiagonal = helper.cellSize.getLength2(false);
    helper.cellCenters = getCellCenters();
    // Stays undefined unless the window has columns and layers.
    helper.cellLimit = Windex3::undef();
    if (ni > 0 && nj > 0 && kLast >= kFirst) {
        helper.cellLimit.lo = Index3(0, 0, kFirst);
        helper.cellLimit.hi = Index3(ni - 1, nj - 1, kLast);
    }
    const Angle rotation = grid ? grid->getTrendAngle() : Angle::null();
    // An undefined trend angle counts as no rotation.
    helper.gridRotation = rotation.isDef() ? rotation : Angle::null();
    helper.filter = getFilter();
    helper.closestCellCenters = getClosestCellCenters();
    helper.faciesProperty = dynamic_cast<IntProperty*>(getOutput());
    // Ages belong to the bodies of one style.
    if (helper.ageProperty)
        for (int n = 0, total = helper.ageProperty->getNoCells(); n < total; ++n)
            helper.ageProperty->setFloatAt(n, UNDEF_FLOAT);

    helper.faciesCode = style->getFaciesCode();
    helper.leveeWidthRelative = style->isLeveeWidthRel();
    helper.thicknessRelative = style->isThicknessRel();
    helper.testMode = testMode;
    // Channel styles reset the shared channel mask; facies slots 1 and 2 hold the levee and
    // crevasse codes.
    if (isChannelShape(style->getBodyShape()) && channelMask) {
        channelMask->setAllCellDefs(false);
        helper.channelCells = channelMask;
        helper.useLevee = style->getFaciesUseAt(1);
        helper.useCrevasse = style->getFaciesUseAt(2);
        helper.leveeCode = helper.crevasseCode = UNDEF_INT;
        // Erosion is only set together with a levee.
        helper.erodeChannels = false;
        if (helper.useLevee) {
            helper.leveeCode = style->getFaciesCodeAt(1);
            helper.erodeChannels = style->erodeChannels();
        }
        if (helper.useCrevasse) helper.crevasseCode = style->getFaciesCodeAt(2);
    }

    // The facies code as text, used only in the warnings.
    const CString code = str::get(helper.faciesCode, 0);
    // The vertical trend comes from the volume probability property first, then the data-analysis
    // curve, then the probability function; problems with the curve only warn.
    if (style->useProbProperty() && style->getProbProperty()) {
        helper.initVerticalTrendFromProperty(style->getProbProperty());
    } else if (style->useDanFunction()) {
        const DanZoneStyle* dan = style->getDanStyle();
        if (!dan) {
            ms::warning("No vertical prob. curve found in the data analysis for facies " + code + "\n" +
                            "The algorithm will continue running.",
                        false);
        } else {
            CString hint;
            if (!helper.initDanVerticalTrend(dan->getProportion(), hint)) {
                CString text = "Error in the vertical prob. curve from the data analysis for facies " + code;
                if (!hint.IsEmpty()) text += "\n\nHint:" + hint;
                ms::warning(text + "\n\nThe algorithm will continue running.", false);
            }
        }
    } else if (style->useProbFunction() && style->getProbFunction()) {
        helper.initVerticalTrend(style->getProbFunction());
    }
}

// Clears the body, azimuth and intra outputs at zone cells outside their masks, setting body to 0
// and azimuth and intra to UNDEF_FLOAT. A missing mask counts every cell as outside, and cells
// outside the filter keep their values.
void FaciesObjectAlg::assignOtherOutput(const Interpolate3Style& settings, const DefGrid3* bodyMask,
                                        const DefGrid3* azimuthMask, const DefGrid3* intraMask) const {
    const DsObject& record = settings.getObject();
    Property* body = record.getBodyProperty();
    auto* bodyInts = dynamic_cast<IntProperty*>(body);
    auto* bodyFloats = dynamic_cast<FloatProperty*>(body);
    FloatProperty* azimuth = record.getAzimuthProperty();
    FloatProperty* intra = record.getIntraProperty();
    // Nothing to clear without any of the four outputs.
    if (!bodyInts && !bodyFloats && !azimuth && !intra) return;
    const Property* output = getOutput();
    if (!output) return;
    int ni = 0, nj = 0, kFirst = 0, kLast = -1;
    findCellLimit(&ni, &nj, &kFirst, &kLast, nullptr);
    const Index3 size = output->getCell3Size();
    const PropertyFilter& filter = getFilter();
    const auto outsideMask = [](const DefGrid3* mask, int n) { return !mask || !mask->isCellDefAt(n); };
    for (int k = kFirst; k <= kLast; ++k)
        for (int j = 0; j < nj; ++j)
            for (int i = 0; i < ni; ++i) {
                const int n = faciesLinearIndex(size, Index3(i, j, k));
                if (!filter.isFilterDef(n)) continue;
                if (outsideMask(bodyMask, n)) {
                    if (bodyInts) bodyInts->setIntAt(n, 0);
                    if (bodyFloats) bodyFloats->setFloatAt(n, 0.0f);
                }
                if (azimuth && outsideMask(azimuthMask, n)) azimuth->setFloatAt(n, UNDEF_FLOAT);
                if (intra && outsideMask(intraMask, n)) intra->setFloatAt(n, UNDEF_FLOAT);
            }
}

// Gives a code to each zone cell that the filter accepts and the bodies left undefined. Upscaled
// cells get the conditioning property's code; other cells get the background property's code or
// the background constant. It returns false only without settings or without a discrete output.
bool FaciesObjectAlg::assignBackGround(const Interpolate3Style* settings, const DefGrid3* upscaledMask) const {
    if (!settings) return false;
    auto* output = dynamic_cast<IntProperty*>(getOutput());
    if (!output) return false;
    const auto* conditioning = dynamic_cast<const IntProperty*>(getOldProperty());
    const DsObject& record = settings->getObject();
    int type = record.getBgType();
    int value = UNDEF_INT;
    const IntProperty* background = nullptr;
    if (type == mathEnums::INPUT_CONSTANT) value = record.getBgConstant();
    if (type == mathEnums::INPUT_PROPERTY) {
        background = record.getBgProperty();
        // A property type without a property falls through to the constant test, which finds
        // UNDEF_INT and writes nothing.
        if (!background) type = mathEnums::INPUT_UNDEFINED;
    }
    int ni = 0, nj = 0, kFirst = 0, kLast = -1;
    findCellLimit(&ni, &nj, &kFirst, &kLast, nullptr);
    const Index3 size = output->getCell3Size();
    const PropertyFilter& filter = getFilter();
    for (int k = kFirst; k <= kLast; ++k)
        for (int j = 0; j < nj; ++j)
            for (int i = 0; i < ni; ++i) {
                const int n = faciesLinearIndex(size, Index3(i, j, k));
                if (!filter.isFilterDef(n) || isIntDef(output->getIntAt(n))) continue;
                // Upscaled cells never take the background, even when there is no conditioning
                // property.
                if (upscaledMask && upscaledMask->isCellDefAt(n)) {
                    if (conditioning) output->setIntAt(n, conditioning->getIntAt(n));
                } else if (type == mathEnums::INPUT_PROPERTY) {
                    output->setIntAt(n, background->getIntAt(n));
                } else if (isIntDef(value)) {
                    output->setIntAt(n, value);
                }
            }
    return true;
}

// Builds a node grid of flow directions from the style's flow lines and hands it to the helper. It
// returns true with no grid when flow lines are not used. It returns false when the cell centres,
// the between-lines grid or the matrix is missing.
bool FaciesObjectAlg::makeFlowDirectionGrid(shared::Ptr<RegValGrid2>& grid, const FaciesBodyStyle* style,
                                            FaciesHelper& helper) const {
    grid = nullptr;
    const Polygons3* lines = style->getFlowLines();
    if (!style->useFlowLines() || !lines) return true;
    const ValGrid2* centres = helper.cellCenters;
    if (!centres) return false;
    Vertex2 source;
    // Without valid source points the source stays a default Vertex2.
    if (style->isSourcePointsOk()) {
        const Window3 box = style->getSourcePoints()->getLimit();
        source = Vertex2((box.lo.x + box.hi.x) / 2.0, (box.lo.y + box.hi.y) / 2.0);
    }
    const Index2 nodes = centres->getNodeCounts();
    const Window3 extent = centres->getLimit();
    const Window2 window(Vertex2(extent.lo.x, extent.lo.y), Vertex2(extent.hi.x, extent.hi.y));
    // The between-lines grid has twice the cell-centre grid's node counts on each axis.
    const shared::Ptr<ValGrid2> between =
        ValGrid2::createBetweenPolygons(Index2(nodes.i * 2, nodes.j * 2), window, *lines, source);
    if (!between) return false;
    grid = RegValGrid2::createMatrix(nodes);
    if (!grid) return false;
    // Nodes start with the centres' definitions, and below, a node without a defined line angle
    // becomes undefined.
    grid->assignNodeDefs(*centres);
    for (AllNodeItr it(*grid, false, false); it.more(); it.next()) {
        const Index2& node = it.getNode();
        if (!centres->isNodeDefAt(node)) continue;
        const double a = between->getGridLineAngle(centres->getNodePosition(node), 0);
        if (isDef(a)) {
            grid->setNodeDefAt(node, true);
            // Stored as 90 minus the angle in degrees: π/6 radians (30°) becomes 60.
            grid->setValueAt(node, 90.0 - Angle::radToDeg(a));
        } else {
            grid->setNodeDefAt(node, false);
        }
    }
    // The caller owns the grid, so the helper's pointer is valid only while it lives.
    helper.flowDirection = grid.get();
    return true;
}

// Checks the end points of the first two flow lines against the grid's extent. It returns false
// only when some end lies strictly inside along one axis and some end, possibly another, along the
// other. It passes without flow lines and fails without cell centres.
bool FaciesObjectAlg::checkFlowLinesLength(const FaciesBodyStyle* style, const FaciesHelper& helper) const {
    const Polygons3* lines = style->getFlowLines();
    if (!style->useFlowLines() || !lines || lines->getSize() == 0) return true;
    if (!helper.cellCenters) return false;
    // The end points of the non-empty lines among the first two.
    std::vector<Vertex2> ends;
    for (int p = 0; p < std::min(lines->getSize(), 2); ++p) {
        const shared::Ptr<Polygon3> line = lines->getAt(p);
        if (!line || line->getSize() == 0) continue;
        for (const Vertex3& e : {line->getAt(0), line->getAt(line->getSize() - 1)}) ends.emplace_back(e.x, e.y);
    }
    const Index2 nodes = helper.cellCenters->getNodeCounts();
    // The axes run from cell (0, 0) to the last cell along j (u) and along i (v), in world
    // positions.
    const Vertex2 o = helper.getCellPosition2(Index2(0, 0));
    const Vertex2 a = helper.getCellPosition2(Index2(0, nodes.j - 1));
    const Vertex2 c = helper.getCellPosition2(Index2(nodes.i - 1, 0));
    const float ux = float(a.x - o.x), uy = float(a.y - o.y), vx = float(c.x - o.x), vy = float(c.y - o.y);
    const float uu = ux * ux + uy * uy, vv = vx * vx + vy * vy;
    bool sInside = false, tInside = false;
    for (const Vertex2& e : ends) {
        const float dx = float(e.x - o.x), dy = float(e.y - o.y);
        // A degenerate axis, of a single cell, never counts as inside.
        if (uu > 0.0f) {
            // s is the end's projection on u as a fraction of its length: 0 at the first cell, 1
            // at the last, and 0.5 halfway counts as inside.
            const float s = (dx * ux + dy * uy) / uu;
            sInside = sInside || (s > 0.0f && s < 1.0f);
        }
        if (vv > 0.0f) {
            const float t = (dx * vx + dy * vy) / vv;
            tInside = tInside || (t > 0.0f && t < 1.0f);
        }
    }
    return !(sInside && tInside);
}

// ---- bodies ----

bool FaciesObjectAlg::insertBody(const FaciesBodyStyle* style, const FaciesHelper& helper, FaciesStatus&,
                                 const Index3& anchor, const Index3& stampCell, const Windex3& stampLimit, bool inWells,
                                 double azimuth) const {
    // Tests the stamp against the output, then writes it. initNewBody runs before the checks, so
    // it also runs for rejected bodies. Undefined limits or cells, a missing output or a missing
    // stamp grid reject the body.
    helper.initNewBody();
    if (!stampLimit.isDefined() || !stampLimit.lo.isDef() || !stampLimit.hi.isDef() || !anchor.isDef() ||
        !stampCell.isDef() || !helper.faciesProperty || !helper.stampGrid)
        return false;
    // The shift from stamp to output cells that puts stampCell on anchor: anchor (10, 5, 3) and
    // stampCell (2, 2, 0) give (8, 3, 3).
    const Index3 o(anchor.i - stampCell.i, anchor.j - stampCell.j, anchor.k - stampCell.k);
    const auto shifted = [&o](const Index3& c) { return Index3(c.i + o.i, c.j + o.j, c.k + o.k); };
    const auto back = [&o](const Index3& c) { return Index3(c.i - o.i, c.j - o.j, c.k - o.k); };
    Windex3 target;
    target.lo = shifted(stampLimit.lo);
    target.hi = shifted(stampLimit.hi);
    // A stamp wholly outside the zone window is rejected; otherwise the loops cover only its
    // overlap, mapped back into stamp cells.
    if (!boxesOverlap(target, helper.cellLimit)) return false;
    clampToBox(target.lo, helper.cellLimit);
    clampToBox(target.hi, helper.cellLimit);
    const Windex3 box{back(target.lo), back(target.hi)};

    const bool applyOlder = style->applyOlder();
    // Replace-all overrides insert-entire.
    const bool insertEntire = style->insertEntire() && style->getReplaceType() != FaciesBodyStyle::REPLACE_ALL;
    const BoolVector* table = helper.replaceable;
    const bool unlisted = faciesUnlistedReplaceable(style, helper.testMode);
    const int code = helper.faciesCode;
    // own tells whether the table lets the body replace its own code.
    const bool own = table && faciesTableAt(table, code, unlisted);
    // The body's age is its anchor layer.
    const int age = anchor.k;
    // Without a table, replace-listed leaves only upscaled cells and cells of the body's code as
    // candidates, and the write pass changes nothing.
    const bool skipType1 = style->getReplaceType() == FaciesBodyStyle::REPLACE_LISTED;
    const IntProperty* facies = helper.faciesProperty;
    const Index3 size = facies->getCell3Size();
    const DefGrid3* stamp = helper.stampGrid;

    // With applyOlder, a cell whose stored age is below this body's age is left alone.
    const auto isYounger = [&](int n) {
        const int cellAge = helper.getAgeAt(n);
        return applyOlder && isIntDef(cellAge) && cellAge < age;
    };
    const auto replaceableAt = [&](int n, int c) {
        // An undefined background code is replaceable.
        const int b = faciesBackgroundAt(helper, n, c);
        return !isIntDef(b) || faciesTableAt(table, b, unlisted);
    };

    // Visits the stamped cells of the box that lie in the zone's window and the filter, in one fixed order;
    // false as soon as visit(target cell, linear index) answers false.
    const auto forEachStampedCell = [&](auto&& visit) {
        for (int i = box.lo.i; i <= box.hi.i; ++i)
            for (int j = box.lo.j; j <= box.hi.j; ++j)
                for (int k = box.lo.k; k <= box.hi.k; ++k) {
                    const Index3 s(i, j, k);
                    if (!stamp->isCellInsideDef(s)) continue;
                    const Index3 t = shifted(s);
                    if (!isInsideWindow(t, helper.cellLimit)) continue;
                    const int n = faciesLinearIndex(size, t);
                    if (!helper.filter.isFilterDef(n)) continue;
                    if (!visit(t, n)) return false;
                }
        return true;
    };

    // Test pass: the body fails on a protected cell, passes when some cell may take it.
    bool passed = false;
    // The body is rejected on an upscaled cell of another defined code, or on a cell of its own
    // code outside wells when that code is not replaceable. With insert-entire, any cell the table
    // protects also rejects it.
    const bool unprotected = forEachStampedCell([&](const Index3&, int n) {
        const int c = facies->getIntAt(n);
        bool candidate = false;
        if (helper.isUpscaled(n)) {
            if (isIntDef(c) && c != code) return false;
            candidate = true;
        } else if (c == code) {
            if (!own && !inWells) return false;
            candidate = true;
        } else if (table) {
            if (replaceableAt(n, c))
                candidate = true;
            else if (insertEntire)
                return false;
        } else {
            candidate = !skipType1;
        }
        // The body passes only when at least one candidate cell is not protected by age.
        if (candidate && !isYounger(n)) passed = true;
        return true;
    });
    if (!unprotected || !passed) return false;

    // Write pass.
    const int top = box.lo.k + o.k, base = box.hi.k + o.k;
    forEachStampedCell([&](const Index3& t, int n) {
        if (isYounger(n)) return true;
        const int c = facies->getIntAt(n);
        if (table) {
            // A cell the table protects keeps its code.
            if (!replaceableAt(n, c)) {
                if (helper.unmatchedCells) helper.unmatchedCells->setCellDefAt(n, false);
                return true;
            }
        } else if (skipType1) {
            return true;
        }
        helper.setBodyAt(n, code);
        helper.setAzimuthAt(n, azimuth);
        helper.setIntraAt(t, top, base);
        helper.setAgeAt(n, age);
        // A cell that already has the code gets only the bookkeeping; changedCells counts the
        // cells whose code changes.
        if (c == code) {
            if (helper.unmatchedCells) helper.unmatchedCells->setCellDefAt(n, false);
        } else {
            helper.faciesProperty->setIntAt(n, code);
            ++helper.changedCells;
        }
        return true;
    });
    // True once the test pass succeeds, whatever the number of changed cells.
    return true;
}

// Draws one body at a start cell outside the wells and tries to stamp it; any failed check gives
// false.
bool FaciesObjectAlg::insertObjectOutsideWells(const FaciesBodyStyle* style, const FaciesHelper& helper,
                                               FaciesStatus& status, const FaciesObject* object) const {
    double marginI = 0.0, marginJ = 0.0;
    getBodyEdgeMargins(style, helper, &marginI, &marginJ);
    // The start is the test cell in test mode, otherwise a cell drawn with the body's edge
    // margins.
    const Vertex2 start = helper.testMode ? helper.getStartCellForTest() : helper.getStartCell(marginI, marginJ);
    if (!isDef(start.x) || !isDef(start.y)) return false;
    const Index2 column(math::round(start.x), math::round(start.y));
    const Vertex2 position = helper.getCellPosition2(column);
    if (!isDef(position.x) || !isDef(position.y)) return false;
    if ((style->useProbSurface() || style->useProbProperty()) &&
        !helper.isHorizontallyOk(style->getProbSurface(), style->getProbProperty(), 0, column))
        return false;
    BodyAttr attr;
    if (!drawBodyAttributes(helper, position, &attr, style, column)) return false;
    const double thickness = getThicknessInCells(attr, helper);
    const double startK = helper.getStartCellK(style, thickness);
    const Index3 anchor = faciesRounded3(start.x, start.y, startK);
    if (!anchor.isDef()) return false;
    // With background tables, the background code at the anchor cell must be replaceable.
    if (helper.replaceableBackground) {
        if (!isInsideWindow(anchor, helper.cellLimit) || !helper.faciesProperty) return false;
        const int n = helper.faciesProperty->getCellIndex(anchor);
        const int b = faciesBackgroundAt(helper, n, helper.faciesProperty->getIntAt(n));
        if (!isIntDef(b) ||
            !faciesTableAt(helper.replaceableBackground, b, faciesUnlistedBackground(style, helper.testMode)))
            return false;
    }
    // The vertical probability is checked at the body's mid layer, startK plus half its thickness.
    if (!helper.isVerticallyOk(thickness * 0.5 + startK)) return false;
    Windex3 limit;
    if (!bodyKit::makeBody(helper, style, object, attr, &limit)) return false;
    Index3 stampCell;
    // In test mode the stamp is anchored at the centre column of its box, at its top layer.
    if (helper.testMode) {
        stampCell = getBoxCenter(limit);
        stampCell.k = limit.lo.k;
    } else {
        stampCell = bodyKit::getInsertionCell(limit);
    }
    if (!insertBody(style, helper, status, anchor, stampCell, limit, false, attr.azimuth)) return false;
    // Counted only after insertBody succeeds.
    status.incNoBodies(helper.changedCells);
    return true;
}

// Conditions the style's bodies on well intervals of its facies code: runIntervalPasses rebuilds
// the intervals through build and calls the try, which reports inserted, missed or failed.
bool FaciesObjectAlg::insertObjectsInWells(const FaciesBodyStyle* style, const FaciesHelper& helper,
                                           FaciesStatus& status, const FaciesObject* object) {
    const Cell3InfoArray& records = getUpscaled();
    FaciesIntervals intervals;
    const auto build = [&](int limit, bool splitting) {
        // Cells cleared in the unmatched grid drop out of the next build, which uses no second
        // code and no split property.
        intervals.build(helper.faciesCode, UNDEF_INT, records, helper.unmatchedCells, limit, nullptr);
        status.setIntervalsLeft(intervals.getSize());
        status.progressUpscaledStatus(style, records, helper.unmatchedCells, splitting);
    };
    return runIntervalPasses(intervals, status, 20, build, [&]() {
        bool inserted = false;
        const FaciesInterval& first = intervals[0];
        BodyAttr attr;
        // Body attributes are drawn for the front interval, at its centre.
        if (!drawBodyAttributes(helper, first.getCenter2(), &attr, style, first.getCellLimit().getCenter2()))
            return IntervalTry::failed;
        Windex3 stampLimit;
        if (!bodyKit::makeBody(helper, style, object, attr, &stampLimit) || !stampLimit.isDefined())
            return IntervalTry::missed;
        // An interval can take the body only if its attributes nearly match within 0.05; the front
        // interval always can.
        std::vector<bool> compatible(intervals.size(), false);
        compatible[0] = true;
        for (size_t m = 1; m < intervals.size(); ++m)
            compatible[m] = isBodyAttrAlmostEqual(helper, intervals[m].getCellLimit().getCenter2(), 0.05, style, attr,
                                                  intervals[m].getCenter2());
        for (int pass = 0; pass < 10 && !inserted; ++pass)
            for (size_t m = 0; m < intervals.size() && !inserted; ++m) {
                if (!compatible[m]) continue;
                const FaciesInterval& interval = intervals[m];
                // The stamp's thickness at the insertion cell must equal the interval's thickness
                // exactly.
                Index3 s = getIntervalInsertionCell(stampLimit, interval);
                const int thickness = bodyKit::getThicknessAtPosition(helper.stampGrid, stampLimit, &s);
                if (interval.getThickness() != thickness) continue;
                // Anchored at the low corner of the interval's box, its smallest i, j and k.
                if (!insertBody(style, helper, status, interval.getCellLimit().lo, s, stampLimit, true, attr.azimuth))
                    continue;
                inserted = true;
                // A body that changed no cell is inserted but not counted.
                if (helper.changedCells >= 1) status.incNoBodies(helper.changedCells);
            }
        return inserted ? IntervalTry::inserted : IntervalTry::missed;
    });
}

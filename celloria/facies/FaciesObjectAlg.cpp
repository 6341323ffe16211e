#include "celloria/facies/FaciesObjectAlg.h"

#include "celloria/facies/AdaptiveChannel.h"
#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/facies/FaciesHelper.h"
#include "celloria/facies/FaciesIntervals.h"
#include "celloria/facies/FaciesStatus.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/properties/IntProperty.h"
#include "host/geometry/Window3.h"
#include "host/grid3d/DefGrid3.h"
#include "host/grid3d/RegValGrid3.h"
#include "host/math/Round.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Points3.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

CELLORIA_IDENTITY_ID(FaciesObjectAlg, "FaciesObjectAlg")

namespace {

// The surface table of the tagging: per well (row) the layer, column i and column j of every surface.
struct FaciesSurfaceTable {
    std::vector<std::vector<int>> k, i, j;

    explicit FaciesSurfaceTable(size_t wells, size_t surfaces)
        : k(wells, std::vector<int>(surfaces, UNDEF_INT)),
          i(wells, std::vector<int>(surfaces, UNDEF_INT)),
          j(wells, std::vector<int>(surfaces, UNDEF_INT)) {}

    int length() const { return k.empty() ? 0 : static_cast<int>(k[0].size()); }
    void set(size_t w, int s, int layer, const Index3& column) {
        k[w][s] = layer;
        i[w][s] = column.i;
        j[w][s] = column.j;
    }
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
    void insertUnset(int s) {
        for (size_t w = 0; w < k.size(); ++w) {
            k[w].insert(k[w].begin() + s, UNDEF_INT);
            i[w].insert(i[w].begin() + s, UNDEF_INT);
            j[w].insert(j[w].begin() + s, UNDEF_INT);
        }
    }
};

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

bool FaciesObjectAlg::execute(const Interpolate3Style&) { return false; }

void FaciesObjectAlg::releaseAgeGrid() { ageGrid_ = nullptr; }

bool FaciesObjectAlg::analyzeIntervals(const FaciesHelper& helper, const FaciesIntervals& intervals,
                                       IntVector& intervalIds, IntVector& topLayers, IntVector& intervalWells,
                                       IntVector& ids, IntVector& wellList) const {
    const Cell3InfoArray& records = getUpscaled();
    for (const FaciesInterval& interval : intervals) {
        topLayers.push_back(interval.getCellLimit().lo.k);
        int id = 0;
        int well = UNDEF_INT;
        for (int r = std::max(interval.getMinIndex(), 0); r <= interval.getMaxIndex() && r < records.getSize(); ++r) {
            const Cell3Info& record = records[r];
            well = record.getWellIndex();
            if (!helper.bodyInProperty) continue;
            const int n = helper.bodyInProperty->getCellIndex(record.getCell());
            if (n < 0 || !helper.isUpscaledBody(n)) continue;
            id = helper.bodyInProperty->getIntAt(n);
            if (!isIntDef(id) || id < 0) {
                id = 0;
                continue;
            }
            if (id > 0) break;
        }
        intervalWells.push_back(well);
        intervalIds.push_back(id);
        if (id != 0 && faciesPositionOf(ids, id) < 0) ids.push_back(id);
        if (faciesPositionOf(wellList, well) < 0) wellList.push_back(well);
    }
    return true;
}

bool FaciesObjectAlg::stratSort(FaciesStatus& status, int idCount, int intervalCount, int tolerance,
                                IntVector& intervalIds, IntVector& topLayers, IntVector& intervalWells, IntVector& ids,
                                FloatVector& meanTops, IntVector& minTops, IntVector& maxTops) const {
    const int idTotal = idCount;
    if (idTotal < 1) return true;
    std::vector<int> counts(idTotal, 0);
    for (int t = 0; t < intervalCount; ++t) {
        if (intervalIds[t] < 1) continue;
        const int s = faciesPositionOf(ids, intervalIds[t]);
        if (s < 0 || s >= idTotal) {
            status.setStratigraphyError(true);
            return false;
        }
        meanTops[s] += static_cast<float>(topLayers[t]);
        ++counts[s];
        if (!isIntDef(minTops[s]) || minTops[s] > topLayers[t]) minTops[s] = topLayers[t];
        if (!isIntDef(maxTops[s]) || maxTops[s] < topLayers[t]) maxTops[s] = topLayers[t];
    }
    for (int s = 0; s < idTotal; ++s)
        if (isIntDef(minTops[s]) && isIntDef(maxTops[s]) && int64_t(maxTops[s]) - minTops[s] > tolerance)
            status.warnTolerance(ids[s]);
    for (int s = 0; s < idTotal; ++s) {
        if (counts[s] <= 0) {
            status.setStratigraphyError(true);
            return false;
        }
        meanTops[s] /= static_cast<float>(counts[s]);
    }
    const auto swapPositions = [&](int a, int b) {
        std::swap(ids[a], ids[b]);
        std::swap(meanTops[a], meanTops[b]);
        std::swap(minTops[a], minTops[b]);
        std::swap(maxTops[a], maxTops[b]);
    };
    for (int end = idTotal - 1; end > 0; --end)
        for (int s = 0; s < end; ++s)
            if (meanTops[s + 1] < meanTops[s]) swapPositions(s, s + 1);

    // Above/below pairs (upper id, lower id) that the wells show.
    std::set<std::pair<int, int>> pairs;
    for (int t = 0; t < intervalCount; ++t) {
        if (intervalIds[t] <= 0) continue;
        for (int u = t + 1; u < intervalCount && intervalWells[u] == intervalWells[t]; ++u) {
            if (intervalIds[u] == 0) continue;
            if (intervalIds[u] == intervalIds[t]) status.warnLevels(intervalIds[t]);
            if (topLayers[u] == topLayers[t]) {
                status.warnLevels(intervalIds[t]);
                return false;
            }
            if (topLayers[t] < topLayers[u])
                pairs.emplace(intervalIds[t], intervalIds[u]);
            else
                pairs.emplace(intervalIds[u], intervalIds[t]);
        }
    }
    for (int j = 0; j < idTotal; ++j) {
        const int upper = ids[j];
        for (int q = 0; q < j; ++q)
            if (pairs.count({upper, ids[q]})) swapPositions(j, q);
    }
    for (int u = 0; u < idTotal; ++u)
        for (int k = 0; k < u; ++k)
            if (pairs.count({ids[u], ids[k]})) {
                status.warnStratigraphy(ids[u], ids[k]);
                status.setStratigraphyError(true);
                return false;
            }
    return true;
}

bool FaciesObjectAlg::tagSurfaces(const FaciesBodyStyle* style, const FaciesHelper& helper, FaciesStatus& status,
                                  const FaciesIntervals& intervals, Points3* points, FloatVector& ages,
                                  FloatVector& intervalAges, IntVector& ids, IntVector& ageIndices) const {
    const int n = intervals.getSize();
    const int tol = style ? style->getLayerTolerance().getValue() : 0;
    const int lastLayer = helper.cellLimit.hi.k;
    IntVector intervalIds, topLayers, intervalWells, wellList, initialIds;
    FaciesSurfaceTable table(0, 0);
    int surfaces = 0;
    if (tol > 0) {
        analyzeIntervals(helper, intervals, intervalIds, topLayers, intervalWells, ids, wellList);
        initialIds = intervalIds;
        int idTotal = static_cast<int>(ids.size());
        FloatVector meanTops(idTotal, 0.0f);
        IntVector minTops(idTotal, UNDEF_INT), maxTops(idTotal, UNDEF_INT);
        ageIndices.resize(idTotal, UNDEF_INT);
        if (!stratSort(status, idTotal, n, tol, intervalIds, topLayers, intervalWells, ids, meanTops, minTops, maxTops))
            return false;

        // Surfaces of the ids.
        const size_t wells = wellList.size();
        std::vector<int> wellOf(n);
        for (int t = 0; t < n; ++t) wellOf[t] = faciesPositionOf(wellList, intervalWells[t]);
        table = FaciesSurfaceTable(wells, idTotal);
        std::vector<int> positionIds(ids.begin(), ids.end());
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
                if (isIntDef(table.k[w][s])) continue;
                const int lower = s > 0 ? table.k[w][s - 1] : 0;
                int upper = lastLayer;
                for (int later = s + 1; later < idTotal; ++later)
                    if (isIntDef(table.k[w][later])) {
                        upper = table.k[w][later];
                        break;
                    }
                int m = math::round(meanTops[s]);
                if (m < lower) m = lower;
                if (m > upper) m = upper;
                int nearest = -1;
                bool found = false;
                for (int t = 0; t < n; ++t) {
                    if (wellOf[t] != int(w)) continue;
                    if (nearest < 0 || std::abs(m - topLayers[t]) < std::abs(m - topLayers[nearest])) nearest = t;
                    if (intervalIds[t] == 0 && lower <= topLayers[t] && topLayers[t] <= upper &&
                        int64_t(maxTops[s]) - tol <= topLayers[t] && topLayers[t] <= int64_t(minTops[s]) + tol)
                        found = true;
                }
                table.k[w][s] = found && nearest >= 0 ? topLayers[nearest] : m;
                if (nearest >= 0) table.setColumn(w, s, intervals[nearest].getTopCenter());
            }

        // Merging of surfaces that coincide in every well.
        std::vector<int> merged;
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
            for (int& index : ageIndices)
                if (isIntDef(index) && index > x) --index;
            --idTotal;
        }

        // Surfaces of the intervals without id, gap by gap from the top.
        const int mergedCount = idTotal;
        int p = -1, c = 0;
        for (int gap = 0; gap <= mergedCount && wells > 0; ++gap) {
            for (;;) {
                int best = -1;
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
                table.insertUnset(c);
                table.set(bestWell, c, topLayers[best], intervals[best].getTopCenter());
                intervalIds[best] = UNDEF_INT;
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
                for (int& index : ageIndices)
                    if (isIntDef(index) && index >= c) ++index;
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
            p = c;
            c = c + 1;
        }

        // Duplicate surfaces, removed from the highest position down.
        const int length = table.length();
        std::vector<int> duplicates;
        for (int s = 1; s < length; ++s) {
            bool same = true;
            for (size_t w = 0; w < wells && same; ++w)
                same = table.k[w][s] == table.k[w][s - 1] && table.i[w][s] == table.i[w][s - 1] &&
                       table.j[w][s] == table.j[w][s - 1];
            if (same) duplicates.push_back(s);
        }
        for (auto it = duplicates.rbegin(); it != duplicates.rend(); ++it) {
            table.erase(*it);
            for (int& index : ageIndices)
                if (isIntDef(index) && index >= *it) --index;
        }
        surfaces = table.length();

        for (int s = 0; s < surfaces; ++s)
            for (size_t w = 0; w < wells; ++w)
                if (points) points->push_back(Vertex3(table.i[w][s], table.j[w][s], table.k[w][s]));
        ages.assign(surfaces, 0.0f);
        for (int s = 0; s < surfaces; ++s) {
            float sum = 0.0f;
            for (size_t w = 0; w < wells; ++w) sum += static_cast<float>(table.k[w][s]);
            ages[s] = sum / static_cast<float>(wells);
        }
    }

    // Interval ages.
    intervalAges.clear();
    const size_t wells = table.k.size();
    for (int t = 0; t < n; ++t) {
        const int top = intervals[t].getTopCenter().k;
        float age = static_cast<float>(top);
        if (surfaces > 0 && wells > 0) {
            const int w = faciesPositionOf(wellList, intervalWells[t]);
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

bool FaciesObjectAlg::makeSurfaces(const FaciesBodyStyle*, const FaciesHelper& helper, FaciesStatus&,
                                   const FaciesIntervals&, Points3* points, FloatVector& ages) {
    if (ages.empty() || !points || points->getSize() == 0) return true;
    const PillarGrid2* pillarGrid = getPillarGrid();
    if (!pillarGrid) return true;
    const Index3 nodes = pillarGrid->getNode3Size();
    const int ageCount = static_cast<int>(ages.size());
    const int m = points->getSize() / ageCount;
    if (m < 1) return true;
    ageGrid_ = RegValGrid3::create(Index3(nodes.i, nodes.j, ageCount + 1),
                                   Window3(Vertex3(0.0, 0.0, 0.0), Vertex3(1.0, 1.0, 1.0)), Angle());
    if (!ageGrid_) return true;
    const float range = 0.5f * std::sqrt(static_cast<float>(nodes.i * nodes.j) / static_cast<float>(m));
    const int size = m + 1;
    std::vector<double> x(size), y(size), v(size), rhs(size);
    std::vector<double> matrixValues(size_t(size) * size);
    std::vector<double*> matrix(size);
    for (int r = 0; r < size; ++r) matrix[r] = matrixValues.data() + size_t(r) * size;
    for (int s = 0; s < ageCount; ++s) {
        double mean = 0.0;
        for (int q = 0; q < m; ++q) {
            x[q] = points->getAt(Points3::ATTR_X, s * m + q);
            y[q] = points->getAt(Points3::ATTR_Y, s * m + q);
            v[q] = points->getAt(Points3::ATTR_Z, s * m + q);
            mean += v[q];
        }
        mean /= m;
        fluvial::AdaptiveChannel::buildKrigA(range, range, 0.0, m, x.data(), y.data(), matrix.data(), 0);
        // The system is the same for every column of a surface: eliminate once, replay per right-hand side.
        const fluvial::AdaptiveChannel::GaussJRecord elimination =
            fluvial::AdaptiveChannel::recordGaussJ(matrix.data(), size);
        for (int i = helper.cellLimit.lo.i; i <= helper.cellLimit.hi.i; ++i) {
            for (int j = helper.cellLimit.lo.j; j <= helper.cellLimit.hi.j; ++j) {
                x[m] = i;
                y[m] = j;
                fluvial::AdaptiveChannel::buildKrigB(range, range, 0.0, m, x.data(), y.data(), rhs.data(), 0);
                const int result = fluvial::AdaptiveChannel::replayGaussJ(elimination, rhs.data());
                const double estimate =
                    result != 0 ? mean : fluvial::AdaptiveChannel::getEstim(m, rhs.data(), v.data());
                ageGrid_->setValueAt(Index3(i, j, s), estimate);
            }
        }
    }
    return true;
}

int FaciesObjectAlg::kFromAge(const Index3& cell, float age, FloatVector& ages, const RegValGrid3* grid) {
    if (!grid) return math::round(age);
    double prevK = 0.0, prevAge = 0.0;
    for (size_t s = 0; s < ages.size(); ++s) {
        const double kS = grid->getValueAt(Index3(cell.i, cell.j, static_cast<int>(s)));
        const double ageS = ages[s];
        if (age <= ageS) {
            const double layer = ageS == prevAge ? prevK : prevK + (age - prevAge) * (kS - prevK) / (ageS - prevAge);
            return math::round(layer);
        }
        prevK = kS;
        prevAge = ageS;
    }
    return math::round(prevK + (age - prevAge));
}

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

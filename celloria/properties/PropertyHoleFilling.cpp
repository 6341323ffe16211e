// Property::ensureValues, Property::ensureValuesVertical and Property::makeConsistent: the hole filling
// that ends every modelling run, and the consistency of a property with the grid's cell volumes.
//
// ensureValues fills ring by ring: a cell filled in one pass is read as a neighbour only from the next
// pass on. Only the first pass looks at every filter cell; later passes look only at the cells next to
// those that became defined in the pass before (the frontier), because no other cell can have gained a
// neighbour, so its average is the one it had before. The result is that of visiting every filter cell in
// every pass, at a cost that grows with the cells filled rather than with passes times grid size.
// Work memory: three bits per cell (filter cells, cells defined at the pass start, queued cells) and one
// int per cell of the largest frontier; exhausted memory is reported through ms::outOfMemory.
#include "celloria/properties/Property.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <vector>

#include "celloria/properties/FilterWalk.h"
#include "celloria/properties/PropertyFilter.h"
#include "host/geometry/Compass.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Averager.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/Bools.h"
#include "host/util/Messages.h"
#include "platform/mfc/CException.h"

namespace {

// The filter cells the fillers visit: the cells of the filter's index limits that the filter selects,
// one bit per cell of the grid.
Bools findFilterCells(const PropertyFilter& filter, const Grid3& grid) {
    Bools cells(grid.getNoCells(), false);
    forEachFilterIndex(filter, grid, true, [&cells](int n) { cells.set(n); });
    return cells;
}

// Linear cell numbering of the property's lattice, inline for the inner loops.
struct Lattice {
    explicit Lattice(const Grid3& grid)
        : ni(grid.getNoCellsI()), nj(grid.getNoCellsJ()), nk(grid.getNoCellsK()), layer(int64_t(ni) * nj) {}

    Index3 cellOf(int n) const {
        const int k = static_cast<int>(n / layer);
        const int r = static_cast<int>(n - k * layer);
        return Index3(r % ni, r / ni, k);
    }

    int ni, nj, nk;
    int64_t layer;
};

// The neighbours of a cell that take part in the averaging, with their weights: the eight columns around
// it in its layer (compass::AllDir order; edge 2, corner 1), or its six face neighbours inside the
// filter's zone (compass::CellSide order; lateral 2, vertical 1). Cells outside the grid are left out.
class Neighbourhood {
public:
    Neighbourhood(const Lattice& lattice, const PropertyFilter& filter, bool lateralOnly) : lattice_(lattice) {
        if (lateralOnly) {
            const Index2 from(1, 1);
            for (int d = 0; d < compass::NO_ALL_DIRS; ++d) {
                const Index2 to = getNextTo(from, static_cast<compass::AllDir>(d));
                add(to.i - from.i, to.j - from.j, 0, d < 4 ? 2.0 : 1.0);
            }
        } else {
            const Index3 from(1, 1, 1);
            for (int s = 0; s < compass::NO_CELL_SIDES; ++s) {
                const Index3 to = getNextTo(from, static_cast<compass::CellSide>(s));
                add(to.i - from.i, to.j - from.j, to.k - from.k, s < 4 ? 2.0 : 1.0);
            }
            // The zone test of a vertical neighbour, per layer.
            inZone_.resize(static_cast<size_t>(lattice.nk));
            for (int k = 0; k < lattice.nk; ++k) inZone_[static_cast<size_t>(k)] = filter.isInsideZone(Index3(0, 0, k));
        }
    }

    // Calls fn(m, neighbour, weight) for each neighbour of cell n, in direction order.
    template <class Fn>
    void forEach(int n, const Index3& cell, Fn&& fn) const {
        for (int d = 0; d < count_; ++d) {
            const Step& step = steps_[d];
            const Index3 other(cell.i + step.di, cell.j + step.dj, cell.k + step.dk);
            if (other.i < 0 || other.i >= lattice_.ni || other.j < 0 || other.j >= lattice_.nj || other.k < 0 ||
                other.k >= lattice_.nk)
                continue;
            if (step.dk != 0 && !inZone_[static_cast<size_t>(other.k)]) continue;
            fn(static_cast<int>(n + step.offset), other, step.weight);
        }
    }

private:
    struct Step {
        int di, dj, dk;
        int64_t offset;
        double weight;
    };

    void add(int di, int dj, int dk, double weight) {
        steps_[count_++] = Step{di, dj, dk, dk * lattice_.layer + int64_t(dj) * lattice_.ni + di, weight};
    }

    const Lattice& lattice_;
    Step steps_[compass::NO_ALL_DIRS] = {};
    int count_ = 0;
    std::vector<char> inZone_;
};

bool fillByNeighbours(Property& property, const PropertyFilter& filter, mathEnums::AverageMethod method,
                      bool lateralOnly, int maxPasses) {
    const Grid3& grid = property;
    const Lattice lattice(grid);
    const Bools filterCells = findFilterCells(filter, grid);
    // The filter cells that were defined at the start of the current pass.
    shared::Ptr<DefGrid3> defined = DefGrid3::create(grid.getCell3Size());
    if (!defined) return false;
    defined->setAllCellDefs(false);

    if (method == mathEnums::AVERAGE_BY_KIND)
        method = property.isDiscrete() ? mathEnums::AVERAGE_MOST_OF : mathEnums::AVERAGE_ARITHMETIC;
    Averager averager(method);
    const Neighbourhood neighbours(lattice, filter, lateralOnly);

    Bools queued(grid.getNoCells(), false);
    std::vector<int> newlyDefined;
    std::vector<int> candidates;
    std::vector<int> written;
    // The undefined filter cells next to a newly defined one.
    auto findCandidates = [&] {
        candidates.clear();
        for (int n : newlyDefined) {
            neighbours.forEach(n, lattice.cellOf(n), [&](int m, const Index3&, double) {
                if (filterCells.get(m) && !defined->isCellDefAt(m) && !queued.get(m)) {
                    queued.set(m);
                    candidates.push_back(m);
                }
            });
        }
        std::sort(candidates.begin(), candidates.end());
    };

    bool result = false;
    int passes = 0;
    const bool unlimited = maxPasses < 1 || maxPasses == INT_MAX;
    while (unlimited || passes < maxPasses) {
        // Synchronise the definition grid with the property: at first every filter cell, then the cells
        // written in the pass before (no other cell has changed).
        if (passes == 0) {
            int64_t definedCount = 0, undefinedCount = 0;
            forEachFilterIndex(filter, grid, true, [&](int n, const Index3& cell) {
                if (property.isCellDefAt(cell)) {
                    defined->setCellDefAt(n, true);
                    ++definedCount;
                } else {
                    ++undefinedCount;
                }
            });
            if (definedCount == 0) break;
            // The first candidates: every undefined filter cell when they are the fewer (those without a
            // defined neighbour keep an undefined average), else the neighbours of the defined ones.
            newlyDefined.clear();
            candidates.clear();
            const bool takeUndefined = undefinedCount <= definedCount;
            forEachFilterIndex(filter, grid, true, [&](int n) {
                if (defined->isCellDefAt(n) != takeUndefined) (takeUndefined ? candidates : newlyDefined).push_back(n);
            });
            if (!takeUndefined) findCandidates();
        } else {
            newlyDefined.clear();
            for (int n : written)
                if (!defined->isCellDefAt(n) && property.isCellDefAt(lattice.cellOf(n))) newlyDefined.push_back(n);
            if (newlyDefined.empty()) break;
            for (int n : newlyDefined) defined->setCellDefAt(n, true);
            findCandidates();
        }

        // Each from the neighbours defined at the start of the pass.
        written.clear();
        for (int n : candidates) {
            queued.set(n, false);
            const Index3 cell = lattice.cellOf(n);
            averager.clear();
            neighbours.forEach(n, cell, [&](int m, const Index3& other, double weight) {
                if (defined->isCellDefAt(m)) averager.addValue(property.getAtCell(other), weight, 1.0);
            });
            const float value = doubleToFloat(averager.getAverage());
            if (!isDef(value)) continue;
            property.setAtCell(cell, value);
            written.push_back(n);
        }
        ++passes;
        result = true;
    }
    return result;
}

bool fillColumns(Property& property, const PropertyFilter& filter) {
    const Grid3& grid = property;
    int ni = 0, nj = 0, k1 = 0, k2 = -1;
    filter.findCellLimit(&grid, &ni, &nj, &k1, &k2, nullptr);
    if (ni < 1 || nj < 1 || k1 > k2) return true;
    const Bools filterCells = findFilterCells(filter, grid);

    // Each column carries the last defined value met, downward from k1 and then upward from k2. Columns
    // are independent, so the layers are walked outermost, which reads the storage in its own order.
    const int64_t layerCells = int64_t(ni) * nj;
    std::vector<float> carried(static_cast<size_t>(layerCells));
    auto sweep = [&](int kFrom, int kTo, int step) {
        std::fill(carried.begin(), carried.end(), UNDEF_FLOAT);
        for (int k = kFrom;; k += step) {
            for (int j = 0; j < nj; ++j) {
                for (int i = 0; i < ni; ++i) {
                    const int64_t column = int64_t(j) * ni + i;
                    if (!filterCells.get(static_cast<int>(layerCells * k + column))) continue;
                    const Index3 cell(i, j, k);
                    const float value = property.getAtCell(cell);
                    float& carry = carried[static_cast<size_t>(column)];
                    if (isDef(value))
                        carry = value;
                    else if (isDef(carry))
                        property.setAtCell(cell, carry);
                }
            }
            if (k == kTo) break;
        }
    };
    sweep(k1, k2, 1);
    sweep(k2, k1, -1);
    return true;
}

// Runs a filler; exhausted memory (for its work grids and lists) is reported and gives false. Cells
// filled before that keep their values.
template <class Fn>
bool reportingOutOfMemory(Fn&& fill) {
    try {
        return fill();
    } catch (CMemoryException* e) { e->Delete(); } catch (const std::bad_alloc&) {
    }
    return ms::outOfMemory();
}

}  // namespace

bool Property::ensureValues(const PropertyFilter& filter, mathEnums::AverageMethod method, bool lateralOnly,
                            int maxPasses) {
    if (getResolution() != PER_CELL || !filter.hasSameSize(this)) return false;
    return reportingOutOfMemory([&] { return fillByNeighbours(*this, filter, method, lateralOnly, maxPasses); });
}

bool Property::ensureValuesVertical(const PropertyFilter& filter, mathEnums::AverageMethod /*method*/,
                                    int /*maxPasses*/) {
    if (getResolution() != PER_CELL || !filter.hasSameSize(this)) return false;
    return reportingOutOfMemory([&] { return fillColumns(*this, filter); });
}

void Property::makeConsistent(const PillarGrid2* grid, const PropertyFilter& filter, bool fillUndefined, float value) {
    if (getResolution() != PER_CELL || !grid || !filter.hasSameSize(this)) return;
    const DefGrid3* volumeGrid = grid->getVolumeGrid();
    if (!volumeGrid) return;
    const Bools* withVolume = volumeGrid->getCellDefs();
    if (!hasSameSize(withVolume)) return;

    forEachFilterCell(filter, *this, true, [&](int n) {
        if (!isTrue(withVolume, n))
            setVirtualAt(n, UNDEF_FLOAT);
        else if (fillUndefined && !isDefAt(n))
            setVirtualAt(n, value);
    });
}

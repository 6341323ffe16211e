#include "celloria/tensorupscaling/TensorUpscalerPsk.h"

#include "celloria/properties/FloatProperty.h"
#include "celloria/upscaling/CellsWithoutVolume.h"
#include "celloria/upscaling/CoarseCellsWithoutTensor.h"
#include "celloria/upscaling/PressureSolverDiagonalTensor.h"
#include "celloria/upscaling/PressureSolverFullTensor.h"
#include "celloria/upscaling/ScaleUpPropStyle.h"
#include "celloria/upscaling/VolumeContributionCalculator.h"
#include "host/geometry/Cell3.h"
#include "host/geometry/Compass.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Averager.h"
#include "host/math/Undef.h"
#include "host/pillargrid/CellGroupWalk.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/Messages.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <exception>
#include <new>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

enum TensorRole { PERM_I = 0, PERM_J, PERM_K, FINE_WEIGHT_B, FINE_WEIGHT_A, COARSE_WEIGHT_B, COARSE_WEIGHT_A };

bool tensorWeightIsDefined(float v) { return std::isfinite(v) && v != UNDEF_FLOAT; }

// What a coarse cell's solve left: nothing (not solved), a tensor, a failed solve, a solver that ran out of memory
// (a failed solve too), or no solve for want of active fine cells sharing the coarse cell's volume.
enum class TensorCellState : uint8_t { none, solved, failed, outOfMemory, withoutRock };

struct TensorCellOutcome {
    float values[6];  // kxx, kyy, kzz, kxy, kxz, kyz
    TensorCellState state = TensorCellState::none;
};

// The first fine cell with volume: the seed of the fine-cell searches. False when there is none.
bool findFirstVolumeCell(const PillarGrid2& grid, Index3& cell) {
    const DefGrid3* volume = grid.getVolumeGrid();
    if (!volume) return false;
    const Bools* bits = volume->getCellDefs();
    if (!bits) return false;
    const uint8_t* bytes = bits->data();
    for (int b = 0; b < bits->byteCount(); ++b) {
        if (!bytes[b]) continue;
        for (int n = b * 8; n < std::min(bits->size(), b * 8 + 8); ++n)
            if (bits->get(n)) {
                cell = volume->getCellFromCellIndex(n);
                return true;
            }
    }
    return false;
}


// The fault-block selection of TensorUpscalerPsk::extractCellsInsideFaultBlock.
// A cell of no volume (from the run's record when there is one) inside the candidates' index box connects the
// candidates beside it, listed or not, and joins no group.
void extractTensorFaultBlock(const PillarGrid2& grid, const IntVector& cells, const CellsWithoutVolume* noVolume,
                             PressureSolverPsk::CellMap& result) {
    result.clear();
    if (cells.empty()) return;
    const Grid3& lattice = grid.getGrid3();

    // The dominant segment: the most listed; among equally frequent ones the lowest tag (the map is ordered).
    std::map<KidTag, int> frequency;
    std::vector<KidTag> segments(cells.size());
    for (size_t n = 0; n < cells.size(); ++n) {
        const Index3 c = lattice.getCellFromCellIndex(cells[n]);
        segments[n] = grid.getSegmentAt(Index2(c.i, c.j));
        ++frequency[segments[n]];
    }
    KidTag dominant = frequency.begin()->first;
    int most = 0;
    for (const auto& [tag, count] : frequency)
        if (count > most) {
            dominant = tag;
            most = count;
        }

    std::vector<int> candidates;
    std::unordered_set<int> isCandidate;
    for (size_t n = 0; n < cells.size(); ++n)
        if (segments[n] == dominant && isCandidate.insert(cells[n]).second) candidates.push_back(cells[n]);
    const size_t needed = candidates.size() / 2;
    Index3 lo = lattice.getCellFromCellIndex(candidates.front()), hi = lo;
    for (int c : candidates) {
        const Index3 cell = lattice.getCellFromCellIndex(c);
        lo = Index3(std::min(lo.i, cell.i), std::min(lo.j, cell.j), std::min(lo.k, cell.k));
        hi = Index3(std::max(hi.i, cell.i), std::max(hi.j, cell.j), std::max(hi.k, cell.k));
    }
    // The walk passes through the cells of no volume inside the candidates' index box.
    auto holdsRock = [&](const Index3& c) {
        return !(noVolume ? noVolume->isWithoutVolume(c) : isCellWithoutVolume(&grid, c));
    };
    auto isCandidateCell = [&](const Index3& c) { return isCandidate.count(lattice.getCellIndex(c)) != 0; };
    auto inBox = [&](const Index3& c) {
        return c.i >= lo.i && c.j >= lo.j && c.k >= lo.k && c.i <= hi.i && c.j <= hi.j && c.k <= hi.k;
    };

    std::unordered_set<int> grouped;
    auto buildGroup = [&](int seed) {
        std::vector<int> group;
        grouped.insert(seed);
        cellgroup::walk(grid, lattice.getCellFromCellIndex(seed), geoEnums::FLOW_BOUNDARY_FAULTS, lo.k, hi.k + 1,
                        holdsRock, isCandidateCell, inBox, [&](const Index3& c) {
                            const int index = lattice.getCellIndex(c);
                            grouped.insert(index);
                            group.push_back(index);
                        });
        return group;
    };

    std::vector<int> best;
    int seed = candidates.front();
    for (;;) {
        std::vector<int> group = buildGroup(seed);
        if (group.size() > needed) {
            best.swap(group);
            break;
        }
        if (group.size() > best.size()) best.swap(group);
        // The next seed: the lowest index not grouped yet.
        int next = INT_MAX;
        for (int c : candidates)
            if (!grouped.count(c)) next = std::min(next, c);
        if (next == INT_MAX) break;
        seed = next;
    }
    for (int c : best) result[c] = c;
}

// What one run reads, the same for every coarse cell and thread.
struct TensorRunInputs {
    const PillarGrid2* fine;
    const PillarGrid2* coarse;
    const Property* const* props;
    const PropertyFilter* filter;
    const IntVector* tops;
    const IntVector* bases;
    bool allMappingLayers;
    unitsKit::DepthUnit unitXY, unitZ;
    const CellsWithoutVolume* noVolume;  // the run's record, or null
};

// One thread's work storage: its solver, its start hint and its cell lists.
struct TensorThreadWork {
    std::unique_ptr<PressureSolverPsk> solver;
    Index3 start;
    IntVector list;
    PressureSolverPsk::CellMap cells;
};

// The tensor of coarse cell s, or nothing when the cell cannot be handled.
void upscaleTensorCell(const TensorRunInputs& in, TensorThreadWork& work, const Index3& s, TensorCellOutcome& outcome) {
    if (in.filter && !in.filter->isFilterDef(s)) return;
    const float w1 = in.props[COARSE_WEIGHT_A]->getAtCell(s);
    const float w2 = in.props[COARSE_WEIGHT_B]->getAtCell(s);
    if (!tensorWeightIsDefined(w1) || !tensorWeightIsDefined(w2)) return;
    Vertex3 corners[Cell3::NO_CORNERS];
    if (!in.coarse->findVerticesInCellAt(s, corners)) return;
    const Cell3 target(corners, s.isEven());
    const int top = (*in.tops)[size_t(s.k)], base = (*in.bases)[size_t(s.k)];
    work.cells.clear();
    if (in.allMappingLayers) {
        if (!in.fine->findCellsInsideXY(target, work.list, top, base) &&
            !in.fine->findCellsInsideNewXY(target, work.list, top, base)) {
            if (in.coarse->getCellVolume(s, 1.0) != 0.0) outcome.state = TensorCellState::withoutRock;
            return;
        }
        extractTensorFaultBlock(*in.fine, work.list, in.noVolume, work.cells);
    } else {
        // The fine cells grow from the active cell at the coarse cell's centre or, when that lies in inactive cells
        // or in none, from the active cell sharing most of its volume.
        auto growFrom = [&](const Index3& start) {
            return in.fine->findCellsIntersectingContinuousVolume(
                target, start, work.cells, geoEnums::FLOW_BOUNDARY_FAULTS_AND_SEGMENTS, false, true, top, base);
        };
        Index3 found;
        if (in.fine->findCell3(found, target, work.start, true, top, base - 1) && growFrom(found)) {
            work.start = found;
        } else {
            // A coarse cell of no volume holds no rock to look for.
            if (in.coarse->getCellVolume(s, 1.0) == 0.0) return;
            if (!in.fine->findCellIntersecting(found, target, false, true, false, top, base - 1) || !growFrom(found)) {
                outcome.state = TensorCellState::withoutRock;
                return;
            }
        }
    }
    numeric::Matrix3x3 tensor;
    tensor.clear();
    if (work.solver->findRotatedPermeabilities(in.fine, work.cells, in.props[PERM_I], in.props[PERM_J],
                                               in.props[PERM_K], in.props[FINE_WEIGHT_A], in.props[FINE_WEIGHT_B], top,
                                               base - 1, in.unitXY, in.unitZ, tensor, w1, w2)) {
        outcome.state = TensorCellState::solved;
        const int entries[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
        for (int n = 0; n < 6; ++n) outcome.values[n] = doubleToFloat(tensor(entries[n][0], entries[n][1]));
    } else {
        outcome.state = work.solver->ranOutOfMemory() ? TensorCellState::outOfMemory : TensorCellState::failed;
    }
}

}  // namespace

TensorUpscalerPsk::TensorUpscalerPsk(bool full) {
    if (full)
        solver_ = std::make_unique<PressureSolverFullTensor>();
    else
        solver_ = std::make_unique<PressureSolverDiagonalTensor>();
}

TensorUpscalerPsk::TensorUpscalerPsk(const TensorUpscalerPsk& other)
    : solver_(other.solver_->clone()),
      fineGrid_(other.fineGrid_),
      coarseGrid_(other.coarseGrid_),
      filter_(other.filter_),
      topZones_(other.topZones_),
      baseZones_(other.baseZones_),
      indexMap_(other.indexMap_),
      kxx_(other.kxx_),
      kyy_(other.kyy_),
      kzz_(other.kzz_),
      kxy_(other.kxy_),
      kxz_(other.kxz_),
      kyz_(other.kyz_),
      baseHorizons_(other.baseHorizons_),
      topHorizons_(other.topHorizons_),
      unitXY_(other.unitXY_),
      unitZ_(other.unitZ_) {
    std::copy(std::begin(other.properties_), std::end(other.properties_), std::begin(properties_));
}

TensorUpscalerPsk::~TensorUpscalerPsk() = default;

void TensorUpscalerPsk::initialize(const PillarGrid2* fineGrid, const PillarGrid2* coarseGrid, const Property* permI,
                                   const Property* permJ, const Property* permK, const Property* fineWeightB,
                                   const Property* fineWeightA, const Property* coarseWeightA,
                                   const Property* coarseWeightB, const DefGrid3* coarseMask) {
    fineGrid_ = fineGrid;
    coarseGrid_ = coarseGrid;
    properties_[PERM_I] = permI;
    properties_[PERM_J] = permJ;
    properties_[PERM_K] = permK;
    properties_[FINE_WEIGHT_B] = fineWeightB;
    properties_[FINE_WEIGHT_A] = fineWeightA;
    properties_[COARSE_WEIGHT_B] = coarseWeightB;
    properties_[COARSE_WEIGHT_A] = coarseWeightA;
    filter_.setFilterGrid(coarseMask);
    eraseProperties();
}

void TensorUpscalerPsk::setStyle(const ScaleUpPropStyle* style) { solver_->setStyle(style); }

bool TensorUpscalerPsk::pointersAreOk() const {
    if (!solver_->hasSettings() || !fineGrid_ || !coarseGrid_) return false;
    return std::all_of(std::begin(properties_), std::end(properties_), [](const Property* p) { return p; });
}

void TensorUpscalerPsk::setTopBaseZoneIndices(const IntVector& topZones, const IntVector& baseZones) {
    topZones_ = topZones;
    baseZones_ = baseZones;
}

bool TensorUpscalerPsk::setTopHorizonIndices(const IntVector& indices) {
    if (indices == topHorizons_) return false;
    topHorizons_ = indices;
    return true;
}

bool TensorUpscalerPsk::setBaseHorizonIndices(const IntVector& indices) {
    if (indices == baseHorizons_) return false;
    baseHorizons_ = indices;
    return true;
}

bool TensorUpscalerPsk::setUnitXY(unitsKit::DepthUnit unit) {
    if (unit == unitXY_) return false;
    unitXY_ = unit;
    return true;
}

bool TensorUpscalerPsk::setUnitZ(unitsKit::DepthUnit unit) {
    if (unit == unitZ_) return false;
    unitZ_ = unit;
    return true;
}

void TensorUpscalerPsk::eraseProperties() {
    kxx_ = nullptr;
    kyy_ = nullptr;
    kzz_ = nullptr;
    kxy_ = nullptr;
    kxz_ = nullptr;
    kyz_ = nullptr;
}

bool TensorUpscalerPsk::setPermeabilitiesUndef() {
    eraseProperties();
    const Index3 counts = coarseGrid_->getCell3Size();
    const bool cross = solver_->useCrossTerms();
    shared::Ptr<FloatProperty>* results[6] = {&kxx_, &kyy_, &kzz_, &kxy_, &kxz_, &kyz_};
    for (int n = 0; n < (cross ? 6 : 3); ++n) {
        *results[n] = FloatProperty::createByCellSize(counts, indexMap_);
        if (!*results[n]) {
            eraseProperties();
            return false;
        }
        (*results[n])->clear();
    }
    return true;
}

void TensorUpscalerPsk::forceValueToUndefCells(FloatProperty* result, bool forceFilter, bool useFilter,
                                               bool ensureValues) {
    if (!result) return;
    if (ensureValues) {
        PropertyFilter zoneFilter = useFilter || forceFilter ? filter_ : PropertyFilter::null();
        // Zones up to the shorter list: a zone without both ends is not filled.
        const size_t zones = std::min(topZones_.size(), baseZones_.size());
        for (size_t z = 0; z < zones; ++z) {
            zoneFilter.setInsideZone(topZones_[z], baseZones_[z]);
            result->ensureValues(zoneFilter, mathEnums::AverageMethod(2), false, 0);
        }
    }
    result->makeConsistent(coarseGrid_, useFilter ? filter_ : PropertyFilter::null(), false, 0.0f);
}

bool TensorUpscalerPsk::findUpscaledPermeabilities(bool forceFilter) {
    ms::ProgressScope progressScope;
    ms::CancelScope cancelScope;
    if (!pointersAreOk()) return false;

    // The settings are read once here: the parallel loop never touches the settings object.
    const ScaleUpPropStyle* style = solver_->getScaleUpStyle();
    const bool useFilter = style && style->useFilter();
    const bool ensureValues = style && style->doEnsureValues();
    const bool allMappingLayers = style && style->allMappingLayers();
    const PropertyFilter* filter = useFilter || forceFilter ? &filter_ : nullptr;

    if (!setPermeabilitiesUndef()) return false;
    Index3 firstStart;
    if (!findFirstVolumeCell(*fineGrid_, firstStart)) return false;
    // The fine grid's searches need its search structure (built here, once, after an edit).
    if (!fineGrid_->getSortGrid())
        return ms::warning(
            "Could not allocate search structure; try freeing memory or saving and reloading the project");

    const Index3 counts = coarseGrid_->getCell3Size();
    const int ni = counts.i, nj = counts.j, nk = counts.k;
    const int columns = ni * nj;
    const bool cross = solver_->useCrossTerms();
    std::vector<TensorCellOutcome> outcomes(size_t(columns) * size_t(std::max(nk, 0)));

    std::atomic<bool> stop{!ms::progress(0, columns) || ms::isCancelRequested()};
    std::atomic<int> finishedColumns{0};
    const PressureSolverPsk* prototype = solver_.get();
    // The run's record, counted once against the byte limit here: the threads' solves read it without counting it.
    const std::shared_ptr<const CellsWithoutVolume> noVolume =
        CellsWithoutVolume::forRun(*fineGrid_, prototype->getByteLimit());
    const TensorRunInputs in{.fine = fineGrid_,
                             .coarse = coarseGrid_,
                             .props = properties_,
                             .filter = filter,
                             .tops = &topHorizons_,
                             .bases = &baseHorizons_,
                             .allMappingLayers = allMappingLayers,
                             .unitXY = unitXY_,
                             .unitZ = unitZ_,
                             .noVolume = noVolume.get()};
    const int layers = int(std::min<size_t>({size_t(std::max(nk, 0)), topHorizons_.size(), baseHorizons_.size()}));

    // An exception must not leave the parallel region: the first one is kept and thrown again after it, as a serial
    // loop would have passed it on; lack of memory counts as the solver's.
    std::exception_ptr failure;
    std::mutex failureMutex;
#pragma omp parallel
    {
        const bool caller = omp_get_thread_num() == 0;
        TensorThreadWork work{std::unique_ptr<PressureSolverPsk>(prototype->clone()), firstStart, {}, {}};
        work.solver->setCellsWithoutVolume(noVolume.get());
#pragma omp for schedule(dynamic, 1)
        for (int column = 0; column < columns; ++column) {
            // Progress and cancel polls from the calling thread only (the first one came before the loop); the
            // others follow its stop flag.
            const int done = caller ? finishedColumns.load() : 0;
            if (done > 0 && !stop.load(std::memory_order_relaxed) &&
                (!ms::progress(done, columns) || ms::isCancelRequested()))
                stop.store(true, std::memory_order_relaxed);
            if (stop.load(std::memory_order_relaxed)) continue;
            const int i = column / nj, j = column % nj;
            if (in.coarse->isCellDefAt(Index2(i, j)))
                for (int k = 0; k < layers; ++k) {
                    if (stop.load(std::memory_order_relaxed) || (caller && ms::isCancelFlagSet())) {
                        stop.store(true, std::memory_order_relaxed);
                        break;
                    }
                    TensorCellOutcome& outcome = outcomes[size_t(nk) * size_t(column) + size_t(k)];
                    try {
                        upscaleTensorCell(in, work, Index3(i, j, k), outcome);
                    } catch (const std::bad_alloc&) { outcome.state = TensorCellState::outOfMemory; } catch (...) {
                        const std::lock_guard<std::mutex> lock(failureMutex);
                        if (!failure) failure = std::current_exception();
                        stop.store(true, std::memory_order_relaxed);
                    }
                }
            finishedColumns.fetch_add(1);
        }
    }
    if (stop.load()) {
        eraseProperties();
        if (failure) std::rethrow_exception(failure);
        return false;
    }

    // Serial write-back, in cell order: the results and the one warning do not depend on the threads.
    FloatProperty* results[6] = {kxx_.get(), kyy_.get(), kzz_.get(), kxy_.get(), kxz_.get(), kyz_.get()};
    bool warned = false;
    CoarseCellsWithoutTensor withoutTensor;
    for (int column = 0; column < columns; ++column)
        for (int k = 0; k < nk; ++k) {
            const TensorCellOutcome& outcome = outcomes[size_t(nk) * size_t(column) + size_t(k)];
            const Index3 s(column / nj, column % nj, k);
            if (outcome.state == TensorCellState::solved) {
                for (int n = 0; n < (cross ? 6 : 3); ++n) results[n]->setAtCell(s, outcome.values[n]);
                continue;
            }
            if (outcome.state == TensorCellState::none) continue;
            if (outcome.state == TensorCellState::withoutRock) {
                withoutTensor.addWithoutRock(s);
                continue;
            }
            withoutTensor.addFailed(s);
            if (outcome.state == TensorCellState::outOfMemory && !warned) {
                warned = true;
                ms::warning("Too many fine cells inside coarse cell " + s.getString(false) +
                            " for pressure solve - consider regridding with smaller coarse cells.");
            }
        }

    for (FloatProperty* result : results) forceValueToUndefCells(result, forceFilter, useFilter, ensureValues);
    withoutTensor.warn([&](const Index3& s) {
        for (int n = 0; n < (cross ? 6 : 3); ++n)
            if (!isDef(results[n]->getFloatAt(s))) return false;
        return true;
    });
    return true;
}

void TensorUpscalerPsk::extractCellsInsideFaultBlock(const IntVector& cells, PressureSolverPsk::CellMap& result) const {
    result.clear();
    if (fineGrid_) extractTensorFaultBlock(*fineGrid_, cells, nullptr, result);
}

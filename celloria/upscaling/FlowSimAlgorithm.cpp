/*
 * Upscales flow-based permeability one target cell at a time. upscaleToCell narrows the sources to
 * their largest connected region, keys its cells by the source grid's linear index, passes them
 * with the layer range from mappedTops_ and mappedBases_ to the pressure solver, and writes the
 * tensor into the targets. beginRun and endRun bracket a coordinator's run: they share the source
 * grid's record of cells without volume with the solver and collect the run's failed solves for
 * one warning at its end. Failed cells also build up in unfilled_ across runs until
 * ensureAllValues fills the holes and reports them.
 */
#include "celloria/upscaling/FlowSimAlgorithm.h"

#include "celloria/properties/GridDividedProperty.h"
#include "celloria/properties/Property.h"
#include "celloria/properties/PropertyFilter.h"
#include "celloria/upscaling/CellsWithoutVolume.h"
#include "celloria/upscaling/PressureSolverDiagonalTensor.h"
#include "celloria/upscaling/PressureSolverFullTensor.h"
#include "celloria/upscaling/PropertyUpscalingCoordinator.h"
#include "celloria/upscaling/PropertyUpscalingStyle.h"
#include "celloria/upscaling/VolumeContributionCalculator.h"
#include "host/geometry/Compass.h"
#include "host/math/Averager.h"
#include "host/math/Undef.h"
#include "host/pillargrid/CellGroupWalk.h"
#include "host/pillargrid/PillarGrid2.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

namespace {

// Written into every present target of a cell whose solve failed; 3.4028235e38 is the largest
// finite float.
constexpr float FLOW_SIM_UNDEF = 3.4028235e38f;

// Builds the property that replaces a null shared property: a GridDividedProperty sized to the
// grid's cells, set to 1.0 through setDoubleAt, so a missing weight reads as 1.0.
shared::Ptr<const Property> flowSimConstantOne(const PillarGrid2* grid) {
    shared::Ptr<GridDividedProperty> p = GridDividedProperty::create(false);
    p->initialize(grid->getCell3Size(), IntVector(), grid, true, true);
    p->setDoubleAt(KidTag::null(), 0, 1.0);
    return shared::Ptr<const Property>(p.get());
}

}  // namespace

FlowSimAlgorithm::FlowSimAlgorithm(const PillarGrid2* sourceGrid, const PillarGrid2* targetGrid,
                                   const Property* sourceI, const Property* sourceJ, const Property* sourceK,
                                   shared::Ptr<const Property> sourceWeight1, shared::Ptr<const Property> targetWeight2,
                                   shared::Ptr<const Property> sourceWeight2, shared::Ptr<const Property> targetWeight1,
                                   Property* targetI, Property* targetJ, Property* targetK, Property* targetXY,
                                   Property* targetXZ, Property* targetYZ, unitsKit::DepthUnit xyUnit,
                                   unitsKit::DepthUnit zUnit, const PropertyUpscalingStyle* settings,
                                   const IntVector& mappedTops, const IntVector& mappedBases)
    : sourceGrid_(sourceGrid),
      targetGrid_(targetGrid),
      sourceI_(sourceI),
      sourceJ_(sourceJ),
      sourceK_(sourceK),
      shared_{sourceWeight1, targetWeight2, sourceWeight2, targetWeight1},
      targets_{targetI, targetJ, targetK, targetXY, targetXZ, targetYZ},
      xyUnit_(xyUnit),
      zUnit_(zUnit),
      settings_(settings),
      mappedTops_(mappedTops),
      mappedBases_(mappedBases) {
    const char* axes[3] = {"I/X", "J/Y", "K/Z"};
    const Property* sources[3] = {sourceI, sourceJ, sourceK};
    // The checks run in a fixed order, sources I, J, K before targets I, J, K, so the first
    // missing one picks the message; the cross-term targets XY, XZ and YZ may be null.
    for (int a = 0; a < 3; ++a)
        if (!sources[a])
            throw std::runtime_error(std::string("No source permeability ") + axes[a] +
                                     " component defined for flow-based upscaling algorithm");
    for (int a = 0; a < 3; ++a)
        if (!targets_[a])
            throw std::runtime_error(std::string("No target permeability ") + axes[a] +
                                     " component defined for flow-based upscaling algorithm");
    const FlowSimUpscalingStyle* flow =
        settings ? dynamic_cast<const FlowSimUpscalingStyle*>(settings->upscalingAlgorithm_.get()) : nullptr;
    // A null source or target grid gives the same settings message as missing or non-flow-based
    // settings.
    if (!flow || !sourceGrid || !targetGrid)
        throw std::runtime_error("No flow-based settings defined for flow-based upscaling algorithm");
    // Even indices are the source weights (sourceWeight1, sourceWeight2) and get a property over
    // the source grid; odd indices are the target weights (targetWeight2, targetWeight1) over the
    // target grid, which is where upscaleToCell reads them.
    for (int n = 0; n < 4; ++n)
        if (!shared_[n]) shared_[n] = flowSimConstantOne(n % 2 == 0 ? sourceGrid : targetGrid);
    // The solver follows the style's cross-term flag, not whether XY, XZ and YZ targets were
    // given; null cross-term targets are simply not written.
    if (flow->outputCrossTerms_)
        solver_ = std::make_unique<PressureSolverFullTensor>();
    else
        solver_ = std::make_unique<PressureSolverDiagonalTensor>();
    solver_->setStyle(settings);
}

// Clones the solver rather than sharing it; noVolume_, running_, runWithoutTensor_ and unfilled_
// keep their defaults, so the copy starts outside any run with nothing to report.
FlowSimAlgorithm::FlowSimAlgorithm(const FlowSimAlgorithm& other)
    : PropertyUpscalingAlgorithm(other),
      sourceGrid_(other.sourceGrid_),
      targetGrid_(other.targetGrid_),
      sourceI_(other.sourceI_),
      sourceJ_(other.sourceJ_),
      sourceK_(other.sourceK_),
      shared_{other.shared_[0], other.shared_[1], other.shared_[2], other.shared_[3]},
      targets_{other.targets_[0], other.targets_[1], other.targets_[2],
               other.targets_[3], other.targets_[4], other.targets_[5]},
      solver_(other.solver_->clone()),
      xyUnit_(other.xyUnit_),
      zUnit_(other.zUnit_),
      settings_(other.settings_),
      mappedTops_(other.mappedTops_),
      mappedBases_(other.mappedBases_) {}

FlowSimAlgorithm::~FlowSimAlgorithm() = default;

Index3Vector FlowSimAlgorithm::findLargestRegion(const Index3Vector& sources) const {
    // Cells are keyed by their linear index in the source grid (neighbours outside it never are sources).
    const Index3 counts = sourceGrid_->getCell3Size();
    // Two cells of the source grid never share a key, so the sets can hold keys instead of Index3
    // values.
    auto key = [&counts](const Index3& c) { return cellIndexWithin(counts, c); };
    std::unordered_set<int64_t> sourceKeys, seen;
    // With no sources the box is (0,0,0) to (0,0,0), the loop below never runs, and the result is
    // empty.
    Index3 lo = sources.empty() ? Index3(0, 0, 0) : sources.front(), hi = lo;
    for (const Index3& c : sources) {
        sourceKeys.insert(key(c));
        lo = Index3(std::min(lo.i, c.i), std::min(lo.j, c.j), std::min(lo.k, c.k));
        hi = Index3(std::max(hi.i, c.i), std::max(hi.j, c.j), std::max(hi.k, c.k));
    }
    // A cell of no volume among the sources' cells (their index box) connects the sources beside it, listed or not.
    auto holdsRock = [&](const Index3& c) {
        // Uses the run's record when beginRun took one; otherwise tests the cell's geometry at
        // each call.
        return !(noVolume_ ? noVolume_->isWithoutVolume(c) : isCellWithoutVolume(sourceGrid_, c));
    };
    auto isSource = [&](const Index3& c) { return sourceKeys.count(key(c)) != 0; };
    auto inBox = [&](const Index3& c) {
        return c.i >= lo.i && c.j >= lo.j && c.k >= lo.k && c.i <= hi.i && c.j <= hi.j && c.k <= hi.k;
    };
    Index3Vector best, region;
    size_t i = 0;
    while (i < sources.size()) {
        region.clear();
        // Grows the group from seed sources[i] within the sources' box and the layers lo.k to hi.k
        // + 1, collecting each reported cell into region.
        cellgroup::walk(*sourceGrid_, sources[i], geoEnums::FlowBoundaryType(1), lo.k, hi.k + 1, holdsRock, isSource,
                        inBox, [&](const Index3& c) { region.push_back(c); });
        // Only a strictly larger group replaces the best, so of equal groups the one grown from
        // the earliest seed wins.
        if (region.size() > best.size()) best = region;
        // A seed of no volume joins no group, but it is done with too.
        seen.insert(key(sources[i]));
        for (const Index3& c : region) seen.insert(key(c));
        while (i < sources.size() && seen.count(key(sources[i]))) ++i;
    }
    return best;
}

void FlowSimAlgorithm::beginRun(PropertyUpscalingCoordinator& coordinator) {
    // The record is taken only when the coordinator's source grid is this very grid object; it may
    // still be null when the record does not fit the solver's byte limit.
    noVolume_ = coordinator.getSourceGrid() == sourceGrid_
                    ? coordinator.getRunCellsWithoutVolume(solver_->getByteLimit())
                    : nullptr;
    solver_->setCellsWithoutVolume(noVolume_.get());
    runWithoutTensor_.clear();
    running_ = true;
}

void FlowSimAlgorithm::endRun() {
    // Detaching and dropping happen even when no run began, so after any endRun the solver holds
    // no record.
    solver_->setCellsWithoutVolume(nullptr);
    noVolume_.reset();
    // Only the first endRun after a beginRun warns; a repeated call returns here.
    if (!running_) return;
    running_ = false;
    // Nothing has filled them yet: whatever follows, the run tells what it left.
    runWithoutTensor_.warn([this](const Index3& cell) { return hasTensor(cell); });
    runWithoutTensor_.clear();
}

bool FlowSimAlgorithm::hasTensor(const Index3& cell) const {
    for (const Property* target : targets_)
        if (target && !isDef(target->getAtCell(cell))) return false;
    return true;
}

void FlowSimAlgorithm::upscaleToCell(Index3 target, const Index3Vector& sources) {
    if (sources.empty()) return;
    // A layer outside either mapping vector leaves the cell's values as they are, as an empty
    // source list does.
    if (target.k < 0 || target.k >= int(mappedTops_.size()) || target.k >= int(mappedBases_.size())) return;
    const Index3Vector region = findLargestRegion(sources);
    const Index3 fine = sourceGrid_->getCell3Size();
    PressureSolverPsk::CellMap cells;
    for (const Index3& c : region) {
        // Linear index with i fastest, then j, then k. Example: in a 10 x 20 x 5 grid, cell (3, 4,
        // 2) gives (20*2 + 4)*10 + 3 = 443.
        const int index = int((int64_t(fine.j) * c.k + c.j) * fine.i + c.i);
        cells[index] = index;
    }
    const int top = mappedTops_[size_t(target.k)], base = mappedBases_[size_t(target.k)];
    // Only the target weights are read at the target cell; the source weights go to the solver as
    // properties. The solver gets the layers top to base - 1 and the weights in the order w1, w2.
    const float w2 = shared_[1]->getAtCell(target), w1 = shared_[3]->getAtCell(target);
    numeric::Matrix3x3 tensor;
    // A diagonal solver leaves the off-diagonal entries alone: start from zeros, never a previous cell's.
    tensor.clear();
    const bool solved =
        solver_->findRotatedPermeabilities(sourceGrid_, cells, sourceI_, sourceJ_, sourceK_, shared_[0].get(),
                                           shared_[2].get(), top, base - 1, xyUnit_, zUnit_, tensor, w1, w2);
    const int64_t key = cellIndexWithin(targetGrid_->getCell3Size(), target);
    // A failure goes into the run's warning list only inside a run, but always into unfilled_; a
    // later successful solve of the same cell removes it, so ensureAllValues reports only cells
    // whose last solve failed.
    if (!solved) {
        if (running_) runWithoutTensor_.addFailed(target);
        unfilled_.emplace(key, target);
    } else if (!unfilled_.empty()) {
        unfilled_.erase(key);
    }
    // Maps targets I, J, K to the diagonal and XY, XZ, YZ to the upper off-diagonal entries (0,1),
    // (0,2) and (1,2).
    const int entries[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
    for (int n = 0; n < 6; ++n) {
        if (!targets_[n]) continue;
        targets_[n]->setAtCell(target, solved ? float(tensor(entries[n][0], entries[n][1])) : FLOW_SIM_UNDEF);
    }
}

void FlowSimAlgorithm::ensureAllValues(const PillarGrid2* targetGrid, const DefGrid3* cells) {
    // Each present target is filled by method 2 over the given cells and then made consistent with
    // the target grid, before the next target.
    for (Property* target : targets_) {
        if (!target) continue;
        target->ensureValues(PropertyFilter(cells), mathEnums::AverageMethod(2), false, 0);
        target->makeConsistent(targetGrid, PropertyFilter(cells), false, 0.0f);
    }
    // The report is built after the filling, so hasTensor tells the filled cells from those still
    // undefined; the map's key order gives the linear cell order of the warning. unfilled_ is
    // emptied, so the next call reports only new failures.
    CoarseCellsWithoutTensor unfilled;
    for (const auto& entry : unfilled_) unfilled.addFailed(entry.second);
    unfilled_.clear();
    unfilled.warn([this](const Index3& cell) { return hasTensor(cell); });
}

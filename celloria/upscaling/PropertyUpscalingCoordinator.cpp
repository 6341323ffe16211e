#include "celloria/upscaling/PropertyUpscalingCoordinator.h"

#include "host/geometry/Grid3.h"
#include "host/grid3d/AllCellItr3.h"
#include "host/grid3d/DefGrid3.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/AdaptiveProgressScope.h"
#include "host/util/Messages.h"
#include "host/util/Str.h"

#include <boost/pointer_cast.hpp>

#include <exception>
#include <stdexcept>
#include <string>

namespace {

std::string coordinatorNumberText(int value) { return str::get(value, 0).str(); }

std::string zoneMappingPrefix(size_t entry) {
    return "Invalid zone mapping for target layer " + coordinatorNumberText(static_cast<int>(entry) + 1) + ": ";
}

// What an exception that ends an algorithm's run says.
std::string describeEndFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) { return e.what(); } catch (...) {
        return "an unknown exception";
    }
}

// The cells of the mask that the target lattice holds, in increasing linear index of the mask.
template <typename Visit>
void forEachTargetCell(const DefGrid3* cells, const Grid3& targetLattice, Visit visit) {
    AllCellItr3 walk(cells, true);
    Index3 cell;
    while (walk.next(cell))
        if (targetLattice.isCellInside(cell)) visit(cell);
}

}  // namespace

PropertyUpscalingCoordinator::UserCancelledException::UserCancelledException()
    : std::runtime_error("Upscaling cancelled by user") {}

PropertyUpscalingCoordinator::UserCancelledException::~UserCancelledException() = default;

PropertyUpscalingCoordinator::PropertyUpscalingCoordinator(const PillarGrid2* sourceGrid, const PillarGrid2* targetGrid,
                                                           UpscalingCellSamplingType samplingType,
                                                           const IntVector& mappedTops, const IntVector& mappedBases,
                                                           const VirtualProperty* layerProperty)
    : sourceGrid_(sourceGrid),
      targetGrid_(targetGrid),
      sampling_(
          createCellSamplingAlgorithm(sourceGrid, targetGrid, samplingType, mappedTops, mappedBases, layerProperty)) {
    if (mappedTops.size() != mappedBases.size())
        throw std::runtime_error("Invalid zone mapping: different number of mapped tops than mapped bases");
    const int nk = sourceGrid_->getNoCellsK();
    for (size_t n = 0; n < mappedTops.size(); ++n) {
        const int top = mappedTops[n];
        const int base = mappedBases[n];
        if (base < top)
            throw std::runtime_error(zoneMappingPrefix(n) + "top mapped layer is deeper than base mapped layer");
        const std::string layers = "layers " + coordinatorNumberText(top + 1) + " to " + coordinatorNumberText(base);
        if (base < 0 || top < 0) throw std::runtime_error(zoneMappingPrefix(n) + layers);
        if (base > nk || top > nk)
            throw std::runtime_error(zoneMappingPrefix(n) + layers + " (source grid only has " +
                                     coordinatorNumberText(nk) + " layers)");
    }
}

void PropertyUpscalingCoordinator::addUpscale(boost::shared_ptr<PropertyUpscalingAlgorithm> algorithm) {
    if (!algorithm) throw std::runtime_error("No upscaling algorithm defined");
    algorithm->attachToSharedInputs(*this);
    algorithms_.push_back(std::move(algorithm));
}

void PropertyUpscalingCoordinator::runAllUpscales(const DefGrid3* cells) {
    if (algorithms_.empty()) return;
    if (!cells) cells = targetGrid_->getDefCellGrid();
    // What the last run learnt of the source cells may no longer hold, and what this run learns ends with it.
    forgetRunFindings();
    // Ends the run when it fails (an exception leaves the loop); a run that gets through ends it itself.
    struct RunScope {
        PropertyUpscalingCoordinator& coordinator;
        bool ended = false;
        ~RunScope() {
            if (!ended) coordinator.endAlgorithmRuns(true);
        }
    } scope{*this};
    running_ = true;
    for (const boost::shared_ptr<PropertyUpscalingAlgorithm>& algorithm : algorithms_) algorithm->beginRun(*this);

    Grid3 targetLattice;
    targetLattice.setNodeSize(targetGrid_->getNode3Size());
    Grid3 sourceLattice;
    sourceLattice.setNodeSize(sourceGrid_->getNode3Size());

    int total = 0;
    forEachTargetCell(cells, targetLattice, [&](const Index3&) { ++total; });

    AdaptiveProgressScope progress(total);
    IntVector sourceIndices;
    Index3Vector sources;
    forEachTargetCell(cells, targetLattice, [&](const Index3& target) {
        if (progress.isCancelRequested()) throw UserCancelledException();
        sampling_->findSourceCells(targetLattice.getCellIndex(target), sourceIndices);
        sources.clear();
        for (int index : sourceIndices) sources.push_back(sourceLattice.getCellFromCellIndex(index));
        // Every algorithm of this cell reads the same intersection volumes.
        if (intersections_) intersections_->calculateIntersections(target, sources);
        for (const boost::shared_ptr<PropertyUpscalingAlgorithm>& algorithm : algorithms_)
            algorithm->upscaleToCell(target, sources);
        progress.progress();
    });
    scope.ended = true;
    endAlgorithmRuns(false);
}

void PropertyUpscalingCoordinator::endAlgorithmRuns(bool failing) {
    std::exception_ptr failure;
    for (const boost::shared_ptr<PropertyUpscalingAlgorithm>& algorithm : algorithms_) {
        try {
            algorithm->endRun();
        } catch (...) {
            if (!failing && !failure) {
                failure = std::current_exception();
                continue;
            }
            // Another failure is on its way out already: this one can only be told.
            try {
                ms::error(
                    ("The end of an upscaling run failed: " + describeEndFailure(std::current_exception())).c_str());
            } catch (...) {}
        }
    }
    running_ = false;
    forgetRunFindings();
    if (failure) std::rethrow_exception(failure);
}

void PropertyUpscalingCoordinator::ensureAllValues(const DefGrid3* cells) {
    for (const boost::shared_ptr<PropertyUpscalingAlgorithm>& algorithm : algorithms_)
        algorithm->ensureAllValues(targetGrid_, cells);
}

boost::shared_ptr<VolumeContributionCalculator> PropertyUpscalingCoordinator::getSourceCellVolumeContributions() {
    const boost::shared_ptr<VolumeContributionCalculator> created = sampling_->createVolumeContributionCalculator();
    if (auto intersections = boost::dynamic_pointer_cast<CellIntersectionCalculator>(created)) {
        if (!intersections_) intersections_ = intersections;
        return intersections_;
    }
    if (auto volumes = boost::dynamic_pointer_cast<CellVolumeCalculator>(created)) {
        if (!cellVolumes_) adoptCellVolumes(volumes);
        return cellVolumes_;
    }
    return {};
}

boost::shared_ptr<CellVolumeCalculator> PropertyUpscalingCoordinator::getSourceCellVolumeCalculator() {
    if (!cellVolumes_) adoptCellVolumes(boost::shared_ptr<CellVolumeCalculator>(new CellVolumeCalculator(sourceGrid_)));
    return cellVolumes_;
}

boost::shared_ptr<CellIntersectionCalculator> PropertyUpscalingCoordinator::getCellIntersections() {
    if (!intersections_) intersections_.reset(new CellIntersectionCalculator(sourceGrid_, targetGrid_));
    return intersections_;
}

boost::shared_ptr<CellsWithoutVolumeAsAsked> PropertyUpscalingCoordinator::getSourceCellsWithoutVolume() {
    if (!cellsWithoutVolume_) {
        cellsWithoutVolume_.reset(new CellsWithoutVolumeAsAsked(sourceGrid_));
        cellsWithoutVolume_->adopt(runCellsWithoutVolume_);
    }
    return cellsWithoutVolume_;
}

std::shared_ptr<const CellsWithoutVolume> PropertyUpscalingCoordinator::getRunCellsWithoutVolume(int64_t byteLimit) {
    if (!running_ || !sourceGrid_) return nullptr;
    // Too large for this asker: one with a larger limit may still have it made.
    if (CellsWithoutVolume::byteCountFor(*sourceGrid_) >= byteLimit) return nullptr;
    if (!runCellsWithoutVolume_ && !runRecordUnavailable_) {
        runCellsWithoutVolume_ = CellsWithoutVolume::forRun(*sourceGrid_, byteLimit);
        // Storage that could not be had is not asked for again in this run (nor warned of twice).
        runRecordUnavailable_ = !runCellsWithoutVolume_;
        // The cells asked for one by one answer from it from now on: no cell is tested twice in the run.
        if (cellsWithoutVolume_) cellsWithoutVolume_->adopt(runCellsWithoutVolume_);
    }
    return runCellsWithoutVolume_;
}

void PropertyUpscalingCoordinator::forgetRunFindings() {
    runCellsWithoutVolume_.reset();
    runRecordUnavailable_ = false;
    if (cellsWithoutVolume_) cellsWithoutVolume_->forget();
    if (cellVolumes_) cellVolumes_->forget();
}

void PropertyUpscalingCoordinator::adoptCellVolumes(boost::shared_ptr<CellVolumeCalculator> volumes) {
    cellVolumes_ = std::move(volumes);
    cellVolumes_->shareCellsWithoutVolume(getSourceCellsWithoutVolume());
}

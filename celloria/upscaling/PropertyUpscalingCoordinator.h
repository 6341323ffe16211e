#pragma once
// PropertyUpscalingCoordinator: the general property upscaling from a fine source grid onto a coarse target
// grid. It owns one cell sampling (which source cells feed a target cell), the shared volume calculators and an
// ordered list of upscaling algorithms; runAllUpscales visits every target cell of a mask once and hands the
// same source cell list, and the same intersection volumes, to every algorithm.
//
// Use: construct, addUpscale for every output, runAllUpscales, then, when every cell should hold a value,
// ensureAllValues. runAllUpscales may be called again; outputs are not reset between runs, while what a run learns
// of the source cells (their volumes, which have none) belongs to that run: each run begins every algorithm
// (beginRun), through which it takes the run's findings, and ends it (endRun) when the run ends, and the next run
// finds everything afresh.
//
// Failures throw std::runtime_error with the message text (the constructor's zone mapping texts below, the
// sampling's and the calculators' during a run); a cancel request throws UserCancelledException. Cells already
// visited keep what the algorithms wrote, the others keep their values; progress and cancel scopes are closed.
// Nothing is caught here but what an algorithm's endRun throws (see runAllUpscales). The grids and the layer
// property belong to the host and must outlive the coordinator; copies share the sampling, the calculators and the
// algorithms. Runs on the calling thread.
#include "celloria/Export.h"
#include "celloria/upscaling/CellSamplingAlgorithm.h"
#include "celloria/upscaling/PropertyUpscalingAlgorithm.h"
#include "celloria/upscaling/PropertyUpscalingStyle.h"
#include "celloria/upscaling/VolumeContributionCalculator.h"
#include "host/util/Vectors.h"

#include <boost/shared_ptr.hpp>

#include <stdexcept>
#include <vector>

class DefGrid3;
class PillarGrid2;
class VirtualProperty;

class CELLORIA_API PropertyUpscalingCoordinator {
public:
    // Thrown by runAllUpscales on a cancel request; what() is "Upscaling cancelled by user".
    class CELLORIA_API UserCancelledException : public std::runtime_error {
    public:
        UserCancelledException();
        ~UserCancelledException() override;
    };

    // Creates the sampling (its errors first: null grids, "Unknown cell sampling algorithm"), then checks the
    // zone mapping: "Invalid zone mapping: different number of mapped tops than mapped bases", and for target
    // layer L (1-based) "Invalid zone mapping for target layer L: top mapped layer is deeper than base mapped
    // layer", "...: layers t+1 to b" for a negative entry and "...: layers t+1 to b (source grid only has nk
    // layers)" for an entry beyond the source layers. The mapping vectors are copied.
    PropertyUpscalingCoordinator(const PillarGrid2* sourceGrid, const PillarGrid2* targetGrid,
                                 UpscalingCellSamplingType samplingType, const IntVector& mappedTops,
                                 const IntVector& mappedBases, const VirtualProperty* layerProperty);

    // Attaches the algorithm (attachToSharedInputs) and appends it; an algorithm whose attachment throws is not
    // added. Throws "No upscaling algorithm defined" for an empty pointer.
    void addUpscale(boost::shared_ptr<PropertyUpscalingAlgorithm> algorithm);
    // Runs every algorithm over the defined cells of the mask that lie inside the target grid, in increasing
    // linear index; a null mask means the target grid's cell mask. Returns at once, without a progress scope,
    // when no algorithm was added. Every algorithm is begun (beginRun) before the first cell and ended (endRun)
    // after the last, or when the run fails: each one is ended whatever another's endRun throws. An exception from
    // an endRun fails a run that got through (the first one is thrown); in a run that fails already it is reported
    // by ms::error ("The end of an upscaling run failed: <what>") and the run's own exception goes on.
    void runAllUpscales(const DefGrid3* cells);
    // ensureAllValues of every algorithm in list order with the target grid and the mask (null passed on).
    void ensureAllValues(const DefGrid3* cells);

    // The calculator that suits the sampling, shared by every algorithm that asks: the intersection calculator
    // (which runAllUpscales then fills for each target cell), the cell volume calculator, or an empty pointer.
    boost::shared_ptr<VolumeContributionCalculator> getSourceCellVolumeContributions();
    // The shared source cell volume calculator, created on first request; it shares the source cells of no
    // volume, and each runAllUpscales starts its remembered volumes afresh.
    boost::shared_ptr<CellVolumeCalculator> getSourceCellVolumeCalculator();
    // The shared intersection calculator, created on first request.
    boost::shared_ptr<CellIntersectionCalculator> getCellIntersections();
    // Which source cells have no volume, each tested when first asked for, shared by every algorithm that asks
    // (created on first request); a run starts it afresh and forgets it at its end, so a cell's geometry is tested
    // at most once per run. Once the run's whole record is made it answers from that.
    boost::shared_ptr<CellsWithoutVolumeAsAsked> getSourceCellsWithoutVolume();
    // The run's whole record of the source cells without volume, for the algorithms whose solvers read it: every
    // cell tested at once on the first request in a run (from beginRun) that it fits, which later requests of the
    // run share; it ends with the run. Null outside a run, for a request whose byteLimit it would reach (a later
    // request with a larger limit still has it made, so the largest limit asked decides whether there is one: the
    // order of the algorithms does not), or, with one warning, when its storage cannot be had. Each asker's limit
    // holds for what it reads; the answers are the same with the record as without it.
    std::shared_ptr<const CellsWithoutVolume> getRunCellsWithoutVolume(int64_t byteLimit);
    const PillarGrid2* getSourceGrid() const { return sourceGrid_; }

private:
    // Ends every algorithm's run, then forgets the run's findings. With failing set (a failure is on its way)
    // an endRun's exception is reported; otherwise the first is thrown once every algorithm has ended.
    void endAlgorithmRuns(bool failing);
    // Forgets what a run found of the source cells, as a run begins or ends.
    void forgetRunFindings();
    // Makes `volumes` the shared cell volume calculator; it shares the source cells of no volume.
    void adoptCellVolumes(boost::shared_ptr<CellVolumeCalculator> volumes);

    const PillarGrid2* sourceGrid_;
    const PillarGrid2* targetGrid_;
    boost::shared_ptr<CellIntersectionCalculator> intersections_;
    boost::shared_ptr<CellVolumeCalculator> cellVolumes_;
    boost::shared_ptr<CellsWithoutVolumeAsAsked> cellsWithoutVolume_;
    std::shared_ptr<const CellsWithoutVolume> runCellsWithoutVolume_;
    bool runRecordUnavailable_ = false;  // its storage could not be had in this run
    bool running_ = false;
    boost::shared_ptr<CellSamplingAlgorithm> sampling_;
    std::vector<boost::shared_ptr<PropertyUpscalingAlgorithm>> algorithms_;
};

/*
 * Cuts each added well into grid cells and keeps its trace, bias log and log tag in lists that
 * share the well's index, then averages each crossed cell once. executeByLogs first builds a
 * sorted index of every (cell, well, piece) pass, so that all passes through one cell sit side by
 * side. The first unvisited piece of a cell gathers samples from its run of passes, marks each
 * gathered pass visited and takes the average. Later passes of that same well through the cell
 * copy the value, and LogsInCells is then built from wells_. executeByPoints instead hands point
 * data to a cell interpolator on the same grid.
 */
#include "celloria/welldata/ScaleUpLogAlg.h"

#include "celloria/properties/IntProperty.h"
#include "celloria/properties/PropertyCellIntepolator.h"
#include "celloria/welldata/LogsInCells.h"
#include "celloria/welldata/ScaleUpLogStyle.h"
#include "celloria/welldata/UpscaledCell.h"
#include "celloria/welldata/WellInCells.h"
#include "host/base/Variables.h"
#include "host/util/AllocationGuard.h"
#include "host/util/Bools.h"
#include "host/util/Messages.h"
#include "host/wells/WellLog.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

// One pass of a well through a cell, for the index of passes by cell.
struct Pass {
    Index3 cell;
    int well;
    int piece;
};

// Orders passes by k, j, i, then well index, then piece index, so each cell's passes are
// contiguous and run by well, then path order; e.g. (A, well 1, piece 0) sorts before (A, well 1,
// piece 4), and both come after (A, well 0, piece 7).
bool byCellThenOrder(const Pass& a, const Pass& b) {
    return std::tie(a.cell.k, a.cell.j, a.cell.i, a.well, a.piece) <
           std::tie(b.cell.k, b.cell.j, b.cell.i, b.well, b.piece);
}

}  // namespace

ScaleUpLogAlg::ScaleUpLogAlg(const PillarGrid2* grid, const Qmk::Trov::SimGrid::ISimDomain& domain,
                             const ScaleUpLogStyle* style, const KidTagVector& zones)
    : grid_(grid), domain_(&domain), style_(style), wells_(std::make_unique<WellsInCells>()), zones_(zones) {}

// Non-owned pointers and the parallel lists are shared, but the cut wells are copied, so a run on
// the copy writes visited flags and values into its own pieces only.
ScaleUpLogAlg::ScaleUpLogAlg(const ScaleUpLogAlg& other)
    : grid_(other.grid_),
      domain_(other.domain_),
      style_(other.style_),
      wells_(std::make_unique<WellsInCells>()),
      traces_(other.traces_),
      biasLogs_(other.biasLogs_),
      logTags_(other.logTags_),
      zones_(other.zones_),
      biasProperty_(other.biasProperty_) {
    for (WellInCells* well : *other.wells_) {
        shared::Ptr<WellInCells> copy;
        // A null well stays a null entry, so index w still lines up with traces_[w], biasLogs_[w]
        // and logTags_[w].
        if (well) copy = sys::guardedAllocation([&] { return new WellInCells(*well); });
        wells_->push_back(copy.get());
    }
}

ScaleUpLogAlg::~ScaleUpLogAlg() = default;

int ScaleUpLogAlg::getNoWells() const { return wells_->size(); }

bool ScaleUpLogAlg::addLog(const WellTrace3* trace, const wellEnums::DepthType& depthType, const WellLog* log,
                           const WellLog* biasLog, const UniqueTag& wellTag, const UniqueTag& logTag) {
    shared::Ptr<WellInCells> well = WellInCells::create();
    // A failed cut or an empty one returns before any list changes, so the four lists keep equal
    // lengths.
    if (!well->makeWellInCells(*domain_, trace, depthType, true, grid_) || well->getSize() == 0) return false;
    well->setSubjectTag(wellTag);
    well->setUserData(log);
    // Room first, so that the four lists grow together or not at all.
    sys::guardedAllocation([&] {
        traces_.reserve(traces_.size() + 1);
        biasLogs_.reserve(biasLogs_.size() + 1);
        logTags_.reserve(logTags_.size() + 1);
    });
    wells_->push_back(well.get());
    traces_.push_back(trace);
    biasLogs_.push_back(biasLog);
    logTags_.push_back(logTag);
    return true;
}

// Any of the four conditions failing gives UNDEF_INT, which leaves the well's samples
// unrestricted; the mask bit is the cell's linear index in the bias property's grid.
int ScaleUpLogAlg::biasCodeAt(int well, const Index3& cell, const Bools* biasMask) const {
    if (!biasLogs_[static_cast<size_t>(well)] || !biasProperty_ || !biasMask) return UNDEF_INT;
    if (!biasProperty_->isCellInside(cell)) return UNDEF_INT;
    const int bit = biasProperty_->getCellIndex(cell);
    if (!biasMask->get(bit)) return UNDEF_INT;
    return biasProperty_->getIntAt(cell);
}

bool ScaleUpLogAlg::executeByLogs(const wellEnums::DepthType& depthType, LogsInCells* out, const Bools* biasMask) {
    if (!out || !style_) return false;
    // Evaluates the minimum-points expression before any piece is touched, so an evaluation error
    // aborts with no flags or values changed.
    if (style_->useMinNoPoints()) {
        try {
            style_->getMinNoPoints().get();
        } catch (const Variables::EvaluationError&) {
            return ms::error("Unable to evaluate the minimum number of points \"" + style_->getMinNoPoints().getExpr() +
                             "\".");
        }
    }
    const bool neighbours = style_->getScaleUpMethod() == ScaleUpLogStyle::SCALEUP_NEIGHBOURS;
    const bool discrete = style_->getTreatLogAs() == ScaleUpLogStyle::TREAT_AS_DISCRETE;
    const int noWells = wells_->size();
    // Clears the visited flags from any earlier run, so every cell is averaged again.
    for (WellInCells* well : *wells_)
        if (well) well->setNotVisited();

    // Every pass by (cell, well, piece), and where each piece stands in that order.
    std::vector<Pass> passes;
    // position[w][p] is the index of well w's piece p in the sorted passes; e.g. well 0 in cells B
    // then A and well 1 in A sort as (A,0,1), (A,1,0), (B,0,0), giving position[0] = {2, 0} and
    // position[1] = {1}.
    std::vector<std::vector<size_t>> position(static_cast<size_t>(noWells));
    for (int w = 0; w < noWells; ++w)
        if (const WellInCells* well = (*wells_)[w])
            for (int p = 0; p < well->getSize(); ++p) passes.push_back({well->getAt(p)->getCell(), w, p});
    std::sort(passes.begin(), passes.end(), byCellThenOrder);
    for (int w = 0; w < noWells; ++w)
        if (const WellInCells* well = (*wells_)[w])
            position[static_cast<size_t>(w)].resize(static_cast<size_t>(well->getSize()));
    for (size_t n = 0; n < passes.size(); ++n)
        position[static_cast<size_t>(passes[n].well)][static_cast<size_t>(passes[n].piece)] = n;

    UpscaledCell cell;
    bool result = false;
    for (int a = 0; a < noWells; ++a) {
        WellInCells* well = (*wells_)[a];
        if (!well) continue;
        for (int i = 0; i < well->getSize(); ++i) {
            PolygonInCell* piece = well->getAt(i);
            const size_t at = position[static_cast<size_t>(a)][static_cast<size_t>(i)];
            if (piece->isVisited()) {
                // The cell was averaged before: the first earlier pass of this well through it gives its value.
                size_t first = at;
                while (first > 0 && passes[first - 1].well == a && passes[first - 1].cell == piece->getCell()) --first;
                // When first equals at, the piece was gathered for another well's average and gets
                // no value here.
                if (first != at) piece->setValue(well->getAt(passes[first].piece)->getValue());
                continue;
            }
            // The first pass through this cell: gather this and every later pass of every well, in order.
            cell.clear(piece->getCell());
            // Gathers the run from this pass onward while the cell matches; the earlier passes of
            // the cell are already visited.
            for (size_t n = at; n < passes.size() && passes[n].cell == piece->getCell(); ++n) {
                const int w = passes[n].well;
                const WellTrace3* trace = traces_[static_cast<size_t>(w)];
                // A well without a trace is skipped before being marked visited, so its pieces can
                // later start their own average.
                if (!trace) continue;
                WellInCells* gathered = (*wells_)[w];
                PolygonInCell* pass = gathered->getAt(passes[n].piece);
                pass->setVisited(true);
                const WellLog* log = WellLog::narrow(gathered->getUserData());
                // A pass with no log is still marked visited but adds no samples.
                if (!log) continue;
                const WellLog* biasLog = biasLogs_[static_cast<size_t>(w)];
                const int biasCode = biasCodeAt(w, cell.getCell(), biasMask);
                cell.addLogValues(pass, log, trace, depthType, discrete, biasLog, biasCode);
                // Only scale-up method 2 adds the pieces just before and after the pass along that
                // well's path.
                if (!neighbours) continue;
                if (const PolygonInCell* before = gathered->getPrevNeighbour(pass))
                    cell.findNeighbourLogValues(before, log, trace, depthType, discrete, biasLog, biasCode);
                if (const PolygonInCell* after = gathered->getNextNeighbour(pass))
                    cell.findNeighbourLogValues(after, log, trace, depthType, discrete, biasLog, biasCode);
            }
            const float value = cell.calculateAverage(style_, zones_);
            piece->setValue(value);
            // An undefined average leaves valueSet off, and that pass counts for nothing in
            // result.
            if (isDef(value)) {
                piece->setValueSet(true);
                result = true;
            }
        }
    }
    // No defined value anywhere returns false with no message and out unchanged.
    if (!result) return false;
    if (out->makeLogsInCells(logTags_, traces_, depthType, wells_.get(), nullptr)) return true;
    return ms::warning(CString("Unable to create upscaled cells."), false);
}

bool ScaleUpLogAlg::executeByPoints(LogInCells* out, const Points3* points, int positions, int valueAttribute,
                                    const mathEnums::AverageMethod& method) {
    ms::ProgressScope progress;
    // The sampler works on grid_ alone, without the domain or the cut wells.
    const PropertyCellIntepolator sampler(grid_, nullptr, true);
    return sampler.findCells(points, positions, valueAttribute, method, out);
}

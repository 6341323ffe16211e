/*
 * Estimates the undefined filter cells of the output from the run's upscaled records with the
 * interpolator that the settings create. `execute` dispatches on the settings' horizontal flag.
 * The horizontal walk builds a fresh point set around each cell, with heights relative to the cell
 * centre. The layer-following walk builds one point set per layer k, recentred on its x/y bounding
 * box, and either loads it once into a one-system interpolator or re-adds it for every cell. Both
 * walks share `CellCounter` for progress and cancellation, skip cells that are already defined,
 * and leave a cell untouched when the estimate is undefined.
 */
#include "celloria/modelling/PropInterpAlg.h"

#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/properties/Property.h"
#include "host/geometry/Interpolator2.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Points3.h"
#include "host/util/Messages.h"

#include <cmath>
#include <memory>
#include <vector>

CELLORIA_IDENTITY_ID(PropInterpAlg, "PropInterpAlg")

namespace {

// Counted over filter cells only, unlike the assignment method's count over the whole box.
constexpr int INTERP_PROGRESS_STEP = 100;

// A centre is usable when any one of its coordinates is defined; only a fully undefined centre is
// skipped.
bool hasDefinedCoordinate(const Vertex3& p) { return isDef(p.x) || isDef(p.y) || isDef(p.z); }

// Counts the considered cells and reports progress every INTERP_PROGRESS_STEP of them; false when the run is to end.
class CellCounter {
public:
    explicit CellCounter(int total) : total_(total) {}
    // Returns true except on every 100th call, when the result of `ms::progress` and the absence
    // of a cancel request decide whether the run continues.
    bool next() {
        ++count_;
        if (count_ % INTERP_PROGRESS_STEP != 0) return true;
        return ms::progress(count_, total_) && !ms::isCancelRequested();
    }

private:
    int total_;
    int count_ = 0;
};

}  // namespace

PropInterpAlg::PropInterpAlg() = default;
PropInterpAlg::PropInterpAlg(const PropInterpAlg& other) = default;
PropInterpAlg& PropInterpAlg::operator=(const PropInterpAlg& other) = default;
PropInterpAlg::~PropInterpAlg() = default;

shared::Ptr<PropInterpAlg> PropInterpAlg::create() { return shared::Ptr<PropInterpAlg>(new PropInterpAlg()); }

shared::Ptr<PropInterpAlg> PropInterpAlg::duplicate(const Shared* object) {
    const PropInterpAlg* alg = narrow(object);
    if (!alg) return nullptr;
    shared::Ptr<Shared> copy(alg->duplicate());
    return shared::Ptr<PropInterpAlg>(narrow(copy.get()) ? static_cast<PropInterpAlg*>(copy.get()) : nullptr);
}

Shared* PropInterpAlg::duplicate() const { return new PropInterpAlg(*this); }

bool PropInterpAlg::execute(const Interpolate3Style& settings) {
    return settings.isHorizontal() ? executeHorizontal(settings) : executeFollow(settings);
}

bool PropInterpAlg::executeHorizontal(const Interpolate3Style& settings) {
    Property* output = getOutput();
    const PillarGrid2* grid = getPillarGrid();
    // Both the output and the grid are needed, because cell centres and limits come from the grid.
    if (!output || !grid) return false;
    int ni = 0, nj = 0, kFirst = 0, kLast = -1, total = 0;
    findCellLimit(&ni, &nj, &kFirst, &kLast, &total);
    std::unique_ptr<Interpolator2> interpolator(settings.createInterpolator(false));
    // This walk restarts the interpolator per cell with `start`/`add`/`calculateByCheck`, so an
    // interpolator that needs a one-time `load` is rejected and the run fails.
    if (!interpolator || interpolator->isOneSystem()) return false;

    // The vertical range of the variogram sets the selection window; a value of 0 switches to the
    // cell's own height range.
    const double d = settings.getSmartVariogram().getRange().z;
    const Cell3InfoArray& records = getUpscaled();
    const PropertyFilter& filter = getFilter();
    ms::ProgressScope progress;
    CellCounter counter(total);
    for (int k = kFirst; k <= kLast; ++k)
        for (int j = 0; j < nj; ++j)
            for (int i = 0; i < ni; ++i) {
                const Index3 cell(i, j, k);
                if (!filter.isFilterDef(cell)) continue;
                // The counter advances before the defined-value check, so cells that are already
                // filled still count towards progress and cancellation.
                if (!counter.next()) return false;
                if (isDef(output->getAtCell(cell))) continue;
                const Vertex3 centre = grid->getCellCenter(cell);
                if (!hasDefinedCoordinate(centre)) continue;
                double lowest = 0.0, highest = 0.0;
                // Example: a cell spanning z 90 to 110 accepts a record at 100. Records at 90 or
                // at 110 are excluded, because both bounds are strict.
                if (d == 0.0) {
                    const Window3 limit = grid->getCellLimit(cell);
                    lowest = limit.lo.z;
                    highest = limit.hi.z;
                }
                // The target sits at relative height 0 and each record is added with `z -
                // centre.z`, so the interpolator sees vertical offsets from the cell centre.
                interpolator->start(Vertex3(centre.x, centre.y, 0.0));
                for (const Cell3Info& record : records) {
                    const double z = record.getCenter().z;
                    // Example with d = 10 and centre z = 100: a record at 95 has offset 5 and is
                    // used. A record at 110 has offset exactly 10 and is not, because the
                    // comparison is strict.
                    const bool used = d != 0.0 ? std::fabs(z - centre.z) < d : lowest < z && z < highest;
                    if (used)
                        interpolator->add(Vertex3(record.getCenter().x, record.getCenter().y, z - centre.z),
                                          record.getFloatValue());
                }
                // If no record was selected or the estimate fails, the result is undefined and the
                // cell keeps its undefined value.
                const double estimate = interpolator->calculateByCheck();
                if (isDef(estimate)) output->setAtCell(cell, static_cast<float>(estimate));
            }
    return true;
}

bool PropInterpAlg::executeFollow(const Interpolate3Style& settings) {
    Property* output = getOutput();
    const PillarGrid2* grid = getPillarGrid();
    if (!output || !grid) return false;
    const double d = settings.getSmartVariogram().getRange().z;
    int ni = 0, nj = 0, kFirst = 0, kLast = -1, total = 0;
    findCellLimit(&ni, &nj, &kFirst, &kLast, &total);
    std::unique_ptr<Interpolator2> interpolator(settings.createInterpolator(false));
    // Unlike the horizontal walk, both interpolator kinds are accepted here; `oneSystem` selects
    // the per-layer load path.
    if (!interpolator) return false;
    const bool oneSystem = interpolator->isOneSystem();

    shared::Ptr<Points3> points = Points3::create();
    std::vector<float> values;
    // The variance output is used only when requested and only when the settings' variance object
    // is a Property; otherwise the dynamic_cast gives null and no variance is written.
    Property* variance =
        settings.useKrigingVarianceOutput() ? dynamic_cast<Property*>(settings.getVarianceProperty()) : nullptr;
    const Cell3InfoArray& records = getUpscaled();
    const PropertyFilter& filter = getFilter();
    ms::ProgressScope progress;
    CellCounter counter(total);
    for (int k = kFirst; k <= kLast; ++k) {
        // Points and values are rebuilt for every layer, so records selected for one layer never
        // leak into the next.
        points->clear();
        values.clear();
        for (const Cell3Info& record : records) {
            const Vertex3& c = record.getCenter();
            if (d != 0.0) {
                // `h` is the centre depth of the record's own column (i, j) in layer k. Example
                // with d = 5: for h = 200 and a record at z = 197, the offset 3 is within range
                // and the point is stored with z = 3.
                const double h = grid->getCellCenterDepth(Index3(record.getCell().i, record.getCell().j, k), false);
                if (!isDef(h) || !(std::fabs(h - c.z) < d)) continue;
                points->push_back(Vertex3(c.x, c.y, h - c.z));
            } else {
                // With a distance of 0, a record counts only in the layer it was upscaled into,
                // and its point lies flat at z 0.
                if (record.getCell().k != k) continue;
                points->push_back(Vertex3(c.x, c.y, 0.0));
            }
            values.push_back(record.getFloatValue());
        }
        // A layer without points is skipped entirely: its cells stay unchanged and do not advance
        // the progress counter.
        if (points->getSize() == 0) continue;

        const Window3 limit = points->getLimit();
        const double cx = 0.5 * (limit.lo.x + limit.hi.x);
        const double cy = 0.5 * (limit.lo.y + limit.hi.y);
        // Example: points spanning x 1000 to 3000 give cx = 2000 and are moved to x -1000 to 1000.
        // Targets are shifted by the same cx and cy below, so distances between points and targets
        // are unchanged.
        points->translate(Vertex3(-cx, -cy, 0.0));
        const Vertex3* data = points->getData();
        const int count = points->getSize();
        // A one-system interpolator is loaded once per layer with all its points. A failed load
        // ends the whole run through `ms::error`, keeping the cells of earlier layers.
        if (oneSystem && !interpolator->load(data, count, values.data()))
            return ms::error("The kriging algorithm is unstable.\nCheck input data or parameters in your settings.");

        for (int j = 0; j < nj; ++j)
            for (int i = 0; i < ni; ++i) {
                const Index3 cell(i, j, k);
                if (!filter.isFilterDef(cell)) continue;
                if (!counter.next()) return false;
                if (isDef(output->getAtCell(cell))) continue;
                const Vertex3 centre = grid->getCellCenter(cell);
                if (!hasDefinedCoordinate(centre)) continue;
                const Vertex3 target(centre.x - cx, centre.y - cy, 0.0);
                // `var` is filled only on the one-system path, so variance cells are written only
                // for kriging-style interpolators.
                double var = UNDEF_DOUBLE;
                double estimate = UNDEF_DOUBLE;
                if (oneSystem) {
                    estimate = interpolator->interpolateByCheck(target, &var);
                } else {
                    interpolator->start(target);
                    // Without a one-system interpolator, every point of the layer is re-added for
                    // each cell, so the work grows with points times cells.
                    for (int n = 0; n < count; ++n) interpolator->add(data[n], values[n]);
                    estimate = interpolator->calculateByCheck();
                }
                if (isDef(estimate)) output->setAtCell(cell, static_cast<float>(estimate));
                if (variance && isDef(var)) variance->setAtCell(cell, static_cast<float>(var));
            }
    }
    return true;
}

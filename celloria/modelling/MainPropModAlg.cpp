#include "celloria/modelling/MainPropModAlg.h"

#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/PropAssignAlg.h"
#include "celloria/modelling/PropInterpAlg.h"
#include "celloria/modelling/PropModAlgRegistry.h"
#include "celloria/properties/FilterWalk.h"
#include "celloria/properties/IntProperty.h"
#include "celloria/properties/Property.h"
#include "host/base/Factory.h"
#include "host/geometry/Compass.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Averager.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/Bools.h"
#include "host/util/GlobalInterpType.h"
#include "host/util/Messages.h"

#include <algorithm>
#include <map>
#include <new>
#include <string>
#include <vector>

CELLORIA_IDENTITY_ID(MainPropModAlg, "MainPropModAlg")

namespace {

// The host supplies these classes through its class factory; the library only runs them.
shared::Ptr<BasePropModAlg> createHostAlgorithm(const char* className) {
    shared::Ptr<Shared> object = shared::Factory::instance().create(Identifyable::ClassName(className));
    return shared::Ptr<BasePropModAlg>(BasePropModAlg::narrow(object.get()));
}

shared::Ptr<BasePropModAlg> createEstimationAlg() { return createHostAlgorithm("EstimationAlg"); }
shared::Ptr<BasePropModAlg> createMPFaciesAlgorithm() { return createHostAlgorithm("MPFaciesAlgorithm"); }

shared::Ptr<BasePropModAlg> createInterpolation() { return PropInterpAlg::create(); }
shared::Ptr<BasePropModAlg> createAssignment() { return PropAssignAlg::create(); }

// The deterministic methods of this subsystem: interpolation (INTERP_INTERPOLATION, INTERP_FACIES and the host's
// further interpolations, INTERP_NOT_CHOSEN among them) and assignment. Codes outside the table of
// PropModAlgRegistry.h take the interpolation's entry.
constexpr int kInterpolationEntry = geoEnums::INTERP_INTERPOLATION;
struct RegisterDeterministic {
    RegisterDeterministic() {
        PropModAlgRegistry::add(geoEnums::INTERP_INTERPOLATION, &createInterpolation);
        PropModAlgRegistry::add(geoEnums::INTERP_FACIES, &createInterpolation);
        for (int code = geoEnums::INTERP_HOST_FIRST; code <= geoEnums::INTERP_HOST_LAST; ++code)
            PropModAlgRegistry::add(code, &createInterpolation);
        PropModAlgRegistry::add(geoEnums::INTERP_ASSIGN, &createAssignment);
    }
};
const RegisterDeterministic registerDeterministic;

const PropModAlgRegistry::Registrar registerEstimation(geoEnums::INTERP_ESTIMATION, &createEstimationAlg);
const PropModAlgRegistry::Registrar registerMPFacies(geoEnums::INTERP_MULTIPOINT, &createMPFaciesAlgorithm);

// The zone's layers of `filter`, without mask or cell list.
PropertyFilter zoneLayersOf(const PropertyFilter& filter) {
    PropertyFilter layers;
    layers.setInsideZone(filter.getMinK(), filter.getMaxK());
    return layers;
}

// Puts the run filter back when a facies run ends, also by an exception.
class FilterRestore {
public:
    explicit FilterRestore(PropertyFilter& filter) : filter_(filter), saved_(filter) {}
    ~FilterRestore() { filter_ = saved_; }
    FilterRestore(const FilterRestore&) = delete;
    FilterRestore& operator=(const FilterRestore&) = delete;

    // The filter as it was: the zone's cells of every facies.
    const PropertyFilter& saved() const { return saved_; }

private:
    PropertyFilter& filter_;
    PropertyFilter saved_;
};

// Names the facies whose run is under way for as long as it runs, also when it throws.
class RunningFacies {
public:
    RunningFacies(int& running, int code) : running_(running) { running_ = code; }
    ~RunningFacies() { running_ = UNDEF_INT; }
    RunningFacies(const RunningFacies&) = delete;
    RunningFacies& operator=(const RunningFacies&) = delete;

private:
    int& running_;
};

// Whether the finishing fill runs for the settings' method: never for object modelling and the host's two classes,
// for assignment only with input from a surface.
bool fillsHoles(const Interpolate3Style& settings) {
    const int method = settings.getMethod();
    if (method == geoEnums::INTERP_OBJECT || method == geoEnums::INTERP_ESTIMATION ||
        method == geoEnums::INTERP_MULTIPOINT)
        return false;
    return method != geoEnums::INTERP_ASSIGN || settings.getAssign().getInputType() == mathEnums::InputType(2);
}

// The filter cells with volume that hold no value (linear indices, increasing).
std::vector<int> findHoles(const Property& output, const PropertyFilter& filter, const PillarGrid2& grid) {
    const DefGrid3* volume = grid.getVolumeGrid();
    const Bools* withVolume = volume && output.hasSameSize(volume->getCellDefs()) ? volume->getCellDefs() : nullptr;
    std::vector<int> holes;
    forEachFilterIndex(filter, output, true, [&](int n, const Index3& cell) {
        if (!output.isCellDefAt(cell) && Property::isTrue(withVolume, n)) holes.push_back(n);
    });
    return holes;
}

// Gives each hole the value of the nearest cell of `facies` that holds one, nearest in steps between face
// neighbours through the cells of `zone` (of any facies); among cells as near, the one met first in the cell
// order. Returns the holes that no such cell reaches.
std::vector<int> fillFromNearestOfFacies(Property& output, const PropertyFilter& facies, const PropertyFilter& zone,
                                         const std::vector<int>& holes) {
    int first = 0, last = -1;
    zone.findCellIndexLimit(&output, &first, &last, nullptr);
    first = std::max(first, 0);
    last = std::min(last, output.getNoCells() - 1);
    if (first > last) return holes;
    const auto span = size_t(last - first + 1);
    Bools inZone(output.getNoCells(), false);
    forEachFilterIndex(zone, output, true, [&](int n) { inZone.set(n); });

    // The cell of the facies each zone cell takes its value from (-1: none yet), in breadth-first order from
    // every cell of the facies with a value.
    std::vector<int> from(span, -1);
    std::vector<int> queue;
    forEachFilterIndex(facies, output, true, [&](int n, const Index3& cell) {
        if (n < first || n > last || !output.isCellDefAt(cell)) return;
        from[size_t(n - first)] = n;
        queue.push_back(n);
    });
    if (queue.empty()) return holes;
    for (size_t q = 0; q < queue.size(); ++q) {
        const int n = queue[q];
        const Index3 cell = output.getCellFromCellIndex(n);
        for (int s = 0; s < compass::NO_CELL_SIDES; ++s) {
            const Index3 next = getNextTo(cell, static_cast<compass::CellSide>(s));
            const int m = output.getCellIndex(next);
            if (m < first || m > last || !inZone.get(m) || !zone.isInsideZone(next)) continue;
            int& source = from[size_t(m - first)];
            if (source >= 0) continue;
            source = from[size_t(n - first)];
            queue.push_back(m);
        }
    }
    std::vector<int> left;
    for (int n : holes) {
        const int source = n < first || n > last ? -1 : from[size_t(n - first)];
        if (source < 0)
            left.push_back(n);
        else
            output.setAtCell(output.getCellFromCellIndex(n), output.getAtCell(output.getCellFromCellIndex(source)));
    }
    return left;
}

}  // namespace

MainPropModAlg::MainPropModAlg() = default;
MainPropModAlg::MainPropModAlg(const MainPropModAlg& other) = default;
MainPropModAlg& MainPropModAlg::operator=(const MainPropModAlg& other) = default;
MainPropModAlg::~MainPropModAlg() = default;

shared::Ptr<MainPropModAlg> MainPropModAlg::create() { return shared::Ptr<MainPropModAlg>(new MainPropModAlg()); }

shared::Ptr<Shared> MainPropModAlg::createShared() { return create(); }

shared::Ptr<MainPropModAlg> MainPropModAlg::duplicate(const Shared* object) {
    return shared::duplicateAs<MainPropModAlg>(object);
}

Shared* MainPropModAlg::duplicate() const { return new MainPropModAlg(*this); }

shared::Ptr<BasePropModAlg> MainPropModAlg::createPropModAlg(int method) {
    int entry = method;
    if (method < geoEnums::INTERP_LAYER_KRIGING || method > geoEnums::INTERP_MULTIPOINT)
        entry = kInterpolationEntry;
    else if (method == geoEnums::INTERP_LAYER_KRIGING)
        entry = canUseGeostatDll() ? int{geoEnums::INTERP_KRIGING} : kInterpolationEntry;
    return PropModAlgRegistry::create(entry);
}

bool MainPropModAlg::mainExecute(const Interpolate3Style* settings, bool fillHoles) {
    leftToOtherFacies_.clear();
    filledFromOtherFacies_.clear();
    failedFacies_.clear();
    if (!settings || !getOutput() || !getPillarGrid()) return false;
    if (!settings->doCalculate() || !getFilter().useSomeCells()) {
        insertCopyProperty();
        return true;
    }
    const DsFacies& facies = settings->getFacies();
    if (settings->getMethod() == geoEnums::INTERP_FACIES && !facies.use()) return false;
    ms::progress(CString("Modeling for zone \"") + getExtZoneName() + "\"...");

    const bool ok = facies.use() && facies.getFacies() ? executeEachFacies(*settings, facies.getFacies(), fillHoles)
                                                       : execute(*settings);
    if (ok) {
        insertCopyPropertyInUnfiltered();
        setUndefToZeroVolumeCells();
        ensureValues(*settings, fillHoles);
        noteFillsFromOtherFacies();
    }
    return ok;
}

bool MainPropModAlg::execute(const Interpolate3Style& settings) {
    if (!getFilter().useSomeCells()) return true;
    if (settings.getMethod() == geoEnums::INTERP_FACIES) return false;
    shared::Ptr<BasePropModAlg> algorithm = createPropModAlg(settings.getMethod());
    if (!algorithm) return false;
    algorithm->copy(*this);
    const bool ok = algorithm->executeWithPrePost(settings);
    noteWorkFileFailure(algorithm->workFileFailures());
    return ok;
}

bool MainPropModAlg::executeEachFacies(const Interpolate3Style& settings, const IntProperty* facies, bool fillHoles) {
    if (!facies) return false;
    BoolVector used;
    facies->findUseCodes(used, getFilter());
    if (used.empty()) return false;

    ms::ProgressScope progressScope;
    ms::CancelScope cancelScope;
    const int codes = int(used.size());
    for (int c = 0; c < codes; ++c) {
        if (!ms::progress(c, codes) || ms::isCancelRequested()) return false;
        if (!used[c]) continue;
        const Interpolate3Style* own = settings.getByHierarchyCode(c, false);
        const int fileFailures = workFileFailures();
        if (executeFacies(own ? *own : settings, facies, c, fillHoles)) continue;
        if (ms::isCancelRequested()) return false;
        // Work files that could not be written (the reason is reported) fail every facies after this one too:
        // no question whether to go on.
        if (workFileFailures() != fileFailures) return false;
        CString question("An error has been found in zone \"");
        question += getExtZoneName();
        question += "\"\nwith the facies code = ";
        question += CString(std::to_string(c));
        question +=
            ".\n\nDo you want keep the result of the previous facies\nand continue modeling the rest of the "
            "facies ?";
        if (!ms::isYes(question)) return false;
    }
    return true;
}

bool MainPropModAlg::executeFacies(const Interpolate3Style& settings, const IntProperty* facies, int code,
                                   bool fillHoles) {
    FilterRestore restore(getRunFilter());
    setCodeFilter(facies, code);
    bool ok = false;
    {
        const RunningFacies running(runningFacies_, code);
        ok = execute(settings);
    }
    if (!ok) {
        failedFacies_.push_back(code);
        if (fillHoles) keepCellsOfFailedFacies(code);
        return false;
    }
    if (fillHoles) fillFaciesHoles(settings, code, restore.saved());
    return true;
}

// A failed facies' cells that hold no value are left to the zone's fill, which takes other facies' values: they are
// kept to be counted and reported when the user goes on.
void MainPropModAlg::keepCellsOfFailedFacies(int code) {
    const Property* output = getOutput();
    if (output->getResolution() != Property::PER_CELL || !getFilter().hasSameSize(output)) return;
    std::vector<int> holes = findHoles(*output, getFilter(), *getPillarGrid());
    if (holes.empty()) return;
    std::vector<int>& left = leftToOtherFacies_[code];
    left.insert(left.end(), holes.begin(), holes.end());
}

// The facies' cells the run left without a value are filled while the filter holds that facies alone, so that they
// take values of their own facies: first by the finishing fill of the facies' settings, whose neighbours are then
// cells of the facies; then, for cells no such neighbour reaches, from the nearest cell of the facies in the zone.
// What is still left goes to the zone's fill after the facies loop, which takes any facies' values: those cells
// are kept to be counted and reported.
void MainPropModAlg::fillFaciesHoles(const Interpolate3Style& settings, int code, const PropertyFilter& zone) {
    Property* output = getOutput();
    if (!fillsHoles(settings) || output->getResolution() != Property::PER_CELL || !getFilter().hasSameSize(output))
        return;
    std::vector<int> holes = findHoles(*output, getFilter(), *getPillarGrid());
    if (holes.empty()) return;
    ensureValues(settings, true);
    std::erase_if(holes, [output](int n) { return output->isCellDefAt(output->getCellFromCellIndex(n)); });
    if (holes.empty()) return;
    try {
        holes = fillFromNearestOfFacies(*output, getFilter(), zone, holes);
    } catch (const std::bad_alloc&) { ms::outOfMemory(); }
    if (holes.empty()) return;
    std::vector<int>& left = leftToOtherFacies_[code];
    left.insert(left.end(), holes.begin(), holes.end());
}

void MainPropModAlg::setCodeFilter(const IntProperty* facies, int code) {
    const Index3 cells = getOutput()->getCell3Size();
    // A mask of other cell counts (the driver was reused on another grid) is made again.
    if (!codeMask_ || codeMask_->getCell3Size() != cells)
        codeMask_ = DefGrid3::create(cells);
    else
        codeMask_->setAllCellDefs(true);
    facies->filterOutAllExceptCode(codeMask_.get(), code);
    if (const DefGrid3* mask = getFilter().getFilterGrid()) codeMask_->makeCommonCellDefs(*mask);
    getRunFilter().setFilterGrid(codeMask_.get());
}

void MainPropModAlg::insertCopyProperty() {
    if (!copyProperty_ || !getOutput()) return;
    getOutput()->assign(copyProperty_, zoneLayersOf(getFilter()), true);
}

void MainPropModAlg::insertCopyPropertyInUnfiltered() {
    if (!copyProperty_) return;
    getOutput()->assign(copyProperty_, getFilter(), false);
}

void MainPropModAlg::setUndefToZeroVolumeCells() {
    getOutput()->makeConsistent(getPillarGrid(), zoneLayersOf(getFilter()), false, 0.0f);
}

void MainPropModAlg::ensureValues(const Interpolate3Style& settings, bool fillHoles) {
    if (!fillHoles || !fillsHoles(settings)) return;
    Property* output = getOutput();
    if (settings.getMethod() == geoEnums::INTERP_ASSIGN) {
        output->ensureValues(getFilter(), mathEnums::AVERAGE_BY_KIND, true, 0);
        return;
    }
    if (settings.canBeHorizontal() && settings.isHorizontal())
        output->ensureValuesVertical(getFilter(), mathEnums::AVERAGE_BY_KIND, 0);
    output->ensureValues(getFilter(), mathEnums::AVERAGE_BY_KIND, false, 0);
}

void MainPropModAlg::noteFillsFromOtherFacies() {
    const Property* output = getOutput();
    for (const auto& [code, cells] : leftToOtherFacies_) {
        int filled = 0;
        for (int n : cells)
            if (output->isCellDefAt(output->getCellFromCellIndex(n))) ++filled;
        if (filled == 0) continue;
        filledFromOtherFacies_[code] = filled;
        if (!warnOfFillsFromOtherFacies_) continue;
        const bool failed = std::find(failedFacies_.begin(), failedFacies_.end(), code) != failedFacies_.end();
        ms::warning(CString("Zone \"") + getExtZoneName() + "\": " + CString(std::to_string(filled)) +
                    (filled == 1 ? " cell" : " cells") + " of facies code " + CString(std::to_string(code)) +
                    " filled from neighbouring cells of other facies: " +
                    (failed ? "the run of that facies failed."
                            : "no modelled cell of that facies in the zone "
                              "reaches them."));
    }
    leftToOtherFacies_.clear();
}

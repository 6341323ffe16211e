#include "celloria/modelling/MainPropModAlg.h"

#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/PropAssignAlg.h"
#include "celloria/modelling/PropInterpAlg.h"
#include "celloria/modelling/PropModAlgRegistry.h"
#include "celloria/properties/IntProperty.h"
#include "celloria/properties/Property.h"
#include "host/base/Factory.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Averager.h"
#include "host/util/GlobalInterpType.h"
#include "host/util/Messages.h"

#include <string>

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

private:
    PropertyFilter& filter_;
    PropertyFilter saved_;
};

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
    if (!settings || !getOutput() || !getPillarGrid()) return false;
    if (!settings->doCalculate() || !getFilter().useSomeCells()) {
        insertCopyProperty();
        return true;
    }
    const DsFacies& facies = settings->getFacies();
    if (settings->getMethod() == geoEnums::INTERP_FACIES && !facies.use()) return false;
    ms::progress(CString("Modeling for zone \"") + getExtZoneName() + "\"...");

    const bool ok =
        facies.use() && facies.getFacies() ? executeEachFacies(*settings, facies.getFacies()) : execute(*settings);
    if (ok) {
        insertCopyPropertyInUnfiltered();
        setUndefToZeroVolumeCells();
        ensureValues(*settings, fillHoles);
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

bool MainPropModAlg::executeEachFacies(const Interpolate3Style& settings, const IntProperty* facies) {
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
        if (executeFacies(own ? *own : settings, facies, c)) continue;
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

bool MainPropModAlg::executeFacies(const Interpolate3Style& settings, const IntProperty* facies, int code) {
    FilterRestore restore(getRunFilter());
    setCodeFilter(facies, code);
    return execute(settings);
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
    const int method = settings.getMethod();
    if (method == geoEnums::INTERP_OBJECT || method == geoEnums::INTERP_ESTIMATION ||
        method == geoEnums::INTERP_MULTIPOINT || !fillHoles)
        return;
    Property* output = getOutput();
    if (method == geoEnums::INTERP_ASSIGN) {
        if (settings.getAssign().getInputType() == mathEnums::InputType(2))
            output->ensureValues(getFilter(), mathEnums::AVERAGE_BY_KIND, true, 0);
        return;
    }
    if (settings.canBeHorizontal() && settings.isHorizontal())
        output->ensureValuesVertical(getFilter(), mathEnums::AVERAGE_BY_KIND, 0);
    output->ensureValues(getFilter(), mathEnums::AVERAGE_BY_KIND, false, 0);
}

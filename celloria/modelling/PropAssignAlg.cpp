/*
 * Fills the filter cells of the output from one input kind: nothing, a constant, a property, a
 * surface or a function. Each kind has a small sub-algorithm class with a static factory, and
 * these are registered by input type in a process-wide map while the library loads. `execute`
 * finds the factory for the assignment record's input type and builds one sub-algorithm for the
 * run. It then walks the cell box k, j, i, reporting progress as it goes, and hands each filter
 * cell to that sub-algorithm's `assign`. A sub-algorithm reads the grid and output captured when
 * it was built, so the output must be set before `execute`.
 */
#include "celloria/modelling/PropAssignAlg.h"

#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/properties/Property.h"
#include "celloria/properties/VirtualProperty.h"
#include "host/base/Variables.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Surface.h"
#include "host/util/Messages.h"

#include <memory>

CELLORIA_IDENTITY_ID(PropAssignAlg, "PropAssignAlg")

namespace {

// The step is counted over every cell of the box, filter cells or not, so a box of 2500 cells
// reports at 1000 and 2000 only.
constexpr int ASSIGN_PROGRESS_STEP = 1000;

// No input: the cells keep their values.
class UndefInputAlg : public PropAssignAlg::SubAlg {
public:
    explicit UndefInputAlg(const PropAssignAlg& alg) : SubAlg(alg) {}
    // The settings are ignored and a sub-algorithm is always made, so this input type never makes
    // `execute` fail.
    static SubAlg* create(const PropAssignAlg& alg, const Interpolate3Style*) { return new UndefInputAlg(alg); }
    void assign(const Index3&) override {}
};

// The record's constant, evaluated once when the sub-algorithm is made.
class ConstantAlg : public PropAssignAlg::SubAlg {
public:
    ConstantAlg(const PropAssignAlg& alg, float value) : SubAlg(alg), value_(value) {}
    static SubAlg* create(const PropAssignAlg& alg, const Interpolate3Style* settings) {
        // `execute` always passes its settings, so this null case only concerns direct callers; a
        // null here makes `execute` return false.
        if (!settings) return nullptr;
        const Variable<float>& constant = settings->getAssign().getConstant();
        try {
            // The expression is evaluated here, once per run, so every cell receives the same
            // value even if the expression's variables change during the walk.
            return new ConstantAlg(alg, constant.get());
        } catch (const Variables::EvaluationError&) {
            // The run ends with false and, like every assignment failure, shows no message; the log keeps why.
            ms::messageLog("Unable to evaluate the constant \"" + constant.getExpr() + "\".");
            return nullptr;
        }
    }
    void assign(const Index3& cell) override { property_->setAtCell(cell, value_); }

private:
    float value_;
};

// The record's property, cell by cell, undefined values included.
class PropertyAlg : public PropAssignAlg::SubAlg {
public:
    PropertyAlg(const PropAssignAlg& alg, const Property* source) : SubAlg(alg), source_(source) {}
    static SubAlg* create(const PropAssignAlg& alg, const Interpolate3Style* settings) {
        // With no settings or no source property, the sub-algorithm is still made; `assign` then
        // writes nothing.
        return new PropertyAlg(alg, settings ? settings->getAssign().getProperty() : nullptr);
    }
    void assign(const Index3& cell) override {
        // The source is read at the same `Index3` as the output cell, and an undefined source
        // value is copied as undefined.
        if (source_) property_->setAtCell(cell, source_->getAtCell(cell));
    }

private:
    const Property* source_;
};

// The record's surface at the cell centre: the value it holds there for a discrete output, an interpolated
// one for a continuous output. Cells stay as they are where the surface gives no value.
class SurfaceAlg : public PropAssignAlg::SubAlg {
public:
    SurfaceAlg(const PropAssignAlg& alg, const Surface* surface) : SubAlg(alg), surface_(surface) {}
    static SubAlg* create(const PropAssignAlg& alg, const Interpolate3Style* settings) {
        return new SurfaceAlg(alg, settings ? settings->getAssign().getSurface() : nullptr);
    }
    void assign(const Index3& cell) override {
        // Without a surface or a grid, no cell is written and the run still succeeds.
        if (!surface_ || !grid_) return;
        const Vertex3 centre = grid_->getCellCenter(cell);
        if (!isDef(centre.x) && !isDef(centre.y)) return;
        const Vertex2 point(centre.x, centre.y);
        // The choice follows the output: discrete outputs take the closest-value lookup so that no
        // in-between code is produced, and continuous outputs take the interpolated value.
        const double value = property_->isDiscrete() ? surface_->interpolateClosest(point, false, nullptr, nullptr)
                                                     : surface_->interpolate(point, nullptr, nullptr);
        // An undefined surface value leaves the cell as it was; a defined double is narrowed to
        // float.
        if (isDef(value)) property_->setAtCell(cell, static_cast<float>(value));
    }

private:
    const Surface* surface_;
};

// The record's function as a computed property, cell by cell.
class FunctionAlg : public PropAssignAlg::SubAlg {
public:
    FunctionAlg(const PropAssignAlg& alg, shared::Ptr<const VirtualProperty> function)
        : SubAlg(alg), function_(std::move(function)) {}
    static SubAlg* create(const PropAssignAlg& alg, const Interpolate3Style* settings) {
        return new FunctionAlg(alg, settings ? settings->getAssign().getVirtualProperty() : nullptr);
    }
    void assign(const Index3& cell) override {
        // `function_` is held by shared pointer, so the computed property stays alive for the
        // sub-algorithm's single run.
        if (function_) property_->setAtCell(cell, function_->getAtCell(cell));
    }

private:
    shared::Ptr<const VirtualProperty> function_;
};

// Filled at library load, in this order.
const bool undefRegistered = PropAssignAlg::addSubAlgorithm(mathEnums::INPUT_UNDEFINED, &UndefInputAlg::create);
const bool constantRegistered = PropAssignAlg::addSubAlgorithm(mathEnums::INPUT_CONSTANT, &ConstantAlg::create);
const bool propertyRegistered = PropAssignAlg::addSubAlgorithm(mathEnums::INPUT_PROPERTY, &PropertyAlg::create);
const bool surfaceRegistered = PropAssignAlg::addSubAlgorithm(mathEnums::INPUT_SURFACE, &SurfaceAlg::create);
const bool functionRegistered = PropAssignAlg::addSubAlgorithm(mathEnums::INPUT_FUNCTION, &FunctionAlg::create);

}  // namespace

// The grid and output are copied from the algorithm at construction, so changing them on the
// algorithm after the sub-algorithm is made does not affect it.
PropAssignAlg::SubAlg::SubAlg(const PropAssignAlg& alg) : grid_(alg.getPillarGrid()), property_(alg.getOutput()) {}

PropAssignAlg::PropAssignAlg() = default;
PropAssignAlg::PropAssignAlg(const PropAssignAlg& other) = default;
PropAssignAlg& PropAssignAlg::operator=(const PropAssignAlg& other) = default;
PropAssignAlg::~PropAssignAlg() = default;

shared::Ptr<PropAssignAlg> PropAssignAlg::create() { return shared::Ptr<PropAssignAlg>(new PropAssignAlg()); }

shared::Ptr<PropAssignAlg> PropAssignAlg::duplicate(const Shared* object) {
    // A null object or one of another type gives null before any copy is made.
    const PropAssignAlg* alg = narrow(object);
    if (!alg) return nullptr;
    shared::Ptr<Shared> copy(alg->duplicate());
    // When the duplicate is not a PropAssignAlg, null is returned and the copy is left to `copy`.
    return shared::Ptr<PropAssignAlg>(narrow(copy.get()) ? static_cast<PropAssignAlg*>(copy.get()) : nullptr);
}

Shared* PropAssignAlg::duplicate() const { return new PropAssignAlg(*this); }

std::map<mathEnums::InputType, PropAssignAlg::Factory>& PropAssignAlg::getSubAlgMap() {
    // A function-local static, so the map is constructed before the first registration in this
    // source runs.
    static std::map<mathEnums::InputType, Factory> map;
    return map;
}

bool PropAssignAlg::addSubAlgorithm(mathEnums::InputType type, Factory factory) {
    // A later registration for the same type overwrites the earlier one. A null factory can be
    // stored; `execute` then treats it as missing and returns false.
    getSubAlgMap()[type] = factory;
    return true;
}

bool PropAssignAlg::execute(const Interpolate3Style& settings) {
    // Without an output there is nothing to assign, so the run fails before any lookup.
    if (!getOutput()) return false;
    const auto& map = getSubAlgMap();
    const auto found = map.find(settings.getAssign().getInputType());
    if (found == map.end() || !found->second) return false;
    // The unique_ptr deletes the sub-algorithm on every return path, including cancellation inside
    // the loop.
    std::unique_ptr<SubAlg> sub(found->second(*this, &settings));
    if (!sub) return false;

    // `kLast` starts at -1 so that, if `findCellLimit` leaves it untouched, the k loop runs zero
    // times and the run returns true with no cell written.
    int ni = 0, nj = 0, kFirst = 0, kLast = -1, total = 0;
    findCellLimit(&ni, &nj, &kFirst, &kLast, &total);
    const PropertyFilter& filter = getFilter();
    ms::ProgressScope progress;
    int count = 0;
    for (int k = kFirst; k <= kLast; ++k)
        for (int j = 0; j < nj; ++j)
            for (int i = 0; i < ni; ++i) {
                ++count;
                // The check is made every 1000th cell. A false from `ms::progress` or a pending
                // cancel ends the run with false, and cells already assigned keep their new
                // values.
                if (count % ASSIGN_PROGRESS_STEP == 0 && (!ms::progress(count, total) || ms::isCancelRequested()))
                    return false;
                const Index3 cell(i, j, k);
                // Cells outside the filter are counted for progress but never passed to `assign`.
                if (filter.isFilterDef(cell)) sub->assign(cell);
            }
    return true;
}

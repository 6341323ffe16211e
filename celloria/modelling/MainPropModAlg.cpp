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
#include "host/util/AllocationGuard.h"
#include "host/util/Bools.h"
#include "host/util/GlobalInterpType.h"
#include "host/util/Messages.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <new>
#include <string>
#include <utility>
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

// Whether the finishing fill runs for the settings' method: never for object modelling and the host's two classes,
// for assignment only with input from a surface.
bool fillsHoles(const Interpolate3Style& settings) {
    const int method = settings.getMethod();
    if (method == geoEnums::INTERP_OBJECT || method == geoEnums::INTERP_ESTIMATION ||
        method == geoEnums::INTERP_MULTIPOINT)
        return false;
    return method != geoEnums::INTERP_ASSIGN || settings.getAssign().getInputType() == mathEnums::InputType(2);
}

// Calls fn(n) for the filter cells with volume that hold no value (linear indices, increasing).
template <class Fn>
void forEachHole(const Property& output, const PropertyFilter& filter, const PillarGrid2& grid, Fn&& fn) {
    const DefGrid3* volume = grid.getVolumeGrid();
    const Bools* withVolume = volume && output.hasSameSize(volume->getCellDefs()) ? volume->getCellDefs() : nullptr;
    forEachFilterIndex(filter, output, true, [&](int n, const Index3& cell) {
        if (!output.isCellDefAt(cell) && Property::isTrue(withVolume, n)) fn(n);
    });
}

// The filter cells with volume that hold no value (linear indices, increasing). Throws std::bad_alloc when memory
// runs out.
std::vector<int> findHoles(const Property& output, const PropertyFilter& filter, const PillarGrid2& grid) {
    std::vector<int> holes;
    forEachHole(output, filter, grid, [&](int n) {
        if (holes.size() == holes.capacity()) sys::allocationGuard();
        holes.push_back(n);
    });
    return holes;
}

// Gives a member a value while a run (or a facies' run) lasts and puts back its value for none when it ends, also by
// an exception.
template <class T>
class SetWhileRunning {
public:
    SetWhileRunning(T& member, T value, T none) : member_(member), none_(none) { member_ = value; }
    ~SetWhileRunning() { member_ = none_; }
    SetWhileRunning(const SetWhileRunning&) = delete;
    SetWhileRunning& operator=(const SetWhileRunning&) = delete;

private:
    T& member_;
    T none_;
};

}  // namespace

// The fill of a facies' holes from the nearest modelled cell of the facies (its source). The search from the
// sources goes out from all of them at once, level by level, through the cells of the zone, and stops when the last
// hole is reached; a hole takes its value the moment the search reaches it. Level 0 is the sources in increasing
// order; each level then takes the cells the previous one reaches, in the order reached, with their sources. So
// every level lists its cells by increasing source, and a cell takes the lowest source among those as near. A few
// holes first search from themselves for the nearest sources, the lowest of which is the same; that search visits
// only the cells nearer to the hole than its source, where the one from the sources covers the zone's cells nearer
// to a source than the farthest hole (most of the zone for a pocket amid another facies' body).
//
// It keeps, for the facies of one run, one state byte per cell of the zone's layers (in the zone, on a side of its
// layer; per facies a hole, a source, reached) and the frontiers of (cell, source), and steps by linear index within
// those bounds. Memory: one byte per cell of the zone's layers, 8 bytes per cell of the two largest levels and 4 per
// cell a hole's search visits (at most a quarter of the zone's layers).
class MainPropModAlg::NearestFill {
public:
    // Gives each hole the value of the nearest cell of `facies` that holds one, nearest in steps between face
    // neighbours through the cells of `zone` (of any facies); among cells as near, the one of the lowest linear
    // index. Removes the holes it fills from `holes`, which keeps those that no such cell reaches in their order.
    // When memory runs out while it prepares or searches, it says so (one ms::outOfMemory) and keeps the holes not
    // yet filled; it throws nothing for it.
    void fill(Property& output, const PropertyFilter& facies, const PropertyFilter& zone, std::vector<int>& holes) {
        try {
            if (!prepare(output, zone)) return;
            search(output, facies, holes);
        } catch (const std::bad_alloc&) { ms::outOfMemory(); }
        // Filled: marked and reached, or no longer marked (filled by its own search). A state that memory ran out
        // for is unkeyed, so that every hole stays.
        std::erase_if(holes, [this](int n) {
            if (n < first_ || n > last_) return false;
            const uint8_t s = state_[size_t(n - first_)];
            return (s & IN_ZONE) && (s & (HOLE | REACHED)) != HOLE;
        });
    }

private:
    enum : uint8_t {
        IN_ZONE = 1,
        I_FIRST = 2,
        I_LAST = 4,
        J_FIRST = 8,
        J_LAST = 16,
        HOLE = 32,
        SOURCE = 64,
        REACHED = 128,
        OF_ZONE = IN_ZONE | I_FIRST | I_LAST | J_FIRST | J_LAST,
    };
    static constexpr int FEW_HOLES = 64;
    struct Step {
        int at;      // offset from first_
        int source;  // linear index of the modelled cell it takes its value from
    };

    // The zone's part of the state, made at the first facies with holes (the zone's filter is the same for every
    // facies of a run, and this object lives for one run); the facies' part cleared. False when the zone has no
    // layer in the grid. The state is keyed only once all of it is made: when memory runs out for it, it is left
    // unkeyed (no cell in its span), and the next facies makes it again.
    bool prepare(const Property& output, const PropertyFilter& zone) {
        int first = 0, last = -1;
        zone.findCellIndexLimit(&output, &first, &last, nullptr);
        first = std::max(first, 0);
        last = std::min(last, output.getNoCells() - 1);
        if (first > last) return false;
        const Index3 size = output.getCell3Size();
        if (first == first_ && last == last_ && size.i == ni_ && size.j == nj_) {
            for (uint8_t& s : state_) s &= OF_ZONE;
            return true;
        }
        first_ = 0;
        last_ = -1;
        const auto cells = size_t(last - first + 1);
        if (cells > state_.capacity()) sys::allocationGuard();
        state_.assign(cells, 0);
        forEachFilterIndex(zone, output, true, [&](int n) { state_[size_t(n - first)] = IN_ZONE; });
        // The span is whole layers (the filter's layer limits), so the layer bounds are those of the span.
        const auto ni = size_t(size.i);
        const size_t layer = ni * size_t(size.j);
        for (size_t row = 0; row < cells; row += ni) {
            state_[row] |= I_FIRST;
            state_[row + ni - 1] |= I_LAST;
        }
        for (size_t base = 0; base < cells; base += layer)
            for (size_t i = 0; i < ni; ++i) {
                state_[base + i] |= J_FIRST;
                state_[base + layer - ni + i] |= J_LAST;
            }
        first_ = first;
        last_ = last;
        ni_ = size.i;
        nj_ = size.j;
        layer_ = layer;
        return true;
    }

    // Marks the holes and the facies' sources and fills the holes from them. Throws std::bad_alloc when memory runs
    // out: the holes then filled are reached or no longer marked, the others marked and not reached.
    void search(Property& output, const PropertyFilter& facies, const std::vector<int>& holes) {
        holesLeft_ = 0;
        for (int n : holes) {
            if (n < first_ || n > last_) continue;
            uint8_t& s = state_[size_t(n - first_)];
            if ((s & (IN_ZONE | HOLE)) != IN_ZONE) continue;
            s |= HOLE;
            ++holesLeft_;
        }
        if (holesLeft_ == 0 || !markSources(output, facies)) return;
        if (holesLeft_ > FEW_HOLES || !searchFromEachHole(output, holes)) searchFromSources(output, facies);
    }

    // Gives a hole reached from `source` its value; true when it was the last hole.
    bool fillHole(Property& output, size_t at, int source) {
        output.setAtCell(output.getCellFromCellIndex(first_ + int(at)),
                         output.getAtCell(output.getCellFromCellIndex(source)));
        return --holesLeft_ == 0;
    }

    // Calls fn(m) for the face neighbours m of `at` in side order (j-1, j+1, i+1, i-1, above, below) until it returns
    // true; whether it did.
    template <class Fn>
    bool anyNeighbour(size_t at, Fn&& fn) const {
        const uint8_t s = state_[at];
        const auto ni = size_t(ni_);
        return (!(s & J_FIRST) && fn(at - ni)) || (!(s & J_LAST) && fn(at + ni)) || (!(s & I_LAST) && fn(at + 1)) ||
               (!(s & I_FIRST) && fn(at - 1)) || (at >= layer_ && fn(at - layer_)) ||
               (at + layer_ < state_.size() && fn(at + layer_));
    }

    // Marks the facies' modelled cells as sources and reached; false when there is none.
    bool markSources(const Property& output, const PropertyFilter& facies) {
        const int first = first_, last = last_;
        bool any = false;
        forEachFilterIndex(facies, output, true, [&](int n, const Index3& cell) {
            if (n < first || n > last || !output.isCellDefAt(cell)) return;
            state_[size_t(n - first)] |= SOURCE | REACHED;
            any = true;
        });
        return any;
    }

    // For a few holes: from each, a search level by level up to the level where it meets sources, the lowest of
    // which is its own (the rule of the search from the sources, which costs a pass over the zone's cells nearer to
    // a source than the farthest hole). A hole so filled is no longer marked; one that no source reaches stays
    // marked and unreached. False when the cells these searches visit pass a quarter of the zone's layers (and 64
    // cells): the holes not yet filled are then left to the search from the sources, so that a facies costs at most
    // 1.25 passes whatever its holes.
    bool searchFromEachHole(Property& output, const std::vector<int>& holes) {
        size_t budget = state_.size() / 4 + FEW_HOLES;
        for (int n : holes) {
            if (n < first_ || n > last_ || !(state_[size_t(n - first_)] & HOLE)) continue;
            const auto hole = size_t(n - first_);
            size_t source = SIZE_MAX;
            if (visited_.capacity() == 0) sys::allocationGuard();
            visited_.assign(1, int(hole));
            state_[hole] |= REACHED;
            const auto visit = [&](size_t at) {
                uint8_t& s = state_[at];
                if (s & SOURCE) {
                    source = std::min(source, at);
                } else if ((s & (IN_ZONE | REACHED)) == IN_ZONE) {
                    if (visited_.size() == visited_.capacity()) sys::allocationGuard();
                    visited_.push_back(int(at));
                    s |= REACHED;
                }
                return false;
            };
            const auto unmark = [&] {
                for (int at : visited_) state_[size_t(at)] &= uint8_t(~REACHED);
            };
            try {
                for (size_t begin = 0, end = 1; source == SIZE_MAX && begin < end && end <= budget;
                     begin = end, end = visited_.size())
                    for (size_t v = begin; v < end; ++v) anyNeighbour(size_t(visited_[v]), visit);
            } catch (...) {
                unmark();
                throw;
            }
            unmark();
            if (source == SIZE_MAX && visited_.size() > budget) return false;
            budget -= std::min(budget, visited_.size());
            if (source == SIZE_MAX) continue;
            state_[hole] &= uint8_t(~HOLE);
            fillHole(output, hole, first_ + int(source));
        }
        return true;
    }

    // From all sources at once, level by level; stops at the last hole. The step to a neighbour is written without
    // branches on its state (which follows no pattern the processor could guess), the few holes aside.
    void searchFromSources(Property& output, const PropertyFilter& facies) {
        const int first = first_, last = last_;
        size_t count = 0;  // the entries of next_ in use; next_ is sized, not grown by each entry
        int source = 0;
        bool lastHole = false;
        // Queues `at` reached from `source` when it is a cell of the zone not yet reached, and marks it so; true when
        // it was the last hole.
        const auto reach = [&](size_t at) {
            const uint8_t s = state_[at];
            const bool take = (s & (IN_ZONE | REACHED)) == IN_ZONE;
            state_[at] = uint8_t(s | (uint8_t(take) * REACHED));
            next_[count] = {int(at), source};
            count += take;
            if (take && (s & HOLE)) [[unlikely]]
                lastHole = fillHole(output, at, source);
            return lastHole;
        };
        // Room for the neighbours of one cell, made before any of them is marked.
        const auto expand = [&](size_t at) {
            if (count + compass::NO_CELL_SIDES > next_.size()) {
                const size_t room = std::max(size_t(1024), 2 * next_.size());
                if (room > next_.capacity()) sys::allocationGuard();
                next_.resize(room);
            }
            return anyNeighbour(at, reach);
        };
        const bool done = !forEachFilterIndex(facies, output, true, [&](int n) {
            source = n;
            return n < first || n > last || !(state_[size_t(n - first)] & SOURCE) || !expand(size_t(n - first));
        });
        while (!done && count > 0) {
            std::swap(frontier_, next_);
            const size_t size = count;
            count = 0;
            for (size_t f = 0; f < size; ++f) {
                source = frontier_[f].source;
                if (expand(size_t(frontier_[f].at))) return;
            }
        }
    }

    std::vector<uint8_t> state_;  // per cell of [first_, last_]
    std::vector<Step> frontier_, next_;
    std::vector<int> visited_;  // of the search from one hole
    int first_ = 0, last_ = -1, ni_ = 0, nj_ = 0;
    size_t layer_ = 0;
    int holesLeft_ = 0;
};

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

    NearestFill nearestFill;
    const SetWhileRunning<NearestFill*> useNearestFill(nearestFill_, &nearestFill, nullptr);
    const bool ok = facies.use() && facies.getFacies() ? executeEachFacies(*settings, facies.getFacies(), fillHoles)
                                                       : execute(*settings);
    if (ok) {
        insertCopyPropertyInUnfiltered();
        setUndefToZeroVolumeCells();
        countUnlistedHoles(facies.getFacies());
        ensureValues(*settings, fillHoles);
        noteFillsFromOtherFacies(facies.getFacies());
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
    // The record of what each facies leaves to the zone's fill is made before any facies runs, so that a facies'
    // fill can always keep it, also when memory runs out. Without it nothing is modelled.
    if (fillHoles) {
        try {
            for (int c = 0; c < int(used.size()); ++c) {
                if (!used[c]) continue;
                sys::allocationGuard();
                leftToOtherFacies_.try_emplace(c);
            }
        } catch (const std::bad_alloc&) { return ms::outOfMemory(); }
    }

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
        const SetWhileRunning<int> running(runningFacies_, code, UNDEF_INT);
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
    LeftToOtherFacies& left = leftToOtherFacies_.at(code);
    try {
        left.cells = findHoles(*output, getFilter(), *getPillarGrid());
    } catch (const std::bad_alloc&) {
        ms::outOfMemory();
        left.unlisted = true;
    }
}

// The facies' cells the run left without a value are filled while the filter holds that facies alone, so that they
// take values of their own facies: first by the finishing fill of the facies' settings, whose neighbours are then
// cells of the facies; then, for cells no such neighbour reaches, from the nearest cell of the facies in the zone.
// What is still left goes to the zone's fill after the facies loop, which takes any facies' values: those cells
// are kept to be counted and reported. When memory runs out for the list of holes, it is said, the method's fill
// within the facies still runs (it needs no list) and what it leaves goes to the zone's fill, counted there.
void MainPropModAlg::fillFaciesHoles(const Interpolate3Style& settings, int code, const PropertyFilter& zone) {
    Property* output = getOutput();
    if (!fillsHoles(settings) || output->getResolution() != Property::PER_CELL || !getFilter().hasSameSize(output))
        return;
    LeftToOtherFacies& left = leftToOtherFacies_.at(code);
    std::vector<int> holes;
    try {
        holes = findHoles(*output, getFilter(), *getPillarGrid());
    } catch (const std::bad_alloc&) {
        ms::outOfMemory();
        left.unlisted = true;
        ensureValues(settings, true);
        return;
    }
    if (holes.empty()) return;
    ensureValues(settings, true);
    std::erase_if(holes, [output](int n) { return output->isCellDefAt(output->getCellFromCellIndex(n)); });
    if (holes.empty()) return;
    NearestFill own;
    (nearestFill_ ? *nearestFill_ : own).fill(*output, getFilter(), zone, holes);
    left.cells = std::move(holes);  // a facies runs once in a run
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

// The cells of facies `code` in the zone that have volume and hold no value; allocates nothing.
int MainPropModAlg::countHolesOf(const IntProperty& facies, int code) const {
    int holes = 0;
    forEachHole(*getOutput(), getFilter(), *getPillarGrid(), [&](int n) { holes += facies.getIntAt(n) == code; });
    return holes;
}

// The holes of the facies whose list could not be made, counted before the zone's fill: a pass over the zone per
// such facies.
void MainPropModAlg::countUnlistedHoles(const IntProperty* facies) {
    for (auto& [code, left] : leftToOtherFacies_)
        if (left.unlisted && facies) left.holes = countHolesOf(*facies, code);
}

void MainPropModAlg::noteFillsFromOtherFacies(const IntProperty* facies) {
    const Property* output = getOutput();
    for (const auto& [code, left] : leftToOtherFacies_) {
        int filled = 0;
        if (left.unlisted && facies) {
            filled = left.holes - countHolesOf(*facies, code);
        } else {
            for (int n : left.cells)
                if (output->isCellDefAt(output->getCellFromCellIndex(n))) ++filled;
        }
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

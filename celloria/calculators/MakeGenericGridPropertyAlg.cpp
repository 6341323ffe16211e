/*
 * Fills a property over a simulation-grid cell domain in one of three ways. Depth and height read
 * one cell-geometry query of the domain for cells 0 .. n - 1, where n comes from cellCount. Volume
 * instead walks every root domain with DomainCellIter, writing by a global number and reading by a
 * local index. Normal, uniform and constant values go through fillCells, which walks the
 * property's own cell indices. The calculators keep nothing between calls but the domain
 * reference.
 */
#include "celloria/calculators/MakeGenericGridPropertyAlg.h"

#include <cstdint>

#include "celloria/calculators/CalculatorValues.h"
#include "celloria/calculators/MakePropertyAlg.h"
#include "celloria/calculators/MakePropertyStyle.h"
#include "celloria/properties/CellValues.h"
#include "celloria/properties/Property.h"
#include "host/math/Random.h"
#include "host/math/StatsLib.h"
#include "host/simgrid/DomainCellIterBase.h"
#include "host/util/Messages.h"

using Qmk::Trov::SimGrid::DomainCellIterBase;
using Qmk::Trov::SimGrid::ISimCellGeomQuery;
using Qmk::Trov::SimGrid::ISimDomain;
using Qmk::Trov::SimGrid::SimPtr;

namespace {

// The product is taken in 64 bits, so 2,000 x 2,000 x 1,000 = 4e9 does not overflow. Any
// non-positive or undefined count gives 0.
int64_t cellCount(const ISimDomain& domain) {
    const Index3 n = domain.getCellCounts();
    if (n.i <= 0 || n.j <= 0 || n.k <= 0 || !isIntDef(n.i) || !isIntDef(n.j) || !isIntDef(n.k)) return 0;
    return int64_t(n.i) * n.j * n.k;
}

// Every cell of every root domain: at each root the query of the root, or of its first child, grandchild ...
// when the root has none; a global cell number over all roots and a local index within the reached domain.
class DomainCellIter : public DomainCellIterBase {
public:
    // Construction moves to the first root that has cells, or straight to the end when there is
    // none.
    explicit DomainCellIter(const ISimDomain& domain) : DomainCellIterBase(domain) { enterNextRoot(); }
    // The query handle is reset explicitly here, so the iterator holds no handle once it is gone.
    ~DomainCellIter() override { query_ = SimPtr<const ISimCellGeomQuery>(); }

    bool atEnd() const { return atEnd_; }
    const ISimCellGeomQuery* getQuery() const { return query_.get(); }
    int64_t getGlobal() const { return global_; }
    int getLocal() const { return static_cast<int>(local_); }
    // The global number keeps counting across roots, while the local index restarts at each one.
    // For example, roots of 10 and 5 cells give globals 0 .. 14, with locals 0 .. 9 and then 0 ..
    // 4.
    void next() {
        ++global_;
        if (++local_ >= count_) enterNextRoot();
    }

private:
    // Loops past roots without cells. A root without a query descends through child 0, recording
    // position 0 each time, and stops at a null child. The count then comes from the domain
    // reached, even if that domain still has no query.
    void enterNextRoot() {
        for (;;) {
            if (!nextRootDomain()) {
                atEnd_ = true;
                query_ = SimPtr<const ISimCellGeomQuery>();
                return;
            }
            const ISimDomain* domain = getRootDomain();
            query_ = domain->getRootCellGeomQuery();
            while (!query_ && domain->getNoChildDomains() > 0) {
                const ISimDomain* child = domain->getChildDomain(0);
                if (!child) break;
                domain = child;
                getChildPositions().push_back(0);
                query_ = domain->getCellGeomQuery();
            }
            count_ = cellCount(*domain);
            local_ = 0;
            if (count_ > 0) return;  // a root without cells has nothing to visit
        }
    }

    SimPtr<const ISimCellGeomQuery> query_;
    int64_t global_ = 0;
    int64_t local_ = 0;
    int64_t count_ = 0;
    bool atEnd_ = false;
};

// The value loop of the normal, uniform and constant calculators: progress and cancel every
// getProgressInc(n) cells; false on a cancel.
template <class ValueOf>
bool fillCells(Property* property, ValueOf valueOf) {
    // Cancel is checked before progress at every multiple of step, including i = 0. A cancel
    // pending at the start therefore writes no cell.
    const int n = property->getSize();
    const int step = MakePropertyAlg::getProgressInc(n);
    for (int i = 0; i < n; ++i) {
        if (i % step == 0) {
            if (ms::isCancelRequested()) return false;
            ms::progress(i, n);
        }
        property->setAtCell(property->getCellFromCellIndex(i), valueOf());
    }
    return true;
}

}  // namespace

MakeGenericGridPropertyAlg::~MakeGenericGridPropertyAlg() = default;
MakeGenericGridPropertyAlg_ValueDepth::~MakeGenericGridPropertyAlg_ValueDepth() = default;
MakeGenericGridPropertyAlg_ValueCellHeight::~MakeGenericGridPropertyAlg_ValueCellHeight() = default;
MakeGenericGridPropertyAlg_ValueVolume::~MakeGenericGridPropertyAlg_ValueVolume() = default;
MakeGenericGridPropertyAlg_ValueNormal::~MakeGenericGridPropertyAlg_ValueNormal() = default;
MakeGenericGridPropertyAlg_ValueRandom::~MakeGenericGridPropertyAlg_ValueRandom() = default;
MakeGenericGridPropertyAlg_ValueConstant::~MakeGenericGridPropertyAlg_ValueConstant() = default;

// Nothing is written when the domain has more cells than the property. A larger property keeps its
// values past n, and the call still returns true.
bool MakeGenericGridPropertyAlg_ValueDepth::execute(const MakePropertyStyle* settings, Property* property) {
    if (!settings || !property) return false;
    const SimPtr<const ISimCellGeomQuery> query = getDomain().getCellGeomQuery();
    if (!query) return false;
    const int64_t n = cellCount(getDomain());
    if (n > property->getSize()) return false;
    for (int c = 0; c < n; ++c) property->simSetFloatPropValue(c, toFloatOrUndef(query->getCellCenter(c).z));
    return true;
}

bool MakeGenericGridPropertyAlg_ValueCellHeight::execute(const MakePropertyStyle* settings, Property* property) {
    if (!settings || !property) return false;
    const SimPtr<const ISimCellGeomQuery> query = getDomain().getCellGeomQuery();
    if (!query) return false;
    const int64_t n = cellCount(getDomain());
    if (n > property->getSize()) return false;
    for (int c = 0; c < n; ++c) {
        const double top = query->getCellVerticalValue(c, 0, 0);
        const double bottom = query->getCellVerticalValue(c, 1, 0);
        // The height is selector 0 minus selector 1; for example, -2000 and -2002 give 2. It is
        // undefined when either value is undefined.
        property->simSetFloatPropValue(c, isDef(top) && isDef(bottom) ? toFloatOrUndef(top - bottom) : UNDEF_FLOAT);
    }
    return true;
}

// A root whose reached domain has no query is skipped, but its cells still take global numbers.
// Those unwritten cells leave written short of size, so the call returns false.
bool MakeGenericGridPropertyAlg_ValueVolume::execute(const MakePropertyStyle* settings, Property* property) {
    if (!settings || !property) return false;
    const int size = property->getSize();
    int64_t written = 0;
    for (DomainCellIter it(getDomain()); !it.atEnd(); it.next()) {
        const ISimCellGeomQuery* query = it.getQuery();
        if (!query) continue;
        // Global numbers past the property name no cell of it.
        if (it.getGlobal() >= size) return false;
        property->simSetFloatPropValue(static_cast<int>(it.getGlobal()),
                                       toFloatOrUndef(query->getCellVolume(it.getLocal())));
        ++written;
    }
    return written == size;
}

bool MakeGenericGridPropertyAlg_ValueNormal::execute(const MakePropertyStyle* settings, Property* property) {
    if (!settings || !property) return false;
    const double mean = settings->meanValue.get();
    const double stdDev = settings->stdDevValue.get();
    const bool discrete = property->isDiscrete();
    return fillCells(property, [&] {
        const double d = statsLib::getRandomNormal(mean, stdDev);
        if (!discrete) return toFloatOrUndef(d);
        int code = 0;
        if (!calculatorValues::truncateToInt(d, code)) return UNDEF_FLOAT;
        return static_cast<float>(code < 0 ? 0 : code);
    });
}

// For a discrete property the bounds are truncated once, so 1.8 and 5.2 draw integers 1 .. 5. If
// either bound is undefined, every cell is written undefined.
bool MakeGenericGridPropertyAlg_ValueRandom::execute(const MakePropertyStyle* settings, Property* property) {
    if (!settings || !property) return false;
    const float min = settings->minValue.get();
    const float max = settings->maxValue.get();
    if (!property->isDiscrete()) return fillCells(property, [&] { return rnd::getUniformFloat(min, max); });
    int lo = 0, hi = 0;
    const bool bounded = calculatorValues::truncateToInt(min, lo) && calculatorValues::truncateToInt(max, hi);
    return fillCells(property, [&] { return bounded ? static_cast<float>(rnd::getUniformInt(lo, hi)) : UNDEF_FLOAT; });
}

bool MakeGenericGridPropertyAlg_ValueConstant::execute(const MakePropertyStyle* settings, Property* property) {
    if (!settings || !property) return false;
    const float constant = settings->constantValue.get();
    // The same constant goes to every cell, still with progress and cancel checks.
    return fillCells(property, [&] { return constant; });
}

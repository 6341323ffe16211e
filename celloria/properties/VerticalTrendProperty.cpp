/*
 * Builds and evaluates vertical trend properties. The create functions check their inputs and fill
 * in the trend kind, the layer range, the node size and, for layer trends, a table of per-layer
 * values. getAtCell then either indexes that table or evaluates the function at a position taken
 * from the grid. create goes through initialize, while createKTrend and createDanKTrend set the
 * fields directly and leave the kind at its default layer kind. Depth-based reads dereference the
 * function pointer each time.
 */
#include "celloria/properties/VerticalTrendProperty.h"

#include "celloria/dataanalysis/DanFaciesProportion.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Function2.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

CELLORIA_IDENTITY_ID(VerticalTrendProperty, "VerticalTrendProperty")

namespace {

// The number of layers kTop..kBase, or -1 when it does not fit an int.
int layerCount(int kTop, int kBase) {
    // Worked in 64 bits, so extreme ranges cannot overflow. kTop 3 and kBase 7 give 5. kTop
    // INT_MIN + 1 and kBase INT_MAX give about 4.29e9, which does not fit and yields -1.
    const int64_t count = std::llabs(int64_t(kBase) - int64_t(kTop)) + 1;
    return count <= INT_MAX ? int(count) : -1;
}

}  // namespace

VerticalTrendProperty::VerticalTrendProperty() = default;
VerticalTrendProperty::~VerticalTrendProperty() = default;

shared::Ptr<VerticalTrendProperty> VerticalTrendProperty::duplicate(const Shared* object) {
    return shared::duplicateAs<VerticalTrendProperty>(object);
}

bool VerticalTrendProperty::initialize(const Function2* function, propEnums::TrendType type, int kTop, int kBase,
                                       const PillarGrid2* grid) {
    // Every argument is stored before validation, and the layer table and cell size are cleared,
    // so a reinitialized object keeps nothing from an earlier build.
    function_ = function;
    type_ = type;
    kTop_ = kTop;
    kBase_ = kBase;
    grid_ = grid;
    layerValues_.clear();
    setCellSize(Index3(0, 0, 0));
    if (!function) return false;
    switch (type) {
    case propEnums::TREND_DEPTH:
    case propEnums::TREND_BELOW_TOP:
    case propEnums::TREND_ABOVE_BASE:
        if (!grid) return false;
        setNodeSize(grid->getNode3Size());
        return true;
    case propEnums::TREND_LAYER: {
        // A reversed or undefined layer range would ask the function for a non-positive or overflowing
        // number of values.
        if (kTop == UNDEF_INT || kBase == UNDEF_INT || kBase < kTop) return false;
        const int count = layerCount(kTop, kBase);
        if (count < 0) return false;
        setNodeSize(grid ? grid->getNode3Size() : Index3(1, 1, kBase));
        // Samples count values across the function's range with both ends included. For kTop 3 and
        // kBase 7 that is 5 values, one each for layers 3 to 7.
        function->findEqualSpacedYvalues(layerValues_, count, true);
        return true;
    }
    }
    // A type outside the four handled cases is accepted here and reads undefined in getAtCell.
    return true;
}

shared::Ptr<VerticalTrendProperty> VerticalTrendProperty::create(const Function2* function, propEnums::TrendType type,
                                                                 int kTop, int kBase, const PillarGrid2* grid) {
    shared::Ptr<VerticalTrendProperty> trend(new VerticalTrendProperty());
    // A failed initialize releases the object and returns an empty pointer.
    if (!trend->initialize(function, type, kTop, kBase, grid)) return {};
    return trend;
}

shared::Ptr<VerticalTrendProperty> VerticalTrendProperty::createKTrend(const Function2* function, int kTop, int kBase,
                                                                       const Index3& nodeSize) {
    // kTop must be strictly below kBase here, so a one-layer range is refused, unlike in
    // createDanKTrend.
    if (kTop == UNDEF_INT || kBase == UNDEF_INT || !nodeSize.isDef() || kTop >= kBase || kBase >= nodeSize.k ||
        !function)
        return {};
    const int count = layerCount(kTop, kBase);
    if (count < 0) return {};
    shared::Ptr<VerticalTrendProperty> trend(new VerticalTrendProperty());
    trend->function_ = function;
    trend->kTop_ = kTop;
    trend->kBase_ = kBase;
    trend->setNodeSize(nodeSize);
    function->findEqualSpacedYvalues(trend->layerValues_, count, true);
    return trend;
}

shared::Ptr<VerticalTrendProperty> VerticalTrendProperty::createDanKTrend(const DanFaciesProportion& curve, int kTop,
                                                                          int kBase, const Index3& nodeSize,
                                                                          CString& message) {
    message = CString();
    if (!curve.hasProbabilities() || kTop == UNDEF_INT || kBase == UNDEF_INT || !nodeSize.isDef() || kBase < kTop ||
        kBase >= nodeSize.k)
        return {};
    const int count = layerCount(kTop, kBase);
    if (count < 0) return {};
    // The curve checks that it has count layers and fills message when it does not.
    if (!curve.isOk(count, message)) return {};
    shared::Ptr<VerticalTrendProperty> trend(new VerticalTrendProperty());
    trend->kTop_ = kTop;
    trend->kBase_ = kBase;
    trend->setNodeSize(nodeSize);
    trend->layerValues_.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        trend->layerValues_[static_cast<size_t>(i)] = doubleToFloat(curve.getProbabilityAt(i));
    return trend;
}

double VerticalTrendProperty::depthAt(const Index3& cell, bool flag) const {
    return grid_ ? grid_->getCellCenterDepth(cell, flag) : UNDEF_DOUBLE;
}

float VerticalTrendProperty::getAtCell(const Index3& cell) const {
    if (type_ == propEnums::TREND_LAYER) {
        // The offset is computed in 64 bits to avoid int overflow. With kTop 3 and cell k 5, m is
        // 2 and layerValues_[2] is returned.
        const int64_t m = int64_t(cell.k) - int64_t(kTop_);
        return m >= 0 && m < int64_t(layerValues_.size()) ? layerValues_[static_cast<size_t>(m)] : UNDEF_FLOAT;
    }
    double x = UNDEF_DOUBLE;
    switch (type_) {
    case propEnums::TREND_DEPTH: x = depthAt(cell, false); break;
    case propEnums::TREND_BELOW_TOP:
    case propEnums::TREND_ABOVE_BASE: {
        const double a = depthAt(cell, false);
        if (!isDef(a)) return UNDEF_FLOAT;
        const bool belowTop = type_ == propEnums::TREND_BELOW_TOP;
        // The reference depth is taken in the same column at layer kTop or kBase, read with the
        // flag set, while the cell's own depth is read without it.
        const double b = depthAt(Index3(cell.i, cell.j, belowTop ? kTop_ : kBase_), true);
        if (!isDef(b)) return UNDEF_FLOAT;
        // With elevations, a reference of -1000 and a cell at -1030 give 30 below the top. For the
        // base kind, a cell at -1030 over a base at -1050 gives 20.
        x = belowTop ? b - a : a - b;
        break;
    }
    default: return UNDEF_FLOAT;
    }
    if (!isDef(x) || !function_ || function_->getNoPoints() == 0) return UNDEF_FLOAT;
    if (clip_) {
        // With clipping, x must lie between the first and the last point's x. Outside that range
        // the result is undefined instead of the function's value there.
        if (x < function_->getAt(0).x || x > function_->getAt(function_->getNoPoints() - 1).x) return UNDEF_FLOAT;
    }
    return doubleToFloat(function_->interpolate(x));
}

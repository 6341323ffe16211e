/*
 * Computes a per-cell probability property whose source is chosen by the init calls: a constant, a
 * borrowed property, an areal surface trend, a vertical layer trend, or the product of the last
 * two. initHorizontal and initVertical combine, so calling both in either order yields the product
 * type. getAtCell dispatches on the type, applies the scale and clamps trend types to [0, 1].
 * scaleTrend derives the scale from a mean or a maximum of the current source.
 */
#include "celloria/modelling/ProbabilityTrend.h"

#include "celloria/modelling/Transformer3D.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/SurfaceTrendPropertyOptimized.h"
#include "celloria/properties/VerticalTrendProperty.h"
#include "host/math/MinMax.h"
#include "host/math/StatDesc.h"

#include <algorithm>

CELLORIA_IDENTITY_ID(ProbabilityTrend, "ProbabilityTrend")

ProbabilityTrend::ProbabilityTrend(const Index3& gridSize) : topLayer_(UNDEF_INT), baseLayer_(UNDEF_INT) {
    setNodeSize(gridSize);
}

ProbabilityTrend::ProbabilityTrend(const ProbabilityTrend& other) = default;
ProbabilityTrend::~ProbabilityTrend() = default;

shared::Ptr<ProbabilityTrend> ProbabilityTrend::create(const Index3& gridSize) {
    return shared::Ptr<ProbabilityTrend>(new ProbabilityTrend(gridSize));
}

shared::Ptr<ProbabilityTrend> ProbabilityTrend::duplicate(const Shared* object) {
    return shared::duplicateAs<ProbabilityTrend>(object);
}

// The areal and vertical trends are kept but unused; a later initVertical then gives type 2, not
// 4, because the type is no longer 3.
bool ProbabilityTrend::initConstant(float value) {
    type_ = CONSTANT;
    constant_ = value;
    return true;
}

bool ProbabilityTrend::initProperty(const FloatProperty* property, int topLayer, int baseLayer) {
    type_ = PROPERTY;
    property_ = property;
    topLayer_ = topLayer;
    baseLayer_ = baseLayer;
    return true;
}

bool ProbabilityTrend::initHorizontal(const Surface* surface, const ValGrid2* cellCenters) {
    // The trend's own layers: the grid size is a node size, one more than the cell layers.
    const int layers = getNoCellsK();
    shared::Ptr<SurfaceTrendPropertyOptimized> areal =
        SurfaceTrendPropertyOptimized::create(surface, cellCenters, layers);
    if (!areal) return false;
    areal_ = areal;
    // Example: initVertical then initHorizontal gives type 4; calling initHorizontal twice stays 3
    // with the newer surface.
    type_ = type_ == VERTICAL ? AREAL_VERTICAL : AREAL;
    return true;
}

bool ProbabilityTrend::initVertical(const Function2* function, int topLayer, int baseLayer) {
    shared::Ptr<VerticalTrendProperty> vertical =
        VerticalTrendProperty::createKTrend(function, topLayer, baseLayer, getNode3Size());
    if (!vertical) return false;
    vertical_ = vertical;
    type_ = type_ == AREAL ? AREAL_VERTICAL : VERTICAL;
    return true;
}

bool ProbabilityTrend::initDanVertical(const DanFaciesProportion& curve, int topLayer, int baseLayer,
                                       CString& message) {
    shared::Ptr<VerticalTrendProperty> vertical =
        VerticalTrendProperty::createDanKTrend(curve, topLayer, baseLayer, getNode3Size(), message);
    if (!vertical) return false;
    vertical_ = vertical;
    type_ = type_ == AREAL ? AREAL_VERTICAL : VERTICAL;
    return true;
}

float ProbabilityTrend::getAtCell(const Index3& cell) const {
    float t = UNDEF_FLOAT;
    switch (type_) {
    case NONE: return 0.0f;
    case CONSTANT: return constant_;
    case PROPERTY: {
        const float v = Transformer3D::valueAtCell(property_, cell);
        if (!isDef(v)) return 0.0f;
        // Scaled in double and not clamped: value 0.4 at scale 2.5 gives 1.0, and 0.6 gives 1.5.
        const float p = static_cast<float>(double(v) * scale_);
        return isDef(p) ? p : 0.0f;
    }
    case VERTICAL: t = vertical_ ? vertical_->getAtCell(cell) : UNDEF_FLOAT; break;
    case AREAL: t = areal_ ? areal_->getAtCell(cell) : UNDEF_FLOAT; break;
    case AREAL_VERTICAL: {
        const float a = areal_ ? areal_->getAtCell(cell) : UNDEF_FLOAT;
        const float v = vertical_ ? vertical_->getAtCell(cell) : UNDEF_FLOAT;
        // The product is formed only when both are defined, otherwise the cell reads 0; a=0.5 and
        // v=0.8 give 0.4 before scaling.
        if (isDef(a) && isDef(v)) t = a * v;
        break;
    }
    }
    if (!isDef(t)) return 0.0f;
    const float p = scale_ * t;
    // At scale 2.5 an areal value of 0.6 gives 1.5, which is clamped to 1.
    return isDef(p) ? std::clamp(p, 0.0f, 1.0f) : 0.0f;
}

void ProbabilityTrend::scaleTrend(double target, bool byMean, const PropertyFilter& filter) {
    double m = 1.0;
    if (byMean) {
        if (type_ == CONSTANT) return;
        StatDesc stats;
        if (type_ == PROPERTY) {
            if (!property_ || !property_->findStatDescForFilter(stats, filter, nullptr, 1.0)) return;
        } else if (!findStatDescForFilter(stats, filter, nullptr, 1.0)) {
            return;
        }
        m = stats.getMean();
    } else {
        // m starts at 1, so types 0 and 1 set the scale to the target itself. For type 4 the areal
        // maximum is multiplied by the layer maximum: 0.8 × 0.5 = 0.4, so target 1 gives scale
        // 2.5.
        if (type_ == AREAL || type_ == AREAL_VERTICAL) {
            const RegValGrid2* values = areal_ ? areal_->getValues().get() : nullptr;
            m = values ? values->getLimit().hi.z : UNDEF_DOUBLE;
        }
        if (type_ == VERTICAL || type_ == AREAL_VERTICAL) {
            const FloatVector* layers = vertical_ ? &vertical_->getTrendKData() : nullptr;
            const float largest =
                layers ? math::slowMax(layers->data(), static_cast<int>(layers->size())) : UNDEF_FLOAT;
            m = isDef(m) && isDef(largest) ? m * largest : UNDEF_DOUBLE;
        }
        if (type_ == PROPERTY) m = property_ ? property_->getMax() : UNDEF_DOUBLE;
    }
    // A zero or undefined m leaves the scale as it was, avoiding a division by zero.
    if (!isDef(m) || m == 0.0) return;
    const float scale = doubleToFloat(target / m);
    // An undefined result of the float conversion also keeps the old scale.
    if (isDef(scale)) scale_ = scale;
}

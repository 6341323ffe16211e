/*
 * Implements the transformed view. initialize records its inputs, may fit an unfitted normal score
 * from cell values, and checks the chain. getAtCell then sends each source value forward or
 * backward through that chain.
 */
#include "celloria/properties/DATransformedProperty.h"

#include "celloria/dataanalysis/DTNormalScore.h"
#include "celloria/dataanalysis/DataTransformations.h"
#include "celloria/properties/FloatProperty.h"

#include <climits>

CELLORIA_IDENTITY_ID(DATransformedProperty, "DATransformedProperty")

shared::Ptr<DATransformedProperty> DATransformedProperty::create() {
    return shared::Ptr<DATransformedProperty>(new DATransformedProperty());
}

shared::Ptr<DATransformedProperty> DATransformedProperty::duplicate(const Shared* object) {
    return shared::duplicateAs<DATransformedProperty>(object);
}

bool DATransformedProperty::initialize(const FloatProperty* source, const DataTransformations* transformations,
                                       const PillarGrid2* grid, const IntVector& horizonLayers,
                                       const Index3Vector* cells, bool backward) {
    // The state is cleared first, so a failed initialize leaves no cells and undefined reads, even
    // after an earlier success.
    initialized_ = false;
    setCellSize(Index3(0, 0, 0));
    source_ = source;
    transformations_ = transformations;
    grid_ = grid;
    horizonLayers_ = horizonLayers;
    backward_ = backward;
    if (!source || !transformations || !grid) return false;

    // INT_MAX here means the chain has no normal score step.
    const int m = transformations->getIndex_NormalScore();
    if (m != INT_MAX) {
        const DTNormalScore* score = DTNormalScore::narrow(transformations->getAt(m));
        if (score && !score->isOk()) {
            if (!cells) return false;
            DoubleVector data;
            for (const Index3& cell : *cells) {
                // Passing m as the limit runs only the steps ahead of the normal score, and
                // undefined results are left out of the fitting data.
                const float t = transformations->transform(source->getAtCell(cell), grid, cell, horizonLayers_, m,
                                                           Vertex3::undef());
                if (::isDef(t)) data.push_back(double(t));
            }
            // Without data the view leaves the step's edit function as it was: a later modelling run must not take
            // a placeholder for a distribution the user gave.
            score->initialize(data, false);
        }
    }
    if (!transformations->isOk()) return false;
    // The size is given only once the chain is ok.
    setNodeSize(source->getNode3Size());
    initialized_ = true;
    return true;
}

float DATransformedProperty::getAtCell(const Index3& cell) const {
    if (!initialized_) return UNDEF_FLOAT;
    const float x = source_->getAtCell(cell);
    if (backward_) return transformations_->backTransform(x, grid_, cell, horizonLayers_, Vertex3::undef(), nullptr);
    // INT_MAX as the step limit runs the whole chain.
    return transformations_->transform(x, grid_, cell, horizonLayers_, INT_MAX, Vertex3::undef());
}

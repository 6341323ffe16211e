#pragma once
// DATransformedProperty: a stored float property seen through a data-transformation chain, cell by cell:
// forward into the modelling space (the whole chain) or back from it. When the chain ends in a normal
// score that is not fitted yet, initialize fits it from the source's values of a cell list sent through
// the steps in front of it (this changes the chain, although it is passed as constant).
//
// The source, the chain and the grid are not owned: the caller keeps them alive while the property is
// read, and reads follow their current state. Until an initialize succeeds the property has no cells and
// every read answers undefined; a successful initialize gives it the source's size. An undefined source
// value reads undefined. No locks of its own: with a ThreadDataTransformations chain the forward read is
// locked by the chain, the backward read is not, and callers serialise backward reads.
#include "celloria/Export.h"
#include "celloria/properties/VirtualFloatProperty.h"
#include "host/geometry/Index3Vector.h"
#include "host/util/Vectors.h"

class DataTransformations;
class FloatProperty;
class PillarGrid2;

class CELLORIA_API DATransformedProperty : public VirtualFloatProperty {
    CELLORIA_IDENTITY(DATransformedProperty, VirtualFloatProperty)
public:
    DATransformedProperty(const DATransformedProperty& other) = default;
    ~DATransformedProperty() override = default;

    // Not yet initialised.
    static shared::Ptr<DATransformedProperty> create();
    static shared::Ptr<DATransformedProperty> duplicate(const Shared* object);
    using Shared::duplicate;

    // Replaces every field. False for a missing source, chain or grid, for an unfitted final normal score
    // without a cell list, and when the chain is not ok after the optional fitting; reports nothing.
    // horizonLayers: the zone's horizon layer list, passed on to the chain at every read.
    bool initialize(const FloatProperty* source, const DataTransformations* transformations, const PillarGrid2* grid,
                    const IntVector& horizonLayers, const Index3Vector* cells, bool backward);

    bool isBackward() const { return backward_; }
    float getAtCell(const Index3& cell) const override;

private:
    DATransformedProperty() = default;

    const FloatProperty* source_ = nullptr;
    const DataTransformations* transformations_ = nullptr;
    const PillarGrid2* grid_ = nullptr;
    IntVector horizonLayers_;
    bool backward_ = false;
    bool initialized_ = false;
};

#pragma once
// ConstProperty: a computed property holding one value for every cell of its grid size. The value may be
// undefined; every read answers it, the cell is not checked against the size. Thread-safe for reads.
#include "celloria/Export.h"
#include "celloria/properties/VirtualFloatProperty.h"

class CELLORIA_API ConstProperty : public VirtualFloatProperty {
    CELLORIA_IDENTITY(ConstProperty, VirtualFloatProperty)
public:
    // nodeSize: the node counts (cell counts + 1) of the grid; invalid counts give a property of no cells.
    ConstProperty(float value, const Index3& nodeSize);
    ConstProperty(const ConstProperty& other) = default;
    ~ConstProperty() override = default;

    static shared::Ptr<ConstProperty> create(float value, const Index3& nodeSize);
    static shared::Ptr<ConstProperty> duplicate(const Shared* object);
    using Shared::duplicate;

    float getAtCell(const Index3&) const override { return value_; }

private:
    float value_;
};

#pragma once
// PropertyUnaryOp: the negation of another property, cell by cell, read at every access. An undefined
// source value reads undefined. Holds one reference to the source; copies share it, so a later change of
// the source shows in every copy. Thread-safe for reads when the source is.
#include "celloria/Export.h"
#include "celloria/properties/VirtualFloatProperty.h"

#include <cstdint>

class CELLORIA_API PropertyUnaryOp : public VirtualFloatProperty {
    CELLORIA_IDENTITY(PropertyUnaryOp, VirtualFloatProperty)
public:
    // Negation is the only operation: every value negates.
    enum Operation : int32_t { NEGATE = 0 };

    PropertyUnaryOp(const PropertyUnaryOp& other) = default;
    ~PropertyUnaryOp() override = default;

    // The source's grid size. Empty for a null source.
    static shared::Ptr<PropertyUnaryOp> create(const VirtualProperty* source, Operation operation);
    static shared::Ptr<PropertyUnaryOp> duplicate(const Shared* object);
    using Shared::duplicate;

    Operation getOperation() const { return operation_; }
    float getAtCell(const Index3& cell) const override;

private:
    PropertyUnaryOp(const VirtualProperty* source, Operation operation);

    Operation operation_;
    shared::Ptr<const VirtualProperty> source_;
};

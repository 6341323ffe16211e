#pragma once
// PropertyBinaryOp: the sum or difference of two properties of the same grid size, cell by cell, read at
// every access. The result is formed in double and narrowed once to float; it is undefined when either
// operand is undefined or the result lies outside the float range. Holds one reference to each operand;
// copies share them, so a later change of an operand shows in every copy. Thread-safe for reads when the
// operands are.
#include "celloria/Export.h"
#include "celloria/properties/VirtualFloatProperty.h"

#include <cstdint>

class CELLORIA_API PropertyBinaryOp : public VirtualFloatProperty {
    CELLORIA_IDENTITY(PropertyBinaryOp, VirtualFloatProperty)
public:
    // a + b, a - b; any other value adds.
    enum Operation : int32_t { ADD = 0, SUBTRACT = 1 };

    PropertyBinaryOp(const PropertyBinaryOp& other) = default;
    ~PropertyBinaryOp() override = default;

    // a's grid size. Empty for a null operand or operands whose node sizes differ in any count.
    static shared::Ptr<PropertyBinaryOp> create(const VirtualProperty* a, const VirtualProperty* b,
                                                Operation operation);
    static shared::Ptr<PropertyBinaryOp> duplicate(const Shared* object);
    using Shared::duplicate;

    Operation getOperation() const { return operation_; }
    float getAtCell(const Index3& cell) const override;

private:
    PropertyBinaryOp(const VirtualProperty* a, const VirtualProperty* b, Operation operation);

    Operation operation_;
    shared::Ptr<const VirtualProperty> a_;
    shared::Ptr<const VirtualProperty> b_;
};

#pragma once
// The inside and outside rule of the surface, cut and object calculators: what a cell receives for an
// AssignObjectType. Used inside the calculators only.
#include "celloria/calculators/MakePropertyStyle.h"
#include "celloria/properties/Property.h"

namespace assignrule {

// 0 writes nothing, 1 the value, 2 and any other type the undefined value.
inline void write(Property& property, const Index3& cell, MakePropertyStyle::AssignObjectType type, double value) {
    if (type == MakePropertyStyle::ASSIGN_NOTHING) return;
    property.setAtCell(cell, type == MakePropertyStyle::ASSIGN_VALUE ? static_cast<float>(value) : UNDEF_FLOAT);
}

}  // namespace assignrule

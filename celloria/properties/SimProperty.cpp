/*
 * Supplies the family's factory (which builds a float array), the checked copy, and the shared
 * conversion from double to int.
 */
#include "celloria/properties/SimProperty.h"

#include "celloria/properties/SimFloatProperty.h"
#include "host/math/Undef.h"

CELLORIA_IDENTITY_ID(SimProperty, "SimProperty")

shared::Ptr<SimProperty> SimProperty::create() { return SimFloatProperty::create(); }

shared::Ptr<SimProperty> SimProperty::duplicate(const Shared* object) {
    return shared::duplicateAs<SimProperty>(object);
}

int SimProperty::truncateToInt(double value) {
    // Every double in (-2147483649, 2147483648) truncates into the int range.
    if (!isDef(value) || !(value > -2147483649.0 && value < 2147483648.0)) return UNDEF_INT;
    return static_cast<int>(value);
}

/*
 * Static helpers of the base transformer. Reads and writes by linear index or by cell treat a null
 * property, or an index outside the property's own grid, as an undefined read or a skipped write.
 * copyUndefs is built on them.
 */
#include "celloria/modelling/Transformer3D.h"

#include "celloria/properties/FilterWalk.h"
#include "celloria/properties/Property.h"

void Transformer3D::copyUndefs(const VirtualProperty* output, const PropertyFilter& filter, Property* variance) {
    if (!output || !variance) return;
    forEachFilterIndex(filter, *output, true, [&](int n) {
        if (!isDef(output->getVirtualAt(n))) setValueAt(variance, n, UNDEF_FLOAT);
    });
}

float Transformer3D::valueAt(const VirtualProperty* property, int n) {
    // n is checked against this property's own cell count, so a variance from another grid reads
    // undefined past its end.
    if (!property || n < 0 || n >= property->getNoCells()) return UNDEF_FLOAT;
    return property->getVirtualAt(n);
}

float Transformer3D::valueAtCell(const VirtualProperty* property, const Index3& cell) {
    if (!property || !property->isCellInside(cell)) return UNDEF_FLOAT;
    return property->getAtCell(cell);
}

void Transformer3D::setValueAt(Property* property, int n, float value) {
    if (!property || n < 0 || n >= property->getNoCells()) return;
    property->setVirtualAt(n, value);
}

/*
 * Takes the natural logarithm of record values before modelling and drops records that stay
 * undefined, then converts a modelled output and its variance back. Calling transform marks the
 * object used, which backTransform requires.
 */
#include "celloria/modelling/LogTransform3D.h"

#include "celloria/properties/FilterWalk.h"
#include "celloria/properties/Property.h"

#include <cmath>

float LogTransform3D::logOf(float v) {
    if (!isDef(v)) return UNDEF_FLOAT;
    return std::log(v <= 0.0f ? 0.0001f : v);
}

void LogTransform3D::transform(Cell3InfoArray& records) {
    isUsed(true);
    // Walks backwards so that eraseAt(r) shifts only records already visited.
    for (int r = records.getSize() - 1; r >= 0; --r) {
        Cell3Info& record = records[static_cast<size_t>(r)];
        const float y = logOf(record.getFloatValue());
        if (isDef(y))
            record.setFloatValue(y);
        else
            records.eraseAt(r);
    }
}

void LogTransform3D::backTransform(Property* output, const PropertyFilter& filter, Property* variance) const {
    if (!isUsed() || !output || !filter.hasSameSize(output)) return;
    if (variance) {
        // Must run before the output is converted, while y is still logarithmic; for example w = 2
        // and y = 0 gives 2.
        forEachFilterIndex(filter, *output, true, [&](int n) {
            const float w = valueAt(variance, n);
            const float y = output->getVirtualAt(n);
            if (isDef(w) && isDef(y)) setValueAt(variance, n, doubleToFloat(w * std::exp(double(y))));
        });
    }
    output->convertFromLogarithm(filter);
}

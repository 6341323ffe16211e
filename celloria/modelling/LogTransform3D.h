#pragma once
// LogTransform3D: the natural logarithm of the records and its inverse on the output. A value at or below 0
// is taken as 0.0001; the logarithm is computed in float. See Transformer3D for the walks.
#include "celloria/Export.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/modelling/Transformer3D.h"

class CELLORIA_API LogTransform3D : public Transformer3D {
public:
    // Sets used; every record value v becomes ln(v). A record whose value is undefined, before or after,
    // is removed.
    void transform(Cell3InfoArray& records);
    // When used: with a variance, every variance value w where w and the (still logarithmic) output value y
    // are defined becomes w * exp(y); then every defined output value y becomes exp(y)
    // (Property::convertFromLogarithm). Nothing for a filter of another size than the output, so that the
    // variance is never scaled for an output that is not converted.
    void backTransform(Property* output, const PropertyFilter& filter, Property* variance) const;

    // ln(v), v <= 0 as 0.0001, in float; undefined for an undefined v.
    static float logOf(float v);
};

#pragma once
// ShiftScaleTransformer3D: standardisation of the records, v -> (v - shift) / scale, and back,
// y -> y * scale + shift with a variance w -> w * scale. Shift 0 and scale 1 until initialised; a scale of
// 0 is taken as 1. Undefined record and cell values stay undefined. See Transformer3D for the walks.
#include "celloria/Export.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/modelling/Transformer3D.h"

class CELLORIA_API ShiftScaleTransformer3D : public Transformer3D {
public:
    void initialize(double shift, double scale);
    // The mean and the population standard deviation of the defined record values as shift and scale.
    // Without a defined record the shift and the scale stay as they are.
    void initialize(const Cell3InfoArray& records);

    double getShift() const { return shift_; }
    double getScale() const { return scale_; }

    // Sets used; every defined record value v becomes (v - shift) / scale.
    void transform(Cell3InfoArray& records);
    // When used: every defined output value y becomes y * scale + shift, every defined variance value w
    // becomes w * scale.
    void backTransform(Property* output, const PropertyFilter& filter, Property* variance) const;
    // Every defined variance value w becomes w * scale, whether used or not (its own grid's walk).
    void backTransformDelta(Property* variance, const PropertyFilter& filter) const;

private:
    double shift_ = 0.0;
    double scale_ = 1.0;
};

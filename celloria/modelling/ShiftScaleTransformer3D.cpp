/*
 * Standardises record values with a shift and a scale, and undoes this on the output and on
 * variance properties. The shift and scale are either given directly or taken from the mean and
 * population standard deviation of the defined records. `transform` marks the transformer used,
 * and `backTransform` acts only after that. `backTransformDelta` rescales a variance regardless of
 * the used flag.
 */
#include "celloria/modelling/ShiftScaleTransformer3D.h"

#include "celloria/properties/CellValues.h"
#include "celloria/properties/FilterWalk.h"
#include "celloria/properties/Property.h"
#include "host/math/StatDesc.h"

void ShiftScaleTransformer3D::initialize(double shift, double scale) {
    shift_ = shift;
    // Replacing 0 by 1 keeps `transform` from dividing by zero.
    scale_ = scale == 0.0 ? 1.0 : scale;
}

void ShiftScaleTransformer3D::initialize(const Cell3InfoArray& records) {
    StatDesc stats;
    // The minimum and maximum are tracked only to detect the all-equal case below.
    float lowest = UNDEF_FLOAT, highest = UNDEF_FLOAT;
    for (const Cell3Info& record : records) {
        const float v = record.getFloatValue();
        if (!isDef(v)) continue;
        if (!isDef(lowest) || v < lowest) lowest = v;
        if (!isDef(highest) || v > highest) highest = v;
        addToStatDesc(stats, v);
    }
    // With no defined record, the earlier shift and scale remain, which are 0 and 1 unless already
    // set.
    if (stats.getDefCount() == 0) return;
    const double mean = stats.getMean();
    // Equal values have no spread; the sums could leave a rounding residue that would act as a tiny scale.
    const double std = lowest == highest ? 0.0 : stats.getStd(true);
    if (!isDef(mean) || !isDef(std)) return;
    // Example: records 1 and 3 give mean 2 and population std 1, which transform to -1 and 1.
    // Records 2, 2, 2 give std 0, which becomes scale 1, so each transforms to 0.
    initialize(mean, std);
}

void ShiftScaleTransformer3D::transform(Cell3InfoArray& records) {
    // Used is set even when `initialize` was never called, so the default 0 and 1 make this an
    // identity that `backTransform` will also apply.
    isUsed(true);
    for (int r = records.getSize() - 1; r >= 0; --r) {
        Cell3Info& record = records[static_cast<size_t>(r)];
        const float v = record.getFloatValue();
        // Undefined values are left untouched; defined results are narrowed to float.
        if (isDef(v)) record.setFloatValue(doubleToFloat((v - shift_) / scale_));
    }
}

void ShiftScaleTransformer3D::backTransform(Property* output, const PropertyFilter& filter, Property* variance) const {
    // Nothing is restored before `transform` has run, or without an output.
    if (!isUsed() || !output) return;
    forEachFilterIndex(filter, *output, true, [&](int n) {
        const float y = output->getVirtualAt(n);
        if (isDef(y)) output->setVirtualAt(n, doubleToFloat(y * scale_ + shift_));
        const float w = valueAt(variance, n);
        if (isDef(w)) setValueAt(variance, n, doubleToFloat(w * scale_));
    });
}

// The used flag is not checked here, so this scales by whatever scale is current, including the
// default 1.
void ShiftScaleTransformer3D::backTransformDelta(Property* variance, const PropertyFilter& filter) const {
    if (!variance) return;
    forEachFilterIndex(filter, *variance, true, [&](int n) {
        const float w = variance->getVirtualAt(n);
        if (isDef(w)) variance->setVirtualAt(n, doubleToFloat(w * scale_));
    });
}

/*
 * Conversion factors between depth and volume units, each formed by way of metres or cubic metres.
 */
#include "host/math/Units.h"

// Every unit other than feet is taken as metres.
double unitsKit::getConversionFactorToMeter(DepthUnit unit) { return unit == DEPTH_FEET ? 0.3048 : 1.0; }

double unitsKit::getConversionFactorFromTo(DepthUnit from, DepthUnit to) {
    return getConversionFactorToMeter(from) / getConversionFactorToMeter(to);
}

double unitsKit::getVolumeConversionFactorToCubicMeter(VolumeUnit unit) {
    switch (unit) {
    case VOLUME_CUBIC_FEET: return 0.3048 * 0.3048 * 0.3048;
    case VOLUME_BARREL: return 0.158987294928;
    default: return 1.0;
    }
}

// Horizontal factor squared times vertical: all feet with cubic feet gives 1.
double unitsKit::getVolumeConversionFactor(DepthUnit xy, DepthUnit z, VolumeUnit volume) {
    const double fxy = getConversionFactorToMeter(xy);
    return fxy * fxy * getConversionFactorToMeter(z) / getVolumeConversionFactorToCubicMeter(volume);
}

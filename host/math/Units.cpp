#include "host/math/Units.h"

double unitsKit::getConversionFactorToMeter(DepthUnit unit) { return unit == DEPTH_FEET ? 0.3048 : 1.0; }

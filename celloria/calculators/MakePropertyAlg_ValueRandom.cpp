/*
 * Fills a property with one uniform draw per cell between bounds that InitValue copies from the
 * settings. FindValue draws anew on each call and ignores the cell.
 */
#include "celloria/calculators/MakePropertyAlg_ValueRandom.h"

#include "celloria/calculators/CalculatorValues.h"
#include "celloria/calculators/MakePropertyStyle.h"
#include "celloria/properties/Property.h"
#include "host/math/Random.h"

MakePropertyAlg_ValueRandom::~MakePropertyAlg_ValueRandom() = default;

bool MakePropertyAlg_ValueRandom::InitValue(const MakePropertyStyle* settings) {
    if (!settings) return false;
    min_ = settings->minValue.get();
    max_ = settings->maxValue.get();
    return true;
}

float MakePropertyAlg_ValueRandom::FindValue(const Property* property, const Index3&) const {
    if (property->isDiscrete()) {
        int lo = 0, hi = 0;
        if (!calculatorValues::truncateToInt(min_, lo) || !calculatorValues::truncateToInt(max_, hi))
            return UNDEF_FLOAT;
        // Both bounds are truncated toward zero first, so bounds 0.9 and 3.7 give integers 0 to 3.
        // A bound that truncateToInt rejects gives undefined.
        return static_cast<float>(rnd::getUniformInt(lo, hi));
    }
    return rnd::getUniformFloat(min_, max_);
}

const char* MakePropertyAlg_ValueRandom::getLockFileName() const { return "VALUE_RANDOM.lock"; }

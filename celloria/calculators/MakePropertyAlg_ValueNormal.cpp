/*
 * Fills a property with one normal draw per cell. InitValue copies the mean and deviation from the
 * settings once. FindValue is called by the MakePropertyAlgValue base for each cell, draws anew
 * each time and ignores the cell index.
 */
#include "celloria/calculators/MakePropertyAlg_ValueNormal.h"

#include "celloria/calculators/CalculatorValues.h"
#include "celloria/calculators/MakePropertyStyle.h"
#include "celloria/properties/CellValues.h"
#include "celloria/properties/Property.h"
#include "host/math/StatsLib.h"

MakePropertyAlg_ValueNormal::~MakePropertyAlg_ValueNormal() = default;

bool MakePropertyAlg_ValueNormal::InitValue(const MakePropertyStyle* settings) {
    if (!settings) return false;
    mean_ = settings->meanValue.get();
    stdDev_ = settings->stdDevValue.get();
    return true;
}

float MakePropertyAlg_ValueNormal::FindValue(const Property* property, const Index3&) const {
    // If either parameter is undefined, every cell becomes undefined and no draw is made.
    if (!isDef(mean_) || !isDef(stdDev_)) return UNDEF_FLOAT;
    const double d = statsLib::getRandomNormal(mean_, stdDev_);
    if (property->isDiscrete()) {
        int code = 0;
        // A draw that truncateToInt rejects becomes undefined; otherwise -2.7 truncates to -2 and
        // is then raised to 0.
        if (!calculatorValues::truncateToInt(d, code)) return UNDEF_FLOAT;
        return static_cast<float>(code < 0 ? 0 : code);
    }
    return toFloatOrUndef(d);
}

const char* MakePropertyAlg_ValueNormal::getLockFileName() const { return "VALUE_NORMAL.lock"; }

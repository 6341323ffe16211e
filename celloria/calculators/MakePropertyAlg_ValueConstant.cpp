/*
 * Keeps the settings' constantValue from InitValue and returns that same number from FindValue for
 * every cell, with a fixed lock file name.
 */
#include "celloria/calculators/MakePropertyAlg_ValueConstant.h"

#include "celloria/calculators/MakePropertyStyle.h"

MakePropertyAlg_ValueConstant::~MakePropertyAlg_ValueConstant() = default;

bool MakePropertyAlg_ValueConstant::InitValue(const MakePropertyStyle* settings) {
    if (!settings) return false;
    constant_ = settings->constantValue.get();
    return true;
}

float MakePropertyAlg_ValueConstant::FindValue(const Property*, const Index3&) const { return constant_; }

const char* MakePropertyAlg_ValueConstant::getLockFileName() const { return "VALUE_CONSTANT.lock"; }

/*
 * Gives each cell its geometric volume times a unit factor that InitValue computes once from the
 * settings' xy, z and volume units.
 */
#include "celloria/calculators/MakePropertyAlg_ValueVolume.h"

#include "celloria/calculators/MakePropertyStyle.h"
#include "celloria/properties/CellValues.h"
#include "host/math/Units.h"
#include "host/pillargrid/PillarGrid2.h"

MakePropertyAlg_ValueVolume::~MakePropertyAlg_ValueVolume() = default;

bool MakePropertyAlg_ValueVolume::InitValue(const MakePropertyStyle* settings) {
    if (!settings) return false;
    factor_ = unitsKit::getVolumeConversionFactor(settings->getUnitXY(), settings->getUnitZ(), settings->getUnitV());
    return true;
}

float MakePropertyAlg_ValueVolume::FindValue(const Property*, const Index3& cell) const {
    Cell3 geometry;
    // A cell that findCell3 cannot resolve becomes undefined.
    if (!getGrid().findCell3(cell, geometry, false)) return UNDEF_FLOAT;
    const double volume = geometry.getVolume();
    // An undefined volume stays undefined rather than being multiplied by the factor.
    return isDef(volume) ? toFloatOrUndef(volume * factor_) : UNDEF_FLOAT;
}

const char* MakePropertyAlg_ValueVolume::getLockFileName() const { return "VALUE_VOLUME.lock"; }

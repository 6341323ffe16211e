/*
 * Reads the direction and three unit-to-metre factors once per run, then asks the grid for each
 * cell's height using them.
 */
#include "celloria/calculators/MakePropertyAlg_ValueCellHeight.h"

#include "celloria/calculators/MakePropertyStyle.h"
#include "celloria/properties/CellValues.h"
#include "host/math/Units.h"
#include "host/pillargrid/PillarGrid2.h"

MakePropertyAlg_ValueCellHeight::~MakePropertyAlg_ValueCellHeight() = default;

bool MakePropertyAlg_ValueCellHeight::InitValue(const MakePropertyStyle* settings) {
    if (!settings) return false;
    along_ = settings->getCellHeightAlong();
    // Each factor converts its own unit to metres; the grid call receives all three.
    xyFactor_ = unitsKit::getConversionFactorToMeter(settings->getUnitXY());
    zFactor_ = unitsKit::getConversionFactorToMeter(settings->getUnitZ());
    heightFactor_ = unitsKit::getConversionFactorToMeter(settings->getUnitH());
    return true;
}

float MakePropertyAlg_ValueCellHeight::FindValue(const Property*, const Index3& cell) const {
    // A cell index with an undefined component yields undefined, so that cell keeps its previous
    // value.
    if (!isIntDef(cell.i) || !isIntDef(cell.j) || !isIntDef(cell.k)) return UNDEF_FLOAT;
    return toFloatOrUndef(getGrid().getCellHeight(cell, false, along_, xyFactor_, zFactor_, heightFactor_));
}

const char* MakePropertyAlg_ValueCellHeight::getLockFileName() const { return "VALUE_CELL_HEIGHT.lock"; }

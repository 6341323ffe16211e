/*
 * Setters, angle conversions and archive code of the variogram records, with each setter reporting
 * whether its value changed. Both serialize methods work on a copy of the object. They read or
 * write every field of that copy and assign it back only when loading, once the whole record is
 * through. DanVariogram nests the major, minor and vertical direction records inside its own.
 * copyTo hands the model to the host's DsVariogram.
 */
#include "celloria/dataanalysis/DanVariogram.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"
#include "host/grid2d/DsVariogram.h"
#include "host/util/Str.h"

CELLORIA_IDENTITY_ID(DanVariogram, "DanVariogram")

bool DanDirVariogram::setSearchRange(double value) { return assignChanged(searchRange_, value); }
bool DanDirVariogram::setNoLags(int value) { return assignChanged(noLags_, value); }
bool DanDirVariogram::setTolerance(double value) { return assignChanged(tolerance_, value); }
bool DanDirVariogram::setBandWidth(double value) { return assignChanged(bandWidth_, value); }
bool DanDirVariogram::setSearchAngle(double value) { return assignChanged(searchAngle_, value); }
bool DanDirVariogram::setVerticalThickness(double value) { return assignChanged(verticalThickness_, value); }
bool DanDirVariogram::insideZone(bool value) { return assignChanged(insideZone_, value); }
bool DanDirVariogram::showNoPairs(bool value) { return assignChanged(showNoPairs_, value); }
bool DanDirVariogram::setRange(double value) { return assignChanged(range_, value); }

// The degrees are passed on as they are, with no conversion. getMathAzimuth, by contrast, converts
// its value.
Angle DanDirVariogram::getMathSearchAngle() const { return Angle::fromDegrees(searchAngle_); }

void DanDirVariogram::serialize(CArchive& ar) {
    serializeVersionChecked(ar, 0);
    // When storing, the copy equals this object, so the bytes written are the current values.
    DanDirVariogram record = *this;
    serializeValue(ar, record.searchRange_);
    serializeValue(ar, record.noLags_);
    serializeValue(ar, record.tolerance_);
    serializeValue(ar, record.bandWidth_);
    serializeValue(ar, record.searchAngle_);
    serializeValue(ar, record.verticalThickness_);
    serializeValue(ar, record.insideZone_);
    // The range, nugget and angles become engine settings: a non-finite one is a damaged record.
    serializeFiniteValue(ar, record.range_);
    serializeValue(ar, record.showNoPairs_);
    // Only a load takes the record, and only after its last field was read.
    if (ar.IsLoading()) *this = record;
}

// The vertical direction gets a shorter search range (200 against 2000), a narrower band (50
// against 200), a wider search angle (70 against 50) and a shorter range (100 against 500), and it
// searches outside the zone. Major and minor keep the DanDirVariogram defaults.
DanVariogram::DanVariogram() {
    vertical_.setSearchRange(200.0);
    vertical_.setBandWidth(50.0);
    vertical_.setSearchAngle(70.0);
    vertical_.insideZone(false);
    vertical_.setRange(100.0);
}

bool DanVariogram::setSimboxMode(SimboxMode mode) { return assignChanged(simboxMode_, mode); }
bool DanVariogram::setType(mathEnums::VariogramFunc type) { return assignChanged(type_, type); }
bool DanVariogram::setNugget(double value) { return assignChanged(nugget_, value); }
bool DanVariogram::setAzimuth(double value) { return assignChanged(azimuth_, value); }
bool DanVariogram::setDip(double value) { return assignChanged(dip_, value); }

Angle DanVariogram::getMathAzimuth() const {
    Angle angle;
    angle.setDegrees(azimuth_);
    // The azimuth is the only angle converted here; getMathDip below keeps its degrees as they
    // are.
    angle.convertToMathAngle();
    return angle;
}

Angle DanVariogram::getMathDip() const {
    Angle angle;
    angle.setDegrees(dip_);
    return angle;
}

void DanVariogram::copyTo(DsVariogram& target) const {
    target.setRange(getRange());
    // The target's type is touched only when it differs, so an equal type leaves setType uncalled.
    if (target.getType() != type_) target.setType(type_);
    // Each variable receives a plain value and an emptied expression, so no formula stays paired
    // with the number set here.
    const auto assign = [](Variable<double>& variable, double value) {
        variable.set(value);
        variable.setExpr(str::null());
    };
    assign(target.getNugget(), nugget_);
    // The ratio is major range over minor range: ranges of 500 and 250 give 2.
    assign(target.getRatio(), getRatio());
    assign(target.getAzimuth(), azimuth_);
    assign(target.getDip(), dip_);
}

void DanVariogram::serialize(CArchive& ar) {
    // Records of version 0 and version 1 both load; only the layout of the simbox mode depends on
    // the version read.
    const int version = serializeVersionChecked(ar, 1);
    DanVariogram record = *this;
    record.major_.serialize(ar);
    record.minor_.serialize(ar);
    record.vertical_.serialize(ar);
    if (version >= 1) {
        // The mode goes through an unsigned local so that one call both writes and reads it. The
        // number read is cast back to SimboxMode as it is.
        unsigned mode = static_cast<unsigned>(record.simboxMode_);
        serializeValue(ar, mode);
        record.simboxMode_ = static_cast<SimboxMode>(mode);
    } else {
        // Version 0 kept the mode as a switch.
        bool on = false;
        serializeValue(ar, on);
        // Any non-zero byte becomes SIMBOX_ON.
        record.simboxMode_ = on ? SIMBOX_ON : SIMBOX_OFF;
    }
    unsigned type = static_cast<unsigned>(record.type_);
    serializeValue(ar, type);
    record.type_ = static_cast<mathEnums::VariogramFunc>(type);
    // Nugget, azimuth and dip go through the same finite check as the direction ranges.
    serializeFiniteValue(ar, record.nugget_);
    serializeFiniteValue(ar, record.azimuth_);
    serializeFiniteValue(ar, record.dip_);
    if (ar.IsLoading()) *this = record;
}

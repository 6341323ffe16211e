/*
 * Implements the settings of a variogram computation. Every value lives in one Settings struct, so
 * reset, copying and the copy constructor replace it as a whole, and each setter goes through
 * assignChanged. Serialize writes or reads the fields in one fixed order after the version and the
 * Style part. The text helpers build the comments and the name suffix shown with a result from the
 * map flag, the vertical and isotropic flags, the orientation and the angle tolerance.
 */
#include "celloria/dataanalysis/VariogramStyle.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"
#include "host/util/Str.h"
#include "host/util/UniqueTagMap.h"

IMPLEMENT_SERIAL(VariogramStyle, Storable, 1)
CELLORIA_IDENTITY_ID(VariogramStyle, "VariogramStyle")

VariogramStyle::VariogramStyle() { localReset(); }

// The Style part comes from the base copy constructor; copyFrom then takes every setting at once,
// tags included.
VariogramStyle::VariogramStyle(const VariogramStyle& other) : Style(other) { copyFrom(other); }

shared::Ptr<VariogramStyle> VariogramStyle::duplicate(const Shared* object) {
    return shared::duplicateAs<VariogramStyle>(object);
}

// Restores every field to its Settings default, for example an angle tolerance of 30, 10 lags each
// way, the semivariance type and undefined last-used tags.
void VariogramStyle::localReset() { s_ = Settings(); }

void VariogramStyle::copyFrom(const VariogramStyle& other) { s_ = other.s_; }

// The base part is reset first, then the settings, so no Style override of reset can change the
// settings afterwards.
void VariogramStyle::reset() {
    Style::reset();
    localReset();
}

// Only the three last-used tags are remapped; the result is false whatever the map changes.
bool VariogramStyle::applyUniqueTagMap(const UniqueTagMap& map) {
    map.apply(s_.lastUsedSurfaceTag);
    map.apply(s_.lastUsedPointsTag);
    map.apply(s_.lastUsedVariogramTag);
    return false;
}

void VariogramStyle::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    Style::Serialize(ar);
    // Read into a copy, so a short record leaves the settings as they were.
    Settings s = s_;
    // The same sequence both saves and loads, so its order is the archive layout: moving,
    // inserting or dropping a line changes the format and breaks the reading of existing records.
    serializeEnum(ar, s.inputType);
    serializeValue(ar, s.useFilter);
    serializeEnum(ar, s.variogramType);
    serializeValue(ar, s.rangeX);
    serializeValue(ar, s.rangeY);
    serializeValue(ar, s.lagsX);
    serializeValue(ar, s.lagsY);
    serializeValue(ar, s.useTransform);
    serializeValue(ar, s.transformMult);
    serializeValue(ar, s.transformAdd);
    serializeValue(ar, s.standardize);
    serializeValue(ar, s.isotropic);
    serializeTag(ar, s.orientation);
    serializeValue(ar, s.angleTolerance);
    serializeValue(ar, s.useBandWidth);
    serializeValue(ar, s.bandWidth);
    serializeValue(ar, s.vertical);
    serializeEnum(ar, s.zInfluence);
    serializeValue(ar, s.zInfluenceCells);
    serializeValue(ar, s.zInfluenceDistance);
    serializeValue(ar, s.insideZone);
    serializeValue(ar, s.makeVariogramMap);
    serializeValue(ar, s.outputAsSurface);
    serializeValue(ar, s.overwriteLast);
    serializeTag(ar, s.lastUsedSurfaceTag);
    serializeTag(ar, s.lastUsedPointsTag);
    serializeTag(ar, s.lastUsedVariogramTag);
    // When saving, s is only written and s_ stays as it was.
    if (ar.IsLoading()) s_ = s;
}

bool VariogramStyle::setVariogramType(mathEnums::VariogramType type) { return assignChanged(s_.variogramType, type); }
bool VariogramStyle::setInputType(propEnums::FilterType type) { return assignChanged(s_.inputType, type); }
bool VariogramStyle::useFilter(bool value) { return assignChanged(s_.useFilter, value); }
bool VariogramStyle::useTransform(bool value) { return assignChanged(s_.useTransform, value); }
bool VariogramStyle::setTransformMult(double value) { return assignChanged(s_.transformMult, value); }
bool VariogramStyle::setTransformAdd(double value) { return assignChanged(s_.transformAdd, value); }
bool VariogramStyle::useStandardize(bool value) { return assignChanged(s_.standardize, value); }
bool VariogramStyle::isIsotropic(bool value) { return assignChanged(s_.isotropic, value); }
bool VariogramStyle::setOrientation(const Angle& angle) { return assignChanged(s_.orientation, angle); }
bool VariogramStyle::setAngleTolerance(double value) { return assignChanged(s_.angleTolerance, value); }

CString VariogramStyle::angleToleranceError(double degrees) {
    return "Angle tolerance " + str::getNice(degrees, 6) + " is outside 0 to 90 degrees (90 is the half plane)";
}
bool VariogramStyle::useBandWidth(bool value) { return assignChanged(s_.useBandWidth, value); }
bool VariogramStyle::setBandWidth(double value) { return assignChanged(s_.bandWidth, value); }
bool VariogramStyle::setRangeX(double value) { return assignChanged(s_.rangeX, value); }
bool VariogramStyle::setRangeY(double value) { return assignChanged(s_.rangeY, value); }
bool VariogramStyle::setLagsX(int value) { return assignChanged(s_.lagsX, value); }
bool VariogramStyle::setLagsY(int value) { return assignChanged(s_.lagsY, value); }
bool VariogramStyle::isVertical(bool value) { return assignChanged(s_.vertical, value); }
bool VariogramStyle::setZInfluence(ZInfluence value) { return assignChanged(s_.zInfluence, value); }
bool VariogramStyle::setZInfluenceCells(int value) { return assignChanged(s_.zInfluenceCells, value); }
bool VariogramStyle::setZInfluenceDistance(double value) { return assignChanged(s_.zInfluenceDistance, value); }
bool VariogramStyle::useInsideZone(bool value) { return assignChanged(s_.insideZone, value); }
bool VariogramStyle::makeVariogramMap(bool value) { return assignChanged(s_.makeVariogramMap, value); }
bool VariogramStyle::outputAsSurface(bool value) { return assignChanged(s_.outputAsSurface, value); }
bool VariogramStyle::overwriteLast(bool value) { return assignChanged(s_.overwriteLast, value); }
bool VariogramStyle::setLastUsedSurfaceTag(const UniqueTag& tag) { return assignChanged(s_.lastUsedSurfaceTag, tag); }
bool VariogramStyle::setLastUsedPointsTag(const UniqueTag& tag) { return assignChanged(s_.lastUsedPointsTag, tag); }
bool VariogramStyle::setLastUsedVariogramTag(const UniqueTag& tag) {
    return assignChanged(s_.lastUsedVariogramTag, tag);
}

// Folding modulo 180 makes a compass angle and its opposite give the same axis: compass 30 and 210
// both become the mathematical angle 60.
Angle VariogramStyle::getMathAngle() const {
    Angle angle = s_.orientation;
    angle.convertToMathAngle();
    angle.normalizeToLessThanPiHalf();
    return angle;
}

// Vertical takes precedence: a vertical search with the isotropic flag set is not treated as
// isotropic here, in the name suffix or in the result comments.
bool VariogramStyle::isRealIsotropic() const { return s_.isotropic && !s_.vertical; }

// Only the two well-log input types read well data; every other input type uses the property's
// cells alone.
bool VariogramStyle::needLogsInCells() const {
    return s_.inputType == propEnums::FILTER_LOGS_IN_UPSCALING || s_.inputType == propEnums::FILTER_UPSCALED_LOGS;
}

// Zone indices matter only when the search stays inside a zone and can leave the cell's layer.
// Z_SAME_LAYER, zero cells or a distance that is not positive (NaN included) keep the search in
// one layer, so no zones are read.
bool VariogramStyle::needZoneIndices() const {
    if (!s_.insideZone) return false;
    return (s_.zInfluence == Z_CELLS && s_.zInfluenceCells > 0) ||
           (s_.zInfluence == Z_DISTANCE && s_.zInfluenceDistance > 0.0);
}

// A single fold by 360, so a stored 270 is shown as -90.
CString VariogramStyle::getAngleText() const {
    double degrees = s_.orientation.getDegrees();
    if (degrees > 180.0) degrees -= 360.0;
    if (degrees < -180.0) degrees += 360.0;
    return str::getNice(degrees, 6);
}

// Any input type other than the two well-log types is named "Entire property". The text ends
// without a newline unless a variogram map stops after the input type line; a map without the
// input type gives empty text.
CString VariogramStyle::getResultComments(bool withInputType) const {
    CString text;
    if (withInputType) {
        text += "Input type: ";
        if (s_.inputType == propEnums::FILTER_UPSCALED_LOGS)
            text += "Upscaled well logs";
        else if (s_.inputType == propEnums::FILTER_LOGS_IN_UPSCALING)
            text += "Well logs used in upscaling";
        else
            text += "Entire property";
        text += "\n";
    }
    // A variogram map has no single search direction, so orientation and tolerance are left out.
    if (s_.makeVariogramMap) return text;
    text += "Orientation: ";
    if (s_.vertical)
        text += "Vertical";
    else if (s_.isotropic)
        text += "Horizontal - isotropic";
    else
        text += "Horizontal - " + getAngleText() + " deg";
    // The tolerance line is written for vertical and isotropic searches too, although only a
    // directional search uses it.
    text += "\nAngle tolerance: " + str::getNice(s_.angleTolerance, 6);
    return text;
}

CString VariogramStyle::getNameSuffix() const {
    // Vertical is tested before isotropic, the same precedence as isRealIsotropic.
    if (s_.makeVariogramMap) return str::null();
    if (s_.vertical) return "(Vertical)";
    if (s_.isotropic) return "(Isotropic)";
    return "(" + getAngleText() + " deg)";
}

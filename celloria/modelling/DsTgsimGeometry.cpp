/*
 * Implements DsTgsimGeometry: a single field routine that serializeFields runs in both archive
 * directions, run-time property links that resetRedundant clears, tag remapping through
 * UniqueTagMap, and one-line setters built on assignChanged. Loading and storing share
 * serializeFields, so the field order appears in only one place.
 */
#include "celloria/modelling/DsTgsimGeometry.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"
#include "host/geometry/Vertex2Archive.h"
#include "host/util/UniqueTagMap.h"

DsTgsimGeometry::DsTgsimGeometry() = default;
DsTgsimGeometry::DsTgsimGeometry(const DsTgsimGeometry& other) = default;
DsTgsimGeometry& DsTgsimGeometry::operator=(const DsTgsimGeometry& other) = default;
DsTgsimGeometry::~DsTgsimGeometry() = default;

void DsTgsimGeometry::serialize(CArchive& ar) {
    const int version = serializeVersionChecked(ar, currentVersion);
    // The version is handled first, and serializeFields then receives it so that loading can skip
    // fields newer than the record.
    serializeThroughCopy(ar, *this, [&](DsTgsimGeometry& record) { record.serializeFields(ar, version); });
}

// One routine serves both directions: serializeValue and the operators read or write according to
// the archive, so the order here is the archive layout.
void DsTgsimGeometry::serializeFields(CArchive& ar, int version) {
    const bool storing = ar.IsStoring();
    unsigned type = static_cast<unsigned>(sourceType_);
    serializeValue(ar, type);
    // When storing, this assignment writes the same value back; when loading, it turns the read
    // uint32 into the enum.
    sourceType_ = static_cast<SourceType>(static_cast<int32_t>(type));
    serializeValue(ar, verticalAngle_);
    serializeValue(ar, useAngle_);
    serializeValue(ar, radius_);
    serializeValue(ar, curvature_);
    serializeValue(ar, progradational_);
    serializeValue(ar, showWells_);
    serializeValue(ar, showWellNames_);
    serializeValue(ar, showUpscaled_);
    serializeValue(ar, trendOnly_);
    // Vertex2 has no serializeValue form here and goes through the stream operators included from
    // Vertex2Archive.
    if (storing)
        ar << centerAzimuth_;
    else
        ar >> centerAzimuth_;
    serializeValue(ar, useTrend_);
    if (storing)
        ar << trendKidTag_;
    else
        ar >> trendKidTag_;
    // Two placeholder bytes: on load they are read into a local and dropped.
    bool spare = false;
    serializeValue(ar, spare);
    // Reset so that the second byte is written as 0 whatever the first read left in it.
    spare = false;
    serializeValue(ar, spare);
    if (version >= 1) {
        serializeValue(ar, editLines_);
        serializeValue(ar, useSpline_);
    }
    if (version >= 2) {
        serializeValue(ar, createProba_);
        if (storing)
            ar << probaTags_;
        else
            ar >> probaTags_;
    }
}

// Const because the links are mutable; nothing stored changes.
void DsTgsimGeometry::resetRedundant() const {
    trendProperty_ = nullptr;
    probaProperties_.clear();
}

// Only the probability tags are remapped; the trend tag is left as it is.
bool DsTgsimGeometry::applyUniqueTagMap(const UniqueTagMap& map) { return map.apply(probaTags_); }

bool DsTgsimGeometry::setSourceType(SourceType type) { return assignChanged(sourceType_, type); }
bool DsTgsimGeometry::editLines(bool value) { return assignChanged(editLines_, value); }
bool DsTgsimGeometry::useSpline(bool value) { return assignChanged(useSpline_, value); }
bool DsTgsimGeometry::setVerticalAngle(double angle) { return assignChanged(verticalAngle_, angle); }
bool DsTgsimGeometry::useAngle(bool value) { return assignChanged(useAngle_, value); }
bool DsTgsimGeometry::isProgradational(bool value) { return assignChanged(progradational_, value); }
bool DsTgsimGeometry::trendOnly(bool value) { return assignChanged(trendOnly_, value); }
bool DsTgsimGeometry::setCenterAzimuth(const Vertex2& point) { return assignChanged(centerAzimuth_, point); }
bool DsTgsimGeometry::setDiffHeight(double value) { return assignChanged(diffHeight_, value); }
bool DsTgsimGeometry::setRadius(double value) { return assignChanged(radius_, value); }
bool DsTgsimGeometry::setCurvature(float value) { return assignChanged(curvature_, value); }
bool DsTgsimGeometry::showWells(bool value) { return assignChanged(showWells_, value); }
bool DsTgsimGeometry::showWellNames(bool value) { return assignChanged(showWellNames_, value); }
bool DsTgsimGeometry::showUpscaled(bool value) { return assignChanged(showUpscaled_, value); }
bool DsTgsimGeometry::useTrend(bool value) { return assignChanged(useTrend_, value); }
bool DsTgsimGeometry::setTrendKidTag(KidTag tag) { return assignChanged(trendKidTag_, tag); }
// Const setters write mutable run-time fields, so the host can set them through a const record.
bool DsTgsimGeometry::setTrendProperty(const FloatProperty* property) const {
    return assignChanged(trendProperty_, property);
}
bool DsTgsimGeometry::createProba(bool value) { return assignChanged(createProba_, value); }
bool DsTgsimGeometry::setProbaTags(const UniqueTagVector& tags) const { return assignChanged(probaTags_, tags); }
bool DsTgsimGeometry::setProbaProperties(const FloatPropertyVector& properties) const {
    return assignChanged(probaProperties_, properties);
}
// The well name is not part of the archive, so a loaded record keeps whatever name it already
// held.
bool DsTgsimGeometry::setWellName(const CString& name) { return assignChanged(wellName_, name); }

#pragma once
// Geometry of the truncated Gaussian scheme as a whole: where the facies geometry comes from, the vertical
// angle, centre and azimuth, radius and curvature of the band, the trend, display switches and the optional
// probability outputs. A new record: source type 0, vertical angle 45.0, radius 7000.0, curvature 1.0,
// centre azimuth and height difference undefined; useSpline, useAngle, progradational, showWells and
// showWellNames on, the other switches off; trend tag undefined, no probability tags. The trend and
// probability properties are run-time links (never stored; const setters); the height difference and the
// well name are not stored either. Setters return whether the value changed and assign only then.
//
// Archive (serialize, version 2): int32 version; uint32 sourceType; double verticalAngle; byte useAngle;
// double radius; float curvature; bytes progradational, showWells, showWellNames, showUpscaled, trendOnly;
// centreAzimuth as two doubles; byte useTrend; trendKidTag; two bytes written 0 and ignored; from version 1
// bytes editLines and useSpline; at version 2 byte createProba and the probability tags (int32 count, then
// the tags). A newer version throws sys::NewerVersionException*; a short record or a bad tag count throws
// CArchiveException* and leaves the record as it was. A value type; not thread-safe.
#include "celloria/Export.h"
#include "host/geometry/Vertex2.h"
#include "host/util/KidTag.h"
#include "host/util/Vectors.h"
#include "platform/mfc/CArchive.h"

#include <cstdint>

class FloatProperty;
class UniqueTagMap;

using FloatPropertyVector = BaseVector<const FloatProperty*>;

class CELLORIA_API DsTgsimGeometry {
public:
    enum SourceType : int32_t { SOURCE_DEFAULT = 0 };
    static constexpr int currentVersion = 2;

    DsTgsimGeometry();
    DsTgsimGeometry(const DsTgsimGeometry& other);
    DsTgsimGeometry& operator=(const DsTgsimGeometry& other);
    ~DsTgsimGeometry();

    void serialize(CArchive& ar);
    // The trend property becomes null and the probability properties are emptied.
    void resetRedundant() const;
    // Maps the probability tags; true when one changed.
    bool applyUniqueTagMap(const UniqueTagMap& map);

    SourceType getSourceType() const { return sourceType_; }
    bool setSourceType(SourceType type);
    bool editLines() const { return editLines_; }
    bool editLines(bool value);
    bool useSpline() const { return useSpline_; }
    bool useSpline(bool value);
    double getVerticalAngle() const { return verticalAngle_; }
    bool setVerticalAngle(double angle);
    bool useAngle() const { return useAngle_; }
    bool useAngle(bool value);
    bool isProgradational() const { return progradational_; }
    bool isProgradational(bool value);
    bool trendOnly() const { return trendOnly_; }
    bool trendOnly(bool value);
    Vertex2 getCenterAzimuth() const { return centerAzimuth_; }
    bool setCenterAzimuth(const Vertex2& point);
    double getDiffHeight() const { return diffHeight_; }
    bool setDiffHeight(double value);
    double getRadius() const { return radius_; }
    bool setRadius(double value);
    float getCurvature() const { return curvature_; }
    bool setCurvature(float value);
    bool showWells() const { return showWells_; }
    bool showWells(bool value);
    bool showWellNames() const { return showWellNames_; }
    bool showWellNames(bool value);
    bool showUpscaled() const { return showUpscaled_; }
    bool showUpscaled(bool value);
    bool useTrend() const { return useTrend_; }
    bool useTrend(bool value);
    KidTag getTrendKidTag() const { return trendKidTag_; }
    bool setTrendKidTag(KidTag tag);
    const FloatProperty* getTrendProperty() const { return trendProperty_; }
    bool setTrendProperty(const FloatProperty* property) const;
    bool createProba() const { return createProba_; }
    bool createProba(bool value);
    const UniqueTagVector& getProbaTags() const { return probaTags_; }
    bool setProbaTags(const UniqueTagVector& tags) const;
    const FloatPropertyVector& getProbaProperties() const { return probaProperties_; }
    bool setProbaProperties(const FloatPropertyVector& properties) const;
    const CString& getWellName() const { return wellName_; }
    bool setWellName(const CString& name);

private:
    void serializeFields(CArchive& ar, int version);

    SourceType sourceType_ = SOURCE_DEFAULT;
    bool editLines_ = false;
    bool useSpline_ = true;
    double verticalAngle_ = 45.0;
    bool useAngle_ = true;
    bool progradational_ = true;
    bool trendOnly_ = false;
    Vertex2 centerAzimuth_;
    double diffHeight_ = 3.4028234663852886e38;
    double radius_ = 7000.0;
    float curvature_ = 1.0f;
    bool showWells_ = true;
    bool showWellNames_ = true;
    bool showUpscaled_ = false;
    bool useTrend_ = false;
    KidTag trendKidTag_ = KidTag::undef();
    mutable const FloatProperty* trendProperty_ = nullptr;
    bool createProba_ = false;
    // The tags are settings, but the host sets them through a const record while it builds the outputs.
    mutable UniqueTagVector probaTags_;
    mutable FloatPropertyVector probaProperties_;
    CString wellName_;
};

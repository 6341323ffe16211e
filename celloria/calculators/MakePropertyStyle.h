#pragma once
// Settings of every make-property calculator: the method (a PropertyMethods text), the parameters of all
// methods side by side, a table of values per zone and segment, and run-time inputs that the host attaches
// before a run (not owned, never stored, never copied).
//
// Undefined values: counts are UNDEF_INT when not set; workflow-variable values follow Variable<T>.
// Setters store only a different value and return whether they did. Archive record version 20 (older
// versions 0..19 load); a newer version throws sys::NewerVersionException*, a short or inconsistent record
// CArchiveException* (counts are checked against the bytes left before anything is allocated).
// Not thread-safe: the host fills it, calculators read it once on the calling thread.
#include "celloria/Export.h"
#include "celloria/calculators/PropertyMethods.h"
#include "celloria/calculators/SinglePropertyStyle.h"
#include "celloria/properties/PropEnums.h"
#include "host/base/PtrVector.h"
#include "host/base/Style.h"
#include "host/base/Variable.h"
#include "host/geometry/Compass.h"
#include "host/geometry/GeoEnums.h"
#include "host/geometry/Index3.h"
#include "host/grid3d/ResamplingStyle.h"
#include "host/math/Units.h"
#include "host/shapes/Polygon3.h"
#include "host/util/KidTag.h"
#include "host/util/Time.h"
#include "host/util/UniqueTag.h"
#include "host/util/Vectors.h"
#include "host/wells/WellEnums.h"

#include <vector>

class ContactGrid;
class DataLocator;
class Polygons3;
class Property;
class SeismicGrid;
class Shape;
class Surface;

class CELLORIA_API MakePropertyStyle : public Style {
    DECLARE_SERIAL(MakePropertyStyle)
    CELLORIA_IDENTITY(MakePropertyStyle, Style)
public:
    static constexpr int currentVersion = 20;

    enum AngleType : int32_t { ANGLE_MIN = 0, ANGLE_MEAN = 1, ANGLE_MAX = 2, ANGLE_PLANE = 3 };
    enum TableExpansion : int32_t { EXPANSION_NONE = 0, EXPANSION_ZONES_ONLY = 1, EXPANSION_ALL_SEGMENTS = 2 };
    enum DistanceType : int32_t { DISTANCE_TO_FAULTS = 0, DISTANCE_TO_OBJECT = 1 };
    // The depth calculator's value: the cell centre's elevation d, d - r or r - d for the reference layer's r.
    enum DepthType : int32_t { DEPTH_CELL_CENTRE = 0, DEPTH_ABOVE_REFERENCE = 1, DEPTH_BELOW_REFERENCE = 2 };
    enum AssignObjectType : int32_t { ASSIGN_NOTHING = 0, ASSIGN_VALUE = 1, ASSIGN_UNDEFINED = 2 };

    // One well given by the host for the well regions (run-time only).
    struct WellNameTraceData {
        UniqueTag traceTag;
        UniqueTag branchTag;  // the trace it branches from; undefined for a main trace
        BaseVector<Index3> sectionCells;
        bool hasSectionCells = false;
    };
    // One well of findWellRegionParams.
    struct WellRegionParam {
        shared::Ptr<Polygon3> polygon;
        int regionNumber = 0;
        BaseVector<Index3> sectionCells;
        bool hasSectionCells = false;
    };

    MakePropertyStyle();
    MakePropertyStyle(const MakePropertyStyle& other);
    MakePropertyStyle& operator=(const MakePropertyStyle&) = delete;

    static shared::Ptr<MakePropertyStyle> create() { return shared::Ptr<MakePropertyStyle>(new MakePropertyStyle); }
    static shared::Ptr<MakePropertyStyle> duplicate(const Shared* object) {
        return shared::duplicateAs<MakePropertyStyle>(object);
    }
    Shared* duplicate() const override { return new MakePropertyStyle(*this); }

    void Serialize(CArchive& ar) override;
    void reset() override;
    void localReset();
    // Copies every setting (stored or not), deep-copying the user style; no run-time input, no placeholder.
    void copyFrom(const MakePropertyStyle& other);
    // Drops the placeholder and every run-time input.
    void resetRedundant() const;
    // Maps every UniqueTag setting; false, as every settings class answers, also when tags changed.
    bool applyUniqueTagMap(const UniqueTagMap& map) override;
    void clearVariableExpr() override;
    // One text per table entry (last first), then the thirteen workflow-variable values.
    bool getVariableExpr(StringVector& out) const override;

    static const char* getString(int method) { return PropertyMethods::getString(method); }
    static unsigned getPropertyMethod(const char* text) { return PropertyMethods::getPropertyMethod(text); }
    // Replaces the generic method "VALUE_GEOMETRICAL" of old projects by the one the property type asks for.
    void makeOldStyleConsistent(propEnums::PropertyType type) const;

    // Zone-and-segment table. Null (or nothing assigned) when the pair has no entry.
    SinglePropertyStyle* getSinglePropertyStyle(int zone, int segment);
    const SinglePropertyStyle* getSinglePropertyStyle(int zone, int segment) const;
    void setGridDividedValue(int zone, int segment, SinglePropertyStyle value);
    void setGridDividedSize(int largestSegment, int zones, bool equalSegments, bool equalZones, bool allSurfaces);

    // Trace polygons of the well list, in list order; false for no locator or no polygon.
    bool findWellIndexParams(const DataLocator* locator, PtrVector<Polygon3>& polygons) const;
    // Region parameters of the well name traces; false for no locator, no trace or no accepted well.
    bool findWellRegionParams(const DataLocator* locator, std::vector<WellRegionParam>& params) const;

    // Accessors.
    const shared::Ptr<Style>& getUserStyle() const { return userStyle_; }
    bool setUserStyle(const shared::Ptr<Style>& style);
    void setPlaceHolder(const shared::Ptr<Shared>& holder) const { placeHolder = holder; }
    const UniqueTag& getTemplateTag() const { return templateTag_; }
    bool setTemplateTag(const UniqueTag& v) { return assign(templateTag_, v); }
    const CString& getMethodId() const { return methodId_; }
    bool setMethodId(const CString& v) { return assign(methodId_, v); }
    bool useFilter() const { return useFilter_; }
    bool useFilter(bool v) { return assign(useFilter_, v); }
    int getZoneLevel() const { return zoneLevel_; }
    bool setZoneLevel(int v) { return assign(zoneLevel_, v); }
    compass::CellPlane getCellAnglePlane() const { return cellAnglePlane_; }
    bool setCellAnglePlane(compass::CellPlane v) { return assign(cellAnglePlane_, v); }
    AngleType getCellAngleType() const { return cellAngleType_; }
    bool setCellAngleType(AngleType v) { return assign(cellAngleType_, v); }
    bool useWholeCell() const { return useWholeCell_; }
    bool useWholeCell(bool v) { return assign(useWholeCell_, v); }
    bool useContact() const { return useContact_; }
    bool useContact(bool v) { return assign(useContact_, v); }
    const KidTag& getContactHierarchyTag() const { return contactHierarchyTag_; }
    bool setContactHierarchyTag(const KidTag& v) { return assign(contactHierarchyTag_, v); }
    geoEnums::HeightAlong getCellHeightAlong() const { return cellHeightAlong_; }
    bool setCellHeightAlong(geoEnums::HeightAlong v) { return assign(cellHeightAlong_, v); }
    DistanceType getDistanceType() const { return distanceType_; }
    bool setDistanceType(DistanceType v) { return assign(distanceType_, v); }
    const UniqueTag& getObjectUniqueTag() const { return objectTag_; }
    bool setObjectUniqueTag(const UniqueTag& v) { return assign(objectTag_, v); }
    DepthType getDepthType() const { return depthType_; }
    bool setDepthType(DepthType v) { return assign(depthType_, v); }
    bool useSimbox() const { return useSimbox_; }
    bool useSimbox(bool v) { return assign(useSimbox_, v); }
    bool isDepthPositive() const { return isDepthPositive_; }
    bool isDepthPositive(bool v) { return assign(isDepthPositive_, v); }
    const UniqueTag& getSeismicUniqueTag() const { return seismicTag_; }
    bool setSeismicUniqueTag(const UniqueTag& v) { return assign(seismicTag_, v); }
    const ResamplingStyle& getSeismicStyle() const { return seismicStyle_; }
    bool setSeismicStyle(const ResamplingStyle& v) { return assign(seismicStyle_, v); }
    const UniqueTag& getSeismicObjectUniqueTag() const { return seismicObjectTag_; }
    bool setSeismicObjectUniqueTag(const UniqueTag& v) { return assign(seismicObjectTag_, v); }
    AssignObjectType getObjectInsideType() const { return objectInsideType_; }
    bool setObjectInsideType(AssignObjectType v) { return assign(objectInsideType_, v); }
    AssignObjectType getObjectOutsideType() const { return objectOutsideType_; }
    bool setObjectOutsideType(AssignObjectType v) { return assign(objectOutsideType_, v); }
    bool isOpenObjectAllowed() const { return isOpenObjectAllowed_; }
    bool isOpenObjectAllowed(bool v) { return assign(isOpenObjectAllowed_, v); }
    int getNoZones() const { return noZones_; }
    bool setNoZones(int v) { return assign(noZones_, v); }
    int getNoSegments() const { return noSegments_; }
    bool setNoSegments(int v) { return assign(noSegments_, v); }
    int getSegmentsInTable() const { return segmentsInTable_; }
    bool setSegmentsInTable(int v) const { return assign(segmentsInTable_, v); }
    bool equalZones() const { return equalZones_; }
    bool equalZones(bool v) { return assign(equalZones_, v); }
    bool equalSegments() const { return equalSegments_; }
    bool equalSegments(bool v) { return assign(equalSegments_, v); }
    bool allSurfaces() const { return allSurfaces_; }
    bool allSurfaces(bool v) { return assign(allSurfaces_, v); }
    TableExpansion getTableExpansion() const { return tableExpansion_; }
    bool setTableExpansion(TableExpansion v) { return assign(tableExpansion_, v); }
    const UniqueTag& getTopSurfaceTag() const { return topSurfaceTag_; }
    bool setTopSurfaceTag(const UniqueTag& v) { return assign(topSurfaceTag_, v); }
    const UniqueTag& getBaseSurfaceTag() const { return baseSurfaceTag_; }
    bool setBaseSurfaceTag(const UniqueTag& v) { return assign(baseSurfaceTag_, v); }
    const UniqueTag& getBoundaryTag() const { return boundaryTag_; }
    bool setBoundaryTag(const UniqueTag& v) { return assign(boundaryTag_, v); }
    bool useFaciesCode() const { return useFaciesCode_; }
    bool useFaciesCode(bool v) { return assign(useFaciesCode_, v); }
    bool crossZones() const { return crossZones_; }
    bool crossZones(bool v) { return assign(crossZones_, v); }
    bool crossFaults() const { return crossFaults_; }
    bool crossFaults(bool v) { return assign(crossFaults_, v); }
    const KidTag& getPropertyTag() const { return propertyTag_; }
    bool setPropertyTag(const KidTag& v) { return assign(propertyTag_, v); }
    bool useNumberLimit() const { return useNumberLimit_; }
    bool useNumberLimit(bool v) { return assign(useNumberLimit_, v); }
    bool useSizeLimit() const { return useSizeLimit_; }
    bool useSizeLimit(bool v) { return assign(useSizeLimit_, v); }
    bool useSeeds() const { return useSeeds_; }
    bool useSeeds(bool v) { return assign(useSeeds_, v); }
    bool indexConnected() const { return indexConnected_; }
    bool indexConnected(bool v) { return assign(indexConnected_, v); }
    const UniqueTag& getSeedTag() const { return seedTag_; }
    bool setSeedTag(const UniqueTag& v) { return assign(seedTag_, v); }
    bool useVisibleWell() const { return useVisibleWell_; }
    bool useVisibleWell(bool v) { return assign(useVisibleWell_, v); }
    bool useCompletions() const { return useCompletions_; }
    bool useCompletions(bool v) { return assign(useCompletions_, v); }
    const TimeSpec& getCompletionTime() const { return completionTime_; }
    bool setCompletionTime(const TimeSpec& v) { return assign(completionTime_, v); }
    bool useVisibleOnly() const { return useVisibleOnly_; }
    bool useVisibleOnly(bool v) { return assign(useVisibleOnly_, v); }
    wellEnums::DepthType getDomainType() const { return domainType_; }
    bool setDomainType(wellEnums::DepthType v) const { return assign(domainType_, v); }
    const UniqueTagVector& getWellTags() const { return wellTags_; }
    bool setWellTags(const UniqueTagVector& v) const { return assign(wellTags_, v); }
    bool overlapTruncate() const { return overlapTruncate_; }
    bool overlapTruncate(bool v) { return assign(overlapTruncate_, v); }
    bool connectedSectionsOnly() const { return connectedSectionsOnly_; }
    bool connectedSectionsOnly(bool v) { return assign(connectedSectionsOnly_, v); }
    UniqueTag getPillarGridTag() const { return pillarGridTag_; }
    bool setPillarGridTag(UniqueTag v) { return assign(pillarGridTag_, v); }
    std::vector<WellNameTraceData> getWellNameTraces() const { return wellNameTraces_; }
    void setWellNameTraces(const std::vector<WellNameTraceData>& v) const { wellNameTraces_ = v; }
    bool mergeLaterals() const { return mergeLaterals_; }
    bool mergeLaterals(bool v) { return assign(mergeLaterals_, v); }
    unitsKit::DepthUnit getUnitXY() const { return unitXY_; }
    void setUnitXY(unitsKit::DepthUnit v) const { unitXY_ = v; }
    unitsKit::DepthUnit getUnitZ() const { return unitZ_; }
    void setUnitZ(unitsKit::DepthUnit v) const { unitZ_ = v; }
    unitsKit::DepthUnit getUnitH() const { return unitH_; }
    void setUnitH(unitsKit::DepthUnit v) const { unitH_ = v; }
    unitsKit::VolumeUnit getUnitV() const { return unitV_; }
    void setUnitV(unitsKit::VolumeUnit v) const { unitV_ = v; }

    // Run-time inputs (not owned, never stored or copied).
    const SeismicGrid* getSeismic() const { return seismic_; }
    void setSeismic(const SeismicGrid* v) const { seismic_ = v; }
    const Shape* getObject() const { return object_; }
    void setObject(const Shape* v) const { object_ = v; }
    const ContactGrid* getContact() const { return contact_; }
    void setContact(const ContactGrid* v) const { contact_ = v; }
    KidTag getContactKidTag() const { return contactKidTag_; }
    void setContactKidTag(KidTag v) const { contactKidTag_ = v; }
    const Surface* getTopSurface() const { return topSurface_; }
    void setTopSurface(const Surface* v) const { topSurface_ = v; }
    const Surface* getBaseSurface() const { return baseSurface_; }
    void setBaseSurface(const Surface* v) const { baseSurface_ = v; }
    const Polygons3* getBoundary() const { return boundary_; }
    void setBoundary(const Polygons3* v) const { boundary_ = v; }
    const Property* getProperty() const { return property_; }
    void setProperty(const Property* v) const { property_ = v; }

    // Members the host reaches directly.
    std::vector<SinglePropertyStyle> gridDividedValues;
    mutable shared::Ptr<Shared> placeHolder;
    Variable<float> minValue;
    Variable<float> maxValue;
    Variable<float> constantValue;
    Variable<float> meanValue;
    Variable<float> stdDevValue;
    Variable<double> contactValue;
    Variable<double> insideValue;
    Variable<double> outsideValue;
    // Steps of the inside-out lattice per cell axis (steps³ samples a cell). A count above MAX_INSIDE_OUT_STEPS
    // is kept as set or loaded; the calculator refuses it at its run.
    Variable<int> insideOutSteps;
    static constexpr int MAX_INSIDE_OUT_STEPS = 20;
    // "The inside-out step count <steps> is above <bound>, the largest taken".
    static CString insideOutStepsError(int steps);
    Variable<int> faciesCode;
    Variable<unsigned> numberLimit;
    Variable<double> sizeLimit;
    Variable<unsigned> regionDistance;

protected:
    ~MakePropertyStyle() override = default;

private:
    template <class T>
    static bool assign(T& member, const T& value) {
        if (member == value) return false;
        member = value;
        return true;
    }
    // The table index of (zone, segment), or -1 when the pair has no entry.
    int getGridDividedIndex(int zone, int segment) const;
    static CString getFromOldPropertyvalue(unsigned number);
    // Rebuilds the table from the bare values of versions 4 to 10.
    void convertOldValues(const DoubleVector& values);
    void serializeItem10(CArchive& ar, int version, Variable<double>& value);

    shared::Ptr<Style> userStyle_;
    UniqueTag templateTag_;
    mutable CString methodId_;
    bool useFilter_ = false;
    int zoneLevel_ = -1;
    compass::CellPlane cellAnglePlane_ = compass::PLANE_IJ;
    AngleType cellAngleType_ = ANGLE_MAX;
    bool useWholeCell_ = true;
    bool useContact_ = false;
    KidTag contactHierarchyTag_;
    geoEnums::HeightAlong cellHeightAlong_ = geoEnums::HEIGHT_ALONG_Z;
    mutable DistanceType distanceType_ = DISTANCE_TO_FAULTS;
    UniqueTag objectTag_;
    mutable DepthType depthType_ = DEPTH_CELL_CENTRE;
    mutable bool useSimbox_ = false;
    mutable bool isDepthPositive_ = true;
    UniqueTag seismicTag_;
    ResamplingStyle seismicStyle_;
    UniqueTag seismicObjectTag_;
    AssignObjectType objectInsideType_ = ASSIGN_VALUE;
    AssignObjectType objectOutsideType_ = ASSIGN_UNDEFINED;
    bool isOpenObjectAllowed_ = false;
    int noZones_ = UNDEF_INT;
    int noSegments_ = UNDEF_INT;
    mutable int segmentsInTable_ = UNDEF_INT;
    bool equalZones_ = true;
    bool equalSegments_ = true;
    bool allSurfaces_ = false;
    TableExpansion tableExpansion_ = EXPANSION_NONE;
    UniqueTag topSurfaceTag_;
    UniqueTag baseSurfaceTag_;
    UniqueTag boundaryTag_;
    bool useFaciesCode_ = false;
    bool crossZones_ = false;
    bool crossFaults_ = false;
    KidTag propertyTag_;
    bool useNumberLimit_ = false;
    bool useSizeLimit_ = false;
    bool useSeeds_ = false;
    bool indexConnected_ = true;
    UniqueTag seedTag_;
    bool useVisibleWell_ = false;
    bool useCompletions_ = false;
    TimeSpec completionTime_;
    bool useVisibleOnly_ = false;
    mutable wellEnums::DepthType domainType_ = wellEnums::DEPTH_TVD;
    mutable UniqueTagVector wellTags_;
    bool overlapTruncate_ = true;
    bool connectedSectionsOnly_ = false;
    UniqueTag pillarGridTag_;
    mutable std::vector<WellNameTraceData> wellNameTraces_;
    bool mergeLaterals_ = false;
    mutable unitsKit::DepthUnit unitXY_ = unitsKit::DEPTH_METER;
    mutable unitsKit::DepthUnit unitZ_ = unitsKit::DEPTH_METER;
    mutable unitsKit::DepthUnit unitH_ = unitsKit::DEPTH_METER;
    mutable unitsKit::VolumeUnit unitV_ = unitsKit::VOLUME_CUBIC_METER;

    mutable const SeismicGrid* seismic_ = nullptr;
    mutable const Shape* object_ = nullptr;
    mutable const ContactGrid* contact_ = nullptr;
    mutable KidTag contactKidTag_;
    mutable const Surface* topSurface_ = nullptr;
    mutable const Surface* baseSurface_ = nullptr;
    mutable const Polygons3* boundary_ = nullptr;
    mutable const Property* property_ = nullptr;
};

/*
 * Holds the settings of the make-property calculators and reads and writes them through archives.
 * localReset and copyFrom set and copy every setting field by field, so a new field needs a line
 * in each and in Serialize. The zone-and-segment table is addressed by getGridDividedIndex and
 * sized by setGridDividedSize, or by convertOldValues for old archives. Serialize reads items in a
 * fixed order gated by the stored version and converts older layouts along the way.
 * findWellIndexParams and findWellRegionParams resolve the stored well tags through a DataLocator
 * into trace polygons for the well calculators.
 */
#include "celloria/calculators/MakePropertyStyle.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/properties/CellValues.h"
#include "host/base/DataLocator.h"
#include "host/util/AllocationGuard.h"
#include "host/util/Messages.h"
#include "host/util/Str.h"
#include "host/util/UniqueTagMap.h"
#include "host/wells/WellTrace3.h"

IMPLEMENT_SERIAL(MakePropertyStyle, Storable, MakePropertyStyle::currentVersion)
CELLORIA_IDENTITY_ID(MakePropertyStyle, "MakePropertyStyle")

namespace {

// Smallest size of a stored zone-and-segment entry: version, value, empty text, flag.
constexpr uint64_t minEntryBytes = 10;

}  // namespace

// The constructor goes through localReset, so the defaults are set in one place.
MakePropertyStyle::MakePropertyStyle() { localReset(); }

// Style's copy constructor copies the base part, and copyFrom then copies this class's fields.
MakePropertyStyle::MakePropertyStyle(const MakePropertyStyle& other) : Style(other) { copyFrom(other); }

// The base is cleared first, then this class's own fields.
void MakePropertyStyle::reset() {
    Style::reset();
    localReset();
}

void MakePropertyStyle::localReset() {
    // An existing user style is reset in place rather than released, so every holder of the same
    // shared pointer sees the reset.
    if (userStyle_) userStyle_->reset();
    gridDividedValues.clear();
    templateTag_ = UniqueTag();
    methodId_ = PropertyMethods::getString(PropertyMethods::VALUE_CONSTANT);
    useFilter_ = false;
    minValue = Variable<float>(0.0f);
    maxValue = Variable<float>(1.0f);
    constantValue = Variable<float>(0.0f);
    meanValue = Variable<float>(0.0f);
    stdDevValue = Variable<float>(1.0f);
    zoneLevel_ = -1;
    cellAnglePlane_ = compass::PLANE_IJ;
    cellAngleType_ = ANGLE_MAX;
    contactValue = Variable<double>(-1000.0);
    useWholeCell_ = true;
    useContact_ = false;
    contactHierarchyTag_ = KidTag();
    cellHeightAlong_ = geoEnums::HEIGHT_ALONG_Z;
    distanceType_ = DISTANCE_TO_FAULTS;
    objectTag_ = UniqueTag();
    depthType_ = DEPTH_CELL_CENTRE;
    useSimbox_ = false;
    isDepthPositive_ = true;
    seismicTag_ = UniqueTag();
    seismicStyle_.reset();
    seismicObjectTag_ = UniqueTag();
    objectInsideType_ = ASSIGN_VALUE;
    objectOutsideType_ = ASSIGN_UNDEFINED;
    isOpenObjectAllowed_ = false;
    insideValue = Variable<double>(1.0);
    outsideValue = Variable<double>(0.0);
    noZones_ = UNDEF_INT;
    noSegments_ = UNDEF_INT;
    segmentsInTable_ = UNDEF_INT;
    equalZones_ = true;
    equalSegments_ = true;
    allSurfaces_ = false;
    tableExpansion_ = EXPANSION_NONE;
    insideOutSteps = Variable<int>(1);
    topSurfaceTag_ = UniqueTag();
    baseSurfaceTag_ = UniqueTag();
    boundaryTag_ = UniqueTag();
    faciesCode = Variable<int>(1);
    useFaciesCode_ = false;
    crossZones_ = false;
    crossFaults_ = false;
    propertyTag_ = KidTag();
    useNumberLimit_ = false;
    useSizeLimit_ = false;
    numberLimit = Variable<unsigned>(10u);
    sizeLimit = Variable<double>(1.0e7);
    useSeeds_ = false;
    indexConnected_ = true;
    seedTag_ = UniqueTag();
    useVisibleWell_ = false;
    useCompletions_ = false;
    // The completion time defaults to the day of the reset, so it differs between resets made on
    // different days.
    completionTime_ = Time::today();
    useVisibleOnly_ = false;
    domainType_ = wellEnums::DEPTH_TVD;
    wellTags_.clear();
    overlapTruncate_ = true;
    connectedSectionsOnly_ = false;
    regionDistance = Variable<unsigned>(0u);
    pillarGridTag_ = UniqueTag();
    wellNameTraces_.clear();
    mergeLaterals_ = false;
    unitXY_ = unitZ_ = unitH_ = unitsKit::DEPTH_METER;
    unitV_ = unitsKit::VOLUME_CUBIC_METER;
}

void MakePropertyStyle::copyFrom(const MakePropertyStyle& o) {
    // A self-copy returns at once, before the user style would be rebuilt from itself.
    if (&o == this) return;
    // The user style is taken from shared::duplicateAs of the other's style, not by assigning the
    // other's pointer as the remaining fields are.
    userStyle_ = shared::duplicateAs<Style>(o.userStyle_.get());
    gridDividedValues = o.gridDividedValues;
    templateTag_ = o.templateTag_;
    methodId_ = o.methodId_;
    useFilter_ = o.useFilter_;
    minValue = o.minValue;
    maxValue = o.maxValue;
    constantValue = o.constantValue;
    meanValue = o.meanValue;
    stdDevValue = o.stdDevValue;
    zoneLevel_ = o.zoneLevel_;
    cellAnglePlane_ = o.cellAnglePlane_;
    cellAngleType_ = o.cellAngleType_;
    contactValue = o.contactValue;
    useWholeCell_ = o.useWholeCell_;
    useContact_ = o.useContact_;
    contactHierarchyTag_ = o.contactHierarchyTag_;
    cellHeightAlong_ = o.cellHeightAlong_;
    distanceType_ = o.distanceType_;
    objectTag_ = o.objectTag_;
    depthType_ = o.depthType_;
    useSimbox_ = o.useSimbox_;
    isDepthPositive_ = o.isDepthPositive_;
    seismicTag_ = o.seismicTag_;
    seismicStyle_ = o.seismicStyle_;
    seismicObjectTag_ = o.seismicObjectTag_;
    objectInsideType_ = o.objectInsideType_;
    objectOutsideType_ = o.objectOutsideType_;
    isOpenObjectAllowed_ = o.isOpenObjectAllowed_;
    insideValue = o.insideValue;
    outsideValue = o.outsideValue;
    noZones_ = o.noZones_;
    noSegments_ = o.noSegments_;
    segmentsInTable_ = o.segmentsInTable_;
    equalZones_ = o.equalZones_;
    equalSegments_ = o.equalSegments_;
    allSurfaces_ = o.allSurfaces_;
    tableExpansion_ = o.tableExpansion_;
    insideOutSteps = o.insideOutSteps;
    topSurfaceTag_ = o.topSurfaceTag_;
    baseSurfaceTag_ = o.baseSurfaceTag_;
    boundaryTag_ = o.boundaryTag_;
    faciesCode = o.faciesCode;
    useFaciesCode_ = o.useFaciesCode_;
    crossZones_ = o.crossZones_;
    crossFaults_ = o.crossFaults_;
    propertyTag_ = o.propertyTag_;
    useNumberLimit_ = o.useNumberLimit_;
    useSizeLimit_ = o.useSizeLimit_;
    numberLimit = o.numberLimit;
    sizeLimit = o.sizeLimit;
    useSeeds_ = o.useSeeds_;
    indexConnected_ = o.indexConnected_;
    seedTag_ = o.seedTag_;
    useVisibleWell_ = o.useVisibleWell_;
    useCompletions_ = o.useCompletions_;
    completionTime_ = o.completionTime_;
    useVisibleOnly_ = o.useVisibleOnly_;
    domainType_ = o.domainType_;
    wellTags_ = o.wellTags_;
    overlapTruncate_ = o.overlapTruncate_;
    connectedSectionsOnly_ = o.connectedSectionsOnly_;
    regionDistance = o.regionDistance;
    pillarGridTag_ = o.pillarGridTag_;
    wellNameTraces_ = o.wellNameTraces_;
    mergeLaterals_ = o.mergeLaterals_;
    unitXY_ = o.unitXY_;
    unitZ_ = o.unitZ_;
    unitH_ = o.unitH_;
    unitV_ = o.unitV_;
}

// Clears the object pointers held beside the tags; the tags themselves are kept. It is const, so
// only those pointers can change here.
void MakePropertyStyle::resetRedundant() const {
    placeHolder = nullptr;
    seismic_ = nullptr;
    object_ = nullptr;
    contact_ = nullptr;
    contactKidTag_ = KidTag();
    topSurface_ = nullptr;
    baseSurface_ = nullptr;
    boundary_ = nullptr;
    property_ = nullptr;
}

// Returns whether the pointer changed; setting the same style again returns false.
bool MakePropertyStyle::setUserStyle(const shared::Ptr<Style>& style) {
    if (userStyle_ == style) return false;
    userStyle_ = style;
    return true;
}

// Remaps each stored unique tag through the map, including those in the table entries and the well
// tag list. The result is always false.
bool MakePropertyStyle::applyUniqueTagMap(const UniqueTagMap& map) {
    Style::applyUniqueTagMap(map);
    for (auto it = gridDividedValues.rbegin(); it != gridDividedValues.rend(); ++it) it->applyUniqueTagMap(map);
    for (UniqueTag* tag : {&templateTag_, &seismicTag_, &objectTag_, &seismicObjectTag_, &topSurfaceTag_,
                           &baseSurfaceTag_, &boundaryTag_, &seedTag_})
        map.apply(*tag);
    map.apply(wellTags_);
    return false;
}

// Clears the expression of every Variable setting, starting with the table entries.
void MakePropertyStyle::clearVariableExpr() {
    Style::clearVariableExpr();
    for (auto it = gridDividedValues.rbegin(); it != gridDividedValues.rend(); ++it) it->clearVariableExpr();
    minValue.clearExpr();
    maxValue.clearExpr();
    constantValue.clearExpr();
    meanValue.clearExpr();
    stdDevValue.clearExpr();
    contactValue.clearExpr();
    insideValue.clearExpr();
    outsideValue.clearExpr();
    insideOutSteps.clearExpr();
    faciesCode.clearExpr();
    numberLimit.clearExpr();
    sizeLimit.clearExpr();
    regionDistance.clearExpr();
}

// Appends the table entries' expressions first, then the thirteen setting strings in a fixed
// order, one string per Variable whatever it holds. The result is always true.
bool MakePropertyStyle::getVariableExpr(StringVector& out) const {
    for (auto it = gridDividedValues.rbegin(); it != gridDividedValues.rend(); ++it) it->getVariableExpr(out);
    for (const CString& text :
         {minValue.getString(), maxValue.getString(), constantValue.getString(), meanValue.getString(),
          stdDevValue.getString(), contactValue.getString(), insideValue.getString(), outsideValue.getString(),
          insideOutSteps.getString(), faciesCode.getString(), numberLimit.getString(), sizeLimit.getString(),
          regionDistance.getString()})
        out.push_back(text);
    return true;
}

// Maps the method number of archives before version 17 to a method name. 0 gives
// VALUE_GEOMETRICAL, and n from 1 up to VALUE_WELL_INDEX + 1 gives the method with enum value n -
// 1, so 1 gives the method numbered 0. Anything larger gives UNDEF.
CString MakePropertyStyle::getFromOldPropertyvalue(unsigned number) {
    if (number == 0) return "VALUE_GEOMETRICAL";
    if (number <= PropertyMethods::VALUE_WELL_INDEX + 1u) return PropertyMethods::getString(int(number) - 1);
    return "UNDEF";
}

// A VALUE_GEOMETRICAL method is replaced by the specific method the property type implies; depth
// also sets cell-centre depth, no simbox and non-positive depth. Other methods and types are left
// alone. The function is const, so the fields it changes are written through a const object.
void MakePropertyStyle::makeOldStyleConsistent(propEnums::PropertyType type) const {
    if (!str::isEqual(methodId_, "VALUE_GEOMETRICAL", true)) return;
    switch (type) {
    case propEnums::PROP_BULK_VOLUME: methodId_ = "VALUE_VOLUME"; break;
    case propEnums::PROP_DEPTH:
        methodId_ = "VALUE_DEPTH";
        depthType_ = DEPTH_CELL_CENTRE;
        useSimbox_ = false;
        isDepthPositive_ = false;
        break;
    case propEnums::PROP_CELL_HEIGHT: methodId_ = "VALUE_CELL_HEIGHT"; break;
    case propEnums::PROP_HEIGHT_ABOVE_CONTACT: methodId_ = "VALUE_ABOVE_CONTACT"; break;
    case propEnums::PROP_CELL_ANGLE: methodId_ = "VALUE_CELL_ANGLE"; break;
    case propEnums::PROP_DISTANCE:
        methodId_ = "VALUE_DISTANCE_TO_OBJECT";
        distanceType_ = DISTANCE_TO_FAULTS;
        break;
    case propEnums::PROP_INSIDE_OUT: methodId_ = "VALUE_INSIDE_OUT"; break;
    default: break;
    }
}

// Turns a zone and a segment into a table position. It gives -1 when the table has no size, or for
// a segment above 0 in a zones-only table. Equal segments (unless all segments are expanded) and
// equal zones collapse to 0. Example: with 4 segments per zone, zone 2 and segment 1 give 1 + 4 x
// 2 = 9. Without a segment width the zone alone is the position.
int MakePropertyStyle::getGridDividedIndex(int zone, int segment) const {
    if (noZones_ == UNDEF_INT || noSegments_ == UNDEF_INT) return -1;
    if (tableExpansion_ == EXPANSION_ZONES_ONLY && segment > 0) return -1;
    if (equalSegments_ && tableExpansion_ != EXPANSION_ALL_SEGMENTS) segment = 0;
    if (equalZones_) zone = 0;
    if (segmentsInTable_ == UNDEF_INT) return zone;
    const int64_t index = int64_t(segment) + int64_t(segmentsInTable_) * int64_t(zone);
    // The sum is formed in 64 bits so it cannot wrap before the range test, which also gives -1
    // for a negative result.
    return index < 0 || index >= INT32_MAX ? -1 : static_cast<int>(index);
}

SinglePropertyStyle* MakePropertyStyle::getSinglePropertyStyle(int zone, int segment) {
    const int index = getGridDividedIndex(zone, segment);
    // Both -1 and a position past the end of the table give null.
    if (index < 0 || static_cast<size_t>(index) >= gridDividedValues.size()) return nullptr;
    return &gridDividedValues[static_cast<size_t>(index)];
}

const SinglePropertyStyle* MakePropertyStyle::getSinglePropertyStyle(int zone, int segment) const {
    // The const form reuses the non-const lookup and only reads through it.
    return const_cast<MakePropertyStyle*>(this)->getSinglePropertyStyle(zone, segment);
}

void MakePropertyStyle::setGridDividedValue(int zone, int segment, SinglePropertyStyle value) {
    // A pair with no table entry is ignored and nothing is written.
    if (SinglePropertyStyle* entry = getSinglePropertyStyle(zone, segment)) *entry = value;
}

// Stores the table's shape and sizes the table to hold its last pair, zones - 1 with the largest
// segment. Example: 3 zones, largest segment 3 and unequal segments give 4 per zone, last position
// 3 + 4 x 2 = 11, so 12 entries.
void MakePropertyStyle::setGridDividedSize(int largestSegment, int zones, bool equalSegments, bool equalZones,
                                           bool allSurfaces) {
    equalSegments_ = equalSegments;
    equalZones_ = equalZones;
    allSurfaces_ = allSurfaces;
    noZones_ = zones;
    // An undefined largest segment leaves the segment count undefined. getGridDividedIndex then
    // returns -1 and the table keeps its size.
    noSegments_ = largestSegment == UNDEF_INT ? UNDEF_INT : largestSegment + 1;
    segmentsInTable_ = equalSegments ? 1 : noSegments_;
    const int index = getGridDividedIndex(zones - 1, largestSegment);
    if (index >= 0) sys::guardedAllocation([&] { gridDividedValues.resize(static_cast<size_t>(index) + 1); });
}

// Builds one table entry per bare value from versions 4 to 10, in storage order. It needs the
// counts and equal flags set first.
void MakePropertyStyle::convertOldValues(const DoubleVector& values) {
    gridDividedValues.clear();
    const int zoneCount = equalZones_ ? 1 : noZones_;
    const int segmentCount = equalSegments_ ? 1 : noSegments_;
    // An undefined or non-positive count leaves the table empty.
    if (zoneCount <= 0 || segmentCount <= 0 || zoneCount == UNDEF_INT || segmentCount == UNDEF_INT) return;
    // One entry per stored value, zone-major, never more than the table's pairs.
    const uint64_t pairs = uint64_t(zoneCount) * uint64_t(segmentCount);
    // For example, 3 zones by 2 segments give 6 pairs, so 4 stored values give 4 entries and 9
    // stored values give 6.
    const size_t count = static_cast<size_t>(std::min<uint64_t>(pairs, values.size()));
    sys::guardedAllocation([&] { gridDividedValues.resize(count); });
    for (size_t n = 0; n < count; ++n) gridDividedValues[n].getPropVariable().set(toFloatOrUndef(values[n]));
}

// Reads or writes item 10's inside or outside value. Every write, and every read from version 20
// on, uses the current layout. Versions 11 to 19 stored an unsigned Variable, whose undefined
// value becomes UNDEF_DOUBLE and whose expression is kept. Older archives hold the bare value with
// no expression.
void MakePropertyStyle::serializeItem10(CArchive& ar, int version, Variable<double>& value) {
    if (version >= 20 || ar.IsStoring()) {
        value.serialize(ar, true);
    } else if (version >= 11) {
        Variable<unsigned> old;
        old.serialize(ar, true);
        const unsigned v = old.get();
        value.set(v == static_cast<unsigned>(UNDEF_INT) ? UNDEF_DOUBLE : double(v));
        value.setExpr(old.getExpr());
    } else {
        value.serialize(ar, false);
        value.setExpr(CString());
    }
}

// Items are read or written in one fixed order, each gated by the version. A new item must go
// after the existing ones behind a new version, or older archives would be read out of step.
void MakePropertyStyle::Serialize(CArchive& ar) {
    const int version = Storable::serializeVersion(ar, currentVersion);
    Style::Serialize(ar);
    const bool storing = ar.IsStoring();

    // 2. The zone-and-segment table (versions 4 to 10: bare values, converted after item 8).
    DoubleVector oldValues;
    if (version >= 11) {
        if (storing) {
            // A table larger than an int32 count can hold throws an archive exception rather than
            // writing a cut count.
            if (gridDividedValues.size() > static_cast<size_t>(INT32_MAX))
                AfxThrowArchiveException(CArchiveException::genericException, ar.fileName());
            ar << static_cast<int32_t>(gridDividedValues.size());
            for (SinglePropertyStyle& entry : gridDividedValues) entry.serialize(ar);
        } else {
            // The count is read through readCheckedCount with the smallest entry size, before any
            // memory is allocated.
            const int32_t count = readCheckedCount(ar, false, minEntryBytes);
            // Entries load into a separate vector and replace the table only once all have been
            // read, so a read that throws leaves the table as it was.
            std::vector<SinglePropertyStyle> loaded;
            sys::guardedAllocation([&] { loaded.resize(static_cast<size_t>(count)); });
            for (SinglePropertyStyle& entry : loaded) entry.serialize(ar);
            gridDividedValues = std::move(loaded);
        }
    } else if (version >= 4) {
        // Old tables are bare doubles; they wait in oldValues because the counts needed to place
        // them are read later.
        const int32_t count = readCheckedCount(ar, true, sizeof(double));
        sys::guardedAllocation([&] { oldValues.resize(static_cast<size_t>(count)); });
        for (double& v : oldValues) ar >> v;
    }

    // 3. The method and the user style.
    if (version >= 17) {
        // From version 17 the method is stored as a name and the user style as an object. A loaded
        // object that is not a Style leaves no user style.
        CString method = methodId_;
        if (storing) {
            ar << method;
            ar.WriteObject(static_cast<const CObject*>(userStyle_.get()));
        } else {
            ar >> method;
            methodId_ = method;
            shared::Ptr<Storable> object = Storable::load(ar);
            userStyle_ = object && object->isA(Style::ID) ? dynamic_cast<Style*>(object.get()) : nullptr;
        }
    } else {
        // Before version 17 the method was a number, mapped by getFromOldPropertyvalue.
        uint32_t number = 0;
        ar >> number;
        methodId_ = getFromOldPropertyvalue(number);
    }

    // 4-5.
    const bool records = version >= 11;
    minValue.serialize(ar, records);
    maxValue.serialize(ar, records);
    meanValue.serialize(ar, records);
    stdDevValue.serialize(ar, records);
    contactValue.serialize(ar, records);
    constantValue.serialize(ar, records);
    if (version >= 11) {
        serializeTag(ar, topSurfaceTag_);
        serializeTag(ar, baseSurfaceTag_);
        serializeTag(ar, boundaryTag_);
    }
    // 6-8.
    if (version >= 1) serializeValue(ar, zoneLevel_);
    if (version >= 2) {
        serializeEnum(ar, cellAnglePlane_);
        serializeEnum(ar, cellAngleType_);
    }
    if (version >= 3) {
        serializeValue(ar, useFilter_);
        serializeTag(ar, seismicTag_);
    }
    // Versions 3 and 4 hold a seismic number whose value becomes the method of seismicStyle_.
    // Version 4 also holds two more numbers, which are read and discarded.
    if (version == 3 || version == 4) {
        int32_t first = 0;
        ar >> first;
        seismicStyle_.setMethod(first);
        if (version == 4) {
            int32_t dropped = 0;
            ar >> dropped >> dropped;
        }
    }
    if (version >= 4) {
        serializeValue(ar, noZones_);
        serializeValue(ar, noSegments_);
        serializeValue(ar, equalZones_);
        serializeValue(ar, equalSegments_);
        // The conversion runs here because it needs noZones_, noSegments_ and the equal flags just
        // read.
        if (version <= 10) convertOldValues(oldValues);
    }
    // 9.
    if (version >= 5) {
        serializeValue(ar, useWholeCell_);
        serializeTag(ar, templateTag_);
        serializeTag(ar, seismicStyle_);
        serializeValue(ar, useContact_);
        serializeTag(ar, contactHierarchyTag_);
        serializeEnum(ar, distanceType_);
        serializeTag(ar, objectTag_);
        serializeEnum(ar, depthType_);
        serializeValue(ar, useSimbox_);
        serializeValue(ar, isDepthPositive_);
    }
    // 10.
    if (version >= 8) {
        serializeTag(ar, seismicObjectTag_);
        serializeEnum(ar, objectInsideType_);
        serializeItem10(ar, version, insideValue);
        serializeEnum(ar, objectOutsideType_);
        serializeItem10(ar, version, outsideValue);
        serializeValue(ar, isOpenObjectAllowed_);
    }
    // 11-14.
    if (version >= 9) {
        // A count beyond MAX_INSIDE_OUT_STEPS loads as stored: the calculator refuses it at its run.
        insideOutSteps.serialize(ar, records);
    }
    if (version >= 10) serializeEnum(ar, cellHeightAlong_);
    if (version >= 12) serializeValue(ar, allSurfaces_);
    if (version >= 13) {
        faciesCode.serialize(ar, true);
        serializeValue(ar, useFaciesCode_);
        serializeValue(ar, crossZones_);
        serializeTag(ar, propertyTag_);
    }
    // 15.
    if (version >= 14) {
        serializeValue(ar, useVisibleOnly_);
        serializeEnum(ar, domainType_);
        if (storing)
            ar << wellTags_;
        else
            ar >> wellTags_;
        serializeValue(ar, crossFaults_);
        serializeValue(ar, useSeeds_);
        serializeValue(ar, indexConnected_);
        serializeValue(ar, useCompletions_);
        serializeTag(ar, seedTag_);
        serializeValue(ar, useVisibleWell_);
        serializeTag(ar, completionTime_);
    }
    // 16-19.
    if (version >= 15) {
        serializeValue(ar, useNumberLimit_);
        serializeValue(ar, useSizeLimit_);
        numberLimit.serialize(ar, true);
    }
    // Version 15 ends with an int Variable that is read and discarded. Reading stops there, so
    // sizeLimit and the later items keep their current values.
    if (version == 15) {
        Variable<int> dropped;
        dropped.serialize(ar, true);
        return;
    }
    if (version >= 16) sizeLimit.serialize(ar, true);
    if (version >= 18) {
        serializeValue(ar, overlapTruncate_);
        serializeValue(ar, connectedSectionsOnly_);
        regionDistance.serialize(ar, true);
    }
    if (version >= 19) serializeValue(ar, mergeLaterals_);
}

// Builds the error text that names the refused count and MAX_INSIDE_OUT_STEPS.
CString MakePropertyStyle::insideOutStepsError(int steps) {
    return "The inside-out step count " + str::get(steps) + " is above " + str::get(MAX_INSIDE_OUT_STEPS) +
           ", the largest taken";
}

namespace {

// The trace of a tag when it is a WellTrace3 in the project that the host shows (or any, without the
// visibility test), as its polygon.
shared::Ptr<Polygon3> tracePolygon(const DataLocator& locator, const UniqueTag& tag, bool visibleOnly,
                                   wellEnums::DepthType domain) {
    if (!tag.isDef()) return {};
    const WellTrace3* trace = WellTrace3::narrow(static_cast<const Identifyable*>(locator.find(tag)));
    if (!trace || !trace->getHostObject()) return {};
    if (visibleOnly && !trace->getHostObject()->isVisible()) return {};
    // The polygon is made in the settings' depth domain; an empty polygon counts as no trace.
    shared::Ptr<Polygon3> polygon = trace->createPolygon(domain, true, nullptr);
    if (!polygon || polygon->getSize() == 0) return {};
    return polygon;
}

}  // namespace

// Appends the trace polygon of each well tag that tracePolygon accepts and skips the rest. It
// returns true when the vector then holds any polygon, counting entries already there. A null
// locator gives false with nothing added.
bool MakePropertyStyle::findWellIndexParams(const DataLocator* locator, PtrVector<Polygon3>& polygons) const {
    if (!locator) return false;
    for (const UniqueTag& tag : wellTags_)
        if (shared::Ptr<Polygon3> polygon = tracePolygon(*locator, tag, useVisibleOnly_, domainType_))
            polygons.push_back(polygon.get());
    return !polygons.empty();
}

// Adds one parameter per accepted trace, numbering regions 1, 2 and so on in trace order. A
// skipped trace takes no number, so traces A, missing B and C give 1 and 2. A null locator or an
// empty trace list gives false.
bool MakePropertyStyle::findWellRegionParams(const DataLocator* locator, std::vector<WellRegionParam>& params) const {
    if (!locator || wellNameTraces_.empty()) return false;
    std::vector<const WellNameTraceData*> accepted;
    int counter = 1;
    for (const WellNameTraceData& data : wellNameTraces_) {
        shared::Ptr<Polygon3> polygon = tracePolygon(*locator, data.traceTag, useVisibleOnly_, domainType_);
        if (!polygon) continue;
        WellRegionParam param;
        param.polygon = polygon;
        param.regionNumber = counter++;
        param.sectionCells = data.sectionCells;
        param.hasSectionCells = data.hasSectionCells;
        params.push_back(std::move(param));
        accepted.push_back(&data);
    }
    // first is the position of the first entry added here, so entries already in params are not
    // renumbered.
    const size_t first = params.size() - accepted.size();
    // With mergeLaterals_, a trace whose branch tag names another accepted trace takes that
    // trace's number. This runs in list order, so a parent renumbered earlier in the loop passes
    // its new number on.
    if (mergeLaterals_) {
        for (size_t a = 0; a < accepted.size(); ++a) {
            if (!accepted[a]->branchTag.isDef()) continue;
            for (size_t j = 0; j < accepted.size(); ++j) {
                // The first matching trace in the list supplies the number.
                if (accepted[j]->traceTag == accepted[a]->branchTag) {
                    params[first + a].regionNumber = params[first + j].regionNumber;
                    break;
                }
            }
        }
    }
    return !params.empty();
}

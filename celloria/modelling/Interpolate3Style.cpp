/*
 * Holds the 3D modelling settings of one zone or facies. These are the method's sub-records, a
 * list of truncated Gaussian facies, body styles, and two child lists, one by hierarchy code and
 * one by facies code; only facies children point back to their zone. Copies go through copyFields,
 * and through withSource when source and target share a tree, while interactive copies keep the
 * target's identity and data statistics. Serialize reads archive versions 0 and 1 through
 * loadOldVersion and drops the old fixed-size records; moveOldVersion must follow a load. Zone
 * indexes, the truncated Gaussian code, the data-analysis style and the sub-records' links are
 * run-time state, never archived and cleared by resetRedundant.
 */
#include "celloria/modelling/Interpolate3Style.h"

#include "host/geometry/Interpolator2.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"
#include "celloria/dataanalysis/StyleTree.h"
#include "celloria/dataanalysis/DanZoneStyle.h"
#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/modelling/DsStatistics.h"
#include "celloria/properties/IntProperty.h"
#include "celloria/properties/PropertyFilter.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Polygon3.h"
#include "host/util/AllocationGuard.h"

#include <functional>
#include <utility>

IMPLEMENT_SERIAL(Interpolate3Style, Storable, 1)
CELLORIA_IDENTITY_ID(Interpolate3Style, "Interpolate3Style")

namespace {

// Reads and drops `bytes` bytes.
void skipBytes(CArchive& ar, int bytes) {
    // Reads in pieces of at most 64 bytes, so 100 bytes go as 64 then 36; zero or a negative count
    // reads nothing.
    unsigned char buffer[64];
    while (bytes > 0) {
        const int piece = bytes < 64 ? bytes : 64;
        sys::serializeBuffer(ar, buffer, piece);
        bytes -= piece;
    }
}

// The fixed-buffer record of archives up to version 3: read and dropped.
void skipLegacyRecord(CArchive& ar) {
    // A version 0 record starts with a whole Style, which is read and dropped; version 1 has none,
    // and a newer version throws.
    if (serializeVersionChecked(ar, 1) == 0) {
        const shared::Ptr<Style> style(new Style());
        style->Serialize(ar);
    }
    // These take 101 bytes, then 15 blocks of 24 (360), then 17 bytes, two UniqueTags and 76
    // bytes: 554 fixed bytes besides the tags.
    for (int bytes : {5, 20, 40, 4, 32}) skipBytes(ar, bytes);
    for (int i = 0; i < 12 + 3; ++i) skipBytes(ar, 24);
    skipBytes(ar, 1 + 3 * 4 + 4);
    UniqueTag tag;
    ar >> tag;
    ar >> tag;
    skipBytes(ar, 2 * 4 + 7 * 8 + 3 * 4);
}

// Every truncated Gaussian facies record takes at least its version, code and two distances.
constexpr uint64_t minTgsimFaciesBytes = 4 + 4 + 8 + 8;

// A facies whose fraction comes from data (cells or log samples) but has none there turns manual.
void makeManualWithoutData(DsFraction::FractionType type, int code, bool manual, const DsStatistics& statistics,
                           const std::function<void()>& setManual) {
    // Only a facies that is not manual and whose fraction type reads cells or log samples can
    // change.
    if (manual || (type != DsFraction::FROM_CELLS && type != DsFraction::FROM_LOG_SAMPLES)) return;
    const DoubleVector& fractions =
        type == DsFraction::FROM_CELLS ? statistics.getCellFractions() : statistics.getLogFractions();
    // Example: code 2 with cell fractions {0.4, 0.6} is out of range, and code 1 with {0.4, 0.0}
    // has no data there; both turn manual.
    if (code < 0 || code >= static_cast<int>(fractions.size()) || fractions[static_cast<size_t>(code)] <= 0.0)
        setManual();
}

}  // namespace

// localReset also clears the run-time state through resetRedundant.
Interpolate3Style::Interpolate3Style() { localReset(); }

Interpolate3Style::Interpolate3Style(const Interpolate3Style& other) : InterpolateStyle(other) {
    // A new style lies in no tree, so the other's children can be copied as they are.
    copyFields(other, true);
}

Interpolate3Style::~Interpolate3Style() {
    // Each facies child that still points here loses its back link, so a child that outlives this
    // zone cannot reach it through isFaciesStyle or getZoneStyle.
    for (int i = 0; i < faciesStyles_.size(); ++i) {
        Interpolate3Style* child = faciesStyles_.getAt(i);
        if (child && child->parentZoneStyle_ == this) child->parentZoneStyle_ = nullptr;
    }
}

shared::Ptr<Interpolate3Style> Interpolate3Style::create() {
    return shared::Ptr<Interpolate3Style>(new Interpolate3Style());
}

shared::Ptr<Interpolate3Style> Interpolate3Style::duplicate(const Shared* object) {
    return shared::duplicateAs<Interpolate3Style>(object);
}

void Interpolate3Style::localReset() {
    // Resets only this class's fields; reset runs the base class first. The smoothing distances
    // default to 3 (IJ) and 2 (K), and the importance to 5.0.
    bodyStyles_.clear();
    hierarchyStyles_.clear();
    faciesStyles_.clear();
    facies_ = DsFacies();
    trend_ = DsTrend();
    assign_ = DsAssign();
    user_ = DsUser();
    object_ = DsObject();
    kriging_ = DsKriging();
    expert_ = DsExpert();
    fraction_ = DsFraction();
    tgsimGeometry_ = DsTgsimGeometry();
    mpFacies_ = DsMPFacies();
    tgsimFacies_.clear();
    setMethod(geoEnums::INTERP_NOT_CHOSEN);
    uiActiveTab_ = 0;
    uiActiveIndex_ = 0;
    doCalculate_ = false;
    makeLog_ = true;
    hierarchyTag_ = KidTag::undef();
    faciesCode_ = UNDEF_INT;
    separate_ = true;
    useMedianIK_ = false;
    doNotTransform_ = false;
    smooth_ = false;
    smoothIJDistance_ = Variable<int>(3);
    smoothKDistance_ = Variable<int>(2);
    smoothUpscaledImportance_ = Variable<double>(5.0);
    horizontal_ = false;
    estimation_.localReset();
    resetRedundant();
}

void Interpolate3Style::reset() {
    InterpolateStyle::reset();
    localReset();
}

void Interpolate3Style::resetRedundant() const {
    // The children come first, then this style's own run-time state; both child lists are walked.
    hierarchyStyles_.resetRedundant();
    faciesStyles_.resetRedundant();
    resetOwnRedundant();
}

void Interpolate3Style::resetOwnRedundant() const {
    // Clears the bodies', the sub-records' and this style's own run-time fields but leaves the
    // child lists alone, which copyFields relies on right after copying children.
    for (const FaciesBodyStyle* body : bodyStyles_)
        if (body) body->resetRedundant();
    facies_.resetRedundant();
    trend_.resetRedundant();
    assign_.resetRedundant();
    user_.resetRedundant();
    object_.resetRedundant();
    kriging_.resetRedundant();
    tgsimGeometry_.resetRedundant();
    estimation_.resetRedundant();
    tgsimFaciesCode_ = UNDEF_INT;
    uiTopZoneIndex_ = UNDEF_INT;
    uiBaseZoneIndex_ = UNDEF_INT;
    danStyle_ = nullptr;
}

void Interpolate3Style::resetDefaults(bool indicator, bool asFacies, bool keepLimits) const {
    (void)asFacies;
    // Choosing defaults is part of the settings' housekeeping, which the host runs on const settings.
    Interpolate3Style& self = const_cast<Interpolate3Style&>(*this);
    // Defaults are chosen only while no method is set; a style that has a method keeps its
    // settings, but its children are still visited.
    if (getMethod() == geoEnums::INTERP_NOT_CHOSEN) {
        if (indicator) {
            // Indicator data get the SISIM method with horizontal ranges of 1000; the vertical
            // range keeps its value.
            Vertex3 range = getVariogram().getRange();
            range.x = 1000.0;
            range.y = 1000.0;
            self.getVariogram().setRange(range);
            self.setMethod(geoEnums::INTERP_SISIM);
        } else {
            self.setMethod(geoEnums::INTERP_SGSIM);
            // With keepLimits the absolute limits stay as they were; otherwise both are switched
            // on at -5 and 5 with empty expressions.
            if (!keepLimits) {
                self.useAbsoluteMinimum(true);
                self.useAbsoluteMaximum(true);
                self.getMinimum().set(-5.0);
                self.getMinimum().setExpr(CString());
                self.getMaximum().set(5.0);
                self.getMaximum().setExpr(CString());
            }
        }
    }
    // Hierarchy children get asFacies false and facies children get true, and each of them
    // recurses through its own children.
    forEachChild(hierarchyStyles_,
                 [&](const Interpolate3Style& child) { child.resetDefaults(indicator, false, keepLimits); });
    forEachChild(faciesStyles_,
                 [&](const Interpolate3Style& child) { child.resetDefaults(indicator, true, keepLimits); });
}

void Interpolate3Style::removeDuplicates() const {
    // The callback removes entry i from the list that removeDuplicateChildren hands it.
    removeDuplicateChildren(*this, [](const Interpolate3Styles& children, int i) { children.erase(i); });
}

bool Interpolate3Style::isChildOf(const Interpolate3Style& other) const {
    // Only other's facies list is searched, by pointer; being a hierarchy child of other does not
    // count.
    for (int i = 0; i < other.faciesStyles_.size(); ++i)
        if (other.faciesStyles_.getAt(i) == this) return true;
    return false;
}

void Interpolate3Style::copyFrom(const Interpolate3Style& other, bool withChildren) {
    // Copies only this class's fields; deepCopyFrom also copies the base class.
    if (&other == this) return;
    // Emptying this style's lists could free or change what is being read: then copy from a copy.
    withSource(other, withChildren && (treesOverlap(*this, other) || isChildOf(other)),
               [&](const Interpolate3Style& source) { copyFields(source, withChildren); });
}

void Interpolate3Style::copyFields(const Interpolate3Style& other, bool withChildren) {
    // Only facies children carry a parent link; hierarchy children get none, and isFaciesStyle
    // uses that to tell the two apart.
    if (withChildren) {
        Interpolate3Styles old = faciesStyles_;
        copyChildLists(*this, other);
        hierarchyStyles_.setParentZoneStyle(nullptr);
        faciesStyles_.setParentZoneStyle(this);
        for (int i = 0; i < old.size(); ++i) {
            Interpolate3Style* child = old.getAt(i);
            if (child && child->parentZoneStyle_ == this) child->parentZoneStyle_ = nullptr;
        }
    }
    BodyStyles bodies;
    // The duplicates are built in a local list and then moved in, so bodyStyles_ is replaced in
    // one step.
    appendDuplicates(bodies, other.bodyStyles_);
    bodyStyles_ = std::move(bodies);
    facies_ = other.facies_;
    trend_ = other.trend_;
    assign_ = other.assign_;
    user_ = other.user_;
    object_ = other.object_;
    kriging_ = other.kriging_;
    expert_ = other.expert_;
    fraction_ = other.fraction_;
    // Copy-constructed records own new polygons: an edit of one style's facies leaves the other's alone.
    TgsimFaciesVector tgsim;
    sys::guardedAllocation([&] { tgsim = TgsimFaciesVector(other.tgsimFacies_); });
    tgsimFacies_.swap(tgsim);
    tgsimGeometry_ = other.tgsimGeometry_;
    mpFacies_ = other.mpFacies_;
    uiActiveTab_ = other.uiActiveTab_;
    uiActiveIndex_ = other.uiActiveIndex_;
    doCalculate_ = other.doCalculate_;
    makeLog_ = other.makeLog_;
    hierarchyTag_ = other.hierarchyTag_;
    faciesCode_ = other.faciesCode_;
    tgsimFaciesCode_ = other.tgsimFaciesCode_;
    uiTopZoneIndex_ = other.uiTopZoneIndex_;
    uiBaseZoneIndex_ = other.uiBaseZoneIndex_;
    separate_ = other.separate_;
    useMedianIK_ = other.useMedianIK_;
    doNotTransform_ = other.doNotTransform_;
    smooth_ = other.smooth_;
    smoothIJDistance_ = other.smoothIJDistance_;
    smoothKDistance_ = other.smoothKDistance_;
    smoothUpscaledImportance_ = other.smoothUpscaledImportance_;
    horizontal_ = other.horizontal_;
    estimation_ = other.estimation_;
    // Fresh copies of the children hold no run-time state: the lists keep their entries, null ones too.
    if (withChildren)
        resetOwnRedundant();
    else
        resetRedundant();
    // This is set after the reset above, which nulls it, so the data-analysis link survives the
    // copy.
    danStyle_ = other.danStyle_;
}

void Interpolate3Style::deepCopyFrom(const Interpolate3Style& other, bool withChildren) {
    if (&other == this) return;
    // Copies the base settings first, then this class's fields and, when asked, the children.
    InterpolateStyle::copyFrom(other);
    copyFrom(other, withChildren);
}

void Interpolate3Style::resetInteractive() {
    // The zone's identity, its data statistics, its seed and the fractions measured from data
    // survive the reset; every other setting returns to its default.
    const KidTag tag = hierarchyTag_;
    const int32_t code = faciesCode_;
    const int32_t top = uiTopZoneIndex_;
    const int32_t base = uiBaseZoneIndex_;
    DsStatistics statistics = statistics_;
    const DsSeed seed = getSeed();
    const DsFraction fraction = fraction_;
    reset();
    setHierarchyTag(tag);
    setFaciesCode(code);
    setUiTopZoneIndex(top);
    setUiBaseZoneIndex(base);
    statistics_ = std::move(statistics);
    getSeed() = seed;
    // Only the values measured from data are put back; the fraction's other settings keep their
    // defaults.
    fraction_.setCellFraction(fraction.getCellFraction());
    fraction_.setNoCells(fraction.getNoCells());
    fraction_.setLogFraction(fraction.getLogFraction());
    fraction_.setNoLogSamples(fraction.getNoLogSamples());
    fraction_.setPropertyFraction(fraction.getPropertyFraction());
}

void Interpolate3Style::deepCopyFromInteractive(const Interpolate3Style& other) {
    if (&other == this) return;
    if (treesOverlap(*this, other) || isChildOf(other)) {
        // Copying a zone onto one of its own children would copy it into itself without end: copy a copy.
        withSource(other, true, [this](const Interpolate3Style& source) { deepCopyFromInteractive(source); });
        return;
    }
    // As in resetInteractive, this style's identity, statistics and data fractions outlast the
    // copy.
    const KidTag tag = hierarchyTag_;
    const int32_t code = faciesCode_;
    const int32_t top = uiTopZoneIndex_;
    const int32_t base = uiBaseZoneIndex_;
    DsStatistics statistics = statistics_;
    const DsFraction fraction = fraction_;
    // Children are not copied here; they are merged by code below.
    deepCopyFrom(other, false);
    setHierarchyTag(tag);
    setFaciesCode(code);
    setUiTopZoneIndex(top);
    setUiBaseZoneIndex(base);
    statistics_ = std::move(statistics);
    fraction_.setCellFraction(fraction.getCellFraction());
    fraction_.setNoCells(fraction.getNoCells());
    fraction_.setLogFraction(fraction.getLogFraction());
    fraction_.setNoLogSamples(fraction.getNoLogSamples());
    fraction_.setPropertyFraction(fraction.getPropertyFraction());

    // Each facies child and each truncated Gaussian facies is checked against this zone's
    // statistics, indexed by its facies code.
    for (int i = 0; i < faciesStyles_.size(); ++i) {
        Interpolate3Style* child = faciesStyles_.getAt(i);
        if (!child) continue;
        DsFraction& childFraction = child->fraction_;
        makeManualWithoutData(childFraction.getFractionType(), child->faciesCode_, childFraction.useManual(),
                              statistics_, [&] { childFraction.useManual(true); });
    }
    for (DsTgsimFacies& tgsim : tgsimFacies_)
        makeManualWithoutData(tgsim.getFractionType(), tgsim.getFaciesCode(), tgsim.useManual(), statistics_,
                              [&] { tgsim.useManual(true); });

    // For each source child that has a code, the child with the same code here is found or created
    // and then copied interactively; null entries and children without a code are skipped.
    for (int i = 0; i < other.hierarchyStyles_.size(); ++i) {
        const Interpolate3Style* source = other.hierarchyStyles_.getAt(i);
        if (source && source->faciesCode_ != UNDEF_INT)
            getByHierarchyCode(source->faciesCode_, true)->deepCopyFromInteractive(*source);
    }
    for (int i = 0; i < other.faciesStyles_.size(); ++i) {
        const Interpolate3Style* source = other.faciesStyles_.getAt(i);
        if (source && source->faciesCode_ != UNDEF_INT)
            getByFaciesCode(source->faciesCode_, true)->deepCopyFromInteractive(*source);
    }
}

Interpolate3Style* Interpolate3Style::getByCode(Interpolate3Styles& children, int code, bool create, bool asFacies) {
    // The first child with the code wins; null entries are skipped.
    Interpolate3Style* child = nullptr;
    for (int i = 0; i < children.size() && !child; ++i) {
        Interpolate3Style* candidate = children.getAt(i);
        if (candidate && candidate->faciesCode_ == code) child = candidate;
    }
    if (!child) {
        if (!create) return nullptr;
        const shared::Ptr<Interpolate3Style> made = Interpolate3Style::create();
        made->setFaciesCode(code);
        children.push_back(made.get());
        // Only facies children are linked back to this zone.
        if (asFacies) made->parentZoneStyle_ = this;
        child = made.get();
    }
    // Whether found or new, the child takes this zone's indexes and hierarchy tag on every call,
    // so even a plain lookup writes to it.
    child->setUiTopZoneIndex(uiTopZoneIndex_);
    child->setUiBaseZoneIndex(uiBaseZoneIndex_);
    child->setHierarchyTag(hierarchyTag_);
    return child;
}

Interpolate3Style* Interpolate3Style::getByFaciesCode(int code, bool create) {
    return getByCode(faciesStyles_, code, create, true);
}

Interpolate3Style* Interpolate3Style::getByFaciesCode(int code, bool create) const {
    // The const overloads cast const away and can still create a child when create is true.
    return const_cast<Interpolate3Style*>(this)->getByFaciesCode(code, create);
}

Interpolate3Style* Interpolate3Style::getByHierarchyCode(int code, bool create) {
    return getByCode(hierarchyStyles_, code, create, false);
}

Interpolate3Style* Interpolate3Style::getByHierarchyCode(int code, bool create) const {
    return const_cast<Interpolate3Style*>(this)->getByHierarchyCode(code, create);
}

DsTgsimFacies* Interpolate3Style::getTgsimFaciesByCode(int code) {
    // Returns the first match; the pointer stays valid only while tgsimFacies_ is unchanged.
    for (DsTgsimFacies& facies : tgsimFacies_)
        if (facies.getFaciesCode() == code) return &facies;
    return nullptr;
}

const DsTgsimFacies* Interpolate3Style::getTgsimFaciesByCode(int code) const {
    return const_cast<Interpolate3Style*>(this)->getTgsimFaciesByCode(code);
}

// A hierarchy child has a code but no parent link, so it is not a facies style.
bool Interpolate3Style::isFaciesStyle() const { return faciesCode_ != UNDEF_INT && parentZoneStyle_ != nullptr; }

Interpolate3Style* Interpolate3Style::getZoneStyle() const {
    // A facies style answers with its zone; any other style is its own zone.
    if (!isFaciesStyle()) return const_cast<Interpolate3Style*>(this);
    return parentZoneStyle_;
}

const BoolVector& Interpolate3Style::getUseCode(const IntProperty* facies, const PillarGrid2* grid) const {
    return getUseCodeStatic(facies, grid, &statistics_, uiTopZoneIndex_, uiBaseZoneIndex_);
}

const BoolVector& Interpolate3Style::getUseCodeStatic(const IntProperty* facies, const PillarGrid2* grid,
                                                      DsStatistics* cache, int k1, int k2) {
    // The list returned when no cache is given, which is always empty.
    static const BoolVector none;
    if (!cache) return none;
    // The cache belongs to one property and one zone range; a change in either discards it.
    if (cache->property_ != facies || cache->k1_ != k1 || cache->k2_ != k2) cache->clear();
    if (!cache->valid_) {
        cache->useCodes_.clear();
        cache->property_ = facies;
        cache->k1_ = k1;
        cache->k2_ = k2;
        // Without a property or a grid the list stays empty and the cache invalid, so the next
        // call tries again.
        if (facies && grid) {
            PropertyFilter filter;
            filter.setFilterGrid(grid->getVolumeGrid());
            filter.setInsideZone(k1, k2);
            facies->findUseCodes(cache->useCodes_, filter);
            cache->valid_ = true;
        }
    }
    return cache->useCodes_;
}

const DsVariogram& Interpolate3Style::getSmartVariogram() const {
    // The data-analysis variogram is used only for a method that takes azimuth and range, with its
    // switch on and a data-analysis style linked. It is copied into smartVariogram_, whose
    // reference stays valid until the next call.
    if (canUseAzimuthAndRange(getMethod()) && getVariogram().useDanVariogram() && danStyle_) {
        danStyle_->getVariogram().copyTo(smartVariogram_);
        return smartVariogram_;
    }
    return getVariogram();
}

Interpolator2* Interpolate3Style::createInterpolator(bool forFollow) const {
    Interpolator2* interpolator = InterpolateStyle::createInterpolator(forFollow);
    // The vertical search distance is the smart variogram's z range.
    if (interpolator) interpolator->setMaxVerticalDistance(getSmartVariogram().getRange().z);
    return interpolator;
}

bool Interpolate3Style::applyUniqueTagMap(const UniqueTagMap& map) {
    // Every sub-record and child is remapped; the result is false whatever they report.
    InterpolateStyle::applyUniqueTagMap(map);
    estimation_.applyUniqueTagMap(map);
    trend_.applyUniqueTagMap(map);
    assign_.applyUniqueTagMap(map);
    kriging_.applyUniqueTagMap(map);
    applyChildTagMap(*this, map);
    tgsimGeometry_.applyUniqueTagMap(map);
    mpFacies_.applyUniqueTagMap(map);
    // Bodies are walked from the end, and null entries are skipped.
    for (int i = bodyStyles_.size() - 1; i >= 0; --i)
        if (FaciesBodyStyle* body = bodyStyles_[i]) body->applyUniqueTagMap(map);
    return false;
}

void Interpolate3Style::clearVariableExpr() {
    InterpolateStyle::clearVariableExpr();
    smartVariogram_.clearVariableExpr();
    assign_.clearVariableExpr();
    kriging_.clearVariableExpr();
    expert_.clearVariableExpr();
    fraction_.clearVariableExpr();
    clearChildExpressions(*this);
    mpFacies_.clearVariableExpr();
    for (int i = bodyStyles_.size() - 1; i >= 0; --i)
        if (FaciesBodyStyle* body = bodyStyles_[i]) body->clearVariableExpr();
    for (auto it = tgsimFacies_.rbegin(); it != tgsimFacies_.rend(); ++it) it->clearVariableExpr();
    smoothIJDistance_.clearExpr();
    smoothKDistance_.clearExpr();
    smoothUpscaledImportance_.clearExpr();
}

bool Interpolate3Style::getVariableExpr(StringVector& out) const {
    InterpolateStyle::getVariableExpr(out);
    smartVariogram_.getVariableExpr(out);
    assign_.getVariableExpr(out);
    kriging_.getVariableExpr(out);
    expert_.getVariableExpr(out);
    fraction_.getVariableExpr(out);
    hierarchyStyles_.getVariableExpr(out);
    faciesStyles_.getVariableExpr(out);
    mpFacies_.getVariableExpr(out);
    for (int i = bodyStyles_.size() - 1; i >= 0; --i)
        if (const FaciesBodyStyle* body = bodyStyles_[i]) body->getVariableExpr(out);
    // The three smoothing expressions come last, in this order, after those of every sub-record.
    out.push_back(smoothIJDistance_.getString());
    out.push_back(smoothKDistance_.getString());
    out.push_back(smoothUpscaledImportance_.getString());
    return true;
}

void Interpolate3Style::moveOldVersion(bool move, bool moveFacies) {
    // Runs once after a load, while archiveVersion_ still holds the version read. The trend record
    // moves its old fields into kriging and fraction before the fraction moves its own old fields
    // into kriging.
    if (!move) return;
    trend_.moveOldVersionTo(kriging_, fraction_);
    fraction_.moveOldVersionTo(kriging_);
    for (int i = 0; i < hierarchyStyles_.size(); ++i)
        if (Interpolate3Style* child = hierarchyStyles_.getAt(i)) child->moveOldVersion(move, false);
    // Archives before version 7 kept facies children in the hierarchy list. Example: a loaded
    // version 6 zone with three children ends with three facies children linked to it and no
    // hierarchy children.
    if (archiveVersion_ < 7 && moveFacies) {
        faciesStyles_ = hierarchyStyles_;
        hierarchyStyles_.clear();
        faciesStyles_.setParentZoneStyle(this);
        // The children now lie where the current layout keeps them; a second call must not move the
        // emptied list over them.
        archiveVersion_ = currentVersion;
    }
}

void Interpolate3Style::checkLoadedChildren(CArchive& ar, const Interpolate3Styles& children) const {
    // loading_ is set only while a style's Serialize runs, so a child that is still loading lies
    // further up the call chain. The archive then links a style into its own subtree, and loading
    // stops with badIndex.
    for (int i = 0; i < children.size(); ++i) {
        const Interpolate3Style* child = children.getAt(i);
        if (child && child->loading_) AfxThrowArchiveException(CArchiveException::badIndex, ar.fileName());
    }
}

void Interpolate3Style::Serialize(CArchive& ar) {
    const int version = serializeVersionChecked(ar, currentVersion);
    // Kept for moveOldVersion; on a store it records the version written.
    archiveVersion_ = version;
    const bool loading = ar.IsLoading();
    bool ignored = false;
    // A store sets a local flag instead, so loading_ is true only during a load.
    FlagGuard guard(loading ? loading_ : ignored);
    // Versions 0 and 1 have a different layout, and only loads take this path.
    if (loading && version <= 1) {
        loadOldVersion(ar, version);
        return;
    }
    InterpolateStyle::Serialize(ar);
    serializePtrVector(ar, bodyStyles_);
    hierarchyStyles_.serialize(ar);
    if (loading) checkLoadedChildren(ar, hierarchyStyles_);
    // Version 7 added the facies list; before it, children arrive only through the hierarchy list
    // until moveOldVersion moves them.
    if (version >= 7) {
        faciesStyles_.serialize(ar);
        if (loading) {
            checkLoadedChildren(ar, faciesStyles_);
            faciesStyles_.setParentZoneStyle(this);
        }
    }
    facies_.serialize(ar);
    // Versions up to 3 hold the old fixed record here, between the facies and trend records.
    if (version <= 3) skipLegacyRecord(ar);
    trend_.serialize(ar);
    assign_.serialize(ar);
    user_.serialize(ar);
    object_.serialize(ar);
    kriging_.serialize(ar);
    expert_.serialize(ar);
    fraction_.serialize(ar);
    if (version >= 3) {
        if (ar.IsStoring()) {
            // The list is written as an int32 count followed by each record.
            ar << static_cast<int32_t>(tgsimFacies_.size());
            for (DsTgsimFacies& facies : tgsimFacies_) facies.serialize(ar);
        } else {
            const int32_t count = readCheckedCount(ar, false, minTgsimFaciesBytes);
            // Records load into a local list and are swapped in only once all are read, so a
            // failing load leaves tgsimFacies_ as it was.
            TgsimFaciesVector loaded;
            sys::guardedAllocation([&] { loaded.resize(static_cast<size_t>(count)); });
            for (DsTgsimFacies& facies : loaded) facies.serialize(ar);
            // Example: a version 4 archive with two records yields three, the first one blank with
            // two new empty polygons; an empty list stays empty.
            if (version <= 4 && count > 0) {
                // Archives of versions 3 and 4 lack the first facies of the list.
                DsTgsimFacies first;
                first.setInnerPolygon(Polygon3::create());
                first.setOuterPolygon(Polygon3::create());
                sys::guardedAllocation([&] { loaded.insert(loaded.begin(), std::move(first)); });
            }
            tgsimFacies_.swap(loaded);
        }
        tgsimGeometry_.serialize(ar);
    }
    serializeValue(ar, uiActiveTab_);
    serializeValue(ar, uiActiveIndex_);
    serializeValue(ar, doCalculate_);
    serializeValue(ar, makeLog_);
    // The hierarchy tag goes through the archive operators, not serializeValue.
    if (loading)
        ar >> hierarchyTag_;
    else
        ar << hierarchyTag_;
    serializeValue(ar, faciesCode_);
    serializeValue(ar, horizontal_);
    serializeValue(ar, separate_);
    // Estimation settings exist from version 6, the median, transform and smoothing fields from 7,
    // and the multipoint facies from 8.
    if (version >= 6) estimation_.serialize(ar);
    if (version >= 7) {
        serializeValue(ar, useMedianIK_);
        serializeValue(ar, doNotTransform_);
        serializeValue(ar, smooth_);
        smoothIJDistance_.serialize(ar, true);
        smoothKDistance_.serialize(ar, true);
        smoothUpscaledImportance_.serialize(ar, true);
    }
    if (version >= 8) mpFacies_.serialize(ar);
}

void Interpolate3Style::loadOldVersion(CArchive& ar, int version) {
    // On version 0 the active tab and makeLog are not read and keep their values.
    loadOldSubClass(ar);
    if (version == 1) serializeValue(ar, uiActiveTab_);
    bool legacy = false;
    // This flag decides whether the old fixed record follows further on.
    serializeValue(ar, legacy);
    serializeValue(ar, doCalculate_);
    if (version == 1) serializeValue(ar, makeLog_);
    ar >> hierarchyTag_;

    int32_t inputType = 0;
    float constant = 0.0f;
    UniqueTag surfaceTag;
    KidTag propertyTag;
    ar >> inputType >> constant >> surfaceTag >> propertyTag;
    assign_.setInputType(static_cast<mathEnums::InputType>(inputType));
    assign_.getConstant().set(constant);
    assign_.setSurfaceTag(surfaceTag);
    assign_.setPropertyTag(propertyTag);
    if (version == 1) {
        UniqueTag seismicTag;
        int32_t method = 0;
        ar >> seismicTag >> method;
        assign_.setSeismicTag(seismicTag);
        ResamplingStyle resampling = assign_.getSeismicStyle();
        resampling.setMethod(method);
        assign_.setSeismicStyle(resampling);
    }
    bool upscaledUnchanged = true;
    serializeValue(ar, upscaledUnchanged);
    assign_.isUpscaledUnchanged(upscaledUnchanged);
    serializeValue(ar, separate_);
    if (legacy) skipLegacyRecord(ar);

    // A version 0 record of one byte and a counted list, all dropped; a newer version throws.
    serializeVersionChecked(ar, 0);
    skipBytes(ar, 1);
    // Each dropped entry: its version record and 8 bytes.
    const int32_t count = readCheckedCount(ar, false, 4 + 8);
    for (int32_t i = 0; i < count; ++i) {
        serializeVersionChecked(ar, 0);
        skipBytes(ar, 8);
    }
    if (version == 1) {
        // Version 1 adds 6 dropped bytes, then the object record's background fields and the body
        // styles.
        skipBytes(ar, 4 + 1 + 1);
        int32_t bgType = 0;
        int32_t bgConstant = 0;
        KidTag bgKidTag;
        ar >> bgType >> bgConstant >> bgKidTag;
        object_.setBgType(static_cast<mathEnums::InputType>(bgType));
        object_.setBgConstant(bgConstant);
        object_.setBgKidTag(bgKidTag);
        serializePtrVector(ar, bodyStyles_);
    }
}

void Interpolate3Style::loadOldSubClass(CArchive& ar) {
    // The old subclass record goes up to version 4; the base settings follow its version.
    const int version = serializeVersionChecked(ar, 4);
    InterpolateStyle::Serialize(ar);
    // Before version 3, four more bytes come before the horizontal flag.
    if (version < 3) skipBytes(ar, 4);
    serializeValue(ar, horizontal_);
    // The old vertical extent (kind, layer count, thickness) is read and not used: the vertical range of
    // the variogram holds that setting now.
    int32_t kind = 0;
    int32_t count = 0;
    double thickness = 0.0;
    ar >> kind >> count >> thickness;
    if (version >= 1) skipBytes(ar, 8);
    // From version 2 come the secondary property settings for kriging, with the cokriging type
    // fixed to COLC, then the facies switch and tag.
    if (version >= 2) {
        bool useSecProperty = false;
        serializeValue(ar, useSecProperty);
        kriging_.useSecProperty(useSecProperty);
        kriging_.setCokrigingType(DsKriging::COLC);
        double value = 0.0;
        serializeValue(ar, value);
        kriging_.getCorrCoeff().set(value);
        serializeValue(ar, value);
        kriging_.getVarianceReduction().set(value);
        KidTag tag;
        ar >> tag;
        kriging_.setSecPropertyTag(tag);
        skipBytes(ar, 1 + 1 + 4);
        bool use = false;
        serializeValue(ar, use);
        facies_.use(use);
        ar >> tag;
        facies_.setKidTag(tag);
    }
    // Every old record ends with a variance reduction of 0.9 and no expression.
    kriging_.getVarianceReduction().set(0.9);
    kriging_.getVarianceReduction().setExpr(CString());
}

bool Interpolate3Style::setUiActiveTab(int value) { return assignChanged(uiActiveTab_, value); }
bool Interpolate3Style::setUiActiveIndex(int value) { return assignChanged(uiActiveIndex_, value); }
bool Interpolate3Style::doCalculate(bool value) { return assignChanged(doCalculate_, value); }
bool Interpolate3Style::makeLog(bool value) { return assignChanged(makeLog_, value); }
bool Interpolate3Style::setHierarchyTag(KidTag tag) { return assignChanged(hierarchyTag_, tag); }
bool Interpolate3Style::setFaciesCode(int code) { return assignChanged(faciesCode_, code); }
bool Interpolate3Style::isHorizontal(bool value) { return assignChanged(horizontal_, value); }
bool Interpolate3Style::isSeparate(bool value) { return assignChanged(separate_, value); }
bool Interpolate3Style::useMedianIK(bool value) { return assignChanged(useMedianIK_, value); }
bool Interpolate3Style::doNotTransform(bool value) { return assignChanged(doNotTransform_, value); }
bool Interpolate3Style::doSmooth(bool value) { return assignChanged(smooth_, value); }

namespace {

// Compares and assigns a run-time int for the const setters of the mutable fields.
bool assignRunTime(int32_t& field, int value) {
    if (field == value) return false;
    field = value;
    return true;
}

}  // namespace

bool Interpolate3Style::setTgsimFaciesCode(int code) const { return assignRunTime(tgsimFaciesCode_, code); }
bool Interpolate3Style::setUiTopZoneIndex(int index) const { return assignRunTime(uiTopZoneIndex_, index); }
bool Interpolate3Style::setUiBaseZoneIndex(int index) const { return assignRunTime(uiBaseZoneIndex_, index); }

// The data-analysis style is not owned; only its pointer is compared and kept.
bool Interpolate3Style::setDanStyle(const DanZoneStyle* style) const {
    if (danStyle_ == style) return false;
    danStyle_ = style;
    return true;
}

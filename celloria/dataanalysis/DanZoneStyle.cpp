/*
 * Zone-style behaviour: reset, copy and paste across the tree of child styles, lookups by code,
 * and the archive record. localReset sets every field to its default and gives the style a
 * transformation chain of one normal-score step. copyFrom and pasteFrom go through withSource when
 * source and target share a tree. copyFields then moves the stored fields inside one SharedCopies
 * scope. The UI zone indices and statistics are run-time state: each path below either keeps them
 * or drops them, and Serialize clears them after a load.
 */
#include "celloria/dataanalysis/DanZoneStyle.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"
#include "celloria/dataanalysis/StyleTree.h"
#include "celloria/dataanalysis/DTNormalScore.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "host/util/AllocationGuard.h"

IMPLEMENT_SERIAL(DanZoneStyle, Storable, 1)
CELLORIA_IDENTITY_ID(DanZoneStyle, "DanZoneStyle")

DanZoneStyle::DanZoneStyle() { localReset(); }

// Style(other) copies the base part, and localReset sets the defaults. Fields that copyFields does
// not copy, such as the UI indices and statistics, therefore start from their defaults.
DanZoneStyle::DanZoneStyle(const DanZoneStyle& other) : Style(other) {
    localReset();
    // A new style lies in no tree, so the other's children can be copied as they are.
    copyFields(other, true);
}

shared::Ptr<DanZoneStyle> DanZoneStyle::duplicate(const Shared* object) {
    return shared::duplicateAs<DanZoneStyle>(object);
}

void DanZoneStyle::localReset() {
    statistics_ = DsStatistics();
    // A style that was never loaded counts as current, so moveOldVersion leaves it alone.
    loadedVersion_ = 1;
    hierarchyChildren_.clear();
    faciesChildren_.clear();
    facies_ = DsFacies();
    proportion_ = DanFaciesProportion();
    thickness_ = DanFaciesThickness();
    attrProbability_ = DanAttrProbability();
    transformations_ = DanTransformations();
    // One normal-score step is appended to the fresh DanTransformations, giving the starting chain
    // of every new or reset style.
    transformations_.getTransforms().pushBack(DTNormalScore::create().get());
    variogram_ = DanVariogram();
    uiActiveTab_ = 0;
    uiActiveIndex_ = 0;
    doCalculate_ = false;
    makeLog_ = true;
    hierarchyTag_ = KidTag::undef();
    faciesCode_ = UNDEF_INT;
    uiTopZoneIndex_ = UNDEF_INT;
    uiBaseZoneIndex_ = UNDEF_INT;
    useMedianIK_ = false;
}

void DanZoneStyle::reset() {
    Style::reset();
    localReset();
}

void DanZoneStyle::resetInteractive() {
    // The identity fields and the statistics cache are saved here and written back after reset,
    // which would otherwise set them to UNDEF_INT and an empty cache.
    const KidTag tag = hierarchyTag_;
    const int32_t code = faciesCode_;
    const int32_t top = uiTopZoneIndex_;
    const int32_t base = uiBaseZoneIndex_;
    DsStatistics statistics = statistics_;
    reset();
    hierarchyTag_ = tag;
    faciesCode_ = code;
    uiTopZoneIndex_ = top;
    uiBaseZoneIndex_ = base;
    statistics_ = std::move(statistics);
}

void DanZoneStyle::clearVariableExpr() {
    Style::clearVariableExpr();
    clearChildExpressions(*this);
}

bool DanZoneStyle::applyUniqueTagMap(const UniqueTagMap& map) {
    Style::applyUniqueTagMap(map);
    applyChildTagMap(*this, map);
    return false;
}

void DanZoneStyle::copyFrom(const DanZoneStyle& other, bool withChildren) {
    if (&other == this) return;
    // Clearing this style's lists could free or change what is being read: then copy from a copy.
    withSource(other, withChildren && treesOverlap(*this, other),
               [&](const DanZoneStyle& source) { copyFields(source, withChildren); });
}

void DanZoneStyle::copyFields(const DanZoneStyle& other, bool withChildren) {
    // One scope over the children and this style's own chain: a step that the tree holds in several chains is
    // copied once and held in the same places.
    const SharedCopies scope;
    if (withChildren) copyChildLists(*this, other);
    facies_ = other.facies_;
    proportion_ = other.proportion_;
    thickness_ = other.thickness_;
    attrProbability_ = other.attrProbability_;
    transformations_ = other.transformations_;
    variogram_ = other.variogram_;
    uiActiveTab_ = other.uiActiveTab_;
    uiActiveIndex_ = other.uiActiveIndex_;
    doCalculate_ = other.doCalculate_;
    makeLog_ = other.makeLog_;
    useMedianIK_ = other.useMedianIK_;
    hierarchyTag_ = other.hierarchyTag_;
    faciesCode_ = other.faciesCode_;
    // Fresh copies of the children hold no run-time state: the lists keep their entries, null ones too.
    if (withChildren)
        resetOwnRedundant();
    else
        resetRedundant();
}

void DanZoneStyle::pasteFrom(const DanZoneStyle& other) {
    // Pasting onto a child of the source would paste the source into itself without end: then paste a copy.
    if (treesOverlap(*this, other)) {
        // withSource passes a deep copy that lies outside this tree, so the nested call takes the
        // normal path below.
        withSource(other, true, [this](const DanZoneStyle& source) { pasteFrom(source); });
        return;
    }
    // The tag and code are saved because copyFields overwrites them, and the UI indices because
    // its resetRedundant drops them. They are restored before the children are pasted because
    // getByCode hands them down to each child.
    const KidTag tag = hierarchyTag_;
    const int32_t code = faciesCode_;
    const int32_t top = uiTopZoneIndex_;
    const int32_t base = uiBaseZoneIndex_;
    DsStatistics statistics = statistics_;
    copyFields(other, false);
    hierarchyTag_ = tag;
    faciesCode_ = code;
    uiTopZoneIndex_ = top;
    uiBaseZoneIndex_ = base;
    statistics_ = std::move(statistics);
    pasteSubStylesFrom(other);
}

void DanZoneStyle::pasteSubStylesFrom(const DanZoneStyle& other) {
    const auto pasteList = [this](DanZoneStyles& mine, const DanZoneStyles& theirs) {
        // An empty source list leaves this list as it is, since there is no first child to fill
        // the others from.
        if (theirs.empty()) return;
        for (int i = 0; i < theirs.size(); ++i) {
            const DanZoneStyle* source = theirs.getAt(i);
            // Null source entries and entries without a facies code are skipped.
            if (source && source->faciesCode_ != UNDEF_INT)
                getByCode(mine, source->faciesCode_, true)->pasteFrom(*source);
        }
        // Example: source codes {2, 5} and own codes {2, 3}. Child 2 is pasted from 2, and child 5
        // is created and pasted. Child 3 then gets the source's first child with zeroed
        // probabilities. The new child 5 is skipped here because the source has its code. When the
        // source's first entry is null, nothing is filled.
        const DanZoneStyle* first = theirs.getAt(0);
        if (!first) return;
        for (int i = 0; i < mine.size(); ++i) {
            DanZoneStyle* target = mine.getAt(i);
            if (!target || target->faciesCode_ == UNDEF_INT || theirs.findByFaciesCode(target->faciesCode_)) continue;
            target->pasteFrom(*first);
            target->fillProbabilitiesWithZero();
        }
    };
    pasteList(hierarchyChildren_, other.hierarchyChildren_);
    pasteList(faciesChildren_, other.faciesChildren_);
}

// A new child gets the code and is added to the list, which then owns it past the local handle.
DanZoneStyle* DanZoneStyle::getByCode(DanZoneStyles& children, int code, bool create) {
    DanZoneStyle* child = children.findByFaciesCode(code);
    if (!child) {
        if (!create) return nullptr;
        const shared::Ptr<DanZoneStyle> made = DanZoneStyle::create();
        made->setFaciesCode(code);
        children.add(made.get());
        child = made.get();
    }
    // Found or created, the child takes this style's UI indices and hierarchy tag on every lookup.
    child->setUiTopZoneIndex(uiTopZoneIndex_);
    child->setUiBaseZoneIndex(uiBaseZoneIndex_);
    child->setHierarchyTag(hierarchyTag_);
    return child;
}

DanZoneStyle* DanZoneStyle::getByHierarchyCode(int code, bool create) {
    return getByCode(hierarchyChildren_, code, create);
}

DanZoneStyle* DanZoneStyle::getByHierarchyCode(int code, bool create) const {
    // The const form casts const away, so it can still create and change children.
    return const_cast<DanZoneStyle*>(this)->getByHierarchyCode(code, create);
}

DanZoneStyle* DanZoneStyle::getByFaciesCode(int code, bool create) { return getByCode(faciesChildren_, code, create); }

DanZoneStyle* DanZoneStyle::getByFaciesCode(int code, bool create) const {
    return const_cast<DanZoneStyle*>(this)->getByFaciesCode(code, create);
}

void DanZoneStyle::findCodesInStyle(BoolVector* codes) const {
    if (!codes) return;
    codes->clear();
    forEachChild(faciesChildren_, [codes](const DanZoneStyle& child) {
        const int code = child.faciesCode_;
        // UNDEF_INT and negative codes cannot index the vector. Codes 0 and 3 give {true, false,
        // false, true}.
        if (code == UNDEF_INT || code < 0) return;
        const size_t index = static_cast<size_t>(code);
        // The vector grows to index + 1, and the new entries are false.
        if (codes->size() <= index) sys::guardedAllocation([&] { codes->resize(index + 1, false); });
        (*codes)[index] = true;
    });
}

const BoolVector& DanZoneStyle::getUseCode(const IntProperty* facies, const PillarGrid2* grid) const {
    // statistics_ is mutable, so this const lookup can fill and keep the cache.
    return Interpolate3Style::getUseCodeStatic(facies, grid, &statistics_, uiTopZoneIndex_, uiBaseZoneIndex_);
}

void DanZoneStyle::fillProbabilitiesWithZero() {
    proportion_.fillProbabilitiesWithZero();
    attrProbability_.fillProbabilitiesWithZero();
}

void DanZoneStyle::resetRedundant() const {
    hierarchyChildren_.resetRedundant();
    faciesChildren_.resetRedundant();
    resetOwnRedundant();
}

void DanZoneStyle::resetOwnRedundant() const {
    proportion_.resetRedundant();
    thickness_.resetRedundant();
    attrProbability_.resetRedundant();
    transformations_.resetRedundant();
    variogram_.resetRedundant();
    // Clearing the indices means they must be set again before getUseCode depends on them.
    uiTopZoneIndex_ = UNDEF_INT;
    uiBaseZoneIndex_ = UNDEF_INT;
}

void DanZoneStyle::removeDuplicates() const {
    // The callback erases entry i. removeDuplicateChildren decides which entries reach it.
    removeDuplicateChildren(*this, [](const DanZoneStyles& children, int i) { children.removeAt(i); });
}

void DanZoneStyle::resetDefaults(bool flag) const {
    const auto visit = [flag](const DanZoneStyle& child) { child.resetDefaults(flag); };
    forEachChild(hierarchyChildren_, visit);
    forEachChild(faciesChildren_, visit);
}

void DanZoneStyle::moveOldVersion(bool flag) {
    if (loadedVersion_ != 0 || !flag) return;
    // After a version-0 load Serialize left the facies-code list empty, so nothing is lost by
    // overwriting it.
    faciesChildren_ = hierarchyChildren_;
    hierarchyChildren_.clear();
    // The style now has the current layout; a second call must not move the emptied list over the children.
    loadedVersion_ = 1;
}

void DanZoneStyle::Serialize(CArchive& ar) {
    // Version 0 records lack the facies-code list and the median-IK switch.
    const int version = serializeVersionChecked(ar, 1);
    Style::Serialize(ar);
    const bool loading = ar.IsLoading();
    bool ignored = false;
    // While loading, loading_ stays set for the whole read, so a child list that points back at
    // this style is seen as a cycle. When storing, the guard only touches a local flag.
    FlagGuard guard(loading ? loading_ : ignored);
    hierarchyChildren_.serialize(ar);
    facies_.serialize(ar);
    proportion_.serialize(ar);
    thickness_.serialize(ar);
    attrProbability_.serialize(ar);
    transformations_.serialize(ar);
    variogram_.serialize(ar);
    serializeValue(ar, uiActiveTab_);
    serializeValue(ar, uiActiveIndex_);
    serializeValue(ar, doCalculate_);
    serializeValue(ar, makeLog_);
    if (loading)
        ar >> hierarchyTag_;
    else
        ar << hierarchyTag_;
    serializeValue(ar, faciesCode_);
    if (version >= 1) {
        faciesChildren_.serialize(ar);
        serializeValue(ar, useMedianIK_);
    } else {
        // A version-0 style keeps its per-facies children in the hierarchy list until
        // moveOldVersion.
        faciesChildren_.clear();
        useMedianIK_ = false;
    }
    // After a load the run-time state is dropped. The version read is kept for moveOldVersion.
    if (!loading) return;
    loadedVersion_ = version;
    uiTopZoneIndex_ = UNDEF_INT;
    uiBaseZoneIndex_ = UNDEF_INT;
    statistics_.clear();
}

bool DanZoneStyle::setUiActiveTab(int value) { return assignChanged(uiActiveTab_, value); }
bool DanZoneStyle::setUiActiveIndex(int value) { return assignChanged(uiActiveIndex_, value); }
bool DanZoneStyle::doCalculate(bool value) { return assignChanged(doCalculate_, value); }
bool DanZoneStyle::makeLog(bool value) { return assignChanged(makeLog_, value); }
bool DanZoneStyle::useMedianIK(bool value) { return assignChanged(useMedianIK_, value); }
bool DanZoneStyle::setHierarchyTag(KidTag tag) { return assignChanged(hierarchyTag_, tag); }
bool DanZoneStyle::setFaciesCode(int code) { return assignChanged(faciesCode_, code); }

// The setter is const because the indices are mutable run-time state, which getByCode sets on
// children reached through const lookups.
bool DanZoneStyle::setUiTopZoneIndex(int index) const {
    if (uiTopZoneIndex_ == index) return false;
    uiTopZoneIndex_ = index;
    return true;
}

bool DanZoneStyle::setUiBaseZoneIndex(int index) const {
    if (uiBaseZoneIndex_ == index) return false;
    uiBaseZoneIndex_ = index;
    return true;
}

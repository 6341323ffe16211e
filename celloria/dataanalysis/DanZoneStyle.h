#pragma once
// Data-analysis settings of one zone, or of one facies inside a zone: variogram model and search settings,
// transformation chain, vertical proportion curve, facies thickness and attribute-probability settings, and
// two lists of child styles, by hierarchy code and by facies code. The modelling settings of a zone read
// these values; copy and paste spread them over the tree of zones and facies.
//
// Children are owned by their list (one reference each). Lookups by code create a missing child when asked
// and hand the parent's hierarchy tag and UI zone indices down to the child they return. The UI top and
// base zone indices (the zone's layer range, set by the host before use), the facies-code cache and the
// facies and attribute properties are run-time state: never stored, never copied (a copy has the indices
// UNDEF_INT and no attribute property).
//
// Archive (version 1, read back as the loaded version): int32 version, the Style part, the hierarchy-code
// children (pointer vector), the facies record, proportion curve, thickness, attribute probability,
// transformations and variogram records, UI active tab and index (int32), do calculate and make log (bytes),
// hierarchy tag (int32), facies code (int32), and from version 1 the facies-code children (pointer vector)
// and use median IK (byte). A version-0 style keeps its per-facies children in the hierarchy-code list
// until moveOldVersion moves them. A newer version throws sys::NewerVersionException*; a short record and a
// child list that refers back to a style still being read (a cycle) throw CArchiveException*.
//
// Copy and paste between styles of one tree work from a deep copy of the source taken first, so a style may
// be copied or pasted from itself, an ancestor or a descendant. Not thread-safe.
#include "celloria/Export.h"
#include "celloria/dataanalysis/DanAttrProbability.h"
#include "celloria/dataanalysis/DanFaciesProportion.h"
#include "celloria/dataanalysis/DanFaciesThickness.h"
#include "celloria/dataanalysis/DanTransformations.h"
#include "celloria/dataanalysis/DanVariogram.h"
#include "celloria/dataanalysis/DanZoneStyles.h"
#include "celloria/modelling/DsFacies.h"
#include "celloria/modelling/DsStatistics.h"
#include "host/base/Style.h"
#include "host/math/Undef.h"
#include "host/util/KidTag.h"
#include "host/util/Vectors.h"

#include <array>
#include <cstdint>

class IntProperty;
class PillarGrid2;

class CELLORIA_API DanZoneStyle : public Style {
    DECLARE_SERIAL(DanZoneStyle)
    CELLORIA_IDENTITY(DanZoneStyle, Style)
public:
    static shared::Ptr<DanZoneStyle> create() { return shared::Ptr<DanZoneStyle>(new DanZoneStyle()); }
    // A deep copy when `object` is a DanZoneStyle, else an empty handle.
    static shared::Ptr<DanZoneStyle> duplicate(const Shared* object);
    Shared* duplicate() const override { return new DanZoneStyle(*this); }

    void Serialize(CArchive& ar) override;
    void reset() override;
    // Like reset, but the hierarchy tag, the facies code, the UI zone indices and the facies-code cache stay.
    void resetInteractive() override;
    void clearVariableExpr() override;
    // Rewrites the tags of the whole subtree; returns false.
    bool applyUniqueTagMap(const UniqueTagMap& map) override;

    // Every stored field and record of `other`, and with `withChildren` deep copies of its children in
    // place of this style's, entry for entry (null entries too: the copy stores what the other stores); then
    // resetRedundant, which spares the lists just copied. The facies-code cache is not copied. Copying from
    // the style itself changes nothing.
    void copyFrom(const DanZoneStyle& other, bool withChildren);
    void deepCopyFrom(const DanZoneStyle& other) { copyFrom(other, true); }
    // The other's settings, keeping this style's identity (hierarchy tag, facies code, UI zone indices and
    // cache); then the children: each of the other's children is pasted into this style's child of the same
    // code (created when missing), and this style's children of codes the other lacks receive the other's
    // first child with every proportion and probability at 0.
    void pasteFrom(const DanZoneStyle& other);

    // The child of that facies code in the hierarchy-code (facies-code) list, appended as a new default
    // child when missing and `create` is set, else null. The child returned takes this style's hierarchy
    // tag and UI zone indices. The const forms may create too.
    DanZoneStyle* getByHierarchyCode(int code, bool create);
    DanZoneStyle* getByHierarchyCode(int code, bool create) const;
    DanZoneStyle* getByFaciesCode(int code, bool create);
    DanZoneStyle* getByFaciesCode(int code, bool create) const;
    void removeByFaciesCode(int code) { faciesChildren_.removeFaciesCode(code); }
    // Entry c of `codes` is true when a facies-code child has code c; the vector is cleared first and grows
    // as far as the largest code. Undefined (UNDEF_INT) and negative codes are skipped.
    void findCodesInStyle(BoolVector* codes) const;
    // The facies codes that occur in the zone's layers (UI top to base zone index) of `facies`, cached
    // until the property or the layer range changes (Interpolate3Style::getUseCodeStatic).
    const BoolVector& getUseCode(const IntProperty* facies, const PillarGrid2* grid) const;
    // Every value of the proportion curve and every attribute probability becomes 0.
    void fillProbabilitiesWithZero();

    // Run-time state dropped: entries of another class in the child lists (recursively), the attribute
    // property, the UI zone indices.
    void resetRedundant() const;
    // In each child list: entries of another class and children without a facies code are erased, then
    // later children with the code of an earlier one.
    void removeDuplicates() const;
    // Visits every child of the subtree; changes no value.
    void resetDefaults(bool flag) const;
    // For a style loaded from version 0, and when `flag` is set: the hierarchy-code children become the
    // facies-code children.
    void moveOldVersion(bool flag);

    DanZoneStyles& getHierarchyChildren() { return hierarchyChildren_; }
    const DanZoneStyles& getHierarchyChildren() const { return hierarchyChildren_; }
    DanZoneStyles& getFaciesChildren() { return faciesChildren_; }
    const DanZoneStyles& getFaciesChildren() const { return faciesChildren_; }
    // The hierarchy-code list, then the facies-code list (the walks of StyleTree.h).
    std::array<DanZoneStyles*, 2> childLists() { return {&hierarchyChildren_, &faciesChildren_}; }
    std::array<const DanZoneStyles*, 2> childLists() const { return {&hierarchyChildren_, &faciesChildren_}; }
    DsFacies& getFacies() { return facies_; }
    const DsFacies& getFacies() const { return facies_; }
    DanFaciesProportion& getProportion() { return proportion_; }
    const DanFaciesProportion& getProportion() const { return proportion_; }
    DanFaciesThickness& getThickness() { return thickness_; }
    const DanFaciesThickness& getThickness() const { return thickness_; }
    DanAttrProbability& getAttrProbability() { return attrProbability_; }
    const DanAttrProbability& getAttrProbability() const { return attrProbability_; }
    DanTransformations& getTransformations() { return transformations_; }
    const DanTransformations& getTransformations() const { return transformations_; }
    DanVariogram& getVariogram() { return variogram_; }
    const DanVariogram& getVariogram() const { return variogram_; }
    const DsStatistics& getStatistics() const { return statistics_; }
    // The class version of the last load (1 for a style that was never loaded).
    int getLoadedVersion() const { return loadedVersion_; }

    int getUiActiveTab() const { return uiActiveTab_; }
    bool setUiActiveTab(int value);
    int getUiActiveIndex() const { return uiActiveIndex_; }
    bool setUiActiveIndex(int value);
    bool doCalculate() const { return doCalculate_; }
    bool doCalculate(bool value);
    bool makeLog() const { return makeLog_; }
    bool makeLog(bool value);
    bool useMedianIK() const { return useMedianIK_; }
    bool useMedianIK(bool value);
    KidTag getHierarchyTag() const { return hierarchyTag_; }
    bool setHierarchyTag(KidTag tag);
    int getFaciesCode() const { return faciesCode_; }
    bool setFaciesCode(int code);
    int getUiTopZoneIndex() const { return uiTopZoneIndex_; }
    bool setUiTopZoneIndex(int index) const;
    int getUiBaseZoneIndex() const { return uiBaseZoneIndex_; }
    bool setUiBaseZoneIndex(int index) const;

protected:
    DanZoneStyle();
    DanZoneStyle(const DanZoneStyle& other);
    ~DanZoneStyle() override = default;

private:
    friend class DanZoneStyles;

    void localReset();
    // copyFrom for a source outside this style's tree.
    void copyFields(const DanZoneStyle& other, bool withChildren);
    void pasteSubStylesFrom(const DanZoneStyle& other);
    // resetRedundant without the child lists.
    void resetOwnRedundant() const;
    DanZoneStyle* getByCode(DanZoneStyles& children, int code, bool create);
    bool isBeingLoaded() const { return loading_; }

    mutable DsStatistics statistics_;
    int32_t loadedVersion_ = 1;
    DanZoneStyles hierarchyChildren_;
    DanZoneStyles faciesChildren_;
    DsFacies facies_;
    DanFaciesProportion proportion_;
    DanFaciesThickness thickness_;
    DanAttrProbability attrProbability_;
    DanTransformations transformations_;
    DanVariogram variogram_;
    int32_t uiActiveTab_ = 0;
    int32_t uiActiveIndex_ = 0;
    bool doCalculate_ = false;
    bool makeLog_ = true;
    KidTag hierarchyTag_ = KidTag::undef();
    int32_t faciesCode_ = UNDEF_INT;
    mutable int32_t uiTopZoneIndex_ = UNDEF_INT;
    mutable int32_t uiBaseZoneIndex_ = UNDEF_INT;
    bool useMedianIK_ = false;
    // Set while Serialize reads this style: a child list naming it would close a cycle.
    bool loading_ = false;
};

#pragma once
// Modelling settings of one zone of a grid, or of one facies inside a zone: the host's interpolation
// settings extended by the records of the three-dimensional methods (kriging, search, estimation, trend,
// fraction, facies, truncated Gaussian, assignment, user program, object and multipoint), the body settings
// of object modelling, child settings per facies code and per hierarchy code, facies smoothing, and the
// run-time links to the zone's data-analysis settings.
//
// Tree: `faciesStyles` holds one child per facies code, each linked back to this style (its parent zone
// style); `hierarchyStyles` holds one child per hierarchy code, without that link. Children are owned by
// their collection. A style is a facies style when its facies code is set and it has a parent; a zone's
// destruction clears the parent link of its facies children (which may be held elsewhere too).
//
// Run-time members (never stored, never copied, const setters, dropped by resetRedundant): the truncated
// Gaussian facies code, the zone's top and base layer indices (UNDEF_INT unset) and the data-analysis
// link. `statistics` is a facies-code cache that survives resets and copies.
//
// Copies from a style of the same tree (the style itself, an ancestor or a descendant) work from a deep
// copy of the source taken first; a copy from the style itself changes nothing.
//
// Archive (Serialize, version 8): see the .cpp; versions 0 to 7 load, a newer one throws
// sys::NewerVersionException* right after the version record, a short or corrupt archive throws
// CArchiveException* and leaves the style partly loaded; a child list that names the style being loaded or
// one of its ancestors throws CArchiveException* (the tree would become a cycle).
//
// Not thread-safe: the settings belong to the thread that uses them. The facies-code cache is written by
// the const getUseCode.
#include "celloria/Export.h"
#include "celloria/modelling/DsAssign.h"
#include "celloria/modelling/DsEstimation3.h"
#include "celloria/modelling/DsExpert.h"
#include "celloria/modelling/DsFacies.h"
#include "celloria/modelling/DsFraction.h"
#include "celloria/modelling/DsKriging.h"
#include "celloria/modelling/DsMPFacies.h"
#include "celloria/modelling/DsObject.h"
#include "celloria/modelling/DsStatistics.h"
#include "celloria/modelling/DsTgsimFacies.h"
#include "celloria/modelling/DsTgsimGeometry.h"
#include "celloria/modelling/DsTrend.h"
#include "celloria/modelling/DsUser.h"
#include "celloria/modelling/Interpolate3Styles.h"
#include "host/base/PtrVector.h"
#include "host/base/Variable.h"
#include "host/grid2d/DsVariogram.h"
#include "host/grid2d/InterpolateStyle.h"
#include "host/math/Undef.h"
#include "host/util/KidTag.h"
#include "host/util/Vectors.h"

#include <array>
#include <cstdint>
#include <vector>

class DanZoneStyle;
class FaciesBodyStyle;
class IntProperty;
class PillarGrid2;

class CELLORIA_API Interpolate3Style : public InterpolateStyle {
    DECLARE_SERIAL(Interpolate3Style)
    CELLORIA_IDENTITY(Interpolate3Style, InterpolateStyle)
public:
    static constexpr int currentVersion = 8;
    using BodyStyles = PtrVector<FaciesBodyStyle>;
    using TgsimFaciesVector = std::vector<DsTgsimFacies>;

    static shared::Ptr<Interpolate3Style> create();
    // A deep copy (children included) when `object` is an Interpolate3Style, else an empty handle.
    static shared::Ptr<Interpolate3Style> duplicate(const Shared* object);
    Shared* duplicate() const override { return new Interpolate3Style(*this); }

    void Serialize(CArchive& ar) override;
    // The base's reset, then this class's defaults (localReset).
    void reset() override;
    // A full reset that keeps the hierarchy tag, facies code, zone indices, statistics, seed and the five
    // fraction statistics.
    void resetInteractive() override;
    // Remaps the tags of the whole subtree; returns false whether or not a tag changed.
    bool applyUniqueTagMap(const UniqueTagMap& map) override;
    void clearVariableExpr() override;
    // Appends the texts of the base, the smart variogram, the records, both child collections, the body
    // styles (last to first) and the three smoothing values; returns true.
    bool getVariableExpr(StringVector& out) const override;
    // The base's interpolator with the smart variogram's vertical range as its maximum vertical distance;
    // null when the base makes none. The caller owns it.
    Interpolator2* createInterpolator(bool forFollow) const override;
    // The data-analysis variogram of the zone (copied into smartVariogram) when the method can use azimuth
    // and range, the base variogram's data-analysis switch is on and the data-analysis link is set; else the
    // base variogram.
    virtual const DsVariogram& getSmartVariogram() const;
    DsEstimation3* getEstimationStyle() override { return &estimation_; }
    const DsEstimation3* getEstimationStyle() const override { return &estimation_; }

    // Defaults of this class: children, bodies and records emptied, method 19 and the defaults of every
    // member; statistics, smartVariogram, the parent link and archiveVersion stay.
    void localReset();
    // Run-time links back to null (recursively), zone indices and truncated Gaussian code UNDEF_INT.
    void resetRedundant() const;
    // On a method-19 style: indicator gives method 10 and X and Y ranges 1000.0, else method 8 and, unless
    // keepLimits, both limits absolute at -5.0 and 5.0. Then the children (facies ones as facies).
    void resetDefaults(bool indicator, bool asFacies, bool keepLimits) const;
    // In both child collections: entries that are no child or have no code are erased, then later children
    // with the code of an earlier one.
    void removeDuplicates() const;

    // Every member of `other` but the base part, statistics, smartVariogram, the parent link and
    // archiveVersion; with `withChildren` deep copies of its children in place of this style's, entry for
    // entry (null entries too: the copy stores what the other stores). Then resetRedundant, which spares the
    // collections just copied, and the data-analysis link taken from `other`.
    void copyFrom(const Interpolate3Style& other, bool withChildren);
    // The base part, then copyFrom.
    void deepCopyFrom(const Interpolate3Style& other, bool withChildren);
    // Copies `other` keeping this style's interactive state, turns facies children whose fraction has no
    // data behind it to manual, and copies the other's children into this style's of the same code.
    void deepCopyFromInteractive(const Interpolate3Style& other);

    // The child of that facies (hierarchy) code; when missing and `create`, a new one appended (a facies
    // child linked to this style). The child returned takes this style's zone indices and hierarchy tag.
    Interpolate3Style* getByFaciesCode(int code, bool create);
    Interpolate3Style* getByFaciesCode(int code, bool create) const;
    Interpolate3Style* getByHierarchyCode(int code, bool create);
    Interpolate3Style* getByHierarchyCode(int code, bool create) const;
    // The first truncated Gaussian facies of that code, or null.
    DsTgsimFacies* getTgsimFaciesByCode(int code);
    const DsTgsimFacies* getTgsimFaciesByCode(int code) const;

    bool isFaciesStyle() const;
    // This style unless it is a facies style; else its parent, or null.
    Interpolate3Style* getZoneStyle() const;
    Interpolate3Style* getParentZoneStyle() const { return parentZoneStyle_; }
    void setParentZoneStyle(Interpolate3Style* parent) { parentZoneStyle_ = parent; }

    // The facies codes in use in the zone's layers of `facies` (the cache of getUseCodeStatic).
    const BoolVector& getUseCode(const IntProperty* facies, const PillarGrid2* grid) const;
    // The facies codes in use (entry c true when code c occurs) in the cells with volume of layers k1..k2,
    // cached in `cache`: the cache is rebuilt when the property or the layer range differs from the cached
    // ones or the cache was cleared. With a null property or grid the list is empty and the cache stays
    // invalid (so a later call with a grid fills it); a null cache gives an empty list. The reference is
    // to the cache's own list. Not thread-safe: one cache, one thread.
    static const BoolVector& getUseCodeStatic(const IntProperty* facies, const PillarGrid2* grid, DsStatistics* cache,
                                              int k1, int k2);

    // ---- capability queries ----
    // What the method can use (canUse...) and what it uses now (using...). M is the method code, Z the zone
    // style (getZoneStyle: this style, or the parent of a facies style; may be null), G the Gaussian methods
    // 8 and 28, DT usingDanTrends. The facies-method family (SISim, TGSim, TGTSim) asks Z's method, every
    // other query this style's. Side-effect free, but reading a Variable may refresh its cached value.

    // Method family.
    bool usingSISim() const;        // Z's M is 10
    bool usingTGSim() const;        // Z's M is 9
    bool usingTGTSim() const;       // Z's M is 11
    bool usingSGSim() const;        // M is 8
    bool usingGSim() const;         // G
    bool usingKriging() const;      // M is 16 or 27
    bool usingFastKriging() const;  // M is 27 or 28
    bool usingIndicator() const;    // M is 17, or usingSISim
    bool canBeHorizontal() const;   // M is 0, 4 or 5

    // Data-analysis variogram and trends; the trend-removal options of the settings' own chain.
    bool canUseDanVariogram() const;
    bool usingDanVariogram() const;
    bool canUseDanTrends() const;
    bool usingDanTrends() const;
    bool canUseTrendProperty() const;
    bool canUseTrendSurface() const;
    bool canUseTrendFunction() const;
    bool canUseTrendDepth() const;
    bool usingTrendProperty() const;
    bool usingTrendSurface() const;
    bool usingTrendFunction() const;
    bool usingTrendDepth() const;

    // Output distribution and bivariate transform.
    bool canUseBT() const;
    bool canUseDistribution() const;
    bool usingDistribution() const;
    bool usingBT() const;
    bool canUseBTCrossplot() const;
    bool usingBTCrossplot() const;
    bool usingInternalBT() const;
    bool canUseSpecifiedGeneralDistr() const;
    bool canUseSpecifiedNormalDistr() const;
    bool usingSpecifiedNormalDistr() const;
    bool usingSpecifiedGeneralDistr() const;
    bool usingSourceDataDistr() const;

    // Cokriging and its variants (K: the kriging record).
    bool canUseCokriging() const;
    bool usingCokriging() const;
    // A facies-method zone whose fractions come from the data analysis or whose facies in use take a
    // secondary property, surface or function.
    bool isAnyUsingCokriging() const;
    bool canUseLVM() const;
    bool usingLVM() const;
    bool canUseCOLC() const;
    bool usingCOLC() const;
    bool canUseFastCOLC() const;
    bool usingFastCOLC() const;
    bool canUseLVCC() const;
    bool canUseLVCCProperty() const;
    bool canUseLVCCSurface() const;
    bool usingLVCC() const;
    bool usingLVCCProperty() const;
    bool usingLVCCSurface() const;
    bool canUseTransA2W() const;
    bool usingTransA2W() const;
    bool canUseVarRed() const;

    // Locally varying azimuth and biased cell visitation.
    bool usingLVA() const;
    bool usingLVAProperty() const;
    bool usingLVASurface() const;
    bool usingLVACorrection() const;
    bool usingLVACorrOutput() const;
    // For an indicator-simulation zone (not median IK, not a facies style): whether a facies in use has a
    // locally varying azimuth; otherwise usingLVA.
    bool isAnyUsingLVA() const;
    bool canUseBCV() const;
    bool usingBCV() const;

    // Facies fractions (F: the fraction record); their secondary sources are K's switches.
    bool canUseFractionDan() const;
    bool usingFractionDan() const;
    bool canUseFractionTab() const;
    bool canUseFractionGlobal() const;
    bool usingFractionTab() const;
    bool usingFractionGlobal() const;
    bool canUseFractionProperty() const;
    bool usingFractionProperty() const;
    bool canUseFractionSurface() const;
    bool usingFractionSurface() const;
    bool canUseFractionFunction() const;
    bool usingFractionFunction() const;

    // The partner programs of sgsim and sisim.
    bool usingBrenmorSGSim() const;
    bool usingBrenmorSISim() const;

    // The base's answers, narrowed by these settings.
    bool canUseMinMax() const override;
    bool canUsePrePostTrends() const override;
    bool canUseDoNormalScore() const override;
    bool mustUseDoNormalScore() const override;
    bool canUseLVA() const override;
    bool canUseKrigingVarianceOutput2D() const override;
    bool canUseKrigingVarianceOutput3D() const override;
    bool canUseShiftScale() const override;

    // Whether the facies style at `index` of the facies styles (a position, not a facies code) takes part
    // in the zone's facies modelling. False for an index outside the list, a null entry or another class.
    // Methods 9 and 10: with a data-analysis fraction switch on, from the child's data-analysis settings
    // (false without them); else the stored global fraction above 0. Method 17: the evaluated global
    // fraction above 0 (the stored value when the expression cannot be evaluated). Other methods: false.
    bool isFaciesCodeInUseAt(int index) const;

    // Settings of old archives moved into their present records (only when `move`); with `moveFacies` a
    // style read before version 7 moves its hierarchy children to the facies list.
    void moveOldVersion(bool move, bool moveFacies);
    int getArchiveVersion() const { return archiveVersion_; }

    BodyStyles& getBodyStyles() { return bodyStyles_; }
    const BodyStyles& getBodyStyles() const { return bodyStyles_; }
    Interpolate3Styles& getHierarchyStyles() { return hierarchyStyles_; }
    const Interpolate3Styles& getHierarchyStyles() const { return hierarchyStyles_; }
    Interpolate3Styles& getFaciesStyles() { return faciesStyles_; }
    const Interpolate3Styles& getFaciesStyles() const { return faciesStyles_; }
    // The hierarchy-code collection, then the facies-code one (the walks of StyleTree.h).
    std::array<Interpolate3Styles*, 2> childLists() { return {&hierarchyStyles_, &faciesStyles_}; }
    std::array<const Interpolate3Styles*, 2> childLists() const { return {&hierarchyStyles_, &faciesStyles_}; }
    DsFacies& getFacies() { return facies_; }
    const DsFacies& getFacies() const { return facies_; }
    DsTrend& getTrend() { return trend_; }
    const DsTrend& getTrend() const { return trend_; }
    DsAssign& getAssign() { return assign_; }
    const DsAssign& getAssign() const { return assign_; }
    DsUser& getUser() { return user_; }
    const DsUser& getUser() const { return user_; }
    DsObject& getObject() { return object_; }
    const DsObject& getObject() const { return object_; }
    DsKriging& getKriging() { return kriging_; }
    const DsKriging& getKriging() const { return kriging_; }
    DsExpert& getExpert() { return expert_; }
    const DsExpert& getExpert() const { return expert_; }
    DsFraction& getFraction() { return fraction_; }
    const DsFraction& getFraction() const { return fraction_; }
    TgsimFaciesVector& getTgsimFacies() { return tgsimFacies_; }
    const TgsimFaciesVector& getTgsimFacies() const { return tgsimFacies_; }
    DsTgsimGeometry& getTgsimGeometry() { return tgsimGeometry_; }
    const DsTgsimGeometry& getTgsimGeometry() const { return tgsimGeometry_; }
    DsEstimation3& getEstimation() { return estimation_; }
    const DsEstimation3& getEstimation() const { return estimation_; }
    DsMPFacies& getMPFacies() { return mpFacies_; }
    const DsMPFacies& getMPFacies() const { return mpFacies_; }
    DsStatistics& getStatistics() const { return statistics_; }

    int getUiActiveTab() const { return uiActiveTab_; }
    bool setUiActiveTab(int value);
    int getUiActiveIndex() const { return uiActiveIndex_; }
    bool setUiActiveIndex(int value);
    bool doCalculate() const { return doCalculate_; }
    bool doCalculate(bool value);
    bool makeLog() const { return makeLog_; }
    bool makeLog(bool value);
    KidTag getHierarchyTag() const { return hierarchyTag_; }
    bool setHierarchyTag(KidTag tag);
    int getFaciesCode() const { return faciesCode_; }
    bool setFaciesCode(int code);
    int getTgsimFaciesCode() const { return tgsimFaciesCode_; }
    bool setTgsimFaciesCode(int code) const;
    int getUiTopZoneIndex() const { return uiTopZoneIndex_; }
    bool setUiTopZoneIndex(int index) const;
    int getUiBaseZoneIndex() const { return uiBaseZoneIndex_; }
    bool setUiBaseZoneIndex(int index) const;
    bool isHorizontal() const { return horizontal_; }
    bool isHorizontal(bool value);
    bool isSeparate() const { return separate_; }
    bool isSeparate(bool value);
    bool useMedianIK() const { return useMedianIK_; }
    bool useMedianIK(bool value);
    bool doNotTransform() const { return doNotTransform_; }
    bool doNotTransform(bool value);
    bool doSmooth() const { return smooth_; }
    bool doSmooth(bool value);
    Variable<int>& getSmoothIJDistance() { return smoothIJDistance_; }
    const Variable<int>& getSmoothIJDistance() const { return smoothIJDistance_; }
    Variable<int>& getSmoothKDistance() { return smoothKDistance_; }
    const Variable<int>& getSmoothKDistance() const { return smoothKDistance_; }
    Variable<double>& getSmoothUpscaledImportance() { return smoothUpscaledImportance_; }
    const Variable<double>& getSmoothUpscaledImportance() const { return smoothUpscaledImportance_; }
    const DanZoneStyle* getDanStyle() const { return danStyle_; }
    bool setDanStyle(const DanZoneStyle* style) const;

protected:
    Interpolate3Style();
    Interpolate3Style(const Interpolate3Style& other);
    ~Interpolate3Style() override;

private:
    // This style is an element of `other`'s facies styles.
    bool isChildOf(const Interpolate3Style& other) const;
    // resetRedundant without the child collections.
    void resetOwnRedundant() const;
    // copyFrom for a source outside this style's tree.
    void copyFields(const Interpolate3Style& other, bool withChildren);
    Interpolate3Style* getByCode(Interpolate3Styles& children, int code, bool create, bool asFacies);
    void loadOldVersion(CArchive& ar, int version);
    void loadOldSubClass(CArchive& ar);
    // Refuses (CArchiveException*) a loaded child that is this style or an ancestor being loaded.
    void checkLoadedChildren(CArchive& ar, const Interpolate3Styles& children) const;

    int32_t archiveVersion_ = currentVersion;
    mutable DsVariogram smartVariogram_;
    Interpolate3Style* parentZoneStyle_ = nullptr;
    BodyStyles bodyStyles_;
    Interpolate3Styles hierarchyStyles_;
    Interpolate3Styles faciesStyles_;
    DsFacies facies_;
    DsTrend trend_;
    DsAssign assign_;
    DsUser user_;
    DsObject object_;
    DsKriging kriging_;
    DsExpert expert_;
    DsFraction fraction_;
    TgsimFaciesVector tgsimFacies_;
    DsTgsimGeometry tgsimGeometry_;
    DsEstimation3 estimation_;
    DsMPFacies mpFacies_;
    mutable DsStatistics statistics_;
    int32_t uiActiveTab_ = 0;
    int32_t uiActiveIndex_ = 0;
    bool doCalculate_ = false;
    bool makeLog_ = true;
    KidTag hierarchyTag_ = KidTag::undef();
    int32_t faciesCode_ = UNDEF_INT;
    mutable int32_t tgsimFaciesCode_ = UNDEF_INT;
    mutable int32_t uiTopZoneIndex_ = UNDEF_INT;
    mutable int32_t uiBaseZoneIndex_ = UNDEF_INT;
    bool horizontal_ = false;
    bool separate_ = true;
    bool useMedianIK_ = false;
    bool doNotTransform_ = false;
    bool smooth_ = false;
    Variable<int> smoothIJDistance_{3};
    Variable<int> smoothKDistance_{2};
    Variable<double> smoothUpscaledImportance_{5.0};
    mutable const DanZoneStyle* danStyle_ = nullptr;
    // Set while Serialize reads this style.
    bool loading_ = false;
};

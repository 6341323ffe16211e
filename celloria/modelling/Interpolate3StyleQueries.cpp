// The capability queries of the zone modelling settings: what the chosen method can use and what it uses
// now. The run code obeys the using... answers, so each one is the exact combination of the method, the
// switches of the settings and, for the facies methods, the zone style and its facies children.
#include "celloria/dataanalysis/DanZoneStyle.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "host/base/Variables.h"

namespace {

// A linear scan of the listed codes; an empty list gives false.
bool isMethod(int method, std::initializer_list<int> codes) {
    for (int code : codes)
        if (method == code) return true;
    return false;
}

// Methods with a kriging record of their own (sgsim, kriging, fast kriging, GRF simulation).
bool isKrigingFamily(int method) { return isMethod(method, {8, 16, 27, 28}); }

// The two methods named here decide whether an LVM cokriging choice is run as COLC (see usingLVM
// and usingCOLC).
bool isKt3dFamily(int method) { return method == geoEnums::INTERP_KRIGING || method == geoEnums::INTERP_FAST_KRIGING; }

// True for any mode other than a constant azimuth, and also for a constant azimuth when the
// correction switch is on.
bool usesVaryingAzimuth(const DsVariogram& variogram) {
    return variogram.getLvaMode() != mathEnums::INPUT_CONSTANT || variogram.useLvaCorrection();
}

}  // namespace

// ---- method family ----

bool Interpolate3Style::usingSISim() const {
    // The method is read from the zone style, so a facies child gives the same answer as its zone;
    // with no zone style the answer is false. The same holds for usingTGSim and usingTGTSim.
    const Interpolate3Style* zone = getZoneStyle();
    return zone && zone->getMethod() == geoEnums::INTERP_SISIM;
}

bool Interpolate3Style::usingTGSim() const {
    const Interpolate3Style* zone = getZoneStyle();
    return zone && zone->getMethod() == geoEnums::INTERP_TGSIM;
}

bool Interpolate3Style::usingTGTSim() const {
    const Interpolate3Style* zone = getZoneStyle();
    return zone && zone->getMethod() == geoEnums::INTERP_TGTSIM;
}

// Unlike the three queries above, these read this style's own method and not the zone's.
bool Interpolate3Style::usingSGSim() const { return getMethod() == geoEnums::INTERP_SGSIM; }
// Code 28 is in both this list and the fast-kriging list, so one method can answer true to both.
bool Interpolate3Style::usingGSim() const { return isMethod(getMethod(), {8, 28}); }
bool Interpolate3Style::usingKriging() const { return isKt3dFamily(getMethod()); }
bool Interpolate3Style::usingFastKriging() const { return isMethod(getMethod(), {27, 28}); }
// Indicator kriging is checked on this style's method, SISim on the zone's method.
bool Interpolate3Style::usingIndicator() const {
    return getMethod() == geoEnums::INTERP_INDICATOR_KRIGING || usingSISim();
}
bool Interpolate3Style::canBeHorizontal() const { return isMethod(getMethod(), {0, 4, 5}); }

// ---- data-analysis variogram and trends ----

bool Interpolate3Style::canUseDanVariogram() const { return canUseAzimuthAndRange(getMethod()); }
// The method must allow the data-analysis variogram before the variogram's own switch counts.
bool Interpolate3Style::usingDanVariogram() const {
    return canUseAzimuthAndRange(getMethod()) && getVariogram().useDanVariogram();
}
bool Interpolate3Style::canUseDanTrends() const { return canUseTrends(getMethod()); }
bool Interpolate3Style::usingDanTrends() const { return canUseTrends(getMethod()) && trend_.useDan(); }

// The property trend comes first: while it is on, surface, function and depth are all off. The
// function trend in turn turns off depth. For example, with the property switch off and both the
// function and depth switches on, only usingTrendFunction is true.
bool Interpolate3Style::canUseTrendProperty() const { return canUsePrePostTrends(); }
bool Interpolate3Style::canUseTrendSurface() const { return canUsePrePostTrends() && !trend_.useProperty(); }
bool Interpolate3Style::canUseTrendFunction() const { return canUsePrePostTrends() && !trend_.useProperty(); }
bool Interpolate3Style::canUseTrendDepth() const {
    return canUsePrePostTrends() && !trend_.useProperty() && !usingTrendFunction();
}
bool Interpolate3Style::usingTrendProperty() const { return canUsePrePostTrends() && trend_.useProperty(); }
bool Interpolate3Style::usingTrendSurface() const {
    return canUsePrePostTrends() && !trend_.useProperty() && trend_.useSurface();
}
bool Interpolate3Style::usingTrendFunction() const {
    return canUsePrePostTrends() && !trend_.useProperty() && trend_.useFunction();
}
bool Interpolate3Style::usingTrendDepth() const {
    return canUsePrePostTrends() && !trend_.useProperty() && !usingTrendFunction() && trend_.useDepth();
}

// ---- output distribution and bivariate transform ----

bool Interpolate3Style::canUseBT() const { return usingGSim() && !usingDanTrends(); }
// A distribution is in use whenever it is allowed, so this query and the next one give the same
// answer.
bool Interpolate3Style::canUseDistribution() const { return canUseBT(); }
bool Interpolate3Style::usingDistribution() const { return canUseBT(); }
bool Interpolate3Style::usingBT() const { return canUseBT() && useBT(); }
bool Interpolate3Style::canUseBTCrossplot() const { return usingBT(); }
bool Interpolate3Style::usingBTCrossplot() const {
    return canUseBTCrossplot() && useBT() && getBTDistrType() == DISTR_CROSSPLOT;
}
// The internal transform is the bivariate transform run under the GRF simulation method.
bool Interpolate3Style::usingInternalBT() const { return usingBT() && getMethod() == geoEnums::INTERP_GRF_SIM; }
// The specified distributions are offered only while the bivariate transform is off.
bool Interpolate3Style::canUseSpecifiedGeneralDistr() const { return canUseBT() && !useBT(); }
bool Interpolate3Style::canUseSpecifiedNormalDistr() const { return canUseSpecifiedGeneralDistr(); }
bool Interpolate3Style::usingSpecifiedNormalDistr() const {
    return canUseSpecifiedGeneralDistr() && getDistrType() == DISTR_SPECIFIED_NORMAL && !useBT();
}
bool Interpolate3Style::usingSpecifiedGeneralDistr() const {
    return canUseSpecifiedGeneralDistr() && getDistrType() == DISTR_SPECIFIED_GENERAL && !useBT();
}
// The switch picks which type field is read. With the transform on, the transform's type must be
// the source data; with it off, the output distribution type must be. For example, useBT on with a
// source-data transform type gives true whatever getDistrType holds.
bool Interpolate3Style::usingSourceDataDistr() const {
    return canUseBT() && (useBT() ? getBTDistrType() : getDistrType()) == DISTR_SOURCE_DATA;
}

// ---- cokriging ----

bool Interpolate3Style::canUseCokriging() const { return isKrigingFamily(getMethod()) || usingSISim() || usingTGSim(); }

// The kriging-family check on this style's own method comes first and reads its own kriging
// record. SISim and TGSim instead defer to the zone's aggregate, so every facies child of such a
// zone reports the zone's answer.
bool Interpolate3Style::usingCokriging() const {
    if (isKrigingFamily(getMethod())) return kriging_.useCokriging();
    if (usingSISim() || usingTGSim()) {
        const Interpolate3Style* zone = getZoneStyle();
        return zone && zone->isAnyUsingCokriging();
    }
    return false;
}

// Checks the zone's own data-analysis probability switches first. It then looks at the facies
// children whose code is in use: one child using a secondary fraction property, function or
// surface is enough.
bool Interpolate3Style::isAnyUsingCokriging() const {
    if (!usingSISim() && !usingTGSim()) return false;
    if (fraction_.useDanAttrProb() || fraction_.useDanVertProb()) return true;
    for (int i = 0; i < faciesStyles_.size(); ++i) {
        // A child whose facies code is not in use never turns cokriging on.
        if (!isFaciesCodeInUseAt(i)) continue;
        const Interpolate3Style* c = faciesStyles_.getAt(i);
        if (c->usingFractionProperty() || (c->canUseFractionFunction() && c->kriging_.useSecFunction()) ||
            c->usingFractionSurface())
            return true;
    }
    return false;
}

bool Interpolate3Style::canUseLVM() const { return (usingGSim() || usingSISim() || usingTGSim()) && usingCokriging(); }
bool Interpolate3Style::usingLVM() const {
    // An LVM choice under a method of the kt3d family does not count as LVM here; usingCOLC takes
    // it instead. For example, kriging with the LVM type gives usingLVM false and usingCOLC true.
    return canUseLVM() && kriging_.getCokrigingType() == DsKriging::LVM && !isKt3dFamily(getMethod());
}
bool Interpolate3Style::canUseCOLC() const { return isKrigingFamily(getMethod()) && usingCokriging(); }
bool Interpolate3Style::usingCOLC() const {
    const DsKriging::KrigingType type = kriging_.getCokrigingType();
    return canUseCOLC() && (type == DsKriging::COLC || (type == DsKriging::LVM && isKt3dFamily(getMethod())));
}
// Fast COLC also needs a defined hierarchy tag or the separate_ flag off. usingFastCOLC then
// further needs a current algorithm in the kriging record.
bool Interpolate3Style::canUseFastCOLC() const { return usingCOLC() && (hierarchyTag_.isDef() || !separate_); }
bool Interpolate3Style::usingFastCOLC() const { return canUseFastCOLC() && kriging_.getCurrentAlgorithm() != nullptr; }
// LVCC applies to COLC only outside the kt3d family. The property and surface forms are each used
// as soon as their own switch is on.
bool Interpolate3Style::canUseLVCC() const { return usingCOLC() && !isKt3dFamily(getMethod()); }
bool Interpolate3Style::canUseLVCCProperty() const { return canUseLVCC(); }
bool Interpolate3Style::canUseLVCCSurface() const { return canUseLVCC(); }
bool Interpolate3Style::usingLVCC() const {
    return canUseLVCC() && (kriging_.useLVCCSurface() || kriging_.useLVCCProperty());
}
bool Interpolate3Style::usingLVCCProperty() const { return canUseLVCC() && kriging_.useLVCCProperty(); }
bool Interpolate3Style::usingLVCCSurface() const { return canUseLVCC() && kriging_.useLVCCSurface(); }
// Transforming to the wells needs LVM and is ruled out by data-analysis trends and by a specified
// normal distribution.
bool Interpolate3Style::canUseTransA2W() const {
    return usingLVM() && !usingDanTrends() && !usingSpecifiedNormalDistr();
}
bool Interpolate3Style::usingTransA2W() const { return canUseTransA2W() && kriging_.transformAccToWells(); }
// Variance reduction is offered for SGSIM with cokriging, unless the transform to wells is in use.
bool Interpolate3Style::canUseVarRed() const {
    return getMethod() == geoEnums::INTERP_SGSIM && usingCokriging() && !usingTransA2W();
}

// ---- locally varying azimuth and biased cell visitation ----

bool Interpolate3Style::usingLVA() const { return canUseLVA() && usesVaryingAzimuth(getVariogram()); }
bool Interpolate3Style::usingLVAProperty() const {
    return canUseLVA() && getVariogram().getLvaMode() == mathEnums::INPUT_PROPERTY;
}
bool Interpolate3Style::usingLVASurface() const {
    return canUseLVA() && getVariogram().getLvaMode() == mathEnums::INPUT_SURFACE;
}
bool Interpolate3Style::usingLVACorrection() const { return canUseLVA() && getVariogram().useLvaCorrection(); }
// The correction output counts only while the correction itself is on.
bool Interpolate3Style::usingLVACorrOutput() const {
    return canUseLVA() && getVariogram().useLvaCorrection() && getVariogram().useLvaCorrectionOutput();
}

bool Interpolate3Style::isAnyUsingLVA() const {
    // Every case except a SISim style that is neither median IK nor a facies style gives its own
    // usingLVA answer. In the remaining case the zone's own variogram is not consulted; only the
    // variograms of its in-use facies children are.
    if (!usingSISim() || useMedianIK_ || isFaciesStyle()) return usingLVA();
    for (int i = 0; i < faciesStyles_.size(); ++i) {
        if (!isFaciesCodeInUseAt(i)) continue;
        const Interpolate3Style* c = faciesStyles_.getAt(i);
        if (c->canUseLVA() && usesVaryingAzimuth(c->getVariogram())) return true;
    }
    return false;
}

bool Interpolate3Style::canUseBCV() const {
    return getMethod() == geoEnums::INTERP_SGSIM || usingSISim() || usingTGSim() || usingTGTSim();
}
bool Interpolate3Style::usingBCV() const { return canUseBCV() && kriging_.useBCV(); }

// ---- facies fractions ----

bool Interpolate3Style::canUseFractionDan() const { return usingSISim() || usingTGSim(); }

// Read from the zone's fraction record. The attribute probability counts only when the zone's
// method is 9 or 10, while the vertical probability counts for any method. With no zone style the
// answer is false.
bool Interpolate3Style::usingFractionDan() const {
    const Interpolate3Style* zone = getZoneStyle();
    if (!zone) return false;
    const DsFraction& f = zone->fraction_;
    return (isMethod(zone->getMethod(), {9, 10}) && f.useDanAttrProb()) || f.useDanVertProb();
}

bool Interpolate3Style::canUseFractionTab() const {
    const Interpolate3Style* zone = getZoneStyle();
    if (!zone) return false;
    const int m = zone->getMethod();
    // Codes 11 and 17 always offer the fraction table; codes 9 and 10 offer it only while
    // data-analysis fractions are off. The table is in use whenever it is offered.
    return isMethod(m, {11, 17}) || (isMethod(m, {9, 10}) && !usingFractionDan());
}
bool Interpolate3Style::canUseFractionGlobal() const { return canUseFractionTab(); }
bool Interpolate3Style::usingFractionTab() const { return canUseFractionTab(); }
bool Interpolate3Style::usingFractionGlobal() const { return canUseFractionTab() && fraction_.useGlobalFraction(); }

// A secondary fraction property shuts out the surface and the function, and data-analysis
// fractions shut out the property and the function. The surface is also ruled out by the
// attribute-probability switch of this style's own fraction record.
bool Interpolate3Style::canUseFractionProperty() const { return (usingSISim() || usingTGSim()) && !usingFractionDan(); }
bool Interpolate3Style::usingFractionProperty() const { return canUseFractionProperty() && kriging_.useSecProperty(); }
bool Interpolate3Style::canUseFractionSurface() const {
    return (usingSISim() || usingTGSim()) && !usingFractionProperty() && !fraction_.useDanAttrProb();
}
bool Interpolate3Style::usingFractionSurface() const { return canUseFractionSurface() && kriging_.useSecSurface(); }
bool Interpolate3Style::canUseFractionFunction() const {
    return (usingSISim() || usingTGSim()) && !usingFractionProperty() && !usingFractionDan();
}
bool Interpolate3Style::usingFractionFunction() const { return canUseFractionFunction() && kriging_.useSecFunction(); }

// ---- engine variants ----

bool Interpolate3Style::usingBrenmorSGSim() const {
    // The SGSIM variant is chosen as soon as any one of these features is in use.
    return getMethod() == geoEnums::INTERP_SGSIM && (usingLVA() || usingLVCC() || usingLVM() || usingBT() ||
                                                     usingBCV() || (usingCokriging() && usingTransA2W()));
}

bool Interpolate3Style::usingBrenmorSISim() const {
    return usingSISim() && (usingBCV() || usingCokriging() || isAnyUsingLVA());
}

// ---- the base's answers ----

bool Interpolate3Style::canUseMinMax() const { return !usingDanTrends() && InterpolateStyle::canUseMinMax(); }
bool Interpolate3Style::canUseDoNormalScore() const {
    return !usingDanTrends() && InterpolateStyle::canUseDoNormalScore();
}
bool Interpolate3Style::canUseShiftScale() const { return !usingDanTrends() && InterpolateStyle::canUseShiftScale(); }
// A specified distribution or the bivariate transform frees the method from a forced normal score.
bool Interpolate3Style::mustUseDoNormalScore() const {
    if (usingSpecifiedNormalDistr() || usingSpecifiedGeneralDistr() || usingBT()) return false;
    return InterpolateStyle::mustUseDoNormalScore();
}
// Besides the base rule, pre/post trends are ruled out by data-analysis trends, a specified
// general distribution, a transform crossplot or cokriging.
bool Interpolate3Style::canUsePrePostTrends() const {
    return InterpolateStyle::canUsePrePostTrends() && !usingDanTrends() && !usingSpecifiedGeneralDistr() &&
           !usingBTCrossplot() && !usingCokriging();
}
bool Interpolate3Style::canUseLVA() const { return usingGSim() || usingSISim() || usingTGSim(); }
// The 2D kriging variance output is never offered; the 3D one follows the base's general answer.
bool Interpolate3Style::canUseKrigingVarianceOutput2D() const { return false; }
bool Interpolate3Style::canUseKrigingVarianceOutput3D() const { return canUseKrigingVarianceOutput(); }

// ---- facies in use ----

bool Interpolate3Style::isFaciesCodeInUseAt(int index) const {
    // An index out of range or a null child gives false instead of throwing.
    if (index < 0 || index >= faciesStyles_.size()) return false;
    const Interpolate3Style* c = faciesStyles_.getAt(index);
    if (!c) return false;
    const int method = getMethod();
    // This branch reads this style's own method. With data-analysis probabilities on, the child
    // needs a data-analysis style: the attribute probability asks whether that style's probability
    // is in use. Otherwise the child's fraction surface or its proportion decides.
    if (method == geoEnums::INTERP_TGSIM || method == geoEnums::INTERP_SISIM) {
        if (fraction_.useDanAttrProb() || fraction_.useDanVertProb()) {
            const DanZoneStyle* dan = c->getDanStyle();
            if (!dan) return false;
            if (fraction_.useDanAttrProb()) return dan->getAttrProbability().isInUse();
            return c->usingFractionSurface() || dan->getProportion().isInUse();
        }
        // Only the stored value is compared, with no expression evaluated: a stored 0.0 means the
        // code is not in use.
        return c->fraction_.getGlobalFraction().getStoredValue() > 0.0;
    }
    if (method == geoEnums::INTERP_INDICATOR_KRIGING) {
        // Here the expression is evaluated, and the stored value is only the fallback.
        const Variable<double>& fraction = c->fraction_.getGlobalFraction();
        try {
            return fraction.get() > 0.0;
        } catch (const Variables::EvaluationError&) {
            // A query never throws: an expression that cannot be evaluated leaves the stored value.
            return fraction.getStoredValue() > 0.0;
        }
    }
    // For any other method, no facies code is in use.
    return false;
}

// Facies probability set-up of the facies methods: the global fraction of every facies in use and its
// spatial probability (a trend from the facies' own fraction settings, a vertical proportion curve of the
// data analysis, or a probability curve against an attribute property).
#include "celloria/modelling/BasePropModAlg.h"

#include "celloria/dataanalysis/DanZoneStyle.h"
#include "celloria/modelling/DsFraction.h"
#include "celloria/modelling/DsKriging.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/Interpolate3Styles.h"
#include "celloria/modelling/ProbabilityTrend.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/Property.h"
#include "host/math/Round.h"
#include "host/math/StatsLib.h"
#include "host/shapes/Function2.h"
#include "host/util/Messages.h"
#include "host/util/Str.h"

// Builds the facies probability inputs of a zone's facies methods. initGlobalPdf collects the
// code, the global fraction (percent divided by 100) and the trust flag of each facies in use,
// then rescales the fractions with statsLib::scalePdf. makePdf chooses one spatial source from the
// zone's own fraction settings: attribute probability curves (initAttrPdf), vertical proportion
// trends from the data analysis (initVertPdf), or trends built from each facies' fraction and
// kriging settings (initFractionPdf). Each source clears its outputs, walks the facies in index
// order through faciesInUse, which yields a style only when its code is marked in use, and fails
// through ms::error on missing input.
const Interpolate3Style* BasePropModAlg::faciesInUse(const Interpolate3Style& settings, int i) {
    if (!settings.isFaciesCodeInUseAt(i)) return nullptr;
    return settings.getFaciesStyles().getAt(i);
}

// Clears both outputs first, then appends one code and one fraction per facies in use, in index
// order. For example, facies at 30 and 10 percent enter as 0.3 and 0.1 before scaling. On an error
// the vectors keep the unscaled values collected so far.
bool BasePropModAlg::initGlobalPdf(const Interpolate3Style& settings, IntVector& codes, FloatVector& fractions) const {
    codes.clear();
    fractions.clear();
    BoolVector trusted;
    bool fromDataAnalysis = false;
    const int count = settings.getFaciesStyles().size();
    for (int i = 0; i < count; ++i) {
        const Interpolate3Style* child = faciesInUse(settings, i);
        if (!child) continue;
        if (child->usingFractionDan()) fromDataAnalysis = true;
        const DsFraction& fraction = child->getFraction();
        trusted.push_back(fraction.trustFraction());
        fractions.push_back(static_cast<float>(fraction.getGlobalFraction().get() / 100.0));
        codes.push_back(child->getFaciesCode());
    }
    if (codes.size() < 2) return ms::error("At least 2 facies must be in use in " + extZoneName_);
    // The all-zero test is skipped as soon as one facies in use takes its fraction from the data
    // analysis, so in that case a sum of 0 goes on to scalePdf.
    if (!fromDataAnalysis && math::getSum(fractions) == 0.0) return ms::error("All fractions are 0" + extZoneName_);
    // The trust flags are pushed in step with the fractions, so entry n of each belongs to the
    // same facies; scalePdf rescales the array in place.
    statsLib::scalePdf(fractions.data(), trusted.empty() ? nullptr : trusted.data(),
                       static_cast<int>(fractions.size()));
    return true;
}

// In attribute mode this fills curves and sets attrProperty, leaving trends untouched. In the
// other modes it fills trends, leaves curves alone, and sets attrProperty to null only after
// success.
bool BasePropModAlg::makePdf(const Interpolate3Style& settings, PtrVector<Function2>& curves,
                             const FloatProperty*& attrProperty, PtrVector<ProbabilityTrend>& trends,
                             BoolVector& flags) const {
    const DsFraction& fraction = settings.getFraction();
    if (fraction.useDanAttrProb()) {
        const DanZoneStyle* dan = settings.getDanStyle();
        // attrProperty is written before it is checked, so the attribute error path returns with
        // it null.
        attrProperty = dan ? dan->getAttrProbability().getAttrProperty() : nullptr;
        if (!attrProperty)
            return ms::error("Missing attribute property, please set it in the data analysis\nfor the zone " +
                             extZoneName_);
        return initAttrPdf(settings, curves, flags);
    }
    const bool ok =
        fraction.useDanVertProb() ? initVertPdf(settings, trends, flags) : initFractionPdf(settings, trends, flags);
    if (!ok) return false;
    attrProperty = nullptr;
    return true;
}

// Gives one curve per facies in use, built from the (x, y) points of that facies' own
// data-analysis attribute probability, added in their stored order. At least two points are
// required.
bool BasePropModAlg::initAttrPdf(const Interpolate3Style& settings, PtrVector<Function2>& curves,
                                 BoolVector& flags) const {
    curves.clear();
    flags.clear();
    // The zone's own data-analysis style must exist, although every curve is read from the facies'
    // styles.
    if (!settings.getDanStyle())
        return ms::error("You have not made probability curves in the data analysis\nfor the zone " + extZoneName_);
    const int count = settings.getFaciesStyles().size();
    for (int i = 0; i < count; ++i) {
        const Interpolate3Style* child = faciesInUse(settings, i);
        if (!child) continue;
        const CString code = str::get(child->getFaciesCode());
        const DanZoneStyle* dan = child->getDanStyle();
        if (!dan) return ms::error("Missing probability curve for facies " + code + " in the zone " + extZoneName_);
        const DanAttrProbability& probability = dan->getAttrProbability();
        if (probability.getProbabilities().size() < 2)
            return ms::error("Missing probability curve for facies " + code + "\nfor the zone " + extZoneName_);
        shared::Ptr<Function2> curve = Function2::create();
        for (const Vertex2& point : probability.getProbabilities()) curve->addPoint(point.x, point.y);
        curves.push_back(curve.get());
        // The flag holds the inverse of the renormalize setting, in the same slot that
        // initFractionPdf fills with trustFraction.
        flags.push_back(!probability.renormalize());
    }
    return true;
}

// Each facies in use is first checked for a data-analysis proportion with probabilities. When it
// has a surface fraction, a horizontal trend at the cell centres (optionally scaled) is laid
// first, and the vertical proportion over the filter's K range is applied after it.
bool BasePropModAlg::initVertPdf(const Interpolate3Style& settings, PtrVector<ProbabilityTrend>& trends,
                                 BoolVector& flags) const {
    trends.clear();
    flags.clear();
    if (!settings.getDanStyle())
        return ms::error("You have not made vertical probability curves in the data analysis\nfor the zone " +
                         extZoneName_);
    const int count = settings.getFaciesStyles().size();
    for (int i = 0; i < count; ++i) {
        const Interpolate3Style* child = faciesInUse(settings, i);
        if (!child) continue;
        const CString code = str::get(child->getFaciesCode());
        const DanZoneStyle* dan = child->getDanStyle();
        if (!dan || !dan->getProportion().hasProbabilities())
            return ms::error("Missing vertical probability curve for facies " + code + " in the zone " + extZoneName_);
        // Without an output property a facies is still checked for its curve, but it adds no trend
        // and no flag.
        if (!newProperty_) continue;
        shared::Ptr<ProbabilityTrend> trend = ProbabilityTrend::create(newProperty_->getNode3Size());
        if (!trend) continue;
        const DsFraction& fraction = child->getFraction();
        if (child->usingFractionSurface()) {
            if (const Surface* surface = child->getKriging().getSecSurface())
                trend->initHorizontal(surface, getCellCenters());
            if (fraction.scaleTrends()) trend->scaleTrend(fraction.getTrendScale().get(), true, filter_);
        }
        CString message;
        if (!trend->initDanVertical(dan->getProportion(), filter_.getMinK(), filter_.getMaxK(), message))
            return ms::error("Error in the vertical prob. curve from the data analysis\nfor facies " + code +
                             " in the zone " + extZoneName_ + "\n\n" + message);
        trends.push_back(trend.get());
        // The flag comes from the attribute probability's renormalize setting, even on this
        // vertical path.
        flags.push_back(!dan->getAttrProbability().renormalize());
    }
    return true;
}

// The trend source is picked in this order: a secondary property for SI or TG simulation whose
// fraction is not from the data analysis; then a vertical function and/or a horizontal surface;
// otherwise a constant equal to the global fraction, for example 25 percent giving 0.25.
bool BasePropModAlg::initFractionPdf(const Interpolate3Style& settings, PtrVector<ProbabilityTrend>& trends,
                                     BoolVector& flags) const {
    trends.clear();
    flags.clear();
    const int count = settings.getFaciesStyles().size();
    for (int i = 0; i < count; ++i) {
        const Interpolate3Style* child = faciesInUse(settings, i);
        if (!child) continue;
        const DsFraction& fraction = child->getFraction();
        // A facies whose fraction is not in use, or a run without an output property, adds no
        // entry.
        if (!fraction.isInUse() || !newProperty_) continue;
        shared::Ptr<ProbabilityTrend> trend = ProbabilityTrend::create(newProperty_->getNode3Size());
        if (!trend) continue;
        const DsKriging& kriging = child->getKriging();
        const double value = fraction.getGlobalFraction().get() / 100.0;
        const bool functionTrend = child->canUseFractionFunction() && kriging.useSecFunction();
        // When the secondary property does not narrow to a FloatProperty, no init runs here, and
        // the NONE test below decides the outcome.
        if ((child->usingSISim() || child->usingTGSim()) && !child->usingFractionDan() && kriging.useSecProperty()) {
            if (const FloatProperty* property = FloatProperty::narrow(kriging.getSecProperty()))
                trend->initProperty(property, filter_.getMinK(), filter_.getMaxK());
        } else if (functionTrend || child->usingFractionSurface()) {
            // Function and surface can both apply to one trend: the vertical curve is set first,
            // then the horizontal surface.
            if (functionTrend && kriging.getSecFunction())
                trend->initVertical(kriging.getSecFunction(), filter_.getMinK(), filter_.getMaxK());
            if (child->canUseFractionSurface() && kriging.useSecSurface() && kriging.getSecSurface())
                trend->initHorizontal(kriging.getSecSurface(), getCellCenters());
        } else {
            trend->initConstant(static_cast<float>(value));
        }
        const CString code = str::get(child->getFaciesCode());
        if (trend->getType() == ProbabilityTrend::NONE)
            return ms::error("Missing data for the trend for facies " + code + "\n for the zone " + extZoneName_);
        // Non-constant trends are scaled toward the global fraction when the fraction is manual or
        // of a type other than OTHER. A constant trend already holds that value.
        if (trend->getType() != ProbabilityTrend::CONSTANT &&
            (fraction.useManual() || fraction.getFractionType() != DsFraction::OTHER))
            trend->scaleTrend(value, true, filter_);
        trends.push_back(trend.get());
        flags.push_back(fraction.trustFraction());
    }
    return true;
}

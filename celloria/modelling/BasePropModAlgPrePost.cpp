// Pre- and post-processing of a modelling run: the records are moved into the domain in which the
// algorithm models (through the zone's data-analysis chain or the settings' own transformers), and the
// output is moved back, truncated, given back its conditioning values and made consistent with the grid.
#include "celloria/modelling/BasePropModAlg.h"

#include "celloria/dataanalysis/DTNormalScore.h"
#include "celloria/dataanalysis/DanZoneStyle.h"
#include "celloria/dataanalysis/DataTransformations.h"
#include "celloria/modelling/DsAssign.h"
#include "celloria/modelling/DsTrend.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/Property.h"
#include "host/geometry/DataWindow1.h"
#include "host/grid2d/DsDistribution.h"
#include "host/grid2d/DsSeed.h"
#include "host/grid3d/DefGrid3.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/Messages.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace {

// Wraps a modelling run. executeWithPrePost transforms the records, calls execute, and on success
// back-transforms and truncates the output; the conditioning cells are then put back whether or
// not the run succeeded, and the output is made consistent only on success. On the data-analysis
// path the zone's chain does the work. Otherwise the member transformers run in this order: log,
// trend removal (property, or surface then function), then normal score, bivariate or shift-scale.
// backTransformOutput undoes them in reverse, using state that transformInput set, so the two must
// run in that order on one object. The two method constants are compared with settings.getMethod.
constexpr int METHOD_ASSIGN = 13;
constexpr int METHOD_GRF = 28;

int methodOf(const Interpolate3Style& settings) { return static_cast<int>(settings.getMethod()); }

bool canUseTrendsFor(const Interpolate3Style& settings) { return InterpolateStyle::canUseTrends(methodOf(settings)); }

// Non-positive input is clamped to 0.0001 before the natural log, so 0 and -3 both give about
// -9.21.
double logOf(double v) { return std::log(v <= 0.0 ? 0.0001 : v); }

CString forZone(const CString& zone) { return CString("(For zone: ") + zone + ")"; }

// Whether a chain gives the distribution of its values itself: a normal score step whose edit function holds the
// caller's points.
bool givesOwnDistribution(const DataTransformations& chain) {
    // Returns true at the first normal score step that has edit points; other step types are
    // ignored.
    for (int i = 0; i < chain.getSize(); ++i)
        if (const DTNormalScore* score = DTNormalScore::narrow(chain.getAt(i)); score && score->hasEditPoints())
            return true;
    return false;
}

// Whether a chain gives the Gaussian simulation what it draws: normal scores, from a normal score as its last step.
// The simulation takes the chain's last values as normal scores and carries its own back through the chain.
bool givesNormalScores(const DataTransformations& chain) { return chain.getIndex_NormalScore() != INT_MAX; }

// The reason a Gaussian simulation on the data-analysis path does not run through a chain that gives no normal
// scores; false.
bool refuseChainWithoutNormalScore(const CString& zone) {
    return ms::error(CString("The simulation takes the last values of the data analysis transformations as normal "
                             "scores, and their last step is not a normal score.\nEnd the transformations with a "
                             "normal score, or use none.\n") +
                     forZone(zone));
}

// Value functions for the variance output that keep an undefined value undefined.
float absOf(float v) { return isDef(v) ? std::fabs(v) : UNDEF_FLOAT; }
float rootOf(float v) { return isDef(v) ? std::sqrt(v) : UNDEF_FLOAT; }
float squareOf(float v) { return isDef(v) ? v * v : UNDEF_FLOAT; }

}  // namespace

// All three conditions must hold, and the last one means danChain gives a non-null chain on this
// path, which the dereferences below rely on.
bool BasePropModAlg::onDanPath(const Interpolate3Style& settings) {
    return canUseTrendsFor(settings) && settings.getTrend().useDan() && settings.getDanStyle();
}

const DataTransformations* BasePropModAlg::danChain(const Interpolate3Style& settings) {
    const DanZoneStyle* dan = settings.getDanStyle();
    return dan ? &dan->getTransformations().getTransforms() : nullptr;
}

// The order matters: conditioning values are restored after back transform and truncation so that
// they overwrite those results, and a failed transformInput returns before anything is restored.
bool BasePropModAlg::executeWithPrePost(const Interpolate3Style& settings) {
    // Without an output or a grid there is nothing to run on.
    if (!newProperty_ || !grid_) return false;
    if (!transformInput(settings)) return false;
    const bool ok = execute(settings);
    if (ok) {
        backTransformOutput(settings);
        truncateByLimit(settings);
    }
    restoreUpscaledCells(settings);
    if (ok) makeOutputConsistent();
    return ok;
}

bool BasePropModAlg::transformInput(const Interpolate3Style& settings) {
    // Discrete output, and methods that cannot use trends, leave the records untouched.
    if (newIsDiscrete_ || !canUseTrendsFor(settings)) return true;
    Cell3InfoArray& records = getUpscaled();

    if (onDanPath(settings)) {
        const DataTransformations& chain = *danChain(settings);
        // This check comes before any record is changed, so a refused chain leaves the data as it
        // was.
        if (settings.usingGSim() && !givesNormalScores(chain)) return refuseChainWithoutNormalScore(extZoneName_);
        // The normal score step is fitted from the records before they are transformed in place
        // below.
        if (!initDANormalScore(chain))
            return ms::error(CString("Error in the normal score transformation.\nPlease check this in the data "
                                     "analysis dialog.\n") +
                             forZone(extZoneName_));
        // The loop runs backwards so that eraseAt(n) only shifts records already visited; records
        // that the chain maps to undefined are dropped.
        for (int n = records.getSize() - 1; n >= 0; --n) {
            Cell3Info& record = records[static_cast<size_t>(n)];
            // The step limit passed here is INT_MAX, while initDANormalScore passes the normal
            // score's index.
            const float value = chain.transform(record.getFloatValue(), grid_, record.getCell(), horizonIndices_,
                                                INT_MAX, Vertex3::undef());
            if (isDef(value))
                record.setFloatValue(value);
            else
                records.eraseAt(n);
        }
        // A shift-scale is applied only for an untransformed kriging-variance output from a chain
        // that is not normalized.
        if (chain.isNormalized()) return true;
        if (!settings.usingKrigingVarianceOutput() || settings.isTransformedVariance()) return true;
        shiftScaleTransformer_.initialize(records);
        shiftScaleTransformer_.transform(records);
        return true;
    }

    // The log comes first, so any trend below is removed from log values.
    if (settings.useLog()) logTransformer_.transform(records);

    const DsTrend& trend = settings.getTrend();
    const bool fit = trend.scaleTrends();
    // A property trend excludes the others. Otherwise a surface trend and then a function or depth
    // trend can both apply.
    if (trend.useProperty()) {
        if (trend.getProperty() &&
            propertyTransformer_.initialize(records, trend.getProperty(), trend.usePropLog(), fit))
            propertyTransformer_.transform(records);
    } else {
        if (trend.useSurface() && trend.getSurface() &&
            surfaceTransformer_.initialize(records, trend.getSurface(), fit))
            surfaceTransformer_.transform(records);
        const bool byFunction = trend.useFunction() && trend.getFunction();
        // Depth is used only when no function is selected, and initialize then receives a null
        // function.
        const bool byDepth = !trend.useFunction() && trend.useDepth();
        if ((byFunction || byDepth) &&
            functionTransformer_.initialize(records, byFunction ? trend.getFunction() : nullptr,
                                            trend.getVerticalType(), filter_.getMinK(), filter_.getMaxK(), grid_, fit))
            functionTransformer_.transform(records, grid_);
    }

    const bool internalBT = settings.usingInternalBT();
    // doNotTransform overrides every distribution choice, which leaves only the shift-scale
    // branches below.
    if ((settings.usingSpecifiedNormalDistr() || settings.usingSpecifiedGeneralDistr() ||
         settings.usingDoNormalScore() || internalBT) &&
        !settings.doNotTransform()) {
        Window1 tails;
        // The tails must be found before the normal score or bivariate transformer is initialized,
        // and failing to find them fails the run.
        if (!findTransfTails(settings, tails)) return false;
        if (!internalBT) {
            normalTransformer_.initializeNormalScore(records, tails.lo, tails.hi, settings.getSeed().get());
            normalTransformer_.transform(records);
            return true;
        }
        const DsDistribution& distribution = settings.getDistribution();
        if (!bvTransformer_.initialize(records, tails.lo, tails.hi, distribution, settings.usingBTCrossplot(),
                                       settings.useLog()))
            return false;
        bvTransformer_.transform(records, VirtualProperty::narrow(distribution.getSecProperty()));
        return true;
    }
    if (settings.usingShiftScale()) {
        shiftScaleTransformer_.initialize(records);
        shiftScaleTransformer_.transform(records);
        return true;
    }
    // Not transformed, but its scale carries the variance back.
    if (settings.usingKrigingVarianceOutput() && !settings.isTransformedVariance())
        shiftScaleTransformer_.initialize(records);
    return true;
}

// Collects the record values passed through the steps before the normal score, skipping undefined
// ones. It fits only the first normal score step and returns its isOk. A chain without one returns
// true.
bool BasePropModAlg::initDANormalScore(const DataTransformations& chain) {
    const Cell3InfoArray& records = getUpscaled();
    const int steps = chain.getIndex_NormalScore();
    DoubleVector values;
    for (int n = records.getSize() - 1; n >= 0; --n) {
        const Cell3Info& record = records[static_cast<size_t>(n)];
        const float value =
            chain.transform(record.getFloatValue(), grid_, record.getCell(), horizonIndices_, steps, Vertex3::undef());
        if (isDef(value)) values.push_back(value);
    }
    for (int i = 0; i < chain.getSize(); ++i) {
        const DTNormalScore* score = DTNormalScore::narrow(chain.getAt(i));
        if (!score) continue;
        // A run without data leaves an empty edit function empty: it must not read as a distribution given by the
        // caller in the next run.
        score->initialize(values, false);
        return score->isOk();
    }
    return true;
}

// On the data-analysis path the window is left as the caller passed it; only the data check runs.
bool BasePropModAlg::findTransfTails(const Interpolate3Style& settings, Window1& window) const {
    if (onDanPath(settings)) {
        if (settings.usingGSim() && !givesNormalScores(*danChain(settings)))
            return refuseChainWithoutNormalScore(extZoneName_);
        // The chain carries the simulated scores back through the data's distribution: without a datum there is
        // none, unless the chain's normal score step holds a distribution of the caller's.
        Window1 current;
        if (getUpscaled().findLimit(current) || givesOwnDistribution(*danChain(settings))) return true;
        return ms::error(CString("No upscaled cells found: the simulation draws its values from the distribution of "
                                 "the upscaled cells, and none holds a value.\nGive data, a distribution of the normal "
                                 "score in the data analysis, or a method that needs no data.\n") +
                         forZone(extZoneName_));
    }
    // This default of -1 to 1 is kept when doNotTransform is set.
    window = Window1(-1.0, 1.0);
    if (settings.doNotTransform()) return true;

    Window1 current;
    const bool found = getUpscaled().findLimit(current);
    const bool minAbsolute = settings.useAbsoluteMinimum();
    const bool maxAbsolute = settings.useAbsoluteMaximum();
    // Without a datum the output distribution must be given: limits alone are none, and the simulation's own
    // distribution (that of the source data) has no value to draw.
    if (!found && (!minAbsolute || !maxAbsolute || settings.usingSourceDataDistr()))
        return ms::error(CString("No upscaled cells found, give min and max (in absolute values),\nmean and std in "
                                 "the output distribution.\n") +
                         forZone(extZoneName_));

    const bool log = settings.useLog();
    // Absolute tails are given in the data's own units: map them from the collected range onto the range
    // the records have now (after logarithm and trend removal).
    DataWindow1::Transformation mapping;
    bool mapped = false;
    // Mapping happens only for absolute limits, with data found, a defined collected range, and a
    // collected range that differs from the current one. Without it, an absolute minimum of 5
    // under log becomes ln 5.
    if ((minAbsolute || maxAbsolute) && found && isDef(upscaledMin_) && isDef(upscaledMax_) &&
        (static_cast<double>(upscaledMin_) != current.lo || static_cast<double>(upscaledMax_) != current.hi)) {
        DataWindow1 from(upscaledMin_, upscaledMax_);
        from.setLogarithmic(log);
        const DataWindow1 to(current.lo, current.hi);
        mapping.init(from, to, 0);
        mapped = true;
    }
    auto absolute = [&](double v) { return mapped ? mapping.transform(v) : (log ? logOf(v) : v); };
    const double range = found ? current.hi - current.lo : 0.0;

    const double minValue = settings.getMinimum().get();
    // Percentage tails extend the current range. For example, with 2 to 10 (range 8), -10 percent
    // gives 1.2 and 10 percent gives 10.8.
    double minTail = minAbsolute ? absolute(minValue) : current.lo + minValue * range / 100.0;
    // Keeps each tail strictly outside the data: a 0 percent minimum over 2 becomes the next
    // double below 2.
    if (isDef(current.lo)) minTail = std::min(minTail, std::nextafter(current.lo, -DBL_MAX));

    const double maxValue = settings.getMaximum().get();
    double maxTail = maxAbsolute ? absolute(maxValue) : current.hi + maxValue * range / 100.0;
    if (isDef(current.hi)) maxTail = std::max(maxTail, std::nextafter(current.hi, DBL_MAX));

    if (minTail == maxTail)
        return ms::error(CString("Min value is equal to max value.\nIf using percentage limits, please change to "
                                 "absolute\nand give the min, max value.\nmean and std in the output "
                                 "distribution.\n\nThe reason for this is either wrong input or that\nall the "
                                 "upscaled cells for the zone/facies have the same value.\n\n") +
                         forZone(extZoneName_));
    window = Window1(minTail, maxTail);
    return true;
}

// When a standard deviation is wanted, or the variance is untransformed, the variance property is
// made absolute and square-rooted before the back transforms; if either step fails the variance is
// dropped. It is carried along only when it is untransformed, and it is squared again at the end
// unless a standard deviation was asked for. For example, 4 becomes 2 and is carried, then squared
// back.
void BasePropModAlg::backTransformOutput(const Interpolate3Style& settings) {
    if (!newProperty_ || newIsDiscrete_ || !canUseTrendsFor(settings)) return;

    const bool standardDeviation = settings.isVarianceStdDev();
    const bool transformedVariance = settings.isTransformedVariance();
    Property* variance = nullptr;
    bool rooted = false;
    if (settings.usingKrigingVarianceOutput3D()) {
        variance = Property::narrow(settings.getVarianceProperty());
        if (variance && (standardDeviation || !transformedVariance)) {
            if (variance->unaryOperation(absOf, filter_, true) && variance->unaryOperation(rootOf, filter_, true))
                rooted = true;
            else
                variance = nullptr;
        }
    }
    Property* carried = transformedVariance ? nullptr : variance;

    if (onDanPath(settings)) {
        // This reverses transformInput: the shift-scale is undone before the chain.
        shiftScaleTransformer_.backTransform(newProperty_, filter_, carried);
        danChain(settings)->backTransform(newProperty_, filter_, grid_, horizonIndices_, carried);
    } else {
        // The normal transformer is re-initialized from the specified output distribution, with
        // the mean logged when log is used.
        if (settings.usingSpecifiedNormalDistr()) {
            double mean = settings.getMean().get();
            if (settings.useLog()) mean = logOf(mean);
            normalTransformer_.initializeSpecifiedDistr(mean, settings.getStdDev().get(), 0.0, 0.0);
        } else if (settings.usingSpecifiedGeneralDistr()) {
            // A general distribution is only initialized for METHOD_GRF; for other methods the
            // normal transformer is marked unused, so its back transform below has no work to do.
            if (methodOf(settings) == METHOD_GRF)
                normalTransformer_.initializeGeneralDistr(settings.getGeneralDistr(), 0.0, 0.0);
            else
                normalTransformer_.isUsed(false);
        }
        normalTransformer_.backTransform(newProperty_, filter_, carried);
        bvTransformer_.backTransform(newProperty_, filter_,
                                     VirtualProperty::narrow(settings.getDistribution().getSecProperty()), carried);
        shiftScaleTransformer_.backTransform(newProperty_, filter_, carried);
        // When neither normal score nor shift-scale rescaled the carried variance,
        // backTransformDelta does it, using the scale that was only initialized at the end of
        // transformInput.
        if (!normalTransformer_.isUsed() && !shiftScaleTransformer_.isUsed() && carried)
            shiftScaleTransformer_.backTransformDelta(carried, filter_);
        // The trend and log transformers are undone in the reverse of their order in
        // transformInput.
        functionTransformer_.backTransform(newProperty_, filter_, grid_, carried);
        surfaceTransformer_.backTransform(newProperty_, filter_, grid_, carried);
        propertyTransformer_.backTransform(newProperty_, filter_, carried);
        logTransformer_.backTransform(newProperty_, filter_, carried);
    }

    Transformer3D::copyUndefs(newProperty_, filter_, carried);
    if (rooted && !standardDeviation) variance->unaryOperation(squareOf, filter_, true);
}

// Limits are absolute values, or percentages of the upscaled span beyond its ends; for example, 2
// to 10 with -10 and 10 percent gives 1.2 to 10.8. A side without a limit uses UNDEF_FLOAT,
// negated for the minimum. executeWithPrePost ignores the return value.
bool BasePropModAlg::truncateByLimit(const Interpolate3Style& settings) {
    FloatProperty* output = FloatProperty::narrow(newProperty_);
    if (!output || !settings.canUseMinMax() || settings.doNotTransform() || onDanPath(settings)) return false;
    // The upscaled minimum and maximum are read below, so the upscaled records must be ready
    // first.
    ensureUpscaled();
    const bool range = isDef(upscaledMin_) && isDef(upscaledMax_);
    const double span = range ? double(upscaledMax_) - double(upscaledMin_) : 0.0;

    const double minValue = settings.getMinimum().get();
    double min = -double(UNDEF_FLOAT);
    if (settings.useAbsoluteMinimum())
        min = minValue;
    else if (range)
        min = upscaledMin_ + minValue * span / 100.0;

    const double maxValue = settings.getMaximum().get();
    double max = double(UNDEF_FLOAT);
    if (settings.useAbsoluteMaximum())
        max = maxValue;
    else if (range)
        max = upscaledMax_ + maxValue * span / 100.0;
    return output->trancateByLimits(filter_, static_cast<float>(min), static_cast<float>(max));
}

// Copies the conditioning property's values into the output at the upscaled cells that lie inside
// the zone and are defined in the filter. For METHOD_ASSIGN this happens only when
// isUpscaledUnchanged is set.
void BasePropModAlg::restoreUpscaledCells(const Interpolate3Style& settings) {
    if (!oldProperty_ || !newProperty_) return;
    if (methodOf(settings) == METHOD_ASSIGN && !settings.getAssign().isUpscaledUnchanged()) return;
    // The indices are the conditioning property's: they name the output's cells and the mask's bits only
    // when all three have the same cell counts.
    if (!newProperty_->hasSameCellSize(*oldProperty_)) return;
    const DefGrid3* mask = filter_.getFilterGrid();
    if (mask && !mask->hasSameCellSize(*oldProperty_)) return;
    if (!filter_.hasSameSize(oldProperty_)) return;

    const Index3Vector& cells = getUpscaledIndices();
    for (size_t n = cells.size(); n-- > 0;) {
        const Index3& cell = cells[n];
        if (!filter_.isInsideZone(cell)) continue;
        const int index = oldProperty_->getCellIndex(cell);
        // A cell that the conditioning property cannot index, or that the filter leaves undefined,
        // keeps its modelled value.
        if (index < 0 || !filter_.isFilterDef(index)) continue;
        newProperty_->setVirtualAt(index, oldProperty_->getVirtualAt(index));
    }
}

void BasePropModAlg::makeOutputConsistent() {
    if (newProperty_ && grid_) newProperty_->makeConsistent(grid_, filter_, false, 0.0f);
}

/*
 * Implements the interpolation settings: construction, reset and copy of the fields, the
 * expression hooks of Style, the method tables that say which options a method code can use, a
 * per-method interpolator and the archive format. The can-queries feed the using-queries, which
 * combine a table answer with the matching switch, so a switch left on for a method that cannot
 * use it reads as off. Serialize and its helpers run one code path for storing and loading, so the
 * field order written here is the order read back.
 */
#include "host/grid2d/InterpolateStyle.h"

#include "host/base/Variables.h"
#include "host/geometry/Interpolator2.h"
#include "host/shapes/Function2.h"
#include "host/util/AssignChanged.h"

IMPLEMENT_SERIAL(InterpolateStyle, Style, 1)
CELLORIA_IDENTITY_ID(InterpolateStyle, "InterpolateStyle")

namespace {

// A flag is one byte, 1 or 0; on loading any nonzero byte reads as true, so a stored 2 gives true.
void serializeFlag(CArchive& ar, bool& value) {
    if (ar.IsStoring()) {
        ar << static_cast<uint8_t>(value ? 1 : 0);
        return;
    }
    uint8_t stored = 0;
    ar >> stored;
    value = stored != 0;
}

// An enum or integer goes out as int32 and is cast straight back on loading, with no check that
// the number is one of the enum's values.
template <class E>
void serializeCode(CArchive& ar, E& value) {
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(value);
        return;
    }
    int32_t stored = 0;
    ar >> stored;
    value = static_cast<E>(stored);
}

// Both directions take the variogram's current values into locals first; storing writes them,
// loading overwrites them from the archive and only then pushes them back through the setters.
void serializeVariogram(CArchive& ar, DsVariogram& variogram) {
    Storable::serializeVersion(ar, 0);
    Vertex3 range = variogram.getRange();
    int32_t type = variogram.getType();
    if (ar.IsStoring()) {
        ar << range.x << range.y << range.z << type;
    } else {
        ar >> range.x >> range.y >> range.z >> type;
        // A range is always a number: a non-finite one is a damaged record, never an undefined setting.
        if (!std::isfinite(range.x) || !std::isfinite(range.y) || !std::isfinite(range.z))
            AfxThrowArchiveException(CArchiveException::genericException, ar.fileName());
        variogram.setRange(range);
        variogram.setType(type);
    }
    variogram.getNugget().serialize(ar, true);
    variogram.getRatio().serialize(ar, true);
    variogram.getAzimuth().serialize(ar, true);
    variogram.getDip().serialize(ar, true);
    // The four switches follow the same pattern; on loading they are set back only after all four
    // are read.
    bool useDan = variogram.useDanVariogram();
    mathEnums::InputType mode = variogram.getLvaMode();
    bool correction = variogram.useLvaCorrection();
    bool output = variogram.useLvaCorrectionOutput();
    serializeFlag(ar, useDan);
    serializeCode(ar, mode);
    serializeFlag(ar, correction);
    serializeFlag(ar, output);
    if (ar.IsLoading()) {
        variogram.useDanVariogram(useDan);
        variogram.setLvaMode(mode);
        variogram.useLvaCorrection(correction);
        variogram.useLvaCorrectionOutput(output);
    }
}

// The continuous methods: 0 to 8, 16, 18 to 25, 27 and 28. For example 7 and 16 are continuous, 10
// and 17 are not.
bool isContinuous(int method) {
    return (method >= 0 && method <= 8) || method == 16 || (method >= 18 && method <= 25) || method == 27 ||
           method == 28;
}

}  // namespace

// The general distribution is created here and later replaced rather than dropped, so
// getGeneralDistr never gives null.
InterpolateStyle::InterpolateStyle() : generalDistr_(Function2::create()) {}

// The member initializers give a fresh state with a null variance property, then copyFrom
// overwrites every copied setting, so the copy's variance property stays null.
InterpolateStyle::InterpolateStyle(const InterpolateStyle& other) : Style(other), generalDistr_(Function2::create()) {
    copyFrom(other);
}

InterpolateStyle::~InterpolateStyle() = default;

// Brings every field back to the member initializers' values, so a reset object matches a new one;
// the general distribution becomes a new empty function.
void InterpolateStyle::localReset() {
    method_ = static_cast<geoEnums::GlobalInterpType>(0);
    seed_ = DsSeed();
    variogram_ = DsVariogram();
    minimum_ = Variable<double>(0.0);
    maximum_ = Variable<double>(0.0);
    absoluteMinimum_ = false;
    absoluteMaximum_ = false;
    useLog_ = false;
    doNormalScore_ = false;
    doShiftScale_ = false;
    mean_ = Variable<double>(0.0);
    stdDev_ = Variable<double>(1.0);
    useBT_ = false;
    distribution_ = DsDistribution();
    distrType_ = DISTR_SOURCE_DATA;
    btDistrType_ = DISTR_SOURCE_DATA;
    generalDistr_ = Function2::create();
    krigingVarianceOutput_ = false;
    varianceProperty_ = nullptr;
    varianceStdDev_ = false;
    transformedVariance_ = false;
    removeEngineFiles_ = false;
    hideExternalRun_ = false;
}

void InterpolateStyle::reset() {
    Style::reset();
    localReset();
}

// Copies field by field; the variance property is left out.
void InterpolateStyle::copyFrom(const InterpolateStyle& other) {
    if (&other == this) return;
    method_ = other.method_;
    seed_ = other.seed_;
    variogram_ = other.variogram_;
    minimum_ = other.minimum_;
    maximum_ = other.maximum_;
    absoluteMinimum_ = other.absoluteMinimum_;
    absoluteMaximum_ = other.absoluteMaximum_;
    useLog_ = other.useLog_;
    doNormalScore_ = other.doNormalScore_;
    doShiftScale_ = other.doShiftScale_;
    mean_ = other.mean_;
    stdDev_ = other.stdDev_;
    useBT_ = other.useBT_;
    distribution_ = other.distribution_;
    distrType_ = other.distrType_;
    btDistrType_ = other.btDistrType_;
    // The function is duplicated rather than shared, so later edits of one object's function do
    // not reach the other; when duplicate gives null a new empty function keeps the never-null
    // rule.
    shared::Ptr<Function2> function = Function2::duplicate(other.generalDistr_.get());
    generalDistr_ = function ? function : Function2::create();
    krigingVarianceOutput_ = other.krigingVarianceOutput_;
    varianceStdDev_ = other.varianceStdDev_;
    transformedVariance_ = other.transformedVariance_;
    removeEngineFiles_ = other.removeEngineFiles_;
    hideExternalRun_ = other.hideExternalRun_;
}

void InterpolateStyle::clearVariableExpr() {
    Style::clearVariableExpr();
    seed_.clearVariableExpr();
    variogram_.clearVariableExpr();
    for (Variable<double>* value : {&minimum_, &maximum_, &mean_, &stdDev_}) value->clearExpr();
}

// Appends in order the Style's expressions, the seed's, the variogram's, then minimum, maximum,
// mean and standard deviation; clearVariableExpr clears the same values.
bool InterpolateStyle::getVariableExpr(StringVector& out) const {
    Style::getVariableExpr(out);
    seed_.getVariableExpr(out);
    variogram_.getVariableExpr(out);
    for (const Variable<double>* value : {&minimum_, &maximum_, &mean_, &stdDev_}) out.push_back(value->getString());
    return true;
}

// The Style part is still remapped, but its result is dropped: this class always reports false.
bool InterpolateStyle::applyUniqueTagMap(const UniqueTagMap& map) {
    Style::applyUniqueTagMap(map);
    return false;
}

// The flag argument is not used here.
Interpolator2* InterpolateStyle::createInterpolator(bool) const {
    // Method 6 krigs with the zone variogram in one system; every other method interpolates by inverse
    // distance.
    if (method_ != 6) return new InverseDistanceInterpolator2();
    // The model takes the variogram's engine type, its evaluated nugget and azimuth, and its
    // ranges as major (x), minor (y) and vertical (z).
    SimpleKrigingInterpolator2::Model model;
    model.type = variogram_.getGsLibType();
    // An expression that fails to evaluate throws EvaluationError; the caller then gets null
    // instead of an interpolator.
    try {
        model.nugget = variogram_.getNugget().get();
        model.azimuth = variogram_.getAzimuth().get();
    } catch (const Variables::EvaluationError&) { return nullptr; }
    const Vertex3& range = variogram_.getRange();
    model.rangeMajor = range.x;
    model.rangeMinor = range.y;
    model.rangeVertical = range.z;
    return new SimpleKrigingInterpolator2(model);
}

bool InterpolateStyle::canUseTrends(int method) { return isContinuous(method); }

// E.g. 17 can use azimuth and range though it is not continuous; 7 is continuous but cannot.
bool InterpolateStyle::canUseAzimuthAndRange(int method) {
    return method == 6 || (method >= 8 && method <= 11) || method == 16 || method == 17 || method == 27 || method == 28;
}

// E.g. 7 can output the kriging variance; 8 cannot, though it uses a variogram.
bool InterpolateStyle::canUseKrigingVarianceOutput(int method) {
    return method == 6 || method == 7 || method == 16 || (method >= 18 && method <= 25) || method == 27;
}

bool InterpolateStyle::canUseMinMax() const { return isContinuous(method_); }
bool InterpolateStyle::canUsePrePostTrends() const { return isContinuous(method_); }
bool InterpolateStyle::canUseDoNormalScore() const { return method_ == 8 || method_ == 28; }
bool InterpolateStyle::mustUseDoNormalScore() const { return method_ == 8; }
bool InterpolateStyle::canUseLVA() const { return method_ == 8 || method_ == 28; }
bool InterpolateStyle::canUseKrigingVarianceOutput2D() const { return canUseKrigingVarianceOutput(method_); }
bool InterpolateStyle::canUseKrigingVarianceOutput3D() const { return canUseKrigingVarianceOutput(method_); }
bool InterpolateStyle::canUseShiftScale() const { return method_ == 16 || method_ == 27; }

// Method 8 uses the normal score whatever the switch says, 28 only with the switch on, and every
// other method never, even with the switch on.
bool InterpolateStyle::usingDoNormalScore() const {
    return mustUseDoNormalScore() || (canUseDoNormalScore() && doNormalScore_);
}

bool InterpolateStyle::usingShiftScale() const { return canUseShiftScale() && doShiftScale_; }

bool InterpolateStyle::usingKrigingVarianceOutput() const {
    return canUseKrigingVarianceOutput(method_) && krigingVarianceOutput_;
}

bool InterpolateStyle::usingKrigingVarianceOutput3D() const {
    return canUseKrigingVarianceOutput3D() && krigingVarianceOutput_;
}

bool InterpolateStyle::setMethod(geoEnums::GlobalInterpType method) { return assignChanged(method_, method); }
bool InterpolateStyle::useAbsoluteMinimum(bool value) { return assignChanged(absoluteMinimum_, value); }
bool InterpolateStyle::useAbsoluteMaximum(bool value) { return assignChanged(absoluteMaximum_, value); }
bool InterpolateStyle::useLog(bool value) { return assignChanged(useLog_, value); }
bool InterpolateStyle::doNormalScore(bool value) { return assignChanged(doNormalScore_, value); }
bool InterpolateStyle::doShiftScale(bool value) { return assignChanged(doShiftScale_, value); }
bool InterpolateStyle::useBT(bool value) { return assignChanged(useBT_, value); }
bool InterpolateStyle::setDistrType(DistrType type) { return assignChanged(distrType_, type); }
bool InterpolateStyle::setBTDistrType(DistrType type) { return assignChanged(btDistrType_, type); }
bool InterpolateStyle::useKrigingVarianceOutput(bool value) { return assignChanged(krigingVarianceOutput_, value); }
bool InterpolateStyle::removeEngineFiles(bool value) { return assignChanged(removeEngineFiles_, value); }
bool InterpolateStyle::hideExternalRun(bool value) { return assignChanged(hideExternalRun_, value); }
bool InterpolateStyle::isVarianceStdDev(bool value) { return assignChanged(varianceStdDev_, value); }
bool InterpolateStyle::isTransformedVariance(bool value) { return assignChanged(transformedVariance_, value); }

// Const with a mutable field, so a const style can be linked; setting the same pointer again
// returns false. The pointer is neither owned nor archived.
bool InterpolateStyle::setVarianceProperty(Identifyable* property) const {
    if (varianceProperty_ == property) return false;
    varianceProperty_ = property;
    return true;
}

// The order below is the file format: storing and loading run the same sequence, so moving, adding
// or removing a field changes how every existing archive is read.
void InterpolateStyle::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    Style::Serialize(ar);
    serializeCode(ar, method_);
    seed_.serialize(ar);
    serializeVariogram(ar, variogram_);
    minimum_.serialize(ar, true);
    maximum_.serialize(ar, true);
    serializeFlag(ar, absoluteMinimum_);
    serializeFlag(ar, absoluteMaximum_);
    serializeFlag(ar, useLog_);
    serializeFlag(ar, doNormalScore_);
    serializeFlag(ar, doShiftScale_);
    mean_.serialize(ar, true);
    stdDev_.serialize(ar, true);
    serializeFlag(ar, useBT_);
    // Only the class count and the axis flag of the distribution are archived; they pass through
    // locals and are set back only on loading.
    int32_t classes = distribution_.getNoClasses();
    bool onX = distribution_.isSecondaryOnX();
    serializeCode(ar, classes);
    serializeFlag(ar, onX);
    if (ar.IsLoading()) {
        distribution_.setNoClasses(classes);
        distribution_.setSecondaryOnX(onX);
    }
    serializeCode(ar, distrType_);
    serializeCode(ar, btDistrType_);
    // generalDistr_ cannot be null here, since construction, reset and copyFrom each set it.
    generalDistr_->serializePoints(ar);
    // removeEngineFiles_, hideExternalRun_ and the variance property are not archived; loading
    // keeps their current values.
    serializeFlag(ar, krigingVarianceOutput_);
    serializeFlag(ar, varianceStdDev_);
    serializeFlag(ar, transformedVariance_);
}

/*
 * Maps values to normal scores through a distribution built from data, and maps them back through
 * either that distribution or one built from an editable function. initialize builds both: raw_
 * from the defined data values, and edit_ from function_ (or from a three-point placeholder when
 * function_ is empty) when there is no data or raw data is not used. Both live in state that const
 * methods rebuild, so transform, backTransform and isOk depend on initialize having run since the
 * last load or settings change. Serialize stores only the function and the settings, and it clears
 * the built distributions on load.
 */
#include "celloria/dataanalysis/DTNormalScore.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"
#include "celloria/dataanalysis/DataTransformations.h"
#include "host/math/Random.h"
#include "host/util/Str.h"

#include <climits>
#include <cmath>
#include <vector>

IMPLEMENT_SERIAL(DTNormalScore, Storable, 1)
CELLORIA_IDENTITY_ID(DTNormalScore, "DTNormalScore")

namespace {

// The relative gap left between the data and a tail end that does not lie beyond it.
constexpr double tailGap = 1e-5;

// Zero counts as neither sign, so data that starts exactly at 0 still gets a tail end a little
// below it.
bool haveOppositeSigns(double a, double b) { return (a > 0.0 && b < 0.0) || (a < 0.0 && b > 0.0); }

// A function with no points counts as no function: the archive record cannot tell them apart.
bool isEmpty(const Function2* function) { return !function || function->getNoPoints() == 0; }

}  // namespace

DTNormalScore::DTNormalScore() { setName("Normal score"); }

// The function and both built distributions are duplicated, so the copy shares nothing with the
// original and needs no new initialize.
DTNormalScore::DTNormalScore(const DTNormalScore& other)
    : DataTransformation(other),
      settings_(other.settings_),
      function_(Function2::duplicate(other.function_.get())),
      edit_(NumericDistribution2::duplicate(other.edit_.get())),
      raw_(NumericDistribution2::duplicate(other.raw_.get())),
      withoutData_(other.withoutData_) {}

void DTNormalScore::copyFrom(const DTNormalScore& other) {
    if (&other == this) return;
    DataTransformation::copyFrom(other);
    settings_ = other.settings_;
    function_ = Function2::duplicate(other.function_.get());
    edit_ = NumericDistribution2::duplicate(other.edit_.get());
    raw_ = NumericDistribution2::duplicate(other.raw_.get());
    withoutData_ = other.withoutData_;
}

namespace {
// A floating setting keeps no non-finite value: it becomes the undefined value, which archives carry.
double finiteOrUndef(double value) { return isDef(value) ? value : UNDEF_DOUBLE; }
}  // namespace

bool DTNormalScore::setMin(double value) { return assignChanged(settings_.min, finiteOrUndef(value)); }
bool DTNormalScore::setMax(double value) { return assignChanged(settings_.max, finiteOrUndef(value)); }
bool DTNormalScore::setPercentMin(double value) { return assignChanged(settings_.percentMin, finiteOrUndef(value)); }
bool DTNormalScore::setPercentMax(double value) { return assignChanged(settings_.percentMax, finiteOrUndef(value)); }
bool DTNormalScore::setMean(double value) { return assignChanged(settings_.mean, finiteOrUndef(value)); }
bool DTNormalScore::setStd(double value) { return assignChanged(settings_.std, finiteOrUndef(value)); }
bool DTNormalScore::useMinAbs(bool use) { return assignChanged(settings_.useMinAbs, use); }
bool DTNormalScore::useMaxAbs(bool use) { return assignChanged(settings_.useMaxAbs, use); }
bool DTNormalScore::despike(bool use) { return assignChanged(settings_.despike, use); }
bool DTNormalScore::useRawData(bool use) { return assignChanged(settings_.useRawData, use); }
bool DTNormalScore::setNoIntervals(int count) { return assignChanged(settings_.noIntervals, count); }

const Function2* DTNormalScore::getDistribution() const {
    // An empty function is created on first use, even through the const overload, so callers get
    // an object instead of null.
    if (!function_) function_ = Function2::create();
    return function_.get();
}

Function2* DTNormalScore::getDistribution() {
    if (!function_) function_ = Function2::create();
    return function_.get();
}

void DTNormalScore::copyDistributionFrom(const Function2* function) { function_ = Function2::duplicate(function); }

void DTNormalScore::initialize(DoubleVector& values, bool keepPlaceholder) const {
    // withoutData_ records that no defined value was found; getBackDistribution reads it to fall
    // back to edit_.
    withoutData_ = !initializeRawData(values);
    // edit_ is rebuilt only when it can serve as the back distribution; otherwise it is left as it
    // was.
    if (withoutData_ || !settings_.useRawData) initializeEditFunction(keepPlaceholder);
}

bool DTNormalScore::hasEditPoints() const { return !isEmpty(function_.get()); }

bool DTNormalScore::initializeRawData(const DoubleVector& values) const {
    // raw_ is cleared first, so a failure below leaves no distribution from earlier data.
    raw_ = nullptr;
    std::vector<double> data;
    data.reserve(values.size());
    double dataMin = UNDEF_DOUBLE;
    double dataMax = UNDEF_DOUBLE;
    for (double v : values) {
        if (!isDef(v)) continue;
        data.push_back(v);
        if (!isDef(dataMin) || v < dataMin) dataMin = v;
        if (!isDef(dataMax) || v > dataMax) dataMax = v;
    }
    // With no defined value, raw_ stays null, so transform gives UNDEF_FLOAT until initialize runs
    // again with data.
    if (data.empty()) return false;

    const double range = dataMax - dataMin;
    const double eps = range * tailGap;
    // Example: data from 10 to 20 with percentMin 5 gives lo = 10 - |10 * 5 / 100| = 9.5; with
    // useMinAbs, the stored min is used as it stands.
    double lo = settings_.useMinAbs ? settings_.min : dataMin - std::fabs(range * settings_.percentMin / 100.0);
    double hi = settings_.useMaxAbs ? settings_.max : dataMax + std::fabs(range * settings_.percentMax / 100.0);
    // A tail end that does not lie beyond the data is pushed just past it: data from 10 to 20 with
    // an absolute min of 12 gives lo = 10 - 10 * 1e-5 = 9.9999.
    if (dataMin <= lo) {
        lo = dataMin - eps;
        // If that step crosses zero, the end stops at 0: for data from 0.000001 to 1, lo =
        // 0.000001 - about 0.00001 is negative, so lo becomes 0.
        if (haveOppositeSigns(dataMin, lo)) lo = 0.0;
    }
    if (dataMax >= hi) {
        hi = dataMax + eps;
        if (haveOppositeSigns(dataMax, hi)) hi = 0.0;
    }

    shared::Ptr<NumericDistribution2> raw = NumericDistribution2::create();
    // raw_ is set only when initGeneral succeeds, yet the function still reports that data was
    // found.
    if (raw->initGeneral(data.data(), static_cast<int>(data.size()), false, lo, hi, true, settings_.despike, true, 0))
        raw_ = raw;
    return true;
}

void DTNormalScore::initializeEditFunction(bool keepPlaceholder) const {
    edit_ = nullptr;
    shared::Ptr<Function2> function = function_;
    // An empty or missing function gets the placeholder points (0, 0), (0.5, 1) and (1, 0); it is
    // written back to function_ only when keepPlaceholder is set, and otherwise function_ stays as
    // it was.
    if (isEmpty(function.get())) {
        function = Function2::create();
        function->addPoint(0.0, 0.0);
        function->addPoint(0.5, 1.0);
        function->addPoint(1.0, 0.0);
        if (keepPlaceholder) function_ = function;
    }
    shared::Ptr<NumericDistribution2> edit = NumericDistribution2::create();
    if (edit->initFromDistributionFunction(function.get())) edit_ = edit;
}

Window1 DTNormalScore::getTransformedLimit() const {
    // Fewer than three points leave no inner pair; the window spans the transformed x of the
    // second and next-to-last points, leaving out both end points.
    if (!raw_ || raw_->getNoPoints() < 3) return Window1::undef();
    const int n = raw_->getNoPoints();
    return Window1(raw_->transform(raw_->getAt(1).x), raw_->transform(raw_->getAt(n - 2).x));
}

const NumericDistribution2* DTNormalScore::getBackDistribution() const {
    // raw_ serves the back transform only when raw data is asked for and initialize found data;
    // otherwise edit_ serves, and it may be null.
    return settings_.useRawData && !withoutData_ ? raw_.get() : edit_.get();
}

// True only once initialize has built the distribution that getBackDistribution chooses.
bool DTNormalScore::isOk() const { return getBackDistribution() != nullptr; }

float DTNormalScore::transform(float value, const Vertex3&, const Index3&) const {
    // The forward direction uses raw_ alone, even when the back direction uses edit_.
    if (!raw_) return UNDEF_FLOAT;
    return doubleToFloat(raw_->transform(value));
}

float DTNormalScore::backTransform(float value, const Vertex3&, const Index3&) const {
    const NumericDistribution2* distribution = getBackDistribution();
    if (!distribution) return UNDEF_FLOAT;
    return doubleToFloat(distribution->backTransform(value));
}

float DTNormalScore::backTransformDeltaAt(float delta, float value) const {
    const NumericDistribution2* distribution = getBackDistribution();
    if (!isDef(value) || !distribution) return UNDEF_FLOAT;
    return doubleToFloat(distribution->backTransformDeltaAt(delta, value, 1.0));
}

bool DTNormalScore::isEqualTo(const DataTransformation& other, Comparison mode) const {
    const DTNormalScore* o = narrow(&other);
    if (!o || !isBaseEqualTo(other, mode) || !(settings_ == o->settings_)) return false;
    const Function2* a = function_.get();
    const Function2* b = o->function_.get();
    // A null function and a function with no points compare equal, matching what the archive can
    // record.
    if (isEmpty(a) || isEmpty(b)) return isEmpty(a) && isEmpty(b);
    return !(*a != *b);
}

void DTNormalScore::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    DataTransformation::Serialize(ar);
    if (ar.IsStoring()) {
        // Storing needs an object to write, so a missing function is first created empty.
        getDistribution();
    } else {
        // Loading drops the built distributions and the no-data mark, so initialize must run again
        // before the step can transform values.
        function_ = Function2::create();
        edit_ = nullptr;
        raw_ = nullptr;
        withoutData_ = false;
    }
    function_->serializePoints(ar);
    Settings& s = settings_;
    // The order of these reads and writes is the record's layout and must stay the same for
    // storing and loading.
    for (double* v : {&s.min, &s.max, &s.percentMin, &s.percentMax, &s.mean, &s.std}) serializeFiniteValue(ar, *v);
    for (bool* flag : {&s.useMinAbs, &s.useMaxAbs, &s.despike}) serializeValue(ar, *flag);
    serializeValue(ar, s.noIntervals);
    serializeValue(ar, s.useRawData);
}

void DTNormalScore::testMe(float min, float max, int dataCount, int testCount) {
    DataTransformations chain;
    shared::Ptr<DTNormalScore> step = DTNormalScore::create();
    chain.pushBack(step.get());
    DoubleVector data;
    for (int i = 0; i < dataCount; ++i) data.push_back(rnd::getUniformDouble(min, max));
    step->initialize(data);
    const IntVector horizonLayers{0, 1};
    const Index3 cell(0, 0, 0);
    const Vertex3 point(0.0, 0.0, 0.0);
    for (int i = 0; i < testCount; ++i) {
        const float x = rnd::getUniformFloat(min, max);
        // Each sample goes forward and back through a one-step chain and is printed as x -> y ->
        // z, so the round trip can be checked by eye.
        const float y = chain.transform(x, nullptr, cell, horizonLayers, INT_MAX, point);
        const float z = chain.backTransform(y, nullptr, cell, horizonLayers, point, nullptr);
        str::print(str::get(x, str::GOOD_WITH_ZEROS) + "  ->  " + str::get(y, str::GOOD_WITH_ZEROS) + "  ->  " +
                   str::get(z, str::GOOD_WITH_ZEROS));
    }
}

/*
 * Adapts grid properties, well cells and plain arrays to the data interface of the geostat
 * engines. Each adapter answers reads or writes by cell (i, j, k) or by linear index n and
 * attribute, giving an undefined value or 0 outside its range. PropertyData keeps the grid, its
 * volume grid, the filter and the zone's layer range, and isUsed limits property access to
 * defined, filtered cells. The in-memory stores lay cells out from the largest layer down.
 * prepareCokrigingWorkingData decides whether fast cokriging reuses, makes or drops the working
 * data kept in the zone's kriging record.
 */
#include "celloria/geostat/PropertyData.h"

#include "celloria/geostat/AngleFold.h"
#include "celloria/modelling/DsKriging.h"
#include "celloria/modelling/DsStatistics.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/ProbabilityTrend.h"
#include "celloria/properties/Property.h"
#include "celloria/properties/VirtualProperty.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/MinMax.h"
#include "host/math/StatsLib.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Distribution2.h"
#include "host/shapes/Function2.h"
#include "host/shapes/Points2.h"
#include "host/util/Messages.h"

#include <cmath>
#include <cstdint>

namespace {

// Undefined value in engine output; fromEngine turns it into UNDEF_FLOAT before any write to a
// property.
constexpr float kEngineUndef = -999.0f;
// Floor given to any probability that is not above 0 after scaling.
constexpr float kSmallestProbability = 1e-10f;

float fromEngine(float value) { return value == kEngineUndef ? UNDEF_FLOAT : value; }

// A cell's code, truncated; undefined or out-of-range values give the undefined int.
int truncateCode(float value) {
    // The upper bound is exclusive, so the cast never overflows; the cast truncates toward zero,
    // giving 3.7 → 3 and -2.5 → -2.
    return isDef(value) && value >= float(INT32_MIN) && value < -float(INT32_MIN) ? static_cast<int>(value) : UNDEF_INT;
}

// Sizes one store; false after the out-of-memory report when it cannot be made.
bool sizeStore(DynamicHugeVector<float>& store, int count) {
    // On failure, the out-of-memory report's result is returned, which the callers treat as false.
    if (store.resize(count)) return true;
    return ms::outOfMemory();
}

}  // namespace

// ---- PropertyData ----

PropertyData::PropertyData(const PillarGrid2* grid, const PropertyFilter* filter) { set(grid, filter); }

// The layer range comes from the filter; without a filter it is undefined, so hasZoneRange is
// false.
void PropertyData::set(const PillarGrid2* grid, const PropertyFilter* filter) {
    grid_ = grid;
    volume_ = grid ? grid->getVolumeGrid() : nullptr;
    filter_ = filter;
    minK_ = filter ? filter->getMinK() : UNDEF_INT;
    maxK_ = filter ? filter->getMaxK() : UNDEF_INT;
}

// minK_ and maxK_ stay, so the stores can still index by layer after the grid is gone.
void PropertyData::dropGrid() {
    grid_ = nullptr;
    volume_ = nullptr;
    filter_ = nullptr;
}

bool PropertyData::hasZoneRange() const { return minK_ != UNDEF_INT && maxK_ != UNDEF_INT && minK_ <= maxK_; }

// Without a volume grid every count is 0.
int PropertyData::getNoData() const { return volume_ ? volume_->getNoCells() : 0; }
int PropertyData::getNoCellsI() const { return volume_ ? volume_->getNoCellsI() : 0; }
int PropertyData::getNoCellsJ() const { return volume_ ? volume_->getNoCellsJ() : 0; }

double PropertyData::getCellDepth(int i, int j, int k) const {
    return grid_ ? grid_->getCellCenterDepth(Index3(i, j, k), false) : UNDEF_DOUBLE;
}

void PropertyData::getCellCenter(int i, int j, int k, double* x, double* y, double* z) const {
    const Vertex3 c = grid_ ? grid_->getCellCenter(Index3(i, j, k)) : Vertex3(UNDEF_DOUBLE, UNDEF_DOUBLE, UNDEF_DOUBLE);
    if (x) *x = c.x;
    if (y) *y = c.y;
    if (z) *z = c.z;
}

bool PropertyData::isUsed(const Index3& cell) const {
    // isCellInside is checked first, so an index outside the grid is never queried.
    return volume_ && volume_->isCellInside(cell) && volume_->isCellDefAt(cell) &&
           (!filter_ || filter_->isFilterDef(cell));
}

bool PropertyData::isUsed(int n) const {
    return volume_ && volume_->isCellDefAt(n) && (!filter_ || filter_->isFilterDef(n));
}

// ---- InputPropertyData ----

InputPropertyData::InputPropertyData(const PillarGrid2* grid, const PropertyFilter* filter,
                                     const VirtualProperty* input)
    : PropertyData(grid, filter), input_(input) {
    // One attribute: the input property's value.
    setNoAttr(1);
}

void InputPropertyData::set(const PillarGrid2* grid, const PropertyFilter* filter, const VirtualProperty* input) {
    PropertyData::set(grid, filter);
    input_ = input;
}

bool InputPropertyData::isIntData() const { return input_ && input_->isDiscrete(); }

float InputPropertyData::getFloatValueAt(int i, int j, int k, int) const {
    const Index3 cell(i, j, k);
    return input_ && isUsed(cell) ? input_->getAtCell(cell) : UNDEF_FLOAT;
}

float InputPropertyData::getFloatValue(int n, int) const {
    // n is also bounded by the input's own cell count.
    return input_ && isUsed(n) && n < input_->getNoCells() ? input_->getVirtualAt(n) : UNDEF_FLOAT;
}

// ---- InputLVAPropertyData ----

namespace {
float foldAzimuth(float value) {
    // Undefined and non-finite values are passed on unchanged.
    if (!isDef(value) || !std::isfinite(value)) return value;
    return static_cast<float>(geostat::foldAngle(value));
}
}  // namespace

float InputLVAPropertyData::getFloatValueAt(int i, int j, int k, int attr) const {
    return foldAzimuth(InputPropertyData::getFloatValueAt(i, j, k, attr));
}

float InputLVAPropertyData::getFloatValue(int n, int attr) const {
    return foldAzimuth(InputPropertyData::getFloatValue(n, attr));
}

// ---- InputNSPropertyData ----

CELLORIA_IDENTITY_ID(InputNSPropertyData, "InputNSPropertyData")

shared::Ptr<InputNSPropertyData> InputNSPropertyData::create() {
    return shared::Ptr<InputNSPropertyData>(new InputNSPropertyData());
}

int InputNSPropertyData::storageIndex(int i, int j, int k) const {
    // Example: ni 4, nj 3, maxK 10, cell (1, 2, 9) gives 1 + (2 + 1·3)·4 = 21.
    if (i < 0 || i >= ni_ || j < 0 || j >= nj_ || k < getMinK() || k > getMaxK()) return -1;
    return i + (j + (getMaxK() - k) * nj_) * ni_;
}

bool InputNSPropertyData::initialize(int mode, const Distribution2* distribution) {
    // Only a continuous input with a valid zone range can be stored.
    if (!input_ || input_->isDiscrete() || !hasZoneRange()) return false;
    // Mode 0 stores raw values, 1 the distribution's transform, 2 normal scores.
    if (mode < 0 || mode > 2 || (mode == 1 && !distribution)) return false;
    const int ni = getNoCellsI();
    const int nj = getNoCellsJ();
    // The product is taken in 64 bits, so an oversized grid is refused instead of wrapping.
    const long long count = static_cast<long long>(ni) * nj * (getMaxK() - getMinK() + 1);
    if (count <= 0 || count > INT32_MAX) return false;
    if (!sizeStore(values_, static_cast<int>(count))) return false;
    // The sizes change only after the store was made, so a failed allocation leaves them as
    // before.
    ni_ = ni;
    nj_ = nj;
    count_ = static_cast<int>(count);
    int n = 0;
    // The loop order is the layout of storageIndex, so n equals storageIndex(i, j, k) at each
    // step.
    for (int k = getMaxK(); k >= getMinK(); --k)
        for (int j = 0; j < nj; ++j)
            for (int i = 0; i < ni; ++i, ++n) {
                // Read through the base class, so unused cells are stored as undefined.
                const float v = InputPropertyData::getFloatValueAt(i, j, k, 0);
                if (mode == 1)
                    values_[n] =
                        isDef(v) && std::isfinite(v) ? static_cast<float>(distribution->transform(v)) : UNDEF_FLOAT;
                else
                    values_[n] = v;
            }
    if (mode == 2) {
        DynamicHugeVector<float> scores;
        if (!VirtualProperty::normalScore(values_, scores)) {
            // No defined value: every score undefined. Nothing at all: keep the stored (undefined) values.
            for (int m = 0; m < count_; ++m) values_[m] = UNDEF_FLOAT;
            return true;
        }
        // Scores share the store's indices, one for each cell.
        for (int m = 0; m < count_; ++m) values_[m] = scores[m];
    }
    return true;
}

float InputNSPropertyData::getFloatValueAt(int i, int j, int k, int) const {
    const int m = storageIndex(i, j, k);
    // Both the store range and the filter must admit the cell.
    return m >= 0 && m < count_ && isUsed(Index3(i, j, k)) ? values_[m] : UNDEF_FLOAT;
}

float InputNSPropertyData::getFloatValue(int n, int attr) const {
    // n is the grid's linear index, as for every grid adapter; the store runs from the largest layer down.
    if (n < 0 || ni_ <= 0 || nj_ <= 0) return UNDEF_FLOAT;
    // Example: ni 4, nj 3, n 29 gives i 1, j 1, k 2; a k outside the zone makes storageIndex give
    // -1, hence undefined.
    const int i = n % ni_;
    const int j = (n / ni_) % nj_;
    const int k = n / ni_ / nj_;
    return getFloatValueAt(i, j, k, attr);
}

// ---- WorkingPropertyData ----

CELLORIA_IDENTITY_ID(WorkingPropertyData, "WorkingPropertyData")

shared::Ptr<WorkingPropertyData> WorkingPropertyData::create() {
    return shared::Ptr<WorkingPropertyData>(new WorkingPropertyData());
}

// The identity check runs before the cast, so a Shared of another class gives null.
WorkingPropertyData* WorkingPropertyData::cast(Shared* object) {
    return object && object->isA(Identifyable::ClassName(ID)) ? dynamic_cast<WorkingPropertyData*>(object) : nullptr;
}

bool WorkingPropertyData::allocate(int attributes) {
    if (attributes < 1 || !hasZoneRange()) return false;
    const int ni = PropertyData::getNoCellsI();
    const int nj = PropertyData::getNoCellsJ();
    const long long count = static_cast<long long>(ni) * nj * (getMaxK() - getMinK() + 1);
    if (count <= 0 || count > INT32_MAX) return false;
    // Every store is sized before any member changes, so a failure keeps the earlier data.
    std::vector<DynamicHugeVector<float>> values(static_cast<size_t>(attributes));
    for (DynamicHugeVector<float>& store : values)
        if (!sizeStore(store, static_cast<int>(count))) return false;
    values_ = std::move(values);
    attributes_ = attributes;
    setNoAttr(attributes);
    ni_ = ni;
    nj_ = nj;
    perAttribute_ = static_cast<int>(count);
    // The grid is dropped because the data must outlive it when kept across runs.
    dropGrid();
    return true;
}

int WorkingPropertyData::storageIndex(int i, int j, int k) const {
    // There is no layer check here: above maxK the index comes out negative and below minK it is
    // at least perAttribute_, so the bounds in getFloatValue and setFloatValue reject it.
    if (i < 0 || i >= ni_ || j < 0 || j >= nj_) return -1;
    return i + (j + (getMaxK() - k) * nj_) * ni_;
}

float WorkingPropertyData::getFloatValueAt(int i, int j, int k, int attr) const {
    return getFloatValue(storageIndex(i, j, k), attr);
}

void WorkingPropertyData::setFloatValueAt(int i, int j, int k, int attr, float value) {
    setFloatValue(storageIndex(i, j, k), attr, value);
}

float WorkingPropertyData::getFloatValue(int n, int attr) const {
    if (attr < 0 || attr >= attributes_ || n < 0 || n >= perAttribute_) return UNDEF_FLOAT;
    return values_[static_cast<size_t>(attr)][n];
}

void WorkingPropertyData::setFloatValue(int n, int attr, float value) {
    if (attr < 0 || attr >= attributes_ || n < 0 || n >= perAttribute_) return;
    values_[static_cast<size_t>(attr)][n] = value;
}

// ---- OutputPropertyData ----

OutputPropertyData::OutputPropertyData(const PillarGrid2* grid, const PropertyFilter* filter, Property* first,
                                       Property* second)
    : PropertyData(grid, filter), first_(first), second_(second) {
    // A second attribute only when a second property is given.
    setNoAttr(second ? 2 : 1);
}

Property* OutputPropertyData::property(int attr) const {
    if (attr == 0) return first_;
    if (attr == 1) return second_;
    return nullptr;
}

bool OutputPropertyData::isIntData() const { return first_ && first_->isDiscrete(); }

float OutputPropertyData::getFloatValueAt(int i, int j, int k, int attr) const {
    const Property* p = property(attr);
    return p ? p->getAtCell(Index3(i, j, k)) : UNDEF_FLOAT;
}

float OutputPropertyData::getFloatValue(int n, int attr) const {
    const Property* p = property(attr);
    return p && n >= 0 && n < p->getNoCells() ? p->getVirtualAt(n) : UNDEF_FLOAT;
}

void OutputPropertyData::setFloatValueAt(int i, int j, int k, int attr, float value) {
    Property* p = property(attr);
    const Index3 cell(i, j, k);
    // Writes reach used cells only; the engine's undefined marker becomes UNDEF_FLOAT.
    if (p && isUsed(cell)) p->setAtCell(cell, fromEngine(value));
}

void OutputPropertyData::setFloatValue(int n, int attr, float value) {
    Property* p = property(attr);
    if (p && isUsed(n) && n < p->getNoCells()) p->setVirtualAt(n, fromEngine(value));
}

// ---- KeyoutData ----

KeyoutData::KeyoutData(const PillarGrid2* grid, const PropertyFilter* filter) : PropertyData(grid, filter) {
    setNoAttr(1);
    setComment("TARVIK: Keyout array");
}

// Keyout flag: 1 for a used cell, 0 otherwise.
int KeyoutData::getIntValueAt(int i, int j, int k, int) const { return isUsed(Index3(i, j, k)) ? 1 : 0; }

int KeyoutData::getIntValue(int n, int) const { return isUsed(n) ? 1 : 0; }

// ---- IndicatorPropertyData ----

IndicatorPropertyData::IndicatorPropertyData(const PillarGrid2* grid, const PropertyFilter* filter, Property* output)
    : PropertyData(grid, filter), output_(output) {
    setNoAttr(1);
}

void IndicatorPropertyData::setCategories(const IntVector& codes, const FloatVector& weights) {
    codes_ = codes;
    weights_ = weights;
    // One buffer slot for each weight, filled by the engine one attribute at a time.
    buffer_.assign(weights.size(), 0.0f);
}

bool IndicatorPropertyData::isIntData() const { return output_ && output_->isDiscrete(); }

int IndicatorPropertyData::getIntValueAt(int i, int j, int k, int) const {
    return output_ ? truncateCode(output_->getAtCell(Index3(i, j, k))) : UNDEF_INT;
}

int IndicatorPropertyData::getIntValue(int n, int) const {
    return output_ && n >= 0 && n < output_->getNoCells() ? truncateCode(output_->getVirtualAt(n)) : UNDEF_INT;
}

float IndicatorPropertyData::getFloatValue(int n, int) const {
    return output_ && n >= 0 && n < output_->getNoCells() ? output_->getVirtualAt(n) : UNDEF_FLOAT;
}

float IndicatorPropertyData::chooseCode() {
    double sum = 0.0;
    for (float v : buffer_) sum += v;
    // Probabilities not summing to about 1 (outside 0.5 to 1.5) leave the cell undefined.
    if (!(sum > 0.5 && sum < 1.5)) return UNDEF_FLOAT;
    for (size_t c = 0; c < buffer_.size(); ++c) buffer_[c] *= weights_[c];
    // Example: buffer {0.2, 0.5, 0.3} with weights {2, 1, 1} gives {0.4, 0.5, 0.3}, so codes[1] is
    // chosen.
    const int m = math::maxIndex(buffer_.data(), static_cast<int>(buffer_.size()));
    if (m < 0 || m >= static_cast<int>(codes_.size())) return UNDEF_FLOAT;
    return intToFloat(codes_[static_cast<size_t>(m)]);
}

void IndicatorPropertyData::setFloatValueAt(int i, int j, int k, int attr, float value) {
    if (attr < 0 || attr >= static_cast<int>(buffer_.size())) return;
    buffer_[static_cast<size_t>(attr)] = value;
    const Index3 cell(i, j, k);
    // Earlier attributes only fill the buffer; the cell's code is chosen when its last attribute
    // arrives.
    if (attr + 1 == static_cast<int>(buffer_.size()) && output_ && isUsed(cell)) output_->setAtCell(cell, chooseCode());
}

void IndicatorPropertyData::setFloatValue(int n, int attr, float value) {
    if (attr < 0 || attr >= static_cast<int>(buffer_.size())) return;
    buffer_[static_cast<size_t>(attr)] = value;
    if (attr + 1 == static_cast<int>(buffer_.size()) && output_ && isUsed(n) && n < output_->getNoCells())
        output_->setVirtualAt(n, chooseCode());
}

// ---- PdfPropertyData ----

void PdfPropertyData::setSwitches(const DsStatistics& statistics) {
    const BoolVector& use = statistics.getUseCodes();
    switches_.assign(use.size(), 0);
    // One switch per code (1 for a code in use), passed to scalePdf; the buffer and attribute
    // count follow it.
    for (size_t c = 0; c < use.size(); ++c) switches_[c] = bool(use[c]) ? 1 : 0;
    buffer_.assign(switches_.size(), 0.0f);
    setNoAttr(static_cast<int>(switches_.size()));
}

void PdfPropertyData::setFunctions(const std::vector<shared::Ptr<const Function2>>& functions,
                                   const VirtualProperty* conditioning, const DsStatistics& statistics) {
    functions_ = functions;
    conditioning_ = conditioning;
    setSwitches(statistics);
}

void PdfPropertyData::setTrends(const std::vector<shared::Ptr<const VirtualProperty>>& trends,
                                const DsStatistics& statistics) {
    trends_ = trends;
    setSwitches(statistics);
}

void PdfPropertyData::recompute(float conditioning, const std::vector<float>& trendValues) const {
    const size_t count = buffer_.size();
    // Functions are used only when there is one for every code; otherwise the trend values are.
    if (functions_.size() == count) {
        const bool defined = isDef(conditioning) && std::isfinite(conditioning);
        for (size_t c = 0; c < count; ++c)
            buffer_[c] = defined && functions_[c]
                             ? static_cast<float>(functions_[c]->interpolateFastLinear(conditioning))
                             : 0.0f;
    } else {
        for (size_t c = 0; c < count; ++c) buffer_[c] = c < trendValues.size() ? trendValues[c] : 0.0f;
    }
    // The scaled pdf then has any value not above 0 raised to the floor.
    statsLib::scalePdf(buffer_.data(), reinterpret_cast<const char*>(switches_.data()), static_cast<int>(count));
    for (float& v : buffer_)
        if (!(v > 0.0f)) v = kSmallestProbability;
}

float PdfPropertyData::entry(int attr) const {
    return attr >= 0 && attr < static_cast<int>(buffer_.size()) ? buffer_[static_cast<size_t>(attr)] : 0.0f;
}

float PdfPropertyData::getFloatValueAt(int i, int j, int k, int attr) const {
    // Only attribute 0 recomputes the cell's pdf; the others read the buffer, so the engine must
    // ask for attribute 0 first for each cell.
    if (attr == 0) {
        const Index3 cell(i, j, k);
        std::vector<float> trendValues(trends_.size(), 0.0f);
        if (functions_.size() != buffer_.size())
            for (size_t c = 0; c < trends_.size(); ++c)
                if (ProbabilityTrend::narrow(trends_[c].get())) trendValues[c] = trends_[c]->getAtCell(cell);
        recompute(conditioning_ ? conditioning_->getAtCell(cell) : UNDEF_FLOAT, trendValues);
    }
    return entry(attr);
}

float PdfPropertyData::getFloatValue(int n, int attr) const {
    if (attr == 0) {
        std::vector<float> trendValues(trends_.size(), 0.0f);
        if (functions_.size() != buffer_.size())
            for (size_t c = 0; c < trends_.size(); ++c)
                if (ProbabilityTrend::narrow(trends_[c].get()) && n >= 0 && n < trends_[c]->getNoCells())
                    trendValues[c] = trends_[c]->getVirtualAt(n);
        const bool inside = conditioning_ && n >= 0 && n < conditioning_->getNoCells();
        recompute(inside ? conditioning_->getVirtualAt(n) : UNDEF_FLOAT, trendValues);
    }
    return entry(attr);
}

// ---- WellData ----

WellData::WellData(const Cell3InfoArray* cells, const Vertex3& increments, int kRef, const VirtualProperty* secondary)
    : cells_(cells), secondary_(secondary), kRef_(kRef), increments_(increments) {
    setNoAttr(1);
    // Three coordinates for each data point.
    noCoordinates_ = 3;
}

const Cell3Info* WellData::cell(int n) const {
    return cells_ && n >= 0 && n < cells_->getSize() ? &(*cells_)[static_cast<size_t>(n)] : nullptr;
}

int WellData::getNoData() const { return cells_ ? cells_->getSize() : 0; }

float WellData::getFloatValue(int n, int attr) const {
    const Cell3Info* c = cell(n);
    // A missing well cell reads as 0, not undefined.
    if (!c) return 0.0f;
    if (attr == 0) return c->getFloatValue();
    // Attribute 1 is the secondary at the well cell, when one is given.
    if (attr == 1 && secondary_) return secondary_->getAtCell(c->getCell());
    return 0.0f;
}

int WellData::getI(int n) const { return cell(n) ? cell(n)->getCell().i : 0; }
int WellData::getJ(int n) const { return cell(n) ? cell(n)->getCell().j : 0; }
int WellData::getK(int n) const { return cell(n) ? cell(n)->getCell().k : 0; }
double WellData::getX(int n) const { return cell(n) ? cell(n)->getCenter().x : UNDEF_DOUBLE; }
double WellData::getY(int n) const { return cell(n) ? cell(n)->getCenter().y : UNDEF_DOUBLE; }
double WellData::getZ(int n) const { return cell(n) ? cell(n)->getCenter().z : UNDEF_DOUBLE; }
double WellData::getUnitX(int n) const { return cell(n) ? cell(n)->getCell().i * increments_.x : UNDEF_DOUBLE; }
double WellData::getUnitY(int n) const { return cell(n) ? cell(n)->getCell().j * increments_.y : UNDEF_DOUBLE; }
double WellData::getUnitZ(int n) const {
    // Depth counts down from kRef: with kRef 20, k 18 and zinc 1 the unit z is 2.
    return cell(n) ? (kRef_ - cell(n)->getCell().k) * increments_.z : UNDEF_DOUBLE;
}

// ---- WellPropertyData ----

WellPropertyData::WellPropertyData(const Cell3InfoArray* cells, const VirtualProperty* property, int kRef)
    : cells_(cells), property_(property), kRef_(kRef) {
    // Attribute 0 is the property at the well cell, attribute 1 the well's own value.
    setNoAttr(2);
}

int WellPropertyData::getNoData() const { return cells_ ? cells_->getSize() : 0; }

float WellPropertyData::getFloatValue(int n, int attr) const {
    if (!cells_ || n < 0 || n >= cells_->getSize()) return 0.0f;
    const Cell3Info& c = (*cells_)[static_cast<size_t>(n)];
    if (attr == 0) return property_ ? property_->getAtCell(c.getCell()) : UNDEF_FLOAT;
    if (attr == 1) return c.getFloatValue();
    return 0.0f;
}

// ---- PointsData ----

PointsData::PointsData(const Function2& distribution, bool logX)
    : points_(distribution.createResampledPoints(100, logX)), logFirst_(logX) {
    setNoAttr(2);
}

PointsData::PointsData(shared::Ptr<const Points2> points, bool logY, bool exchange)
    : points_(std::move(points)), logSecond_(logY), exchange_(exchange) {
    setNoAttr(2);
}

int PointsData::getNoData() const { return points_ ? points_->getNoPoints() : 0; }

float PointsData::getFloatValue(int n, int attr) const {
    if (!points_ || n < 0 || n >= points_->getNoPoints() || attr < 0 || attr > 1) return 0.0f;
    const Vertex2& p = points_->getAt(n);
    // The pair is swapped before the logs, so the log flags apply to the swapped values.
    double a = exchange_ ? p.y : p.x;
    double b = exchange_ ? p.x : p.y;
    // Values not above 0 take the log of 0.0001 instead.
    const auto logOf = [](double v) { return std::log(v <= 0.0 ? 0.0001 : v); };
    if (logFirst_) a = logOf(a);
    if (logSecond_) b = logOf(b);
    return static_cast<float>(attr == 0 ? a : b);
}

// ---- ArrayData ----

ArrayData::ArrayData(const DoubleVector& values) : values_(values) { setNoAttr(1); }

float ArrayData::getFloatValue(int n, int) const {
    return n >= 0 && n < static_cast<int>(values_.size()) ? static_cast<float>(values_[static_cast<size_t>(n)])
                                                          : UNDEF_FLOAT;
}

// Fills `working` for fast kriging: the kept data for a cokriging-only re-run, fresh kept data for
// a first fast cokriging, or optional data for this run only.
bool prepareCokrigingWorkingData(const Interpolate3Style& settings, bool ownData, int layers, Shared* owner,
                                 const PillarGrid2* grid, const PropertyFilter& filter, shared::Ptr<Shared>& kept,
                                 shared::Ptr<WorkingPropertyData>& once, WorkingPropertyData*& working) {
    const DsKriging& kriging = settings.getKriging();
    if (settings.usingCOLC() && kriging.doCokrigingOnly()) {
        working = WorkingPropertyData::cast(kept.get());
        // A re-run without kept working data cannot recombine anything.
        if (!working) return ms::error("Working property data have not been set");
    } else if (!settings.canUseFastCOLC()) {
        // Without the fast route, one-attribute data are made only under cokriging when the caller
        // asks for its own data.
        if (settings.usingCOLC() && ownData) {
            once = WorkingPropertyData::create();
            if (!once) return ms::error("Cannot create working property data");
            once->set(grid, &filter);
            if (!once->allocate(1)) return false;
            working = once.get();
        }
        // Any algorithm registered in the kriging record is cleared, so a later re-run cannot
        // reuse data of another set-up.
        if (kriging.getCurrentAlgorithm()) {
            kriging.setCurrentAlgorithm(shared::Ptr<Shared>());
            kriging.setNoDefs(0);
        }
    } else if (!kriging.doCokrigingOnly()) {
        shared::Ptr<WorkingPropertyData> fresh = WorkingPropertyData::create();
        if (!fresh) return ms::error("Cannot get working property data");
        fresh->set(grid, &filter);
        if (!fresh->allocate(layers)) return false;
        // The fresh data are kept in `kept`, and the owner is registered with the filter's count
        // of defined cells.
        kept = shared::Ptr<Shared>(fresh.get());
        working = fresh.get();
        kriging.setCurrentAlgorithm(shared::Ptr<Shared>(owner));
        const DefGrid3* defs = filter.getFilterGrid();
        kriging.setNoDefs(defs ? defs->getNoDefCells() : 0);
    }
    return true;
}

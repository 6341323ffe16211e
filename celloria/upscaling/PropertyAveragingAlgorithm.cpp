/*
 * Averages the values of fine source cells into each target cell during property scale-up. The
 * base class holds the weight properties and the settings. beginRun takes from the coordinator the
 * run's record of source cells without volume and, under volume weighting, the volume
 * contributions; endRun releases them. Each variant's upscaleToCell skips sources without volume,
 * weights the rest, and writes one target value. ensureAllValues then fills the target's holes
 * over a mask and makes cells without volume undefined. Construction throws on missing settings,
 * source, target or weight, or on a zero power exponent.
 */
#include "celloria/upscaling/PropertyAveragingAlgorithm.h"

#include "celloria/properties/IntProperty.h"
#include "celloria/properties/Property.h"
#include "celloria/properties/PropertyFilter.h"
#include "celloria/upscaling/PropertyUpscalingCoordinator.h"
#include "celloria/upscaling/PropertyUpscalingStyle.h"
#include "celloria/upscaling/VolumeContributionCalculator.h"
#include "host/grid3d/AllCellItr3.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Round.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"

#include <cmath>
#include <stdexcept>

namespace {

// Throws rather than returning null, so a constructed algorithm always holds settings.
const AveragingStyle* requireAveragingSettings(const AveragingStyle* settings) {
    if (!settings) throw std::runtime_error("No settings defined for averaging algorithm");
    return settings;
}

// Only checks for null; taking void pointers lets one check serve both the Property and the
// IntProperty targets.
void requireAveragingSourceAndTarget(const void* source, const void* target) {
    if (!source) throw std::runtime_error("No source property defined for continuous averaging algorithm");
    if (!target) throw std::runtime_error("No target property defined for continuous averaging algorithm");
}

// Hole filling over the mask (null: every cell) by `method`, then cells without volume made undefined.
void fillAveragedTarget(Property& target, const PillarGrid2* targetGrid, const DefGrid3* cells,
                        mathEnums::AverageMethod method) {
    target.ensureValues(PropertyFilter(cells), method, false, 0);
    target.makeConsistent(targetGrid, PropertyFilter(cells), false, 0.0f);
}

// Under these methods an undefined source code takes part in the discrete vote.
bool isMostOfMethod(mathEnums::AverageMethod method) {
    return method == mathEnums::AVERAGE_MOST_OF || method == mathEnums::AVERAGE_MOST_OF_OLD ||
           method == mathEnums::AVERAGE_FACIES_MOST_OF;
}

}  // namespace

// ---- PropertyAveragingAlgorithm ----

PropertyAveragingAlgorithm::PropertyAveragingAlgorithm(const WeightProperties& weights, const AveragingStyle* settings)
    : weights_(weights), settings_(requireAveragingSettings(settings)), averager_(settings->method_) {
    // A null weight would be dereferenced on every getPropertyWeight call, so it is rejected here.
    for (const VirtualProperty* weight : weights_)
        if (!weight) throw std::runtime_error("Undefined weight property used in averaging algorithm");
}

PropertyAveragingAlgorithm::~PropertyAveragingAlgorithm() = default;

void PropertyAveragingAlgorithm::beginRun(PropertyUpscalingCoordinator& coordinator) {
    noVolume_ = coordinator.getSourceCellsWithoutVolume();
    // Without volume weighting, contributions_ stays empty and getWeight uses the property weights
    // alone.
    if (settings_->volumeWeighted_) contributions_ = coordinator.getSourceCellVolumeContributions();
}

void PropertyAveragingAlgorithm::endRun() {
    noVolume_.reset();
    contributions_.reset();
}

double PropertyAveragingAlgorithm::getPropertyWeight(const Index3& source) const {
    // Undefined weight values are skipped, not treated as zero: weights 2 and undefined give 2,
    // and a cell whose weights are all undefined weighs 1.
    double weight = 1.0;
    for (const VirtualProperty* property : weights_) {
        const float value = property->getAtCell(source);
        if (isDef(value)) weight *= value;
    }
    return weight;
}

double PropertyAveragingAlgorithm::getWeight(const Index3& target, const Index3& source) const {
    double weight = getPropertyWeight(source);
    // Scaled by the part of the source cell's volume that lies inside the target cell.
    if (contributions_) weight *= contributions_->getCellVolumeContribution(target, source);
    return weight;
}

// ---- ContinuousPropertyAveragingAlgorithm ----

ContinuousPropertyAveragingAlgorithm::ContinuousPropertyAveragingAlgorithm(const VirtualProperty* source,
                                                                           Property* target,
                                                                           const WeightProperties& weights,
                                                                           const AveragingStyle* settings)
    : PropertyAveragingAlgorithm(weights, settings), source_(source), target_(target) {
    requireAveragingSourceAndTarget(source_, target_);
    zeroWeightCells_ = DefGrid3::create(target_->getCell3Size());
    if (!zeroWeightCells_) throw std::runtime_error("Could not allocate undefined cell grid");
    zeroWeightCells_->setAllCellDefs(false);
}

void ContinuousPropertyAveragingAlgorithm::upscaleToCell(Index3 target, const Index3Vector& sources) {
    averager_.clear();
    double total = 0.0;
    // Separates a target with no source holding volume (not marked) from one whose sources all
    // weigh zero (marked, and later written as 0).
    bool anySource = false;
    for (const Index3& source : sources) {
        if (!hasVolume(source)) continue;
        anySource = true;
        const double weight = getWeight(target, source);
        total += weight;
        // Only positive weights reach the averager, but total sums every weight.
        if (weight > 0.0) averager_.addValue(source_->getAtCell(source), weight, 1.0);
    }
    target_->setAtCell(target, doubleToFloat(averager_.getAverage()));
    // The mark belongs to this run's answer: a cell that has weight now loses an earlier mark.
    zeroWeightCells_->setCellDefAt(target, anySource && total == 0.0);
}

void ContinuousPropertyAveragingAlgorithm::writeZeroWeightCells(const PillarGrid2* targetGrid, const DefGrid3* cells) {
    // The mask takes precedence over the target grid's defined cells.
    const DefGrid3* walkCells = cells ? cells : (targetGrid ? targetGrid->getDefCellGrid() : nullptr);
    AllCellItr3 walk(walkCells, true);
    Index3 cell;
    while (walk.next(cell)) {
        if (targetGrid && !targetGrid->isCellInside3(cell)) continue;
        // Runs before the hole filling in ensureAllValues, so these cells hold 0 when the filling
        // starts.
        if (zeroWeightCells_->isCellDefAt(cell)) target_->setAtCell(cell, 0.0f);
    }
}

void ContinuousPropertyAveragingAlgorithm::fillAndMakeConsistent(const PillarGrid2* targetGrid, const DefGrid3* cells,
                                                                 mathEnums::AverageMethod method) {
    fillAveragedTarget(*target_, targetGrid, cells, method);
}

void ContinuousPropertyAveragingAlgorithm::ensureAllValues(const PillarGrid2* targetGrid, const DefGrid3* cells) {
    // The zero marks must be written before fillAndMakeConsistent, which works on the values
    // present.
    writeZeroWeightCells(targetGrid, cells);
    fillAndMakeConsistent(targetGrid, cells, settings_->method_);
}

// ---- PowerAveragingAlgorithm ----

PowerAveragingAlgorithm::PowerAveragingAlgorithm(const VirtualProperty* source, Property* target,
                                                 const WeightProperties& weights, const AveragingStyle* settings)
    : ContinuousPropertyAveragingAlgorithm(source, target, weights, settings), exponent_(settings->exponent_) {
    // The final step raises to 1 / exponent, so a zero exponent would divide by zero; no
    // geometric-mean case exists here.
    if (exponent_ == 0.0) throw std::runtime_error("Zero exponent used in power averaging algorithm");
}

void PowerAveragingAlgorithm::upscaleToCell(Index3 target, const Index3Vector& sources) {
    double sum = 0.0;
    double weightSum = 0.0;
    for (const Index3& source : sources) {
        if (!hasVolume(source)) continue;
        const double weight = getWeight(target, source);
        if (!(weight > 0.0)) continue;
        const float value = source_->getAtCell(source);
        if (!isDef(value)) continue;
        // Example: values 1 and 4 with equal weights and exponent 0.5 give ((1 + 2) / 2)² = 2.25.
        sum += std::pow(static_cast<double>(value), exponent_) * weight;
        weightSum += weight;
    }
    // With no positive weight on a defined value the cell stays undefined, and the arithmetic hole
    // filling later supplies a value.
    target_->setAtCell(target,
                       weightSum != 0.0 ? doubleToFloat(std::pow(sum / weightSum, 1.0 / exponent_)) : UNDEF_FLOAT);
}

void PowerAveragingAlgorithm::ensureAllValues(const PillarGrid2* targetGrid, const DefGrid3* cells) {
    // Fills with the arithmetic mean, whatever method the settings name.
    fillAndMakeConsistent(targetGrid, cells, mathEnums::AVERAGE_ARITHMETIC);
}

// ---- SummationAveragingAlgorithm ----

void SummationAveragingAlgorithm::beginRun(PropertyUpscalingCoordinator& coordinator) {
    noVolume_ = coordinator.getSourceCellsWithoutVolume();
    cellVolumes_ = coordinator.getSourceCellVolumeCalculator();
    // Unlike the base beginRun, this takes contributions whether or not volume weighting is set,
    // because each source's share depends on them.
    contributions_ = coordinator.getSourceCellVolumeContributions();
}

void SummationAveragingAlgorithm::endRun() {
    // The base releases the volume record and the contributions.
    PropertyAveragingAlgorithm::endRun();
    cellVolumes_.reset();
}

void SummationAveragingAlgorithm::upscaleToCell(Index3 target, const Index3Vector& sources) {
    double sum = 0.0;
    for (const Index3& source : sources) {
        if (!hasVolume(source)) continue;
        double weight = getPropertyWeight(source);
        // The share of the source cell that lies in the target cell.
        if (cellVolumes_ && contributions_)
            weight = contributions_->getCellVolumeContribution(target, source) / cellVolumes_->getCellVolume(source) *
                     weight;
        // The negated comparison also drops NaN weights.
        if (!(weight > 0.0) || !isDef(weight)) continue;
        const float value = source_->getAtCell(source);
        if (isDef(value)) sum += value * weight;
    }
    // With no contributing source the sum is 0, not undefined as in the power average.
    target_->setAtCell(target, doubleToFloat(sum));
}

void SummationAveragingAlgorithm::ensureAllValues(const PillarGrid2* targetGrid, const DefGrid3* cells) {
    fillAndMakeConsistent(targetGrid, cells, mathEnums::AVERAGE_ARITHMETIC);
}

// ---- DiscretePropertyAveragingAlgorithm ----

DiscretePropertyAveragingAlgorithm::DiscretePropertyAveragingAlgorithm(const VirtualProperty* source,
                                                                       IntProperty* target,
                                                                       const WeightProperties& weights,
                                                                       const AveragingStyle* settings)
    : PropertyAveragingAlgorithm(weights, settings), source_(source), target_(target) {
    requireAveragingSourceAndTarget(source_, target_);
}

void DiscretePropertyAveragingAlgorithm::upscaleToCell(Index3 target, const Index3Vector& sources) {
    averager_.clear();
    // Under the "most of" methods an undefined source is one more code that can win; elsewhere it is no value.
    const bool undefinedCompetes = isMostOfMethod(settings_->method_);
    for (const Index3& source : sources) {
        if (!hasVolume(source)) continue;
        const double weight = getWeight(target, source);
        if (!(weight > 0.0)) continue;
        const float value = source_->getAtCell(source);
        // Values are rounded to the nearest code; an undefined value becomes UNDEF_INT.
        const int32_t code = isDef(value) ? math::round(value) : UNDEF_INT;
        if (isIntDef(code) || undefinedCompetes) averager_.addValue(static_cast<double>(code), weight, 1.0);
    }
    const double average = averager_.getAverage();
    // Truncated toward zero; a mean outside the int32 range (the undefined code among them) stays undefined.
    const bool inRange = isDef(average) && average > double(INT32_MIN) - 1.0 && average < double(INT32_MAX);
    target_->setIntAt(target, inRange ? static_cast<int32_t>(average) : UNDEF_INT);
}

void DiscretePropertyAveragingAlgorithm::ensureAllValues(const PillarGrid2* targetGrid, const DefGrid3* cells) {
    // No zero-weight marks are kept for codes, so the filling uses the configured method directly.
    fillAveragedTarget(*target_, targetGrid, cells, settings_->method_);
}

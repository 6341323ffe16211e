#include "celloria/upscaling/DirectionalAveragingAlgorithm.h"

#include "celloria/properties/Property.h"
#include "celloria/properties/PropertyFilter.h"
#include "celloria/upscaling/IAverager.h"
#include "celloria/upscaling/PropertyUpscalingCoordinator.h"
#include "celloria/upscaling/PropertyUpscalingStyle.h"
#include "celloria/upscaling/VolumeContributionCalculator.h"
#include "host/math/Undef.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

enum DirectionalPass { PLANES_ARITHMETIC, COLUMNS_HARMONIC, COLUMNS_POWER };

// The two passes of a method, in order.
void directionalPasses(int method, DirectionalPass (&passes)[2]) {
    switch (method) {
    case 1:
        passes[0] = COLUMNS_HARMONIC;
        passes[1] = PLANES_ARITHMETIC;
        return;
    case 2:
        passes[0] = PLANES_ARITHMETIC;
        passes[1] = COLUMNS_POWER;
        return;
    case 3:
        passes[0] = COLUMNS_POWER;
        passes[1] = PLANES_ARITHMETIC;
        return;
    default:
        passes[0] = PLANES_ARITHMETIC;
        passes[1] = COLUMNS_HARMONIC;
        return;
    }
}

// The offset (i, j, k) of a box cell turned so that the flow direction is the third axis.
Index3 rotateDirectionalOffset(const Index3& offset, int direction) {
    if (direction == 0) return Index3(offset.j, offset.k, offset.i);
    if (direction == 1) return Index3(offset.i, offset.k, offset.j);
    return offset;
}

// Averages the defined values among `count` values from `first` with stride `stride` and writes the average
// back into all of them (undefined when none is defined).
void averageDirectionalRun(IAverager& averager, float* first, int count, int stride) {
    averager.clear();
    int defined = 0;
    for (int n = 0; n < count; ++n) {
        const float value = first[n * stride];
        if (!isDef(value)) continue;
        averager.addValue(value, 1.0);
        ++defined;
    }
    const float average = defined > 0 ? doubleToFloat(averager.getAverage()) : UNDEF_FLOAT;
    for (int n = 0; n < count; ++n) first[n * stride] = average;
}

// Makes the values of the box cells of no volume undefined: those the record names, or without one those that
// the grid's geometry shows; `steps` are the turned lattice's steps along i, j and k of the box. Kept out of line:
// the plain read of a box stays as lean as it is without cells of no volume.
[[gnu::noinline]] void undefineDirectionalCellsWithoutVolume(const Windex3& box, const size_t (&steps)[3],
                                                             CellsWithoutVolumeAsAsked* noVolume,
                                                             const PillarGrid2* grid, std::vector<float>& values) {
    for (int k = box.lo.k; k <= box.hi.k; ++k)
        for (int j = box.lo.j; j <= box.hi.j; ++j) {
            size_t at = static_cast<size_t>(k - box.lo.k) * steps[2] + static_cast<size_t>(j - box.lo.j) * steps[1];
            for (int i = box.lo.i; i <= box.hi.i; ++i, at += steps[0]) {
                const Index3 cell(i, j, k);
                if (noVolume ? noVolume->isWithoutVolume(cell) : isCellWithoutVolume(grid, cell))
                    values[at] = UNDEF_FLOAT;
            }
        }
}

}  // namespace

DirectionalAveragingAlgorithm::DirectionalAveragingAlgorithm(const PillarGrid2* sourceGrid,
                                                             const VirtualProperty* sourceI,
                                                             const VirtualProperty* sourceJ,
                                                             const VirtualProperty* sourceK, Property* targetI,
                                                             Property* targetJ, Property* targetK,
                                                             const DirectionalAveragingStyle* settings)
    : sourceGrid_(sourceGrid),
      sources_{sourceI, sourceJ, sourceK},
      targets_{targetI, targetJ, targetK},
      settings_(settings) {
    for (int d = 0; d < 3; ++d)
        if (!sources_[d])
            throw std::runtime_error("No source permeability component " + std::to_string(d + 1) +
                                     " defined for directional averaging algorithm");
    for (int d = 0; d < 3; ++d)
        if (!targets_[d])
            throw std::runtime_error("No target permeability component " + std::to_string(d + 1) +
                                     " defined for directional averaging algorithm");
    if (!settings_) throw std::runtime_error("No settings defined for averaging algorithm");
    // A power mean of exponent 0 would turn every value into 1.
    if ((settings_->method_ == 2 || settings_->method_ == 3) && settings_->power_ == 0.0)
        throw std::runtime_error("Zero exponent used in power averaging algorithm");
}

void DirectionalAveragingAlgorithm::beginRun(PropertyUpscalingCoordinator& coordinator) {
    if (coordinator.getSourceGrid() == sourceGrid_) noVolume_ = coordinator.getSourceCellsWithoutVolume();
}

void DirectionalAveragingAlgorithm::endRun() { noVolume_.reset(); }

void DirectionalAveragingAlgorithm::upscaleToCell(Index3 target, const Index3Vector& sources) {
    const int method = static_cast<int>(settings_->method_);
    // The box is the same for every direction; its cells of no volume go with it.
    const Windex3 box = findIJKBounds(sources);
    CellsWithoutVolumeAsAsked* noVolume = noVolume_.get();
    for (int d = 0; d < 3; ++d) {
        float value = UNDEF_FLOAT;
        if (!sources.empty()) {
            if (method == 4) {
                const float a = getUpscaledValue(box, noVolume, 0, d);
                const float b = getUpscaledValue(box, noVolume, 1, d);
                if (isDef(a) && isDef(b)) value = std::sqrt(a * b);
            } else {
                value = getUpscaledValue(box, noVolume, method, d);
            }
        }
        targets_[d]->setAtCell(target, value);
    }
}

Windex3 DirectionalAveragingAlgorithm::findIJKBounds(const Index3Vector& sources) {
    Windex3 box = Windex3::undef();
    for (const Index3& cell : sources) box.widen(cell);
    return box;
}

Grid3 DirectionalAveragingAlgorithm::extractRotatedMinigrid(const Windex3& box, CellsWithoutVolumeAsAsked* noVolume,
                                                            int direction, std::vector<float>& values) const {
    const Index3 size(box.hi.i - box.lo.i + 1, box.hi.j - box.lo.j + 1, box.hi.k - box.lo.k + 1);
    const Index3 turned = rotateDirectionalOffset(size, direction);
    const Grid3 lattice(turned);
    values.assign(static_cast<size_t>(lattice.getNoCells()), 0.0f);
    // Steps in the turned lattice of one step along i, j and k of the box.
    const size_t planeSize = static_cast<size_t>(turned.i) * static_cast<size_t>(turned.j);
    const Index3 unitTurn[3] = {rotateDirectionalOffset(Index3(1, 0, 0), direction),
                                rotateDirectionalOffset(Index3(0, 1, 0), direction),
                                rotateDirectionalOffset(Index3(0, 0, 1), direction)};
    size_t steps[3];
    for (int axis = 0; axis < 3; ++axis)
        steps[axis] = static_cast<size_t>(unitTurn[axis].i) + static_cast<size_t>(unitTurn[axis].j) * turned.i +
                      static_cast<size_t>(unitTurn[axis].k) * planeSize;
    const VirtualProperty& source = *sources_[direction];
    for (int k = 0; k < size.k; ++k)
        for (int j = 0; j < size.j; ++j) {
            size_t at = static_cast<size_t>(k) * steps[2] + static_cast<size_t>(j) * steps[1];
            for (int i = 0; i < size.i; ++i, at += steps[0])
                values[at] = source.getAtCell(Index3(box.lo.i + i, box.lo.j + j, box.lo.k + k));
        }
    undefineDirectionalCellsWithoutVolume(box, steps, noVolume, sourceGrid_, values);
    return lattice;
}

float DirectionalAveragingAlgorithm::getUpscaledValue(const Windex3& box, CellsWithoutVolumeAsAsked* noVolume,
                                                      int method, int direction) {
    if (!box.isDefined()) return UNDEF_FLOAT;
    StandardAverager arithmetic(mathEnums::AVERAGE_ARITHMETIC);
    StandardAverager harmonic(mathEnums::AVERAGE_HARMONIC);
    PowerAverager power(settings_->power_);
    DirectionalPass passes[2];
    directionalPasses(method, passes);

    const Grid3 lattice = extractRotatedMinigrid(box, noVolume, direction, values_);
    const int n1 = lattice.getNoCellsI();
    const int n2 = lattice.getNoCellsJ();
    const int n3 = lattice.getNoCellsK();
    for (DirectionalPass pass : passes) {
        if (pass == PLANES_ARITHMETIC) {
            // Across the flow: each plane of constant third index.
            for (int e = 0; e < n3; ++e)
                averageDirectionalRun(arithmetic, values_.data() + static_cast<size_t>(e) * n1 * n2, n1 * n2, 1);
        } else {
            // Along the flow: each column of constant (a, b).
            IAverager& averager = pass == COLUMNS_HARMONIC ? static_cast<IAverager&>(harmonic) : power;
            for (int b = 0; b < n2; ++b)
                for (int a = 0; a < n1; ++a)
                    averageDirectionalRun(averager, values_.data() + static_cast<size_t>(b) * n1 + a, n3, n1 * n2);
        }
    }
    return values_[0];
}

void DirectionalAveragingAlgorithm::ensureAllValues(const PillarGrid2* targetGrid, const DefGrid3* cells) {
    for (Property* target : targets_) {
        target->ensureValues(PropertyFilter(cells), mathEnums::AVERAGE_GEOMETRIC, false, 0);
        target->makeConsistent(targetGrid, PropertyFilter(cells), false, 0.0f);
    }
}

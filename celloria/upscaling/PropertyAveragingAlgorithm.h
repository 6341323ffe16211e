#pragma once
// The plain averaging algorithms of a general property upscaling: each writes one target property from one
// source property, a target cell at a time, as a weighted combination of the values of its source cells.
//
// Weight of a source cell: the product of the defined values of the weight properties at the source cell (an
// undefined weight value counts as 1), times, when the settings ask for volume weighting, the volume that the
// source cell contributes to the target cell (the coordinator's calculator). Source cells of weight 0 or less
// take no part, and so do source cells of no volume (the coordinator's shared record of its source grid),
// whatever the weighting: a target cell whose source cells all have no volume is left as one without any. The
// calculators and the record are the running coordinator's, taken in beginRun and dropped in endRun; called
// outside a run an algorithm knows no grid, so every source cell counts and no volume weighs (as for one never
// added to a coordinator).
//   ContinuousPropertyAveragingAlgorithm  the settings' averaging method; a cell whose source cells all weigh 0
//                                         is remembered and set to 0 by ensureAllValues before holes are filled
//   DiscretePropertyAveragingAlgorithm    the method over the source values rounded to integers, the result
//                                         truncated to an integer code
//   PowerAveragingAlgorithm               (sum(w * v^p) / sum(w))^(1/p) with the settings' exponent p
//   SummationAveragingAlgorithm           sum(v * share * w), share = contributed volume / source cell volume
// Undefined source values take no part (under the "most of" methods of the discrete algorithm an undefined
// value competes as one more code). A cell without usable values gets what the averager reports for nothing,
// the undefined value (continuous, discrete, power) or 0 (summation).
//
// Failures: the constructors throw std::runtime_error with the texts below; during a run only the volume
// calculators throw. The properties and settings belong to the host and must outlive the algorithm. Not
// thread-safe.
#include "celloria/Export.h"
#include "celloria/upscaling/PropertyUpscalingAlgorithm.h"
#include "celloria/upscaling/VolumeContributionCalculator.h"
#include "host/base/SharedPtr.h"
#include "host/math/Averager.h"
#include "host/util/BaseVector.h"

#include <boost/shared_ptr.hpp>

class AveragingStyle;
class DefGrid3;
class IntProperty;
class Property;
class VirtualProperty;

class CELLORIA_API PropertyAveragingAlgorithm : public PropertyUpscalingAlgorithm {
public:
    using WeightProperties = BaseVector<const VirtualProperty*>;

    // Throws "No settings defined for averaging algorithm", then "Undefined weight property used in averaging
    // algorithm" for a null weight property.
    PropertyAveragingAlgorithm(const WeightProperties& weights, const AveragingStyle* settings);
    ~PropertyAveragingAlgorithm() override;

    // Takes the coordinator's source cells of no volume and, with volume weighting, its contribution calculator
    // (it may have none) for the run; endRun drops them.
    void beginRun(PropertyUpscalingCoordinator& coordinator) override;
    void endRun() override;

protected:
    // Whether the source cell holds rock (true outside a run).
    bool hasVolume(const Index3& source) const { return !noVolume_ || !noVolume_->isWithoutVolume(source); }
    // The product of the defined weight property values at the source cell.
    double getPropertyWeight(const Index3& source) const;
    // The property weight times the contributed volume, when a calculator is attached.
    double getWeight(const Index3& target, const Index3& source) const;

    WeightProperties weights_;
    boost::shared_ptr<CellsWithoutVolumeAsAsked> noVolume_;          // the run's; null outside a run
    boost::shared_ptr<VolumeContributionCalculator> contributions_;  // the run's; null outside a run or unweighted
    const AveragingStyle* settings_;
    Averager averager_;
};

class CELLORIA_API ContinuousPropertyAveragingAlgorithm : public PropertyAveragingAlgorithm {
public:
    // Throws the base's texts, then "No source property defined for continuous averaging algorithm", "No target
    // property defined for continuous averaging algorithm" and "Could not allocate undefined cell grid".
    ContinuousPropertyAveragingAlgorithm(const VirtualProperty* source, Property* target,
                                         const WeightProperties& weights, const AveragingStyle* settings);

    void upscaleToCell(Index3 target, const Index3Vector& sources) override;
    // Writes 0 into the mask cells (null: the target grid's cells) whose source cells all weighed 0, fills the
    // holes of the mask's cells with the settings' method and makes cells without volume undefined.
    void ensureAllValues(const PillarGrid2* targetGrid, const DefGrid3* cells) override;

protected:
    // Writes 0 into the remembered zero-weight cells of the mask (cells inside the target property only).
    void writeZeroWeightCells(const PillarGrid2* targetGrid, const DefGrid3* cells);
    // Hole filling with `method`, then consistency with the grid.
    void fillAndMakeConsistent(const PillarGrid2* targetGrid, const DefGrid3* cells, mathEnums::AverageMethod method);

    const VirtualProperty* source_;
    Property* target_;
    shared::Ptr<DefGrid3> zeroWeightCells_;
};

class CELLORIA_API PowerAveragingAlgorithm : public ContinuousPropertyAveragingAlgorithm {
public:
    // Throws the continuous algorithm's texts, then "Zero exponent used in power averaging algorithm".
    PowerAveragingAlgorithm(const VirtualProperty* source, Property* target, const WeightProperties& weights,
                            const AveragingStyle* settings);

    void upscaleToCell(Index3 target, const Index3Vector& sources) override;
    // Hole filling by the arithmetic mean, then consistency with the grid.
    void ensureAllValues(const PillarGrid2* targetGrid, const DefGrid3* cells) override;

private:
    double exponent_;
};

class CELLORIA_API SummationAveragingAlgorithm : public ContinuousPropertyAveragingAlgorithm {
public:
    using ContinuousPropertyAveragingAlgorithm::ContinuousPropertyAveragingAlgorithm;

    // Takes both the source cell volume calculator and the contribution calculator for the run, whatever the
    // settings say; endRun drops them.
    void beginRun(PropertyUpscalingCoordinator& coordinator) override;
    void endRun() override;
    void upscaleToCell(Index3 target, const Index3Vector& sources) override;
    // Hole filling by the arithmetic mean, then consistency with the grid.
    void ensureAllValues(const PillarGrid2* targetGrid, const DefGrid3* cells) override;

private:
    boost::shared_ptr<CellVolumeCalculator> cellVolumes_;  // the run's; null outside a run
};

class CELLORIA_API DiscretePropertyAveragingAlgorithm : public PropertyAveragingAlgorithm {
public:
    // Throws the base's texts, then "No source property defined for continuous averaging algorithm" and "No
    // target property defined for continuous averaging algorithm".
    DiscretePropertyAveragingAlgorithm(const VirtualProperty* source, IntProperty* target,
                                       const WeightProperties& weights, const AveragingStyle* settings);

    void upscaleToCell(Index3 target, const Index3Vector& sources) override;
    // Hole filling with the settings' method, then consistency with the grid.
    void ensureAllValues(const PillarGrid2* targetGrid, const DefGrid3* cells) override;

private:
    const VirtualProperty* source_;
    IntProperty* target_;
};

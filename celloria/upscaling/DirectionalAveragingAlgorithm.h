#pragma once
// DirectionalAveragingAlgorithm: upscales the three permeability components (I, J, K) by two-pass averaging
// over the box of source cells that spans a target cell's source cells (every box cell counts, listed or not).
// For direction d the box is turned so that its third axis is the flow direction; a pass averages either each
// plane across the flow (arithmetic) or each column along it (harmonic or power mean) and writes the average
// back into the plane or column:
//   0 Arithmetic-harmonic  planes arithmetic, then columns harmonic
//   1 Harmonic-arithmetic  columns harmonic, then planes arithmetic
//   2 Arithmetic-power     planes arithmetic, then columns by the power mean of the settings' exponent
//   3 Power-arithmetic     columns by the power mean, then planes arithmetic
//   4 Cardwell-Parsons     the geometric mean of methods 0 and 1
// Every pass averages the defined values of a plane or column only; one without any becomes undefined. A box
// cell of no volume (isCellWithoutVolume) counts as undefined: it takes no part. In a run of a coordinator whose
// source grid is the algorithm's, the coordinator's shared record of that grid tells (taken in beginRun, dropped
// in endRun); called outside a run, the algorithm tests the box cells itself at every call. A target cell without
// source cells gets the undefined value in all three outputs.
//
// The constructor throws std::runtime_error: "No source permeability component n defined for directional
// averaging algorithm" (n = 1, 2, 3 for I, J, K), the same for the targets, "No settings defined for averaging
// algorithm", and "Zero exponent used in power averaging algorithm" for methods 2 and 3 with exponent 0. The
// grid, properties and settings belong to the host. Not thread-safe: one scratch buffer per object.
#include "celloria/Export.h"
#include "celloria/upscaling/PropertyUpscalingAlgorithm.h"
#include "host/geometry/Grid3.h"
#include "host/geometry/Windex3.h"

#include <boost/shared_ptr.hpp>

#include <vector>

class CellsWithoutVolumeAsAsked;
class DirectionalAveragingStyle;
class Property;
class VirtualProperty;

class CELLORIA_API DirectionalAveragingAlgorithm : public PropertyUpscalingAlgorithm {
public:
    DirectionalAveragingAlgorithm(const PillarGrid2* sourceGrid, const VirtualProperty* sourceI,
                                  const VirtualProperty* sourceJ, const VirtualProperty* sourceK, Property* targetI,
                                  Property* targetJ, Property* targetK, const DirectionalAveragingStyle* settings);

    // Takes the coordinator's source cells of no volume for the run, when its source grid is this algorithm's;
    // endRun drops them.
    void beginRun(PropertyUpscalingCoordinator& coordinator) override;
    void endRun() override;
    void upscaleToCell(Index3 target, const Index3Vector& sources) override;
    // Fills the holes of each output by the geometric mean, then makes cells without volume undefined.
    void ensureAllValues(const PillarGrid2* targetGrid, const DefGrid3* cells) override;

private:
    static Windex3 findIJKBounds(const Index3Vector& sources);
    // Fills `values` with the box's values of direction d, turned so that the flow direction is the third axis
    // (undefined at the box cells of no volume, from `noVolume` when given), and returns the turned lattice.
    Grid3 extractRotatedMinigrid(const Windex3& box, CellsWithoutVolumeAsAsked* noVolume, int direction,
                                 std::vector<float>& values) const;
    // The value of direction d over the box of the source cells (undefined for the undefined box of no cells).
    float getUpscaledValue(const Windex3& box, CellsWithoutVolumeAsAsked* noVolume, int method, int direction);

    const PillarGrid2* sourceGrid_;
    const VirtualProperty* sources_[3];
    Property* targets_[3];
    const DirectionalAveragingStyle* settings_;
    boost::shared_ptr<CellsWithoutVolumeAsAsked> noVolume_;  // the run's; null outside a run
    std::vector<float> values_;                              // scratch, reused from cell to cell
};

#pragma once
// ScaleUpLogAlg: the log upscaling driver. The host adds each well (trace, log, optional bias log, tags),
// which is cut into the grid's cells at once; executeByLogs then averages every cell that a well crosses
// once, at its first pass, from the samples of every pass of every well through it (UpscaledCell, by the
// settings), stores the value on the passes of the well that reached the cell first and builds the upscaled
// well data (LogsInCells). executeByPoints averages point data into cells instead.
//
// A cell's samples are gathered in a fixed order, on which sums, ties and the mid-interval method depend:
// wells in the order added, and within a well its passes in path order, each pass followed (under scale-up
// method 2) by the pieces just before and after it. The passes are indexed by cell, so a run costs about
// the number of pieces times the log search, whatever the number of wells.
//
// Bias: a well's samples are restricted to one facies code when the well has a bias log, a bias property is
// set, a bias mask is given and the mask's bit of the cell (its linear index in the bias property's grid)
// is set; the code is then the bias property's code at the cell. A mask bit past the mask's end or a cell
// outside the property's grid gives no bias.
//
// Grid, domain, settings, traces, logs and the bias property are not owned and must outlive the object; the
// cut wells are owned, and a copy holds copies of them (a run writes visited flags and values into the
// pieces). Failures: false results, and the warning "Unable to create upscaled cells." when the upscaled data
// cannot be built (also when the user cancels). Not thread-safe.
#include "celloria/Export.h"
#include "host/geometry/Index3.h"
#include "host/math/Averager.h"
#include "host/util/Tags.h"
#include "host/util/Vectors.h"
#include "host/wells/WellEnums.h"

#include <memory>

class Bools;
class IntProperty;
class LogInCells;
class LogsInCells;
class PillarGrid2;
class Points3;
class ScaleUpLogStyle;
class WellLog;
class WellTrace3;
class WellsInCells;
namespace Qmk::Trov::SimGrid {
class ISimDomain;
}

class CELLORIA_API ScaleUpLogAlg {
public:
    // zones[k] is the zone of layer k (used when the settings' is equal zones is off).
    ScaleUpLogAlg(const PillarGrid2* grid, const Qmk::Trov::SimGrid::ISimDomain& domain, const ScaleUpLogStyle* style,
                  const KidTagVector& zones);
    ScaleUpLogAlg(const ScaleUpLogAlg& other);
    ScaleUpLogAlg& operator=(const ScaleUpLogAlg&) = delete;
    ~ScaleUpLogAlg();

    // Codes per cell for the bias (see above); null for none.
    void setBiasProperty(const IntProperty* property) { biasProperty_ = property; }

    // Cuts the well into the cells that the domain marks active and adds it, with its log (null: the well
    // gathers no samples) as the pieces' user data and wellTag as their subject tag. False, nothing added,
    // when the cut fails or gives no piece (a trace outside the grid).
    bool addLog(const WellTrace3* trace, const wellEnums::DepthType& depthType, const WellLog* log,
                const WellLog* biasLog, const UniqueTag& wellTag, const UniqueTag& logTag);
    // Averages every cell, then builds out anew from the passes that received a value. False, out untouched,
    // without out, when no cell gets a defined value (no message) or when the minimum-points expression cannot
    // be evaluated (an error message); otherwise the result of building the data, with the warning above when
    // it fails. Pieces keep their visited flags and values after a run; a new run rewrites them. biasMask: one
    // bit per cell of the bias property's grid, or null.
    bool executeByLogs(const wellEnums::DepthType& depthType, LogsInCells* out, const Bools* biasMask);
    // Averages point data into cells (PropertyCellIntepolator::findCells, appended to out) inside a progress
    // scope.
    bool executeByPoints(LogInCells* out, const Points3* points, int positions, int valueAttribute,
                         const mathEnums::AverageMethod& method);

    int getNoWells() const;

private:
    int biasCodeAt(int well, const Index3& cell, const Bools* biasMask) const;

    const PillarGrid2* grid_;
    const Qmk::Trov::SimGrid::ISimDomain* domain_;
    const ScaleUpLogStyle* style_;
    std::unique_ptr<WellsInCells> wells_;
    BaseVector<const WellTrace3*> traces_;
    BaseVector<const WellLog*> biasLogs_;
    UniqueTagVector logTags_;
    KidTagVector zones_;
    const IntProperty* biasProperty_ = nullptr;
};

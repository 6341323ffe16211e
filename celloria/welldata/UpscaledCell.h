#pragma once
// UpscaledCell: the samples of one grid cell gathered from every pass of every well through it (and, on
// request, from the pieces of the wells just before and after each pass), the sides through which the
// wells entered and left, and their average by the log upscaling settings (ScaleUpLogStyle). The log
// upscaling driver reuses one object for every cell: clear, add the pieces, calculateAverage.
//
// A piece's measured-depth interval runs from where the well enters the cell to where it leaves it, found
// on the trace within 0.005 of the piece's entry and exit points (the trace's station md when a point is
// missing). The samples of an interval and their weights are the log's (WellLog::findLogValues).
//
// Undefined values are UNDEF_FLOAT (3.4028235e38) and UNDEF_DOUBLE; an undefined average means the cell gets
// no value (a cell not passed through under scale-up method 1, too few own samples, no sample at all). No
// messages, no exceptions. A value type; not thread-safe.
#include "celloria/Export.h"
#include "celloria/welldata/ScaleUpLogStyle.h"
#include "host/geometry/Compass.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Vertex2.h"
#include "host/geometry/Vertex3.h"
#include "host/util/Vectors.h"
#include "host/wells/WellEnums.h"

#include <vector>

class PolygonInCell;
class WellLog;
class WellTrace3;

class CELLORIA_API UpscaledCell {
public:
    UpscaledCell() = default;

    // Starts a cell: no samples, no connections, the mid-interval value undefined.
    void clear(const Index3& cell);
    const Index3& getCell() const { return cell_; }

    // Adds the samples of one of the cell's own pieces and marks its entry and exit sides as connected.
    // Nothing without a piece, trace or log, or for a log without samples.
    void addLogValues(const PolygonInCell* piece, const WellLog* log, const WellTrace3* trace,
                      const wellEnums::DepthType& depthType, bool discrete, const WellLog* biasLog, int biasCode);
    // Adds the samples of a piece just before or after a pass (connections untouched). False without a
    // piece, trace or log, else the log's answer.
    bool findNeighbourLogValues(const PolygonInCell* piece, const WellLog* log, const WellTrace3* trace,
                                const wellEnums::DepthType& depthType, bool discrete, const WellLog* biasLog,
                                int biasCode);

    // The samples of the piece with the given first and last path points and entry and exit points: midValue
    // becomes the log's value at the middle of the interval, then the samples of the interval (restricted to
    // biasCode on biasLog unless it is UNDEF_INT) are appended with their weights. False without log or
    // trace (midValue untouched), else whether a sample was appended.
    static bool findCellLogValues(const WellLog* log, const WellTrace3* trace, const wellEnums::DepthType& depthType,
                                  FloatVector& values, FloatVector& weights, int firstPoint, int lastPoint,
                                  const Vertex3& entry, const Vertex3& exit, bool discrete, const WellLog* biasLog,
                                  int biasCode, float& midValue);
    // The same interval and mid value with the log's (values, (md, value), md) form; null vectors are skipped.
    static bool findCellLogValues(const WellLog* log, const WellTrace3* trace, const wellEnums::DepthType& depthType,
                                  FloatVector* values, BaseVector<Vertex2>* points, DoubleVector* depths,
                                  int firstPoint, int lastPoint, const Vertex3& entry, const Vertex3& exit,
                                  float& midValue);
    // Where a piece starts: undefined when entry and exit are the same defined point; else the md of the entry point on
    // the segment ending at firstPoint (or anywhere on the trace), or the md of station firstPoint when the
    // entry point is undefined (the well starts in the cell).
    static double getFirstMdInCell(const WellTrace3* trace, const wellEnums::DepthType& depthType, int firstPoint,
                                   int lastPoint, const Vertex3& entry, const Vertex3& exit);
    // Where a piece ends: the md of the exit point on the segment starting at lastPoint (or anywhere on the
    // trace), or the md of station lastPoint when the exit point is undefined.
    static double getLastMdInCell(const WellTrace3* trace, const wellEnums::DepthType& depthType, int firstPoint,
                                  int lastPoint, const Vertex3& entry, const Vertex3& exit);

    // The dominant facies code of the pieces: the code of the heaviest interval-coding record (one per code
    // and piece), the first of equally heavy ones; UNDEF_INT without log, trace or records.
    int getMostOfFacies(const std::vector<const PolygonInCell*>& pieces, const WellLog* log, const WellTrace3* trace,
                        const wellEnums::DepthType& depthType, bool flag) const;

    // The cell value by the settings; zones[k] is the zone of layer k (read when is equal zones is off; a layer
    // without an entry uses the undefined zone). Method 16 gives the mid-interval value of the last piece
    // gathered; methods 15 and 16 never use neighbours. UNDEF_FLOAT without settings, under scale-up method 1
    // for a cell not passed through, with fewer own samples than the minimum (when switched on, also when its
    // expression cannot be evaluated), or when no sample counts.
    float calculateAverage(const ScaleUpLogStyle* style, const KidTagVector& zones) const;

    // Whether a gathered piece entered or left through side d, for the lateral sides 0 .. 3; false otherwise.
    bool hasConnection(compass::CellSide d) const;
    // Connected through both sides of a pair: (0, 1), (2, 3) or (4, 5).
    bool isThroughCell() const;

    // The gathered samples and weights, own and neighbour.
    const FloatVector& getValues() const { return values_; }
    const FloatVector& getWeights() const { return weights_; }
    const FloatVector& getNeighbourValues() const { return neighbourValues_; }
    const FloatVector& getNeighbourWeights() const { return neighbourWeights_; }
    float getValue() const { return value_; }

private:
    float value_ = UNDEF_FLOAT;
    Index3 cell_;
    FloatVector values_;
    FloatVector weights_;
    FloatVector neighbourValues_;
    FloatVector neighbourWeights_;
    bool connections_[compass::NO_CELL_SIDES] = {false, false, false, false, false, false};
};

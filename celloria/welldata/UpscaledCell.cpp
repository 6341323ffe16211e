/*
 * Gathers the log samples of one grid cell from the well pieces that pass through it, then
 * averages them by the upscaling settings. getFirstMdInCell and getLastMdInCell give each piece's
 * measured-depth interval. findCellLogValues asks the log for that interval's samples and mid
 * value. addLogValues and findNeighbourLogValues append the results to the own or the neighbour
 * vectors. The add calls only append, so clear must come before the pieces of each new cell, and
 * calculateAverage reads whatever was gathered since then.
 */
#include "celloria/welldata/UpscaledCell.h"

#include "celloria/properties/CellValues.h"
#include "host/base/Variables.h"
#include "host/math/Averager.h"
#include "host/pillargrid/PolygonInCell.h"
#include "host/wells/WellLog.h"
#include "host/wells/WellTrace3.h"

namespace {

// Distance within which entry and exit points are placed on the trace.
constexpr double MD_TOLERANCE = 0.005;
// The host's depth-reference code of station depths.
constexpr int DEPTH_BASE = 1;

// A sample's facies code: truncated toward zero; UNDEF_INT for an undefined value or one beyond the int range.
int faciesCode(float value) {
    // The test is negated so that NaN, which fails every comparison, also maps to UNDEF_INT. The
    // bounds keep only floats that convert into an int, so 3.7 gives 3 and -2.9 gives -2.
    if (!isDef(value) || !(value > -2147483904.0f && value < 2147483648.0f)) return UNDEF_INT;
    return static_cast<int>(value);
}

// Mid-interval value of a piece: the log at the middle of [first, last].
float midValueOf(const WellLog* log, double first, double last) { return log->getAtMd(0.5 * (first + last), false); }

}  // namespace

// Resets the samples, the mid value and every side flag. Without this call, the samples of two
// cells would mix.
void UpscaledCell::clear(const Index3& cell) {
    cell_ = cell;
    value_ = UNDEF_FLOAT;
    values_.clear();
    weights_.clear();
    neighbourValues_.clear();
    neighbourWeights_.clear();
    for (bool& connected : connections_) connected = false;
}

double UpscaledCell::getFirstMdInCell(const WellTrace3* trace, const wellEnums::DepthType& depthType, int firstPoint,
                                      int, const Vertex3& entry, const Vertex3& exit) {
    // A piece that enters and leaves at one point has no interval; a well that starts and ends in the cell
    // (both points undefined) has one.
    if (!trace || (isAnyDef(entry) && entry == exit)) return UNDEF_DOUBLE;
    // A defined entry is placed near the segment of station firstPoint when that index is known;
    // otherwise it is searched along the whole trace.
    if (isAnyDef(entry))
        return firstPoint != UNDEF_INT ? trace->getMdAtDomain(firstPoint, entry, depthType, MD_TOLERANCE)
                                       : trace->getMdAtDomain(entry, depthType, MD_TOLERANCE);
    // An undefined entry means the well starts inside the cell, so the interval begins at the
    // depth of station firstPoint.
    return trace->getMdAt(firstPoint, DEPTH_BASE);
}

double UpscaledCell::getLastMdInCell(const WellTrace3* trace, const wellEnums::DepthType& depthType, int, int lastPoint,
                                     const Vertex3&, const Vertex3& exit) {
    if (!trace) return UNDEF_DOUBLE;
    // The exit is searched on the segment from lastPoint to lastPoint + 1. A piece whose entry
    // equals its exit already has an undefined first depth, so this method makes no second test.
    if (isAnyDef(exit))
        return lastPoint != UNDEF_INT ? trace->getMdAtDomain(lastPoint + 1, exit, depthType, MD_TOLERANCE)
                                      : trace->getMdAtDomain(exit, depthType, MD_TOLERANCE);
    // An undefined exit means the well ends inside the cell at station lastPoint.
    return trace->getMdAt(lastPoint, DEPTH_BASE);
}

bool UpscaledCell::findCellLogValues(const WellLog* log, const WellTrace3* trace, const wellEnums::DepthType& depthType,
                                     FloatVector& values, FloatVector& weights, int firstPoint, int lastPoint,
                                     const Vertex3& entry, const Vertex3& exit, bool discrete, const WellLog* biasLog,
                                     int biasCode, float& midValue) {
    if (!log || !trace) return false;
    const double first = getFirstMdInCell(trace, depthType, firstPoint, lastPoint, entry, exit);
    const double last = getLastMdInCell(trace, depthType, firstPoint, lastPoint, entry, exit);
    // The mid value is written before the samples are fetched, so it is set even when the log
    // finds no sample in the interval.
    midValue = midValueOf(log, first, last);
    return log->findLogValues(first, last, values, weights, discrete, biasLog, biasCode);
}

bool UpscaledCell::findCellLogValues(const WellLog* log, const WellTrace3* trace, const wellEnums::DepthType& depthType,
                                     FloatVector* values, BaseVector<Vertex2>* points, DoubleVector* depths,
                                     int firstPoint, int lastPoint, const Vertex3& entry, const Vertex3& exit,
                                     float& midValue) {
    if (!log || !trace) return false;
    const double first = getFirstMdInCell(trace, depthType, firstPoint, lastPoint, entry, exit);
    const double last = getLastMdInCell(trace, depthType, firstPoint, lastPoint, entry, exit);
    midValue = midValueOf(log, first, last);
    return log->findLogValues(first, last, values, points, depths);
}

void UpscaledCell::addLogValues(const PolygonInCell* piece, const WellLog* log, const WellTrace3* trace,
                                const wellEnums::DepthType& depthType, bool discrete, const WellLog* biasLog,
                                int biasCode) {
    // An empty log or a missing input returns before value_ changes, so the mid value of an
    // earlier piece survives.
    if (!piece || !log || !trace || log->getSize() < 1) return;
    findCellLogValues(log, trace, depthType, values_, weights_, piece->getFirstPoint(), piece->getLastPoint(),
                      piece->getEntryPoint(), piece->getExitPoint(), discrete, biasLog, biasCode, value_);
    // Side flags accumulate over pieces, so a through cell can come from one piece entering and
    // another leaving. A face outside 0 .. NO_CELL_SIDES - 1 marks nothing.
    for (int side : {piece->getEntryFace(), piece->getExitFace()})
        if (side >= 0 && side < compass::NO_CELL_SIDES) connections_[side] = true;
}

bool UpscaledCell::findNeighbourLogValues(const PolygonInCell* piece, const WellLog* log, const WellTrace3* trace,
                                          const wellEnums::DepthType& depthType, bool discrete, const WellLog* biasLog,
                                          int biasCode) {
    // Neighbour samples go to their own vectors and the side flags stay as they are. The mid value
    // is written here too, so value_ holds the mid value of whichever piece was gathered last.
    if (!piece) return false;
    return findCellLogValues(log, trace, depthType, neighbourValues_, neighbourWeights_, piece->getFirstPoint(),
                             piece->getLastPoint(), piece->getEntryPoint(), piece->getExitPoint(), discrete, biasLog,
                             biasCode, value_);
}

int UpscaledCell::getMostOfFacies(const std::vector<const PolygonInCell*>& pieces, const WellLog* log,
                                  const WellTrace3* trace, const wellEnums::DepthType& depthType, bool flag) const {
    if (!log || !trace) return UNDEF_INT;
    WellLog::CodeIntervals records;
    for (const PolygonInCell* piece : pieces) {
        if (!piece) continue;
        const double first = getFirstMdInCell(trace, depthType, piece->getFirstPoint(), piece->getLastPoint(),
                                              piece->getEntryPoint(), piece->getExitPoint());
        const double last = getLastMdInCell(trace, depthType, piece->getFirstPoint(), piece->getLastPoint(),
                                            piece->getEntryPoint(), piece->getExitPoint());
        // Every piece appends to one record list, so the dominant code is chosen over all passes
        // at once. A null piece adds nothing.
        log->findIntervalCoding(first, last, records, flag);
    }
    return WellLog::findMostOfCode(records);
}

float UpscaledCell::calculateAverage(const ScaleUpLogStyle* style, const KidTagVector& zones) const {
    if (!style) return UNDEF_FLOAT;
    const mathEnums::AverageMethod method = style->getAverageMethod();
    const ScaleUpLogStyle::ScaleUpMethod scaleUp = style->getScaleUpMethod();
    // This check comes before the sample count, so through-cell mode rejects a cell that is only
    // touched, however many samples it holds.
    if (scaleUp == ScaleUpLogStyle::SCALEUP_THROUGH_CELL && !isThroughCell()) return UNDEF_FLOAT;
    if (style->useMinNoPoints()) {
        try {
            // Only own samples count toward the minimum. With a minimum of 3 and two own samples
            // the result is undefined, even if neighbours would add more.
            if (static_cast<int64_t>(values_.size()) < style->getMinNoPoints().get()) return UNDEF_FLOAT;
        } catch (const Variables::EvaluationError&) { return UNDEF_FLOAT; }
    }
    // The mid-interval result skips all weighting but still has to pass the through-cell and
    // minimum-count checks.
    if (method == mathEnums::AVERAGE_MID_INTERVAL) return value_;
    const bool neighbours =
        scaleUp == ScaleUpLogStyle::SCALEUP_NEIGHBOURS && method != mathEnums::AVERAGE_FACIES_MOST_OF;
    // Facies weights multiply each sample weight by the style's weight for the zone and the
    // sample's facies code. For example, weight 0.4 times facies weight 0.5 counts as 0.2.
    const bool faciesWeights = style->useFaciesWeights() && ScaleUpLogStyle::canUseFaciesWeights(method);
    KidTag zone = KidTag::undef();
    // With equal zones, or with a layer past the end of zones, the facies weights use the
    // undefined zone.
    if (!style->isEqualZones() && cell_.k >= 0 && static_cast<size_t>(cell_.k) < zones.size())
        zone = zones[static_cast<size_t>(cell_.k)];

    Averager averager(method);
    auto offer = [&](const FloatVector& values, const FloatVector& weights) {
        // Pairs stop at the shorter vector, so a value without a weight is dropped.
        for (size_t n = 0; n < values.size() && n < weights.size(); ++n) {
            double w = weights[n];
            if (faciesWeights) w *= style->getWeightAt(zone, faciesCode(values[n]), false);
            averager.addValue(values[n], w, 1.0);
        }
    };
    offer(values_, weights_);
    // Neighbour samples go into the same averager after the own ones, each with its own weight.
    if (neighbours) offer(neighbourValues_, neighbourWeights_);
    return toFloatOrUndef(averager.getAverage());
}

bool UpscaledCell::hasConnection(compass::CellSide d) const {
    // Sides outside SIDE_J_MINUS .. SIDE_I_MINUS answer false without reading the array.
    return d >= compass::SIDE_J_MINUS && d <= compass::SIDE_I_MINUS && connections_[d];
}

bool UpscaledCell::isThroughCell() const {
    // Only the pairs (0, 1), (2, 3) and (4, 5) count, so flags on sides 0 and 2 alone do not make
    // a through cell.
    return (connections_[0] && connections_[1]) || (connections_[2] && connections_[3]) ||
           (connections_[4] && connections_[5]);
}

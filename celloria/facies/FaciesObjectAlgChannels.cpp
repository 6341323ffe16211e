// Fluvial channels of the object modelling: one channel outside the wells, and channels threaded through the
// channel facies of the well intervals.
#include "celloria/facies/ChannelBranch.h"
#include "celloria/facies/DistValue.h"
#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/facies/FaciesHelper.h"
#include "celloria/facies/FaciesObjectAlg.h"
#include "celloria/facies/BodyKit.h"
#include "celloria/facies/FaciesIntervals.h"
#include "celloria/facies/FaciesStatus.h"
#include "celloria/facies/IndexBoxes.h"
#include "celloria/facies/IntervalPass.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/properties/IntProperty.h"
#include "celloria/properties/FloatProperty.h"
#include "host/geometry/Line2.h"
#include "host/geometry/Window3.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/math/Random.h"
#include "host/math/Round.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/Messages.h"
#include "platform/mfc/CException.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

using fluvial::ChannelBranch;
using fluvial::ChannelCenter;

// Picks a random start column for a channel. The grid extent is rotated so the flow runs along +y,
// its bounding box in that frame is widened by the margin on both sides across the flow, and the
// box is turned back. A point is then drawn on the upstream edge, and a second point is drawn on
// the flow line through it inside the box. For direction 0, an extent of x 0..100 and y 0..200,
// and a margin of 10, the upstream edge runs from (-10,0) to (110,0). Any failure returns a
// default-constructed Vertex2.
Vertex2 FaciesObjectAlg::getRandomStartCell(double direction, double amplitude, double margin) const {
    const PillarGrid2* grid = getPillarGrid();
    if (!grid) return Vertex2();
    const Window3 extent = grid->getLimit();
    if (!isDef(extent.lo.x) || !isDef(extent.lo.y) || !isDef(extent.hi.x) || !isDef(extent.hi.y)) return Vertex2();
    const Vertex2 c((extent.lo.x + extent.hi.x) / 2.0, (extent.lo.y + extent.hi.y) / 2.0);
    Angle a;
    a.setDegrees(direction);
    const double ca = a.cos(), sa = a.sin();
    if (!isDef(ca) || !isDef(sa)) return Vertex2();

    // The extent turned so that the flow runs along +y, widened across the flow.
    const Vertex2 corners[4] = {
        {extent.lo.x, extent.lo.y}, {extent.lo.x, extent.hi.y}, {extent.hi.x, extent.hi.y}, {extent.hi.x, extent.lo.y}};
    double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0;
    for (int n = 0; n < 4; ++n) {
        const double x = corners[n].x - c.x, y = corners[n].y - c.y;
        // Rotates about the centre; the flow vector (sin, cos) maps to (0, 1) under this rotation.
        const double rx = x * ca - y * sa, ry = x * sa + y * ca;
        xmin = n == 0 ? rx : std::min(xmin, rx);
        xmax = n == 0 ? rx : std::max(xmax, rx);
        ymin = n == 0 ? ry : std::min(ymin, ry);
        ymax = n == 0 ? ry : std::max(ymax, ry);
    }
    xmin -= margin;
    xmax += margin;
    const Vertex2 turned[4] = {{xmin, ymin}, {xmin, ymax}, {xmax, ymax}, {xmax, ymin}};
    Vertex2 box[4];
    for (int n = 0; n < 4; ++n)
        box[n] = Vertex2(turned[n].x * ca + turned[n].y * sa + c.x, turned[n].y * ca - turned[n].x * sa + c.y);
    const Vertex2 flow(sa, ca);

    // A point of the upstream edge, kept away from its ends by the amplitude.
    const Line2 upstream(box[0], box[3]);
    const double length = upstream.getLength();
    // The uniform draw along the upstream edge is adjusted by the amplitude so the channel does
    // not start too close to the ends of the edge.
    const double distance = FaciesHelper::amplitudeCorrect(rnd::getUniformDouble(0.0, length), length, amplitude);
    const double f = length > 0.0 ? distance / length : 0.0;
    const Vertex2 p(box[0].x + (box[3].x - box[0].x) * f, box[0].y + (box[3].y - box[0].y) * f);

    // The flow line through P crosses the box; both crossings start as P so that a line that misses an edge at
    // a corner still gives a segment.
    const double reach = 2.0 * (Line2(box[0], box[1]).getLength() + length) + 1.0;
    const Line2 flowLine(Vertex2(p.x - flow.x * reach, p.y - flow.y * reach),
                         Vertex2(p.x + flow.x * reach, p.y + flow.y * reach));
    Vertex2 e1 = p, e2 = p;
    bool marked = false;
    for (int e = 0; e < 4; ++e) {
        Vertex2 hit;
        // The first two crossings found on edges 0 to 2 fill e1 and then e2, and a crossing on
        // edge 3, the upstream edge that holds p, overwrites e2.
        if (!flowLine.intersect(Line2(box[e], box[(e + 1) % 4]), hit, true)) continue;
        if (e == 0 && !marked) {
            e1 = hit;
            marked = true;
        } else if (e == 1) {
            (marked ? e2 : e1) = hit;
            marked = true;
        } else if (e == 2) {
            (marked ? e2 : e1) = hit;
        } else if (e == 3) {
            e2 = hit;
        }
    }
    const double span = std::hypot(e2.x - e1.x, e2.y - e1.y);
    const double t = span > 0.0 ? rnd::getUniformDouble(0.0, span) / span : 0.0;
    const Vertex2 q(e1.x + (e2.x - e1.x) * t, e1.y + (e2.y - e1.y) * t);

    Index2 column;
    // Returns integer indices when q lies in a grid column.
    if (grid->findCell2(q, column)) return Vertex2(column.i, column.j);
    // Otherwise, the offset from the centre is turned by the grid's trend angle and divided by the
    // mean cell size, which gives fractional indices that can lie outside the grid. For example,
    // with no trend, a 50 m increment, 40 columns and q 100 m east of the centre, i is 100/50 + 20
    // = 22.
    const Angle rotation = grid->getTrendAngle();
    const double g = rotation.isDef() ? rotation.getRadians() : 0.0;
    const Vertex2 inc = grid->getAverageXYInc();
    const Index3 cells = grid->getCell3Size();
    // Rejects undefined or non-positive increments, which would make the division below
    // meaningless.
    if (!isDef(inc.x) || !isDef(inc.y) || !(inc.x > 0.0) || !(inc.y > 0.0)) return Vertex2();
    const double rx = q.x - c.x, ry = q.y - c.y;
    return Vertex2((rx * std::cos(g) - ry * std::sin(g)) / inc.x + cells.i / 2.0,
                   (rx * std::sin(g) + ry * std::cos(g)) / inc.y + cells.j / 2.0);
}

// Builds one channel away from the wells from a start cell, growing downstream and, without source
// points, upstream. The result is inserted into the helper's property and counted in the status.
// Every failed check returns false before anything is inserted.
bool FaciesObjectAlg::insertChannelOutsideWells(const FaciesBodyStyle* style, const FaciesHelper& helper,
                                                FaciesStatus& status) {
    if (!style) return false;
    // When the helper has a flow-direction grid, a direction of zero is passed on in place of the
    // style's value.
    const double directionValue = helper.flowDirection ? 0.0 : style->getDirection().getValue();
    const double amplitudeValue = style->getAmplitude().getParam2().get();
    const bool probability = style->useProbSurface() || style->useProbProperty();
    // The margin widens the start box only when no probability surface or property is used.
    const double margin = probability ? 0.0 : amplitudeValue / 2.0;

    Vertex2 start;
    if (style->isSourcePointsOk()) {
        const Index2 source = fluvial::getSourceStartCell(style, helper, Index2());
        // UNDEF_INT in either index means there is no usable source cell.
        if (source.i == UNDEF_INT || source.j == UNDEF_INT) return false;
        start = Vertex2(source.i, source.j);
    } else if (helper.testMode) {
        start = helper.getStartCellForTest();
    } else {
        start = getRandomStartCell(directionValue, amplitudeValue, margin);
    }
    if (!isDef(start.x) || !isDef(start.y)) return false;
    // Rounding only chooses the snapped cell; the fractional start is kept for the centre below.
    const Index2 rounded(math::round(start.x), math::round(start.y));
    if (rounded.i == UNDEF_INT || rounded.j == UNDEF_INT) return false;
    const Index2 cell = helper.getIndex2Closest(rounded);
    const Vertex2 position = helper.getCellPosition2(cell);
    if (!isDef(position.x) && !isDef(position.y)) return false;

    ChannelCenter centre;
    if (!centre.initialize(style, helper, position, cell, directionValue)) return false;
    const double dk = centre.getDk(helper);
    // The start layer depends on the style and on the centre's vertical size dk.
    const double k0 = helper.getStartCellK(style, dk);
    if (probability) {
        // A start outside the lattice has no probability to read: it fails, as it does on a surface.
        const FloatProperty* property = style->useProbProperty() ? style->getProbProperty() : nullptr;
        const Surface* surface = style->useProbSurface() ? style->getProbSurface() : nullptr;
        if (!surface && property) {
            const Index3 size = property->getCell3Size();
            // Without a surface, the rounded start must lie within the probability property's
            // lattice, or there is nothing to read.
            if (rounded.i < 0 || rounded.j < 0 || rounded.i >= size.i || rounded.j >= size.j) return false;
        }
        // The layer is truncated to an int for the probability lookup.
        if (!helper.isHorizontallyOk(surface, property, static_cast<int>(k0), rounded)) return false;
    }
    // The vertical check is made at the middle of the cross-section, k0 + dk/2.
    if (!helper.isVerticallyOk(k0 + dk / 2.0)) return false;
    // Keeps the unsnapped x and y, so the channel passes through the drawn point and not the cell
    // centre.
    centre.floatCell3 = Vertex3(start.x, start.y, k0);
    // The helper is reset for a new channel before the placement test, which reads that state.
    helper.initNewChannel();
    if (!centre.canInsertChannel(helper)) return false;

    ChannelBranch forwardBranch;
    // Downstream growth comes first. With source points the start is the channel's head, so
    // nothing is grown upstream of it.
    if (!fluvial::growBranch(style, centre, forwardBranch, helper, true)) return false;
    ChannelBranch channel;
    if (!style->isSourcePointsOk()) {
        if (!fluvial::growBranch(style, centre, channel, helper, false)) return false;
        // The upstream branch grows away from the centre, so it is reversed to run upstream to
        // downstream before the centre and forward branch are appended.
        fluvial::reverseBranch(channel);
    }
    channel.centres.push_back(centre);
    channel.centres.insert(channel.centres.end(), forwardBranch.centres.begin(), forwardBranch.centres.end());
    // The branch age is the rounded layer of the first centre in the channel.
    const int32_t age = math::round(channel.centres.front().floatCell3.z);
    fluvial::setBranchAge(age, channel);
    fluvial::insertBranch(channel, helper);
    // Adds a body only if insertion changed cells.
    status.incNoBodies(helper.changedCells);
    // The helper's centres are cleared so the next channel does not continue from this one.
    helper.previousCenter = Vertex3();
    helper.currentCenter = Vertex3();
    return true;
}

namespace {

// The number of full passes over the eligible intervals before a try counts as missed.
constexpr int kChannelPlacementSweeps = 100;
// The tolerance handed to isAlmostEqual when deciding whether another interval suits the anchor's
// channel.
constexpr double kChannelEligibleTolerance = 0.05;

// The trial piece of one try, grown and inserted into a property of one cross-section's size.
bool growChannelTrialPiece(const FaciesBodyStyle* style, ChannelCenter centre, const FaciesHelper& local,
                           ChannelBranch& piece) {
    // The centre is a copy, so the caller's centre keeps the position it was given. Both branches
    // grow from that same centre before the backward one is reversed.
    ChannelBranch backward, forward;
    if (!fluvial::growBranch(style, centre, backward, local, false)) return false;
    if (!fluvial::growBranch(style, centre, forward, local, true)) return false;
    fluvial::reverseBranch(backward);
    piece.centres = std::move(backward.centres);
    piece.centres.push_back(centre);
    piece.centres.insert(piece.centres.end(), forward.centres.begin(), forward.centres.end());
    // The age is left undefined here; the caller sets it after insertion.
    fluvial::setBranchAge(UNDEF_INT, piece);
    fluvial::insertBranch(piece, local);
    return true;
}

}  // namespace

// Threads channels through the well intervals in passes. Each try grows a trial piece in a small
// property of one cross-section's size around the first interval, then looks for an interval whose
// cells that piece covers exactly. When it finds one, it moves the piece there, extends both ends
// in the real grid, and inserts the whole channel.
bool FaciesObjectAlg::insertChannelsInWells(const FaciesBodyStyle* style, const FaciesHelper& helper,
                                            FaciesStatus& status) {
    if (!style) return false;
    const Cell3InfoArray& records = getUpscaled();
    FaciesIntervals intervals;
    // Rebuilds the intervals from the upscaled records and refreshes the interval count and
    // progress line.
    const auto build = [&](int limit, bool splitting) {
        intervals.build(helper.faciesCode, helper.leveeCode, records, helper.unmatchedCells, limit, nullptr);
        status.setIntervalsLeft(intervals.getSize());
        status.progressUpscaledStatus(style, records, helper.unmatchedCells, splitting);
    };
    return runIntervalPasses(intervals, status, 10, build, [&]() {
        bool inserted = false;
        // The first interval anchors the try: it supplies the centre's position and the trial box.
        const FaciesInterval& anchor = intervals[0];
        const Index2 anchorCell = anchor.getCellLimit().getCenter2();
        const double directionValue = helper.flowDirection ? 0.0 : style->getDirection().getValue();
        ChannelCenter centre;
        if (!centre.initialize(style, helper, anchor.getCenter2(), anchorCell, directionValue))
            return IntervalTry::missed;
        // The box holds the largest cross-section profile; an empty box leaves no room for a
        // piece.
        const Index3 box = centre.getMaxProfileBodySize(helper.cellSize, style);
        if (box.i <= 0 || box.j <= 0 || box.k <= 0) return IntervalTry::missed;

        shared::Ptr<IntProperty> trial;
        shared::Ptr<FloatProperty> trialAges;
        shared::Ptr<RegValGrid2> trialFlow;
        // Allocation failure may come as std::bad_alloc or as a CMemoryException pointer, which
        // must be deleted. Both are reported as out of memory and fail the try.
        try {
            trial = IntProperty::createByCellSize(box);
            trialAges = FloatProperty::createByCellSize(box);
            if (helper.flowDirection) trialFlow = RegValGrid2::createMatrix(Index2(box.i, box.j));
        } catch (const std::bad_alloc&) {
            ms::outOfMemory();
            return IntervalTry::failed;
        } catch (CMemoryException* e) {
            e->Delete();
            ms::outOfMemory();
            return IntervalTry::failed;
        }
        if (!trial || !trialAges || (helper.flowDirection && !trialFlow)) {
            ms::outOfMemory();
            return IntervalTry::failed;
        }
        // Ages start undefined, so only cells the piece writes receive an age.
        for (int n = 0, total = trialAges->getNoCells(); n < total; ++n) trialAges->setFloatAt(n, UNDEF_FLOAT);

        // The local helper writes into the trial property only, with ages of its own.
        FaciesHelper local(helper);
        local.faciesProperty = trial.get();
        local.ageProperty = trialAges;
        // The local limit covers the whole trial box.
        local.cellLimit = Windex3{Index3(0, 0, 0), Index3(box.i - 1, box.j - 1, box.k - 1)};
        local.channelCells = nullptr;
        local.cellCenters = nullptr;
        local.defaultPosition = anchor.getCenter2();
        local.hasTarget = false;
        local.filter = PropertyFilter::null();
        local.bodyIntProperty = nullptr;
        local.bodyFloatProperty = nullptr;
        local.azimuthProperty = nullptr;
        local.intraProperty = nullptr;
        local.clearUpscaledInfo();
        // The middle column of the box, rounded down: 7 columns give 3, and 8 columns also give 3.
        const Index2 localCentre((box.i - 1) / 2, (box.j - 1) / 2);
        if (trialFlow) {
            const Index3 anchorBoxCentre = getBoxCenter(anchor.getCellLimit());
            // The flow grid is copied from a window centred on the anchor. With the anchor centred
            // at i = 50 and a local centre of 3, trial node 0 reads real node 47, and nodes beyond
            // the real grid become undefined.
            const Index2 offset(anchorBoxCentre.i - localCentre.i, anchorBoxCentre.j - localCentre.j);
            const Index2 nodes = helper.flowDirection->getNodeCounts();
            for (int i = box.i - 1; i >= 0; --i)
                for (int j = box.j - 1; j >= 0; --j) {
                    const Index2 node(i, j), source(i + offset.i, j + offset.j);
                    const bool inside = source.i >= 0 && source.j >= 0 && source.i < nodes.i && source.j < nodes.j;
                    const double value = inside ? helper.flowDirection->getDefValueAt(source) : UNDEF_DOUBLE;
                    trialFlow->setNodeDefAt(node, isDef(value));
                    trialFlow->setValueAt(node, value);
                }
            local.flowDirection = trialFlow.get();
        }

        // The cross-section hangs below its top and the box is one cross-section deep, so the piece's top is
        // the box's first layer: a lower top would cut off the piece's base and its columns would show less
        // than the real grid receives.
        centre.floatCell3 = Vertex3(localCentre.i, localCentre.j, 0);
        ChannelBranch piece;
        if (!growChannelTrialPiece(style, centre, local, piece)) return IntervalTry::missed;
        // The bounds of every trial cell carrying the body or levee code.
        const Windex3 codeBox = bodyKit::getLimitOf(trial.get(), helper.faciesCode, helper.leveeCode);
        if (!codeBox.isDefined() || piece.centres.empty()) return IntervalTry::missed;
        fluvial::setBranchAge(static_cast<int>(std::floor(piece.centres.front().floatCell3.z)), piece);

        // The anchor is always eligible; other intervals are eligible only if the centre matches
        // them within the tolerance.
        std::vector<bool> eligible(intervals.size(), false);
        eligible[0] = true;
        for (size_t m = 1; m < intervals.size(); ++m)
            eligible[m] = centre.isAlmostEqual(style, helper, intervals[m].getCenter2(),
                                               intervals[m].getCellLimit().getCenter2(), kChannelEligibleTolerance);

        // Passes continue until the first insertion or until the sweep count runs out.
        for (int sweep = 0; sweep < kChannelPlacementSweeps && !inserted; ++sweep)
            for (size_t m = 0; m < intervals.size() && !inserted; ++m) {
                if (!eligible[m]) continue;
                const FaciesInterval& interval = intervals[m];
                const Windex3& cells = interval.getCellLimit();
                Index3 column = getIntervalInsertionCell(codeBox, interval);
                const int th = bodyKit::getThicknessAtPosition(trial.get(), codeBox, &column);
                const int thickness = interval.getThickness();
                // The piece's thickness in its column must equal the interval's. A deviated
                // interval only has to be at least as thick as the piece.
                if (interval.isDeviated() ? thickness < th : thickness != th) continue;
                const Index3 intervalCentre = getBoxCenter(cells);
                // The offset maps trial cells to grid cells. With the interval centre at (50,60),
                // a top layer of 12 and the column at (3,3,2), the offset is (47,57,10), and an
                // interval lo.i of 48 becomes 1 in trial space.
                const Index3 offset(intervalCentre.i - column.i, intervalCentre.j - column.j, cells.lo.k - column.k);
                const Windex3 moved{Index3(cells.lo.i - offset.i, cells.lo.j - offset.j, cells.lo.k - offset.k),
                                    Index3(cells.hi.i - offset.i, cells.hi.j - offset.j, cells.hi.k - offset.k)};
                // The interval, seen in trial space, must fall inside the coded part of the piece.
                if (!isBoxInside(moved, codeBox)) continue;
                helper.matchedCells = 0;
                helper.initNewChannel();
                // The trial body must fit the real property at this offset and cover every cell of
                // the interval.
                if (!bodyKit::canInsertBody(helper.faciesProperty, helper.cellLimit, trial.get(), moved, offset, helper,
                                            true) ||
                    helper.matchedCells < interval.getNoCells())
                    continue;
                const Vertex3 shift(offset.i, offset.j, offset.k);
                const Vertex3 back(-offset.i, -offset.j, -offset.k);
                // The piece is moved into grid coordinates. Each rejection below moves it back, so
                // the next interval starts from trial coordinates.
                fluvial::translateBranch(piece, shift);
                helper.matchedCells = 0;
                if (!fluvial::canInsertBranch(piece, helper)) {
                    fluvial::translateBranch(piece, back);
                    continue;
                }
                const bool sources = style->isSourcePointsOk();
                const ChannelCenter cA = piece.centres.front();
                const ChannelCenter cB = piece.centres.back();
                if (sources) {
                    const Index2 source = fluvial::getSourceStartCell(style, helper, cells.getCenter2());
                    // A missing source cell fails the whole try, not just this interval.
                    if (source.i == UNDEF_INT || source.j == UNDEF_INT) return IntervalTry::failed;
                    helper.target = Vertex2(source.i, source.j);
                    helper.hasTarget = true;
                    const Vertex2 toTarget(cB.floatCell3.x - helper.target.x, cB.floatCell3.y - helper.target.y);
                    const Vertex2 along(cA.floatCell3.x - cB.floatCell3.x, cA.floatCell3.y - cB.floatCell3.y);
                    const double angle = toTarget.getAngle(along);
                    // With source points, the piece is skipped when the direction from its last
                    // centre to its first differs from the direction from the target to its last
                    // centre by more than a right angle either way.
                    if (angle < -Angle::PI / 2.0 || angle > Angle::PI / 2.0) {
                        fluvial::translateBranch(piece, back);
                        continue;
                    }
                }
                const bool savedTarget = helper.hasTarget;
                // Upstream growth ignores the target; only downstream growth is steered toward it
                // when source points are used. The saved flag is restored afterwards.
                helper.hasTarget = false;
                ChannelBranch backward, forward;
                bool grown = fluvial::growBranch(style, cA, backward, helper, false);
                if (grown) {
                    fluvial::reverseBranch(backward);
                    helper.hasTarget = sources;
                    grown = fluvial::growBranch(style, cB, forward, helper, true);
                }
                helper.hasTarget = savedTarget;
                if (!grown) {
                    fluvial::translateBranch(piece, back);
                    continue;
                }
                ChannelBranch channel;
                channel.centres = std::move(backward.centres);
                channel.centres.insert(channel.centres.end(), piece.centres.begin(), piece.centres.end());
                channel.centres.insert(channel.centres.end(), forward.centres.rbegin(), forward.centres.rend());
                // The centres are cleared before and after insertion, so neither growth nor the
                // next channel reuses them.
                helper.previousCenter = Vertex3();
                helper.currentCenter = Vertex3();
                fluvial::setBranchAge(static_cast<int>(std::floor(channel.centres.front().floatCell3.z)), channel);
                fluvial::insertBranch(channel, helper);
                inserted = true;
                status.incNoBodies(helper.changedCells);
                helper.previousCenter = Vertex3();
                helper.currentCenter = Vertex3();
            }
        return inserted ? IntervalTry::inserted : IntervalTry::missed;
    });
}

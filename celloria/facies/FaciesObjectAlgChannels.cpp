// Fluvial channels of the object modelling: one channel outside the wells, and channels threaded through the
// channel facies of the well intervals.
#include "celloria/facies/ChannelBranch.h"
#include "celloria/facies/DistValue.h"
#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/facies/FaciesHelper.h"
#include "celloria/facies/FaciesObjectAlg.h"
#include "celloria/facies/FaciesStatus.h"
#include "celloria/properties/FloatProperty.h"
#include "host/geometry/Line2.h"
#include "host/geometry/Window3.h"
#include "host/math/Random.h"
#include "host/math/Round.h"
#include "host/pillargrid/PillarGrid2.h"

#include <algorithm>
#include <cmath>

using fluvial::ChannelBranch;
using fluvial::ChannelCenter;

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
    if (grid->findCell2(q, column)) return Vertex2(column.i, column.j);
    const Angle rotation = grid->getTrendAngle();
    const double g = rotation.isDef() ? rotation.getRadians() : 0.0;
    const Vertex2 inc = grid->getAverageXYInc();
    const Index3 cells = grid->getCell3Size();
    if (!isDef(inc.x) || !isDef(inc.y) || !(inc.x > 0.0) || !(inc.y > 0.0)) return Vertex2();
    const double rx = q.x - c.x, ry = q.y - c.y;
    return Vertex2((rx * std::cos(g) - ry * std::sin(g)) / inc.x + cells.i / 2.0,
                   (rx * std::sin(g) + ry * std::cos(g)) / inc.y + cells.j / 2.0);
}

bool FaciesObjectAlg::insertChannelOutsideWells(const FaciesBodyStyle* style, const FaciesHelper& helper,
                                                FaciesStatus& status) {
    if (!style) return false;
    const double directionValue = helper.flowDirection ? 0.0 : style->getDirection().getValue();
    const double amplitudeValue = style->getAmplitude().getParam2().get();
    const bool probability = style->useProbSurface() || style->useProbProperty();
    const double margin = probability ? 0.0 : amplitudeValue / 2.0;

    Vertex2 start;
    if (style->isSourcePointsOk()) {
        const Index2 source = fluvial::getSourceStartCell(style, helper, Index2());
        if (source.i == UNDEF_INT || source.j == UNDEF_INT) return false;
        start = Vertex2(source.i, source.j);
    } else if (helper.testMode) {
        start = helper.getStartCellForTest();
    } else {
        start = getRandomStartCell(directionValue, amplitudeValue, margin);
    }
    if (!isDef(start.x) || !isDef(start.y)) return false;
    const Index2 rounded(math::round(start.x), math::round(start.y));
    if (rounded.i == UNDEF_INT || rounded.j == UNDEF_INT) return false;
    const Index2 cell = helper.getIndex2Closest(rounded);
    const Vertex2 position = helper.getCellPosition2(cell);
    if (!isDef(position.x) && !isDef(position.y)) return false;

    ChannelCenter centre;
    if (!centre.initialize(style, helper, position, cell, directionValue)) return false;
    const double dk = centre.getDk(helper);
    const double k0 = helper.getStartCellK(style, dk);
    if (probability) {
        // A start outside the lattice has no probability to read: it fails, as it does on a surface.
        const FloatProperty* property = style->useProbProperty() ? style->getProbProperty() : nullptr;
        const Surface* surface = style->useProbSurface() ? style->getProbSurface() : nullptr;
        if (!surface && property) {
            const Index3 size = property->getCell3Size();
            if (rounded.i < 0 || rounded.j < 0 || rounded.i >= size.i || rounded.j >= size.j) return false;
        }
        if (!helper.isHorizontallyOk(surface, property, static_cast<int>(k0), rounded)) return false;
    }
    if (!helper.isVerticallyOk(k0 + dk / 2.0)) return false;
    centre.floatCell3 = Vertex3(start.x, start.y, k0);
    helper.initNewChannel();
    if (!centre.canInsertChannel(helper)) return false;

    ChannelBranch forwardBranch;
    if (!fluvial::growBranch(style, centre, forwardBranch, helper, true)) return false;
    ChannelBranch channel;
    if (!style->isSourcePointsOk()) {
        if (!fluvial::growBranch(style, centre, channel, helper, false)) return false;
        fluvial::reverseBranch(channel);
    }
    channel.centres.push_back(centre);
    channel.centres.insert(channel.centres.end(), forwardBranch.centres.begin(), forwardBranch.centres.end());
    const int32_t age = math::round(channel.centres.front().floatCell3.z);
    fluvial::setBranchAge(age, channel);
    fluvial::insertBranch(channel, helper);
    status.incNoBodies(helper.changedCells);
    helper.previousCenter = Vertex3();
    helper.currentCenter = Vertex3();
    return true;
}

bool FaciesObjectAlg::insertChannelsInWells(const FaciesBodyStyle*, const FaciesHelper&, FaciesStatus&) {
    return false;
}

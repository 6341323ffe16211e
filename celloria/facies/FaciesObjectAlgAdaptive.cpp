// The adaptive (well-conditioned) channels of object modelling: one channel from its control points, the
// channels that honour the wells age by age, and channels placed away from the wells.
#include "celloria/facies/AdaptiveChannel.h"
#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/facies/FaciesHelper.h"
#include "celloria/facies/FaciesIntervals.h"
#include "celloria/facies/FaciesObjectAlg.h"
#include "celloria/facies/FaciesStatus.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/grid3d/DefGrid3.h"
#include "host/grid3d/RegValGrid3.h"
#include "host/math/Random.h"
#include "host/math/Round.h"
#include "host/math/StatsLib.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Points3.h"
#include "host/shapes/Surface.h"
#include "host/util/Messages.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

constexpr int kAdaptiveDrawAttempts = 1000;
constexpr int kAdaptivePlacementAttempts = 100;
constexpr double kAdaptiveMinBiasWeight = 0.05;
constexpr double kAdaptiveDefaultProbability = 0.1;

// Returns true on the first successful initialize and false only after all kAdaptiveDrawAttempts
// calls have failed.
bool adaptiveDrawChannel(fluvial::AdaptiveChannel& channel, const FaciesBodyStyle* style, const FaciesHelper& helper,
                         const PillarGrid2* grid) {
    for (int attempt = 0; attempt < kAdaptiveDrawAttempts; ++attempt)
        if (channel.initialize(style, helper, grid)) return true;
    return false;
}

// Accepts only positive, finite values: NaN, infinities, zero and negatives are rejected.
bool adaptiveUsable(double value) { return std::isfinite(value) && value > 0.0; }

// The bias grid: per node across (first index) and along the channel a transfer value from row to fairway
// value that favours rows of high probability. Null when there is nothing to bias towards.
shared::Ptr<RegValGrid2> adaptiveBiasGrid(const FaciesBodyStyle* style, const FaciesHelper& helper,
                                          const fluvial::AdaptiveChannel& channel, double slopeS, double& centreRow) {
    // When both a probability surface and a property are in use, the surface wins below; the
    // property is read only when there is no surface.
    const Surface* surface = style->useProbSurface() ? style->getProbSurface() : nullptr;
    const FloatProperty* property = style->useProbProperty() ? style->getProbProperty() : nullptr;
    const double weight = style->getBiasWeight().get();
    // No bias without biasing switched on, a probability source, a weight above the minimum, a
    // positive slope and a channel grid. A NaN weight or slope fails the negated comparisons.
    if (!style->useBiasing() || (!surface && !property) || !(weight > kAdaptiveMinBiasWeight) || !(slopeS > 0.0) ||
        !channel.grid)
        return shared::Ptr<RegValGrid2>();
    const Index3 size = channel.grid->getCell3Size();
    const double width = size.i * helper.cellSize.x, height = size.j * helper.cellSize.y;
    const double diagonal = std::sqrt(width * width + height * height);
    // The extent of the channel grid in the channel's frame: both diagonals of the width × height
    // box are projected on the channel direction (lc, along) and across it (ls), and the larger of
    // each pair is kept. Example: a 1000 × 1000 box at channel angle 0 has a = 45° and a diagonal
    // of 1414, so lc = ls = 1414 · 0.707 = 1000.
    const double a = std::atan2(width, height);
    const double c = channel.channelAngle.getRadians();
    const double lc = std::max(std::fabs(std::cos(a - c)), std::fabs(std::cos(-a - c))) * diagonal;
    const double ls = std::max(std::fabs(std::sin(a - c)), std::fabs(std::sin(-a - c))) * diagonal;
    const double cell = (helper.cellSize.x + helper.cellSize.y) / 2.0;
    // At least one step across and along, so that the tables have two rows and P divides.
    const double across = std::trunc(ls / cell), along = std::trunc(lc / cell);
    // Keeps infinite, NaN or huge step counts out of the int casts below; a zero mean cell size
    // gives such a count, and the grid then returns no bias.
    if (!std::isfinite(across) || !std::isfinite(along) || across > 1e6 || along > 1e6)
        return shared::Ptr<RegValGrid2>();
    const int p = std::max(1, static_cast<int>(across)), r = std::max(1, static_cast<int>(along));
    // One node per unit step: p + 1 rows across the channel and r + 1 along it, on a unit window,
    // so node (row, q) sits at coordinates (row, q).
    shared::Ptr<RegValGrid2> biasGrid =
        RegValGrid2::create(Index2(p + 1, r + 1), Window2(Vertex2(0.0, 0.0), Vertex2(p, r)), Angle());
    // Property values are read in the layer of the channel centre, clamped into the grid's layers.
    const int k = std::clamp(static_cast<int>(std::trunc(channel.centre.z)), 0, std::max(0, size.k - 1));
    double sum = 0.0;
    int count = 0;
    // First pass: each node gets the probability at the column that channel.getGridCell maps it
    // to, or undefined where it maps to none. sum and count gather the defined values for the
    // mean.
    for (int row = 0; row <= p; ++row)
        for (int q = 0; q <= r; ++q) {
            double value = UNDEF_DOUBLE;
            Index2 column;
            if (channel.getGridCell(biasGrid.get(), Index2(row, q), &column)) {
                if (surface) {
                    const Vertex2 position = helper.getCellPosition2(column);
                    if (isDef(position.x) && isDef(position.y))
                        value = surface->interpolate(position, nullptr, nullptr);
                } else {
                    const float v = property->getFloatAt(Index3(column.i, column.j, k));
                    if (isDef(v)) value = v;
                }
            }
            // Whatever isDef rejects is stored as the one UNDEF_DOUBLE value.
            if (!isDef(value)) value = UNDEF_DOUBLE;
            if (isDef(value)) sum += value, ++count;
            biasGrid->setValueAt(Index2(row, q), value);
        }
    // Undefined nodes are later filled with this mean, so a column with gaps still gives a full
    // profile.
    const double mean = count > 0 ? sum / count : kAdaptiveDefaultProbability;
    const Index2 cells(size.i, size.j);
    // The channel centre's row across the bias grid: the centre's offset from the middle of the
    // cell grid, turned by the channel angle and shifted by half the rows. A centre at the middle
    // of the grid gives p / 2.
    centreRow =
        std::cos(c) * (channel.centre.x - cells.i / 2.0) - std::sin(c) * (channel.centre.y - cells.j / 2.0) + p / 2.0;
    // Rows are measured from the centre row in half-amplitudes, so s = ±1 lies half an amplitude
    // away from the centre.
    const double h = channel.amplitudeCells / 2.0;
    // cdf holds p + 2 values so that each of the p + 1 rows has a step cdf[row + 1] − cdf[row];
    // the window needs one value per row.
    std::vector<float> cdf(p + 2), win(p + 1);
    for (int row = 0; row <= p + 1; ++row) {
        const double s = (row - centreRow) / h;
        // The plain fairway profile's cumulative share at the row, taken through the normal CDF of
        // the Gaussian-transformed position.
        cdf[row] = static_cast<float>(statsLib::getCumNormal(fluvial::AdaptiveChannel::fairwayToGauss(s), 0.0, 1.0));
        if (row > p) continue;
        // Window over the row: 1 for |s| < 0.5, 0 beyond 1.5, and a sine taper between that meets
        // 1 at ±0.5 and 0 at ±1.5, so it stays continuous.
        double w = 0.0;
        if (s < -1.5)
            w = 0.0;
        else if (s < -0.5)
            w = (1.0 + std::sin((s + 1.0) * 3.1415926)) / 2.0;
        else if (s < 0.5)
            w = 1.0;
        else if (s < 1.5)
            w = (1.0 - std::sin((s - 1.0) * 3.1415926)) / 2.0;
        win[row] = static_cast<float>(w);
    }
    // The unbiased transfer line passes 0 at the centre row and reaches lo at row 0 and hi at row
    // p. Example: p = 10, centreRow = 5, h = 2.5 and slopeS = 1 give lo = −2 and hi = 2.
    const float lo = static_cast<float>(-(centreRow / h) * slopeS);
    const float hi = static_cast<float>(slopeS * ((p - centreRow) / h));
    // Second pass, one column along the channel at a time. The raw probabilities are copied into g
    // before the column is overwritten with transfer values, so the writes do not feed back into
    // this column's sums.
    for (int q = 0; q <= r; ++q) {
        std::vector<double> g(p + 1);
        double total = 0.0, windowed = 0.0;
        for (int row = 0; row <= p; ++row) {
            const double v = biasGrid->getValueAt(Index2(row, q));
            g[row] = isDef(v) ? v : mean;
            total += g[row];
            windowed += g[row] * win[row];
        }
        // The total plain share across all rows; each row's blended step distributes part of this
        // same amount.
        const double delta = static_cast<double>(cdf[p + 1]) - cdf[0];
        double v = cdf[0];
        for (int row = 0; row <= p; ++row) {
            // Three candidate steps for the row: x3 follows the plain profile, x1 shares delta in
            // proportion to the probability, and x2 shares it in proportion to the windowed
            // probability.
            const double x3 = static_cast<double>(cdf[row + 1]) - cdf[row];
            // An empty column or window has no share to give: that term follows the plain profile.
            const double x1 = total != 0.0 ? g[row] / total * delta : x3;
            const double x2 = windowed != 0.0 ? delta * g[row] * win[row] / windowed : x3;
            double step = 0.0;
            // The weight blends continuously: 0 gives x3, 0.5 gives x2 and 1 gives x1. Example:
            // weight 0.75 gives l = 0.25 and a step of 0.5·x1 + 0.5·x2.
            if (weight < 0.5) {
                step = (1.0 - 2.0 * weight) * x3 + 2.0 * weight * x2;
            } else {
                const double l = 1.0 - weight;
                step = (1.0 - 2.0 * l) * x1 + 2.0 * l * x2;
            }
            // v accumulates the biased share and is capped at 1.
            v = std::min(1.0, v + step);
            // The stored value is the plain line at this row plus 3·slopeS times the gap between
            // the biased cumulative share after this row and the plain cumulative share at its
            // start.
            biasGrid->setValueAt(Index2(row, q),
                                 lo + row * (static_cast<double>(hi) - lo) / p + (v - cdf[row]) * 3.0 * slopeS);
        }
    }
    return biasGrid;
}

}  // namespace

// Turns the control points into signed conditioning data and optionally anti-biases them. It then
// simulates the channel field and, with levees, the levee field, and writes them through
// assignAdaptive. The channel's centre and parameters must already be set.
bool FaciesObjectAlg::modelOneAdaptiveChannel(const FaciesBodyStyle* style, const FaciesHelper& helper,
                                              FaciesStatus& status, int& seed, Points3* controlPoints,
                                              IntVector& leveeThicknesses, fluvial::AdaptiveChannel& channel,
                                              FloatVector& ages, float age) {
    // A fresh settings object on each call; calculateAdaptive fills it, and every simulation step
    // below receives it.
    shared::Ptr<Interpolate3Style> settings = Interpolate3Style::create();
    // A zero amplitude gives no fairway spread, which the simulation divides by.
    if (!settings || !style || !controlPoints || !channel.grid || !adaptiveUsable(channel.fairwayStd) ||
        !channel.calculateAdaptive(seed, settings.get()))
        return ms::error("Error initializing adaptive channel", false);

    // slopeS is the magnitude of the channel plane's gradient times half the amplitude in cells.
    // Example: planeA = 0.3, planeB = 0.4 and 20 amplitude cells give 0.5 · 10 = 5.
    const double slopeS = std::sqrt(std::max(0.0, channel.planeA * channel.planeA + channel.planeB * channel.planeB)) *
                          channel.amplitudeCells * 0.5;
    double centreRow = 0.0;
    // Null when there is no bias; antiBias and bias are then both skipped below.
    shared::Ptr<RegValGrid2> biasGrid = adaptiveBiasGrid(style, helper, channel, slopeS, centreRow);

    const bool levees = helper.useLevee;
    // f is the width of the channel plus both levees over the channel width: a levee width of 50
    // on a width of 100 gives f = 2.
    const double f = 2.0 * channel.leveeWidth / channel.width + 1.0;
    const double p0 = channel.getProjection(channel.centre);
    // Control points whose projection lies farther than this from the centre's are dropped. A NaN
    // projection fails the comparison and is dropped too.
    const double reach = (channel.halfWidthCells * f + channel.amplitudeCells) * 3.0;
    shared::Ptr<Points3> points = Points3::create();
    shared::Ptr<Points3> leveePoints = Points3::create();
    IntVector leveeList;
    for (int n = 0; n < controlPoints->getSize(); ++n) {
        const Vertex3 p = controlPoints->getAt(n);
        if (!(std::fabs(channel.getProjection(p) - p0) <= reach)) continue;
        points->push_back(p);
        // Levee points share the kept positions, and their z becomes the levee value below. A
        // point beyond the end of leveeThicknesses gets levee thickness 0.
        leveePoints->push_back(Vertex3(p.x, p.y, 0.0));
        leveeList.push_back(n < static_cast<int>(leveeThicknesses.size()) ? leveeThicknesses[n] : 0);
    }

    // hh = f²; a levee-only point must show a levee thickness above gg to reach the levee branch.
    // Example: f = 2 and LT = 4 give hh = 4 and gg = 3.
    const double t = channel.thicknessLayers, lt = channel.leveeThicknessLayers;
    const double hh = f * f, gg = (1.0 - 1.0 / hh) * (levees ? lt : 0.0);
    for (int j = 0; j < points->getSize(); ++j) {
        const Vertex3 p = points->getAt(j);
        // Unknown points (undefined z or 0) carry no condition and stay undefined through every
        // later step.
        if (!isDef(p.z) || p.z == 0.0) {
            points->setAt(-3, j, UNDEF_DOUBLE);
            continue;
        }
        // The seen thickness is capped at the channel's. A no-channel point (−1) keeps tj = −1, so
        // c ≤ 0 and it falls into the outside branches.
        const double tj = std::min(p.z, t);
        const double e = levees ? leveeList[j] : 0.0;
        const double c = levees ? tj - leveeList[j] : tj;
        double magnitude = 0.0, leveeValue = 0.0;
        // Channel seen: the magnitude sqrt(1 − c/t) is 0 for the full thickness and nears 1 as the
        // seen share shrinks. Example: t = 4 and c = 3 give g = 0.25 and magnitude 0.5.
        if (c > 0.0) {
            const double g = 1.0 - c / t;
            const double o = (1.0 - g / hh) * (levees ? lt : 0.0);
            magnitude = std::sqrt(std::max(0.0, g));
            leveeValue = c > o && e <= 0.0 ? 0.0 : c + e - o;
        } else if (levees && e > gg) {
            leveeValue = e - gg, magnitude = 1.0;
        } else {
            // Without levees there is no levee share: e / LT counts as 0.
            const double share = levees && lt > 0.0 ? e / lt : 0.0;
            // No channel seen: the magnitude is f·sqrt(1 − share), or 1 if that is smaller. With
            // no levee share this gives f when f ≥ 1.
            magnitude = std::max(1.0, std::sqrt(std::max(0.0, 1.0 - share)) * f);
        }
        // q is the plane value at the point, rescaled by half-width over amplitude; it tilts the
        // side draw below.
        const double q = channel.modPlaneVal(p) * channel.halfWidthCells / channel.amplitudeCells;
        // Earlier signed points closer than the half width, measured in truncated columns, pull on
        // this one: sumZ adds their signed magnitudes and sumW their inverse squared distances.
        double sumZ = 0.0, sumW = 0.0;
        for (int k = 0; k < j; ++k) {
            const Vertex3 o = points->getAt(k);
            if (!isDef(o.z)) continue;
            const double di = std::trunc(o.x) - std::trunc(p.x), dj = std::trunc(o.y) - std::trunc(p.y);
            const double d2 = di * di + dj * dj;
            if (d2 > 0.0 && d2 < channel.halfWidthCells * channel.halfWidthCells) sumZ += o.z, sumW += 1.0 / d2;
        }
        // The point goes to the negative side when a uniform draw in [−1, 1] falls below the
        // threshold. Without neighbours the threshold is q, so q = 0 gives even odds. Neighbours
        // on the positive side lower the threshold and so favour the positive side.
        const double threshold = (0.2 * q - sumW * sumZ) / (sumW + 0.2);
        points->setAt(-3, j, rnd::getUniformDouble(-1.0, 1.0) < threshold ? -magnitude : magnitude);
        if (levees) leveePoints->setAt(-3, j, leveeValue);
    }
    int defined = 0;
    // Adds the plane value back to every signed point; defined counts the conditioning points for
    // the status record.
    for (int j = 0; j < points->getSize(); ++j) {
        const Vertex3 p = points->getAt(j);
        if (!isDef(p.z)) continue;
        points->setAt(-3, j, p.z + channel.modPlaneVal(p));
        ++defined;
    }
    // The body index is requested only when a body property is written; otherwise the record gets
    // UNDEF_INT.
    const int body = helper.bodyIntProperty || helper.bodyFloatProperty ? status.getIndexInBodyProperty() : UNDEF_INT;
    status.writeOneChannel(channel, body, points->getSize(), defined, channel.centre);
    // antiBias acts on the points before the Gaussian transform. bias is applied to the simulated
    // field after gaussToFairway, with the same grid, centre row and amplitude.
    if (biasGrid) channel.antiBias(points.get(), biasGrid.get(), centreRow, channel.amplitudeCells);
    channel.fairwayToGauss(points.get());

    float driftT = 0.0f, scale = 0.0f, driftW = 0.0f;
    if (levees) {
        driftT = static_cast<float>(style->getLeveeThickness().getDriftFraction().get());
        // A negative width drift would make the levee scale (divided by below) zero or negative.
        driftW = std::max(0.0f, static_cast<float>(style->getLeveeWidth().getDriftFraction().get()));
        // Levee values are divided by this scale below. Example: a width drift of 0.2 on LT = 4
        // gives (0.1 + 0.05) · 4 = 0.6.
        scale = static_cast<float>((driftW * 0.5 + 0.05) * channel.leveeThicknessLayers);
    }
    // Channel values are divided by the fairway deviation, which the check at the start requires
    // to be positive and finite.
    for (int j = 0; j < points->getSize(); ++j) {
        const double z = points->getAt(j).z;
        if (!isDef(z)) continue;
        points->setAt(-3, j, z / channel.fairwayStd);
        if (levees) leveePoints->setAt(-3, j, leveePoints->getAt(j).z / scale);
    }
    channel.assignBySgsim(helper, status, seed, settings.get(), points.get());

    // The fields hold one node per cell corner: (i + 1) × (j + 1) nodes over the cell frame of the
    // channel grid.
    const Index3 size = channel.grid->getCell3Size();
    const Window2 frame(Vertex2(0.0, 0.0), Vertex2(size.i, size.j));
    shared::Ptr<RegValGrid2> field = RegValGrid2::create(Index2(size.i + 1, size.j + 1), frame, Angle());
    // Each simulation failure is reported and the error buffer flushed before false is returned.
    if (!channel.executeAdaptive(helper, status, seed, settings.get(), points.get(), field.get())) {
        ms::error("Modeling error generating adaptive channel", false);
        ms::flushErrorBuffer();
        return false;
    }
    shared::Ptr<RegValGrid2> leveeField;
    if (levees) {
        leveeField = RegValGrid2::create(Index2(size.i + 1, size.j + 1), frame, Angle());
        if (!channel.executeAdaptiveLevee(helper, status, seed, settings.get(), leveePoints.get(), driftW,
                                          leveeField.get())) {
            ms::error("Modeling error generating adaptive levee", false);
            ms::flushErrorBuffer();
            return false;
        }
    }
    channel.gaussToFairway(channel.fairwayStd, field.get());
    if (biasGrid) channel.bias(field.get(), biasGrid.get(), centreRow, channel.amplitudeCells);
    if (!channel.assignAdaptive(helper, status, field.get(), leveeField.get(), ages, ageGrid_.get(), age, driftT,
                                scale)) {
        ms::error("Modeling error assigning adaptive channel", false);
        ms::flushErrorBuffer();
        return false;
    }
    return true;
}

// Draws a channel, picks a start layer and a centre, and models it with the well columns of its
// layer span as points that carry no thickness.
bool FaciesObjectAlg::insertAdaptiveChannelOutsideWells(const FaciesBodyStyle* style, const FaciesHelper& helper,
                                                        FaciesStatus& status, int& seed, const FaciesIntervals&,
                                                        FloatVector& ages) {
    fluvial::AdaptiveChannel channel;
    // The algorithm's own pillar grid is preferred to the helper's.
    if (!adaptiveDrawChannel(channel, style, helper, getPillarGrid() ? getPillarGrid() : helper.grid)) return false;
    // A zero amplitude leaves no fairway to simulate: a failed attempt.
    if (!adaptiveUsable(channel.fairwayStd)) return false;
    // Within the attempt limit, the start layer is redrawn until helper.isVerticallyOk accepts it;
    // after that the last draw stands.
    int k = 0;
    for (int attempt = 0; attempt < kAdaptivePlacementAttempts; ++attempt) {
        k = math::round(helper.getStartCellK(style, channel.thicknessLayers));
        if (helper.isVerticallyOk(k)) break;
    }
    shared::Ptr<Points3> points = Points3::create();
    std::set<std::pair<int, int>> columns;
    // One point per well column with an upscaled cell in layers k to k + thicknessLayers
    // inclusive. z stays undefined, so none of them conditions the simulation.
    for (const Cell3Info& record : getUpscaled()) {
        const Index3& cell = record.getCell();
        if (cell.k < k || cell.k > k + channel.thicknessLayers) continue;
        if (columns.insert({cell.i, cell.j}).second) points->push_back(Vertex3(cell.i, cell.j, UNDEF_DOUBLE));
    }
    const bool trend =
        (style->useProbSurface() && style->getProbSurface()) || (style->useProbProperty() && style->getProbProperty());
    // The target fraction of the zone, 0 for an empty zone; it is passed to setCenterFromControl.
    const double fraction =
        status.getTotalCells() > 0 ? static_cast<double>(status.getTargetCells()) / status.getTotalCells() : 0.0;
    // Without a probability trend the first centre is taken. With one, centres are redrawn until
    // the fairway is accepted at the centre column, and the last one is kept once the limit is
    // reached.
    for (int attempt = 0; attempt < kAdaptivePlacementAttempts; ++attempt) {
        channel.setCenterFromControl(helper, points.get(), k, false, fraction);
        if (!trend) break;
        const Index2 column(static_cast<int>(std::trunc(channel.centre.x)),
                            static_cast<int>(std::trunc(channel.centre.y)));
        if (helper.isHorizontallyOkFairway(style->useProbSurface() ? style->getProbSurface() : nullptr,
                                           style->useProbProperty() ? style->getProbProperty() : nullptr, k, column,
                                           channel.channelAngle, channel.amplitudeCells))
            break;
    }
    // Every point gets levee thickness −1.
    IntVector leveeThicknesses(points->getSize(), -1);
    // The start layer also serves as the channel's age.
    return modelOneAdaptiveChannel(style, helper, status, seed, points.get(), leveeThicknesses, channel, ages,
                                   static_cast<float>(k));
}

namespace {

// The control points of one age: per point its column, interval thickness, levee thickness and body id.
struct AdaptiveAgePoints {
    // One entry per column: points, thickness, levee and body stay index-aligned, and ids collects
    // every body value, including −1 and 0.
    shared::Ptr<Points3> points = Points3::create();
    IntVector thickness, levee, body;
    std::set<std::pair<int, int>> columns;
    std::set<int> ids;

    void add(int i, int j, int t, int lt, int b) {
        // The first add for a column wins and later adds for it are ignored, so the order of the
        // adds decides which values a column keeps.
        if (!columns.insert({i, j}).second) return;
        points->push_back(Vertex3(i, j, UNDEF_DOUBLE));
        thickness.push_back(t);
        levee.push_back(lt);
        body.push_back(b);
        ids.insert(b);
    }
    int size() const { return points->getSize(); }
};

// The body id of a well cell from the input body property: 0 when negative, undefined or not a body cell.
int adaptiveBodyAt(const FaciesHelper& helper, const Index3& cell) {
    if (!helper.bodyInProperty) return 0;
    // Without the body cell mask, every cell with a positive id counts.
    if (helper.upscaledBodyCells && !helper.upscaledBodyCells->isCellDefAt(cell)) return 0;
    const int id = helper.bodyInProperty->getIntAt(cell);
    return isIntDef(id) && id > 0 ? id : 0;
}

// Strictly inside the support; an open end (undefined) does not limit.
bool adaptiveInsideSupport(const DistValue& dist, double value) {
    double low = UNDEF_DOUBLE, high = UNDEF_DOUBLE;
    dist.getScalarSupport(low, high);
    // Example: a support of [0, 90] accepts 45 but neither 0 nor 90.
    return (!isDef(low) || value > low) && (!isDef(high) || value < high);
}

double adaptiveTargetFraction(const FaciesStatus& status) {
    // The same fraction as the outside placement uses; 0 for an empty zone.
    return status.getTotalCells() > 0 ? static_cast<double>(status.getTargetCells()) / status.getTotalCells() : 0.0;
}

}  // namespace

// Tags the intervals into surfaces and builds the age grid, then walks the interval ages upward.
// At each age it models one channel per body id, then further channels for the points without an
// id. bodyId ends one past the largest id in use.
bool FaciesObjectAlg::insertAdaptiveChannelsInWells(const FaciesBodyStyle* style, const FaciesHelper& helper,
                                                    FaciesStatus& status, int& seed, FaciesIntervals& intervals,
                                                    FloatVector& ages, FloatVector& intervalAges, int& bodyId) {
    if (!style || !helper.faciesProperty) return false;
    const PillarGrid2* grid = getPillarGrid() ? getPillarGrid() : helper.grid;
    const Cell3InfoArray& records = getUpscaled();
    const IntProperty* bodyIn = helper.bodyInProperty;

    // A body-upscaled cell counts as mismatched when no channel-upscaled cell lies there, or when
    // it holds a positive id but neither the facies code nor the levee code.
    if (bodyIn) {
        int mismatched = 0;
        for (const Cell3Info& record : getBodyUpscaled()) {
            const Index3& cell = record.getCell();
            const int id = bodyIn->getIntAt(cell);
            const int code = helper.faciesProperty->getIntAt(cell);
            if (!helper.upscaledCells || !helper.upscaledCells->isCellDefAt(cell) ||
                (isIntDef(id) && id > 0 && code != helper.faciesCode && code != helper.leveeCode))
                ++mismatched;
        }
        if (mismatched > 0) status.warnMismatchedUpscaled(mismatched);
    }
    std::set<int> allIds;
    int largest = 0;
    // Ids of the upscaled body cells: negative ids become undefined, so allIds may hold UNDEF_INT.
    // largest is the largest defined id, or 0 if there is none.
    if (bodyIn) {
        for (const Cell3Info& record : records) {
            if (!helper.upscaledBodyCells || !helper.upscaledBodyCells->isCellDefAt(record.getCell())) continue;
            int id = bodyIn->getIntAt(record.getCell());
            if (isIntDef(id) && id < 0) id = UNDEF_INT;
            allIds.insert(id);
            if (isIntDef(id)) largest = std::max(largest, id);
        }
        status.writeAllBodyCodes(allIds);
    }

    fluvial::AdaptiveChannel channel;
    if (!adaptiveDrawChannel(channel, style, helper, grid)) return false;
    // The interval thickness limit in layers comes from the thickness distribution's second
    // parameter, times the width's when thickness is relative. Example: 8 over a cell height of 2
    // gives 4 layers. A non-finite or non-positive limit returns false.
    double p = style->getThickness().getParam2().get();
    if (helper.thicknessRelative) p *= style->getWidth().getParam2().get();
    const double layers = p / helper.cellSize.z;
    const int limit = std::isfinite(layers) && std::fabs(layers) < 1e9 ? math::round(layers) : 0;
    if (limit <= 0) return false;

    // If zero or fewer intervals are built, the in-well work returns false.
    const int built =
        helper.useLevee
            ? intervals.build(helper.faciesCode, helper.leveeCode, records, helper.unmatchedCells, limit, bodyIn)
            : intervals.buildWithProperty(helper.faciesCode, records, helper.unmatchedCells, limit, bodyIn);
    if (built <= 0) return false;
    shared::Ptr<Points3> surfacePoints = Points3::create();
    IntVector tagIds, ageIndices;
    // Tagging must come before makeSurfaces, which turns the tagged points and ages into the age
    // grid that kFromAge and ageFromK read below.
    if (!tagSurfaces(style, helper, status, intervals, surfacePoints.get(), ages, intervalAges, tagIds, ageIndices))
        return false;
    if (!makeSurfaces(style, helper, status, intervals, surfacePoints.get(), ages)) return false;
    int channels = 0, cells = 0;
    estimateAdaptiveChannel(style, helper, status, records, intervals, channels, cells);
    status.warnProportionsBefore(channels, cells);

    const double fraction = adaptiveTargetFraction(status);
    const double cell = (helper.cellSize.x + helper.cellSize.y) / 2.0;
    std::set<int> modelled;
    // One channel through the marked points (z set) of this age.
    auto modelChannel = [&](AdaptiveAgePoints& age, float ageValue, int id) {
        bodyId = id;
        channel.setCenterFromControl(helper, age.points.get(), math::round(ageValue), true, fraction);
        if (!modelOneAdaptiveChannel(style, helper, status, seed, age.points.get(), age.levee, channel, ages, ageValue))
            return false;
        return adaptiveDrawChannel(channel, style, helper, grid);
    };

    // Walks the distinct defined interval ages upward, each round picking the smallest age above
    // the last one. Example: ages {2, 0, 2, 5} give 0, 2, 5; starting from −1 keeps age 0.
    double previous = -1.0;
    while (true) {
        double next = UNDEF_DOUBLE;
        for (float a : intervalAges)
            if (isDef(a) && a > previous && (!isDef(next) || a < next)) next = a;
        if (!isDef(next)) break;
        previous = next;
        const float ageValue = static_cast<float>(next);
        // The index of this age among the surface ages, or −1 when none matches exactly.
        int ai = -1;
        for (size_t n = 0; n < ages.size(); ++n)
            if (ages[n] == ageValue) {
                ai = static_cast<int>(n);
                break;
            }

        AdaptiveAgePoints age;
        // Each interval whose layer range holds this age at the middle column of its box turns its
        // records into points. At the interval's own age they carry its thickness, levee part and
        // body id; at any other age they carry −1 (no channel here).
        for (int g = 0; g < intervals.getSize(); ++g) {
            const FaciesInterval& interval = intervals[g];
            const Windex3& box = interval.getCellLimit();
            const Index3 middle((box.lo.i + box.hi.i) / 2, (box.lo.j + box.hi.j) / 2, box.lo.k);
            const int ka = kFromAge(middle, ageValue, ages, ageGrid_.get());
            if (!isIntDef(ka) || ka < box.lo.k || ka > box.hi.k) continue;
            const bool own = g < static_cast<int>(intervalAges.size()) && intervalAges[g] == ageValue;
            for (int r = interval.getMinIndex(); r <= interval.getMaxIndex() && r < records.getSize(); ++r) {
                const Index3& at = records[r].getCell();
                int t = -1, lt = -1, b = -1;
                if (own) {
                    t = interval.getThickness();
                    lt = t - interval.getTopCodeThickness(records, helper.faciesProperty);
                    b = adaptiveBodyAt(helper, at);
                    for (size_t x = 0; x < tagIds.size(); ++x)
                        if (tagIds[x] == b && b > 0 && x < ageIndices.size() && ageIndices[x] != ai) t = lt = b = -1;
                }
                age.add(at.i, at.j, t, lt, b);
            }
        }
        // Well columns whose cell age rounds to this age are added as no-channel points, unless an
        // interval already holds the column. Example: ages 2.4 and 2.0 both round to 2.
        for (const Cell3Info& record : records) {
            const float cellAge = ageFromK(record.getCell(), ages, ageGrid_.get());
            if (isDef(cellAge) && math::round(cellAge) == math::round(ageValue))
                age.add(record.getCell().i, record.getCell().j, -1, -1, -1);
        }

        // One channel per positive body id; −1 (no channel) and 0 (no id) are skipped here.
        for (int id : age.ids) {
            if (id <= 0 || !isIntDef(id)) continue;
            if (bodyIn) {
                // An id already modelled at an earlier age is warned about and modelled again.
                if (modelled.count(id))
                    status.warnLevels(id);
                else
                    modelled.insert(id);
            }
            int g = 0, members = 0;
            // Only this body's points are marked (z = thickness); g tracks the thickest one.
            for (int n = 0; n < age.size(); ++n) {
                const bool member = age.body[n] == id;
                age.points->setAt(-3, n, member ? age.thickness[n] : UNDEF_DOUBLE);
                if (member) g = std::max(g, age.thickness[n]), ++members;
            }
            double min = 0.0, max = 0.0, range = 0.0;
            // With several points, the channel is turned to the point set's direction when its
            // amplitude cannot span their projections. It is widened to the new range if it still
            // cannot. Each change that leaves the style's support is warned about.
            if (members > 1) {
                double direction = 0.0, along = 0.0, across = 0.0;
                channel.pointSetGeom(age.points.get(), direction, along, across);
                channel.getProjectedRange(age.points.get(), min, max, range);
                if (channel.amplitudeCells < range) {
                    channel.direction = Angle::radToDeg(direction) - helper.gridRotation.getDegrees();
                    channel.initInternals(helper);
                    // A direction counts as inside the support if it or its reverse lies inside.
                    if (!adaptiveInsideSupport(style->getDirection(), channel.direction) &&
                        !adaptiveInsideSupport(style->getDirection(), channel.direction + 180.0))
                        status.warnOutRange("direction");
                    channel.getProjectedRange(age.points.get(), min, max, range);
                    if (range > channel.amplitudeCells) {
                        channel.amplitude = range * cell;
                        channel.initInternals(helper);
                        if (!adaptiveInsideSupport(style->getAmplitude(), channel.amplitude))
                            status.warnOutRange("amplitude");
                    }
                }
            } else {
                // One point: its projection is the whole range.
                channel.getProjectedRange(age.points.get(), min, max, range);
            }
            // Points without an id are taken greedily, in order, while the body's projected span
            // stays under the amplitude. Each taken point widens the span and gets this id.
            for (int n = 0; n < age.size() && isDef(min); ++n) {
                if (age.body[n] != 0) continue;
                const double q = channel.getProjection(age.points->getAt(n));
                if (!(std::max(max, q) - std::min(min, q) < channel.amplitudeCells)) continue;
                min = std::min(min, q), max = std::max(max, q);
                age.points->setAt(-3, n, age.thickness[n]);
                g = std::max(g, age.thickness[n]);
                age.body[n] = id;
            }
            // The channel is thickened to the thickest marked interval. Example: 6 layers of
            // height 0.5 give a thickness of 3.
            if (channel.thicknessLayers < g) {
                channel.thickness = g * helper.cellSize.z;
                channel.initInternals(helper);
                if (!adaptiveInsideSupport(style->getThickness(), channel.thickness)) status.warnOutRange("thickness");
            }
            if (!modelChannel(age, ageValue, id)) return false;
        }

        // Remaining points without an id: each pass gives a new id to those within one amplitude
        // of the lowest projection. The pass count bounds the loop even if some points never join.
        for (int pass = 0; pass < age.size(); ++pass) {
            int marked = 0;
            for (int n = 0; n < age.size(); ++n) {
                const bool unknown = age.body[n] == 0;
                age.points->setAt(-3, n, unknown ? age.thickness[n] : UNDEF_DOUBLE);
                marked += unknown;
            }
            double min = 0.0, max = 0.0, range = 0.0;
            if (marked == 0 || !channel.getProjectedRange(age.points.get(), min, max, range)) break;
            // The smallest id in 1–1000 not yet in use, or 1001 when all are taken.
            int id = 1001;
            for (int candidate = 1; candidate <= 1000; ++candidate)
                if (!allIds.count(candidate)) {
                    id = candidate;
                    allIds.insert(id);
                    largest = std::max(largest, id);
                    break;
                }
            int g = 0;
            for (int n = 0; n < age.size(); ++n) {
                const double z = age.points->getAt(n).z;
                if (!isDef(z)) continue;
                // Points beyond one amplitude of the lowest projection, or without a positive
                // thickness, are unmarked and wait for a later pass.
                if (channel.getProjection(age.points->getAt(n)) - min <= channel.amplitudeCells && z > 0.0) {
                    age.body[n] = id;
                    g = std::max(g, math::round(z));
                } else {
                    age.points->setAt(-3, n, UNDEF_DOUBLE);
                }
            }
            if (channel.thicknessLayers < g) {
                channel.thickness = g * helper.cellSize.z;
                channel.initInternals(helper);
            }
            if (!modelChannel(age, ageValue, id)) return false;
        }
    }
    // The next id after the largest one used, for the bodies placed later.
    bodyId = largest + 1;
    // Warns when the in-well channels have already reached the target cells or the body count.
    if (status.getCellsInserted() >= status.getTargetCells() || status.getNoBodies() >= status.getMaxBodies())
        status.warnProportionsAfter();
    return true;
}

// Counts the expected channels layer by layer, then turns that count into expected cells by
// treating equal channels as overlapping independently.
void FaciesObjectAlg::estimateAdaptiveChannel(const FaciesBodyStyle* style, const FaciesHelper& helper,
                                              FaciesStatus& status, const Cell3InfoArray& records,
                                              const FaciesIntervals& intervals, int& channels, int& cells) const {
    channels = cells = 0;
    fluvial::AdaptiveChannel channel;
    // Every parameter is set to its distribution's second parameter, so the estimate uses one
    // fixed channel shape.
    channel.initialize(style, helper, getPillarGrid() ? getPillarGrid() : helper.grid);
    channel.direction = style->getDirection().getParam2().get();
    channel.amplitude = style->getAmplitude().getParam2().get();
    channel.thickness = style->getThickness().getParam2().get();
    channel.width = style->getWidth().getParam2().get();
    channel.waveLength = style->getWaveLength().getParam2().get();
    channel.sinuosity = style->getSinuosity().getParam2().get();
    channel.initInternals(helper);

    // Per layer, one point per well record there. A record that is the first of an interval takes
    // that interval's thickness and body id; all others get −1.
    for (int k = helper.cellLimit.lo.k; k <= helper.cellLimit.hi.k; ++k) {
        shared::Ptr<Points3> points = Points3::create();
        IntVector thickness, ids;
        for (const Cell3Info& record : records) {
            const Index3& at = record.getCell();
            if (at.k != k) continue;
            int t = -1, id = -1;
            for (const FaciesInterval& interval : intervals) {
                const int first = interval.getMinIndex();
                if (first < 0 || first >= records.getSize() || !(records[first].getCell() == at)) continue;
                t = interval.getThickness();
                id = adaptiveBodyAt(helper, at);
                break;
            }
            points->push_back(Vertex3(at.i, at.j, UNDEF_DOUBLE));
            thickness.push_back(t);
            ids.push_back(id);
        }
        const std::set<int> distinct(ids.begin(), ids.end());
        // Each distinct id except −1 counts as one channel. If 0 (no id) is among them, it is
        // replaced by the number of amplitude-wide spans over the marked points, at most the
        // number of marked points. Example: a range of 45 with 20 amplitude cells gives
        // trunc(3.25) = 3.
        int count = static_cast<int>(distinct.size()) - (distinct.count(-1) ? 1 : 0);
        if (count > 0 && distinct.count(0)) {
            --count;
            int marked = 0;
            for (int n = 0; n < points->getSize(); ++n) {
                const bool mark = ids[n] == 0 && thickness[n] >= 1;
                points->setAt(-3, n, mark ? 1.0 : UNDEF_DOUBLE);
                marked += mark;
            }
            double min = 0.0, max = 0.0, range = 0.0;
            if (channel.amplitudeCells > 0.0 && channel.getProjectedRange(points.get(), min, max, range))
                count += static_cast<int>(std::min<double>(marked, std::trunc(range / channel.amplitudeCells + 1.0)));
        }
        channels += count;
    }

    const int layerCount = std::max(1, helper.cellLimit.hi.k - helper.cellLimit.lo.k + 1);
    const int total = status.getTotalCells();
    if (total <= 0) return;
    // side is the edge in cells of a square layer holding the zone's cells per layer (integer
    // division). Example: 40000 cells in 4 layers give 100.
    const double side = std::trunc(std::sqrt(static_cast<double>(total / layerCount)));
    const double halfWave = channel.waveLengthCells / 2.0;
    // Cells of one channel: side times the half-wave arc ratio sqrt(A² + (λ/2)²)/(λ/2), divided by
    // sinuosity + 1, times the half width and the thickness in cells.
    const double each = side * std::sqrt(channel.amplitudeCells * channel.amplitudeCells + halfWave * halfWave) /
                        halfWave / (channel.sinuosity + 1.0) * channel.halfWidthCells * channel.thicknessLayers;
    // A wave length of 0 gives no usable estimate: no cells.
    if (!std::isfinite(each) || each <= 0.0) return;
    // p is the share of the zone that one channel fills; the loop gives q = 1 − (1 − p)^channels.
    // Example: p = 0.1 and 3 channels give 0.271.
    const double p = std::trunc(each) / total;
    double q = p;
    for (int m = 1; m < channels; ++m) q += p * (1.0 - q);
    cells = static_cast<int>(std::trunc(total * std::min(1.0, q)));
}

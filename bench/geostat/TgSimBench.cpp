// The truncated Gaussian facies driver:
// - DriverShare: TgSimAlg::execute, method 9 with three facies, on a 100 x 100 x 100 zone (1,000,000 cells) with
//   200 upscaled cells, nested run in process, one core, against its nested sequential Gaussian run alone
//   (the same duplicate settings, run state and conditioning values through MainPropModAlg). Counters: tgsim_s
//   and nested_s per run and their ratio, the driver's own share (pdfs, conditioning values, truncation) being
//   ratio - 1 (goal: ratio under 1.3).
// - Trend: the facies trend of 5 closed fronts of 200 points each (moving outward with height) on 200 x 200 x 50
//   cells, the driver's computeTrend (every segment of a front scanned for each cell's closest point) against
//   the same trend with a per-layer segment index per front that returns the same closest points. Counters:
//   cells per second of both, their ratio, and `identical` (1 when both trends agree bit for bit).
// - Truncation: makeFaciesByPdf on 10 million cells with 5 classes from a trend property against a plain loop
//   over arrays computing the same 5 normal probabilities per cell. Counters: ns per cell of both, their ratio.
#include "bench/QuietSink.h"
#include "bench/geostat/GeostatBenchZone.h"
#include "celloria/geostat/TgSimAlg.h"
#include "celloria/modelling/DsKriging.h"
#include "celloria/modelling/DsTgsimFacies.h"
#include "celloria/modelling/DsTgsimGeometry.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/MainPropModAlg.h"
#include "celloria/modelling/ProbabilityTrend.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/geometry/Line3.h"
#include "host/grid2d/ValGrid2.h"
#include "host/grid3d/MyRegGrid3.h"
#include "host/math/StatsLib.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Function2.h"
#include "host/shapes/Polygon3.h"
#include "host/util/Messages.h"
#include "tests/fixtures/GridFixtures.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// The driver's private steps.
struct TgSimAlgTestAccess {
    // The grid's i and j counts, layers 0 to nk - 1 and the total cell count, with t receiving the
    // trend and out the band codes.
    static bool computeTrend(TgSimAlg& alg, const Interpolate3Style& s, const Index3& n, FloatProperty* t,
                             IntProperty* out) {
        return alg.computeTrend(s, n.i, n.j, 0, n.k - 1, n.i * n.j * n.k, t, out);
    }
    // Only the codes, the global fractions and the last property are given; every other input is
    // empty or null. In BM_DriverShare the last property is read afterwards as the conditioning
    // values.
    static bool computePdf(const TgSimAlg& alg, const Interpolate3Style& s, const IntVector& codes,
                           const FloatVector& global, const FloatProperty* gaussian) {
        return alg.computePdf(s, codes, global, FloatVector(), BoolVector(), nullptr, nullptr, PtrVector<Function2>(),
                              PtrVector<ProbabilityTrend>(), gaussian);
    }
    // Truncation from a trend property and a Gaussian field alone, with the other optional inputs
    // empty.
    static void makeFaciesByPdf(const TgSimAlg& alg, const Interpolate3Style& s, const Index3& n,
                                const IntVector& codes, const FloatVector& factors, const FloatProperty* trend,
                                const FloatProperty* gaussian, IntProperty* out) {
        alg.makeFaciesByPdf(s, n.i, n.j, 0, n.k - 1, codes, FloatVector(), factors, BoolVector(), trend, nullptr,
                            PtrVector<Function2>(), PtrVector<ProbabilityTrend>(), gaussian, out);
    }
};

namespace {

using geostatbench::Clock;
using geostatbench::secondsSince;

// ---- the driver's share ----

const Index3 kTgBenchCells(100, 100, 100);
constexpr int kTgBenchData = 200;

// The zone with facies codes 1, 2, 3 (20, 30 and 50 percent) at the data cells and the settings of method 9.
struct TgSimZone : geostatbench::Zone {
    // codes holds the facies at the data cells; facies receives the driver's result.
    shared::Ptr<IntProperty> codes = IntProperty::createByCellSize(kTgBenchCells);
    shared::Ptr<IntProperty> facies = IntProperty::createByCellSize(kTgBenchCells);

    TgSimZone() : Zone(kTgBenchCells, Vertex3(50.0, 50.0, 2.0), kTgBenchData, 19) {
        // The code comes from the zone's old value v as 1 + min(2, int(3v)). For example, v = 0.5
        // gives int(1.5) = 1 and code 2, v = 0.9 gives code 3, and values of 1 or more are capped
        // at code 3.
        for (const Index3& c : cells) codes->setIntAt(c, 1 + std::min(2, int(3.0f * old->getFloatAt(c))));
        style->setMethod(geoEnums::GlobalInterpType(9));
        style->doCalculate(true);
        style->removeEngineFiles(true);
        style->getVariogram().setRange(Vertex3(1000.0, 1000.0, 40.0));
        // 20 + 30 + 50 = 100 percent over the three codes.
        for (const auto& [code, fraction] : std::vector<std::pair<int, double>>{{1, 20.0}, {2, 30.0}, {3, 50.0}})
            style->getByFaciesCode(code, true)->getFraction().getGlobalFraction().set(fraction);
    }
};

void BM_DriverShare(benchmark::State& state) {
    omp_set_num_threads(1);
    TgSimZone zone;
    geostatbench::InProcessEngine route;
    bench::QuietSink sink;
    ms::ScopedSink scope(sink);

    // The nested run's input as the driver makes it: the conditioning values of the upscaled cells and the
    // zone settings switched to method 8 without transform.
    shared::Ptr<TgSimAlg> probe = TgSimAlg::create();
    // The probe driver is used once, outside the loop, only to produce the conditioning values.
    zone.bind(*probe, zone.codes.get(), zone.facies.get());
    shared::Ptr<FloatProperty> conditioning = FloatProperty::createByCellSize(kTgBenchCells);
    // 0.2, 0.3 and 0.5 are the same 20, 30 and 50 percent as fractions.
    if (!TgSimAlgTestAccess::computePdf(*probe, *zone.style, IntVector{1, 2, 3}, FloatVector{0.2f, 0.3f, 0.5f},
                                        conditioning.get())) {
        state.SkipWithError("no conditioning values");
        return;
    }
    shared::Ptr<Interpolate3Style> nested = Interpolate3Style::duplicate(zone.style.get());
    nested->setMethod(geoEnums::GlobalInterpType(8));
    nested->doNotTransform(true);

    double tgsim = 0.0, alone = 0.0;
    for (auto _ : state) {
        Clock::time_point started = Clock::now();
        // A new driver per iteration, so the driver's creation and binding are inside tgsim_s.
        shared::Ptr<TgSimAlg> alg = TgSimAlg::create();
        zone.bind(*alg, zone.codes.get(), zone.facies.get());
        bool ok = alg->execute(*zone.style);
        tgsim += secondsSince(started);
        if (!ok) {
            state.SkipWithError(("the run failed: " + sink.first()).c_str());
            break;
        }
        // The nested run writes into the property it reads, since old and new are the same. The
        // field is therefore refilled from the conditioning values before each run, outside the
        // clock.
        shared::Ptr<FloatProperty> field = FloatProperty::createByCellSize(kTgBenchCells);
        for (int n = 0; n < field->getNoCells(); ++n) field->setFloatAt(n, conditioning->getFloatAt(n));
        started = Clock::now();
        shared::Ptr<MainPropModAlg> run = MainPropModAlg::create();
        // The nested run takes its grid and run state from the driver just executed, so both sides
        // work on the same zone.
        run->copy(*alg);
        run->setOldProperty(field.get());
        run->setNewProperty(field.get());
        ok = run->execute(*nested);
        alone += secondsSince(started);
        if (!ok) {
            state.SkipWithError(("the nested run failed: " + sink.first()).c_str());
            break;
        }
    }
    const double runs = double(state.iterations());
    if (runs > 0 && alone > 0.0) {
        state.counters["tgsim_s"] = tgsim / runs;
        state.counters["nested_s"] = alone / runs;
        // The driver's total over its nested run alone. For example, 1.25 means the pdfs,
        // conditioning values and truncation add 25 percent.
        state.counters["ratio"] = tgsim / alone;
    }
}

// ---- the trend ----

const Index3 kTrendCells(200, 200, 50);
constexpr int kTrendFronts = 5;
constexpr int kFrontPoints = 200;

// A closed wavy ring of kFrontPoints about the map centre.
shared::Ptr<Polygon3> tgBenchRing(double radius, double phase) {
    // The radius is modulated by 8 percent with 7 lobes about (5000, 5000). For example, radius
    // 800 ranges from 736 to 864.
    shared::Ptr<Polygon3> ring = Polygon3::create();
    for (int n = 0; n < kFrontPoints; ++n) {
        const double a = 2.0 * 3.141592653589793 * n / kFrontPoints;
        const double r = radius * (1.0 + 0.08 * std::sin(7.0 * a + phase));
        ring->push_back(Vertex3(5000.0 + r * std::cos(a), 5000.0 + r * std::sin(a), 0.0));
    }
    ring->setClosed(true);
    return ring;
}

// 50 m x 50 m x 2 m cells (10 km square) and fronts whose rings widen by 500 m from the inner to the outer
// height.
struct TgTrendZone {
    // 200 x 50 m = 10 km in x and y, and 50 layers of 2 m.
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(kTrendCells, Vertex3(50.0, 50.0, 2.0));
    shared::Ptr<IntProperty> bands = IntProperty::createByCellSize(kTrendCells);
    shared::Ptr<Interpolate3Style> style = Interpolate3Style::create();
    shared::Ptr<TgSimAlg> alg = TgSimAlg::create();

    TgTrendZone() {
        // The regular grid is built here because tgIndexedTrend reads it through getRegularGrid.
        grid->createRegularGrid();
        style->setMethod(geoEnums::GlobalInterpType(11));
        style->getTgsimGeometry().setSourceType(DsTgsimGeometry::SourceType(1));
        style->getTgsimGeometry().useSpline(false);
        for (int f = 0; f < kTrendFronts; ++f) {
            DsTgsimFacies record;
            record.setFaciesCode(f + 1);
            // Inner radii 800, 1500, 2200, 2900 and 3600 m, outer radii 500 m more. The widest
            // ring reaches 4100 * 1.08 = 4428 m, inside the 5000 m half-width of the map.
            const double radius = 800.0 + 700.0 * f;
            record.setInnerPolygon(tgBenchRing(radius, f));
            record.setOuterPolygon(tgBenchRing(radius + 500.0, f));
            style->getTgsimFacies().push_back(record);
        }
        alg->setPillarGrid(grid.get(), nullptr);
        alg->setNewProperty(bands.get());
        alg->setZone(0, kTrendCells.k - 1, false);
    }
};

// The closest point of a front to a position, as Polygon3::getClosest3 (z weighed like x and y) finds it by
// scanning every segment, from a bucket grid over the front's map extent: segments are examined ring by ring
// of buckets about the position until no unexamined segment can be nearer. Of equally near segments the lower
// index wins, so the point is the scan's, bit for bit.
class TgSegmentIndex {
public:
    // Points are copied so that closest needs no access to the polygon after construction.
    explicit TgSegmentIndex(const Polygon3& front) {
        for (int n = 0; n < front.getSize(); ++n) points_.push_back(front.getAt(n));
        const int count = int(points_.size());
        // A closed front has one segment per point, counting the last one back to the first; an
        // open front has one fewer.
        segments_ = front.isClosed() ? count : count - 1;
        double x1 = -HUGE_VAL, y1 = -HUGE_VAL;
        x0_ = y0_ = HUGE_VAL;
        for (const Vertex3& v : points_) {
            x0_ = std::min(x0_, v.x);
            y0_ = std::min(y0_, v.y);
            x1 = std::max(x1, v.x);
            y1 = std::max(y1, v.y);
        }
        // About 1.5 * sqrt(segments) buckets per side. For 200 segments, sqrt is 14.14, times 1.5
        // is 21.2, giving 21 x 21 buckets.
        n_ = std::max(1, int(std::sqrt(double(segments_)) * 1.5));
        // The lower limit keeps a zero-width extent from dividing by zero in bucketI and bucketJ.
        bx_ = std::max((x1 - x0_) / n_, 1e-9);
        by_ = std::max((y1 - y0_) / n_, 1e-9);
        std::vector<std::vector<int>> buckets(size_t(n_ * n_));
        for (int s = 0; s < segments_; ++s) {
            const Vertex3& a = points_[size_t(s)];
            const Vertex3& b = points_[size_t((s + 1) % count)];
            // A segment is listed in every bucket its bounding box overlaps, so any bucket a query
            // visits holds every segment that can cross it.
            const int i0 = bucketI(std::min(a.x, b.x)), i1 = bucketI(std::max(a.x, b.x));
            const int j0 = bucketJ(std::min(a.y, b.y)), j1 = bucketJ(std::max(a.y, b.y));
            for (int j = j0; j <= j1; ++j)
                for (int i = i0; i <= i1; ++i) buckets[size_t(j * n_ + i)].push_back(s);
        }
        // Flattened layout: bucket b's segments are items_[start_[b]] up to items_[start_[b + 1]],
        // so start_ has one more entry than there are buckets.
        start_.push_back(0);
        for (const std::vector<int>& bucket : buckets) {
            items_.insert(items_.end(), bucket.begin(), bucket.end());
            start_.push_back(int(items_.size()));
        }
        // One stamp slot per segment. A segment listed in several buckets is measured once per
        // query.
        seen_.assign(size_t(segments_), 0);
    }

    Vertex3 closest(const Vertex3& p) {
        // A new stamp per query marks the segments already seen without clearing seen_.
        ++stamp_;
        const int count = int(points_.size());
        // The query bucket is clamped, so a position off the front's extent starts from an edge
        // bucket.
        const int ci = bucketI(p.x), cj = bucketJ(p.y);
        double best2 = 0.0;
        int bestSegment = -1;
        Vertex3 best;
        for (int r = 0;; ++r) {
            const int i0 = ci - r, i1 = ci + r, j0 = cj - r, j1 = cj + r;
            for (int j = std::max(j0, 0); j <= std::min(j1, n_ - 1); ++j) {
                const bool edgeRow = j == j0 || j == j1;
                // Ring r visits every column on its top and bottom rows but only columns i0 and i1
                // on the rows between. On a middle row i0 steps by i1 - i0 straight to i1, then
                // steps by 1 out of the loop. When i0 is clipped to 0, column 0 lies inside the
                // ring, and its segments are skipped by the stamp.
                for (int i = std::max(i0, 0); i <= std::min(i1, n_ - 1); i += edgeRow || i == i1 ? 1 : i1 - i) {
                    const int bucket = j * n_ + i;
                    for (int m = start_[size_t(bucket)]; m < start_[size_t(bucket) + 1]; ++m) {
                        const int s = items_[size_t(m)];
                        if (seen_[size_t(s)] == stamp_) continue;
                        seen_[size_t(s)] = stamp_;
                        const Vertex3& a = points_[size_t(s)];
                        const Vertex3& b = points_[size_t((s + 1) % count)];
                        const Vertex3 e = b - a, d = p - a;
                        const double length2 = dot(e, e);
                        // Projection of p onto the segment, clamped to its ends. A zero-length
                        // segment measures to its start point.
                        double f = length2 > 0.0 ? dot(d, e) / length2 : 0.0;
                        f = f < 0.0 ? 0.0 : f > 1.0 ? 1.0 : f;
                        const Vertex3 q = d - e * f;
                        const double distance2 = dot(q, q);
                        if (bestSegment < 0 || distance2 < best2 || (distance2 == best2 && s < bestSegment)) {
                            best2 = distance2;
                            bestSegment = s;
                            best = a + (b - a) * f;
                        }
                    }
                }
            }
            // The nearest an unexamined segment can be: the map distance to the examined square's open sides.
            double gap = HUGE_VAL;
            // Sides on the grid border add no bound, because the extent holds every point and no
            // segment lies beyond it.
            if (i0 > 0) gap = std::min(gap, p.x - (x0_ + i0 * bx_));
            if (i1 < n_ - 1) gap = std::min(gap, x0_ + (i1 + 1) * bx_ - p.x);
            if (j0 > 0) gap = std::min(gap, p.y - (y0_ + j0 * by_));
            if (j1 < n_ - 1) gap = std::min(gap, y0_ + (j1 + 1) * by_ - p.y);
            // All four sides are on the border, so every bucket has been visited.
            if (gap == HUGE_VAL) break;
            // A position outside the extent can give a negative distance to a side; zero is then
            // the bound.
            gap = std::max(gap, 0.0);
            // The map distance never exceeds the 3D distance, so the scan stops once it beats the
            // best. The small tolerance keeps equal or nearly equal segments examined, so the tie
            // rule still picks the lower index.
            if (bestSegment >= 0 && gap * gap > best2 * (1.0 + 1e-9) + 1e-9) break;
        }
        return best;
    }

private:
    // Positions beyond the extent clamp to the edge buckets.
    int bucketI(double x) const { return std::clamp(int(std::floor((x - x0_) / bx_)), 0, n_ - 1); }
    int bucketJ(double y) const { return std::clamp(int(std::floor((y - y0_) / by_)), 0, n_ - 1); }

    std::vector<Vertex3> points_;
    int segments_ = 0;
    int n_ = 1;
    double x0_ = 0.0, y0_ = 0.0, bx_ = 1.0, by_ = 1.0;
    std::vector<int> start_, items_;
    std::vector<unsigned> seen_;
    unsigned stamp_ = 0;
};

// The driver's trend with the closest points taken from a segment index per front and layer: the same
// heights, fronts, containment and arithmetic.
void tgIndexedTrend(const TgTrendZone& zone, FloatProperty& trend) {
    const MyRegGrid3& regular = *zone.grid->getRegularGrid();
    const int nk = regular.getNoCellsK(), kmax = kTrendCells.k - 1;
    const double dz = regular.getInc().z;
    // Trend layer k is regular-grid layer nk - k - 1. For example, with 50 layers k = 0 is regular
    // layer 49.
    const auto fromBottom = [nk](int k) { return nk - k - 1; };
    const double zOuter = regular.getZ(fromBottom(0)), zInner = regular.getZ(fromBottom(kmax) - 1);
    std::vector<shared::Ptr<ValGrid2>> surfaces;
    for (const DsTgsimFacies& record : zone.style->getTgsimFacies())
        surfaces.push_back(record.getFaciesSurface(zOuter, zInner, false));
    const int n = int(surfaces.size());
    for (int k = 0; k <= kmax; ++k) {
        // Fronts are cut at mid-height of the layer.
        const double zMid = regular.getZ(fromBottom(k)) + dz / 2.0;
        std::vector<shared::Ptr<Polygon3>> fronts;
        std::vector<TgSegmentIndex> indices;
        for (const shared::Ptr<ValGrid2>& surface : surfaces) {
            shared::Ptr<Polygon3> front = Polygon3::create();
            // Each surface column c gives a line from node (c, 0) to node (c, 1). The front's
            // point is where that line reaches zMid.
            for (int c = 0; c < surface->getNodeCounts().i; ++c) {
                const Line3 line(surface->getNodePoint(Index2(c, 0)), surface->getNodePoint(Index2(c, 1)));
                front->push_back(line.getVertex(line.getT(zMid)));
            }
            front->setClosed(true);
            // A front differs from layer to layer, so its index is rebuilt for every layer.
            indices.emplace_back(*front);
            fronts.push_back(front);
        }
        // Each cell's value depends only on its own position, so the visiting order does not
        // change the result.
        for (int j = kTrendCells.j - 1; j >= 0; --j)
            for (int i = kTrendCells.i - 1; i >= 0; --i) {
                const Vertex3 x = regular.getCellCenter(Index3(i, j, fromBottom(k)));
                const Vertex2 map(x.x, x.y);
                const auto dist = [&](int g) {
                    const Vertex3 p = indices[size_t(g)].closest(x);
                    // A full 3D distance, with z counted like x and y.
                    return std::sqrt((p.x - x.x) * (p.x - x.x) + (p.y - x.y) * (p.y - x.y) + (p.z - x.z) * (p.z - x.z));
                };
                // Fronts widen with f. A cell outside front f but inside front f + 1 gets f + a /
                // (a + b); for example, a = 100 and b = 300 give f + 0.25. A cell inside front 0
                // gets 0, and a cell outside every front keeps n - 1 = 4.
                double value = n - 1;
                bool found = false;
                for (int f = 0; f + 1 < n && !found; ++f)
                    if (!fronts[size_t(f)]->contains(map) && fronts[size_t(f + 1)]->contains(map)) {
                        const double a = dist(f), b = dist(f + 1);
                        value = f + a / (a + b);
                        found = true;
                    }
                if (!found && fronts[0]->contains(map)) value = 0;
                // Stored at trend layer k, not at the regular-grid layer.
                trend.setFloatAt(Index3(i, j, k), static_cast<float>(value));
            }
    }
}

void BM_Trend(benchmark::State& state) {
    TgTrendZone zone;
    bench::QuietSink sink;
    ms::ScopedSink scope(sink);
    shared::Ptr<FloatProperty> scanned = FloatProperty::createByCellSize(kTrendCells);
    shared::Ptr<FloatProperty> indexed = FloatProperty::createByCellSize(kTrendCells);
    double scan = 0.0, index = 0.0;
    bool identical = true;
    for (auto _ : state) {
        Clock::time_point started = Clock::now();
        // The driver's scan writes the trend into scanned and its bands into bands.
        if (!TgSimAlgTestAccess::computeTrend(*zone.alg, *zone.style, kTrendCells, scanned.get(), zone.bands.get())) {
            state.SkipWithError(("the trend failed: " + sink.first()).c_str());
            break;
        }
        scan += secondsSince(started);
        started = Clock::now();
        tgIndexedTrend(zone, *indexed);
        index += secondsSince(started);
        // The comparison is by bits: 0.0 and -0.0 differ, while equal bit patterns match. It stops
        // at the first difference, and once false identical stays false for the remaining
        // iterations.
        for (int c = 0; c < scanned->getNoCells() && identical; ++c) {
            const float a = scanned->getFloatAt(c), b = indexed->getFloatAt(c);
            identical = std::memcmp(&a, &b, sizeof a) == 0;
        }
    }
    const double runs = double(state.iterations());
    const double cells = double(kTrendCells.i) * kTrendCells.j * kTrendCells.k;
    if (runs > 0 && index > 0.0) {
        // Cells per second are the cells of all runs over the summed time.
        state.counters["scan_cells_per_s"] = cells * runs / scan;
        state.counters["index_cells_per_s"] = cells * runs / index;
        state.counters["ratio"] = scan / index;
        state.counters["identical"] = identical ? 1.0 : 0.0;
    }
}

// ---- the truncation ----

void BM_Truncation(benchmark::State& state) {
    const Index3 cells(500, 500, 40);  // 10 million cells
    // Five classes and codes 1 to 5 on 10 million cells.
    constexpr int m = 5;
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(cells, Vertex3(10.0, 10.0, 1.0));
    shared::Ptr<FloatProperty> gaussian = FloatProperty::createByCellSize(cells);
    shared::Ptr<FloatProperty> trend = FloatProperty::createByCellSize(cells);
    shared::Ptr<IntProperty> output = IntProperty::createByCellSize(cells);
    const int total = gaussian->getNoCells();
    std::vector<float> g(static_cast<size_t>(total)), t(static_cast<size_t>(total));
    std::vector<int> plainOut(static_cast<size_t>(total));
    rnd::Generator draw(23);
    for (int n = 0; n < total; ++n) {
        // Gaussian values from the inverse normal of a uniform value in 0.001 to 0.999, so they
        // stay within about plus or minus 3.09.
        g[size_t(n)] = float(statsLib::getInvCumNormal(0.001 + 0.998 * draw.getUnitDraw(), 0.0, 1.0));
        // Trend values are uniform from -0.5 to 4.5, spanning all five class centres.
        t[size_t(n)] = float(-0.5 + 5.0 * draw.getUnitDraw());
        gaussian->setFloatAt(n, g[size_t(n)]);
        trend->setFloatAt(n, t[size_t(n)]);
    }
    shared::Ptr<Interpolate3Style> style = Interpolate3Style::create();
    // A unit sill, matching the unit variance of the plain loop's normals.
    style->getVariogram().getSill().set(1.0);
    shared::Ptr<TgSimAlg> alg = TgSimAlg::create();
    alg->setPillarGrid(grid.get(), nullptr);
    alg->setNewProperty(output.get());
    alg->setZone(0, cells.k - 1, false);
    const IntVector codes{1, 2, 3, 4, 5};
    // All factors are 1, so the class probabilities are not reweighted.
    const FloatVector factors{1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    double driver = 0.0, plain = 0.0;
    for (auto _ : state) {
        Clock::time_point started = Clock::now();
        TgSimAlgTestAccess::makeFaciesByPdf(*alg, *style, cells, codes, factors, trend.get(), gaussian.get(),
                                            output.get());
        driver += secondsSince(started);
        started = Clock::now();
        for (int n = 0; n < total; ++n) {
            // p places the cell's Gaussian value on the 0 to 1 scale that the cumulative class
            // probabilities are compared against.
            const double p = statsLib::getCumNormal(g[size_t(n)], 0.0, 1.0);
            float q[m];
            double above = 1.0, sum = 0.0;
            for (int j = 0; j < m; ++j) {
                // Class j gets Phi(t - j) - Phi(t - j - 1), starting from 1 and ending at 0, so
                // the five terms telescope to 1. For example, t = 0 gives 0.841 for class 0 and
                // 0.136 for class 1. A threshold not below the one before gives a zero class.
                const double u = j + 1 < m ? statsLib::getCumNormal(t[size_t(n)], j + 1, 1.0) : 0.0;
                q[j] = u < above ? float(above - u) : 0.0f;
                above = u;
                sum += q[j];
            }
            // If rounding leaves the float running sum below p, the last class is chosen.
            int chosen = m - 1;
            float cumulative = 0.0f;
            for (int j = 0; j < m; ++j) {
                cumulative += float(q[j] / sum);
                // The first class whose running sum reaches p. For example, with p = 0.9 and t = 0
                // the sums are 0.841 and then 0.977, so class 1 is chosen.
                if (cumulative >= p) {
                    chosen = j;
                    break;
                }
            }
            // The class index 0 to 4 is stored, not the codes 1 to 5.
            plainOut[size_t(n)] = chosen;
        }
        benchmark::DoNotOptimize(plainOut.data());
        plain += secondsSince(started);
    }
    const double runs = double(state.iterations());
    if (runs > 0 && plain > 0.0) {
        // Nanoseconds per cell, 1e9 * seconds / runs / 10,000,000.
        state.counters["driver_ns"] = 1e9 * driver / runs / total;
        state.counters["plain_ns"] = 1e9 * plain / runs / total;
        state.counters["ratio"] = driver / plain;
    }
}

}  // namespace

// Fixed iteration counts, because each iteration covers a full zone run or 10 million cells.
BENCHMARK(BM_DriverShare)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Trend)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Truncation)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();

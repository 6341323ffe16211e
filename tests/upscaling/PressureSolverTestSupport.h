#pragma once
// Builders for the tests of the local pressure solvers: flow settings, grids with given layer thicknesses,
// property sets and cell maps, and the plain banded elimination (no pivoting, the band of ni·nj + 1) that the
// sparse solves are checked against.
#include "celloria/properties/FloatProperty.h"
#include "celloria/upscaling/PressureSolverDiagonalTensor.h"
#include "celloria/upscaling/PressureSolverFullTensor.h"
#include "celloria/upscaling/PropertyUpscalingStyle.h"
#include "host/math/Undef.h"
#include "host/grid3d/DefGrid3.h"
#include "tests/fixtures/GridFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace psktest {

struct FlowOptions {
    int algorithm = 1;
    int boundary = 1;
    Index3 extraSkin{0, 0, 0};
    Index3 minSkin{0, 0, 0};
    bool allowOutside = false;
    bool allCells = false;
    int result = 0;
    bool crossTerms = false;
};

inline shared::Ptr<PropertyUpscalingStyle> flowStyle(const FlowOptions& o) {
    shared::Ptr<PropertyUpscalingStyle> style = PropertyUpscalingStyle::create();
    shared::Ptr<FlowSimUpscalingStyle> flow = FlowSimUpscalingStyle::create();
    flow->simulationAlgorithm_ = FlowSimUpscalingStyle::SimulationAlgorithm(o.algorithm);
    flow->boundaryType_ = FlowSimUpscalingStyle::BoundaryType(o.boundary);
    flow->extraSkin_ = o.extraSkin;
    flow->minSkin_ = o.minSkin;
    flow->allowSkinOutsideZoneMapping_ = o.allowOutside;
    flow->velocityAverageAllCells_ = o.allCells;
    flow->resultCoordinates_ = FlowSimUpscalingStyle::ResultCoordinates(o.result);
    flow->outputCrossTerms_ = o.crossTerms;
    style->upscalingAlgorithm_ = flow.get();
    return style;
}

inline shared::Ptr<PillarGrid2> layeredGrid(const Index3& cells, double dx, double dy, std::vector<double> dz,
                                            double rotation = 0.0) {
    fixtures::GridSpec spec;
    spec.cells = cells;
    spec.cellSize = Vertex3(dx, dy, dz.empty() ? 1.0 : dz[0]);
    // One thickness stands for every layer.
    if (dz.size() > 1) spec.layerThickness = std::move(dz);
    spec.rotation = rotation;
    spec.origin = Vertex3(1e6, 2e6, -1000.0);
    return fixtures::makeGrid(spec);
}

// A grid of vertical pillars dx by dy apart whose layer k has the thickness thickness(pi, pj, k) at pillar
// (pi, pj) (0 pinches it there), top at z = -1000.
template <class F>
shared::Ptr<PillarGrid2> pillarLayerGrid(const Index3& cells, double dx, double dy, F thickness) {
    shared::Ptr<PillarGrid2> grid = PillarGrid2::create();
    grid->initialize(cells);
    double depth = 0.0;
    for (int pj = 0; pj <= cells.j; ++pj)
        for (int pi = 0; pi <= cells.i; ++pi) {
            double column = 0.0;
            for (int k = 0; k < cells.k; ++k) column += thickness(pi, pj, k);
            depth = std::max(depth, column);
        }
    for (int pj = 0; pj <= cells.j; ++pj)
        for (int pi = 0; pi <= cells.i; ++pi)
            grid->setPillar(Index2(pi, pj), Vertex3(pi * dx, pj * dy, -999.0),
                            Vertex3(pi * dx, pj * dy, -1001.0 - depth));
    for (int j = 0; j < cells.j; ++j)
        for (int i = 0; i < cells.i; ++i) {
            double top[4];
            Index2 nodes[4];
            for (int corner = 0; corner < 4; ++corner) {
                nodes[corner] = Grid2::getNode(Index2(i, j), corner);
                top[corner] = -1000.0;
            }
            for (int k = 0; k < cells.k; ++k) {
                double z[Cell3::NO_CORNERS];
                for (int corner = 0; corner < 4; ++corner) {
                    z[corner + 4] = top[corner];
                    top[corner] -= thickness(nodes[corner].i, nodes[corner].j, k);
                    z[corner] = top[corner];
                }
                grid->setCellCorners(Index3(i, j, k), z);
            }
        }
    grid->createSortGrid();
    return grid;
}

// Beds whose thickness changes along I only, under a flat top (pillarLayerGrid, cells 1 m along I and J unless
// said): every cross-section across J is the same, so the block's kyy is the volume-weighted arithmetic mean of its
// cells' permeabilities (strikeMean). `thinnest` is the least thickness of a bed where it thins out (0: it ends).
struct StrikeBeds {
    shared::Ptr<PillarGrid2> fine;
    shared::Ptr<PillarGrid2> coarse;  // one cell over the whole block, its corners on the block's
    std::vector<double> perm;         // by layer
};
template <class F>
StrikeBeds strikeBeds(const Index3& cells, double dx, std::vector<double> perm, F thickness) {
    StrikeBeds beds;
    beds.fine = pillarLayerGrid(cells, dx, dx, thickness);
    beds.coarse = pillarLayerGrid(Index3(1, 1, 1), dx * cells.i, dx * cells.j, [&](int pi, int pj, int) {
        double column = 0.0;
        for (int k = 0; k < cells.k; ++k) column += thickness(pi * cells.i, pj * cells.j, k);
        return column;
    });
    beds.perm = std::move(perm);
    return beds;
}
// 12 x 4 x 4 cells of 1 m: 1 m of 200 mD, a 1000 mD sand 1.5 m thick at x = 0 that wedges out at x = 7 m over a
// 0.5 mD shale that takes up the lost thickness (the two 2 m together), 1 m of 50 mD. kyy 172.07; with the sand
// never thinner than 1 cm, 173.22.
inline StrikeBeds wedgeBeds(double thinnest) {
    return strikeBeds(Index3(12, 4, 4), 1.0, {200.0, 1000.0, 0.5, 50.0}, [thinnest](int pi, int, int k) {
        const double sand = std::max(1.5 * (1.0 - pi / 7.0), thinnest);
        return k == 1 ? sand : k == 2 ? 2.0 - sand : 1.0;
    });
}
// 10 x 10 x 8 cells of 10 m: beds 1 m thick rising by 0.72 m a column towards +I, cut by the flat top; 280 cells
// of the cut beds have no thickness (or `thinnest`).
inline StrikeBeds truncatedBeds(double thinnest) {
    return strikeBeds(Index3(10, 10, 8), 10.0, {150.0, 600.0, 40.0, 900.0, 250.0, 10.0, 400.0, 80.0},
                      [thinnest](int pi, int, int k) {
                          // Bed boundary m lies at -m + 0.72 pi below the top, cut at 0.
                          auto below = [pi](int m) { return std::min(0.0, -m + 0.72 * pi); };
                          return std::max(below(k) - below(k + 1), thinnest);
                      });
}
// The volume-weighted arithmetic mean of a permeability by layer over the grid's cells.
inline double strikeMean(const PillarGrid2& grid, const std::vector<double>& perm) {
    const Index3 n = grid.getCell3Size();
    double sum = 0.0, volume = 0.0;
    for (int k = 0; k < n.k; ++k)
        for (int j = 0; j < n.j; ++j)
            for (int i = 0; i < n.i; ++i) {
                const double v = grid.getCellVolume(Index3(i, j, k), 1.0);
                sum += perm[size_t(k)] * v;
                volume += v;
            }
    return sum / volume;
}

// The beds that thin to nothing, each with its twin whose thinned beds keep a few millimetres, for kyy(beds, full)
// of one driver and both solvers: kyy within 5 % of the exact mean, and no further from it than the twin's kyy is
// from its own exact mean, give or take 3 points. The fixtures' own figures are checked on the way.
inline void expectKyyAlongStrike(const std::function<double(const StrikeBeds&, bool)>& kyy) {
    struct Case {
        const char* name;
        StrikeBeds beds, twin;
    };
    const Case cases[] = {{"wedge", wedgeBeds(0.0), wedgeBeds(0.01)},
                          {"truncated beds", truncatedBeds(0.0), truncatedBeds(0.005)}};
    EXPECT_NEAR(strikeMean(*cases[0].beds.fine, cases[0].beds.perm), 172.07, 0.005);
    EXPECT_NEAR(strikeMean(*cases[0].twin.fine, cases[0].twin.perm), 173.22, 0.005);
    int empty = 0;
    const DefGrid3* volume = cases[1].beds.fine->getVolumeGrid();
    for (int n = 0; n < volume->getNoCells(); ++n) empty += volume->isCellDefAt(n) ? 0 : 1;
    EXPECT_EQ(empty, 280);
    for (const Case& c : cases)
        for (bool full : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (full ? ", full tensor" : ", diagonal tensor"));
            const double exact = strikeMean(*c.beds.fine, c.beds.perm);
            const double twinExact = strikeMean(*c.twin.fine, c.twin.perm);
            const double error = std::fabs(kyy(c.beds, full) / exact - 1.0);
            const double twinError = std::fabs(kyy(c.twin, full) / twinExact - 1.0);
            EXPECT_LT(error, 0.05) << "exact " << exact;
            EXPECT_LE(error, twinError + 0.03) << "twin's error " << twinError;
        }
}

// A float property of the counts with the values of f(i, j, k).
template <class F>
shared::Ptr<FloatProperty> cellProperty(const Index3& cells, F f) {
    shared::Ptr<FloatProperty> p = FloatProperty::createByCellSize(cells);
    for (int k = 0; k < cells.k; ++k)
        for (int j = 0; j < cells.j; ++j)
            for (int i = 0; i < cells.i; ++i) p->setAtCell(Index3(i, j, k), float(f(i, j, k)));
    return p;
}
inline shared::Ptr<FloatProperty> constantProperty(const Index3& cells, double v) {
    return cellProperty(cells, [v](int, int, int) { return v; });
}
// Seeded lognormal values (σ of ln k = 1, median 100).
inline shared::Ptr<FloatProperty> lognormalProperty(const Index3& cells, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    return cellProperty(cells, [&](int, int, int) { return 100.0 * std::exp(normal(random)); });
}

// The cells of the box [lo, hi] of a grid of the given counts, keyed and valued by their linear index.
inline PressureSolverPsk::CellMap cellBox(const Index3& counts, const Index3& lo, const Index3& hi) {
    PressureSolverPsk::CellMap cells;
    for (int k = lo.k; k <= hi.k; ++k)
        for (int j = lo.j; j <= hi.j; ++j)
            for (int i = lo.i; i <= hi.i; ++i) {
                const int n = (counts.j * k + j) * counts.i + i;
                cells[n] = n;
            }
    return cells;
}

// Permeabilities and weights of one solve.
struct PskInputs {
    shared::Ptr<PillarGrid2> grid;
    shared::Ptr<FloatProperty> permI, permJ, permK, weight1, weight2;
    Index3 counts;

    PskInputs(shared::Ptr<PillarGrid2> g, shared::Ptr<FloatProperty> kI, shared::Ptr<FloatProperty> kJ,
              shared::Ptr<FloatProperty> kK)
        : grid(g), permI(kI), permJ(kJ), permK(kK), counts(g->getCell3Size()) {
        weight1 = constantProperty(counts, 1.0);
        weight2 = constantProperty(counts, 1.0);
    }
    PressureSolverPsk::CellMap all() const {
        return cellBox(counts, Index3(0, 0, 0), Index3(counts.i - 1, counts.j - 1, counts.k - 1));
    }
    bool addCells(PressureSolverPsk& s, const PressureSolverPsk::CellMap& cells, int d, int top = 0,
                  int base = -1) const {
        return s.addCells(grid.get(), cells, permI.get(), permJ.get(), permK.get(), weight1.get(), weight2.get(), top,
                          base < 0 ? counts.k - 1 : base, d, unitsKit::DEPTH_METER, unitsKit::DEPTH_METER);
    }
    bool find(PressureSolverPsk& s, const PressureSolverPsk::CellMap& cells, numeric::Matrix3x3& t, float w1 = 1.0f,
              float w2 = 1.0f) const {
        return s.findRotatedPermeabilities(grid.get(), cells, permI.get(), permJ.get(), permK.get(), weight1.get(),
                                           weight2.get(), 0, counts.k - 1, unitsKit::DEPTH_METER, unitsKit::DEPTH_METER,
                                           t, w1, w2);
    }
};

// The plain banded elimination of the assembled system: no pivoting, half-width ni·nj + 1, a zero pivot failing
// only with something to eliminate. False on failure.
inline bool bandedReferenceSolve(const PressureSolverPsk& s, int d, std::vector<double>& p) {
    std::vector<PressureSolverPsk::MatrixEntry> entries;
    std::vector<double> load;
    if (!s.assembleSystem(d, entries, load)) return false;
    const int n = s.getNoDof();
    const Index3 c = s.getLocalCellCounts();
    const int b = c.i * c.j + 1;
    std::vector<double> a(size_t(n) * n, 0.0);
    for (const auto& e : entries) a[size_t(e.row) * n + e.column] += e.value;
    for (int j = 0; j < n - 1; ++j)
        for (int r = j + 1; r < std::min(j + b, n); ++r) {
            double f = 0.0;
            if (a[size_t(j) * n + j] == 0.0) {
                if (a[size_t(r) * n + j] != 0.0) return false;
            } else {
                f = a[size_t(r) * n + j] / a[size_t(j) * n + j];
            }
            for (int col = j + 1; col < std::min(j + b, n); ++col) a[size_t(r) * n + col] -= f * a[size_t(j) * n + col];
            load[size_t(r)] -= f * load[size_t(j)];
        }
    p.assign(size_t(n), 0.0);
    for (int r = n - 1; r >= 0; --r) {
        double sum = 0.0;
        for (int col = r + 1; col < std::min(r + b, n); ++col) sum += a[size_t(r) * n + col] * p[size_t(col)];
        if (a[size_t(r) * n + r] == 0.0) {
            if (load[size_t(r)] - sum != 0.0) return false;
            p[size_t(r)] = 0.0;
        } else {
            p[size_t(r)] = (load[size_t(r)] - sum) / a[size_t(r) * n + r];
        }
    }
    return true;
}

}  // namespace psktest

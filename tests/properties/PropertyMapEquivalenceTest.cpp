// Property::findMap against the code it replaced, kept here while the two are compared: every map kind
// over seeded random grids (faults, pinched layers, inclined pillars, inactive cells, far from the
// origin), random values, filters and map lattices must give the same node values and definitions.
#include "celloria/properties/CellValues.h"
#include "celloria/properties/FilterWalk.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/HugeVector.h"
#include "celloria/properties/PropertyFilter.h"
#include "host/geometry/Cell3.h"
#include "host/geometry/Triangle3.h"
#include "host/grid2d/Grid2.h"
#include "host/grid2d/PosGrid2.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/Messages.h"
#include "platform/mfc/CException.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/properties/PropertyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>

namespace {


// Two z values at a node within this distance of the pair last counted there are treated as the
// same interval, so that interval is added once rather than twice.
constexpr double kSameInterval = 1e-05;  // z pairs closer than this at a node are one cell interval
// Progress is reported, and cancellation checked, only on cell indices divisible by this step.
constexpr int kProgressStep = 100;

// The elevation of the triangle's plane at (x, y) when the point lies on the triangle seen from above
// (edges included, with a tolerance relative to the triangle's size); UNDEF_DOUBLE otherwise and for an
// undefined or vertical triangle.
double zAt(const Triangle3& triangle, double x, double y) {
    if (!triangle.isDef()) return UNDEF_DOUBLE;
    const Vertex3 a = triangle.getVertex(0), b = triangle.getVertex(1), c = triangle.getVertex(2);
    // This is twice the signed area of the triangle seen from above. Dividing u and v by it below
    // makes the result independent of vertex order.
    const double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    const double scale =
        std::max({std::fabs(b.x - a.x), std::fabs(c.x - a.x), std::fabs(b.y - a.y), std::fabs(c.y - a.y)});
    // The degeneracy test compares det with the squared largest extent, so it scales with the
    // triangle. A vertical triangle projects to a line, so det is zero and the triangle is
    // refused.
    if (scale == 0.0 || std::fabs(det) <= 1e-12 * scale * scale) return UNDEF_DOUBLE;
    // Barycentric coordinates relative to a, computed from local offsets so that map coordinates far from
    // the origin keep their precision.
    const double px = x - a.x, py = y - a.y;
    // u weighs b and v weighs c. For a=(0,0), b=(1,0), c=(0,1) and the point (0.25, 0.5): det is
    // 1, u is 0.25 and v is 0.5, so z = a.z + 0.25(b.z-a.z) + 0.5(c.z-a.z).
    const double u = (px * (c.y - a.y) - (c.x - a.x) * py) / det;
    const double v = ((b.x - a.x) * py - px * (b.y - a.y)) / det;
    constexpr double tolerance = 1e-9;
    // The tolerance is in barycentric units. A point on a shared edge is therefore inside both
    // triangles that meet there, and both return a z.
    if (u < -tolerance || v < -tolerance || u + v > 1.0 + tolerance) return UNDEF_DOUBLE;
    return a.z + u * (b.z - a.z) + v * (c.z - a.z);
}

// The map-plane box of the triangles' defined vertices; undefined without one.
Window2 boxOf(const Triangle3 (&triangles)[12]) {
    Window2 box;
    bool any = false;
    for (const Triangle3& t : triangles)
        for (int n = 0; n < 3; ++n) {
            const Vertex3 p = t.getVertex(n);
            // Vertices with an undefined x or y take no part in the box.
            if (!isDef(p.x) || !isDef(p.y)) continue;
            // The first defined vertex seeds the box as a single point, so later min and max never
            // compare against the default contents.
            if (!any) {
                box = Window2(Vertex2(p.x, p.y), Vertex2(p.x, p.y));
                any = true;
                continue;
            }
            box.lo.x = std::min(box.lo.x, p.x);
            box.lo.y = std::min(box.lo.y, p.y);
            box.hi.x = std::max(box.hi.x, p.x);
            box.hi.y = std::max(box.hi.y, p.y);
        }
    return box;
}

// No pillar at the column's corners is inclined: the top and bottom faces alone bound the cell.
bool isSimpleColumn(const PillarGrid2& grid, const Index3& cell) {
    for (int c = 0; c < 4; ++c) {
        // Grid2::getNode gives corner node c of the column. A missing pillar makes the column
        // count as not simple.
        const Pillar* pillar = grid.getPillarAt(Grid2::getNode(Index2(cell.i, cell.j), c));
        if (!pillar || pillar->getGeometryDegree() != 0) return false;
    }
    return true;
}

// The z interval of the vertical line through (x, y) in the cell: the smallest and largest defined z over
// all twelve triangles; undefined ends when none hits.
Window1 zIntervalAt(const Triangle3 (&triangles)[12], double x, double y) {
    Window1 range;
    for (const Triangle3& t : triangles) {
        const double z = zAt(t, x, y);
        if (!isDef(z)) continue;
        // The first hit sets both ends, so after it any later z can only move one end.
        if (!isDef(range.lo)) {
            range = Window1(z, z);
        } else if (z < range.lo) {
            range.lo = z;
        } else if (z > range.hi) {
            range.hi = z;
        }
    }
    return range;
}

// referenceFindMap walks the filter cells and, for each defined value, the map nodes inside the
// box of the cell's twelve triangles. Integrating types add value times vertical thickness at each
// node. MAP_LEVEL, MAP_CODE_TOP and MAP_CODE_BASE write a z instead. It returns false when the map
// or grid is missing, the filter size differs, memory runs out or the walk is cancelled.
bool referenceFindMap(const Property& property, PosGrid2* map, const PillarGrid2* grid, const PropertyFilter& filter,
                      propEnums::MapType type, int code, bool keepDefinitions, int expand,
                      unitsKit::DepthUnit depthUnit, const IUnit& valueUnit, const IUnit& areaUnit, double offset) {
    if (!map || !grid || !filter.hasSameSize(&property)) return false;
    // cells is used only to turn a linear cell index into (i, j, k).
    Grid3 cells;
    cells.setNodeSize(grid->getNode3Size());

    const bool integrate = type <= propEnums::MAP_SUM || type >= 6;
    shared::Ptr<PosGrid2> weights;
    // For MAP_AVERAGE a second grid gathers the summed weight per node. The map is divided by it
    // after the walk.
    if (type == propEnums::MAP_AVERAGE) {
        try {
            weights = PosGrid2::duplicate(map);
        } catch (CMemoryException* e) { e->Delete(); }
        // A failed copy, whether by exception or by a null result, is reported through
        // ms::outOfMemory, and its result is returned.
        if (!weights) return ms::outOfMemory();
        weights->setAllNodeDefs(true);
        weights->calculateByConstant(oper::SET, 0.0);
    }

    // MAP_CODE_TOP starts at the grid's lowest z and can only rise; MAP_CODE_BASE starts at the
    // highest z and can only fall.
    double start = 0.0;
    if (type == propEnums::MAP_CODE_TOP) start = grid->getLimit().lo.z;
    if (type == propEnums::MAP_CODE_BASE) start = grid->getLimit().hi.z;
    // Every node receives the start value and is then flagged undefined. A node becomes defined
    // only when a cell reaches it, while the stored value serves as the starting point for the
    // comparisons below.
    map->setAllNodeDefs(true);
    map->calculateByConstant(oper::SET, start);
    map->setAllNodeDefs(false);

    // Per node: the z pair and (simple columns) the layer last counted there.
    HugeVector<double> z1Used, z2Used;
    // Per node, the z pair last counted and, for simple columns, the layer last counted. -1 and
    // undefined mean nothing has been counted yet.
    HugeVector<int> layerUsed;
    if (integrate) {
        try {
            const int nodes = map->getNoNodes();
            z1Used.resize(nodes, false);
            z1Used.setUndef();
            z2Used.resize(nodes, false);
            z2Used.setUndef();
            layerUsed.resize(nodes, false);
            layerUsed.assign(-1);
        } catch (CMemoryException* e) {
            e->Delete();
            return ms::outOfMemory();
        }
    }

    double perArea = 1.0;
    // The weight for MAP_PER_AREA is converted by the value unit over the area unit times the
    // squared depth-unit factor to metres. With feet (0.3048) and unit factors of 1, this gives
    // 1/0.0929, about 10.76.
    if (type == propEnums::MAP_PER_AREA) {
        const double m = unitsKit::getConversionFactorToMeter(depthUnit);
        perArea = valueUnit.convertToSI(1.0) / (areaUnit.convertToSI(1.0) * m * m);
    }

    ms::ProgressScope progress;
    int first = 0, last = -1;
    // last serves only as the total passed to the progress report.
    filter.findCellIndexLimit(&property, &first, &last, nullptr);
    const float codeValue = static_cast<float>(code);

    // A false return from the callback stops the walk, and completed is then false.
    const bool completed = forEachFilterIndex(filter, property, true, [&](int index) {
        if (index % kProgressStep == 0 && !ms::progress(index, last)) return false;
        const float value = property.getVirtualAt(index);
        if (!isDef(value)) return true;
        // The code types take only cells whose value equals the requested code converted to float.
        if ((type == propEnums::MAP_CODE_TOP || type == propEnums::MAP_CODE_BASE) && value != codeValue) return true;
        const Index3 cell = cells.getCellFromCellIndex(index);
        Triangle3 triangles[12];
        if (!grid->findRightHandTriangles(cell, triangles)) return true;
        const Window2 box = boxOf(triangles);
        Index2 lo, hi;
        // A cell whose triangle box is undefined, or covers no map node, adds nothing.
        if (!isAnyDef(box.lo) || !isAnyDef(box.hi) || !map->findNodeRange(box, lo, hi)) return true;

        // As the note on isSimpleColumn says, only the top and bottom faces bound a simple column,
        // so only the first four triangles are tried at its nodes.
        const bool simple = integrate && isSimpleColumn(*grid, cell);
        double volume = UNDEF_DOUBLE;
        bool volumeTaken = false;
        for (int j = lo.j; j <= hi.j; ++j)
            for (int i = lo.i; i <= hi.i; ++i) {
                const Index2 node(i, j);
                const Vertex2 p = map->getNodePosition(node);
                const int n = map->getNodeIndex(node);
                if (integrate) {
                    // A node already counted for this layer of a simple column, for instance one
                    // on the edge shared with a neighbouring column, is skipped.
                    if (simple && layerUsed[n] == cell.k) continue;
                    const int tried = simple ? 4 : 12;
                    double z1 = UNDEF_DOUBLE, z2 = UNDEF_DOUBLE;
                    for (int t = 0; t < tried; ++t) {
                        const double z = zAt(triangles[t], p.x, p.y);
                        if (!isDef(z)) continue;
                        if (!isDef(z1)) {
                            z1 = z;
                            // After a hit on an even triangle, its odd partner is skipped. Both
                            // halves of a face give the same z along their shared diagonal. With
                            // four triangles, a hit on 0 makes 2 the next one tried.
                            if (t % 2 == 0) ++t;  // the other half of the same face
                        } else if (z != z1) {
                            z2 = z;
                            break;
                        }
                    }
                    // The node needs two distinct z values inside the cell, and zero thickness
                    // adds nothing.
                    if (!isDef(z1) || !isDef(z2)) continue;
                    const double h = std::fabs(z1 - z2);
                    if (h == 0.0) continue;
                    // An interval equal to the last one counted at this node, such as the same
                    // cell face reached from the neighbouring cell, is not added again.
                    if (isAlmostEqual(z1, z1Used[n], kSameInterval) && isAlmostEqual(z2, z2Used[n], kSameInterval))
                        continue;
                    z1Used[n] = z1;
                    z2Used[n] = z2;
                    double weight = h;
                    if (type == propEnums::MAP_PER_AREA) {
                        // The cell volume is computed at most once per cell. Cells without a
                        // volume, or with zero volume, add nothing.
                        if (!volumeTaken) {
                            Cell3 geometry;
                            if (grid->findCell3(cell, geometry, false)) volume = geometry.getVolume();
                            volumeTaken = true;
                        }
                        if (!isDef(volume) || volume == 0.0) continue;
                        weight = h * perArea / volume;
                    }
                    if (simple) layerUsed[n] = cell.k;
                    // The map accumulates value times weight. For MAP_AVERAGE the weights grid
                    // accumulates the weight alone.
                    map->setValueAt(node, map->getValueAt(node) + value * weight);
                    map->setNodeDefAt(node, true);
                    if (weights) weights->setValueAt(node, weights->getValueAt(node) + weight);
                    continue;
                }
                // Types that do not integrate use the full z interval over all twelve triangles.
                const Window1 range = zIntervalAt(triangles, p.x, p.y);
                if (!isDef(range.lo) || !isDef(range.hi)) continue;
                const double current = map->getValueAt(node);
                if (type == propEnums::MAP_LEVEL) {
                    const double level = offset + value;
                    // The level must fall in [lo, hi). When several cells match, the last one
                    // visited sets the node.
                    if (range.lo <= level && level < range.hi) {
                        map->setValueAt(node, level);
                        map->setNodeDefAt(node, true);
                    }
                    continue;
                }
                if (!isDef(current)) continue;
                // The top code keeps the highest cell top reached, and the base code keeps the
                // lowest cell base.
                if (type == propEnums::MAP_CODE_TOP && range.hi >= current) {
                    map->setValueAt(node, range.hi);
                    map->setNodeDefAt(node, true);
                } else if (type == propEnums::MAP_CODE_BASE && range.lo <= current) {
                    map->setValueAt(node, range.lo);
                    map->setNodeDefAt(node, true);
                }
            }
        return true;
    });
    // On cancellation the map keeps whatever was written so far.
    if (!completed) return false;

    if (type == propEnums::MAP_AVERAGE) {
        map->calculateBySurface(oper::DIVIDE, weights.get());
        if (expand > 0) map->expandAndExtrapolate(expand, false);
    }
    // The definitions are saved first and restored after the elimination and extrapolation. Those
    // steps can alter values, but the defined nodes end as they were before them.
    if (keepDefinitions) {
        std::unique_ptr<DefGrid2> saved = DefGrid2::create(*map);
        map->eliminateByConstant(oper::EQUAL, 0.0);
        map->extrapolate(1, 1, 0);
        map->assignNodeDefs(*saved);
    }
    map->update();
    return true;
}


struct Scene {
    shared::Ptr<PillarGrid2> grid;
    shared::Ptr<FloatProperty> property;
    shared::Ptr<DefGrid3> mask;
    shared::Ptr<PosGrid2> map;
    // zTop is the grid origin's z. thickness is twice the nominal column height, and drawCase
    // places offsets within it.
    double zTop = 0.0;
    double thickness = 0.0;
};

// Draws of a seeded engine, spelled out so that every standard library gives the same scenes.
struct Draw {
    explicit Draw(unsigned seed) : engine(seed) {}
    // Dividing the 32-bit output by 2^32 gives values in [lo, hi).
    double uniform(double lo, double hi) { return lo + (hi - lo) * (double(engine()) / 4294967296.0); }
    // Both ends are inclusive: pick(1, 3) yields 1, 2 or 3.
    int pick(int lo, int hi) { return lo + int(engine() % uint32_t(hi - lo + 1)); }
    std::mt19937 engine;
};

// Every call consumes draws in a fixed order. Reordering or adding a draw changes every later
// scene of that seed and therefore the printed golden totals.
Scene makeScene(Draw& draw) {
    auto uniform = [&](double lo, double hi) { return draw.uniform(lo, hi); };
    auto pick = [&](int lo, int hi) { return draw.pick(lo, hi); };
    fixtures::GridSpec spec;
    spec.cells = Index3(pick(1, 5), pick(1, 5), pick(1, 4));
    spec.cellSize = Vertex3(uniform(20.0, 120.0), uniform(20.0, 120.0), uniform(1.0, 12.0));
    // Origins far from zero exercise the local-offset arithmetic in zAt.
    const bool far = pick(0, 1) == 1;
    spec.origin = Vertex3(far ? 1.0e6 + uniform(0, 1e4) : uniform(-500, 500), far ? 2.0e6 : uniform(-500, 500),
                          -1000.0 - uniform(0, 500));
    if (pick(0, 2) == 0) spec.rotation = uniform(0.0, 90.0);
    if (pick(0, 1) == 1) spec.dipI = uniform(-0.1, 0.1);
    if (pick(0, 1) == 1) spec.dipJ = uniform(-0.1, 0.1);
    if (pick(0, 2) == 0) spec.tilt = Vertex2(uniform(-0.2, 0.2), uniform(-0.2, 0.2));
    if (pick(0, 1) == 1) {
        for (int k = 0; k < spec.cells.k; ++k)
            spec.layerThickness.push_back(pick(0, 4) == 0 ? 0.0 : uniform(0.5, 15.0));
    }
    if (pick(0, 2) == 0) spec.wedge = uniform(0.3, 2.0);
    if (spec.cells.i > 1 && pick(0, 1) == 1) {
        spec.faultI = pick(1, spec.cells.i - 1);
        spec.faultThrow = uniform(-20.0, 20.0);
    }
    for (int n = pick(0, 3); n > 0; --n)
        spec.inactive.push_back(
            Index3(pick(0, spec.cells.i - 1), pick(0, spec.cells.j - 1), pick(0, spec.cells.k - 1)));

    Scene scene;
    scene.grid = fixtures::makeGrid(spec);
    scene.zTop = spec.origin.z;
    scene.thickness = spec.cellSize.z * spec.cells.k * 2.0;
    std::vector<float> values;
    // About one cell in six is undefined. The others take values from {1, 2, 3, 1.5, 3, 4.5}, so
    // integer values can match the drawn codes.
    for (int n = 0, cells = spec.cells.i * spec.cells.j * spec.cells.k; n < cells; ++n)
        values.push_back(pick(0, 5) == 0 ? UNDEF_FLOAT : static_cast<float>(pick(1, 3)) * (pick(0, 1) ? 1.0f : 1.5f));
    scene.property = proptest::makeFloat(spec.cells, nullptr, [&](const Index3& c) {
        // The linear index runs over i fastest, then j, then k.
        return values[static_cast<size_t>((spec.cells.j * c.k + c.j) * spec.cells.i + c.i)];
    });
    if (pick(0, 1) == 1) {
        scene.mask = DefGrid3::create(spec.cells);
        // The mask keeps about three cells in four.
        for (int n = 0; n < scene.mask->getNoCells(); ++n) scene.mask->setCellDefAt(n, pick(0, 3) != 0);
    }
    const Window3 box = scene.grid->getLimit();
    const double dx = uniform(3.0, 60.0), dy = uniform(3.0, 60.0);
    // The map origin lies up to 50 units left of and below the grid box. Node counts reach the
    // box's high corner, plus up to three extra nodes, with at least two in each direction.
    const Vertex2 origin(box.lo.x - uniform(0.0, 50.0), box.lo.y - uniform(0.0, 50.0));
    const Index2 nodes(std::max(2, int((box.hi.x - origin.x) / dx) + pick(0, 3)),
                       std::max(2, int((box.hi.y - origin.y) / dy) + pick(0, 3)));
    scene.map = PosGrid2::create(nodes, origin, dx, dy);
    return scene;
}

// The options of one map of a scene, drawn after the scene.
struct MapCase {
    propEnums::MapType type;
    int code;
    bool keep;
    int expand;
    unitsKit::DepthUnit depth;
    double offset;
};

// Every option is drawn whatever the type, so the draw sequence, and with it the next type's case,
// does not depend on the type.
MapCase drawCase(Draw& draw, const Scene& scene, int type) {
    MapCase c;
    c.type = static_cast<propEnums::MapType>(type);
    c.code = draw.pick(1, 3);
    c.keep = draw.pick(0, 3) == 0;
    c.expand = draw.pick(0, 2);
    c.depth = draw.pick(0, 1) ? unitsKit::DEPTH_FEET : unitsKit::DEPTH_METER;
    // The offset lies between 2 and thickness + 2 below the grid top. With zTop -1200 and
    // thickness 20, for example, it falls in (-1222, -1202].
    c.offset = scene.zTop - draw.uniform(0.0, scene.thickness) - 2.0;
    return c;
}

bool findMap(const Scene& scene, const MapCase& c, PosGrid2* map) {
    // The filter is built exactly as in the test, so both paths see the same mask.
    const PropertyFilter filter = scene.mask ? PropertyFilter(scene.mask.get()) : PropertyFilter();
    return scene.property->findMap(map, scene.grid.get(), filter, c.type, c.code, c.keep, c.expand, c.depth,
                                   LinearUnit(), LinearUnit(), c.offset);
}

// The comparison is bitwise, so 0.0 and -0.0 differ and undefined markers must match exactly. Any
// two NaNs are accepted as equal.
bool sameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

TEST(PropertyMapEquivalence, SameMapsAsTheReplacedCodeOnSeededRandomGrids) {
    int compared = 0, definedNodes = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        Draw draw(seed);
        const Scene scene = makeScene(draw);
        const PropertyFilter filter = scene.mask ? PropertyFilter(scene.mask.get()) : PropertyFilter();
        // Types -1 to 7 make nine cases per seed, which the final count checks.
        for (int type = -1; type <= 7; ++type) {
            const MapCase c = drawCase(draw, scene, type);
            // Both maps start as copies of the same lattice, so node counts and positions agree.
            shared::Ptr<PosGrid2> expected = PosGrid2::duplicate(scene.map.get());
            shared::Ptr<PosGrid2> actual = PosGrid2::duplicate(scene.map.get());
            const bool expectedOk =
                referenceFindMap(*scene.property, expected.get(), scene.grid.get(), filter, c.type, c.code, c.keep,
                                 c.expand, c.depth, LinearUnit(), LinearUnit(), c.offset);
            const bool actualOk = findMap(scene, c, actual.get());
            SCOPED_TRACE(testing::Message() << "seed " << seed << " type " << type);
            // A differing result ends the test at once, with the seed and type in the trace.
            ASSERT_EQ(actualOk, expectedOk);
            const Index2 counts = expected->getNodeCounts();
            for (int j = 0; j < counts.j; ++j)
                for (int i = 0; i < counts.i; ++i) {
                    const Index2 node(i, j);
                    ASSERT_EQ(actual->isNodeDefAt(node), expected->isNodeDefAt(node)) << i << " " << j;
                    ASSERT_TRUE(sameDouble(actual->getValueAt(node), expected->getValueAt(node)))
                        << i << " " << j << ": " << actual->getValueAt(node) << " vs " << expected->getValueAt(node);
                    if (expected->isNodeDefAt(node)) ++definedNodes;
                }
            ++compared;
        }
    }
    EXPECT_EQ(compared, 300 * 9);
    // This guards against scenes that map nothing, where the equality checks would prove little.
    EXPECT_GT(definedNodes, 10000);  // the scenes map something
}

// Per map type over the scenes of seeds 1..40: the defined nodes, the sum of their values, and the sum
// weighted by a pattern of the node index (which moves when a value lands on another node).
struct Golden {
    int type;
    int defined;
    double sum;
    double weighted;
};

// PrintGolden only requires each findMap to succeed. Its totals, indexed by type + 1, are printed
// for comparison rather than checked.
TEST(PropertyMapEquivalence, PrintGolden) {
    Golden totals[9] = {};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Draw draw(seed);
        const Scene scene = makeScene(draw);
        for (int type = -1; type <= 7; ++type) {
            const MapCase c = drawCase(draw, scene, type);
            shared::Ptr<PosGrid2> map = PosGrid2::duplicate(scene.map.get());
            ASSERT_TRUE(findMap(scene, c, map.get()));
            Golden& g = totals[type + 1];
            g.type = type;
            const Index2 counts = map->getNodeCounts();
            for (int j = 0; j < counts.j; ++j)
                for (int i = 0; i < counts.i; ++i) {
                    // getDefValueAt is undefined at undefined nodes, so those nodes add nothing to
                    // the totals.
                    const double v = map->getDefValueAt(Index2(i, j));
                    if (!isDef(v)) continue;
                    ++g.defined;
                    g.sum += v;
                    // Each value gets a weight from 1 to 13 that depends on its node, so a value
                    // landing on another node changes the weighted sum.
                    g.weighted += v * (1 + (i + 7 * j) % 13);
                }
        }
    }
    for (const Golden& g : totals) std::printf("{%d, %d, %.17g, %.17g},\n", g.type, g.defined, g.sum, g.weighted);
}

}  // namespace

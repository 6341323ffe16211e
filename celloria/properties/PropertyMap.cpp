// Property::findMap: two-dimensional maps of a property over the cells of a pillar grid.
#include <algorithm>
#include <cmath>
#include <memory>

#include "celloria/properties/CellValues.h"
#include "celloria/properties/FilterWalk.h"
#include "celloria/properties/HugeVector.h"
#include "celloria/properties/Property.h"
#include "host/geometry/Cell3.h"
#include "host/geometry/Triangle3.h"
#include "host/grid2d/Grid2.h"
#include "host/grid2d/PosGrid2.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/Messages.h"
#include "platform/mfc/CException.h"

namespace {

constexpr double kSameInterval = 1e-05;  // z pairs closer than this at a node are one cell interval
constexpr int kProgressStep = 100;
// Map types from this one on are sums of value times thickness, as MAP_SUM (the host's later sum kinds).
constexpr int kFirstLaterSumType = 6;
// The triangles of a cell's faces, two per face: its top and bottom faces first, then the four sides.
constexpr int kAllTriangles = 12;
constexpr int kTopAndBottomTriangles = 4;

// The elevation of the triangle's plane at (x, y) when the point lies on the triangle seen from above
// (edges included, with a tolerance relative to the triangle's size); UNDEF_DOUBLE otherwise and for an
// undefined or vertical triangle.
double zAt(const Triangle3& triangle, double x, double y) {
    if (!triangle.isDef()) return UNDEF_DOUBLE;
    const Vertex3 a = triangle.getVertex(0), b = triangle.getVertex(1), c = triangle.getVertex(2);
    const double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    const double scale =
        std::max({std::fabs(b.x - a.x), std::fabs(c.x - a.x), std::fabs(b.y - a.y), std::fabs(c.y - a.y)});
    if (scale == 0.0 || std::fabs(det) <= 1e-12 * scale * scale) return UNDEF_DOUBLE;
    // Barycentric coordinates relative to a, computed from local offsets so that map coordinates far from
    // the origin keep their precision.
    const double px = x - a.x, py = y - a.y;
    const double u = (px * (c.y - a.y) - (c.x - a.x) * py) / det;
    const double v = ((b.x - a.x) * py - px * (b.y - a.y)) / det;
    constexpr double tolerance = 1e-9;
    if (u < -tolerance || v < -tolerance || u + v > 1.0 + tolerance) return UNDEF_DOUBLE;
    return a.z + u * (b.z - a.z) + v * (c.z - a.z);
}

// The map-plane box of the triangles' defined vertices; undefined without one.
Window2 mapBoxOf(const Triangle3 (&triangles)[12]) {
    Window2 box;
    bool any = false;
    for (const Triangle3& t : triangles)
        for (int n = 0; n < 3; ++n) {
            const Vertex3 p = t.getVertex(n);
            if (!isDef(p.x) || !isDef(p.y)) continue;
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

// The z pair that measures the cell's thickness on the vertical line through (x, y), trying the first
// `tried` triangles face by face: z1 from the first face the line meets (the other half of that face is
// not tried), z2 the first z of a later triangle that differs from z1. Undefined members where none.
struct ZPair {
    double z1 = UNDEF_DOUBLE;
    double z2 = UNDEF_DOUBLE;
};

ZPair findThicknessPair(const Triangle3 (&triangles)[kAllTriangles], int tried, double x, double y) {
    ZPair pair;
    for (int face = 0; face < tried / 2; ++face) {
        const Triangle3& first = triangles[2 * face];
        const Triangle3& second = triangles[2 * face + 1];
        if (!isDef(pair.z1)) {
            pair.z1 = zAt(first, x, y);
            if (!isDef(pair.z1)) pair.z1 = zAt(second, x, y);
            continue;
        }
        for (const Triangle3* half : {&first, &second}) {
            const double z = zAt(*half, x, y);
            if (isDef(z) && z != pair.z1) {
                pair.z2 = z;
                return pair;
            }
        }
    }
    return pair;
}

bool isIntegrating(propEnums::MapType type) { return type <= propEnums::MAP_SUM || type >= kFirstLaterSumType; }

// One map in the making. Each cell of the walk hands its value to the map's nodes that lie under it, as the
// map's kind asks: a thickness-weighted sum (mean, amount per area, sums), the top or base of the cells of
// a code, or the elevation of a level. Owns the work buffers of its kind: the weights of a mean and, for
// the thickness kinds, per node the z pair and the layer last counted there (so that a node on a shared
// face or under a simple column counts each interval once).
class MapAccumulator {
public:
    MapAccumulator(PosGrid2& map, const PillarGrid2& grid, propEnums::MapType type, int code, double perArea,
                   double offset)
        : map_(map),
          grid_(grid),
          type_(type),
          integrating_(isIntegrating(type)),
          codeValue_(static_cast<float>(code)),
          perArea_(perArea),
          offset_(offset) {}

    // Makes the weights of a mean, resets the map to the kind's start value (every node undefined), then
    // makes the node buffers. False, reported through ms::outOfMemory, when memory runs out (the map is
    // untouched when the weights cannot be made).
    bool start() {
        if (type_ == propEnums::MAP_AVERAGE && !startWeights()) return ms::outOfMemory();
        resetMap();
        if (integrating_ && !startNodeBuffers()) return ms::outOfMemory();
        return true;
    }

    // Adds one cell of the walk holding a defined value.
    void addCell(const Index3& cell, float value) {
        if (isCodeKind() && value != codeValue_) return;
        CellAtNodes at;
        at.cell = cell;
        at.value = value;
        if (!grid_.findRightHandTriangles(cell, at.triangles)) return;
        const Window2 box = mapBoxOf(at.triangles);
        Index2 lo, hi;
        if (!isAnyDef(box.lo) || !isAnyDef(box.hi) || !map_.findNodeRange(box, lo, hi)) return;
        at.simple = integrating_ && isSimpleColumn(grid_, cell);
        for (int j = lo.j; j <= hi.j; ++j)
            for (int i = lo.i; i <= hi.i; ++i) addNode(Index2(i, j), at);
    }

    // A mean divided by its weights and grown by `expand` rings; with keepDefinitions, zero nodes replaced
    // from their neighbours while every node keeps its definition. Then the map's box is refreshed.
    void finish(int expand, bool keepDefinitions) {
        if (type_ == propEnums::MAP_AVERAGE) {
            map_.calculateBySurface(oper::DIVIDE, weights_.get());
            if (expand > 0) map_.expandAndExtrapolate(expand, false);
        }
        if (keepDefinitions) {
            std::unique_ptr<DefGrid2> saved = DefGrid2::create(map_);
            map_.eliminateByConstant(oper::EQUAL, 0.0);
            map_.extrapolate(1, 1, 0);
            map_.assignNodeDefs(*saved);
        }
        map_.update();
    }

private:
    // One cell as its nodes see it: its triangles, whether its column is simple, and its volume once asked.
    struct CellAtNodes {
        Index3 cell;
        float value = UNDEF_FLOAT;
        Triangle3 triangles[kAllTriangles];
        bool simple = false;
        double volume = UNDEF_DOUBLE;
        bool volumeTaken = false;
    };

    bool isCodeKind() const { return type_ == propEnums::MAP_CODE_TOP || type_ == propEnums::MAP_CODE_BASE; }

    bool startWeights() {
        try {
            weights_ = PosGrid2::duplicate(&map_);
        } catch (CMemoryException* e) { e->Delete(); }
        if (!weights_) return false;
        weights_->setAllNodeDefs(true);
        weights_->calculateByConstant(oper::SET, 0.0);
        return true;
    }

    bool startNodeBuffers() {
        try {
            const int nodes = map_.getNoNodes();
            z1Used_.resize(nodes, false);
            z1Used_.setUndef();
            z2Used_.resize(nodes, false);
            z2Used_.setUndef();
            layerUsed_.resize(nodes, false);
            layerUsed_.assign(-1);
        } catch (CMemoryException* e) {
            e->Delete();
            return false;
        }
        return true;
    }

    // Every node gets the kind's start value (the grid's lowest z for a code top, its highest for a code
    // base, else 0) and becomes undefined.
    void resetMap() {
        double start = 0.0;
        if (type_ == propEnums::MAP_CODE_TOP) start = grid_.getLimit().lo.z;
        if (type_ == propEnums::MAP_CODE_BASE) start = grid_.getLimit().hi.z;
        map_.setAllNodeDefs(true);
        map_.calculateByConstant(oper::SET, start);
        map_.setAllNodeDefs(false);
    }

    void addNode(const Index2& node, CellAtNodes& at) {
        const Vertex2 p = map_.getNodePosition(node);
        if (integrating_) {
            addThickness(node, p, at);
            return;
        }
        const Window1 range = zIntervalAt(at.triangles, p.x, p.y);
        if (!isDef(range.lo) || !isDef(range.hi)) return;
        switch (type_) {
        case propEnums::MAP_CODE_TOP: addCodeTop(node, range); break;
        case propEnums::MAP_CODE_BASE: addCodeBase(node, range); break;
        case propEnums::MAP_LEVEL: addLevel(node, range, at.value); break;
        default: break;
        }
    }

    // Mean, amount per area and sums: value times the weight of the cell's thickness at the node.
    void addThickness(const Index2& node, const Vertex2& p, CellAtNodes& at) {
        const int n = map_.getNodeIndex(node);
        if (at.simple && layerUsed_[n] == at.cell.k) return;
        const ZPair z = findThicknessPair(at.triangles, at.simple ? kTopAndBottomTriangles : kAllTriangles, p.x, p.y);
        if (!isDef(z.z1) || !isDef(z.z2)) return;
        const double h = std::fabs(z.z1 - z.z2);
        if (h == 0.0) return;
        if (isAlmostEqual(z.z1, z1Used_[n], kSameInterval) && isAlmostEqual(z.z2, z2Used_[n], kSameInterval)) return;
        z1Used_[n] = z.z1;
        z2Used_[n] = z.z2;
        double weight = h;
        if (!findWeight(at, h, weight)) return;
        if (at.simple) layerUsed_[n] = at.cell.k;
        setNode(node, map_.getValueAt(node) + at.value * weight);
        if (weights_) weights_->setValueAt(node, weights_->getValueAt(node) + weight);
    }

    // The weight of thickness h: h itself, or for an amount per area h per cell volume in the units asked
    // for. False for a cell without volume.
    bool findWeight(CellAtNodes& at, double h, double& weight) const {
        if (type_ != propEnums::MAP_PER_AREA) return true;
        if (!at.volumeTaken) {
            Cell3 geometry;
            if (grid_.findCell3(at.cell, geometry, false)) at.volume = geometry.getVolume();
            at.volumeTaken = true;
        }
        if (!isDef(at.volume) || at.volume == 0.0) return false;
        weight = h * perArea_ / at.volume;
        return true;
    }

    // The highest top of the code's cells: the map starts at the grid's lowest z.
    void addCodeTop(const Index2& node, const Window1& range) {
        const double current = map_.getValueAt(node);
        if (isDef(current) && range.hi >= current) setNode(node, range.hi);
    }

    // The lowest base of the code's cells: the map starts at the grid's highest z.
    void addCodeBase(const Index2& node, const Window1& range) {
        const double current = map_.getValueAt(node);
        if (isDef(current) && range.lo <= current) setNode(node, range.lo);
    }

    // The elevation offset + value where it lies in the cell's z interval (top end excluded).
    void addLevel(const Index2& node, const Window1& range, float value) {
        const double level = offset_ + value;
        if (range.lo <= level && level < range.hi) setNode(node, level);
    }

    void setNode(const Index2& node, double value) {
        map_.setValueAt(node, value);
        map_.setNodeDefAt(node, true);
    }

    PosGrid2& map_;
    const PillarGrid2& grid_;
    const propEnums::MapType type_;
    const bool integrating_;
    const float codeValue_;
    const double perArea_;
    const double offset_;
    shared::Ptr<PosGrid2> weights_;
    HugeVector<double> z1Used_, z2Used_;
    HugeVector<int> layerUsed_;
};

// Value units per area unit for one value unit per cubic depth unit.
double perAreaFactor(unitsKit::DepthUnit depthUnit, const IUnit& valueUnit, const IUnit& areaUnit) {
    const double m = unitsKit::getConversionFactorToMeter(depthUnit);
    return valueUnit.convertToSI(1.0) / (areaUnit.convertToSI(1.0) * m * m);
}

}  // namespace

bool Property::findMap(PosGrid2* map, const PillarGrid2* grid, const PropertyFilter& filter, propEnums::MapType type,
                       int code, bool keepDefinitions, int expand, unitsKit::DepthUnit depthUnit,
                       const IUnit& valueUnit, const IUnit& areaUnit, double offset) const {
    if (!map || !grid || !filter.hasSameSize(this)) return false;
    const double perArea = type == propEnums::MAP_PER_AREA ? perAreaFactor(depthUnit, valueUnit, areaUnit) : 1.0;
    MapAccumulator accumulator(*map, *grid, type, code, perArea, offset);
    if (!accumulator.start()) return false;

    Grid3 cells;
    cells.setNodeSize(grid->getNode3Size());
    ms::ProgressScope progress;
    int first = 0, last = -1;
    filter.findCellIndexLimit(this, &first, &last, nullptr);
    const bool completed = forEachFilterIndex(filter, *this, true, [&](int index) {
        if (index % kProgressStep == 0 && !ms::progress(index, last)) return false;
        const float value = getVirtualAt(index);
        if (isDef(value)) accumulator.addCell(cells.getCellFromCellIndex(index), value);
        return true;
    });
    if (!completed) return false;
    accumulator.finish(expand, keepDefinitions);
    return true;
}

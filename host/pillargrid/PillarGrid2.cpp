#include "host/pillargrid/PillarGrid2.h"

#include <algorithm>
#include <iterator>

#include "host/grid2d/SortPosGrid2.h"
#include "host/grid3d/MyRegGrid3.h"
#include "host/util/AllocationGuard.h"

IMPLEMENT_DYNAMIC(PillarGrid2, SegmentGrid2)
CELLORIA_IDENTITY_ID(PillarGrid2, "PillarGrid2")

namespace {

void grow(Window3& box, const Vertex3& p) {
    if (!isDef(box.lo.x)) {
        box = Window3(p, p);
        return;
    }
    box.lo = Vertex3(std::min(box.lo.x, p.x), std::min(box.lo.y, p.y), std::min(box.lo.z, p.z));
    box.hi = Vertex3(std::max(box.hi.x, p.x), std::max(box.hi.y, p.y), std::max(box.hi.z, p.z));
}

void merge(Window3& box, const Window3& other) {
    if (!isDef(other.lo.x)) return;
    grow(box, other.lo);
    grow(box, other.hi);
}

// Corners of each face in an order whose right-hand normal points out of the cell: top, bottom, then
// the sides in compass::CellSide order.
constexpr int FACE_CORNERS[6][4] = {
    {4, 7, 6, 5}, {0, 1, 2, 3}, {0, 3, 7, 4}, {1, 5, 6, 2}, {3, 2, 6, 7}, {0, 4, 5, 1},
};

}  // namespace

PillarGrid2::PillarGrid2() { initialize(Index3(0, 0, 0)); }

PillarGrid2::PillarGrid2(const PillarGrid2& other)
    : SegmentGrid2(other),
      grid3_(other.grid3_),
      pillars_(other.pillars_),
      z_(other.z_),
      defCells_(DefGrid3::duplicate(other.defCells_.get())),
      volumeCells_(DefGrid3::duplicate(other.volumeCells_.get())),
      activeInColumn_(other.activeInColumn_),
      zones_(other.zones_),
      sortGrid_(other.sortGrid_ ? std::make_unique<SortPosGrid2>(*other.sortGrid_) : nullptr),
      sortGridStale_(other.sortGridStale_.load()),
      regularGrid_(other.regularGrid_ ? std::make_unique<MyRegGrid3>(*other.regularGrid_) : nullptr),
      sortGridDropped_(other.sortGridDropped_),
      regularGridDropped_(other.regularGridDropped_) {
    linkPillars();
}

PillarGrid2::~PillarGrid2() = default;

shared::Ptr<PillarGrid2> PillarGrid2::create() { return shared::Ptr<PillarGrid2>(new PillarGrid2()); }

shared::Ptr<PillarGrid2> PillarGrid2::duplicate(const Shared* object) {
    return shared::duplicateAs<PillarGrid2>(object);
}

Shared* PillarGrid2::duplicate() const {
    return sys::guardedAllocation([&] { return new PillarGrid2(*this); });
}

void PillarGrid2::linkPillars() {
    const Index2 nodes = getNode2Size();
    for (int j = 0; j < nodes.j; ++j)
        for (int i = 0; i < nodes.i; ++i) {
            Pillar& pillar = pillars_[static_cast<size_t>(getNodeIndex(Index2(i, j)))];
            pillar.grid_ = this;
            pillar.node_ = Index2(i, j);
        }
}

void PillarGrid2::dropDerived() {
    // A sort grid in use is built again when next needed: the searches after an edit see the new geometry.
    const bool hadSortGrid = sortGrid_ || sortGridStale_.load(std::memory_order_relaxed);
    sortGrid_.reset();
    sortGridStale_.store(hadSortGrid, std::memory_order_release);
    regularGrid_.reset();
    sortGridDropped_ = regularGridDropped_ = false;
    boxesValid_.store(false, std::memory_order_release);
}

bool PillarGrid2::initialize(const Index3& cellCounts) {
    // Both lattices take the counts, or neither does: columns whose node lattice does not fit an int32
    // are refused although their cells would.
    Grid3 lattice;
    const bool valid = lattice.setCellSize(cellCounts) &&
                       Grid2(Index2(cellCounts.i, cellCounts.j)).getCell2Size() == Index2(cellCounts.i, cellCounts.j);
    if (!valid) lattice.setCellSize(Index3(0, 0, 0));
    const Index3 cells = lattice.getCell3Size();

    // The large arrays first: when they cannot be allocated the grid stays as it was.
    std::vector<Pillar> pillars;
    std::vector<double> z;
    IntVector activeInColumn;
    sys::guardedAllocation([&] {
        const size_t nodes = cells.i > 0 && cells.j > 0 ? size_t(cells.i + 1) * size_t(cells.j + 1) : 0;
        pillars.assign(nodes, Pillar());
        z.assign(static_cast<size_t>(lattice.getNoCells()) * Cell3::NO_CORNERS, UNDEF_DOUBLE);
        activeInColumn.assign(static_cast<size_t>(cells.i) * static_cast<size_t>(cells.j), cells.k);
    });
    try {
        grid3_ = lattice;
        pillars_.swap(pillars);
        z_.swap(z);
        activeInColumn_.swap(activeInColumn);
        setSegmentLattice(Index2(cells.i, cells.j));
        // The masks stay the same objects for the grid's lifetime: filters may hold them.
        if (!defCells_) defCells_ = DefGrid3::create(Index3(0, 0, 0));
        if (!volumeCells_) volumeCells_ = DefGrid3::create(Index3(0, 0, 0));
        defCells_->setCellSize(cells);
        defCells_->setAllCellDefs(true);
        volumeCells_->setCellSize(cells);
        volumeCells_->setAllCellDefs(false);
        setAllCellDefs(cells.k > 0);
        zones_.clear();
        if (cells.k > 0) zones_.push_back(Zone{0, cells.k, KidTag::null()});
    } catch (...) {
        // Never half a grid: the empty lattice, on which every query answers "outside".
        grid3_.setCellSize(Index3(0, 0, 0));
        Grid2::setCellSize(Index2(0, 0));
        pillars_.clear();
        z_.clear();
        activeInColumn_.clear();
        zones_.clear();
        dropDerived();
        throw;
    }
    linkPillars();
    dropDerived();
    return valid;
}

bool PillarGrid2::setPillar(const Index2& node, const Vertex3& top, const Vertex3& bottom) {
    const int index = getNodeIndex(node);
    if (index < 0) return false;
    Pillar& pillar = pillars_[static_cast<size_t>(index)];
    pillar.top_ = top;
    pillar.bottom_ = bottom;
    pillar.defined_ = allDef(top) && allDef(bottom);
    // The cells of the (up to) four columns that share the pillar changed shape.
    for (int dj = -1; dj <= 0; ++dj)
        for (int di = -1; di <= 0; ++di)
            if (isCellInside(Index2(node.i + di, node.j + dj)))
                for (int k = 0; k < getNoCellsK(); ++k) updateVolumeAt(Index3(node.i + di, node.j + dj, k));
    dropDerived();
    return true;
}

bool PillarGrid2::setCellCorners(const Index3& cell, const double (&z)[Cell3::NO_CORNERS]) {
    if (!isCellInside3(cell)) return false;
    std::copy(std::begin(z), std::end(z), z_.begin() + static_cast<std::ptrdiff_t>(zIndex(cell, 0)));
    updateVolumeAt(cell);
    dropDerived();
    return true;
}

bool PillarGrid2::setCellActive(const Index3& cell, bool active) {
    const int index = getCellIndex(cell);
    if (index < 0) return false;
    if (defCells_->isCellDefAt(index) != active) {
        defCells_->setCellDefAt(index, active);
        const Index2 column(cell.i, cell.j);
        int& count = activeInColumn_[static_cast<size_t>(getCellIndex(column))];
        count += active ? 1 : -1;
        setCellDefAt(column, count > 0);
        updateVolumeAt(cell);
        dropDerived();
    }
    return true;
}

void PillarGrid2::updateVolumeAt(const Index3& cell) {
    Cell3 geometry;
    volumeCells_->setCellDefAt(getCellIndex(cell), findCell3(cell, geometry, true) && geometry.holdsRock());
}

bool PillarGrid2::setZones(const std::vector<Zone>& zones) {
    int next = 0;
    for (const Zone& zone : zones) {
        if (zone.firstLayer != next || zone.noLayers < 1 || zone.noLayers > getNoCellsK() - next) return false;
        next += zone.noLayers;
    }
    if (next != getNoCellsK()) return false;
    zones_ = zones;
    return true;
}

bool PillarGrid2::addFaultAt(const Index2& node, KidTag fault) {
    const int index = getNodeIndex(node);
    if (index < 0 || !fault.isDef()) return false;
    KidTagVector& faults = pillars_[static_cast<size_t>(index)].faults_;
    if (std::find(faults.begin(), faults.end(), fault) == faults.end()) faults.push_back(fault);
    return true;
}

bool PillarGrid2::createSortGrid() {
    sortGridStale_.store(false, std::memory_order_relaxed);
    if (!buildSortGrid()) return false;
    sortGridDropped_ = false;
    return true;
}

void PillarGrid2::rebuildStaleSortGrid() const {
    std::lock_guard lock(sortGridLock_);
    if (!sortGridStale_.load(std::memory_order_relaxed)) return;
    try {
        buildSortGrid();
    } catch (const std::bad_alloc&) {
        // Left null (the caller's message says memory), and tried again at the next call.
        return;
    } catch (CMemoryException* e) {
        e->Delete();
        return;
    }
    sortGridStale_.store(false, std::memory_order_release);
}

bool PillarGrid2::buildSortGrid() const {
    const Boxes& boxes = getBoxes();
    std::vector<Window2> columns(boxes.columns.size());
    for (size_t n = 0; n < columns.size(); ++n) {
        const Window3& box = boxes.columns[n];
        columns[n] = Window2(Vertex2(box.lo.x, box.lo.y), Vertex2(box.hi.x, box.hi.y));
    }
    // A column's position: the mean x, y of its four pillars' end points; none while a pillar is undefined.
    std::vector<Vertex2> positions(columns.size());
    const Index2 cells = getCell2Size();
    for (int j = 0; j < cells.j; ++j)
        for (int i = 0; i < cells.i; ++i) {
            double x = 0.0, y = 0.0;
            bool defined = true;
            for (int c = 0; c < 4 && defined; ++c) {
                const Pillar* pillar = getPillarAt(Grid2::getNode(Index2(i, j), c));
                defined = pillar && pillar->isDef();
                if (!defined) break;
                x += pillar->getTop().x + pillar->getBottom().x;
                y += pillar->getTop().y + pillar->getBottom().y;
            }
            if (defined) positions[static_cast<size_t>(getCellIndex(Index2(i, j)))] = Vertex2(x / 8.0, y / 8.0);
        }
    auto sortGrid = std::make_unique<SortPosGrid2>();
    if (!sortGrid->build(columns, &positions)) return false;
    sortGrid_ = std::move(sortGrid);
    return true;
}

bool PillarGrid2::createRegularGrid() {
    // Map lattice from the pillar mid-points along the grid's first row and column; levels from the
    // mean elevation of every node layer.
    const Index3 cells = getCell3Size();
    if (cells.i <= 0 || cells.j <= 0 || cells.k <= 0) return false;
    auto midXY = [&](const Index2& node, Vertex2& xy) {
        const Pillar* pillar = getPillarAt(node);
        if (!pillar || !pillar->isDef()) return false;
        xy = Vertex2(0.5 * (pillar->getTop().x + pillar->getBottom().x),
                     0.5 * (pillar->getTop().y + pillar->getBottom().y));
        return true;
    };
    Vertex2 origin, endI, endJ;
    if (!midXY(Index2(0, 0), origin) || !midXY(Index2(cells.i, 0), endI) || !midXY(Index2(0, cells.j), endJ))
        return false;
    const Vertex2 stepI((endI.x - origin.x) / cells.i, (endI.y - origin.y) / cells.i);
    const Vertex2 stepJ((endJ.x - origin.x) / cells.j, (endJ.y - origin.y) / cells.j);

    std::vector<double> levels(static_cast<size_t>(cells.k) + 1);
    for (int n = 0; n <= cells.k; ++n) {
        double sum = 0.0;
        long count = 0;
        const int k = n < cells.k ? n : cells.k - 1;
        const int cornerBase = n < cells.k ? 4 : 0;
        for (int j = 0; j < cells.j; ++j)
            for (int i = 0; i < cells.i; ++i)
                for (int c = 0; c < 4; ++c) {
                    const double z = z_[zIndex(Index3(i, j, k), cornerBase + c)];
                    if (isDef(z)) {
                        sum += z;
                        ++count;
                    }
                }
        if (count == 0) return false;
        levels[static_cast<size_t>(cells.k - n)] = sum / count;
    }
    // Mean levels of a grid with crossing layers may decrease; keep them ordered.
    for (size_t n = 1; n < levels.size(); ++n) levels[n] = std::max(levels[n], levels[n - 1]);
    auto regularGrid = std::make_unique<MyRegGrid3>();
    if (!regularGrid->initialize(cells.i, cells.j, origin, stepI, stepJ, levels)) return false;
    regularGrid_ = std::move(regularGrid);
    regularGridDropped_ = false;
    return true;
}

bool PillarGrid2::saveMemory() {
    const bool freed = sortGrid_ || regularGrid_ || boxesValid_.load(std::memory_order_acquire);
    sortGridDropped_ = sortGridDropped_ || sortGrid_ != nullptr || sortGridStale_.load(std::memory_order_relaxed);
    sortGridStale_.store(false, std::memory_order_release);
    regularGridDropped_ = regularGridDropped_ || regularGrid_ != nullptr;
    sortGrid_.reset();
    regularGrid_.reset();
    {
        std::lock_guard lock(boxesLock_);
        boxes_ = Boxes();
        boxesValid_.store(false, std::memory_order_release);
    }
    return freed;
}

bool PillarGrid2::rebuild() {
    bool ok = true;
    if (sortGridDropped_) ok = createSortGrid() && ok;
    if (regularGridDropped_) ok = createRegularGrid() && ok;
    return ok;
}

bool PillarGrid2::simIsCellActive(int cellIndex) const { return defCells_->isCellDefAt(cellIndex); }

double PillarGrid2::getCornerZ(const Index3& cell, int corner) const {
    if (!isCellInside3(cell) || corner < 0 || corner >= Cell3::NO_CORNERS) return UNDEF_DOUBLE;
    return z_[zIndex(cell, corner)];
}

bool PillarGrid2::findCell2(const Vertex2& point, Index2& column) const {
    column = Index2();
    if (!isDef(point.x) || !isDef(point.y)) return false;
    const Index3 cells = getCell3Size();
    const auto mid = [this](int i, int j) {
        const Pillar* p = getPillarAt(Index2(i, j));
        if (!p || !p->isDef()) return Vertex2();
        return Vertex2((p->getTop().x + p->getBottom().x) / 2.0, (p->getTop().y + p->getBottom().y) / 2.0);
    };
    for (int j = 0; j < cells.j; ++j)
        for (int i = 0; i < cells.i; ++i) {
            const Vertex2 q[4] = {mid(i, j), mid(i, j + 1), mid(i + 1, j + 1), mid(i + 1, j)};
            bool defined = true;
            for (const Vertex2& c : q) defined = defined && isDef(c.x) && isDef(c.y);
            if (!defined) continue;
            // Inside a convex or concave quadrilateral: no edge sees the point strictly on its other side.
            bool positive = false, negative = false;
            for (int e = 0; e < 4; ++e) {
                const Vertex2& a = q[e];
                const Vertex2& b = q[(e + 1) % 4];
                const double cross = (b.x - a.x) * (point.y - a.y) - (b.y - a.y) * (point.x - a.x);
                positive = positive || cross > 0.0;
                negative = negative || cross < 0.0;
            }
            if (positive && negative) continue;
            column = Index2(i, j);
            return true;
        }
    return false;
}

const Pillar* PillarGrid2::getPillarAt(const Index2& node) const {
    const int index = getNodeIndex(node);
    return index < 0 ? nullptr : &pillars_[static_cast<size_t>(index)];
}

bool PillarGrid2::findVerticesInCellAt(const Index3& cell, Vertex3 (&corners)[Cell3::NO_CORNERS]) const {
    auto fail = [&corners] {
        std::fill(std::begin(corners), std::end(corners), Vertex3());
        return false;
    };
    if (!isCellInside3(cell)) return fail();
    // Every cell reads eight points of its four pillars: each pillar is tested once, for both of its points.
    static constexpr int PILLAR_OFFSETS[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const size_t base = zIndex(cell, 0);
    const size_t nodesPerRow = static_cast<size_t>(getCell2Size().i) + 1;
    for (int c = 0; c < 4; ++c) {
        const Pillar& pillar = pillars_[static_cast<size_t>(cell.i + PILLAR_OFFSETS[c][0]) +
                                        nodesPerRow * static_cast<size_t>(cell.j + PILLAR_OFFSETS[c][1])];
        const double zBottom = z_[base + c], zTop = z_[base + c + 4];
        if (!pillar.isDef() || !isDef(zBottom) || !isDef(zTop)) return fail();
        corners[c] = pillar.getVertex3OfDefined(zBottom);
        corners[c + 4] = pillar.getVertex3OfDefined(zTop);
        // z is defined; x and y may not be finite where the pillar is nearly flat.
        if (!isDef(corners[c].x) || !isDef(corners[c].y) || !isDef(corners[c + 4].x) || !isDef(corners[c + 4].y))
            return fail();
    }
    return true;
}

bool PillarGrid2::getDecompositionFlag(const Index3& cell) { return ((int64_t(cell.i) + cell.j + cell.k) & 1) == 0; }

bool PillarGrid2::findCell3(const Index3& cell, Cell3& result, bool activeOnly) const {
    Vertex3 corners[Cell3::NO_CORNERS];
    const bool found = (!activeOnly || isCellActive(cell)) && findVerticesInCellAt(cell, corners);
    result = found ? Cell3(corners, getDecompositionFlag(cell)) : Cell3();
    return found;
}

Vertex3 PillarGrid2::getCellCenter(const Index3& cell) const {
    Cell3 geometry;
    return findCell3(cell, geometry, false) ? geometry.getCenter() : Vertex3();
}

Vertex3 PillarGrid2::getCellCenter(const Index2& column, int k0, int k1) const {
    if (k0 == UNDEF_INT || k1 == UNDEF_INT) {
        // One face: the top of k0, or the base of k1.
        const bool top = k1 == UNDEF_INT;
        Vertex3 corners[Cell3::NO_CORNERS];
        if ((top && k0 == UNDEF_INT) || !findVerticesInCellAt(Index3(column.i, column.j, top ? k0 : k1), corners))
            return Vertex3();
        const int first = top ? 4 : 0;
        const Vertex3 origin = corners[first];
        Vertex3 offset(0.0, 0.0, 0.0);
        for (int c = 0; c < 4; ++c) offset += corners[first + c] - origin;
        return origin + offset / 4.0;
    }
    if (k0 > k1) std::swap(k0, k1);
    Vertex3 top[Cell3::NO_CORNERS], bottom[Cell3::NO_CORNERS];
    if (!findVerticesInCellAt(Index3(column.i, column.j, k0), top) ||
        !findVerticesInCellAt(Index3(column.i, column.j, k1), bottom))
        return Vertex3();
    // Summed relative to one corner so that map coordinates far from the origin keep their precision.
    const Vertex3 origin = top[4];
    Vertex3 offset(0.0, 0.0, 0.0);
    for (int c = 0; c < 4; ++c) offset += (top[c + 4] - origin) + (bottom[c] - origin);
    return origin + offset / 8.0;
}

double PillarGrid2::getCellCenterDepth(const Index3& cell, bool) const {
    const double z = getCellCenter(cell).z;
    return isDef(z) ? z : UNDEF_DOUBLE;
}

Window3 PillarGrid2::getCellLimit(const Index3& cell, const Vertex3 (*corners)[Cell3::NO_CORNERS]) const {
    Vertex3 read[Cell3::NO_CORNERS];
    if (!corners) {
        if (!findVerticesInCellAt(cell, read)) return Window3::undef();
        corners = &read;
    }
    Window3 box((*corners)[0], (*corners)[0]);
    for (const Vertex3& p : *corners) {
        if (!isDef(p.x) || !isDef(p.y) || !isDef(p.z)) return Window3::undef();
        box.lo = Vertex3(std::min(box.lo.x, p.x), std::min(box.lo.y, p.y), std::min(box.lo.z, p.z));
        box.hi = Vertex3(std::max(box.hi.x, p.x), std::max(box.hi.y, p.y), std::max(box.hi.z, p.z));
    }
    return box;
}

bool PillarGrid2::hasCellVolume(const Index2& column, int k0, int k1, double (&z)[Cell3::NO_CORNERS],
                                bool activeOnly) const {
    std::fill(std::begin(z), std::end(z), UNDEF_DOUBLE);
    if (!isCellInside(column) || k0 < 0 || k1 <= k0 || k1 > getNoCellsK()) return false;
    const size_t top = zIndex(Index3(column.i, column.j, k0), 0);
    const size_t bottom = zIndex(Index3(column.i, column.j, k1 - 1), 0);
    for (int c = 0; c < 4; ++c) {
        z[c] = z_[top + c + 4];
        z[c + 4] = z_[bottom + c];
    }
    if (activeOnly)
        for (int k = k0; k < k1; ++k)
            if (!isCellActive(Index3(column.i, column.j, k))) return false;
    // The stack as one cell: the top face of layer k0 over the bottom face of layer k1 - 1, judged by Cell3's rule.
    Vertex3 stack[Cell3::NO_CORNERS], lowest[Cell3::NO_CORNERS];
    if (!findVerticesInCellAt(Index3(column.i, column.j, k0), stack) ||
        !findVerticesInCellAt(Index3(column.i, column.j, k1 - 1), lowest))
        return false;
    std::copy(lowest, lowest + 4, stack);
    return Cell3(stack, getDecompositionFlag(Index3(column.i, column.j, k0))).holdsRock();
}

double PillarGrid2::getCellVolume(const Index3& cell, double factor) const {
    Cell3 geometry;
    if (!findCell3(cell, geometry, false) || !geometry.holdsRock()) return 0.0;
    return geometry.getVolume() * factor;
}

bool PillarGrid2::findRightHandTriangles(const Index3& cell, Triangle3 (&triangles)[12]) const {
    std::fill(std::begin(triangles), std::end(triangles), Triangle3());
    Vertex3 p[Cell3::NO_CORNERS];
    if (!findVerticesInCellAt(cell, p)) return false;
    for (int f = 0; f < 6; ++f) {
        const int* q = FACE_CORNERS[f];
        triangles[2 * f] = Triangle3(p[q[0]], p[q[1]], p[q[2]]);
        triangles[2 * f + 1] = Triangle3(p[q[0]], p[q[2]], p[q[3]]);
    }
    return true;
}

const PillarGrid2::Boxes& PillarGrid2::getBoxes() const {
    if (boxesValid_.load(std::memory_order_acquire)) return boxes_;
    std::lock_guard lock(boxesLock_);
    if (boxesValid_.load(std::memory_order_relaxed)) return boxes_;
    Boxes boxes;
    const Index3 cells = getCell3Size();
    boxes.columns.assign(static_cast<size_t>(getNoCells2()), Window3());
    boxes.activeColumns.assign(static_cast<size_t>(getNoCells2()), Window3());
    for (int j = 0; j < cells.j; ++j)
        for (int i = 0; i < cells.i; ++i) {
            const size_t column = static_cast<size_t>(getCellIndex(Index2(i, j)));
            for (int k = 0; k < cells.k; ++k) {
                const Index3 cell(i, j, k);
                Window3 cellBox;
                for (int c = 0; c < 4; ++c) {
                    const Pillar* pillar = getPillarAt(Grid2::getNode(Index2(i, j), c));
                    for (int corner : {c, c + 4}) {
                        const Vertex3 p = pillar->getVertex3(z_[zIndex(cell, corner)]);
                        if (allDef(p)) grow(cellBox, p);
                    }
                }
                merge(boxes.columns[column], cellBox);
                if (isCellActive(cell)) merge(boxes.activeColumns[column], cellBox);
            }
            merge(boxes.limit, boxes.columns[column]);
        }
    boxes_ = std::move(boxes);
    boxesValid_.store(true, std::memory_order_release);
    return boxes_;
}

Window3 PillarGrid2::getLimit() const { return getBoxes().limit; }

Window3 PillarGrid2::getLimitForCell(const Index2& column, bool activeOnly) const {
    const int index = getCellIndex(column);
    if (index < 0) return Window3();
    const Boxes& boxes = getBoxes();
    return (activeOnly ? boxes.activeColumns : boxes.columns)[static_cast<size_t>(index)];
}

PillarGrid2::Zone PillarGrid2::getZone(int n) const {
    return n >= 0 && n < getNoZones() ? zones_[static_cast<size_t>(n)] : Zone();
}

int PillarGrid2::getZoneOfLayer(int k) const {
    for (int n = 0; n < getNoZones(); ++n) {
        const Zone& zone = zones_[static_cast<size_t>(n)];
        if (k >= zone.firstLayer && k < zone.firstLayer + zone.noLayers) return n;
    }
    return -1;
}

IntVector PillarGrid2::findZonation() const {
    IntVector zonation(static_cast<size_t>(getNoCellsK()), 0);
    for (int n = 0; n < getNoZones(); ++n) {
        const Zone& zone = zones_[static_cast<size_t>(n)];
        std::fill_n(zonation.begin() + zone.firstLayer, zone.noLayers, n);
    }
    return zonation;
}

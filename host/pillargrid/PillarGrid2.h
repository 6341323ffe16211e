#pragma once
// The host's corner-point (pillar) grid: ni x nj columns on (ni + 1) x (nj + 1) straight pillars and nk
// layers. Every cell keeps its own eight corner elevations on the four pillars of its column, so a fault
// is an elevation jump across a shared pillar (the columns on either side see different corners) and
// a pinched cell has equal top and bottom corners. Cells carry an active flag; layers are grouped into
// zones (consecutive layer ranges with a KidTag each); columns carry a segment tag (SegmentGrid2) and
// are defined when they hold an active cell (DefGrid2); pillars carry fault tags.
//
// Conventions: z is elevation and grows upward; layer k = 0 is the top layer, k + 1 lies below it; i and
// j run along the axes of a right-handed map frame. Cell corners are numbered as Cell3 numbers them:
// 0..3 the bottom face at the column quadrants (i-, j-), (i-, j+), (i+, j+), (i+, j-), c + 4 above c.
// Linear cell index (nj * k + j) * ni + i; column index i + ni * j.
//
// Cell (i, j, k) seen from above (i to the right, j up the page, z toward the reader). The column
// corners 0..3 run clockwise; they are the nodes Grid2::getNode gives (0 = node (i, j), 2 = node
// (i + 1, j + 1)); the number in brackets is the corner above on the same pillar (c + 4):
//
//                          side 1 (j + 1)
//               1 (5) ----------------------- 2 (6)
//               |                             |
//    side 3     |    side 4: above (k - 1)    |      side 2
//    (i - 1)    |    side 5: below (k + 1)    |      (i + 1)
//               |                             |
//               0 (4) ----------------------- 3 (7)
//                          side 0 (j - 1)
//
// Sides (compass::CellSide) with their corners, and the face triangles of findRightHandTriangles:
//    side 0  j - 1   corners 3 0 7 4   triangles  4,  5
//    side 1  j + 1   corners 2 1 5 6   triangles  6,  7
//    side 2  i + 1   corners 3 2 6 7   triangles  8,  9
//    side 3  i - 1   corners 1 0 4 5   triangles 10, 11
//    side 4  above   corners 5 4 7 6   triangles  0,  1   (the top face, shared with layer k - 1)
//    side 5  below   corners 1 0 2 3   triangles  2,  3   (the bottom face, shared with layer k + 1)
//
// Volume rule: a cell, or a stack of cells taken as one, has volume when it holds rock (Cell3::holdsRock: every
// corner defined, no top below its bottom at a pillar, not collapsed). Cell volumes are Cell3::getVolume of the
// cell's five-tetrahedra decomposition, chosen by the decomposition flag (set for even i + j + k), so two grids
// holding the same cell give it exactly the same volume.
//
// Memory: 8 doubles (64 bytes) of corner elevations per cell, plus two mask bits (active, volume) and
// about 150 bytes per pillar; the sort grid and the regular grid are built on request.
//
// Failures: queries answer false, 0, null or undefined values (documented per member) and never read
// outside the grid; building members return false for arguments outside the grid. Thread-safety: const
// members may run concurrently (the lazily built boxes are guarded); building members must not overlap
// any other call.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "host/geometry/Cell3.h"
#include "host/geometry/Compass.h"
#include "host/geometry/GeoEnums.h"
#include "host/geometry/Grid3.h"
#include "host/geometry/Triangle3.h"
#include "host/geometry/Vertex2.h"
#include "host/geometry/Window3.h"
#include "host/pillargrid/Pillar.h"
#include "host/pillargrid/SegmentGrid2.h"
#include "host/grid3d/DefGrid3.h"
#include "host/util/FlowBoundaryType.h"

class Angle;
class CompactNormals;
class MyRegGrid3;
class RegValGrid2;
class RegZoneGrids;
class SortPosGrid2;
class Surface;

class PillarGrid2 : public SegmentGrid2 {
    DECLARE_DYNAMIC(PillarGrid2)
    CELLORIA_IDENTITY(PillarGrid2, SegmentGrid2)
public:
    // A zone: layers firstLayer .. firstLayer + noLayers - 1.
    struct Zone {
        int32_t firstLayer = 0;
        int32_t noLayers = 0;
        KidTag tag;
    };

    static shared::Ptr<PillarGrid2> create();
    // A deep copy when the object is a PillarGrid2, else an empty handle.
    static shared::Ptr<PillarGrid2> duplicate(const Shared* object);
    Shared* duplicate() const override;

    // ---- building ----
    // Makes an empty grid of the given cell counts: undefined pillars and elevations, every cell active,
    // one zone (tag 0) over all layers, segment 0 in every column, no faults. False (and an empty grid)
    // for negative counts, more cells than an int32 holds or more pillars than an int32 holds. Allocation
    // failure throws CMemoryException*: the grid is left as it was when its arrays cannot be allocated,
    // else empty.
    bool initialize(const Index3& cellCounts);
    // False for a node outside the grid.
    bool setPillar(const Index2& node, const Vertex3& top, const Vertex3& bottom);
    // The eight corner elevations of a cell in corner order. False for a cell outside the grid.
    bool setCellCorners(const Index3& cell, const double (&z)[Cell3::NO_CORNERS]);
    bool setCellActive(const Index3& cell, bool active);
    // Zones must be consecutive from layer 0 and cover every layer, each with at least one layer; other
    // lists are refused (false) and the zones are kept.
    bool setZones(const std::vector<Zone>& zones);
    // Adds a fault tag to the pillar at a node (once per tag). False outside the grid or for an undefined tag.
    bool addFaultAt(const Index2& node, KidTag fault);
    // Builds the sort grid (columns by their boxes and map positions, the mean x, y of each column's pillar
    // end points); false when no column has geometry.
    bool createSortGrid();
    // Builds the regular (simbox) grid: the map lattice from the mid-points of the pillars along the first
    // row and column, level n (from the bottom) at the mean elevation of node layer nk - n. False when a
    // corner pillar or a whole node layer is undefined.
    bool createRegularGrid();
    // The regular zone grids (RegZoneGrids.h) for a zone index per layer; null when the vector lacks a
    // layer or the grid has no cell with volume. Computed on each call; safe from several threads.
    std::shared_ptr<const RegZoneGrids> createRegularZoneGrids(const IntVector& zoneOfLayer) const;
    // Every geometry or activity edit drops the sort grid, the regular grid and the cached boxes; a sort grid so
    // dropped is built again when it is next asked for (getSortGrid, the searches).

    // saveMemory drops the sort grid, the regular grid and the cached boxes; rebuild makes again the two
    // grids that saveMemory dropped.
    bool saveMemory() override;
    bool rebuild() override;

    // ---- sizes ----
    const Grid3& getGrid3() const { return grid3_; }
    Index3 getCell3Size() const { return grid3_.getCell3Size(); }
    Index3 getNode3Size() const { return grid3_.getNode3Size(); }
    int getNoCellsK() const { return grid3_.getNoCellsK(); }
    int getNoCells3() const { return grid3_.getNoCells(); }
    bool isCellInside3(const Index3& cell) const { return grid3_.isCellInside(cell); }
    using DefGrid2::getCellIndex;
    // Linear index; -1 outside.
    int getCellIndex(const Index3& cell) const { return grid3_.getCellIndex(cell); }

    // ---- cells ----
    bool isCellActive(const Index3& cell) const { return defCells_->isCellDefAt(cell); }
    // The simulation-grid interface's active-cell test, by linear index; false outside.
    virtual bool simIsCellActive(int cellIndex) const;
    // The column mask (DefGrid2 base: isCellDefAt, isCellInsideDef) defines the columns that have at
    // least one active cell.

    // The eight corner points of a cell in corner order. False (points undefined) outside the grid or
    // when a pillar or an elevation of the cell is undefined.
    bool findVerticesInCellAt(const Index3& cell, Vertex3 (&corners)[Cell3::NO_CORNERS]) const;
    // The cell as a Cell3 with its decomposition flag. False as findVerticesInCellAt, and also for an
    // inactive cell when activeOnly is set.
    bool findCell3(const Index3& cell, Cell3& result, bool activeOnly) const;
    // The decomposition flag findCell3 gives: set when i + j + k is even.
    static bool getDecompositionFlag(const Index3& cell);
    // Mean of the corner points; undefined when findVerticesInCellAt fails.
    Vertex3 getCellCenter(const Index3& cell) const;
    // The centre of the part of a column from the top of layer k0 to the bottom of layer k1 (both included;
    // reversed layers are swapped): the mean of the four top corner points of cell k0 and the four bottom
    // corner points of cell k1. Undefined for a column or layer outside the grid and where either cell has
    // an undefined pillar or elevation (findVerticesInCellAt). With k1 = UNDEF_INT the centre of the top face
    // of cell k0, with k0 = UNDEF_INT that of the base face of cell k1.
    Vertex3 getCellCenter(const Index2& column, int k0, int k1) const;
    // The z (elevation) of getCellCenter; UNDEF_DOUBLE when that is undefined. The flag is accepted and
    // does not change the result.
    double getCellCenterDepth(const Index3& cell, bool flag) const;
    // The box of a cell's eight corner points. `corners`, when given, are taken as those points (a caller
    // that holds them already); otherwise they are read from the grid. Undefined outside the grid or when
    // a corner is undefined.
    Window3 getCellLimit(const Index3& cell, const Vertex3 (*corners)[Cell3::NO_CORNERS] = nullptr) const;
    // The centre elevation of the part of the cell above level z: the mean of the eight corner elevations,
    // each raised to z. The centre when the cell lies wholly above z; UNDEF_DOUBLE when no corner lies
    // above z (wholly below), z is undefined or the cell has no geometry. The flag is accepted and unused.
    double getCellCenterDepthAbove(const Index3& cell, double z, bool flag) const;
    // The cell's thickness measured with x and y multiplied by xyFactor and z by zFactor, divided by
    // heightFactor (to-metre factors turn it into the height unit): HEIGHT_ALONG_Z the mean vertical
    // length of the four pillar edges, HEIGHT_ALONG_PILLAR their mean length, HEIGHT_ALONG_NORMAL the
    // volume over the mean area of the top and bottom faces. UNDEF_DOUBLE without geometry, for a face
    // without area or a factor that is not positive. The flag is accepted and unused.
    double getCellHeight(const Index3& cell, bool flag, geoEnums::HeightAlong along, double xyFactor, double zFactor,
                         double heightFactor) const;
    // Deviations from a right angle (radians, signed) of the corner angles of the cell's two faces parallel
    // to a cell plane (PLANE_IJ: bottom then top face; PLANE_IK: j- then j+; PLANE_JK: i- then i+), z
    // multiplied by zFactor: pair[0] for the first face, pair[1] for the second, each the smallest (Min),
    // mean (Avg) or largest (Max) of the face's four corner deviations. 0 in a box cell. False, both
    // UNDEF_DOUBLE, without geometry or with an edge of no length.
    bool getMinAngleDeviation(const Index3& cell, compass::CellPlane plane, double (&pair)[2], double zFactor) const;
    bool getAvgAngleDeviation(const Index3& cell, compass::CellPlane plane, double (&pair)[2], double zFactor) const;
    bool getMaxAngleDeviation(const Index3& cell, compass::CellPlane plane, double (&pair)[2], double zFactor) const;
    // The stack of layers k0 .. k1 - 1 of a column: z[c] is the elevation of corner c + 4 of cell k0 (the
    // stack's top) and z[c + 4] that of corner c of cell k1 - 1 (its bottom), c = 0..3. False when the
    // column or the layers (0 <= k0 < k1 <= nk) lie outside the grid, when an elevation is undefined,
    // when the stack has no volume (rule above), or, with activeOnly set, when a cell of the stack is
    // inactive. z is filled whenever the column and layers are inside the grid.
    bool hasCellVolume(const Index2& column, int k0, int k1, double (&z)[Cell3::NO_CORNERS], bool activeOnly) const;
    // The cell's volume times factor (a unit conversion; 1 for the grid's own unit); 0 when the cell
    // holds no rock (Cell3::holdsRock). Active or not.
    double getCellVolume(const Index3& cell, double factor) const;
    // The twelve face triangles of a cell, each with its normal pointing out of the cell: 0..1 the top
    // face, 2..3 the bottom face, then two per side in compass::CellSide order (j-, j+, i+, i-); triangles
    // 2m and 2m + 1 are the halves of one face. False as findVerticesInCellAt.
    bool findRightHandTriangles(const Index3& cell, Triangle3 (&triangles)[12]) const;

    // The mask of active cells, and the mask of active cells with volume (the volume grid: inactive cells and
    // cells that hold no rock, Cell3::holdsRock, never count). Both have the grid's cell counts and a bit array,
    // belong to the grid, follow its edits and stay the same objects for its lifetime; never null. A caller
    // that must keep one beyond the grid takes a reference (shared::Ptr<const DefGrid3>).
    const DefGrid3* getDefCellGrid() const { return defCells_.get(); }
    const DefGrid3* getVolumeGrid() const { return volumeCells_.get(); }

    // ---- pillars ----
    // Null for a node outside the grid.
    const Pillar* getPillarAt(const Index2& node) const;
    // Elevation of corner c (0..7) of a cell; UNDEF_DOUBLE outside the grid.
    double getCornerZ(const Index3& cell, int corner) const;

    // ---- boxes ----
    // Box of every defined corner point of the grid; undefined when there is none.
    Window3 getLimit() const override;
    // Box of the defined corner points of a column's cells (only its active cells with activeOnly);
    // undefined outside the grid or without such points.
    Window3 getLimitForCell(const Index2& column, bool activeOnly) const;

    // ---- search structures (null until created) ----
    // The sort grid; after an edit dropped it, built again from the new geometry (safe from several threads). Null
    // until created, after saveMemory until rebuild, and when it cannot be built (no column with geometry, or no
    // memory).
    const SortPosGrid2* getSortGrid() const {
        if (sortGridStale_.load(std::memory_order_acquire)) rebuildStaleSortGrid();
        return sortGrid_.get();
    }
    const MyRegGrid3* getRegularGrid() const { return regularGrid_.get(); }

    // ---- searches and measures of the upscaling (need the sort grid: without it the searches find nothing) ----
    // Layers [top, base) clamped to the grid, active cells only. The list is replaced by linear cell indices
    // in increasing order; the result says whether any was found. A target with an undefined corner finds
    // nothing. A cell's plan outline: the mid-points of its four pillar edges in the map plane.
    // Cells whose centre (corner mean) lies in plan in or on the target's plan outline.
    bool findCellsInsideXY(const Cell3& target, IntVector& cells, int top, int base) const;
    // Cells whose plan outline overlaps the target's with positive area (for a target narrower than a column).
    bool findCellsInsideNewXY(const Cell3& target, IntVector& cells, int top, int base) const;
    // centresOnly: cells whose centre lies in one of the target's five tetrahedra, faces included. Otherwise
    // cells sharing more than 1e-9 of the smaller cell's volume with it (Cell3::getIntersectionVolume), so
    // that a neighbour touching a face does not count.
    bool findCellsIntersecting(const Cell3& target, IntVector& cells, bool centresOnly, int top, int base) const;
    // The cell sharing the largest volume (as above) in layers top .. last, last included; ties (equal to
    // 1e-9) go to the lowest index. The three flags are accepted and unused. False, cell undefined, when
    // no cell shares volume.
    bool findCellIntersecting(Index3& cell, const Cell3& target, bool, bool, bool, int top, int last) const;
    // The cell holding a point (one of its five tetrahedra, faces included; on a shared face the lowest
    // index); inactive cells count only when activeOnly is clear. False, cell undefined, outside every cell.
    bool findCell3(const Vertex3& point, Index3& cell, bool activeOnly) const;
    // The active cell (inactive ones too when activeOnly is clear) in layers first .. last (both included,
    // clamped to the grid) that holds the target's centre (Cell3::getCenter), chosen as findCell3 by point
    // does. `start` is a hint only: the answer never depends on it. False, found undefined, when no cell
    // holds the centre or the target is undefined.
    bool findCell3(Index3& found, const Cell3& target, const Index3& start, bool activeOnly, int first, int last) const;
    // Replaces `cells` by the active cells of layers [top, base) that share more than 1e-9 of the smaller
    // cell's volume with the target and are reached from `start` by face steps that sameSideOfBoundaries (type)
    // admits, between such cells and through cells of no volume (Cell3::hasNoVolume, active or not) whose centre
    // lies inside the target, which are not kept; each kept cell maps its linear index to itself. The two flags
    // are accepted and unused. False, nothing kept, when start lies outside those layers, or neither shares volume
    // (active) nor is such a cell of no volume, or no cell is kept.
    bool findCellsIntersectingContinuousVolume(const Cell3& target, const Index3& start, std::map<int, int>& cells,
                                               geoEnums::FlowBoundaryType type, bool, bool, int top, int base) const;
    // The column whose plan outline (the x-y of its four pillars' mid-points) holds a point, edges included; on
    // a shared edge the lowest index. Host choice: every column counts, active or not. False, column
    // undefined, outside every column.
    bool findCell2(const Vertex2& point, Index2& column) const;
    // The active cell in [top, base) holding a point: first looked for in the column of `cell` when that is
    // defined, then everywhere. `cell` and `geometry` receive it (undefined when none). The frame (the I, J
    // and K steps of the grid) is only a hint and not needed here.
    bool findDownScaleCell(const Vertex3 (&frame)[3], int top, int base, const Vertex3& point, Index3& cell,
                           Cell3& geometry) const;
    // Mean length of the I edges, of the J edges and mean vertical thickness of the cells with volume;
    // undefined without such a cell.
    Vertex3 getAverageXYZInc() const;
    // Mean plan (x-y) lengths of the I and of the J edges of the defined columns (those holding an active
    // cell), measured between the mid-points of the column's pillars: the grid's horizontal increments.
    // Undefined without a defined column whose four pillars are defined.
    Vertex2 getAverageXYInc() const;
    // Mean vertical thickness (the mean of the four pillar edges' elevation differences) of the cells with
    // volume in layers k0 .. k1 - 1, the range clamped to the grid. Undefined without such a cell.
    double calculateAverageZinc(int k0, int k1) const;
    // The I direction in plan (summed over neighbouring pillars) as a mathematical angle, so that the
    // Vertex3 made from it is the unit I direction; undefined without two defined neighbouring pillars.
    Angle getTrendAngle() const;
    // Whether a cell and its neighbour across a face lie on one side of the grid's boundaries of a type:
    // false at the grid edge, for FLOW_BOUNDARY_FAULTS and FLOW_BOUNDARY_FAULTS_AND_SEGMENTS also across a
    // face whose corner points differ between the two cells or are undefined, and for the latter also
    // across a face between columns of different segments (getSegmentAt). The two ints are accepted and unused.
    bool sameSideOfBoundaries(const Index3& cell, compass::CellSide side, geoEnums::FlowBoundaryType type, int,
                              int) const;

    // ---- faults and connections of the whole-grid calculators ----
    // Whether the column's lateral face toward `direction` (a compass::CellSide 0..3) lies on a fault: both
    // pillars of that face (column corners 3 and 0, 2 and 1, 3 and 2, 0 and 1 for directions 0..3) carry a
    // fault tag. False outside the grid and for another direction.
    bool hasCellFaultInDirection(const Index2& column, int direction) const;
    // The calculators' name of isCellActive.
    bool isCell3Def(const Index3& cell) const { return isCellActive(cell); }
    // Replaces `neighbours` by the face neighbours of a cell inside the grid, in compass::CellSide order;
    // without crossFaults only those that sameSideOfBoundaries of type FLOW_BOUNDARY_FAULTS admits. Active
    // or not. The last flag is the host's and changes nothing here. Nothing for a cell outside the grid.
    void findConnectedCells(const Index3& cell, std::vector<Index3>& neighbours, bool crossFaults, bool) const;

    // ---- zones ----
    int getNoZones() const { return static_cast<int>(zones_.size()); }
    // Zone n; an empty zone with the undefined tag for n outside the list.
    Zone getZone(int n) const;
    // The zone holding layer k; -1 outside the layers.
    int getZoneOfLayer(int k) const;
    // The zone number of every layer (entry k).
    IntVector findZonation() const;

    // ---- horizons (PillarGrid2Horizons.cpp) ----
    // Horizon h is node layer h (0 .. nk): the top corners of layer h and the base corners of layer h - 1.
    bool isHorizonIndex(int horizon) const;
    // The box of the horizon's corner points; undefined for an index outside 0 .. nk, and its lower corner
    // undefined when a corner point of the horizon is undefined.
    Window3 getLimitForHorizon(int horizon) const;
    // Moves the horizon by a field: every corner point's z grows by the field's value (RegValGrid2::interpolate)
    // at the corner's (x, y), unchanged where the field is undefined. Only vertical moves (HEIGHT_ALONG_Z); the
    // direction flag, the normals and the reference horizon are accepted and unused. False, nothing changed,
    // for a null field, another HeightAlong or an index outside 0 .. nk.
    bool calculateHorizonAt(int horizon, bool upwards, const RegValGrid2* field, geoEnums::HeightAlong along,
                            const std::vector<Vertex3>* normals, const std::vector<Vertex3>* referenceNormals,
                            int referenceHorizon);
    // The horizon's corner points, or new elevations for them, in one fixed order (columns i fastest, then j;
    // per column the corners 0..3, each as the top of layer h, then the base of layer h - 1, where they exist).
    bool findHorizonPoints(int horizon, std::vector<Vertex3>& points) const;
    bool setHorizonCorners(int horizon, const std::vector<double>& z);
    Vertex3 getHorizonPointAt(const Index3& cell, int corner, int columnCorner) const;

    // ---- horizons: node layers 0 .. nk along the pillars (PillarGrid2HorizonMoves.cpp) ----
    // Horizon h of a column corner is node layer h (Pillar::getZ): the top of layer h, and for h = nk the
    // bottom of layer nk - 1. UNDEF_DOUBLE outside the grid.
    double getHorizonZ(const Index2& column, int columnCorner, int h) const;
    // Writes horizon h of one column corner: the top corner of cell h and the bottom corner of cell h - 1
    // (those that exist). False, nothing changed, outside the grid. Drops the derived grids like every edit.
    bool setHorizonZ(const Index2& column, int columnCorner, int h, double z);
    // Moves horizon h vertically by a thickness, up (towards larger z) when `upwards`, else down: the value,
    // or with a surface the surface at each corner's (x, y) on its pillar. Corners whose elevation or
    // thickness is undefined keep their elevation. The segment tag, the thickness direction, the normals
    // and the last int are accepted and unused (the moves are vertical). False for h outside 0 .. nk, or
    // without a surface and with an undefined value; true otherwise.
    bool calculateHorizonAt(int h, bool upwards, double value, const Surface* surface, KidTag segment,
                            geoEnums::HeightAlong along, const CompactNormals* topNormals,
                            const CompactNormals* baseNormals, int flag);
    // Copies horizon `from` onto horizon `to` in every column corner. False, nothing changed, when either
    // lies outside 0 .. nk.
    bool assignHorizonFromTo(int from, int to);
    // The host's repair of diagonal cells along the edges at horizon h; here it changes nothing and
    // answers false.
    bool repairDiagonalCellsInEdgesAt(int h);

protected:
    PillarGrid2();
    PillarGrid2(const PillarGrid2& other);
    ~PillarGrid2() override;

private:
    struct Boxes {
        Window3 limit;
        std::vector<Window3> columns;
        std::vector<Window3> activeColumns;
    };

    size_t zIndex(const Index3& cell, int corner) const {
        return static_cast<size_t>(grid3_.getCellIndex(cell)) * Cell3::NO_CORNERS + static_cast<size_t>(corner);
    }
    void linkPillars();
    void dropDerived();
    // Builds the sort grid into sortGrid_; false when no column has geometry. Callers hold sortGridLock_ or may not
    // overlap any other call.
    bool buildSortGrid() const;
    void rebuildStaleSortGrid() const;
    void updateVolumeAt(const Index3& cell);
    const Boxes& getBoxes() const;

    Grid3 grid3_;
    std::vector<Pillar> pillars_;
    std::vector<double> z_;
    shared::Ptr<DefGrid3> defCells_;
    shared::Ptr<DefGrid3> volumeCells_;
    IntVector activeInColumn_;
    std::vector<Zone> zones_;

    // Built lazily after an edit (sortGridStale_ set), under sortGridLock_.
    mutable std::unique_ptr<SortPosGrid2> sortGrid_;
    mutable std::mutex sortGridLock_;
    mutable std::atomic<bool> sortGridStale_{false};
    std::unique_ptr<MyRegGrid3> regularGrid_;
    bool sortGridDropped_ = false;
    bool regularGridDropped_ = false;

    mutable std::mutex boxesLock_;
    mutable std::atomic<bool> boxesValid_{false};
    mutable Boxes boxes_;
};

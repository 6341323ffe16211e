#pragma once
// PressureSolverPsk: the local single-phase pressure solver of flow-based permeability upscaling. For one coarse
// cell it lays a small Cartesian grid over the coarse cell's fine cells and a skin around them (addCells),
// imposes a unit pressure drop along one axis, solves the steady pressure equation (solveForPressure) and sums
// the pressure terms and weighted velocities over the coarse cell. The derived solvers turn three such solves
// into a diagonal or a full permeability tensor.
//
// Lengths are in the grid's XY unit (Z is converted). Local cell (i, j, k) has the index (nj·k + j)·ni + i; layer
// k = 0 is the top one and local z is 0 at its top, falling downward. Undefined fine values (3.4028235e38 or
// non-finite) are filled from their neighbours before a solve. A layer thinner than MIN_LAYER_THICKNESS_RATIO
// times the window's largest extent takes that thickness (a guard against dividing by nothing that keeps the
// layers' relative thicknesses in any length unit).
//
// Cells of no volume (Cell3::hasNoVolume of the fine cell) hold no rock and are no part of the flow grid: they get
// no equation and enter no sum; along K the cells above and below a run of them connect directly, along I and J
// a face to one is sealed. A layer's one thickness is the mean over its cells with volume (a layer of cells of no
// volume only is given thickness 0), so that a bed thinning to nothing keeps the volume of its cells.
//
// Storage: the pressure system is sparse (at most seven entries a row) and solved iteratively (conjugate
// gradients for finite differences, BiCGSTAB for harmonic averaging), with a direct solve when the iteration
// cap is reached. About BYTES_PER_LOCAL_CELL bytes per local cell; a local grid whose estimate, with the bytes of the
// fine cells' volumes the solve looks at itself (those of its window, when it reads no run's record), exceeds the
// byte limit (or whose storage cannot be allocated) sets the out-of-memory flag and fails the solve. A run's record
// is counted once, where the run makes it (CellsWithoutVolume::forRun), not in each solve that reads it.
//
// Failures are returned as false, never thrown. Each solver owns all of its work storage: distinct solvers may
// run on distinct threads at once; one solver is not thread-safe.
#include "celloria/Export.h"
#include "host/base/SharedPtr.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Vertex3.h"
#include "host/math/Matrix3x3.h"
#include "host/math/Units.h"
#include "host/util/Bools.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CellsWithoutVolume;
class FlowSimUpscalingStyle;
class PillarGrid2;
class Property;
class PropertyUpscalingStyle;
class ScaleUpPropStyle;

// The flow settings one solve reads, taken from the held settings at the start of every finder call.
struct CELLORIA_API FlowSolveSettings {
    // 0 harmonic averaging, 1 finite differences; 2 to 5 the directional averages of calcPermeabilityAverage (the
    // diagonal solver only); others fail the solve.
    int simulationAlgorithm = 1;
    int boundaryType = 2;  // 0 sealed sides, 1 linear pressure on all sides, 2 top and bottom sealed
    Index3 extraSkin{0, 0, 0};
    Index3 minSkin{0, 0, 0};
    bool allowSkinOutsideZoneMapping = false;
    bool velocityAverageAllCells = false;
    int resultCoordinates = 0;  // 0 IJK, otherwise XYZ
    double powerExpon = 1.0;    // exponent of the power means of types 4 and 5
    double minimumValue = 0.0;  // values at or below it end the averages of types 2 to 5

    static FlowSolveSettings from(const FlowSimUpscalingStyle& style);
    // The tensor settings of a grid-to-grid scale-up: solution and boundary type as they are; the skin sizes as
    // minSkin (skin type 0) or extraSkin (skin type 1) when useSkin is set; IJK results when ijkResult is set;
    // the power exponent and the minimum value.
    static FlowSolveSettings from(const ScaleUpPropStyle& style);
};

class CELLORIA_API PressureSolverPsk {
public:
    enum Direction : int { I = 0, J = 1, K = 2 };
    using CellMap = std::map<int, int>;

    // Estimated work storage per local cell (sparse matrix, vectors, preconditioner); the benchmark measures about
    // 430 to 460 bytes for the iterative solves of 10³ and 20³ local cells.
    static constexpr int64_t BYTES_PER_LOCAL_CELL = 600;
    static constexpr int64_t DEFAULT_BYTE_LIMIT = int64_t(1) << 30;
    static constexpr int DEFAULT_ITERATION_CAP = 2000;
    static constexpr double MIN_LAYER_THICKNESS_RATIO = 1e-6;

    PressureSolverPsk();
    PressureSolverPsk(const PressureSolverPsk& other);
    PressureSolverPsk& operator=(const PressureSolverPsk&) = delete;
    virtual ~PressureSolverPsk();

    // Three solves and the tensor in the local I, J, K frame. The cells' mapped values are linear fine-grid cell
    // indices. False when the settings hold no flow settings, or on any failed grid build or solve.
    virtual bool findPermeabilities(const PillarGrid2* grid, const CellMap& cells, const Property* permI,
                                    const Property* permJ, const Property* permK, const Property* weight1,
                                    const Property* weight2, int zoneTop, int zoneBase, unitsKit::DepthUnit xyUnit,
                                    unitsKit::DepthUnit zUnit, numeric::Matrix3x3& result, float coarseWeight1,
                                    float coarseWeight2) = 0;
    virtual bool useCrossTerms() const = 0;
    // findPermeabilities, then the result turned to X, Y, Z when the settings ask for it.
    virtual bool findRotatedPermeabilities(const PillarGrid2* grid, const CellMap& cells, const Property* permI,
                                           const Property* permJ, const Property* permK, const Property* weight1,
                                           const Property* weight2, int zoneTop, int zoneBase,
                                           unitsKit::DepthUnit xyUnit, unitsKit::DepthUnit zUnit,
                                           numeric::Matrix3x3& result, float coarseWeight1, float coarseWeight2) = 0;
    // A copy of the same kind, with its own work storage.
    virtual PressureSolverPsk* clone() const = 0;

    // Keeps the settings and, when their algorithm settings are flow-based, those as the flow settings (null
    // otherwise; then the finders fail). Null is accepted and clears both. Drops scale-up settings.
    void setStyle(const PropertyUpscalingStyle* style);
    // Keeps grid-to-grid scale-up settings instead (FlowSolveSettings::from); getStyle then gives null. Null is
    // accepted and leaves the solver without settings.
    void setStyle(const ScaleUpPropStyle* style);
    const PropertyUpscalingStyle* getStyle() const { return style_.get(); }
    const ScaleUpPropStyle* getScaleUpStyle() const { return scaleUpStyle_.get(); }
    // Whether the finders have settings to read: flow settings or scale-up settings.
    bool hasSettings() const { return flowStyle_ || scaleUpStyle_; }
    bool ranOutOfMemory() const { return outOfMemory_; }

    // The settings of the solve steps; the finders refill them from the held settings.
    void setSolveSettings(const FlowSolveSettings& settings) { solve_ = settings; }
    const FlowSolveSettings& getSolveSettings() const { return solve_; }
    // The limit of the bytes one solve may rely on: its work storage and the fine cells' volumes it looks at itself;
    // also the limit a run's record of the cells without volume must stay below.
    void setByteLimit(int64_t bytes) { byteLimit_ = bytes; }
    int64_t getByteLimit() const { return byteLimit_; }
    // The run's whole record of the fine grid's cells without volume, or null: the caller owns it for its run and
    // hands it in; finder calls on its grid read it (its bytes were counted when the run made it), calls on another
    // grid look at the fine cells of their windows themselves, once per call. Only a whole record is taken: one
    // filled as cells are asked for would answer "has volume" for cells not asked yet. It must outlive the finder
    // calls that follow (null it before it goes). A copy (clone) starts without one: the caller hands each solver
    // of its run the record itself, and a solver copied during a run holds nothing of it afterwards.
    void setCellsWithoutVolume(const CellsWithoutVolume* cells) { runNoVolume_.cells = cells; }
    void setIterationCap(int iterations) { iterationCap_ = iterations; }

    // ---- solve steps, per flow axis d ----
    // Builds the local grid and its values. False: missing grid or property, no cells, a cell outside the fine
    // grid, no positive I or J spacing, no vertical extent, a layer without any node pair, no cell with all five
    // values defined, no given cell with volume, or storage that cannot be had (out-of-memory flag set).
    bool addCells(const PillarGrid2* grid, const CellMap& cells, const Property* permI, const Property* permJ,
                  const Property* permK, const Property* weight1, const Property* weight2, int zoneTop, int zoneBase,
                  int d, unitsKit::DepthUnit xyUnit, unitsKit::DepthUnit zUnit) {
        forgetFineVolumes();
        return addFinderCells(grid, cells, permI, permJ, permK, weight1, weight2, zoneTop, zoneBase, d, xyUnit, zUnit);
    }
    // Assembles and solves the pressure system. False: empty grid, an algorithm value other than 0 and 1, storage
    // over the byte limit or not to be had (out-of-memory flag set), a failed solve or a non-finite pressure.
    bool solveForPressure(int d);
    // The pressure-term sum and the weighted velocity sum for flow axis d and component a; always true.
    bool findAvgVelocityAndUpscaledCellPressInt(double* pressureSum, double* velocitySum, int d, int a) const;
    // Prints the pressures of the last solve through ms::print: "Next case. Pressure dir: " and d, then per layer
    // "k = " and k and one line per row j with the pressures of i = 0 .. ni - 1, each followed by a blank.
    void printPressures(int d) const;

    // One entry of the assembled system: row, column, value.
    struct MatrixEntry {
        int row;
        int column;
        double value;
    };
    // The rows of the pressure system of flow axis d as assembled (before any scaling), and its load.
    bool assembleSystem(int d, std::vector<MatrixEntry>& entries, std::vector<double>& load) const;

    // ---- queries on the local grid ----
    Index3 getLocalCellCounts() const { return Index3(ni_, nj_, nk_); }
    int getDof(const Index3& c) const { return (nj_ * c.k + c.j) * ni_ + c.i; }
    int getNoDof() const { return ni_ * nj_ * nk_; }
    Index3 getNextCell(const Index3& c, int a, bool high) const;
    bool isBoundaryIndex(const Index3& c, int a, bool high) const;
    double getDelta(int a, int k) const;
    double getNeighbourDelta(int a, int k, bool outside, bool high) const;
    double getCellSideArea(int a, int k) const;
    double getBoundaryZCenter(int k) const;
    Vertex3 getCellCenter(const Index3& c) const;
    Vertex3 getBoundaryCoordinate(const Index3& c, int a, bool high) const;
    static double getBoundaryPressure(const Vertex3& point, int d);
    double getAvgPerm(double k1, double k2, int a, int k, bool ownOnly, bool high) const;
    double getCellSidePressure(const Index3& c, int a, bool high, int d, int q) const;
    double getFlowVelocity(const Index3& c, int a, int d, int q) const;
    double getVelocityPressureIntegral(const Index3& c, int d, int a, int q) const;
    bool useCellInVelocityAvg(int q) const { return solve_.velocityAverageAllCells || inside_.get(q); }
    // Whether local cell q holds rock (its fine cell has volume).
    bool hasVolume(int q) const { return !anyNoVolume_ || !noVolume_.get(q); }
    // The cell beyond the face of c on the given side of axis a in the flow grid, written to n.
    enum class FaceNeighbour { inner, outer, sealed };
    //   inner: a cell with volume: the next one, or along K the first with volume past cells without it;
    //   outer: none before the edge of the local grid (open or sealed by isOpenBoundary);
    //   sealed: along I or J a cell without volume, whose faces have no area.
    FaceNeighbour getFaceNeighbour(const Index3& c, int a, bool high, Index3& n) const {
        if (isBoundaryIndex(c, a, high)) return FaceNeighbour::outer;
        n = getNextCell(c, a, high);
        return anyNoVolume_ ? getFaceNeighbourPastNoVolume(a, high, n) : FaceNeighbour::inner;
    }
    // Whether the face of axis a (outside the local grid) is open for flow axis d.
    bool isOpenBoundary(int a, int d) const;

    double getDx() const { return dx_; }
    double getDy() const { return dy_; }
    const std::vector<double>& getLayerThicknesses() const { return dz_; }
    const std::vector<float>& getPerm(int a) const { return a == 1 ? permJ_ : a == 2 ? permK_ : permI_; }
    const std::vector<float>& getFirstWeights() const { return weight1_; }
    const std::vector<float>& getSecondWeights() const { return weight2_; }
    const std::vector<double>& getPressure() const { return pressure_; }
    bool isInside(int q) const { return inside_.get(q); }
    bool areWeightsAbsent() const { return weightsAbsent_; }
    Index3 getWindowLower() const { return windowLower_; }
    Index3 getWindowUpper() const { return windowUpper_; }
    Vertex3 getIAxis() const { return iAxis_; }
    Vertex3 getJAxis() const { return jAxis_; }
    Vertex3 getKAxis() const { return kAxis_; }
    // Overwrites the local axes (the rotations of the derived solvers read them).
    void setAxes(const Vertex3& i, const Vertex3& j, const Vertex3& k) {
        iAxis_ = i;
        jAxis_ = j;
        kAxis_ = k;
    }

    // The directional average along d of the local grid's permeability along d (after addCells (d)) for solution
    // types 2 (arithmetic over each cross-section, then harmonic), 3 (harmonic along each line, then arithmetic),
    // 4 (arithmetic, then power mean) and 5 (power mean, then arithmetic), with the exponent and minimum of the
    // solve settings. An exponent of 0 gives the geometric mean (the power mean's limit). 0 for other types and
    // where a value at or below the minimum ends the average.
    double calcPermeabilityAverage(int d) const;

    // Fills undefined values of one per-cell vector in place: within each layer from the layer's defined values,
    // then over the whole vector from the last defined value before (or the first one).
    void setUndefinedProperties(std::vector<float>& values) const;

protected:
    // Refills the solve settings from the held settings and restarts the skin sequence; false without them.
    // Forgets the fine cells' volumes found in an earlier call.
    bool beginFinderCall();
    // addCells for the finders: the fine cells' volumes found since the finder call began are kept, as the three
    // windows of one coarse cell share most of their cells.
    bool addFinderCells(const PillarGrid2* grid, const CellMap& cells, const Property* permI, const Property* permJ,
                        const Property* permK, const Property* weight1, const Property* weight2, int zoneTop,
                        int zoneBase, int d, unitsKit::DepthUnit xyUnit, unitsKit::DepthUnit zUnit);
    // Makes the volumes looked at in this finder call cover the fine cells lo .. hi of the grid.
    void coverFineVolumes(const Index3& lo, const Index3& hi);
    // Whether a covered fine cell has no volume (isCellWithoutVolume), looked at once per finder call.
    bool isFineCellWithoutVolume(const PillarGrid2* grid, const Index3& cell);
    void forgetFineVolumes() { fineVolumes_.state = {}; }
    // The bytes of the fine cells' volumes the current solve reads.
    int64_t fineVolumeBytes() const;
    // getFaceNeighbour where cells of no volume exist, from n, the next cell on that side.
    FaceNeighbour getFaceNeighbourPastNoVolume(int a, bool high, Index3& n) const;

    bool findCellIndexLimit(const PillarGrid2* grid, const CellMap& cells, int zoneTop, int zoneBase, int d);
    void addSkinZone(int zoneTop, int zoneBase, const Index3& fineCounts, int d);
    bool forceMinimumNoCellsAllDirections();
    // getNeighbourDelta and getAvgPerm towards an inner neighbour in layer kn (k ± 1, or past cells of no volume).
    double getNeighbourDeltaTo(int a, int k, int kn) const;
    double getAvgPermTo(double k1, double k2, int a, int k, int kn) const;
    // Finite differences: half the distance from a cell of layer k to its face neighbour of that kind (next), or
    // a quarter of the cell where there is none.
    double getFaceDelta(FaceNeighbour kind, const Index3& next, int a, int k, bool high) const;
    bool makeOrthonormalAxes();

    int ni_ = 0, nj_ = 0, nk_ = 0;
    Bools inside_;
    double dx_ = 0.0, dy_ = 0.0;
    std::vector<double> dz_;
    std::vector<float> weight1_, weight2_;
    std::vector<float> permI_, permJ_, permK_;
    std::vector<double> pressure_;
    Vertex3 iAxis_ = Vertex3::unitX(), jAxis_ = Vertex3::unitY(), kAxis_ = Vertex3::unitZ();
    Index3 windowLower_{0, 0, 0}, windowUpper_{0, 0, 0};
    Index3 boxMin_{0, 0, 0}, boxMax_{0, 0, 0};
    std::vector<double> load_;
    bool weightsAbsent_ = false;
    bool outOfMemory_ = false;
    shared::Ptr<const PropertyUpscalingStyle> style_;
    shared::Ptr<const FlowSimUpscalingStyle> flowStyle_;
    shared::Ptr<const ScaleUpPropStyle> scaleUpStyle_;
    // The local cells whose fine cells have no volume; only read when any has none.
    Bools noVolume_;
    bool anyNoVolume_ = false;
    // The fine cells' volumes looked at in this finder call, over the inclusive box lo .. hi of the grid's cells:
    // 0 not yet, 1 with volume, 2 without.
    struct FineVolumes {
        Index3 lo{0, 0, 0}, hi{-1, -1, -1};
        std::vector<int8_t> state;
    } fineVolumes_;
    // A caller's record as a solver holds it: a copy of the solver takes neither.
    struct HeldRecord {
        const CellsWithoutVolume* cells = nullptr;
        HeldRecord() = default;
        HeldRecord(const HeldRecord&) {}
        HeldRecord& operator=(const HeldRecord&) = delete;
    };
    // The run's record (the caller's), and the one the current finder call reads (null: its grid is another).
    HeldRecord runNoVolume_;
    HeldRecord callNoVolume_;
    FlowSolveSettings solve_;
    int skinCounter_ = 0;
    int64_t byteLimit_ = DEFAULT_BYTE_LIMIT;
    int iterationCap_ = DEFAULT_ITERATION_CAP;
};

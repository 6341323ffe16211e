#pragma once
// One well-conditioned channel: its drawn parameters (world lengths, degrees) and the geometry derived from
// them in cells and layers. The channel is a fairway field F over the grid's columns: a column lies in the
// channel where F less the trend plane lies strictly between -1 and 1 (0 the axis). Points and nodes are in
// the grid's index space (x = i, y = j, one unit per cell); z carries a value or UNDEF_DOUBLE. Every double
// starts undefined, the counters at 0. Copied member by member. Not thread-safe: the conditioning simulation
// uses process-wide state (the ignore switches of the debug-file checks, the current directory).
//
// Host choices: the field grid has one node per pillar over (0, 0)-(ni, nj), spacing 1, so the external
// simulation (origin 0, step 1) conditions each control point at the node it is written into; the post-load
// step is RegValGrid2::postProcess(1, true, false); statsLib's uniform draw is rnd::getUniformDouble. The
// host's variogram record has no sill: the field's variance comes from the output distribution (standard
// deviation fairwayStd).
#include "celloria/Export.h"
#include "host/geometry/Angle.h"
#include "host/geometry/Index2.h"
#include "host/geometry/Vertex2.h"
#include "host/geometry/Vertex3.h"
#include "host/math/Undef.h"
#include "host/util/Vectors.h"

#include <vector>

class FaciesBodyStyle;
class FaciesHelper;
class FaciesStatus;
class Interpolate3Style;
class PillarGrid2;
class Points3;
class RegValGrid2;
class RegValGrid3;

namespace fluvial {

class CELLORIA_API AdaptiveChannel {
public:
    AdaptiveChannel() = default;

    // ---- small ordinary kriging routines (no object needed) ----
    // Covariance of two points under an anisotropic model: rangeA lies along the azimuth `angle` (radians,
    // clockwise from the y axis), rangeB across it. type 0 Gaussian exp(-4 r^2), 1 spherical (0 at r >= 1),
    // any other 1. Equal points give 1.
    static double getVar(double rangeA, double rangeB, double angle, double x0, double y0, double x1, double y1,
                         int type);
    // The (n + 1) x (n + 1) ordinary kriging matrix of data points 0 .. n - 1 (covariances, then the row and
    // column of ones and 0 in the corner). Always 0.
    static int buildKrigA(double rangeA, double rangeB, double angle, int n, const double* x, const double* y,
                          double** matrix, int type);
    // The right-hand side for the target at index n of x and y: covariances to the data points, then 1.
    // Always 0.
    static int buildKrigB(double rangeA, double rangeB, double angle, int n, const double* x, const double* y,
                          double* rhs, int type);
    // Solves matrix x w = rhs in place (matrix n x n) by Gauss-Jordan elimination with full pivoting (on equal
    // magnitudes the later element in row-major order is the pivot). 0 when solved (rhs holds the solution),
    // -1 when a column would be pivoted twice, -2 for a zero (or not a number) pivot; the contents are then
    // partly eliminated.
    static int gaussJ(double** matrix, int n, double* rhs);
    // The right-hand-side operations of one gaussJ elimination (row swaps, pivot scalings and eliminations),
    // so that further right-hand sides of the same matrix are solved by replaying them: bit for bit the
    // result gaussJ gives, in n^2 instead of n^3 operations.
    struct GaussJRecord {
        int n = 0;
        int result = -2;  // gaussJ's answer for the matrix
        std::vector<int> pivotRows, pivotColumns;
        std::vector<double> pivotInverses, factors;  // factors: n per pass
    };
    // Eliminates the matrix in place as gaussJ does and records the operations.
    static GaussJRecord recordGaussJ(double** matrix, int n);
    // Solves rhs (n entries) in place by the recorded operations; the record's result, rhs left alone unless 0.
    static int replayGaussJ(const GaussJRecord& record, double* rhs);
    // Sum of weights[i] x values[i] over i < n.
    static double getEstim(int n, const double* weights, const double* values);
    // sqrt(max(0, 1 - sum of weights[i] x covariances[i])) over i < n.
    static double getStdv(int n, const double* weights, const double* covariances);

    // ---- parameters and geometry ----
    // Draws the parameters from the style's distributions; false (fields drawn so far changed) when one is
    // undefined or out of range (width, thickness, wave length, sinuosity and used levee sizes must be > 0,
    // the amplitude >= 0).
    bool initialize(const FaciesBodyStyle* style, const FaciesHelper& helper, const PillarGrid2* grid);
    // The cell-unit fields, ranges, fairway deviation and plane slope from the parameters.
    void initInternals(const FaciesHelper& helper);
    // The trend plane from centre, channelAngle and planeSlope.
    void initCoefficients();
    // The signed distance across the channel direction (cells).
    double getProjection(const Vertex3& point) const;
    // The trend plane at the point, x and y truncated toward zero.
    double modPlaneVal(const Vertex3& point) const;
    bool setCenterFromProj(double p, int z);
    // Places the centre so that the channel's reach covers (in wells) or avoids (outside wells) the points.
    // Always true.
    bool setCenterFromControl(const FaciesHelper& helper, const Points3* points, int z, bool inWells,
                              double targetFraction);
    // Projections of the points with a defined z: false, all three UNDEF_DOUBLE, without one.
    bool getProjectedRange(const Points3* points, double& min, double& max, double& range) const;
    // Principal direction (radians, an azimuth from the y axis) and extents of the points with a defined z.
    bool pointSetGeom(const Points3* points, double& direction, double& lengthAlong, double& lengthAcross) const;

    // ---- fairway and Gaussian values ----
    static double fairwayToGauss(double value);
    static double gaussToFairway(double value);
    bool fairwayToGauss(Points3* points) const;
    // Every node of the grid's columns becomes gaussToFairway(scale x value); false without a field.
    bool gaussToFairway(double scale, RegValGrid2* field) const;

    // ---- biasing towards a probability trend ----
    // Inverse transfer through the table T sampled from lo to hi; UNDEF_DOUBLE for fewer than 2 entries or
    // lo >= hi, the value itself at or beyond the ends.
    static double bias(double value, const std::vector<float>& table, float lo, float hi);
    static double antiBias(double value, const std::vector<float>& table, float lo, float hi);
    // Grid and point forms (the bias grid's columns as tables); false without a bias grid.
    bool bias(RegValGrid2* field, const RegValGrid2* biasGrid, double centreRow, double amplitudeCellsArg) const;
    bool antiBias(Points3* points, const RegValGrid2* biasGrid, double centreRow, double amplitudeCellsArg) const;
    // The bias-grid node of a column, clamped into the bias grid; always true.
    bool getFairCell(const RegValGrid2* biasGrid, Vertex2 column, Index2* out) const;
    // The column of a bias-grid node; false outside the grid.
    bool getGridCell(const RegValGrid2* biasGrid, Index2 node, Index2* out) const;

    // ---- simulation ----
    // Fills the style with the Gaussian simulation settings of this channel; seed moves on. Always true.
    bool calculateAdaptive(int& seed, Interpolate3Style* style) const;
    // Writes the channel (and levee) of the simulated field into the facies. Always true; a call that changes
    // no cell reports messageChannelOutside.
    bool assignAdaptive(const FaciesHelper& helper, FaciesStatus& status, const RegValGrid2* field,
                        const RegValGrid2* leveeField, FloatVector& ages, const RegValGrid3* ageGrid, float ageValue,
                        float leveeDrift, float leveeScale);

    // A permutation of 0 .. n - 1 fixed by the seed, from a private generator (nothing else's draws change it).
    static void ranSeq(int seed, int n, int* order);
    // A normal draw outside (lo, hi).
    static double getRandomExclusiveNormal(double mean, double std, double lo, double hi);
    // Draws the undefined z of the points in process, each outside the values that would place the channel at
    // its column; false (points unchanged) when none is undefined or a kriging system is singular.
    bool assignBySgsim(const FaciesHelper& helper, FaciesStatus& status, int& seed, Interpolate3Style* style,
                       Points3* points);
    // Simulates the field by the external sgsim program conditioned to the points (unconditioned for null).
    // False, reason in the message log and the status's modelling error set, on any failure.
    bool executeAdaptive(const FaciesHelper& helper, FaciesStatus& status, int& seed, Interpolate3Style* style,
                         const Points3* points, RegValGrid2* field);
    // The same for the levee field; the style's X and Y ranges are divided by (drift + 0.01), drift clamped
    // at 0. False at once without levees.
    bool executeAdaptiveLevee(const FaciesHelper& helper, FaciesStatus& status, int& seed, Interpolate3Style* style,
                              const Points3* points, float drift, RegValGrid2* field);

    double direction = UNDEF_DOUBLE;  // main flow direction, degrees relative to the grid
    double amplitude = UNDEF_DOUBLE;
    double waveLength = UNDEF_DOUBLE;
    double sinuosity = UNDEF_DOUBLE;
    double width = UNDEF_DOUBLE;
    double thickness = UNDEF_DOUBLE;
    double leveeWidth = UNDEF_DOUBLE;
    double leveeThickness = UNDEF_DOUBLE;
    double amplitudeCells = UNDEF_DOUBLE;
    double waveLengthCells = UNDEF_DOUBLE;
    double halfWidthCells = UNDEF_DOUBLE;
    double thicknessLayers = UNDEF_DOUBLE;
    double leveeWidthCells = UNDEF_DOUBLE;
    double leveeThicknessLayers = UNDEF_DOUBLE;
    int assignCount = 0;
    Vertex3 cellSize;
    Angle gridRotation = Angle::undef();
    double rangeAlong = UNDEF_DOUBLE;
    double rangeAcross = UNDEF_DOUBLE;
    double fairwayStd = UNDEF_DOUBLE;
    double fairwayVariance = UNDEF_DOUBLE;
    Vertex3 centre;  // x, y in cells, z the channel's age or start layer
    Angle channelAngle;
    double planeSlope = UNDEF_DOUBLE;
    double planeA = UNDEF_DOUBLE;
    double planeB = UNDEF_DOUBLE;
    double planeC = UNDEF_DOUBLE;
    int age = 0;
    const PillarGrid2* grid = nullptr;  // not owned

private:
    bool singleSgsim(int n, double* x, double* y, double* z, double undefined, double rangeA, double rangeB,
                     double angle) const;
    // 2 x leveeWidth / (0.5 x width) + 1 with levees, 1 without.
    double helperLeveeFactor() const;
    static int eliminate(double** matrix, int n, double* rhs, GaussJRecord* record);
};

}  // namespace fluvial

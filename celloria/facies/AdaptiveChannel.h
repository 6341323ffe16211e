#pragma once
// One well-conditioned channel: its drawn parameters (world lengths, degrees) and the geometry derived from
// them in cells and layers. Built here with its data and construction only: every double starts undefined
// (UNDEF_DOUBLE), the counters at 0. Copied member by member. Not thread-safe.
#include "celloria/Export.h"
#include "host/geometry/Angle.h"
#include "host/geometry/Vertex3.h"
#include "host/math/Undef.h"

#include <vector>

class PillarGrid2;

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
    static int eliminate(double** matrix, int n, double* rhs, GaussJRecord* record);
};

}  // namespace fluvial

#pragma once
// One well-conditioned channel: its drawn parameters (world lengths, degrees) and the geometry derived from
// them in cells and layers. Built here with its data and construction only: every double starts undefined
// (UNDEF_DOUBLE), the counters at 0. Copied member by member. Not thread-safe.
#include "celloria/Export.h"
#include "host/geometry/Angle.h"
#include "host/geometry/Vertex3.h"
#include "host/math/Undef.h"

class PillarGrid2;

namespace fluvial {

class CELLORIA_API AdaptiveChannel {
public:
    AdaptiveChannel() = default;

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
};

}  // namespace fluvial

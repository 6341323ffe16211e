#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Surface.h"

double PillarGrid2::getHorizonZ(const Index2& column, int columnCorner, int h) const {
    const int nk = getNoCellsK();
    if (h < 0 || h > nk || nk == 0 || columnCorner < 0 || columnCorner > 3) return UNDEF_DOUBLE;
    return h < nk ? getCornerZ(Index3(column.i, column.j, h), columnCorner + 4)
                  : getCornerZ(Index3(column.i, column.j, nk - 1), columnCorner);
}

bool PillarGrid2::setHorizonZ(const Index2& column, int columnCorner, int h, double z) {
    const int nk = getNoCellsK();
    if (h < 0 || h > nk || nk == 0 || columnCorner < 0 || columnCorner > 3) return false;
    if (!isCellInside3(Index3(column.i, column.j, 0))) return false;
    if (h < nk) {
        const Index3 cell(column.i, column.j, h);
        z_[zIndex(cell, columnCorner + 4)] = z;
        updateVolumeAt(cell);
    }
    if (h > 0) {
        const Index3 cell(column.i, column.j, h - 1);
        z_[zIndex(cell, columnCorner)] = z;
        updateVolumeAt(cell);
    }
    dropDerived();
    return true;
}

bool PillarGrid2::calculateHorizonAt(int h, bool upwards, double value, const Surface* surface, KidTag,
                                     geoEnums::HeightAlong, const CompactNormals*, const CompactNormals*, int) {
    const int nk = getNoCellsK();
    if (h < 0 || h > nk || nk == 0) return false;
    if (!surface && !isDef(value)) return false;
    // Column corner c lies on the pillar at node (i + dI[c], j + dJ[c]).
    static constexpr int dI[4] = {0, 0, 1, 1};
    static constexpr int dJ[4] = {0, 1, 1, 0};
    const Index2 cells = getCell2Size();
    for (int j = 0; j < cells.j; ++j)
        for (int i = 0; i < cells.i; ++i)
            for (int c = 0; c < 4; ++c) {
                const Index2 column(i, j);
                const double z = getHorizonZ(column, c, h);
                if (!isDef(z)) continue;
                double thickness = value;
                if (surface) {
                    const Pillar* pillar = getPillarAt(Index2(i + dI[c], j + dJ[c]));
                    const Vertex3 point = pillar ? pillar->getVertex3(z) : Vertex3();
                    thickness = surface->interpolate(Vertex2(point.x, point.y), nullptr, nullptr);
                }
                if (!isDef(thickness)) continue;
                setHorizonZ(column, c, h, upwards ? z + thickness : z - thickness);
            }
    return true;
}

bool PillarGrid2::assignHorizonFromTo(int from, int to) {
    const int nk = getNoCellsK();
    if (from < 0 || from > nk || to < 0 || to > nk || nk == 0) return false;
    if (from == to) return true;
    const Index2 cells = getCell2Size();
    for (int j = 0; j < cells.j; ++j)
        for (int i = 0; i < cells.i; ++i)
            for (int c = 0; c < 4; ++c) setHorizonZ(Index2(i, j), c, to, getHorizonZ(Index2(i, j), c, from));
    return true;
}

bool PillarGrid2::repairDiagonalCellsInEdgesAt(int) { return false; }

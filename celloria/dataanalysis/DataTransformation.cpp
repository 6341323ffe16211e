/*
 * Implements the part every transformation step shares: the name, colour and active flag, their
 * comparison and archive record. It also holds the two factories that build a step kind from a
 * factory index or a class identifier. Two static functions turn a grid cell, or a log sample
 * inside it, into a point in the coordinate systems a step asks for. They share helpers in the
 * unnamed namespace: a horizon lookup in an ascending list of node layers, the summed horizon
 * elevation at a column, and regular-grid node and layer positions. Any failure along the way
 * gives the undefined point.
 */
#include "celloria/dataanalysis/DataTransformation.h"

#include "host/util/AssignChanged.h"
#include "celloria/dataanalysis/DTAlongVector.h"
#include "celloria/dataanalysis/DTCoxBox.h"
#include "celloria/dataanalysis/DTInputTruncation.h"
#include "celloria/dataanalysis/DTLogarithmic.h"
#include "celloria/dataanalysis/DTNormalScore.h"
#include "celloria/dataanalysis/DTOutputTruncation.h"
#include "celloria/dataanalysis/DTProperty.h"
#include "celloria/dataanalysis/DTScaleShift.h"
#include "celloria/dataanalysis/DTSurface.h"
#include "celloria/properties/CellValues.h"
#include "host/grid2d/Grid2.h"
#include "host/grid3d/MyRegGrid3.h"
#include "host/pillargrid/PillarGrid2.h"

#include <algorithm>
#include <climits>

CELLORIA_IDENTITY_ID(DataTransformation, "DataTransformation")

DataTransformation::DataTransformation() : base_{CString("Undefined name"), Color::getNext()} {}

DataTransformation::DataTransformation(const DataTransformation& other) : Storable(other), base_(other.base_) {}

// copyFrom is virtual and this is not a constructor, so a kind's override of copyFrom runs here.
DataTransformation& DataTransformation::operator=(const DataTransformation& other) {
    copyFrom(other);
    return *this;
}

void DataTransformation::copyFrom(const DataTransformation& other) { base_ = other.base_; }

// The index order is the factory order and differs from the order of the identifier checks below.
// For example, 7 gives DTScaleShift, while 9 or -1 gives an empty handle.
shared::Ptr<DataTransformation> DataTransformation::create(int index) {
    switch (index) {
    case 0: return DTInputTruncation::create();
    case 1: return DTOutputTruncation::create();
    case 2: return DTLogarithmic::create();
    case 3: return DTCoxBox::create();
    case 4: return DTAlongVector::create();
    case 5: return DTSurface::create();
    case 6: return DTProperty::create();
    case 7: return DTScaleShift::create();
    case 8: return DTNormalScore::create();
    default: return {};
    }
}

shared::Ptr<DataTransformation> DataTransformation::create(const char* classId) {
    // Compares pointers, not text, so an equal string held at another address matches no kind.
    if (classId == DTInputTruncation::ID) return DTInputTruncation::create();
    if (classId == DTOutputTruncation::ID) return DTOutputTruncation::create();
    if (classId == DTScaleShift::ID) return DTScaleShift::create();
    if (classId == DTLogarithmic::ID) return DTLogarithmic::create();
    if (classId == DTCoxBox::ID) return DTCoxBox::create();
    if (classId == DTNormalScore::ID) return DTNormalScore::create();
    if (classId == DTSurface::ID) return DTSurface::create();
    if (classId == DTProperty::ID) return DTProperty::create();
    if (classId == DTAlongVector::ID) return DTAlongVector::create();
    return {};
}

shared::Ptr<DataTransformation> DataTransformation::duplicate(const Shared* object) {
    return shared::duplicateAs<DataTransformation>(object);
}

bool DataTransformation::setName(const CString& name) { return assignChanged(base_.name, name); }
bool DataTransformation::setColor(const Color& color) { return assignChanged(base_.color, color); }
bool DataTransformation::isActive(bool active) { return assignChanged(base_.active, active); }

bool DataTransformation::isBaseEqualTo(const DataTransformation& other, Comparison mode) const {
    BaseSettings compared = base_;
    // Overwriting the copy's colour with the other's makes the colours compare equal, so outside
    // COMPARE_ALL only the name and the active flag decide.
    if (mode != COMPARE_ALL) compared.color = other.base_.color;  // colours count only in full comparisons
    return compared == other.base_;
}

bool DataTransformation::isEqualTo(const DataTransformation& other, Comparison mode) const {
    return isBaseEqualTo(other, mode);
}

// By default the spread passes through unchanged, and the value is not used.
float DataTransformation::backTransformDeltaAt(float delta, float) const { return delta; }

void DataTransformation::Serialize(CArchive& ar) {
    // The record is the version, then the Storable part, then name, colour and active flag.
    // Loading reads them in the same order.
    Storable::serializeVersion(ar, 0);
    Storable::Serialize(ar);
    if (ar.IsStoring())
        ar << base_.name << base_.color << base_.active;
    else
        ar >> base_.name >> base_.color >> base_.active;
}

namespace {

// The first index of the ascending list whose entry is at or after `value`; INT_MAX when there is none.
int findIndexAtOrAfter(const IntVector& list, int value) {
    // lower_bound needs the list ascending. For example, {0, 5, 10} with 6 gives 2, and with 11
    // gives INT_MAX.
    const auto at = std::lower_bound(list.begin(), list.end(), value);
    return at == list.end() ? INT_MAX : static_cast<int>(at - list.begin());
}

// The node layer of the zone horizon a z system measures from: for FROM_TOP the last horizon at or above
// the cell, for FROM_BASE the first one below it. -1 when the cell lies outside the horizons.
int findHorizonLayer(DataTransformation::CooSystem z, int k, const IntVector& horizonLayers) {
    // The cell spans node layers k and k+1, so the search is for the first horizon layer at least
    // k+1. With horizons {0, 5, 10} and k 6, i is 2: FROM_TOP gives layer 5 and FROM_BASE gives
    // layer 10. With k 10 nothing is found and the result is -1.
    const int i = findIndexAtOrAfter(horizonLayers, k + 1);
    // i of 0 means k+1 is at or before the first horizon, so no horizon lies above the cell. For
    // example, {2, 5} with k 0 gives -1.
    if (i == INT_MAX || i <= 0 || i >= static_cast<int>(horizonLayers.size())) return -1;
    if (z == DataTransformation::FROM_TOP) {
        const int h = horizonLayers[static_cast<size_t>(i - 1)];
        return h < k + 1 ? h : -1;
    }
    const int h = horizonLayers[static_cast<size_t>(i)];
    return h >= k + 1 ? h : -1;
}

// The sum of the four elevations of node layer h around a column, each as the column sees it on its
// pillar; UNDEF_DOUBLE when a pillar or an elevation is missing.
double sumHorizonAtColumn(const PillarGrid2& grid, const Index2& column, int h) {
    double sum = 0.0;
    for (int c = 0; c < 4; ++c) {
        // Grid2::getNode gives the column's corner node c, and the same c is passed to getZ, so
        // each pillar is read as seen from this column.
        const Pillar* pillar = grid.getPillarAt(Grid2::getNode(column, c));
        if (!pillar) return UNDEF_DOUBLE;
        const double z = pillar->getZ(h, c);
        if (!isDef(z)) return UNDEF_DOUBLE;
        sum += z;
    }
    // Returns a sum, not a mean: callers divide it by four, or double it to weigh it against the
    // eight-corner sum.
    return sum;
}

// The top and bottom node points of a cell in the regular grid; false without one.
bool findRegularNodes(const PillarGrid2& grid, const Index3& cell, Vertex3& top, Vertex3& bottom) {
    const MyRegGrid3* regular = grid.getRegularGrid();
    if (!regular) return false;
    top = regular->getNodePosition(regular->getFromBottomNode(cell));
    // The second node is one step further in i, j and k, which is the opposite corner of the cell.
    // Both nodes come from getFromBottomNode.
    bottom = regular->getNodePosition(regular->getFromBottomNode(Index3(cell.i + 1, cell.j + 1, cell.k + 1)));
    return isAllDef(top) && isAllDef(bottom);
}

// The mean elevation of the cell's layer in the regular grid; UNDEF_DOUBLE without one.
double findRegularMidZ(const PillarGrid2& grid, const Index3& cell) {
    const MyRegGrid3* regular = grid.getRegularGrid();
    if (!regular) return UNDEF_DOUBLE;
    // Layers are indexed from the other end of the regular grid. For example, 11 node layers and
    // cell k 0 give d 11 and the mean of getZ(10) and getZ(9).
    const int d = regular->getNode3Size().k - cell.k;
    const double z = 0.5 * (regular->getZ(d - 1) + regular->getZ(d - 2));
    return isDef(z) ? z : UNDEF_DOUBLE;
}

bool isGridCell(const PillarGrid2* grid, const Index3& cell) { return grid && grid->isCellInside3(cell); }

}  // namespace

Vertex3 DataTransformation::findCellCenter(const PillarGrid2* grid, CooSystem xy, CooSystem z, const Index3& cell,
                                           const IntVector& horizonLayers, bool flag) {
    if (!isGridCell(grid, cell)) return Vertex3::undef();
    const Index2 column(cell.i, cell.j);
    double corners[Cell3::NO_CORNERS];
    bool haveCorners = false;
    // Once hasCellVolume succeeds it is not called again in this call. The eight values it fills
    // serve both as pillar positions for getVertex3 and, summed, as eight times the cell's z.
    const auto findCorners = [&] {
        if (!haveCorners) haveCorners = grid->hasCellVolume(column, cell.k, cell.k + 1, corners, flag);
        return haveCorners;
    };
    const auto sumCorners = [&] {
        double sum = 0.0;
        for (double c : corners) sum += c;
        return sum;
    };

    // xy part, as eight times the wanted x and y.
    double x8 = 0.0, y8 = 0.0;
    if (xy == WORLD) {
        if (!findCorners()) return Vertex3::undef();
        Vertex3 sum(0.0, 0.0, 0.0);
        for (int c = 0; c < 4; ++c) {
            const Pillar* pillar = grid->getPillarAt(Grid2::getNode(column, c));
            if (!pillar) return Vertex3::undef();
            const Vertex3 below = pillar->getVertex3(corners[c]);
            const Vertex3 above = pillar->getVertex3(corners[c + 4]);
            if (!isAllDef(below) || !isAllDef(above)) return Vertex3::undef();
            sum += below;
            sum += above;
        }
        // With both systems world, the sum of the eight corner points already gives the whole
        // centre.
        if (z == WORLD) return sum * 0.125;
        x8 = sum.x;
        y8 = sum.y;
    } else if (xy == SIMBOX) {
        Vertex3 top, bottom;
        if (!findRegularNodes(*grid, cell, top, bottom)) return Vertex3::undef();
        if (z == SIMBOX) return (top + bottom) * 0.5;
        // Four times top plus bottom is eight times their midpoint, which matches the scale of the
        // world branch.
        x8 = (top.x + bottom.x) * 4.0;
        y8 = (top.y + bottom.y) * 4.0;
    } else {
        return Vertex3::undef();
    }

    // z part, as eight times the wanted z.
    double z8 = UNDEF_DOUBLE;
    switch (z) {
    case WORLD:
        if (!findCorners()) return Vertex3::undef();
        z8 = sumCorners();
        break;
    case SIMBOX: {
        const double mid = findRegularMidZ(*grid, cell);
        if (!isDef(mid)) return Vertex3::undef();
        z8 = 8.0 * mid;
        break;
    }
    case FROM_TOP:
    case FROM_BASE: {
        const int h = findHorizonLayer(z, cell.k, horizonLayers);
        if (h < 0 || !findCorners()) return Vertex3::undef();
        const double s4 = sumHorizonAtColumn(*grid, column, h);
        if (!isDef(s4)) return Vertex3::undef();
        // 2·s4 is eight times the mean horizon elevation, so FROM_TOP yields eight times (horizon
        // mean minus cell mean). For example, horizon 100 at all four corners (s4 400) and corners
        // at 90 give 800 − 720 = 80, which is 10 after scaling.
        z8 = z == FROM_TOP ? 2.0 * s4 - sumCorners() : sumCorners() - 2.0 * s4;
        break;
    }
    // A z system outside 0..3 ends here. An xy of FROM_TOP or FROM_BASE has already ended in the
    // xy branch above.
    default: return Vertex3::undef();
    }
    return Vertex3(x8, y8, z8) * 0.125;
}

Vertex3 DataTransformation::findLogPoint(const PillarGrid2* grid, CooSystem xy, CooSystem z, const Index3& cell,
                                         const IntVector& horizonLayers, const Vertex3& point) {
    if (!isGridCell(grid, cell)) return Vertex3::undef();
    const Index2 column(cell.i, cell.j);
    Vertex3 result = Vertex3::undef();
    // In world xy the sample's own x and y are kept, and no volume test is made.
    if (xy == WORLD) {
        result.x = point.x;
        result.y = point.y;
    } else if (xy == SIMBOX) {
        Vertex3 top, bottom;
        if (!findRegularNodes(*grid, cell, top, bottom)) return Vertex3::undef();
        const Vertex3 mid = (top + bottom) * 0.5;
        // With both systems simbox, the result is the regular cell's midpoint, whatever the
        // sample's position.
        if (z == SIMBOX) return mid;
        result.x = mid.x;
        result.y = mid.y;
    } else {
        return Vertex3::undef();
    }

    switch (z) {
    // Any undefined z becomes UNDEF_DOUBLE while x and y stay, so the result can be partly
    // defined.
    case WORLD: result.z = isDef(point.z) ? point.z : UNDEF_DOUBLE; break;
    case SIMBOX:
        result.z = findRegularMidZ(*grid, cell);
        if (!isDef(result.z)) return Vertex3::undef();
        break;
    case FROM_TOP:
    case FROM_BASE: {
        const int h = findHorizonLayer(z, cell.k, horizonLayers);
        if (h < 0) return Vertex3::undef();
        const double s4 = sumHorizonAtColumn(*grid, column, h);
        if (!isDef(s4)) return Vertex3::undef();
        // An undefined sample z leaves only z undefined. Otherwise, for example, s4 400 and z 90
        // give 100 − 90 = 10 for FROM_TOP.
        if (!isDef(point.z))
            result.z = UNDEF_DOUBLE;
        else
            result.z = z == FROM_TOP ? s4 / 4.0 - point.z : point.z - s4 / 4.0;
        break;
    }
    default: return Vertex3::undef();
    }
    return result;
}

#pragma once
// Point location and point sampling of a property on a corner-point grid: which cell holds a point, the
// property's value there (the cell's value, or a barycentric blend of the corner means), the nearest usable
// value for a point in no cell, and the values along a vertical line. A short-lived object built on the
// stack per request; grid and property are not owned. A cell is split into the six tetrahedra of
// Cell3::POINT_TETRAS and a point is in when its barycentric coordinates pass with a tolerance of 1e-5.
// Undefined results are UNDEF_DOUBLE. The columns are walked with the property's layer count: a cell outside
// the property reads as undefined and a layer outside the grid is not active. It also averages point data
// into the cells that hold them (findCells).
#include "celloria/Export.h"
#include "host/geometry/Compass.h"
#include "host/geometry/Index2.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Index3Vector.h"
#include "host/geometry/Vertex2.h"
#include "host/geometry/Vertex3.h"
#include "host/math/Averager.h"
#include "host/math/Undef.h"
#include "host/util/Vectors.h"

class PillarGrid2;
class VirtualProperty;
class Function2;
class LogInCells;
class Points3;

class CELLORIA_API PropertyCellIntepolator {
public:
    PropertyCellIntepolator(const PillarGrid2* grid, const VirtualProperty* property, bool interpolate);
    ~PropertyCellIntepolator() = default;

    // The value at p, or UNDEF_DOUBLE; tested (optional) receives every cell that was tested exactly.
    double interpolate(const Vertex3& p, BaseVector<Index3>* tested) const;
    // The value at p, or the nearest usable value.
    double interpolateClosest(const Vertex3& p) const;
    // The cell that contains p. With a property only active layers count (bisection, lower half first);
    // without one every layer is tried by increasing k.
    bool findCell(const Vertex3& p, Index3& cell) const;
    // Whether the cell contains p; the value there when asked (UNDEF_DOUBLE without a property).
    bool contains(const Index3& cell, const Vertex3& p, double* value, BaseVector<Index3>* tested) const;
    // Appends (z, value) for the zs (increasing) along the vertical line at xy to out; an undefined cell
    // gives 0. True when out holds a point afterwards; false, out untouched, without grid, property, out or zs.
    bool calculateTrace(const Vertex2& xy, const DoubleVector& zs, Function2* out) const;
    // Averages point data into cells: every point with an all-defined position (attribute `positions` gives
    // z, Points3::getVertex3At), a defined value (attribute `valueAttribute`) and a cell (findCell) joins
    // its cell. For each cell with a defined centre, in linear cell order, one record is appended to out:
    // the cell, the average of its points by `method` (weights 1), placed at the point nearest the cell
    // centre (the first of equally near ones). out is not emptied first. True when a record was appended;
    // false without points, out or grid.
    bool findCells(const Points3* points, int positions, int valueAttribute, const mathEnums::AverageMethod& method,
                   LogInCells* out) const;

private:
    friend struct PropertyCellIntepolatorTestAccess;

    // The corners of each face (compass::CellSide order), in the order their values are summed.
    static constexpr int FACE_CORNERS[compass::NO_CELL_SIDES][4] = {{3, 0, 7, 4}, {2, 1, 5, 6}, {3, 2, 6, 7},
                                                                    {1, 0, 4, 5}, {5, 4, 7, 6}, {1, 0, 2, 3}};

    // The mean of the corner values (calculateCornerValue) of the cell's four corners on a side; UNDEF_DOUBLE
    // for a side outside 0 .. 5, without grid or property, and when a corner value is undefined.
    double calculateFaceValue(const Index3& cell, compass::CellSide side) const;
    // The face mean with corner values from cornerValue (int corner) -> double.
    template <class CornerValue>
    static double faceValueOf(compass::CellSide side, CornerValue&& cornerValue) {
        if (side < 0 || side >= compass::NO_CELL_SIDES) return UNDEF_DOUBLE;
        const int* c = FACE_CORNERS[side];
        double v[4];
        for (int n = 0; n < 4; ++n)
            if (!::isDef(v[n] = cornerValue(c[n]))) return UNDEF_DOUBLE;  // the marker is no value to average
        return (v[0] + v[1] + v[2] + v[3]) * 0.25;
    }
    bool containsWithCorners(const Index3& cell, const Vertex3& p, const Vertex3* corners, double* value) const;
    bool containsStack(const Index2& ij, int k0, int k1, const Vertex3& p, double* value,
                       BaseVector<Index3>* tested) const;
    bool findCells(int max, int nk, const Index2& ij, const Vertex3& p, Index3Vector& cells, DoubleVector* values,
                   BaseVector<Index3>* tested) const;
    bool findCells(int max, const Index2& ij, const IntVector& activeLayers, const Vertex3& p, int lo, int hi,
                   Index3Vector& cells, DoubleVector* values, BaseVector<Index3>* tested) const;
    bool isActive(const Index3& cell) const;
    double cellValue(const Index3& cell) const;
    double calculateCornerValue(const Index3& cell, int corner, const Vertex3& q) const;
    void findCornerCellsByGeometry(const Vertex3& q, int count, Index3Vector& cells) const;

    bool interpolate_;
    const PillarGrid2* grid_;
    const VirtualProperty* property_;
};

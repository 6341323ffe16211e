#pragma once
// One piece of a polyline cut into the cells of a pillar grid (PolygonInCells): a continuous stretch of the
// polyline inside one cell.
//
// Sides are compass::CellSide codes (0 j-, 1 j+, 2 i+, 3 i-, 4 above, 5 below); NO_SIDE (6) with an
// undefined point stands for a polyline that starts (entry) or ends (exit) inside the cell. The first and
// last point are the first and the last polyline point past the entry and up to and including the exit
// (point 0 when the polyline starts in the cell); both are UNDEF_INT when no polyline point lies there.
// So the entry lies on the segment that ends at the first point, and the exit on the segment that starts at
// the last point. A new piece has visited and value-set false and the value UNDEF_FLOAT. A value type.
#include "host/geometry/Index3.h"
#include "host/geometry/Vertex3.h"

class PolygonInCell {
public:
    static constexpr int NO_SIDE = 6;

    PolygonInCell() = default;

    const Index3& getCell() const { return cell_; }
    void setCell(const Index3& cell) { cell_ = cell; }

    int getEntryFace() const { return entryFace_; }
    int getExitFace() const { return exitFace_; }
    void setEntryFace(int side) { entryFace_ = side; }
    void setExitFace(int side) { exitFace_ = side; }

    const Vertex3& getEntryPoint() const { return entryPoint_; }
    const Vertex3& getExitPoint() const { return exitPoint_; }
    void setEntryPoint(const Vertex3& point) { entryPoint_ = point; }
    void setExitPoint(const Vertex3& point) { exitPoint_ = point; }

    int getFirstPoint() const { return firstPoint_; }
    int getLastPoint() const { return lastPoint_; }
    void setFirstPoint(int point) { firstPoint_ = point; }
    void setLastPoint(int point) { lastPoint_ = point; }

    // Set by the cutter on pieces in active cells with volume.
    bool isTrace() const { return trace_; }
    void setTrace(bool trace) { trace_ = trace; }

    bool isVisited() const { return visited_; }
    void setVisited(bool visited) { visited_ = visited; }

    float getValue() const { return value_; }
    void setValue(float value) { value_ = value; }
    bool isValueSet() const { return valueSet_; }
    void setValueSet(bool set) { valueSet_ = set; }

private:
    Index3 cell_;
    int entryFace_ = NO_SIDE;
    int exitFace_ = NO_SIDE;
    Vertex3 entryPoint_;
    Vertex3 exitPoint_;
    int firstPoint_ = UNDEF_INT;
    int lastPoint_ = UNDEF_INT;
    bool trace_ = false;
    bool visited_ = false;
    float value_ = UNDEF_FLOAT;
    bool valueSet_ = false;
};

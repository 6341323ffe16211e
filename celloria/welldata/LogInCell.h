#pragma once
// LogInCell: the record of one pass of one well through one grid cell: the cell, the log samples inside
// it with their positions, the positions of the samples just before and just after the cell, and the one
// value of the cell (the upscaled log value or a sampled property value).
//
// Positions are stored compactly: sample 0 is the origin (a full Vertex3) and every other position is a
// RelativePoint, its offset from the origin in three floats. With n values there are n - 1 relative
// points (kept by the filling operations, restored for old and damaged archives).
//
// Undefined values: UNDEF_FLOAT for values and offsets (a relative point is defined when one of its
// components is), the undefined Vertex3 and Index3. No operation reports an error: missing inputs leave
// the record reset; getValueAt and setValueAt need an index in [0, n). Loading throws CArchiveException*
// for a record that does not fit the archive (before allocating) and sys::NewerVersionException* for a
// version newer than 2. A plain value type; one record belongs to one thread.
#include <vector>

#include "celloria/Export.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Vertex3.h"
#include "host/geometry/Window3.h"
#include "host/util/Vectors.h"
#include "host/wells/WellEnums.h"

class CArchive;
class WellLog;
class WellTrace3;

class CELLORIA_API LogInCell {
public:
    // Offset of a point from the record's origin.
    struct RelativePoint {
        float dx = UNDEF_FLOAT;
        float dy = UNDEF_FLOAT;
        float dz = UNDEF_FLOAT;

        // The undefined relative point (all three components UNDEF_FLOAT).
        static const RelativePoint& undef();
        // At least one component defined.
        bool isDef() const;
        friend bool operator==(const RelativePoint&, const RelativePoint&) = default;
    };

    LogInCell() = default;
    LogInCell(const LogInCell& other) = default;
    LogInCell& operator=(const LogInCell& other) = default;
    ~LogInCell() = default;

    Index3& getCell() { return cell_; }
    const Index3& getCell() const { return cell_; }
    // False when the cell was already this one.
    bool setCell(const Index3& cell);
    float getPropValue() const { return propValue_; }
    // False when the value is already this one.
    bool setPropValue(float value);
    Vertex3& getOrigin() { return origin_; }
    const Vertex3& getOrigin() const { return origin_; }
    // False when all three coordinates are already these.
    bool setOrigin(const Vertex3& origin);

    int getSize() const { return static_cast<int>(values_.size()); }
    const FloatVector& getValues() const { return values_; }
    float getValueAt(int i) const { return values_[static_cast<size_t>(i)]; }
    void setValueAt(int i, float value) { values_[static_cast<size_t>(i)] = value; }
    // The weight of a sample: always 1.
    double getVectAt(int) const { return 1.0; }

    // Position of sample i: -1 the point before the cell, n the point after it, 0 the origin, 1 .. n - 1
    // the relative points (with no values, 0 is the point after). Undefined for any other i.
    Vertex3 getVertexAt(int i) const;
    Vertex3 getVertexBefore() const { return absolute(pointBefore_); }
    Vertex3 getVertexAfter() const { return absolute(pointAfter_); }
    // The interval that sample i represents: from halfway to the sample before (or the sample itself when
    // either position is undefined) to halfway to the sample after.
    Vertex3 getIntervalStart(int i) const;
    Vertex3 getIntervalEnd(int i) const;

    // Smallest and largest defined value; UNDEF_FLOAT without one.
    float getMinValue() const;
    float getMaxValue() const;
    // Box of the sample positions (not the points before and after); undefined with an undefined origin.
    Window3 getLimit() const;

    // Makes the record one point sample at p with value v (the cell is not touched).
    void setPointValue(const Vertex3& p, float value);
    // Fills the record from a well log between two measured depths: the samples after mdIn up to and
    // including mdOut, their positions on the trace, and the samples just outside. Without samples inside,
    // the origin is the position at the middle depth, and a discrete log whose value holds between samples
    // gives its value there.
    void setLogValues(double mdIn, double mdOut, const WellLog* log, const WellTrace3* trace,
                      const wellEnums::DepthType& depthType);
    // Fills the record from the data of an old project: every sample at the centre.
    void setLogValuesOld(const Vertex3& centre, const FloatVector& values);
    // Keeps cell, origin and the points before and after; drops the samples and the value.
    void removeLogInfo();

    // Archive, version 2: int32 2; cell as three int32; prop value float; origin three float64; int32 m and
    // m relative points of three floats; int32 n and n floats (nothing when n < 1); the points before and
    // after, three floats each. Version 1 lacks the points before and after and stores n + 1 relative
    // points with them at both ends; version 0 stores the cell and the values (MFC compact count) only.
    void serialize(CArchive& ar);

private:
    RelativePoint getRelativePoint(const Vertex3& p) const;
    Vertex3 absolute(const RelativePoint& r) const;

    BaseVector<RelativePoint> relativePoints_;
    FloatVector values_;
    RelativePoint pointBefore_;
    RelativePoint pointAfter_;
    Index3 cell_;
    float propValue_ = UNDEF_FLOAT;
    Vertex3 origin_;
};

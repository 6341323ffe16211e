#pragma once
// An ordered set of points (x, y) in the plane. Points may be undefined (Vertex2 default). A point keeps no
// non-finite coordinate: the setters store one as UNDEF_DOUBLE, so that every point equals itself.
// Points record (`serializePoints`): int32 count, then per point x and y as two doubles. Loading a
// negative count, or one larger than the bytes left, throws CArchiveException* before allocating; a short
// archive throws endOfFile; a non-finite coordinate throws CArchiveException* (genericException); the points
// are replaced only after the whole record was read.
// Not thread-safe for writes; concurrent reads are safe.
#include "host/geometry/Vertex2.h"
#include "host/shapes/Oper.h"
#include "host/shapes/Shape.h"

#include <cmath>
#include <vector>

class Points2 : public Shape {
    DECLARE_DYNAMIC(Points2)
    CELLORIA_IDENTITY(Points2, Shape)
public:
    static shared::Ptr<Points2> create();

    int getNoPoints() const { return static_cast<int>(points_.size()); }
    // The point at `index`, which must lie in 0 .. getNoPoints() - 1.
    const Vertex2& getAt(int index) const { return points_[static_cast<size_t>(index)]; }
    void setAt(int index, const Vertex2& point) { points_[static_cast<size_t>(index)] = finite(point); }
    void add(const Vertex2& point) { points_.push_back(finite(point)); }
    void clear() { points_.clear(); }
    const std::vector<Vertex2>& getPoints() const { return points_; }

    // Every defined y becomes oper::getResult(constant, op, y) (y op constant); x is kept. A result that is
    // undefined (a division by 0) makes y undefined. True.
    bool calculateByConstant(oper::AriOp op, double constant);

    // The x-y box of the defined points (z undefined); undefined without a defined point.
    Window3 getLimit() const override;

    // The points record alone, both directions.
    virtual void serializePoints(CArchive& ar);
    // Full record: int32 version 0, the shape part, then the points record.
    void Serialize(CArchive& ar) override;

    Shared* duplicate() const override { return new Points2(*this); }
    using MemorySaver::duplicate;

    // Same points in the same order, compared exactly.
    bool operator==(const Points2& other) const { return points_ == other.points_; }
    bool operator!=(const Points2& other) const { return !(*this == other); }

protected:
    Points2() = default;
    // The point with each non-finite coordinate replaced by UNDEF_DOUBLE.
    static Vertex2 finite(const Vertex2& point) {
        return Vertex2(std::isfinite(point.x) ? point.x : UNDEF_DOUBLE,
                       std::isfinite(point.y) ? point.y : UNDEF_DOUBLE);
    }
    Points2(const Points2& other) = default;
    ~Points2() override = default;

    std::vector<Vertex2> points_;
};

#pragma once
// Base of the host's geometric shapes (point sets, functions, distributions, surfaces): a memory saver
// with a bounding box. Archive part: int32 version 0, then the memory-saver part. Not thread-safe for
// writes; concurrent reads are safe.
#include "host/base/MemorySaver.h"
#include "host/geometry/Window2.h"
#include "host/geometry/Window3.h"
#include "host/util/Vectors.h"

class HistogramDesc;

class Shape : public MemorySaver {
    DECLARE_DYNAMIC(Shape)
    CELLORIA_IDENTITY(Shape, MemorySaver)
public:
    Shape() = default;
    Shape(const Shape& other) : MemorySaver(other) {}

    // Smallest box holding the shape; the undefined box when the shape has no defined point. The base gives
    // getLimit3ByCalculation.
    virtual Window3 getLimit() const { return getLimit3ByCalculation(); }
    // The x-y part of getLimit.
    Window2 getLimit2() const {
        const Window3 box = getLimit();
        return Window2(Vertex2(box.lo.x, box.lo.y), Vertex2(box.hi.x, box.hi.y));
    }

    // Appends the shape's info rows: their names with labels, else their values. The base adds none.
    virtual void findInfo(StringVector& list, bool labels) const;
    // Adds the shape's values to a histogram the caller has initialised; false when it has none (the base).
    virtual bool findHistogram(HistogramDesc& desc) const;

    void Serialize(CArchive& ar) override;

protected:
    ~Shape() override = default;
    // The box computed from the shape's data; the base has no data and gives the undefined box.
    virtual Window3 getLimit3ByCalculation() const { return Window3::undef(); }
};

#pragma once
// Base of the host's geometric shapes (point sets, functions, distributions, surfaces): a memory saver
// with a bounding box. Archive part: int32 version 0, then the memory-saver part. Not thread-safe for
// writes; concurrent reads are safe.
#include "host/base/MemorySaver.h"
#include "host/geometry/Window3.h"

class Shape : public MemorySaver {
    DECLARE_DYNAMIC(Shape)
    CELLORIA_IDENTITY(Shape, MemorySaver)
public:
    Shape() = default;
    Shape(const Shape& other) : MemorySaver(other) {}

    // Smallest box holding the shape; the undefined box when the shape has no defined point.
    virtual Window3 getLimit() const { return Window3::undef(); }

    void Serialize(CArchive& ar) override;

protected:
    ~Shape() override = default;
};

#pragma once
// A plain list of triangles (e.g. a surface cut into triangles by PosGrid2::findTriangles) with a search
// structure over their map boxes, built on request. Shared and reference counted; not thread-safe for writes,
// concurrent reads are safe once the sort grid is built.
#include <memory>
#include <vector>

#include "host/base/Shared.h"
#include "host/base/SharedPtr.h"
#include "host/geometry/Triangle3.h"
#include "host/grid2d/SortPosGrid2.h"

class SimpleTriangles : public Shared {
    CELLORIA_IDENTITY(SimpleTriangles, Shared)
public:
    static shared::Ptr<SimpleTriangles> create() { return shared::Ptr<SimpleTriangles>(new SimpleTriangles()); }
    Shared* duplicate() const override { return new SimpleTriangles(*this); }

    int getSize() const { return static_cast<int>(triangles_.size()); }
    // Triangle n; the undefined triangle outside the list.
    Triangle3 getAt(int n) const { return n >= 0 && n < getSize() ? triangles_[static_cast<size_t>(n)] : Triangle3(); }
    // Appends a triangle and drops the sort grid.
    void add(const Triangle3& triangle) {
        triangles_.push_back(triangle);
        sortGrid_.reset();
    }
    // The search structure of the triangles' map boxes (item n = triangle n), built on the first call after a
    // change; null when there is no defined triangle.
    const SortPosGrid2* getSortGrid();

protected:
    SimpleTriangles() = default;
    SimpleTriangles(const SimpleTriangles& other) : Shared(other), triangles_(other.triangles_) {}
    ~SimpleTriangles() override = default;

private:
    std::vector<Triangle3> triangles_;
    std::shared_ptr<SortPosGrid2> sortGrid_;
};

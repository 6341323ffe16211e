#pragma once
// RegValGrid3: a value grid on a regular three-dimensional lattice of ni x nj x nk nodes, one double per node,
// node (i, j, k) at index (nj * k + j) * ni + i. The window and rotation place the lattice in space; code
// that uses the grid as a table reads and writes it by node index only. A new grid holds 3.4028235e38 (the
// undefined value) at every node.
//
// Shared and reference counted; create throws CMemoryException* when memory runs out. Reading a node outside
// the lattice gives UNDEF_DOUBLE, writing there does nothing. Not thread-safe for writes; const members may
// run concurrently.
#include "host/base/SharedPtr.h"
#include "host/geometry/Angle.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Window3.h"

#include <vector>

class RegValGrid3 : public Shared {
    CELLORIA_IDENTITY(RegValGrid3, Shared)
public:
    // A lattice of nodeCounts nodes over the window, turned by `rotation`; empty for fewer than 1 node along
    // an axis or a node count beyond INT32_MAX.
    static shared::Ptr<RegValGrid3> create(const Index3& nodeCounts, const Window3& window, const Angle& rotation);
    static shared::Ptr<RegValGrid3> duplicate(const Shared* object);
    Shared* duplicate() const override;

    Index3 getNodeCounts() const { return counts_; }
    const Window3& getWindow() const { return window_; }
    const Angle& getRotation() const { return rotation_; }
    bool isNodeInside(const Index3& node) const {
        return node.i >= 0 && node.j >= 0 && node.k >= 0 && node.i < counts_.i && node.j < counts_.j &&
               node.k < counts_.k;
    }
    double getValueAt(const Index3& node) const { return isNodeInside(node) ? values_[indexOf(node)] : UNDEF_DOUBLE; }
    void setValueAt(const Index3& node, double value) {
        if (isNodeInside(node)) values_[indexOf(node)] = value;
    }

protected:
    RegValGrid3() = default;
    RegValGrid3(const RegValGrid3& other) = default;
    ~RegValGrid3() override = default;

private:
    size_t indexOf(const Index3& node) const {
        return (static_cast<size_t>(counts_.j) * node.k + node.j) * counts_.i + node.i;
    }

    Index3 counts_{0, 0, 0};
    Window3 window_;
    Angle rotation_;
    std::vector<double> values_;
};

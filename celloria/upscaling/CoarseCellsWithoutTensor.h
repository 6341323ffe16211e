#pragma once
// CoarseCellsWithoutTensor: the coarse cells of a flow-based upscaling run that got no tensor of their own, those
// whose pressure solve failed and those that hold no active rock, in the order the run met them. After the run's
// hole filling, warn gives the user one warning that says how many of them the filling gave a value and how many it
// left undefined, naming the first of each. Not thread-safe; a run clears it as it begins or once it has warned.
#include "celloria/Export.h"
#include "host/geometry/Index3.h"

#include <functional>
#include <vector>

class CELLORIA_API CoarseCellsWithoutTensor {
public:
    void addFailed(const Index3& cell) { add(cell, failed_); }
    void addWithoutRock(const Index3& cell) { add(cell, withoutRock_); }
    int failedCount() const { return failed_; }
    int withoutRockCount() const { return withoutRock_; }
    void clear();

    // One ms::warning, nothing when there are no such cells: "Coarse cells without a tensor: 2 after a failed
    // pressure solve, 1 holding no active rock; 1 filled from their neighbours (the first is (0,0,0)), 2 left
    // undefined (the first is (1,0,0))." A kind of which there is none is not named, a count of 0 has no first.
    // hasValue tells whether the hole filling gave a cell a value.
    void warn(const std::function<bool(const Index3&)>& hasValue) const;

private:
    void add(const Index3& cell, int& count) {
        cells_.push_back(cell);
        ++count;
    }

    std::vector<Index3> cells_;
    int failed_ = 0, withoutRock_ = 0;
};

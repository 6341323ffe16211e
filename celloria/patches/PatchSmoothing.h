#pragma once
// The weighted offset sums of fault patch smoothing. For every point m, over all points i (m included) whose
// projected positions lie closer than `radius` (Euclidean, three coordinates), with weight
// w = (radius - distance) / radius: the result is sum(w · offset[i]) / sum(w), summed in ascending i.
// Both forms give bit-identical results: the neighbour grid only skips pairs that the all-pairs form finds
// too far apart. radius must be positive and finite. Pure functions; thread-safe.
#include "celloria/Export.h"
#include "host/geometry/Vertex3.h"

#include <vector>

namespace patchsmoothing {

// O(n²): every pair.
CELLORIA_API std::vector<double> smoothedOffsetsAllPairs(const std::vector<Vertex3>& projected,
                                                         const std::vector<double>& offsets, double radius);
// A grid of cells of the radius's size: only the 27 cells around a point are searched.
CELLORIA_API std::vector<double> smoothedOffsets(const std::vector<Vertex3>& projected,
                                                 const std::vector<double>& offsets, double radius);

}  // namespace patchsmoothing

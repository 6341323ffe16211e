#pragma once
// Small algorithms on point lists in the map plane. Pure functions; thread-safe.
#include "host/geometry/Angle.h"
#include "host/geometry/Vertex2.h"
#include "host/util/BaseVector.h"

namespace GeometryAlgos2 {

// Subtracts the mean of the points from every point. A list holding an undefined point becomes all
// undefined; an empty list stays empty.
void centrate(BaseVector<Vertex2>& points);

// The rotation about the origin that, in the least-squares sense, takes the reference points onto the
// points of the same index (both lists centred by the caller): atan2 of the summed cross products
// r x p over the summed dot products r . p, counter-clockwise positive (a mathematical Angle). Undefined
// for lists of different or zero length, an undefined point, or when both sums are 0.
Angle findRotationAngle(const BaseVector<Vertex2>& reference, const BaseVector<Vertex2>& points);

}  // namespace GeometryAlgos2

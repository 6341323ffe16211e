#pragma once
// Position lookups in tag vectors shared by the calculators and the property model.
#include "celloria/Export.h"
#include "host/geometry/Index3Vector.h"
#include "host/util/Tags.h"
#include "host/util/Vectors.h"

// Index of the last element equal to `tag`, searching from the back; -1 when absent or the vector is empty.
CELLORIA_API int findLastIndexOf(const KidTagVector& tags, const KidTag& tag);
// Index of the last cell equal to `cell`, searching from the back; -1 when absent or the list is empty.
CELLORIA_API int findLastIndexOf(const Index3Vector& cells, const Index3& cell);

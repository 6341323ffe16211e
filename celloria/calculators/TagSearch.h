#pragma once
// Position lookups in tag vectors shared by the calculators and the property model.
#include "celloria/Export.h"
#include "host/util/Tags.h"
#include "host/util/Vectors.h"

// Index of the last element equal to `tag`, searching from the back; -1 when absent or the vector is empty.
CELLORIA_API int findLastIndexOf(const KidTagVector& tags, const KidTag& tag);

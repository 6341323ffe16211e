#pragma once
// A list of cell indices (i, j, k), with the host's typed-vector archive form.
#include "host/geometry/Index3.h"
#include "host/util/BaseVector.h"

using Index3Vector = BaseVector<Index3>;

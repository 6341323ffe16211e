/*
 * Instantiates the float and int paged vectors that the header declares extern.
 */
#include "celloria/properties/DynamicHugeVector.h"

template class DynamicHugeVector<float>;
template class DynamicHugeVector<int>;

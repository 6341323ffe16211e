/*
 * Instantiates HugeVector for each of the six element types that the header declares extern, so
 * other files need not.
 */
#include "celloria/properties/HugeVector.h"

template class HugeVector<unsigned char>;
template class HugeVector<unsigned short>;
template class HugeVector<unsigned int>;
template class HugeVector<int>;
template class HugeVector<float>;
template class HugeVector<double>;

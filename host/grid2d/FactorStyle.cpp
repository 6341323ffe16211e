/*
 * Registers the identity names of the three factor style classes.
 */
#include "host/grid2d/FactorStyle.h"

CELLORIA_IDENTITY_ID(FactorStyle, "FactorStyle")
CELLORIA_IDENTITY_ID(DoubleStyle, "DoubleStyle")
CELLORIA_IDENTITY_ID(UniqueTagStyle, "UniqueTagStyle")

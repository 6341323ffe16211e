/*
 * Holds only the identity definition of UncertaintyStyle; every member is inline.
 */
#include "host/grid2d/UncertaintyStyle.h"

CELLORIA_IDENTITY_ID(UncertaintyStyle, "UncertaintyStyle")

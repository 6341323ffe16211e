#include "celloria/geostat/GsLibStrings.h"

#include <gtest/gtest.h>

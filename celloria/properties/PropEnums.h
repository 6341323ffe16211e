#pragma once
// Enumerations of the property family shared with the host.
#include <cstdint>

namespace propEnums {

// What Property::findMap puts on each map node. Codes from 6 on integrate like 2.
enum MapType : int {
    MAP_AVERAGE = 0,    // thickness-weighted mean of the values
    MAP_PER_AREA = 1,   // sum of value per cell volume times thickness (an amount per area)
    MAP_SUM = 2,        // sum of value times thickness
    MAP_CODE_TOP = 3,   // highest elevation of the cells holding the code
    MAP_CODE_BASE = 4,  // lowest elevation of the cells holding the code
    MAP_LEVEL = 5,      // elevation where offset + value lies inside a cell's z interval
};

// Which data an analysis of a property reads.
enum FilterType : int32_t {
    FILTER_ENTIRE_PROPERTY = 0,    // every cell of the property
    FILTER_LOGS_IN_UPSCALING = 1,  // the cells of the well logs used in upscaling
    FILTER_UPSCALED_LOGS = 2,      // the cells that hold upscaled well logs
};

}  // namespace propEnums

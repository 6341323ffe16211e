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

// How a VerticalTrendProperty turns a cell into the position at which it reads its trend.
enum TrendType : int32_t {
    TREND_LAYER = 0,       // the layer value of the cell's layer
    TREND_DEPTH = 1,       // the function at the cell's centre elevation
    TREND_BELOW_TOP = 2,   // the function at the distance below the centre of layer kTop
    TREND_ABOVE_BASE = 3,  // the function at the distance above the centre of layer kBase
};

// The kind of quantity a property holds (the host's numbering; the library reads only these).
enum PropertyType : int32_t {
    PROP_BULK_VOLUME = 10,
    PROP_DEPTH = 11,
    PROP_CELL_HEIGHT = 12,
    PROP_HEIGHT_ABOVE_CONTACT = 13,
    PROP_CELL_ANGLE = 14,
    PROP_DISTANCE = 15,
    PROP_NET_GROSS = 20,
    PROP_POROSITY = 21,
    PROP_SATURATION_WATER = 30,
    PROP_SATURATION_OIL = 31,
    PROP_SATURATION_GAS = 32,
    PROP_FORMATION_VOLUME_FACTOR_OIL = 95,
    PROP_FORMATION_VOLUME_FACTOR_GAS = 96,
    PROP_RECOVERY_FACTOR_OIL = 97,
    PROP_RECOVERY_FACTOR_GAS = 98,
    PROP_GAS_OIL_RATIO = 99,
    PROP_INSIDE_OUT = 191,
};

}  // namespace propEnums

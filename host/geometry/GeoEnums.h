#pragma once
// Enumerations of the host's geometry library.
#include <cstdint>

namespace geoEnums {

// Along which line a cell's height is measured.
enum HeightAlong : int32_t {
    HEIGHT_ALONG_Z = 0,       // vertically
    HEIGHT_ALONG_PILLAR = 1,  // along the cell's pillars
    HEIGHT_ALONG_NORMAL = 2,  // along the normal of the layer
};

}  // namespace geoEnums

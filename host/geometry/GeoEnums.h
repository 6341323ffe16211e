#pragma once
// Enumerations of the host's geometry library.
#include <cstdint>

namespace geoEnums {

// Along which line a cell's height is measured.
enum HeightAlong : int32_t {
    HEIGHT_ALONG_Z = 0,       // vertically
    HEIGHT_ALONG_PILLAR = 1,  // along the cell's pillars
};

}  // namespace geoEnums

#pragma once
// Enumerations of the host's well library.
#include <cstdint>

namespace wellEnums {

// The depth domain in which a well's positions are given. The stand-in keeps one domain: every depth
// type gives the same positions.
enum DepthType : int32_t {
    DEPTH_Z = 0,
    DEPTH_TVD = 1,
    DEPTH_TWT = 2,
};

}  // namespace wellEnums

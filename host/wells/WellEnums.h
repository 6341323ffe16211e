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

// The host's depth-scale code of a well display (its meanings are the host's); -1 for none.
enum DepthKind : int32_t {
    DEPTH_KIND_NONE = -1,
};

}  // namespace wellEnums

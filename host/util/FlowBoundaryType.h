#pragma once
// geoEnums::FlowBoundaryType: the kind of boundary a flow-connectivity query of a grid respects.
#include <cstdint>

namespace geoEnums {

enum FlowBoundaryType : int32_t {
    FLOW_BOUNDARY_NONE = 0,                 // only the edge of the grid
    FLOW_BOUNDARY_FAULTS = 1,               // also faces whose corner points differ on the two sides (faults)
    FLOW_BOUNDARY_FAULTS_AND_SEGMENTS = 2,  // also faces between columns of different segments
};

}  // namespace geoEnums

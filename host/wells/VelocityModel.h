#pragma once
// Enumerations of the host's velocity models.
#include <cstdint>

namespace velocityModel {

// The domain a velocity model converts from or to.
enum DomainType : int32_t {
    DOMAIN_DEPTH = 0,
    DOMAIN_TIME = 1,
};

}  // namespace velocityModel

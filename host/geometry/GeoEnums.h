#pragma once
// Enumerations of the host's geometry library.
#include "platform/mfc/CString.h"

#include <cstdint>

namespace geoEnums {

// Along which line a cell's height is measured.
enum HeightAlong : int32_t {
    HEIGHT_ALONG_Z = 0,       // vertically
    HEIGHT_ALONG_PILLAR = 1,  // along the cell's pillars
    HEIGHT_ALONG_NORMAL = 2,  // along the normal of the layer
};

// Shape of a facies body in object modelling: geometric bodies and the two channel kinds.
enum BodyShape : int32_t {
    BODY_ELLIPSE = 0,
    BODY_HALF_ELLIPSE = 1,
    BODY_QUARTER_ELLIPSE = 2,
    BODY_BOX = 3,
    BODY_HALF_PIPE = 4,
    BODY_QUARTER_PIPE = 5,
    BODY_FAN = 6,
    BODY_OXBOW = 7,
    BODY_LOBE = 8,
    BODY_BAR = 9,
    BODY_CHANNEL = 10,           // fluvial channel
    BODY_ADAPTIVE_CHANNEL = 11,  // well-conditioned channel
};

// Vertical profile of a geometric body.
enum BodyProfile : int32_t {
    PROFILE_FLAT = 0,
    PROFILE_ROUNDED = 1,
    PROFILE_ROUNDED_TOP = 2,
    PROFILE_ROUNDED_BASE = 3,
};

// Display name of a body shape: one fixed name per code of BodyShape, the number as text for another code.
CString getString(BodyShape shape);

}  // namespace geoEnums

/*
 * Sets the block's header title; all other fields keep their in-class defaults.
 */
#include "host/geostat/GsLibParams.h"

namespace Qmk::Geostat {

GsLibParams::GsLibParams() : title("START OF PARAMETERS:") {}

}  // namespace Qmk::Geostat

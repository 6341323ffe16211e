#pragma once
// The fold of an azimuth into (-90, 90] degrees in steps of 180, shared by the azimuth files and the engines'
// azimuth input. fmod in double keeps huge values from looping; the caller passes only defined, finite values.
#include <cmath>

namespace geostat {

inline double foldAngle(double value) {
    double v = std::fmod(value, 180.0);
    if (v > 90.0) v -= 180.0;
    if (v <= -90.0) v += 180.0;
    return v;
}

}  // namespace geostat

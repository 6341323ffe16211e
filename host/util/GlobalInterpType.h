#pragma once
// Method codes of the host's interpolation and modelling settings. A settings object stores its method as
// an int32; codes without a name here are plain values of the same type (the driver maps every code to an
// algorithm, unknown ones included).
#include <cstdint>

namespace geoEnums {

enum GlobalInterpType : int32_t {
    INTERP_LAYER_KRIGING = 6,       // kriging layer by layer (kt3d with the engine, else the interpolator)
    INTERP_INTERPOLATION = 7,       // interpolation by the interpolator the settings make
    INTERP_SGSIM = 8,               // sequential Gaussian simulation
    INTERP_TGSIM = 9,               // truncated Gaussian simulation
    INTERP_SISIM = 10,              // sequential indicator simulation
    INTERP_TGTSIM = 11,             // the second truncated Gaussian method
    INTERP_FACIES = 12,             // every facies by its own settings
    INTERP_ASSIGN = 13,             // property assignment
    INTERP_OBJECT = 14,             // facies object modelling
    INTERP_USER = 15,               // user program
    INTERP_KRIGING = 16,            // kriging by the kt3d engine
    INTERP_INDICATOR_KRIGING = 17,  // indicator kriging
    INTERP_HOST_FIRST = 18,         // the host's further interpolations: 18 to 25 (19 among them)
    INTERP_NOT_CHOSEN = 19,         // the value after a reset, before defaults are chosen
    INTERP_HOST_LAST = 25,
    INTERP_ESTIMATION = 26,    // estimation by a registered algorithm
    INTERP_FAST_KRIGING = 27,  // in-process kriging
    INTERP_GRF_SIM = 28,       // Gaussian random function simulation
    INTERP_MULTIPOINT = 29,    // multipoint facies simulation
};

}  // namespace geoEnums

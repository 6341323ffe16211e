#pragma once
// The host's mathematical enumerations of variograms, beside mathEnums::AverageMethod (Averager.h).
#include <cstdint>

namespace mathEnums {

// Difference function of a pair in an experimental variogram. Every value other than 1 to 3 computes
// as the plain squared difference.
enum VariogramType : int32_t {
    VARIOGRAM_SEMI = 0,         // (a - b)^2
    VARIOGRAM_PAIRWISE = 1,     // (a - b)^2 / (0.25 (a + b)^2)
    VARIOGRAM_LOGARITHMIC = 2,  // (ln a - ln b)^2
    VARIOGRAM_MADOGRAM = 3,     // |a - b|
};

// Model function of a variogram model (the host's stored codes).
enum VariogramFunc : int32_t {
    VARFUNC_EXPONENTIAL = 0,
    VARFUNC_SPHERICAL = 1,
    VARFUNC_GAUSSIAN = 2,
};

// Where a setting takes its value from.
enum InputType : int32_t {
    INPUT_UNDEFINED = 0,  // no source
    INPUT_CONSTANT = 1,   // one value
    INPUT_SURFACE = 2,    // a surface, per column
    INPUT_PROPERTY = 4,   // a property, per cell
    INPUT_FUNCTION = 6,   // a function of depth
};

// Kind of a distributed value.
enum Distribution : int32_t {
    DIST_CONSTANT = 0,          // a constant
    DIST_UNIFORM = 1,           // uniform between a minimum and a maximum
    DIST_TRIANGULAR = 2,        // triangular with minimum, mode and maximum
    DIST_NORMAL = 3,            // normal with mean and standard deviation
    DIST_TRUNCATED_NORMAL = 4,  // normal truncated below
    DIST_SURFACE = 5,           // the value of a surface at a position
};

}  // namespace mathEnums

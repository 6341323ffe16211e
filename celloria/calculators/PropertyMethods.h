#pragma once
// The make-property methods: their numbers and the texts by which the settings name them.
#include "celloria/Export.h"
#include "host/math/Undef.h"

class CELLORIA_API PropertyMethods {
public:
    enum Method : unsigned {
        VALUE_CONSTANT = 0,
        VALUE_RANDOM = 1,
        VALUE_NORMAL = 2,
        VALUE_ZONES = 3,
        VALUE_SEGMENTS = 4,
        VALUE_ZONES_SEGMENTS = 5,
        VALUE_FAULTS = 6,
        VALUE_FAULTS_SEGMENTS = 7,
        VALUE_SEISMIC = 8,
        VALUE_GRID_DIVIDED = 9,
        VALUE_ABOVE_CONTACT = 10,
        VALUE_CELL_ANGLE = 11,
        VALUE_DISTANCE_TO_OBJECT = 12,
        VALUE_DEPTH = 13,
        VALUE_VOLUME = 14,
        VALUE_CELL_HEIGHT = 15,
        VALUE_OBJECT = 16,
        VALUE_INSIDE_OUT = 17,
        VALUE_CELL_CUT_SURFACE = 18,
        VALUE_ASSIGN_BETWEEN_SURFACES = 19,
        VALUE_CONNECTED_VOLUMES = 20,
        VALUE_WELL_INDEX = 21,
        VALUE_WELL_REGION = 22,
    };
    static constexpr unsigned noMethods = 23;
    static constexpr unsigned undefined = static_cast<unsigned>(UNDEF_INT);

    // The method's text, "UNDEF" for a number outside 0..22.
    static const char* getString(int method);
    // The number of a text (compared ignoring ASCII case), UNDEF_INT for an unknown or null text.
    static unsigned getPropertyMethod(const char* text);
};

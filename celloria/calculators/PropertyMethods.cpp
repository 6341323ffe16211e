/*
 * Maps make-property method numbers to the texts that name them in the settings, and texts back to
 * numbers, through one table indexed by the number, so each text's position must equal its enum
 * value.
 */
#include "celloria/calculators/PropertyMethods.h"

#include "host/util/Str.h"

namespace {

// Entry n is the text of method n; the bound noMethods makes a list with more entries fail to
// compile.
const char* const methodTexts[PropertyMethods::noMethods] = {
    "VALUE_CONSTANT",
    "VALUE_RANDOM",
    "VALUE_NORMAL",
    "VALUE_ZONES",
    "VALUE_SEGMENTS",
    "VALUE_ZONES_SEGMENTS",
    "VALUE_FAULTS",
    "VALUE_FAULTS_SEGMENTS",
    "VALUE_SEISMIC",
    "VALUE_GRID_DIVIDED",
    "VALUE_ABOVE_CONTACT",
    "VALUE_CELL_ANGLE",
    "VALUE_DISTANCE_TO_OBJECT",
    "VALUE_DEPTH",
    "VALUE_VOLUME",
    "VALUE_CELL_HEIGHT",
    "VALUE_OBJECT",
    "VALUE_INSIDE_OUT",
    "VALUE_CELL_CUT_SURFACE",
    "VALUE_ASSIGN_BETWEEN_SURFACES",
    "VALUE_CONNECTED_VOLUMES",
    "VALUE_WELL_INDEX",
    "VALUE_WELL_REGION",
};

}  // namespace

const char* PropertyMethods::getString(int method) {
    // The signed range check runs before indexing: -1 and 23 both give "UNDEF".
    if (method < 0 || method >= static_cast<int>(noMethods)) return "UNDEF";
    return methodTexts[method];
}

unsigned PropertyMethods::getPropertyMethod(const char* text) {
    if (!text) return undefined;
    const CString given(text);
    // A linear scan of the 23 entries, in which the first match wins, so the number returned is
    // the text's table position.
    for (unsigned n = 0; n < noMethods; ++n)
        if (str::isEqual(given, CString(methodTexts[n]), true)) return n;
    return undefined;
}

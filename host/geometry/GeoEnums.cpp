/*
 * Gives display names for body shapes; a code outside the table, negative or past its end, falls
 * back to str::get of the code.
 */
#include "host/geometry/GeoEnums.h"

#include "host/util/Str.h"

CString geoEnums::getString(BodyShape shape) {
    static const char* const names[] = {
        "Ellipse", "Half ellipse", "Quarter ellipse", "Box", "Half pipe", "Quarter pipe", "Fan", "Oxbow", "Lobe",
        "Bar",     "Channel",      "Adaptive channel"};
    const int code = static_cast<int>(shape);
    if (code >= 0 && code < static_cast<int>(std::size(names))) return CString(names[code]);
    return str::get(code, 0);
}

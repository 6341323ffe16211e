/*
 * Builds the display text of one column row by switching on the column type; every undefined or
 * unreadable case ends in getLabel, so emptyForUndef chooses between the empty text and undef() in
 * one place.
 */
#include "host/util/TypeVectors.h"

#include "host/util/Str.h"

#include <cstdio>
#include <ctime>

CString TypeVector::getLabel(double value, int format, bool emptyForUndef) {
    if (!isDef(value)) return emptyForUndef ? CString() : str::undef();
    return str::get(value, format);
}

CString TypeVector::getLabelAt(int row, int format, bool emptyForUndef) const {
    if (row < 0 || row >= size()) return getLabel(UNDEF_DOUBLE, format, emptyForUndef);
    switch (type_) {
    case str::BOOL: return getBoolAt(row) ? CString("1") : CString("0");
    case str::INT:
    case str::KIDTAG: {
        const double v = getAt(row);
        // Integers and tags use width 0, so format adds neither padding nor decimals to them.
        return isDef(v) ? str::get(static_cast<int>(v), 0) : getLabel(UNDEF_DOUBLE, format, emptyForUndef);
    }
    case str::FLOAT: {
        const double v = getAt(row);
        return isDef(v) ? str::get(static_cast<float>(v), format) : getLabel(UNDEF_DOUBLE, format, emptyForUndef);
    }
    case str::STRING: return getStringAt(row);
    case str::TIME: {
        const std::time_t t = static_cast<std::time_t>(getTimeAt(row).seconds());
        std::tm parts{};
        // A time that gmtime_r cannot break down is shown as undefined.
        if (!gmtime_r(&t, &parts)) return getLabel(UNDEF_DOUBLE, format, emptyForUndef);
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                      parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
        return CString(text);
    }
    // DOUBLE columns land here, so format sets their decimals.
    default: return getLabel(getAt(row), format, emptyForUndef);
    }
}

/*
 * Gives the value set's default behaviour: integer views converted through floats, ignored writes,
 * no info or statistics, and scans for the smallest and largest defined value. Every routine reads
 * and writes through getVirtualAt and setVirtualAt, so a derived storage class supplies the values
 * and clear, the limits and the display text follow from it.
 */
#include "host/base/Numbers.h"

#include "host/math/Undef.h"
#include "host/util/Str.h"

CELLORIA_IDENTITY_ID(Numbers, "Numbers")

bool Numbers::allocateBuffer(bool) { return true; }

CString Numbers::getStringAt(int i) const {
    if (isDiscrete()) {
        // A discrete value is shown as its integer code; an undefined code prints str::undef().
        const int code = getVirtualIntAt(i);
        return isIntDef(code) ? str::get(code) : str::undef();
    }
    return str::get(getVirtualAt(i));
}

int Numbers::getVirtualIntAt(int i) const { return floatToInt(getVirtualAt(i)); }

void Numbers::setVirtualAt(int, float) {}

void Numbers::setVirtualIntAt(int i, int value) { setVirtualAt(i, intToFloat(value)); }

bool Numbers::isDefAt(int i) const { return isDef(getVirtualAt(i)); }

void Numbers::findInfo(StringVector&, bool) const {}

bool Numbers::findStatDesc(StatDesc&) const { return false; }

bool Numbers::findHistogram(HistogramDesc&) const { return false; }

void Numbers::clear() {
    for (int i = getSize() - 1; i >= 0; --i) setVirtualAt(i, UNDEF_FLOAT);
}

double Numbers::getMin(bool positiveOnly) const {
    double result = UNDEF_DOUBLE;
    for (int i = 0, n = getSize(); i < n; ++i) {
        const float v = getVirtualAt(i);
        if (!isDef(v) || (positiveOnly && v <= 0.0f)) continue;
        // UNDEF_DOUBLE also marks "nothing yet": values 3, undefined, -1, 2 give -1, or 2 with
        // positiveOnly.
        if (result == UNDEF_DOUBLE || v < result) result = v;
    }
    return result;
}

double Numbers::getMax(bool positiveOnly) const {
    double result = UNDEF_DOUBLE;
    for (int i = 0, n = getSize(); i < n; ++i) {
        const float v = getVirtualAt(i);
        if (!isDef(v) || (positiveOnly && v <= 0.0f)) continue;
        if (result == UNDEF_DOUBLE || v > result) result = v;
    }
    return result;
}

void Numbers::Serialize(CArchive& ar) {
    // Writes its own version 0 first, then the MemorySaver part with its own version.
    Storable::serializeVersion(ar, 0);
    MemorySaver::Serialize(ar);
}

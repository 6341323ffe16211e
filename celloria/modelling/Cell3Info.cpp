/*
 * Keeps each well-cell record's float and int values in step, and computes the range and mean of a
 * record list while skipping undefined values. Every setter goes through assignChanged, so it
 * reports whether the field actually changed. The two setValue overloads write one value form
 * first and then the other, each derived from the same input. findLimit and findMean read only the
 * float value, so the int form plays no part in either statistic.
 */
#include "celloria/modelling/Cell3Info.h"

#include "host/util/AssignChanged.h"

bool Cell3Info::setCell(const Index3& cell) { return assignChanged(cell_, cell); }

bool Cell3Info::setCenter(const Vertex3& center) { return assignChanged(center_, center); }

bool Cell3Info::setFloatValue(float value) { return assignChanged(floatValue_, value); }

bool Cell3Info::setIntValue(int value) { return assignChanged(intValue_, static_cast<int32_t>(value)); }

bool Cell3Info::setWellIndex(int index) { return assignChanged(wellIndex_, static_cast<int32_t>(index)); }

// Both results are kept in locals before they are combined. A `||` written directly over the calls
// would skip the second setter whenever the first one reported a change.
bool Cell3Info::setValue(float value) {
    const bool a = setFloatValue(value);
    const bool b = setIntValue(floatToInt(value));
    return a || b;
}

// This has the same shape as the float overload, so the int form is written first and the float
// form is derived from it.
bool Cell3Info::setValue(int value) {
    const bool a = setIntValue(value);
    const bool b = setFloatValue(intToFloat(value));
    return a || b;
}

void Cell3InfoArray::eraseAt(int index) {
    // A negative or too-large position returns without a change or an error, so callers may pass
    // an index they have not checked.
    if (index < 0 || index >= getSize()) return;
    erase(begin() + index);
}

bool Cell3InfoArray::findLimit(Window1& limit) const {
    // The window is reset before the loop, so a caller that gets false still sees the undefined
    // window rather than its earlier contents.
    limit = Window1(UNDEF_DOUBLE, UNDEF_DOUBLE);
    bool found = false;
    for (const Cell3Info& record : *this) {
        const float v = record.getFloatValue();
        if (!isDef(v)) continue;
        // The first defined value seeds both ends, so a single value gives [v, v]. For the values
        // 3, undefined, 1 and 5, the result is [1, 5].
        if (!found) {
            limit = Window1(v, v);
            found = true;
        } else {
            if (v < limit.lo) limit.lo = v;
            if (v > limit.hi) limit.hi = v;
        }
    }
    return found;
}

float Cell3InfoArray::findMean() const {
    // Both the sum and the count are kept wide so that long record lists do not lose precision.
    // For the values 1, 2 and undefined, the sum is 3 over a count of 2, giving 1.5.
    double sum = 0.0;
    int64_t count = 0;
    for (const Cell3Info& record : *this) {
        const float v = record.getFloatValue();
        if (!isDef(v)) continue;
        sum += v;
        ++count;
    }
    return count > 0 ? doubleToFloat(sum / static_cast<double>(count)) : UNDEF_FLOAT;
}

/*
 * Writes and reads vectors of float or double workflow variables through one template, and widens
 * a float variable to a double one. Storing writes an int32 count and then each element, while
 * loading reads a checked count, fills a local vector and swaps it in only after every element has
 * loaded, so a throw leaves the caller's vector as it was.
 */
#include "celloria/modelling/ArchiveValues.h"

#include "celloria/dataanalysis/ArchiveRecords.h"

#include <climits>
#include <cstdint>

namespace {

template <class T>
void serializeVariables(CArchive& ar, std::vector<Variable<T>>& values) {
    if (ar.IsStoring()) {
        if (values.size() > static_cast<size_t>(INT32_MAX))
            AfxThrowArchiveException(CArchiveException::genericException, ar.fileName());
        ar << static_cast<int32_t>(values.size());
        for (Variable<T>& value : values) value.serialize(ar, true);
        return;
    }
    // The smallest record: version, value and the one-byte length of an empty expression.
    constexpr uint64_t minRecord = 4 + sizeof(T) + 1;
    // The per-element minimum lets the count be checked against the bytes left before any
    // allocation; for float it is 4 + 4 + 1 = 9 bytes, for double 4 + 8 + 1 = 13.
    const int32_t count = readCheckedCount(ar, false, minRecord);
    std::vector<Variable<T>> loaded;
    sys::guardedAllocation([&] { loaded.resize(static_cast<size_t>(count)); });
    for (Variable<T>& value : loaded) value.serialize(ar, true);
    values.swap(loaded);
}

}  // namespace

void serializeVariableVector(CArchive& ar, FloatVariables& values) { serializeVariables(ar, values); }
void serializeVariableVector(CArchive& ar, DoubleVariables& values) { serializeVariables(ar, values); }

Variable<double> toDoubleVariable(const Variable<float>& value) {
    // Widening keeps the undefined value undefined: UNDEF_DOUBLE is the widened UNDEF_FLOAT.
    Variable<double> converted(static_cast<double>(value.getStoredValue()));
    converted.setExpr(value.getExpr());
    return converted;
}

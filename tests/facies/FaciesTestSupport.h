#pragma once
// Shared helpers of the facies tests: raw archive bytes and the newer-version check.
#include "host/util/NewerVersionException.h"
#include "platform/mfc/CArchive.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <functional>

// True when loading `bytes` with `load` throws sys::NewerVersionException* (deleted here).
inline bool throwsNewer(const Bytes& bytes, const std::function<void(CArchive&)>& load) {
    try {
        loadFromBytes(bytes, load);
    } catch (sys::NewerVersionException* e) {
        e->Delete();
        return true;
    }
    return false;
}

// A Variable record: int32 0, the value, the expression.
template <class T>
void writeRecord(CArchive& ar, T value, const char* expression = "") {
    ar << int32_t(0) << value << CString(expression);
}

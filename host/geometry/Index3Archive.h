#pragma once
// Archive form of an Index3: three int32, I, J and K, little-endian. Kept apart from Index3.h so that the
// plain value type does not pull in the archive.
//
// Failures: `<<` on a loading archive throws CArchiveException* (readOnly) and `>>` on a storing one
// CArchiveException* (writeOnly), both before any byte moves; a short archive throws endOfFile and leaves
// the index as it was.
#include "host/geometry/Index3.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"

inline CArchive& operator<<(CArchive& ar, const Index3& index) {
    if (ar.IsLoading()) AfxThrowArchiveException(CArchiveException::readOnly, ar.fileName());
    return ar << index.i << index.j << index.k;
}

inline CArchive& operator>>(CArchive& ar, Index3& index) {
    if (ar.IsStoring()) AfxThrowArchiveException(CArchiveException::writeOnly, ar.fileName());
    int32_t i = 0;
    int32_t j = 0;
    int32_t k = 0;
    ar >> i >> j >> k;
    index = Index3(i, j, k);
    return ar;
}

#pragma once
// Archive form of a Vertex2: two 8-byte doubles, x then y, little-endian (16 bytes). Kept apart from
// Vertex2.h so that the plain value type does not pull in the archive.
//
// Failures: `<<` on a loading archive throws CArchiveException* (readOnly) and `>>` on a storing one
// CArchiveException* (writeOnly), both before any byte moves; a short archive throws endOfFile and leaves
// the point as it was. Undefined coordinates are stored and loaded as they are.
#include "host/geometry/Vertex2.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"

inline CArchive& operator<<(CArchive& ar, const Vertex2& point) {
    if (ar.IsLoading()) AfxThrowArchiveException(CArchiveException::readOnly, ar.fileName());
    return ar << point.x << point.y;
}

inline CArchive& operator>>(CArchive& ar, Vertex2& point) {
    if (ar.IsStoring()) AfxThrowArchiveException(CArchiveException::writeOnly, ar.fileName());
    double x = 0.0;
    double y = 0.0;
    ar >> x >> y;
    point = Vertex2(x, y);
    return ar;
}

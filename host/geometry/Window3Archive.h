#pragma once
// Archive forms of a Vertex3 (three doubles x, y, z, little-endian) and a Window3 (the minimum corner, then
// the maximum corner). Kept apart from the value types so that they do not pull in the archive.
// Failures: a short archive throws CArchiveException* (endOfFile) and leaves the value as it was.
#include "host/geometry/Window3.h"
#include "platform/mfc/CArchive.h"

inline CArchive& operator<<(CArchive& ar, const Vertex3& v) { return ar << v.x << v.y << v.z; }
inline CArchive& operator>>(CArchive& ar, Vertex3& v) {
    double x = 0;
    double y = 0;
    double z = 0;
    ar >> x >> y >> z;
    v = Vertex3(x, y, z);
    return ar;
}

inline CArchive& operator<<(CArchive& ar, const Window3& w) { return ar << w.lo << w.hi; }
inline CArchive& operator>>(CArchive& ar, Window3& w) {
    Vertex3 lo;
    Vertex3 hi;
    ar >> lo >> hi;
    w.lo = lo;
    w.hi = hi;
    return ar;
}

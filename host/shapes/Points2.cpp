/*
 * Implements arithmetic on the y values of the plane point set, its bounding box and its archive
 * record; loading builds the points in a separate vector and swaps them in only after every
 * coordinate has been read and checked.
 */
#include "host/shapes/Points2.h"

#include "platform/mfc/CException.h"

#include <algorithm>
#include <cmath>
#include <new>

IMPLEMENT_DYNAMIC(Points2, Shape)
CELLORIA_IDENTITY_ID(Points2, "Points2")

shared::Ptr<Points2> Points2::create() { return shared::Ptr<Points2>(new Points2()); }

bool Points2::calculateByConstant(oper::AriOp op, double constant) {
    // Only defined y values are changed, so even SET leaves an undefined y undefined.
    for (Vertex2& p : points_)
        if (isDef(p.y)) p.y = oper::getResult(constant, op, p.y);
    return true;
}

Window3 Points2::getLimit() const {
    Window3 box;
    bool any = false;
    for (const Vertex2& p : points_) {
        if (!isDef(p.x) || !isDef(p.y)) continue;
        if (!any) {
            // The first defined point seeds both corners; z stays undefined throughout.
            box.lo = box.hi = Vertex3(p.x, p.y, UNDEF_DOUBLE);
            any = true;
            continue;
        }
        box.lo.x = std::min(box.lo.x, p.x);
        box.lo.y = std::min(box.lo.y, p.y);
        box.hi.x = std::max(box.hi.x, p.x);
        box.hi.y = std::max(box.hi.y, p.y);
    }
    return box;
}

void Points2::serializePoints(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(points_.size());
        for (const Vertex2& p : points_) ar << p.x << p.y;
        return;
    }
    int32_t count = 0;
    ar >> count;
    if (count < 0) AfxThrowArchiveException(CArchiveException::badIndex, ar.fileName());
    // One stored point takes two doubles, x then y, which sets the bytes needed per point.
    ar.checkCount(static_cast<ULONGLONG>(count), 2 * sizeof(double));
    std::vector<Vertex2> loaded;
    try {
        loaded.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) { AfxThrowMemoryException(); }
    for (Vertex2& p : loaded) {
        ar >> p.x >> p.y;
        // No writer stores a non-finite coordinate (the setters keep it undefined): the record is corrupt.
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            AfxThrowArchiveException(CArchiveException::genericException, ar.fileName());
    }
    points_.swap(loaded);
}

void Points2::Serialize(CArchive& ar) {
    // Storing and loading must follow the same order: version, shape part, then points.
    Storable::serializeVersion(ar, 0);
    Shape::Serialize(ar);
    serializePoints(ar);
}

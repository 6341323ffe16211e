/*
 * Cuts a well's path into grid cells through the base class; the path is built from the trace and
 * carries a measured-depth attribute. For each piece it then records the depth where the well
 * enters and leaves that piece's cell. Both make calls clear the depths first, so a failed call
 * leaves none. The depths are filled only after the cut succeeds, one entry per piece, so a piece
 * index also indexes the depth vectors.
 */
#include "celloria/welldata/WellInCells.h"

#include "celloria/properties/CellValues.h"
#include "host/shapes/Polygon3.h"
#include "host/wells/WellTrace3.h"

CELLORIA_IDENTITY_ID(WellInCells, "WellInCells")

namespace {
// How far an entry or exit point may lie from the path and still be placed on it.
constexpr double PATH_TOLERANCE = 0.005;
}  // namespace

shared::Ptr<WellInCells> WellInCells::create() { return shared::Ptr<WellInCells>(new WellInCells()); }

shared::Ptr<WellInCells> WellInCells::duplicate(const Shared* object) {
    return shared::duplicateAs<WellInCells>(object);
}

// Copies the base pieces together with both depth vectors, so piece n still pairs with depth entry
// n.
WellInCells::WellInCells(const WellInCells& other) : PolygonInCells(other), mdIn_(other.mdIn_), mdOut_(other.mdOut_) {}

WellInCells& WellInCells::operator=(const WellInCells& other) {
    if (this != &other) {
        PolygonInCells::operator=(other);
        mdIn_ = other.mdIn_;
        mdOut_ = other.mdOut_;
    }
    return *this;
}

bool WellInCells::makeWellInCells(const Qmk::Trov::SimGrid::ISimDomain& domain, const WellTrace3* trace,
                                  const wellEnums::DepthType& depthType, bool activeOnly, const PillarGrid2* grid) {
    mdIn_.clear();
    mdOut_.clear();
    if (!trace) return false;
    int attribute = UNDEF_INT;
    // The trace reports which polygon attribute holds measured depth. If it stays UNDEF_INT,
    // makeMdData fails.
    const shared::Ptr<Polygon3> polygon = trace->createPolygon(depthType, true, &attribute);
    if (!polygon) return false;
    if (!makePolygonInCell(domain, polygon.get(), activeOnly, grid)) return false;
    return makeMdData(polygon.get(), attribute);
}

bool WellInCells::makeWellInCells(const PillarGrid2* grid, const WellTrace3* trace,
                                  const wellEnums::DepthType& depthType, bool activeOnly) {
    mdIn_.clear();
    mdOut_.clear();
    if (!trace || !grid) return false;
    int attribute = UNDEF_INT;
    const shared::Ptr<Polygon3> polygon = trace->createPolygon(depthType, true, &attribute);
    if (!polygon) return false;
    if (!makePolygonInCell(grid, polygon.get(), activeOnly)) return false;
    return makeMdData(polygon.get(), attribute);
}

bool WellInCells::makeMdData(const Polygon3* polygon, int attribute) {
    if (!polygon || attribute == UNDEF_INT || polygon->getSize() < 2) return false;
    const size_t pieces = static_cast<size_t>(getSize());
    mdIn_.assign(pieces, UNDEF_DOUBLE);
    mdOut_.assign(pieces, UNDEF_DOUBLE);
    const int last = polygon->getSize() - 1;
    auto mdAt = [&](const Vertex3& point, int pathEnd) {
        // An undefined point means the well starts or ends inside the cell, so the path's first
        // point (for an entry) or last point (for an exit) supplies the depth.
        if (!isAnyDef(point)) return polygon->getAt(attribute, pathEnd);
        // A defined point becomes a fractional index along the path, within PATH_TOLERANCE, and
        // the attribute is interpolated there. For example, t = 2.5 lies between points 2 and 3. A
        // point too far from the path gets UNDEF_DOUBLE.
        const double t = polygon->getClosestIndex(point, PATH_TOLERANCE);
        return isDef(t) ? polygon->getInterpolatedAt(attribute, t) : UNDEF_DOUBLE;
    };
    for (size_t n = 0; n < pieces; ++n) {
        const PolygonInCell* piece = getAt(static_cast<int>(n));
        mdIn_[n] = mdAt(piece->getEntryPoint(), 0);
        mdOut_[n] = mdAt(piece->getExitPoint(), last);
    }
    return true;
}

double WellInCells::getMdIn(int n) const {
    return n >= 0 && n < static_cast<int>(mdIn_.size()) ? mdIn_[static_cast<size_t>(n)] : UNDEF_DOUBLE;
}

double WellInCells::getMdOut(int n) const {
    return n >= 0 && n < static_cast<int>(mdOut_.size()) ? mdOut_[static_cast<size_t>(n)] : UNDEF_DOUBLE;
}

int WellInCells::getIndexOfCell(const Index3& cell) const {
    // Linear scan over the pieces, so for a cell passed more than once the first piece wins.
    for (int n = 0; n < getSize(); ++n)
        if (getAt(n)->getCell() == cell) return n;
    return UNDEF_INT;
}

/*
 * Holds the pieces of a polyline cut into pillar grid cells, as a shared object with a subject tag
 * and user data. Both makePolygonInCell forms build polylinecut::Options, copy the polygon's
 * points into a vector and let polylinecut::cut replace the pieces. The neighbour queries find a
 * piece's place by pointer arithmetic. They then compare the piece's entry or exit point with the
 * adjacent piece, which matches exactly when the cutter joined them.
 */
#include "host/pillargrid/PolygonInCells.h"

#include "host/pillargrid/PillarGrid2.h"
#include "host/pillargrid/PolylineCutter.h"
#include "host/shapes/Polygon3.h"

CELLORIA_IDENTITY_ID(PolygonInCells, "PolygonInCells")

namespace {

bool cutPolygon(const PillarGrid2* grid, const Polygon3* polygon, const polylinecut::Options& options,
                std::vector<PolygonInCell>& pieces) {
    // Cleared first, so a null grid or polygon leaves no pieces.
    pieces.clear();
    if (!grid || !polygon) return false;
    std::vector<Vertex3> points(static_cast<size_t>(polygon->getSize()));
    // The cutter works on a plain point vector, not on the polygon.
    for (int n = 0; n < polygon->getSize(); ++n) points[static_cast<size_t>(n)] = polygon->getAt(n);
    return polylinecut::cut(*grid, points, options, pieces);
}

}  // namespace

shared::Ptr<PolygonInCells> PolygonInCells::create() { return shared::Ptr<PolygonInCells>(new PolygonInCells()); }

shared::Ptr<PolygonInCells> PolygonInCells::duplicate(const Shared* object) {
    return shared::duplicateAs<PolygonInCells>(object);
}

PolygonInCells::PolygonInCells(const PolygonInCells& other)
    : Shared(other), pieces_(other.pieces_), subjectTag_(other.subjectTag_), userData_(other.userData_) {}

PolygonInCells& PolygonInCells::operator=(const PolygonInCells& other) {
    if (this != &other) {
        // The Shared base is not assigned, only these three members.
        pieces_ = other.pieces_;
        subjectTag_ = other.subjectTag_;
        userData_ = other.userData_;
    }
    return *this;
}

const PolygonInCell* PolygonInCells::getAt(int n) const {
    return n >= 0 && n < getSize() ? &pieces_[static_cast<size_t>(n)] : nullptr;
}

PolygonInCell* PolygonInCells::getAt(int n) {
    return n >= 0 && n < getSize() ? &pieces_[static_cast<size_t>(n)] : nullptr;
}

int PolygonInCells::indexOf(const PolygonInCell* piece) const {
    // The range test gives -1 for null, for a piece of another object and for a piece of a copy.
    if (!piece || pieces_.empty() || piece < pieces_.data() || piece >= pieces_.data() + pieces_.size()) return -1;
    return static_cast<int>(piece - pieces_.data());
}

const PolygonInCell* PolygonInCells::getPrevNeighbour(const PolygonInCell* piece) const {
    const int n = indexOf(piece);
    // The first piece (index 0) and foreign pieces have no piece before them.
    if (n < 1) return nullptr;
    const PolygonInCell& before = pieces_[static_cast<size_t>(n) - 1];
    const Vertex3& entry = piece->getEntryPoint();
    // Exact equality holds because the cutter copies each exit point into the next entry point. An
    // undefined entry (polyline starting in the cell) never matches.
    return isDef(entry.x) && before.getExitPoint() == entry ? &before : nullptr;
}

const PolygonInCell* PolygonInCells::getNextNeighbour(const PolygonInCell* piece) const {
    const int n = indexOf(piece);
    if (n < 0 || n + 1 >= getSize()) return nullptr;
    const PolygonInCell& after = pieces_[static_cast<size_t>(n) + 1];
    const Vertex3& exit = piece->getExitPoint();
    // Likewise an undefined exit (polyline ending in the cell) has no next neighbour.
    return isDef(exit.x) && after.getEntryPoint() == exit ? &after : nullptr;
}

void PolygonInCells::setNotVisited() {
    for (PolygonInCell& piece : pieces_) piece.setVisited(false);
}

bool PolygonInCells::makePolygonInCell(const PillarGrid2* grid, const Polygon3* polygon, bool activeOnly) {
    polylinecut::Options options;
    // Only activeOnly is set; the other options keep their defaults.
    options.activeOnly = activeOnly;
    return cutPolygon(grid, polygon, options, pieces_);
}

bool PolygonInCells::makePolygonInCell(const Qmk::Trov::SimGrid::ISimDomain& domain, const Polygon3* polygon,
                                       bool activeOnly, const PillarGrid2* grid) {
    polylinecut::Options options;
    options.activeOnly = activeOnly;
    // polylinecut::cut rejects a domain whose cell counts differ from the grid's.
    options.domain = &domain;
    return cutPolygon(grid, polygon, options, pieces_);
}

#pragma once
// A polyline (a well path) cut into the cells of a pillar grid: one PolygonInCell per continuous stretch of
// the polyline inside one cell, in the order of the polyline (a cell passed twice gives two pieces). The
// object also carries a subject tag (the well's UniqueTag) and user data (a shared object, e.g. the log
// attached to the well, held with one reference).
//
// How the cut works (PolylineCutter.h): every segment is clipped against the six tetrahedra of each
// candidate cell; these tile a cell and meet the neighbouring cells face to face, so consecutive pieces
// share their exit and entry point exactly, also across a fault, where the next cell is found by location.
// A stretch that runs on a face shared by two cells goes to one of them only (the first candidate column,
// then the smaller k), and touches of zero length give no piece. Stretches outside the grid give no piece.
//
// Failures: makePolygonInCell answers false for a null grid or polyline, a polyline of fewer than two
// points or with an undefined point, and (domain form) a domain of another size than the grid; the pieces
// are then empty. A polyline that misses the grid is no failure: true and no piece. Not thread-safe for
// writes; concurrent reads are safe.
#include "host/base/SharedPtr.h"
#include "host/pillargrid/PolygonInCell.h"
#include "host/util/UniqueTag.h"

#include <vector>

class PillarGrid2;
class Polygon3;
namespace Qmk::Trov::SimGrid {
class ISimDomain;
}

class PolygonInCells : public Shared {
    CELLORIA_IDENTITY(PolygonInCells, Shared)
public:
    static shared::Ptr<PolygonInCells> create();
    static shared::Ptr<PolygonInCells> duplicate(const Shared* object);
    Shared* duplicate() const override { return new PolygonInCells(*this); }

    PolygonInCells(const PolygonInCells& other);
    PolygonInCells& operator=(const PolygonInCells& other);

    int getSize() const { return static_cast<int>(pieces_.size()); }
    // Piece n; null outside 0 .. getSize() - 1.
    const PolygonInCell* getAt(int n) const;
    PolygonInCell* getAt(int n);
    // The piece before (after) a piece of this object when it shares this piece's entry (exit) point;
    // null otherwise, for the first (last) piece and for a piece of another object.
    const PolygonInCell* getPrevNeighbour(const PolygonInCell* piece) const;
    const PolygonInCell* getNextNeighbour(const PolygonInCell* piece) const;

    const UniqueTag& getSubjectTag() const { return subjectTag_; }
    void setSubjectTag(const UniqueTag& tag) { subjectTag_ = tag; }
    const Shared* getUserData() const { return userData_.get(); }
    void setUserData(const Shared* data) { userData_ = data; }

    // Clears the visited flag of every piece.
    void setNotVisited();

    // Cuts the polyline into the grid's cells, replacing the pieces. activeOnly: only active cells with
    // volume are cut; otherwise inactive cells are cut too. Pieces in active cells with volume carry the
    // trace flag.
    bool makePolygonInCell(const PillarGrid2* grid, const Polygon3* polygon, bool activeOnly);
    // The same with the domain's active test in place of the grid's.
    bool makePolygonInCell(const Qmk::Trov::SimGrid::ISimDomain& domain, const Polygon3* polygon, bool activeOnly,
                           const PillarGrid2* grid);

protected:
    PolygonInCells() = default;
    ~PolygonInCells() override = default;

private:
    int indexOf(const PolygonInCell* piece) const;

    std::vector<PolygonInCell> pieces_;
    UniqueTag subjectTag_;
    shared::Ptr<const Shared> userData_;
};

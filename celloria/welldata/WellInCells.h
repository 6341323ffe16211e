#pragma once
// WellInCells: a well path cut into the cells of a grid (the host's PolygonInCells pieces), with the
// measured depths at which the well enters and leaves each piece's cell. WellsInCells: the wells of one
// log upscaling run, each held with one reference (null entries allowed).
//
// After a successful makeWellInCells both depth vectors have one entry per piece; a depth that cannot be
// placed on the path is UNDEF_DOUBLE. Every failure is a false result without a message: no trace or
// grid, no path, a failed cut, no measured-depth attribute or a path of fewer than two points. The static
// duplicate answers null: copies go through the host's base copy, which makes a plain PolygonInCells.
// Not thread-safe for writes; concurrent reads are safe.
#include "celloria/Export.h"
#include "host/base/PtrVector.h"
#include "host/pillargrid/PolygonInCells.h"
#include "host/util/Vectors.h"
#include "host/wells/WellEnums.h"

class WellTrace3;

class CELLORIA_API WellInCells : public PolygonInCells {
    CELLORIA_IDENTITY(WellInCells, PolygonInCells)
public:
    static shared::Ptr<WellInCells> create();
    // Null unless the object is a WellInCells and its base copy (duplicateLocal) is one too.
    static shared::Ptr<WellInCells> duplicate(const Shared* object);
    using PolygonInCells::duplicate;

    WellInCells(const WellInCells& other);
    WellInCells& operator=(const WellInCells& other);

    // Cuts the well into the cells that the domain marks active (and that have volume, when activeOnly).
    bool makeWellInCells(const Qmk::Trov::SimGrid::ISimDomain& domain, const WellTrace3* trace,
                         const wellEnums::DepthType& depthType, bool activeOnly, const PillarGrid2* grid);
    // Cuts the well into the cells of the grid.
    bool makeWellInCells(const PillarGrid2* grid, const WellTrace3* trace, const wellEnums::DepthType& depthType,
                         bool activeOnly);

    unsigned getNoMDs() const { return static_cast<unsigned>(mdIn_.size()); }
    // Depths of piece n; UNDEF_DOUBLE for n outside the entries.
    double getMdIn(int n) const;
    double getMdOut(int n) const;
    // Index of the first piece in this cell; UNDEF_INT when none.
    int getIndexOfCell(const Index3& cell) const;

protected:
    WellInCells() = default;
    ~WellInCells() override = default;

    // Fills the depths from the path's md attribute at each piece's entry and exit (the path's first and
    // last point where the well starts or ends inside a cell).
    bool makeMdData(const Polygon3* polygon, int attribute);

private:
    DoubleVector mdIn_;
    DoubleVector mdOut_;
};

// The wells of one log upscaling run; entry i belongs to the i-th well added.
class WellsInCells : public PtrVector<WellInCells> {};

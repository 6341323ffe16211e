/*
 * Numbers the cells that each well trace crosses by the trace's index in the list the settings
 * resolve. execute clears the property and gets the trace polygons. It then cuts each polygon into
 * per-cell pieces over the domain and grid, and writes the index into the cells of trace pieces,
 * so later traces overwrite earlier ones.
 */
#include "celloria/calculators/MakePropertyAlg_ValueWellIndex.h"

#include "celloria/properties/Property.h"
#include "host/base/DataLocator.h"
#include "host/base/PtrVector.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/pillargrid/PolygonInCells.h"
#include "host/shapes/Polygon3.h"
#include "host/util/Messages.h"

MakePropertyAlg_ValueWellIndex::~MakePropertyAlg_ValueWellIndex() = default;

bool MakePropertyAlg_ValueWellIndex::execute(const MakePropertyStyle* settings, Property* property) {
    if (!settings || !property) return false;
    // Clearing comes before the trace search, so a run that finds no trace still leaves every cell
    // undefined.
    for (int n = 0; n < property->getNoCells(); ++n) property->setVirtualAt(n, UNDEF_FLOAT);
    PtrVector<Polygon3> traces;
    if (!settings->findWellIndexParams(getProjectDataLocator(&getGrid()), traces)) return false;

    ms::ProgressScope progressScope;
    ms::CancelScope cancelScope;
    ms::progress(CString("Making Well Index..."));
    const int count = traces.size();
    for (int i = 0; i < count; ++i) {
        const Polygon3* trace = traces[i];
        if (!trace) continue;
        ms::progress(i, count);
        shared::Ptr<PolygonInCells> pieces = PolygonInCells::create();
        // A trace that cannot be cut into cells is skipped, and its index is not given to another
        // trace.
        if (!pieces->makePolygonInCell(domain_, trace, false, &getGrid())) continue;
        for (int p = 0; p < pieces->getSize(); ++p) {
            const PolygonInCell* piece = pieces->getAt(p);
            const Index3& cell = piece->getCell();
            if (piece->isTrace() && cell.isDef()) property->setAtCell(cell, static_cast<float>(i));
        }
    }
    ms::progress(100, 100);
    return true;
}

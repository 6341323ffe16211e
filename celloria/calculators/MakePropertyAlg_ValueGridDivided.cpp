/*
 * Writes a zone-by-segment table of values into a property. For a GridDividedProperty, execute
 * only fills the table from the settings' entries. For a FloatProperty or IntProperty, it walks
 * the grid's defined cells, takes each cell's zone from the zone vector and its segment from its
 * column, and writes that entry's constant or surface value. The settings are read on each call,
 * and equalZones and equalSegments decide both the table size and the cell lookup.
 */
#include "celloria/calculators/MakePropertyAlg_ValueGridDivided.h"

#include "celloria/calculators/MakePropertyStyle.h"
#include "celloria/calculators/SinglePropertyStyle.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/GridDividedProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/grid3d/AllCellItr3.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Surface.h"

MakePropertyAlg_ValueGridDivided::~MakePropertyAlg_ValueGridDivided() = default;

bool MakePropertyAlg_ValueGridDivided::execute(const MakePropertyStyle* settings, Property* property) {
    if (!settings || !property) return false;
    const PillarGrid2& grid = getGrid();
    const bool equalZones = settings->equalZones(), equalSegments = settings->equalSegments();
    // With equalZones only zone 0 is used, so a getNoZones of 5 becomes one zone; the same holds
    // for segments.
    const int zones = equalZones ? 1 : settings->getNoZones();
    const int segments = equalSegments ? 1 : settings->getNoSegments();

    if (GridDividedProperty* table = GridDividedProperty::narrow(property)) {
        table->initialize(grid.getCell3Size(), *zones_, &grid, equalSegments, equalZones);
        for (int z = 0; z < zones; ++z)
            for (int s = 0; s < segments; ++s)
                if (const SinglePropertyStyle* entry = settings->getSinglePropertyStyle(z, s))
                    table->setDoubleAt(KidTag(s), z, entry->getPropValue());
        return true;
    }
    if (!FloatProperty::narrow(property) && !IntProperty::narrow(property)) return false;
    const DefGrid3* cells = grid.getDefCellGrid();
    if (!cells) return false;
    Index3 cell;
    for (AllCellItr3 it(cells, true); it.next(cell);) {
        int s = 0;
        if (!equalSegments) {
            const KidTag tag = grid.getSegmentAt(Index2(cell.i, cell.j));
            if (!tag.isDef()) return false;
            s = tag.value();
        }
        int z = 0;
        if (!equalZones) {
            if (cell.k >= static_cast<int>(zones_->size())) return false;
            z = (*zones_)[static_cast<size_t>(cell.k)];
        }
        const SinglePropertyStyle* entry = settings->getSinglePropertyStyle(z, s);
        if (!entry) continue;
        // An entry that asks for a surface but has none matches neither branch and leaves the cell
        // unchanged.
        if (entry->useSurface() && entry->getSurface()) {
            const Vertex3 c = grid.getCellCenter(cell);
            if (!isDef(c.x) || !isDef(c.y)) continue;
            const double v = entry->getSurface()->interpolate(Vertex2(c.x, c.y), nullptr, nullptr);
            if (isDef(v)) property->setAtCell(cell, static_cast<float>(v));
        } else if (!entry->useSurface()) {
            property->setAtCell(cell, entry->getPropValue());
        }
    }
    return true;
}

#pragma once
// "VALUE_CONNECTED_VOLUMES": splits the cells of a grid into connected regions of equal value of an integer
// input property (the settings' property, e.g. facies) and writes into an IntProperty the number of each
// region, 0 for the largest by volume, 1 for the next and so on. Options: only one facies code (the other
// codes become undefined); regions stop at zone boundaries (unless crossZones) and at faults (unless
// crossFaults, as far as PillarGrid2::findConnectedCells reports them); only the cells of the filter; polygon
// seeds that keep the regions their segments cross (indexConnected) or those they do not cross; a number
// limit and a size limit (a region of exactly the size limit keeps its number) that make smaller regions
// undefined.
//
// Regions are found by a flood fill with an explicit stack and a visited bit mask. Regions of equal volume
// are ordered by a stable ascending sort and its reversal, so of two equal regions the one found later (in
// the order i outermost, then j, then k) gets the lower number.
//
// The zone vector (zone index per layer) belongs to the caller and must outlive the calculator.
// Undefined values: cells outside the filter, with an undefined input or not numbered keep their previous
// value; not-kept regions and other facies codes become UNDEF_INT.
// Failures (false, nothing written): output not an IntProperty, filter of another size, no input property
// or one with fewer cells than the output, a zone vector shorter than the layers in use when zones may not
// be crossed, seeds without polylines (warning "Not found polygon"). Cancel: false; cells labelled so far
// hold the linear index of their region's first cell. Not thread-safe: one execute at a time.
#include "celloria/Export.h"
#include "celloria/calculators/MakePropertyAlg.h"
#include "celloria/properties/PropertyFilter.h"
#include "host/util/Vectors.h"

class DefGrid3;

class CELLORIA_API MakePropertyAlg_ValueConnectedVolumes : public MakePropertyAlg {
public:
    MakePropertyAlg_ValueConnectedVolumes(const PillarGrid2& grid, const DefGrid3* cellDefs, const IntVector& zones);
    MakePropertyAlg_ValueConnectedVolumes(const MakePropertyAlg_ValueConnectedVolumes& other) = default;
    ~MakePropertyAlg_ValueConnectedVolumes() override;

    bool execute(const MakePropertyStyle* settings, Property* property) override;

private:
    PropertyFilter filter_;
    const IntVector* zones_;
};

#pragma once
// "VALUE_ABOVE_CONTACT": the height of the cell's centre above a fluid contact (math::getAbove: centre
// elevation minus contact elevation); without useWholeCell the centre of the cell's part above the contact.
// Without useContact the contact is the constant contactValue. With it, the contact comes from the settings'
// contact grid: the horizon of (the zone tag of the cell's layer, the contact tag), at the column's segment
// in the parent grid, either its constant elevation or the mean of the column's four corner elevations.
// An undefined segment, a missing horizon or an undefined corner make the contact undefined, and the cell
// keeps its value.
//
// Parent mode (a parent-cell query is given): the column is that of the cell's parent cell in the parent
// grid; a parent index that is negative or outside the parent grid makes the contact undefined.
//
// The zone-tag vector (one entry per layer), the parent grid and the parent-cell query belong to the caller
// and must outlive the calculator; the calculator holds one reference to the query (one more per copy).
// InitValue is false with useContact and no contact grid, an empty zone-tag vector or one with fewer entries
// than the grid has layers; and for null settings.
#include "celloria/Export.h"
#include "celloria/calculators/MakePropertyAlg.h"
#include "host/geometry/Grid3.h"
#include "host/math/Undef.h"
#include "host/simgrid/ISimParentQuery.h"
#include "host/simgrid/SimPtr.h"
#include "host/util/KidTag.h"
#include "host/util/Vectors.h"

class ContactGrid;
class ContactHorizon;
struct Index2;

class CELLORIA_API MakePropertyAlg_ValueContact : public MakePropertyAlgValue {
public:
    using ParentQuery = Qmk::Trov::SimGrid::SimPtr<const Qmk::Trov::SimGrid::ISimParentQuery>;

    MakePropertyAlg_ValueContact(const PillarGrid2& grid, const KidTagVector& zoneTagOfLayer,
                                 const PillarGrid2& parentGrid, const ParentQuery& parentQuery)
        : MakePropertyAlgValue(grid), zoneTags_(&zoneTagOfLayer), parentGrid_(&parentGrid), parentQuery_(parentQuery) {}
    MakePropertyAlg_ValueContact(const MakePropertyAlg_ValueContact& other) = default;
    ~MakePropertyAlg_ValueContact() override;

private:
    bool execute(const MakePropertyStyle* settings, Property* property) override {
        return MakePropertyAlgValue::execute(settings, property);
    }
    bool InitValue(const MakePropertyStyle* settings) override;
    float FindValue(const Property* property, const Index3& cell) const override;
    const char* getLockFileName() const override;

    // The contact elevation at a column of the parent grid; UNDEF_DOUBLE where it is not known.
    double findContactZ(const Index2& column, int layer) const;

    KidTag contactTag_;
    const KidTagVector* zoneTags_;
    const PillarGrid2* parentGrid_;
    ParentQuery parentQuery_;
    Grid3 cells_;
    Grid3 parentCells_;
    bool useContact_ = false;
    double contactZ_ = UNDEF_DOUBLE;
    bool useWholeCell_ = true;
    const ContactGrid* contact_ = nullptr;
    KidTag firstZoneTag_;
    bool parentMode_ = false;
};

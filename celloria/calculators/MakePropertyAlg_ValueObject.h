#pragma once
// "VALUE_OBJECT": every cell whose vertical centre line (from the centre of its top face to that of its base
// face) the settings' geobody holds receives the inside value by the inside type, every other cell the
// outside value by the outside type: 0 nothing, 1 the value, 2 undefined, 3 the code the geobody's test
// gives (its number inside), any other type 0. Open objects count when isOpenObjectAllowed is set.
// Progress every 1000 cells. Failures: false for null settings or property, an object that is no geobody
// (nothing written), or a cancel (cells written so far keep their values). Not thread-safe.
#include "celloria/Export.h"
#include "celloria/calculators/MakePropertyAlg.h"

class CELLORIA_API MakePropertyAlg_ValueObject : public MakePropertyAlg {
public:
    explicit MakePropertyAlg_ValueObject(const PillarGrid2& grid) : MakePropertyAlg(grid) {}
    MakePropertyAlg_ValueObject(const MakePropertyAlg_ValueObject& other) = default;
    ~MakePropertyAlg_ValueObject() override;

    bool execute(const MakePropertyStyle* settings, Property* property) override;
};

#pragma once
// "VALUE_INSIDE_OUT": the number of inverted plus degenerate samples of the cell's Jacobian on an s x s x s
// lattice (s = insideOutSteps; 1 without settings, for an undefined value or one below 1). A count above
// MakePropertyStyle::MAX_INSIDE_OUT_STEPS fails the run with an error. A cell that cannot be evaluated becomes
// undefined, in a float and an integer property alike.
#include "celloria/Export.h"
#include "celloria/calculators/MakePropertyAlg.h"

class CELLORIA_API MakePropertyAlg_ValueInsideOut : public MakePropertyAlgValue {
public:
    explicit MakePropertyAlg_ValueInsideOut(const PillarGrid2& grid) : MakePropertyAlgValue(grid) {}
    MakePropertyAlg_ValueInsideOut(const MakePropertyAlg_ValueInsideOut& other) = default;
    ~MakePropertyAlg_ValueInsideOut() override;

private:
    bool execute(const MakePropertyStyle* settings, Property* property) override {
        return MakePropertyAlgValue::execute(settings, property);
    }
    bool InitValue(const MakePropertyStyle* settings) override;
    float FindValue(const Property* property, const Index3& cell) const override;
    const char* getLockFileName() const override;
    bool writesUndefinedValues() const override { return true; }

    int steps_ = 1;
};

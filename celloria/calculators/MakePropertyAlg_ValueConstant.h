/*
 * Builds the constant calculator on MakePropertyAlgValue. execute passes straight through to the
 * base. InitValue keeps one number from the settings, and FindValue returns it unchanged, ignoring
 * both the property and the cell index.
 */
#pragma once
// "VALUE_CONSTANT": the settings' constantValue in every cell. Null settings: InitValue false.
#include "celloria/Export.h"
#include "celloria/calculators/MakePropertyAlg.h"

class CELLORIA_API MakePropertyAlg_ValueConstant : public MakePropertyAlgValue {
public:
    explicit MakePropertyAlg_ValueConstant(const PillarGrid2& grid) : MakePropertyAlgValue(grid) {}
    MakePropertyAlg_ValueConstant(const MakePropertyAlg_ValueConstant& other) = default;
    ~MakePropertyAlg_ValueConstant() override;

private:
    bool execute(const MakePropertyStyle* settings, Property* property) override {
        return MakePropertyAlgValue::execute(settings, property);
    }
    bool InitValue(const MakePropertyStyle* settings) override;
    float FindValue(const Property* property, const Index3& cell) const override;
    const char* getLockFileName() const override;

    // Stays 0 until InitValue succeeds.
    float constant_ = 0.0f;
};

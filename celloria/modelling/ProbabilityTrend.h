#pragma once
// ProbabilityTrend: the probability of one facies per cell, as a computed property. Its value is, by type:
//   0 none                 0 in every cell;
//   1 constant             the constant, neither scaled nor clamped;
//   2 vertical             scale * the vertical (layer) trend, clamped to [0, 1];
//   3 areal                scale * the areal (surface) trend, clamped to [0, 1];
//   4 areal and vertical   scale * their product, clamped to [0, 1];
//   5 property             scale * the property's value (not clamped).
// An undefined trend or property value reads 0, never undefined; so does a cell outside the property's
// own grid, and type 5 without a property. The scale is 1 until scaleTrend sets it.
//
// The grid size given to create is the node size (cell counts + 1) of the output property's grid. The
// property of type 5 is not owned and must outlive the trend; the areal and vertical trends are shared with
// copies. The vertical trend of initVertical reads the function while being built only.
// Reads are thread-safe; the init and scale members are not.
#include "celloria/Export.h"
#include "celloria/properties/VirtualFloatProperty.h"
#include "platform/mfc/CString.h"

class DanFaciesProportion;
class FloatProperty;
class Function2;
class PropertyFilter;
class Surface;
class SurfaceTrendPropertyOptimized;
class ValGrid2;
class VerticalTrendProperty;

class CELLORIA_API ProbabilityTrend : public VirtualFloatProperty {
    CELLORIA_IDENTITY(ProbabilityTrend, VirtualFloatProperty)
public:
    enum Type : int { NONE = 0, CONSTANT = 1, VERTICAL = 2, AREAL = 3, AREAL_VERTICAL = 4, PROPERTY = 5 };

    ProbabilityTrend(const ProbabilityTrend& other);
    ~ProbabilityTrend() override;

    static shared::Ptr<ProbabilityTrend> create(const Index3& gridSize);
    static shared::Ptr<ProbabilityTrend> duplicate(const Shared* object);
    Shared* duplicate() const override { return new ProbabilityTrend(*this); }
    using Shared::duplicate;

    Type getType() const { return type_; }
    float getScale() const { return scale_; }
    float getConstant() const { return constant_; }
    int getTopLayer() const { return topLayer_; }
    int getBaseLayer() const { return baseLayer_; }

    // Type 1; true.
    bool initConstant(float value);
    // Type 5 with the property and its layers; true.
    bool initProperty(const FloatProperty* property, int topLayer, int baseLayer);
    // The areal trend of the surface sampled at the cell-centre grid's nodes over the grid's cell layers;
    // type 4 when the type was 2, else 3. False, type unchanged, when the trend cannot be made.
    bool initHorizontal(const Surface* surface, const ValGrid2* cellCenters);
    // The layer trend of the function over layers top .. base; type 4 when the type was 3, else 2. False,
    // type unchanged, when the trend cannot be made.
    bool initVertical(const Function2* function, int topLayer, int baseLayer);
    // The same from the vertical proportion curve; the message receives the curve's reason for a failure.
    bool initDanVertical(const DanFaciesProportion& curve, int topLayer, int baseLayer, CString& message);

    float getAtCell(const Index3& cell) const override;

    // Sets the scale to target / m. By mean: m = the mean over the filter's cells of the property (type 5)
    // or of this trend's own values at the current scale (other types); nothing for type 1. By maximum:
    // m = the largest areal trend value (types 3 and 4) times the largest layer value (types 2 and 4), or
    // the property's largest value (type 5), else 1. The scale stays when m is 0 or undefined (no cell
    // counted, a filter of another size, no defined value, no property).
    void scaleTrend(double target, bool byMean, const PropertyFilter& filter);

private:
    explicit ProbabilityTrend(const Index3& gridSize);

    Type type_ = NONE;
    float constant_ = 0.0f;
    const FloatProperty* property_ = nullptr;
    shared::Ptr<SurfaceTrendPropertyOptimized> areal_;
    shared::Ptr<VerticalTrendProperty> vertical_;
    float scale_ = 1.0f;
    int topLayer_;
    int baseLayer_;
};

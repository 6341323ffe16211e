#pragma once
// VerticalTrendProperty: a one-dimensional trend read per cell (trend types in propEnums::TrendType):
//   0  the layer value of layer k: layer values[k - kTop], sampled from a function or a vertical
//      proportion curve when built; undefined outside kTop .. kTop + number of values - 1;
//   1  the function at the cell's centre elevation d(i, j, k) (PillarGrid2::getCellCenterDepth);
//   2  the function at d(i, j, kTop) - d(i, j, k): the distance below the centre of layer kTop;
//   3  the function at d(i, j, k) - d(i, j, kBase): the distance above the centre of layer kBase.
// Types 1 to 3 read the function and the grid at every read and answer undefined for an undefined depth,
// a position outside [x of the function's first point, x of its last point] (ends included) or a
// function without points; any other type reads undefined.
//
// The function is not owned: the caller keeps it alive while the property is read (type 0 uses it only
// while being built). The grid is held by one reference. Failures of the create functions give an empty
// pointer; only createDanKTrend reports, through its message. Thread-safe for reads when the function
// and the grid are.
#include "celloria/Export.h"
#include "celloria/properties/PropEnums.h"
#include "celloria/properties/VirtualFloatProperty.h"
#include "host/util/Vectors.h"
#include "platform/mfc/CString.h"

class DanFaciesProportion;
class Function2;
class PillarGrid2;

class CELLORIA_API VerticalTrendProperty : public VirtualFloatProperty {
    CELLORIA_IDENTITY(VerticalTrendProperty, VirtualFloatProperty)
public:
    VerticalTrendProperty(const VerticalTrendProperty& other) = default;
    ~VerticalTrendProperty() override;

    // Size: the grid's node size; a type-0 trend without grid gets (1, 1, kBase) (no cells in I and J, so
    // only getAtCell reads it). Empty for no function, types 1 to 3 without grid, and type 0 with
    // kBase < kTop or UNDEF_INT for either. Type 0 samples kBase - kTop + 1 values over the function's
    // range (Function2::findEqualSpacedYvalues, ends included). A type outside 0..3 is built and reads
    // undefined.
    static shared::Ptr<VerticalTrendProperty> create(const Function2* function, propEnums::TrendType type, int kTop,
                                                     int kBase, const PillarGrid2* grid);
    // A layer trend of the given node size sampled from the function. Empty when kTop or kBase is
    // UNDEF_INT, the node size is undefined, kTop >= kBase, kBase >= the node size's k count, or there is
    // no function.
    static shared::Ptr<VerticalTrendProperty> createKTrend(const Function2* function, int kTop, int kBase,
                                                           const Index3& nodeSize);
    // A layer trend whose values are the curve's probabilities, one per layer kTop..kBase (kTop = kBase
    // gives one layer). Empty, with an empty message, for a curve without probabilities, UNDEF_INT for
    // kTop or kBase, an undefined node size, kBase < kTop or kBase >= the node size's k count; empty, with
    // the curve's message, when the curve has another number of layers.
    static shared::Ptr<VerticalTrendProperty> createDanKTrend(const DanFaciesProportion& curve, int kTop, int kBase,
                                                              const Index3& nodeSize, CString& message);
    static shared::Ptr<VerticalTrendProperty> duplicate(const Shared* object);
    using Shared::duplicate;

    propEnums::TrendType getTrendType() const { return type_; }
    int getKTop() const { return kTop_; }
    int getKBase() const { return kBase_; }
    // The layer values of a type-0 trend.
    FloatVector& getTrendKData() { return layerValues_; }
    const FloatVector& getTrendKData() const { return layerValues_; }

    float getAtCell(const Index3& cell) const override;

private:
    VerticalTrendProperty();
    bool initialize(const Function2* function, propEnums::TrendType type, int kTop, int kBase, const PillarGrid2* grid);
    // The cell's centre elevation; undefined without a grid.
    double depthAt(const Index3& cell, bool flag) const;

    propEnums::TrendType type_ = propEnums::TREND_LAYER;
    const Function2* function_ = nullptr;
    int kTop_ = 0;
    int kBase_ = 0;
    shared::Ptr<const PillarGrid2> grid_;
    bool clip_ = true;
    FloatVector layerValues_;
};

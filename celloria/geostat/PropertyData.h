#pragma once
// The in-process engines' views of this library's objects: grid properties (plain, normal-scored, azimuth),
// the outputs, a working grid, the keyout mask, indicator and probability outputs, the well cells, cross-plot
// points and plain arrays. The engines read and write only through the Qmk::Geostat interfaces.
//
// Grid adapters address cell (i, j, k) or the linear index n = (nj·k + j)·ni + i. A cell is used when the
// run's filter admits it and the grid's volume grid defines it (no volume grid: no cell). Reads of cells that
// are not used, of attributes or indices out of range give 3.4028235e38 (grid floats) or 0 (probabilities,
// wells, points); writes there are ignored. An engine's -999 written to an output becomes the undefined value.
// The adapters copy neither grid, filter nor properties: those must outlive them. Not thread-safe; an engine
// reads and writes an adapter from one thread.
#include "celloria/Export.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/properties/DynamicHugeVector.h"
#include "celloria/properties/PropertyFilter.h"
#include "host/base/Shared.h"
#include "host/base/SharedPtr.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Vertex3.h"
#include "host/geostat/IGridData.h"
#include "host/geostat/IPointData.h"
#include "host/util/Vectors.h"

#include <vector>

class DefGrid3;
class Distribution2;
class DsStatistics;
class Function2;
class Interpolate3Style;
class PillarGrid2;
class Points2;
class Property;
class VirtualProperty;

// The common part of the grid adapters: grid, its volume grid, the run's filter and its layer range.
class CELLORIA_API PropertyData : public Qmk::Geostat::IGridData {
public:
    PropertyData() = default;
    PropertyData(const PillarGrid2* grid, const PropertyFilter* filter);
    PropertyData(const PropertyData& other) = default;
    PropertyData& operator=(const PropertyData& other) = default;

    // Binds grid, volume grid, filter and layers again (the variant also the input property where one is held).
    void set(const PillarGrid2* grid, const PropertyFilter* filter);

    int getNoData() const override;
    int getNoCellsI() const override;
    int getNoCellsJ() const override;
    int getMinK() const override { return minK_; }
    int getMaxK() const override { return maxK_; }
    double getCellDepth(int i, int j, int k) const override;
    void getCellCenter(int i, int j, int k, double* x, double* y, double* z) const override;

    // Both layers of the filter are set (a filter without zone range gives UNDEF_INT): storage is possible.
    bool hasZoneRange() const;

protected:
    bool isUsed(const Index3& cell) const;
    bool isUsed(int n) const;
    // Forgets grid, volume grid and filter; the layers stay.
    void dropGrid();
    const PillarGrid2* grid() const { return grid_; }

private:
    const PillarGrid2* grid_ = nullptr;
    const DefGrid3* volume_ = nullptr;
    const PropertyFilter* filter_ = nullptr;
    int minK_ = UNDEF_INT;
    int maxK_ = UNDEF_INT;
};

// An input property, one attribute; cells that are not used read undefined.
class CELLORIA_API InputPropertyData : public PropertyData {
public:
    InputPropertyData() { setNoAttr(1); }
    InputPropertyData(const PillarGrid2* grid, const PropertyFilter* filter, const VirtualProperty* input);
    void set(const PillarGrid2* grid, const PropertyFilter* filter, const VirtualProperty* input);
    using PropertyData::set;

    bool isIntData() const override;
    float getFloatValueAt(int i, int j, int k, int attr) const override;
    float getFloatValue(int n, int attr) const override;
    const VirtualProperty* getInput() const { return input_; }

protected:
    const VirtualProperty* input_ = nullptr;
};

// An azimuth input: defined, finite values folded into (-90, 90] degrees; others as they are.
class CELLORIA_API InputLVAPropertyData : public InputPropertyData {
public:
    using InputPropertyData::InputPropertyData;
    float getFloatValueAt(int i, int j, int k, int attr) const override;
    float getFloatValue(int n, int attr) const override;
};

// An input stored over the zone's layers, from the largest layer down (index i + (j + (kmax - k)·nj)·ni):
// as it is (mode 0), through a distribution's transform (mode 1) or as normal scores (mode 2). Reads by
// linear grid index n read the cell n. Not copyable (duplicate gives null): the drivers share the one object.
class CELLORIA_API InputNSPropertyData : public Shared, public InputPropertyData {
    CELLORIA_IDENTITY(InputNSPropertyData, Shared)
public:
    static shared::Ptr<InputNSPropertyData> create();

    // False, nothing stored, without an input, for a discrete input or without zone range; false after
    // ms::outOfMemory when the storage cannot be made; false for mode 1 without distribution or an unknown mode.
    bool initialize(int mode, const Distribution2* distribution);

    float getFloatValueAt(int i, int j, int k, int attr) const override;
    float getFloatValue(int n, int attr) const override;
    int getNoStored() const { return count_; }

protected:
    InputNSPropertyData() = default;

private:
    int storageIndex(int i, int j, int k) const;

    DynamicHugeVector<float> values_;
    int ni_ = 0;
    int nj_ = 0;
    int count_ = 0;
};

// An engine's float work grid over the zone's layers (storage as InputNSPropertyData), one store per attribute.
// After allocation it keeps no grid or filter: only values, counts and layers answer. Not copyable (duplicate
// gives null): a driver keeps the one object between runs.
class CELLORIA_API WorkingPropertyData : public Shared, public PropertyData {
    CELLORIA_IDENTITY(WorkingPropertyData, Shared)
public:
    static shared::Ptr<WorkingPropertyData> create();
    // The object as WorkingPropertyData when it is one; null otherwise.
    static WorkingPropertyData* cast(Shared* object);

    // False without zone range or for fewer than 1 attribute; false after ms::outOfMemory when storage fails.
    bool allocate(int attributes);

    bool isIntData() const override { return false; }
    int getNoAttr() const override { return attributes_; }
    int getNoCellsI() const override { return ni_; }
    int getNoCellsJ() const override { return nj_; }
    float getFloatValueAt(int i, int j, int k, int attr) const override;
    void setFloatValueAt(int i, int j, int k, int attr, float value) override;
    float getFloatValue(int n, int attr) const override;
    void setFloatValue(int n, int attr, float value) override;
    int getValuesPerAttribute() const { return perAttribute_; }

protected:
    WorkingPropertyData() = default;

private:
    int storageIndex(int i, int j, int k) const;

    std::vector<DynamicHugeVector<float>> values_;
    int attributes_ = 0;
    int ni_ = 0;
    int nj_ = 0;
    int perAttribute_ = 0;
};

// The working data of a collocated cokriging run (methods 27 and 28). A cokriging-only re-run takes the kept data;
// without fast cokriging, a run with collocated data (and `ownData`) gets data of its own in `once` and the kriging
// record forgets any kept algorithm; with it, new kept data of `layers` layers are kept and registered with `owner`.
// working stays null where none is needed. False after an error message.
CELLORIA_API bool prepareCokrigingWorkingData(const Interpolate3Style& settings, bool ownData, int layers,
                                              Shared* owner, const PillarGrid2* grid, const PropertyFilter& filter,
                                              shared::Ptr<Shared>& kept, shared::Ptr<WorkingPropertyData>& once,
                                              WorkingPropertyData*& working);

// The output property and an optional second one (the kriging variance): attribute 0 and 1.
class CELLORIA_API OutputPropertyData : public PropertyData {
public:
    OutputPropertyData(const PillarGrid2* grid, const PropertyFilter* filter, Property* first, Property* second);

    bool isIntData() const override;
    float getFloatValueAt(int i, int j, int k, int attr) const override;
    float getFloatValue(int n, int attr) const override;
    void setFloatValueAt(int i, int j, int k, int attr, float value) override;
    void setFloatValue(int n, int attr, float value) override;

private:
    Property* property(int attr) const;

    Property* first_ = nullptr;
    Property* second_ = nullptr;
};

// 1 for a used cell, else 0.
class CELLORIA_API KeyoutData : public PropertyData {
public:
    KeyoutData(const PillarGrid2* grid, const PropertyFilter* filter);
    bool isIntData() const override { return true; }
    int getIntValueAt(int i, int j, int k, int attr) const override;
    int getIntValue(int n, int attr) const override;
};

// Collects an engine's category probabilities of a cell and writes the chosen code when the last one arrives:
// with a sum strictly between 0.5 and 1.5 the code of the largest weighted probability, otherwise undefined.
class CELLORIA_API IndicatorPropertyData : public PropertyData {
public:
    IndicatorPropertyData(const PillarGrid2* grid, const PropertyFilter* filter, Property* output);
    void setCategories(const IntVector& codes, const FloatVector& weights);

    bool isIntData() const override;
    int getNoAttr() const override { return 1; }
    int getIntValueAt(int i, int j, int k, int attr) const override;
    int getIntValue(int n, int attr) const override;
    float getFloatValue(int n, int attr) const override;
    void setFloatValueAt(int i, int j, int k, int attr, float value) override;
    void setFloatValue(int n, int attr, float value) override;

private:
    float chooseCode();

    Property* output_ = nullptr;
    IntVector codes_;
    FloatVector weights_;
    std::vector<float> buffer_;
};

// Prior probabilities of the categories per cell: from curves of a conditioning property's value when there is
// one curve per category, else from probability trends; scaled to a distribution, entries at or below 0 as 1e-10.
class CELLORIA_API PdfPropertyData : public PropertyData {
public:
    using PropertyData::PropertyData;
    void setFunctions(const std::vector<shared::Ptr<const Function2>>& functions, const VirtualProperty* conditioning,
                      const DsStatistics& statistics);
    void setTrends(const std::vector<shared::Ptr<const VirtualProperty>>& trends, const DsStatistics& statistics);

    bool isIntData() const override { return false; }
    int getNoAttr() const override { return static_cast<int>(switches_.size()); }
    float getFloatValueAt(int i, int j, int k, int attr) const override;
    float getFloatValue(int n, int attr) const override;

private:
    void setSwitches(const DsStatistics& statistics);
    void recompute(float conditioning, const std::vector<float>& trendValues) const;
    float entry(int attr) const;

    std::vector<shared::Ptr<const Function2>> functions_;
    std::vector<shared::Ptr<const VirtualProperty>> trends_;
    const VirtualProperty* conditioning_ = nullptr;
    std::vector<char> switches_;
    mutable std::vector<float> buffer_;
};

// The conditioning cells as points: value (attribute 0), the secondary at the cell (attribute 1, with a
// secondary), grid index, centre and unit-grid coordinates (i·xinc, j·yinc, (kRef - k)·zinc).
class CELLORIA_API WellData : public Qmk::Geostat::IPointData {
public:
    WellData(const Cell3InfoArray* cells, const Vertex3& increments, int kRef,
             const VirtualProperty* secondary = nullptr);

    bool isIntData() const override { return false; }
    int getNoData() const override;
    int getNoAttr() const override { return secondary_ ? 2 : 1; }
    float getFloatValue(int n, int attr) const override;
    int getI(int n) const override;
    int getJ(int n) const override;
    int getK(int n) const override;
    double getX(int n) const override;
    double getY(int n) const override;
    double getZ(int n) const override;
    double getUnitX(int n) const override;
    double getUnitY(int n) const override;
    double getUnitZ(int n) const override;

private:
    const Cell3Info* cell(int n) const;

    const Cell3InfoArray* cells_ = nullptr;
    const VirtualProperty* secondary_ = nullptr;
    int kRef_ = 0;
    Vertex3 increments_;
};

// The conditioning cells with a property: the property at the cell (attribute 0) and the cell's value (1).
class CELLORIA_API WellPropertyData : public Qmk::Geostat::IBaseData {
public:
    WellPropertyData(const Cell3InfoArray* cells, const VirtualProperty* property, int kRef);
    bool isIntData() const override { return false; }
    int getNoData() const override;
    int getNoAttr() const override { return 2; }
    float getFloatValue(int n, int attr) const override;

private:
    const Cell3InfoArray* cells_ = nullptr;
    const VirtualProperty* property_ = nullptr;
    int kRef_ = 0;
};

// Cross-plot points (x, y), exchanged on request, either value taken as ln (values at or below 0 as 0.0001).
class CELLORIA_API PointsData : public Qmk::Geostat::IBaseData {
public:
    // A distribution function resampled at 100 points; logX takes ln of the first value.
    PointsData(const Function2& distribution, bool logX);
    // A point set; logY takes ln of the second value, exchange swaps the two.
    PointsData(shared::Ptr<const Points2> points, bool logY, bool exchange);

    bool isIntData() const override { return false; }
    int getNoData() const override;
    int getNoAttr() const override { return 2; }
    float getFloatValue(int n, int attr) const override;

private:
    shared::Ptr<const Points2> points_;
    bool logFirst_ = false;
    bool logSecond_ = false;
    bool exchange_ = false;
};

// Plain values, one attribute.
class CELLORIA_API ArrayData : public Qmk::Geostat::IBaseData {
public:
    explicit ArrayData(const DoubleVector& values);
    bool isIntData() const override { return false; }
    int getNoData() const override { return static_cast<int>(values_.size()); }
    int getNoAttr() const override { return 1; }
    float getFloatValue(int n, int attr) const override;

private:
    DoubleVector values_;
};
